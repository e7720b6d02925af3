/*
 * Runs a picker window for one lookup table: a search box above a one-column list, with commands
 * to add, rename, delete and accept a row. Qry holds the listed rows and the current one. Its
 * scrolled signal updates the status panel and the grid's selection, a row chosen in the grid
 * moves Qry, and m_syncing keeps these two from answering each other. A change in the search box
 * reopens Qry with the new text. setUp has to come first, because it names the table; after a
 * write the list is reopened and placed on a row by key.
 */
#include "tfrm_torzsadat.h"

#include "apperror.h"
#include "appfont.h"
#include "basicservices.h"
#include "icons.h"
#include "lookupmodel.h"
#include "lookuprow.h"
#include "messages.h"
#include "queryhelpers.h"
#include "slots.h"
#include "store.h"
#include "storeerror.h"
#include "tfrm_torzsadat_szerkeszt.h"
#include "windowplacement.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tekavo {

namespace {
// Serves both as the window's object name, which commandName puts before each command, and as the
// name under which its bounds are saved and restored.
const QString Section = QStringLiteral("frm_Torzsadat");

struct ActionDef
{
    const char* name;
    const char* caption;
    const char* hint; // empty: the caption
    QList<QKeySequence> keys;
};

QFont boldArial15()
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(15);
    f.setBold(true);
    return f;
}

// The characters that, typed in the grid, start a search.
bool startsSearch(QChar ch)
{
    // Only small letters are listed because eventFilter lower-cases the typed text first. It
    // passes a null character when the key gave anything but a single character.
    static const QString accented = QStringLiteral("áéíóöúü");
    return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
           (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (!ch.isNull() && accented.contains(ch));
}

bool matchesAny(const QKeyEvent* ke, const QList<QAction*>& actions)
{
    // The key is compared together with its modifiers, so Delete alone does not match Ctrl+Delete.
    const QKeySequence typed(ke->keyCombination());
    for (const QAction* a : actions)
        for (const QKeySequence& s : a->shortcuts())
            if (s.matches(typed) == QKeySequence::ExactMatch)
                return true;
    return false;
}
} // namespace

