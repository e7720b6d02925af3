/*
 * Runs the dialog that edits one item, held as the current row of a dataset. Widgets are tied to
 * columns by their "column" property and to lookup bindings by object name; begin() fills them
 * from the row, and refreshColumn brings a changed column back to the screen. Saving turns lookup
 * names into keys, posts the row in an exclusive transaction and, if the row was changed
 * elsewhere, offers to merge. begin() must run first, because the merge compares against the
 * values it records. The purchase date goes its own way: it is loaded in begin() and written to
 * the row only on saving.
 */
#include "editors/gui/itemeditor.h"
#include "editors/gui/itemeditorparts.h"

#include "base/basicservices.h"
#include "editors/core/lookupbindings.h"
#include "editors/core/lookupfields.h"
#include "editors/gui/datebox.h"
#include "masterdata/gui/picklookup.h"
#include "store/dataset.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/icons.h"
#include "ui/messages.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tekavo {

using namespace itemeditorparts;

namespace {

const QColor FocusColour(166, 202, 240);

QString numberText(const QVariant& v, FieldType type)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (type == FieldType::Float) {
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 shows as 0,3 and not as a
        // long tail. The decimal sign is the Hungarian comma.
        QString s = QString::number(v.toDouble(), 'g', 15);
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    return v.toString();
}

// The lines of a drop-down box, and their sorted copy for its suggestions.
void setComboNames(QComboBox* c, const QStringList& lines)
{
    // Both casts are unchecked: the box and its completer must have been given a QStringListModel.
    static_cast<QStringListModel*>(c->model())->setStringList(lines);
    QStringList sorted = lines;
    // The box keeps the order of the lines and the empty one, which lets the user choose
    // "nothing". The suggestions drop it and sort without regard to case: "", "Beta", "alfa" are
    // suggested as "alfa", "Beta".
    sorted.removeAll(QString());
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    if (QCompleter* comp = c->completer())
        static_cast<QStringListModel*>(comp->model())->setStringList(sorted);
}

} // namespace

ItemEditor::ItemEditor(int type, const EditorContext& context, QWidget* parent)
    : QDialog(parent ? parent : context.owner), m_layout(editorLayout(type)), m_ctx(context)
{
    setObjectName(m_layout.windowName);
    setWindowTitle(m_layout.caption);
    // Must come before the scale is measured, since font() has to be the window's final font by
    // then. An average character width of 7 gives 7 / 5.6 = 1.25; at 5.6 or less the scale stays
    // 1.0.
    ApplyWindowFont(this);
    // The layout's widths were drawn for an 8-point font; larger fonts widen them.
    m_scale = std::max(1.0, QFontMetricsF(font()).averageCharWidth() / 5.6);
    buildWindow();
}

ItemEditor::~ItemEditor() = default;

// Prepares the window for the row the dataset stands on. The names go into the boxes before the
// row is loaded, because replacing a box's lines can clear its text, which loadFromRow then sets.
void ItemEditor::begin(bool isNew)
{
    m_isNew = isNew;
    m_loading = true;
    for (QComboBox* c : std::as_const(m_combos))
        for (const LookupBinding& b : lookupBindings(m_layout.type))
            if (b.combo == c->objectName())
                setComboNames(c, FillLookupList(store(), b.table, b.nameColumn(), b.scope));
    m_loading = false;
    // The row as read, for telling what the user changed when another program changed it too.
    m_asRead.clear();
    // Values are kept in the order of fields(); handleSaveConflict pairs them with the fields by
    // index.
    for (const DatasetField& f : tbl().fields())
        m_asRead << tbl().value(f.name);
    // Leaves out the purchase date, so the date box has to be set separately below.
    loadFromRow();
    // An empty purchase date stays empty.
    m_date->setValue(tbl().value(QStringLiteral("dat_beszerzes")).toDate());
}

void ItemEditor::setLookupNames(const QString& comboName, const QStringList& lines)
{
    // A name that is unknown or belongs to another kind of control is ignored.
    if (auto* c = qobject_cast<QComboBox*>(m_byName.value(comboName))) {
        // The earlier flag is put back instead of simply cleared, so a call made during loading
        // does not end the loading state too soon. The text is saved and restored because new
        // lines can clear what the user has typed.
        const bool was = m_loading;
        m_loading = true;
        const QString text = c->currentText();
        setComboNames(c, lines);
        c->setEditText(text);
        m_loading = was;
    }
}

