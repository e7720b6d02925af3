/*
 * Builds the item editor's window from the type's layout and wires its controls to the table row.
 * buildWindow goes through the layout's rows, and buildCell turns each cell into a label with its
 * control, made by the make… methods. Those register the control by column and by name, put the
 * event filter on it and, for the editable kinds other than the date, connect it so that each edit
 * goes to writeColumn. The m_loading flag marks changes made by code, which must not be written
 * back to the row. m_scale and the table's fields must be ready before building, because widths,
 * validators and length limits are taken from them while the controls are made.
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
#include "ui/drawnpixmap.h"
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

// The text of a numeric box as the column's value; empty means no value.
QVariant numberValue(const QString& text, FieldType type)
{
    QString t = text.trimmed();
    // A lone minus passes the validators while a negative number is being typed, so it counts as
    // no value yet instead of becoming 0.
    if (t.isEmpty() || t == QLatin1String("-"))
        return QVariant();
    if (type == FieldType::Float) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        return t.toDouble();
    }
    // The box's validator admits at most nine digits, so the largest value, 999999999, fits an
    // int.
    return t.toInt();
}

// A green tick (success) or a red cross (failure).
QPixmap MarkPixmap(bool success, int size)
{
    // All coordinates are fractions of the size, so the same drawing serves the 48 pixel marks of
    // the form and the 16 pixel button icons.
    return DrawnPixmap(QSize(size, size), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size;
        // The stroke is an eighth of the size but at least 2 pixels: 6 for a 48 pixel mark, 2 for
        // a 16 pixel icon.
        p.setPen(QPen(success ? QColor(0, 150, 0) : QColor(210, 0, 0), std::max(2.0, s / 8), Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        if (success) {
            p.drawPolyline(QPolygonF(
                {QPointF(s * 0.15, s * 0.55), QPointF(s * 0.4, s * 0.8), QPointF(s * 0.85, s * 0.2)}));
        } else {
            p.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
            p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.2, s * 0.8));
        }
    });
}

} // namespace

int ItemEditor::scaled(int px) const
{
    // Adding a half before the cut rounds to the nearest pixel: 90 at a scale of 1.25 is 112.5 and
    // gives 113.
    return int(px * m_scale + 0.5);
}

QWidget* ItemEditor::control(const QString& name) const
{
    // An unknown name gives a null pointer, so callers that are not sure of the layout must check
    // the result.
    return m_byName.value(name);
}

QToolButton* ItemEditor::makeButton(const QString& name, const QString& icon, const QString& hint)
{
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(icon);
    b->setToolTip(hint);
    b->setAutoRaise(false);
    // With ClickFocus the Tab key skips the button, which matches buildCell leaving it out of the
    // chain under the same layout flag.
    b->setFocusPolicy(m_layout.buttonsInTabOrder ? Qt::StrongFocus : Qt::ClickFocus);
    // The square's side follows the font: a font height of 16 gives a button of 26 by 26.
    const int h = QFontMetrics(font()).height() + 10;
    b->setFixedSize(h, h);
    // Buttons are registered by name alone; the column map is left to the controls that show a
    // value.
    m_byName.insert(name, b);
    watch(b);
    return b;
}

void ItemEditor::watch(QWidget* w)
{
    // From here on eventFilter sees the widget's events before the widget does. Events sent to its
    // child widgets do not pass through this filter.
    w->installEventFilter(this);
}

QLineEdit* ItemEditor::makeTextBox(const EditorCell& cell)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(cell.name);
    e->setProperty("column", cell.column);
    e->setFixedWidth(scaled(cell.width));
    const FieldType type = columnType(tbl(), cell.column);
    // Float has to be tested before isNumeric, which is true for it as well and would give the box
    // the pattern without decimals. Up to twelve digits and four decimals are accepted, with a
    // comma or a point. A text column is limited to its size instead, and a size of 0 sets no
    // limit.
    if (type == FieldType::Float)
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?\\d{0,12}([.,]\\d{0,4})?")), e));
    else if (isNumeric(type))
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), e));
    else if (const int size = columnSize(tbl(), cell.column); size > 0)
        e->setMaxLength(size);
    if (cell.column == QLatin1String("sorszam")) {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(15);
        f.setBold(true);
        e->setFont(f);
    }
    // The handler keeps its own copies of these, since it runs long after the reference to the
    // cell has gone out of scope.
    const bool capitals = cell.capitals;
    const QString column = cell.column;
    // textEdited is emitted for the user's typing and not for setText. Showing a row therefore
    // writes nothing back, the setText below does not call this handler again, and no m_loading
    // check is needed.
    connectCommand(e, &QLineEdit::textEdited, this, cell.name + QStringLiteral("Change"),
                   [this, e, capitals, column, type](const QString& typed) {
                       QString t = typed;
                       if (capitals && t != t.toUpper()) {
                           // setText moves the cursor to the end, so its place is kept; otherwise
                           // a letter typed in the middle of a word would throw the user to the
                           // end of it.
                           const int pos = e->cursorPosition();
                           t = t.toUpper();
                           e->setText(t);
                           e->setCursorPosition(pos);
                       }
                       // An emptied box stores a null value in both branches, not 0 or an empty
                       // string.
                       if (isNumeric(type))
                           writeColumn(column, numberValue(t, type));
                       else
                           writeColumn(column, t.isEmpty() ? QVariant() : QVariant(t));
                   });
    m_byColumn.insert(cell.column, e);
    m_byName.insert(cell.name, e);
    watch(e);
    return e;
}

// The button pointer is set when a lookup binding of the item type names this drop-down box;
// otherwise it stays as the caller passed it, which is why buildCell starts with null.
QComboBox* ItemEditor::makeCombo(const EditorCell& cell, QToolButton*& button)
{
    auto* c = new QComboBox(this);
    c->setObjectName(cell.name);
    c->setProperty("column", cell.column);
    c->setEditable(true);
    // Enter must not add the typed text to the list; the lines come from setLookupNames.
    c->setInsertPolicy(QComboBox::NoInsert);
    // Long lists must not be measured: the box has its own width.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(4);
    c->setFixedWidth(scaled(cell.width));
    c->setMaxVisibleItems(20);
    auto* view = new QListView(c);
    // With uniform sizes the view measures one line instead of all of them, which keeps opening a
    // long list quick.
    view->setUniformItemSizes(true);
    c->setView(view);
    c->setModel(new QStringListModel(c));
    // Suggestions as a list under the box; the text changes only when one is chosen. The
    // suggestions come from a sorted copy of the names, so that a keystroke stays quick
    // with tens of thousands of them.
    auto* completer = new QCompleter(new QStringListModel(c), c);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // This promises the completer sorted data so that it can search by halving. Whoever fills its
    // model must sort the names without regard to case, or matching names will be missed.
    completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    c->setCompleter(completer);
    // The typed name has to fit both the item's column and the name column of the lookup table, so
    // the smaller known size wins. A column of 100 with names of 60 gives 60; an unknown column
    // size (0) with names of 60 also gives 60.
    int width = columnSize(tbl(), cell.column);
    for (const LookupBinding& b : lookupBindings(m_layout.type))
        if (b.combo == cell.name) {
            const int size = LookupNameWidth(store(), b.table, b.nameColumn());
            if (size > 0 && (width == 0 || size < width))
                width = size;
            button = makeButton(b.button, QStringLiteral("…"), b.caption + QStringLiteral(" kiválasztása"));
            connectCommand(button, &QToolButton::clicked, this, b.button + QStringLiteral("Click"),
                           [this, name = cell.name] { pickLookup(name); });
        }
    if (width > 0)
        c->lineEdit()->setMaxLength(width);
    const QString column = cell.column;
    // Unlike textEdited, this signal also comes when code changes the text, so the handler has to
    // check m_loading or showing a row would write it back. The column receives the text as typed;
    // it is resolved on "OK".
    connectCommand(c, &QComboBox::editTextChanged, this, cell.name + QStringLiteral("Change"),
                   [this, column](const QString& t) {
                       if (!m_loading)
                           writeColumn(column, t.isEmpty() ? QVariant() : QVariant(t));
                   });
    // buildWindow reads this list when it works out the common box height.
    m_combos << c;
    m_byColumn.insert(cell.column, c);
    m_byName.insert(cell.name, c);
    watch(c);
    return c;
}

QCheckBox* ItemEditor::makePolcon()
{
    auto* c = new QCheckBox(QStringLiteral("Polcon"), this);
    c->setObjectName(m_layout.polcon.name);
    c->setProperty("column", QStringLiteral("polcon"));
    c->setFixedWidth(scaled(m_layout.polcon.width));
    if (m_layout.polconEditable) {
        c->setFocusPolicy(Qt::ClickFocus);
        // toggled is emitted for setChecked too, hence the m_loading check.
        connectCommand(c, &QCheckBox::toggled, this, m_layout.polcon.name + QStringLiteral("Click"),
                       [this](bool on) {
                           if (!m_loading)
                               writeColumn(QStringLiteral("polcon"), on);
                       });
    } else {
        // Lending keeps it; here it only shows the state.
        c->setFocusPolicy(Qt::NoFocus);
        // Together with NoFocus this shuts out both mouse and keyboard, while the box keeps its
        // normal look instead of the greyed one of a disabled control.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_byColumn.insert(QStringLiteral("polcon"), c);
    m_byName.insert(c->objectName(), c);
    watch(c);
    return c;
}

// Two memos may be bound to the same column, as when the layout puts the list on "tartalom". Each
// edit is then copied to the other, with m_loading set so that the copy does not start the handler
// again.
QPlainTextEdit* ItemEditor::makeMemo(const QString& column, const QString& name)
{
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(name);
    m->setProperty("column", column);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of putting a tab character into the text.
    m->setTabChangesFocus(true);
    const int size = columnSize(tbl(), column);
    connectCommand(m, &QPlainTextEdit::textChanged, this, name + QStringLiteral("Change"),
                   [this, m, column, size] {
                       if (m_loading)
                           return;
                       QString t = m->toPlainText();
                       // The column holds `size` characters: typing stops there instead of losing the end on
                       // save.
                       if (size > 0 && t.size() > size) {
                           // The surplus is cut just before the cursor, where the new characters
                           // were typed or pasted, so the old text after it survives. With a size
                           // of 10, a text of 12 and the cursor at 7, the surplus is 2: characters
                           // 5 and 6 go and the cursor ends at 5. The limits at 0 cover a cursor
                           // that stands closer to the start than the surplus is long.
                           const int pos = m->textCursor().position();
                           const int extra = int(t.size()) - size;
                           t.remove(std::max(0, pos - extra), extra);
                           // setPlainText emits textChanged at once; without the flag this handler
                           // would call itself from within.
                           m_loading = true;
                           m->setPlainText(t);
                           QTextCursor cur = m->textCursor();
                           cur.setPosition(std::min(int(t.size()), std::max(0, pos - extra)));
                           m->setTextCursor(cur);
                           m_loading = false;
                       }
                       writeColumn(column, t.isEmpty() ? QVariant() : QVariant(t));
                       // The other memo on the same column shows the same text.
                       for (QWidget* w : findChildren<QPlainTextEdit*>())
                           if (w != m && w->property("column").toString() == column) {
                               m_loading = true;
                               static_cast<QPlainTextEdit*>(w)->setPlainText(t);
                               m_loading = false;
                           }
                   });
    // The first memo made for a column stays the one controlFor returns. When both show
    // "tartalom", that is DBMemo1, because buildWindow makes it first.
    if (!m_byColumn.contains(column))
        m_byColumn.insert(column, m);
    m_byName.insert(name, m);
    watch(m);
    return m;
}

// Returns a box with the label above and the control with its buttons below, and appends to chain
// the controls that Tab should stop at. The order of the calls is therefore the tab order.
QWidget* ItemEditor::buildCell(const EditorCell& cell, QList<QWidget*>& chain)
{
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* h = new QHBoxLayout;
    h->setSpacing(2);
    QWidget* main = nullptr;
    switch (cell.kind) {
    case EditorCell::Text:
        main = makeTextBox(cell);
        h->addWidget(main);
        chain << main;
        break;
    case EditorCell::Combo: {
        QToolButton* b = nullptr;
        main = makeCombo(cell, b);
        h->addWidget(main);
        chain << main;
        if (b) {
            h->addWidget(b);
            if (m_layout.buttonsInTabOrder)
                chain << b;
        }
        break;
    }
    case EditorCell::List: {
        EditorCell textCell = cell;
        main = makeTextBox(textCell);
        h->addWidget(main);
        chain << main;
        // The add and clear buttons appear when the item type has a list binding for this column;
        // without one the cell is a plain text box.
        for (const ListBinding& l : listBindings(m_layout.type))
            if (l.column == cell.column) {
                QToolButton* add =
                    makeButton(l.addButton, QStringLiteral("+"), l.caption + QStringLiteral(" hozzáadása"));
                QToolButton* clear =
                    makeButton(l.clearButton, QStringLiteral("×"), QStringLiteral("A lista törlése"));
                connectCommand(add, &QToolButton::clicked, this, l.addButton + QStringLiteral("Click"),
                               [this, c = cell.column] { addToList(c); });
                connectCommand(clear, &QToolButton::clicked, this, l.clearButton + QStringLiteral("Click"),
                               [this, c = cell.column] { clearList(c); });
                h->addWidget(add);
                h->addWidget(clear);
                if (m_layout.buttonsInTabOrder)
                    chain << add << clear;
            }
        break;
    }
    case EditorCell::Date:
        m_date = new DateBox(this);
        m_date->setObjectName(cell.name);
        m_date->setProperty("column", cell.column);
        m_date->setFixedWidth(scaled(cell.width));
        m_date->setToolTip(
            QStringLiteral("Év, hónap, nap: például 2019.05.17, 2019-05-17 vagy 20190517.\n"
                           "A nyilak a kurzor alatti részt léptetik; a Delete kiüríti a dátumot."));
        // No change handler is connected for the date: saveItem copies it into the row on "OK".
        m_byColumn.insert(cell.column, m_date);
        m_byName.insert(cell.name, m_date);
        watch(m_date);
        main = m_date;
        h->addWidget(main);
        chain << main;
        break;
    case EditorCell::Polcon:
        // The check box stays out of the chain, since it takes focus by mouse at most.
        main = makePolcon();
        h->addWidget(main);
        break;
    case EditorCell::Isbn: {
        QToolButton* b = makeButton(cell.name, QString(), QStringLiteral("Keresés a neten"));
        b->setIcon(Icons::icon(QStringLiteral("search")));
        // A click leaves the focus in the box the user was typing in.
        if (!m_layout.buttonsInTabOrder)
            b->setFocusPolicy(Qt::NoFocus);
        h->addWidget(b);
        main = b;
        if (m_layout.buttonsInTabOrder)
            chain << b;
        // The success and failure marks share one place at the end of the row, kept even
        // while both are hidden, so that the form does not move when one shows.
        auto* place = new QWidget(this);
        place->setFixedSize(48, 48);
        for (const char* n : {"Image2", "Image3"}) {
            auto* mark = new QLabel(place);
            mark->setObjectName(QString::fromLatin1(n));
            mark->setGeometry(0, 0, 48, 48);
            mark->setPixmap(MarkPixmap(QString::fromLatin1(n) == QLatin1String("Image2"), 48));
            mark->hide();
            // The marks start hidden and are reached later through control() by these names.
            m_byName.insert(mark->objectName(), mark);
        }
        h->addWidget(place);
        // The book's cover, offered once a lookup found one: ticked, it is attached at "OK".
        auto* cover = new QCheckBox(QStringLiteral("Borító csatolása"), this);
        cover->setObjectName(QStringLiteral("chkBorito"));
        cover->setToolTip(QStringLiteral("A talált borítókép mentéskor a tételhez kerül (Borito mappa)."));
        cover->hide();
        m_byName.insert(cover->objectName(), cover);
        h->addWidget(cover);
        // The button stays level with the boxes of the row, the mark hangs below it.
        h->setAlignment(b, Qt::AlignTop);
        h->setAlignment(place, Qt::AlignTop);
        h->setAlignment(cover, Qt::AlignTop);
        break;
    }
    }
    h->addStretch(0);
    // The check box carries its own caption, so it gets no label. The stretch above pushes it
    // down, level with the boxes of its neighbours.
    if (cell.kind != EditorCell::Polcon) {
        auto* label = new QLabel(cell.label, box);
        label->setBuddy(main);
        v->addWidget(label);
    } else {
        v->addStretch(1);
    }
    v->addLayout(h);
    return box;
}

void ItemEditor::buildWindow()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // Neither Tab nor a click on a tab's title puts the focus on the tab bar, so the keyboard path
    // runs through the input controls.
    m_pages->tabBar()->setFocusPolicy(Qt::NoFocus);

    auto* first = new QWidget;
    auto* firstLayout = new QHBoxLayout(first);
    auto* picture = new QLabel(first);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(Icons::pixmap(Icons::typeIconName(m_layout.type), 128));
    picture->setFixedSize(128, 128);
    firstLayout->addWidget(picture, 0, Qt::AlignTop);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    firstLayout->addLayout(rows, 1);

    QList<QWidget*> chain;
    // The check box goes either alone on a line at the top right or, further down, at the end of
    // the first row, aligned with the bottom of the boxes there.
    if (!m_layout.polconInFirstRow) {
        auto* top = new QHBoxLayout;
        top->addStretch(1);
        top->addWidget(buildCell(m_layout.polcon, chain));
        rows->addLayout(top);
    }
    for (int r = 0; r < m_layout.rows.size(); ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(scaled(8));
        for (const EditorCell& cell : m_layout.rows.at(r))
            row->addWidget(buildCell(cell, chain), 0, Qt::AlignTop);
        if (r == 0 && m_layout.polconInFirstRow)
            row->addWidget(buildCell(m_layout.polcon, chain), 0, Qt::AlignBottom);
        row->addStretch(1);
        rows->addLayout(row);
    }
    rows->addStretch(1);
    // One height for every box, so that the labels of a row stand on one line.
    int boxHeight = 0;
    // The tallest size hint among the drop-down and text boxes becomes the height of them all:
    // hints of 24 and 22 give 24. This has to wait until all the cells are built.
    for (QComboBox* c : std::as_const(m_combos))
        boxHeight = std::max(boxHeight, c->sizeHint().height());
    // The controls were created as children of the dialog; the layouts have since moved them under
    // this page, which is why the search finds them here.
    for (QWidget* w : first->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))
            boxHeight = std::max(boxHeight, w->sizeHint().height());
    }
    // The line edits inside drop-down and spin boxes are skipped, because their owner lays them
    // out within its own frame; a fixed height would spoil that.
    for (QWidget* w : first->findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()) &&
             !qobject_cast<QAbstractSpinBox*>(w->parentWidget())) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<DateBox*>(w))
            w->setFixedHeight(boxHeight);
    m_pages->addTab(first, QStringLiteral("Törzsadatok"));

    auto* second = new QWidget;
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(makeMemo(QStringLiteral("tartalom"), QStringLiteral("DBMemo1")));
    m_pages->addTab(second, m_layout.secondTab);
    auto* third = new QWidget;
    auto* thirdLayout = new QVBoxLayout(third);
    // Depending on the layout, this memo shows a column of its own or the same one as the memo on
    // the second tab.
    thirdLayout->addWidget(
        makeMemo(m_layout.listOnTartalom ? QStringLiteral("tartalom") : QStringLiteral("lista"),
                 QStringLiteral("DBMemo2")));
    m_pages->addTab(third, QStringLiteral("Lista"));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setIcon(QIcon(MarkPixmap(true, 16)));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    m_cancel->setObjectName(QStringLiteral("btnMegsem"));
    m_cancel->setIcon(QIcon(MarkPixmap(false, 16)));
    // A push button in a dialog is auto-default unless told otherwise, and would take over Enter
    // when focused. This way Enter stays with "OK".
    m_cancel->setAutoDefault(false);
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setMinimumWidth(scaled(90));
        watch(b);
    }
    // The window closes only when saveItem returns true. accept and reject both end in done(), so
    // what must happen at every closing belongs there.
    connectCommand(m_ok, &QPushButton::clicked, this, QStringLiteral("btnOKClick"), [this] {
        if (saveItem())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_pages, 1);
    outer->addLayout(buttons);
    // The window always takes the size its contents ask for and the user cannot resize it, so it
    // adapts when a hidden control such as the cover box appears.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order: reading order; a box named last comes after all others.
    if (!m_layout.lastInTabOrder.isEmpty()) {
        // removeAll returns 0 when the named control is not a tab stop or does not exist, and then
        // nothing is appended. With the chain A, B, C and A named last, the order becomes B, C, A,
        // followed by the two buttons.
        QWidget* last = m_byName.value(m_layout.lastInTabOrder);
        if (chain.removeAll(last) > 0)
            chain << last;
    }
    chain << m_ok << m_cancel;
    // Each call places the second widget right after the first, so the pairs must be linked from
    // front to back for the chain to hold together.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    m_chain = chain;
    // The memos come after the buttons; they are on their own tabs.
    QWidget::setTabOrder(m_cancel, m_byName.value(QStringLiteral("DBMemo1")));
    // Both memos are looked up by the names makeMemo registered, so the two tabs must be built
    // before this point. They are not part of m_chain, so tabChain does not return them.
    QWidget::setTabOrder(m_byName.value(QStringLiteral("DBMemo1")),
                         m_byName.value(QStringLiteral("DBMemo2")));
    // The window is at least as large as it was drawn.
    first->setMinimumSize(m_layout.clientSize.width() - 24, m_layout.clientSize.height() - 90);
}

} // namespace tekavo