Tfrm_Torzsadat::Tfrm_Torzsadat(Store& store, QWidget* parent) : QDialog(parent), m_store(store), Qry(&store)
{
    // Must precede the first connectCommand below, because commandName builds its text from the
    // object name.
    setObjectName(Section);
    setSizeGripEnabled(true);
    ApplyWindowFont(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(20, 20));
    layout->addWidget(m_toolBar);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setFrameShape(QFrame::StyledPanel);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(6, 4, 6, 4);
    Edit1 = new QLineEdit(header);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(133);
    Edit1->setClearButtonEnabled(true);
    Edit1->setPlaceholderText(QStringLiteral("Keresés…"));
    Edit1->setToolTip(QStringLiteral("Keresés a nevek szavaiban"));
    InstallFocusColour(Edit1);
    Edit1->installEventFilter(this);
    connectCommand(Edit1, &QLineEdit::textChanged, this, commandName("Edit1Change"),
                   [this](const QString& t) { Edit1Change(t); });
    Panel1Text = new QLabel(header);
    Panel1Text->setObjectName(QStringLiteral("Panel1Text"));
    Panel1Text->setFont(boldArial15());
    Panel1Text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(Edit1, 1);
    hl->addSpacing(12);
    hl->addWidget(Panel1Text, 2);
    layout->addWidget(header);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new LookupModel(&Qry, DBGrid1);
    DBGrid1->setModel(m_model);
    DBGrid1->setItemDelegate(new ColumnColourDelegate(DBGrid1));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->setWordWrap(false);
    DBGrid1->setSortingEnabled(false);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setFixedWidth(12); // the indicator column
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->horizontalHeader()->setSortIndicatorShown(false);
    DBGrid1->horizontalHeader()->setStretchLastSection(false);
    DBGrid1->installEventFilter(this);
    layout->addWidget(DBGrid1, 1);
    // A click on the column title goes to the search box; the order stays.
    connectCommand(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                   commandName("DBGrid1TitleClick"), [this] { Edit1->setFocus(Qt::MouseFocusReason); });
    connectCommand(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   commandName("DBGrid1RowChange"), [this](const QModelIndex& cur) {
                       // While syncGrid is setting the selection, Qry already stands on that row
                       // and must not be moved again.
                       if (m_syncing || !cur.isValid() || !Qry.isOpen())
                           return;
                       // The scrolled signal raised by moveTo still refreshes the status panel,
                       // but syncGrid returns at once. The rollback restores the flag even if
                       // moveTo throws. Grid rows count from 0 and records from 1, so row 4 is
                       // record 5.
                       const QScopedValueRollback<bool> syncing(m_syncing, true);
                       Qry.moveTo(cur.row() + 1);
                   });
    connectCommand(&Qry, &Dataset::scrolled, this, commandName("QryAfterScroll"),
                   [this] { QryAfterScroll(); });
    // The column's colour and width are set again after every reset of the model, so a reopened
    // list looks like the one before it.
    connectCommand(m_model, &QAbstractItemModel::modelReset, this, commandName("DBGrid1Reset"), [this] {
        HighlightColumn(DBGrid1, 0);
        fitColumn();
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(StatusBar1);
        m_statusPanels[i]->setFrameShape(QFrame::StyledPanel);
        m_statusPanels[i]->setMinimumWidth(i == 0 ? 90 : 40);
        StatusBar1->addWidget(m_statusPanels[i], i == 0 ? 0 : 1);
    }
    m_statusPanels[0]->setObjectName(QStringLiteral("StatusPanel0"));
    m_statusPanels[0]->setAlignment(Qt::AlignCenter);
    layout->addWidget(StatusBar1);

    // Comes after the tool bar and the grid are built, since it fills the one and attaches the
    // menu and the double click to the other.
    createActions();
    resize(515, 440); // the designed size
    HighlightColumn(DBGrid1, 0);
}

Tfrm_Torzsadat::~Tfrm_Torzsadat()
{
    // Closed while the window is still whole: Qry is a member, and members are destroyed before
    // the child widgets that show it.
    Qry.close();
}

void Tfrm_Torzsadat::createActions()
{
    // defs, icons and commands belong together by index, and the loop below counts to 6. An added
    // or moved action needs the same place in all three arrays, and the count has to follow.
    const ActionDef defs[] = {
        {"aUj", "Új sor", "", {QKeySequence(Qt::Key_Insert)}},
        {"aSzerkeszt", "Szerkeszt", "", {QKeySequence(Qt::Key_F2)}},
        {"aTorol", "Töröl", "Sor törlése", {QKeySequence(Qt::CTRL | Qt::Key_Delete)}},
        {"aKeres", "Kereső", "Ugrás a keresőbe", {QKeySequence(Qt::CTRL | Qt::Key_F)}},
        {"aElfogad", "Elfogad", "", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}},
        {"aBezar", "Bezár", "", {QKeySequence(Qt::Key_Escape)}},
    };
    const QIcon icons[] = {Icons::icon(QStringLiteral("new")),
                           Icons::icon(QStringLiteral("edit")),
                           Icons::icon(QStringLiteral("delete")),
                           Icons::icon(QStringLiteral("search")),
                           style()->standardIcon(QStyle::SP_DialogApplyButton),
                           Icons::icon(QStringLiteral("exit"))};
    void (Tfrm_Torzsadat::*commands[])() = {
        &Tfrm_Torzsadat::aUjExecute,    &Tfrm_Torzsadat::aSzerkesztExecute, &Tfrm_Torzsadat::aTorolExecute,
        &Tfrm_Torzsadat::aKeresExecute, &Tfrm_Torzsadat::aElfogadExecute,   &Tfrm_Torzsadat::aBezarExecute};
    for (int i = 0; i < 6; ++i) {
        const ActionDef& d = defs[i];
        const QString name = QString::fromLatin1(d.name);
        auto* a = new QAction(icons[i], QString::fromUtf8(d.caption), this);
        a->setObjectName(name);
        const QString hint = *d.hint ? QString::fromUtf8(d.hint) : QString::fromUtf8(d.caption);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcuts(d.keys);
        a->setShortcutContext(Qt::WindowShortcut); // anywhere in the window
        // A shortcut needs a widget that holds its action. aKeres is not on the tool bar, so
        // adding each action to the window itself is what makes Ctrl+F work throughout it.
        addAction(a);
        m_actions.insert(name, a);
        // Copied so that the lambda can hold it by value; the commands array is gone by the time
        // the action is triggered.
        auto command = commands[i];
        // Every action of this window is recorded as the window's name and its own.
        connectCommand(a, &QAction::triggered, this, commandName(d.name),
                       [this, command] { (this->*command)(); });
    }
    // A "-" gives a separator. The other names must be spelled as in defs, because an unknown name
    // would look up a null action.
    for (const char* n : {"aUj", "aSzerkeszt", "aTorol", "-", "aElfogad", "aBezar"}) {
        if (*n == '-')
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(m_actions.value(QString::fromLatin1(n)));
    }
    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    for (const char* n : {"aUj", "aSzerkeszt", "aTorol", "-", "aKeres", "-", "aElfogad", "aBezar"}) {
        if (*n == '-')
            m_gridMenu->addSeparator();
        else
            m_gridMenu->addAction(m_actions.value(QString::fromLatin1(n)));
    }
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_gridMenu->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    // Goes through the action rather than calling accept, so a double click gets the same check
    // for an empty list as Enter and runs as the same named command.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { m_actions.value(QStringLiteral("aElfogad"))->trigger(); });
}