void ItemEditor::refreshColumn(const QString& column)
{
    const bool was = m_loading;
    m_loading = true;
    const QVariant v = tbl().value(column);
    // The loop does not stop at the first match, as more than one widget may show the same column.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->property("column").toString() != column)
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            const FieldType type = columnType(tbl(), column);
            const QString t = column == QLatin1String("sorszam") && !v.isNull()
                                  ? formatNumberPicture(v.toDouble(), QStringLiteral("00000"))
                              : isNumeric(type) ? numberText(v, type)
                                                : v.toString();
            // The start of the text shows; the box the user is typing in keeps its caret.
            if (e->text() != t) {
                // setText leaves the caret at the end, which would scroll a long text to its tail;
                // it is moved back to the start.
                e->setText(t);
                e->setCursorPosition(0);
            } else if (!e->hasFocus()) {
                e->setCursorPosition(0);
            }
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->currentText() != v.toString())
                c->setEditText(v.toString());
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            QString t = v.toString();
            // The text box returns its lines with "\n" only. Without this conversion a stored
            // "\r\n" would differ at every comparison, and the text would be set again each time,
            // losing the caret.
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (m->toPlainText() != t)
                m->setPlainText(t);
        } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
            // A null value reads as false and leaves the box unchecked.
            cb->setChecked(v.toBool());
        }
    }
    m_loading = was;
}

void ItemEditor::loadFromRow()
{
    // refreshColumn already updates every widget of a column, so each column needs to be handled
    // only once.
    QSet<QString> done;
    for (QWidget* w : findChildren<QWidget*>()) {
        const QString column = w->property("column").toString();
        // The date box is skipped because saveItem also comes here after a failed save, and the
        // date must then stay as it was typed.
        if (column.isEmpty() || column == QLatin1String("dat_beszerzes") || done.contains(column))
            continue;
        done.insert(column);
        refreshColumn(column);
    }
}

void ItemEditor::writeColumn(const QString& column, const QVariant& value)
{
    RunGuarded([&] { tbl().setValue(column, value); });
}

void ItemEditor::focusControl(const QString& name)
{
    // A name without a control leaves the focus where it is.
    if (QWidget* w = m_byName.value(name))
        w->setFocus(Qt::OtherFocusReason);
}

void ItemEditor::pickLookup(const QString& comboName)
{
    for (const LookupBinding& b : lookupBindings(m_layout.type)) {
        if (b.combo != comboName)
            continue;
        RunGuarded([&] {
            const QVariant key = tbl().value(b.keyColumn());
            QString name;
            // Without a scope the picker gets an empty scope column along with -1; otherwise the
            // rows are limited by tip. A null key is passed as 0.
            const int picked =
                PickLookup(store(), key.isNull() ? 0 : key.toInt(), b.table, b.caption,
                           b.scope >= 0 ? QStringLiteral("tip") : QString(), b.scope, name, this);
            // A negative result means that nothing was picked, and the row keeps its values.
            // Otherwise key and name are written together, so that they describe the same lookup
            // row.
            if (picked >= 0) {
                tbl().setValue(b.keyColumn(), picked);
                tbl().setValue(b.nameColumn(), name);
            }
            // The picker may have added or renamed rows.
            if (auto* c = qobject_cast<QComboBox*>(m_byName.value(comboName))) {
                m_loading = true;
                setComboNames(c, FillLookupList(store(), b.table, b.nameColumn(), b.scope));
                m_loading = false;
            }
            // Needed after a cancelled pick as well: replacing the lines can clear the box's text,
            // and this puts the row's name back.
            refreshColumn(b.nameColumn());
            if (!b.focusAfter.isEmpty() && (picked >= 0 || b.focusAlsoOnCancel))
                focusControl(b.focusAfter);
        });
        return;
    }
}