QString Tfrm_Torzsadat::commandName(const char* name) const
{
    return objectName() + QLatin1Char('.') + QLatin1String(name);
}

// An initialKey of -1 asks for no particular row. A key that is not in the list, for instance one
// from another scope, leaves the current row where opening put it.
void Tfrm_Torzsadat::setUp(int initialKey, const QString& table, const QString& caption,
                           const QString& scopeColumn, int scopeValue)
{
    m_caption = caption;
    setWindowTitle(caption);
    Panel1Text->setText(caption + QStringLiteral("  "));
    m_model->setTitle(caption);
    // Closed before the table changes, because the rows are read and filtered only in opening.
    Qry.close();
    Qry.setTable(table, scopeColumn, scopeValue);
    Qry.open();
    if (initialKey != -1) {
        const int pos = Qry.positionOfKey(initialKey);
        if (pos >= 0)
            Qry.moveTo(pos + 1);
    }
}

// Returns 0 when there is no row, not -1: to the row editor -1 means a new row.
int Tfrm_Torzsadat::currentKey() const
{
    if (!Qry.isOpen() || Qry.isEmpty())
        return 0;
    return lookup::KeyValue(Qry.value(Qry.keyField()));
}

QString Tfrm_Torzsadat::currentName() const
{
    if (!Qry.isOpen() || Qry.isEmpty())
        return QString();
    return Qry.displayText(Qry.nameField());
}

void Tfrm_Torzsadat::Edit1Change(const QString& text)
{
    // Until setUp has named a table there is nothing to open.
    if (Qry.table().isEmpty())
        return;
    Qry.close();
    Qry.setSearchText(text);
    Qry.open();
    // The first row that begins with the whole text; when none does, the first row stays.
    try {
        // The list holds names that contain the words anywhere, so the best match need not come
        // first. With "Barna liszt" and "Liszt" listed, "liszt" gives position 1 and record 2
        // becomes current. A store error in this step is swallowed: the filtered list stays usable
        // without the jump.
        const int pos = Qry.prefixPosition(text);
        if (pos >= 0)
            Qry.moveTo(pos + 1);
    } catch (const StoreError&) {
    }
}

// An invalid key, or one no longer listed, is not found, and the current row stays where opening
// put it.
void Tfrm_Torzsadat::reopen(const QVariant& key)
{
    Qry.close();
    Qry.open();
    const int pos = Qry.positionOfKey(key);
    if (pos >= 0)
        Qry.moveTo(pos + 1);
}

// key is the saved row's key, or -1 when nothing was saved. stampBefore must be taken before the
// editor opens, otherwise a change made while it was open would go unnoticed.
void Tfrm_Torzsadat::afterRowEditor(int key, qint64 stampBefore)
{
    if (key != -1) {
        reopen(key);
        // The row just saved is listed and current, so that Enter accepts it: a search that
        // leaves it out is cleared.
        if (Qry.positionOfKey(key) < 0 && !Edit1->text().isEmpty()) {
            {
                // Without the blocker, clearing the box would run Edit1Change and open the list
                // once more than needed. The search text is therefore emptied by hand below,
                // followed by a single reopening on the saved key.
                const QSignalBlocker quiet(Edit1);
                Edit1->clear();
            }
            Qry.setSearchText(QString());
            reopen(key);
        }
        syncGrid();
        DBGrid1->setFocus(Qt::OtherFocusReason);
    } else if (m_store.changeStamp() != stampBefore)
        // Nothing saved here, but the catalogue changed meanwhile (another program deleted
        // the row being renamed): the list shows the catalogue as it is now.
        reopen(Qry.isEmpty() ? QVariant() : Qry.value(Qry.keyField()));
}

void Tfrm_Torzsadat::aUjExecute()
{
    const qint64 before = m_store.changeStamp();
    // The picker's scope goes along, so that the new row belongs to the rows listed here.
    const int key =
        EditLookupRow(m_store, -1, Qry.table(), Qry.scopeColumn(), Qry.scopeValue(), m_caption, this);
    afterRowEditor(key, before);
}

void Tfrm_Torzsadat::aSzerkesztExecute()
{
    if (!Qry.isOpen() || Qry.isEmpty()) {
        ShowError(QStringLiteral("Nincs sor kiválasztva."), this);
        return;
    }
    const qint64 before = m_store.changeStamp();
    // No scope is passed for a rename: it changes the name of a row found by its key, and its
    // scope value stays.
    const int key = EditLookupRow(m_store, currentKey(), Qry.table(), QString(), -1, m_caption, this);
    afterRowEditor(key, before);
}

void Tfrm_Torzsadat::aTorolExecute()
{
    if (!Qry.isOpen() || Qry.isEmpty()) {
        ShowError(QStringLiteral("Nincs sor kiválasztva."), this);
        return;
    }
    if (!AskYesNo(QStringLiteral("Valóban töröljem a sort?"), QStringLiteral("Megerősítés"), this))
        return;
    // Key and name are read from the row the user has just confirmed, before the list is reopened.
    // The name goes to DeleteRow as the one last seen, so a row renamed elsewhere in the meantime
    // is not deleted under its new name.
    const int key = currentKey();
    const QVariant shown = Qry.value(Qry.nameField());
    lookup::StoredRow stored;
    const lookup::WriteOutcome outcome = lookup::DeleteRow(m_store, Qry.table(), key, shown, &stored);
    // Kept before closing, because afterwards the current row may be another one; the branches
    // that keep the row return to it by this key.
    const QVariant here = Qry.value(Qry.keyField());
    // The list is brought up to date before a message appears, so the user reads it over the
    // present rows. A plain successful deletion gives no message.
    Qry.close();
    Qry.open();
    if (outcome == lookup::WriteOutcome::Changed) {
        // Another program renamed the row after it was listed: it stays, shown as it is now.
        reopen(here);
        ShowWarning(QStringLiteral("A sort közben egy másik program átírta erre: „%1”. Nem töröltem; "
                                   "ha valóban törölni kell, töröld újra.")
                        .arg(stored.name.toString()),
                    this);
    } else if (outcome == lookup::WriteOutcome::Deleted) {
        ShowInfo(QStringLiteral("A sort közben egy másik program már törölte."), this);
    } else if (outcome == lookup::WriteOutcome::InUse) {
        // Items of this type would vanish from every view: the row stays.
        reopen(here);
        ShowError(lookup::InUseText(Qry.table(), stored), this);
    }
}

void Tfrm_Torzsadat::aKeresExecute()
{
    Edit1->setFocus(Qt::ShortcutFocusReason);
}

void Tfrm_Torzsadat::aElfogadExecute()
{
    // Accepting is refused on an empty list, so a window closed by this command had a current row
    // for currentKey and currentName to return.
    if (!Qry.isOpen() || Qry.isEmpty()) {
        ShowError(QStringLiteral("Nincs kiválasztott sor."), this);
        return;
    }
    accept();
}