void ItemEditor::addToList(const QString& column)
{
    for (const ListBinding& l : listBindings(m_layout.type)) {
        if (l.column != column)
            continue;
        RunGuarded([&] {
            QString name;
            const int picked = PickLookup(store(), -1, QStringLiteral("szerzo"), l.caption,
                                          QStringLiteral("tip"), l.scope, name, this);
            if (picked < 0)
                return;
            // An empty name that is skipped still counts as an accepted pick, so the focus moves
            // on below.
            if (!(l.skipEmptyName && name.isEmpty())) {
                const int width = std::max(1, columnSize(tbl(), column));
                // The list grows from the row's value, not from the text on screen: "A" in the row
                // and a picked "B" give "A, B".
                tbl().setValue(column, AppendListName(tbl().value(column).toString(), name, width));
                refreshColumn(column);
            }
            if (!l.addFocusAfter.isEmpty())
                focusControl(l.addFocusAfter);
        });
        return;
    }
}

void ItemEditor::clearList(const QString& column)
{
    for (const ListBinding& l : listBindings(m_layout.type)) {
        if (l.column != column)
            continue;
        RunGuarded([&] {
            // Stores null, not an empty text. The next addToList reads it as an empty list and
            // starts without a leading comma.
            tbl().setValue(column, QVariant());
            refreshColumn(column);
            if (!l.clearFocusAfter.isEmpty())
                focusControl(l.clearFocusAfter);
        });
        return;
    }
}

// Returns true only when the row has been stored and m_savedKey holds its key. On false the window
// stays open with the input. The date is checked before anything is written, so a refused date
// leaves the row untouched.
bool ItemEditor::saveItem()
{
    // A purchase date that is no real day is never saved as some other day.
    if (const QString why = m_date->problem(); !why.isEmpty()) {
        m_pages->setCurrentIndex(0);
        ShowWarning(QStringLiteral("A beszerzés dátuma hibás, ezért a tételt nem mentettem.\r\n%1\r\n"
                                   "Javítsa ki a dátumot, vagy hagyja üresen a mezőt.")
                        .arg(why),
                    this);
        m_date->setFocus(Qt::OtherFocusReason);
        return false;
    }
    try {
        const QDate d = m_date->value();
        // Compared as dates, so an empty box over a null column writes nothing. A date the user
        // has cleared is written as null.
        if (d != tbl().value(QStringLiteral("dat_beszerzes")).toDate())
            tbl().setValue(QStringLiteral("dat_beszerzes"), d.isValid() ? QVariant(d) : QVariant());
        // Has to come before the post, so that the keys go into the stored row. It runs outside
        // the transaction of postRow: a rollback there does not cover lookup rows added here, and
        // a retry finds them by name.
        ResolveItemLookups(store(), tbl(), m_layout.type);
        // A new row takes the largest az + 1 at the moment it is stored, also on a retry.
        if (m_isNew)
            tbl().setValue(QStringLiteral("az"), QVariant());
        // Both numbers are noted before the post, because posting a new item may replace them;
        // tellNewNumbers compares the two states.
        const QVariant numberBefore = tbl().value(QStringLiteral("sorszam"));
        const QVariant inventoryBefore = tbl().value(QStringLiteral("azonosito"));
        postRow();
        // Read only after the post, since a new row had its az cleared above and receives it while
        // being stored.
        const QVariant az = tbl().value(QStringLiteral("az"));
        m_savedKey = az.isNull() ? 0 : az.toInt();
        if (m_isNew)
            tellNewNumbers(numberBefore, inventoryBefore);
        itemSaved(m_savedKey);
        return true;
    } catch (const RowChangedError&) {
        // A conflict settled by overwriting counts as a normal save. If it is not settled, control
        // falls through to the reload at the end and the editor stays open.
        if (handleSaveConflict()) {
            itemSaved(m_savedKey);
            return true;
        }
    } catch (const StoreError& e) {
        ReportAppError(e.message());
    } catch (const std::exception& e) {
        ReportAppError(QString::fromLocal8Bit(e.what()));
    }
    // What the resolve step found is shown; the editor stays open with the input.
    loadFromRow();
    return false;
}