void Tfrm_Torzsadat::aBezarExecute()
{
    reject();
}

void Tfrm_Torzsadat::QryAfterScroll()
{
    m_statusPanels[0]->setText(Qry.isOpen() ? RecordPosText(Qry) : QString());
    syncGrid();
}

void Tfrm_Torzsadat::syncGrid()
{
    // m_syncing is also set while a click in the grid is moving Qry; the selection is then already
    // right and must not be set again.
    if (m_syncing || !Qry.isOpen() || Qry.isEmpty())
        return;
    m_syncing = true;
    const QModelIndex idx = m_model->index(Qry.recNo() - 1, 0);
    DBGrid1->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    DBGrid1->scrollTo(idx);
    m_syncing = false;
}

void Tfrm_Torzsadat::fitColumn()
{
    // The last column does not stretch, so its width is worked out here, with 20 pixels as the
    // least. A grid 500 wide gives 456; one 50 wide would give 6 and gets 20.
    DBGrid1->setColumnWidth(0, std::max(20, DBGrid1->width() - 44));
}

void Tfrm_Torzsadat::showEvent(QShowEvent* e)
{
    // Bounds and fonts are set at the first showing only, so a window shown again keeps the place
    // the user gave it. The row height is taken from the grid's font, hence after the fonts are
    // applied.
    if (!m_placed) {
        m_placed = true;
        RestoreWindowBounds(this, Section);
        ApplyWindowFont(this);
        ApplyWindowFont(Edit1);
        DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
        HighlightColumn(DBGrid1, 0);
    }
    QDialog::showEvent(e);
    fitColumn();
    syncGrid();
    // Typing can start at once: eventFilter passes letters and digits typed in the grid on to the
    // search box.
    DBGrid1->setFocus();
}

void Tfrm_Torzsadat::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    fitColumn();
}

void Tfrm_Torzsadat::done(int r)
{
    // accept and reject both end in done, so the bounds are saved however the window is closed.
    SaveWindowBounds(this, Section);
    QDialog::done(r);
}

// Watches the search box and the grid, the two widgets it is installed on. Returning true keeps
// the event from the widget; everything not handled here goes on to QDialog.
bool Tfrm_Torzsadat::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // The window's keys win over the boxes' own (Ctrl+Delete deletes a row, not a word).
        auto* ke = static_cast<QKeyEvent*>(e);
        if (matchesAny(ke, m_actions.values())) {
            // An accepted override would hand the key to the focused widget as ordinary input.
            // Left ignored and kept from the widget, it goes on to trigger the window's shortcut.
            ke->ignore();
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    if (o == Edit1 && e->type() == QEvent::FocusIn) {
        // Entering the box selects its text, unless the grid has just typed into it.
        if (!m_keepCaret)
            QTimer::singleShot(0, Edit1, [this] {
                if (Edit1->hasFocus())
                    Edit1->selectAll();
            });
        return QDialog::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* ke = static_cast<QKeyEvent*>(e);
    if (o == Edit1) {
        const int k = ke->key();
        if (k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Up || k == Qt::Key_Down) {
            // The key is used up by the change of focus: the first press only enters the grid, and
            // the next one moves the row.
            DBGrid1->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    // Shift is let through because the text is lower-cased anyway; with Ctrl, Alt or Meta the key
    // is a command and not a search.
    if (o == DBGrid1 && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QString c = ke->text().toLower();
        const QChar ch = c.size() == 1 ? c.at(0) : QChar();
        if (startsSearch(ch)) {
            // Set around setFocus, since the FocusIn branch above reads it to decide whether to
            // select the text. A selected first letter would be overwritten by the second.
            m_keepCaret = true;
            Edit1->setFocus(Qt::OtherFocusReason);
            // The letter replaces the earlier search: with "alma" in the box, a "k" typed in the
            // grid leaves "k", and the change of text reopens the list through Edit1Change. The
            // caret goes behind it, so further typing continues the word.
            Edit1->setText(QString(ch));
            Edit1->setCursorPosition(1);
            Edit1->deselect();
            m_keepCaret = false;
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tekavo