void ItemEditor::postRow()
{
    // The post rules (the next free az; for a new item its running and inventory numbers
    // checked against the stored rows) and the write itself in one transaction: two
    // computers saving new items at the same moment never store the same numbers.
    store().beginExclusive();
    try {
        tbl().post();
        store().commit();
    } catch (...) {
        // A failure of the rollback itself is swallowed, so that it does not hide the error that
        // caused it.
        try {
            store().rollback();
        } catch (const StoreError&) {
        }
        // Rethrows the original exception with its type, which lets saveItem tell a
        // RowChangedError from other store errors.
        throw;
    }
}

void ItemEditor::tellNewNumbers(const QVariant& numberBefore, const QVariant& inventoryBefore)
{
    const QVariant number = tbl().value(QStringLiteral("sorszam"));
    const QVariant inventory = tbl().value(QStringLiteral("azonosito"));
    auto serial = [](const QVariant& v) {
        return v.isNull() ? QString() : formatNumberPicture(v.toDouble(), QStringLiteral("00000"));
    };
    QStringList lines;
    // A line is added only for a number that differs from the one shown before saving. If both
    // were kept, the list stays empty and no message appears.
    if (number != numberBefore)
        lines << QStringLiteral("Sorszám: %1 (eredetileg %2)").arg(serial(number), serial(numberBefore));
    if (inventory != inventoryBefore)
        lines << QStringLiteral("Azonosító: %1 (eredetileg %2)")
                     .arg(inventory.toString(), inventoryBefore.toString());
    if (lines.isEmpty())
        return;
    ShowInfo(QStringLiteral("Közben egy másik gépen vagy programban egy másik új tétel kapta meg ezt a "
                            "számot, ezért a most mentett tétel a következő szabad számot kapta:\r\n") +
                 lines.join(QStringLiteral("\r\n")),
             this);
}

bool ItemEditor::handleSaveConflict()
{
    // Another computer changed or deleted the item while it was open here. Nothing is
    // overwritten unless the user says so; the input stays in the window either way.
    const QVariant az = tbl().value(QStringLiteral("az"));
    // Counted with a query of its own rather than looked up in the dataset, which still holds the
    // row as it was read.
    bool stillThere = false;
    RunGuarded([&] {
        Statement q(store(), QStringLiteral("SELECT COUNT(*) FROM konyv WHERE az = ?1"));
        q.bind(1, az);
        stillThere = q.step() && q.int64(0) > 0;
    });
    if (!stillThere) {
        ShowWarning(
            QStringLiteral("A tételt időközben egy másik gép vagy program törölte, ezért nem menthető. "
                           "A beírt adatok az ablakban maradtak; a \"Mégsem\" gombbal zárhatja be."),
            this);
        return false;
    }
    if (!AskYesNo(QStringLiteral("A tételt időközben egy másik gép vagy program megváltoztatta.\n\n"
                                 "Felülírjam az ott tett változtatásokat az itt beírtakkal?\n"
                                 "(Nem: semmi sem változik, a beírt adatok az ablakban maradnak.)"),
                  QStringLiteral("Megerősítés"), this, QMessageBox::Warning))
        return false;
    // The row as stored now, with the columns the user changed here written over it.
    const QList<DatasetField> fields = tbl().fields();
    // The input is copied before cancel() below, which discards the pending edits of the row.
    QVariantList mine;
    for (const DatasetField& f : fields)
        mine << tbl().value(f.name);
    try {
        tbl().cancel();
        tbl().refresh();
        // The row is looked up again by az, because after the refresh the dataset need not stand
        // on it.
        if (!tbl().locate(QStringLiteral("az"), az))
            throw StoreError(QStringLiteral("A tétel nem található."));
        tbl().edit();
        QVariantList fresh;
        for (const DatasetField& f : fields)
            fresh << tbl().value(f.name);
        // Only columns that differ from the values read at the start are written over the fresh
        // row. If the row was A, B, the other computer stored A, C and the user typed X, B, the
        // result is X, C. Where both changed the same column, the user's value wins. Calculated
        // fields are left out.
        for (int i = 0; i < fields.size(); ++i)
            if (!fields.at(i).calculated && mine.at(i) != m_asRead.value(i))
                tbl().setValue(fields.at(i).name, mine.at(i));
        m_asRead = fresh;
        tbl().post();
        const QVariant saved = tbl().value(QStringLiteral("az"));
        m_savedKey = saved.isNull() ? 0 : saved.toInt();
        return true;
    } catch (const StoreError& e) {
        // Back to the input as it was, in a row open for editing.
        RunGuarded([&] {
            // The row is located and opened again only if the failed attempt left it outside the
            // edit state.
            if (tbl().state() != Dataset::State::Edit && tbl().locate(QStringLiteral("az"), az))
                tbl().edit();
            for (int i = 0; i < fields.size(); ++i)
                if (!fields.at(i).calculated && mine.at(i) != tbl().value(fields.at(i).name))
                    tbl().setValue(fields.at(i).name, mine.at(i));
        });
        ReportAppError(e.message());
    }
    return false;
}

void ItemEditor::showEvent(QShowEvent* e)
{
    RestoreWindowPos(this, objectName());
    QDialog::showEvent(e);
    focusControl(QStringLiteral("DBEdit1"));
    // No box shows selected text: the caret after the first character.
    for (QComboBox* c : std::as_const(m_combos)) {
        c->lineEdit()->deselect();
        // An empty box gives min(1, 0) = 0, so the caret never lies beyond the text.
        c->lineEdit()->setCursorPosition(std::min(1, int(c->currentText().size())));
    }
}

void ItemEditor::done(int r)
{
    // accept(), reject() and closing the window all end in done(), so the position is saved
    // whichever way the dialog is left.
    SaveWindowPos(this, objectName());
    QDialog::done(r);
}

// Colours the box that has the focus and lets Enter and the left and right arrows move between
// controls. Returning true consumes a key; with false it goes on to the widget as usual.
bool ItemEditor::eventFilter(QObject* o, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return false;
    const bool paintable = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<DateBox*>(w);
    if (paintable && e->type() == QEvent::FocusIn) {
        // Only input boxes are remembered: moving to a button or check box leaves the last one in
        // place.
        m_lastInput = w;
        QPalette p = w->palette();
        p.setColor(QPalette::Base, FocusColour);
        w->setPalette(p);
        return false;
    }
    if (paintable && e->type() == QEvent::FocusOut) {
        // An empty palette removes the widget's own colours, so it takes those of its parent or
        // style again.
        w->setPalette(QPalette());
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    // Shift with Enter is accepted here, while Ctrl and Alt are left to the widget. For the arrows
    // below, Shift is excluded as well, as it extends a selection.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (qobject_cast<QPlainTextEdit*>(w))
            return false; // a new line
        // While the list is dropped down, Enter has to reach it to choose a line.
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->view()->isVisible())
            return false;
        // Enter presses a button, but on a check box it only moves on, like in a text field, and
        // does not change the tick.
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QCheckBox*>(w)) {
            b->click();
            return true;
        }
        focusNextChild();
        // Consumed so that the key does not reach the dialog, where QDialog would press its
        // default button.
        return true;
    }
    if (plain && (k->key() == Qt::Key_Right || k->key() == Qt::Key_Left)) {
        QLineEdit* le = qobject_cast<QLineEdit*>(w);
        if (auto* c = qobject_cast<QComboBox*>(w))
            le = c->lineEdit();
        // Widgets without a line edit of this kind, such as the multi-line text, the date box and
        // buttons, handle the arrows themselves.
        if (!le)
            return false;
        const QString text = le->text();
        const bool all = !text.isEmpty() && le->selectedText() == text;
        // The arrow leaves the box only where the caret can go no further: in "abcde" Right moves
        // on from position 5, but from 4 it just moves the caret. An empty or fully selected text
        // is left at once in either direction.
        if (k->key() == Qt::Key_Right && (text.isEmpty() || all || le->cursorPosition() == text.size())) {
            focusNextChild();
            return true;
        }
        if (k->key() == Qt::Key_Left && (text.isEmpty() || all || le->cursorPosition() == 0)) {
            focusPreviousChild();
            return true;
        }
    }
    return false;
}

} // namespace tekavo
