/*
 * Lists the rows of one lookup table in a dialog where they are searched, added, renamed, deleted
 * and accepted. After construction setUp has to name the table and open the dataset; the search
 * box and the editing commands then close and reopen that same dataset. The dataset's current
 * record and the grid's current row follow each other, and m_syncing stops one change from setting
 * off the other. Records count from 1, grid rows from 0. An event filter gives the window's
 * shortcuts precedence and passes characters typed in the grid to the search box.
 */
#include "masterdata/gui/tfrm_torzsadat.h"

#include "base/basicservices.h"
#include "masterdata/core/lookuprow.h"
#include "masterdata/gui/lookupmodel.h"
#include "masterdata/gui/tfrm_torzsadat_szerkeszt.h"
#include "store/queryhelpers.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/icons.h"
#include "ui/messages.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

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
const QString Section = QStringLiteral("frm_Torzsadat");

// One entry of the table in createActions. The caption and hint are decoded as UTF-8, but the name
// as Latin-1, so names have to stay plain ASCII.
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
    // Lower-case letters suffice because the caller lowers the typed text first. A null character,
    // which stands for "not exactly one character", is refused.
    static const QString accented = QStringLiteral("áéíóöúü");
    return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
           (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (!ch.isNull() && accented.contains(ch));
}

// Only an exact match counts; a key that merely begins a longer sequence does not.
bool matchesAny(const QKeyEvent* ke, const QList<QAction*>& actions)
{
    const QKeySequence typed(ke->keyCombination());
    for (const QAction* a : actions)
        for (const QKeySequence& s : a->shortcuts())
            if (s.matches(typed) == QKeySequence::ExactMatch)
                return true;
    return false;
}
} // namespace

Tfrm_Torzsadat::Tfrm_Torzsadat(Store& store, QWidget* parent)
    : QDialog(parent), m_store(store), m_rows(&store)
{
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
    searchEdit = new QLineEdit(header);
    searchEdit->setObjectName(QStringLiteral("Edit1"));
    searchEdit->setMinimumWidth(133);
    searchEdit->setClearButtonEnabled(true);
    searchEdit->setPlaceholderText(QStringLiteral("Keresés…"));
    searchEdit->setToolTip(QStringLiteral("Keresés a nevek szavaiban"));
    InstallFocusColour(searchEdit);
    searchEdit->installEventFilter(this);
    // textChanged also fires for setText, so a character handed over from the grid starts the
    // search by this same route.
    connectCommand(searchEdit, &QLineEdit::textChanged, this, commandName("Edit1Change"),
                   [this](const QString& t) { Edit1Change(t); });
    captionLabel = new QLabel(header);
    captionLabel->setObjectName(QStringLiteral("Panel1Text"));
    captionLabel->setFont(boldArial15());
    captionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(searchEdit, 1);
    hl->addSpacing(12);
    hl->addWidget(captionLabel, 2);
    layout->addWidget(header);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new LookupModel(&m_rows, grid);
    grid->setModel(m_model);
    grid->setItemDelegate(new ColumnColourDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the next widget instead of stepping through its cells.
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->setSortingEnabled(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setFixedWidth(12); // the indicator column
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setSortIndicatorShown(false);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->installEventFilter(this);
    layout->addWidget(grid, 1);
    // A click on the column title goes to the search box; the order stays.
    connectCommand(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                   commandName("DBGrid1TitleClick"), [this] { searchEdit->setFocus(Qt::MouseFocusReason); });
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connectCommand(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   commandName("DBGrid1RowChange"), [this](const QModelIndex& cur) {
                       if (m_syncing || !cur.isValid() || !m_rows.isOpen())
                           return;
                       // With the flag up, a scrolled signal raised by moveTo does not make
                       // syncGrid set the selection again. The rollback restores the flag even if
                       // moveTo throws.
                       const QScopedValueRollback<bool> syncing(m_syncing, true);
                       m_rows.moveTo(cur.row() + 1);
                   });
    connectCommand(&m_rows, &Dataset::scrolled, this, commandName("QryAfterScroll"),
                   [this] { QryAfterScroll(); });
    // Opening or closing the rows resets the model, so the column's colour and width are applied
    // again here.
    connectCommand(m_model, &QAbstractItemModel::modelReset, this, commandName("DBGrid1Reset"), [this] {
        HighlightColumn(grid, 0);
        fitColumn();
    });

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(statusBar);
        m_statusPanels[i]->setFrameShape(QFrame::StyledPanel);
        m_statusPanels[i]->setMinimumWidth(i == 0 ? 90 : 40);
        statusBar->addWidget(m_statusPanels[i], i == 0 ? 0 : 1);
    }
    m_statusPanels[0]->setObjectName(QStringLiteral("StatusPanel0"));
    m_statusPanels[0]->setAlignment(Qt::AlignCenter);
    layout->addWidget(statusBar);

    createActions();
    resize(515, 440); // the designed size
    HighlightColumn(grid, 0);
}

// Closing the rows puts the model in its closed state, where rowCount and data no longer touch
// m_rows. This matters because m_rows is destroyed before the base class destroys the grid and its
// model.
Tfrm_Torzsadat::~Tfrm_Torzsadat()
{
    m_rows.close();
}

void Tfrm_Torzsadat::createActions()
{
    // The arrays defs, icons and commands are matched by index. A new action needs an entry at the
    // same place in all three, and a higher loop bound below.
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
        // An empty hint falls back to the caption: aUj gets "Új sor", while aTorol gets its own
        // "Sor törlése".
        const QString hint = *d.hint ? QString::fromUtf8(d.hint) : QString::fromUtf8(d.caption);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcuts(d.keys);
        a->setShortcutContext(Qt::WindowShortcut); // anywhere in the window
        addAction(a);
        // The tool bar, the grid menu and the double click find their actions by this name, so the
        // spellings must agree; an unknown name yields a null pointer.
        m_actions.insert(name, a);
        // Copied into a local and captured by value, because the commands array is gone once this
        // method returns.
        auto command = commands[i];
        // Every action of this window is recorded as the window's name and its own.
        connectCommand(a, &QAction::triggered, this, commandName(d.name),
                       [this, command] { (this->*command)(); });
    }
    // A "-" stands for a separator. The search action is left to the grid menu and its shortcut.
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
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_gridMenu->popup(grid->viewport()->mapToGlobal(p)); });
    // A double click triggers the action rather than calling the method, so it takes the same
    // connectCommand route as the key and the button.
    connect(grid, &QAbstractItemView::doubleClicked, this,
            [this] { m_actions.value(QStringLiteral("aElfogad"))->trigger(); });
}

// Built from the object name, for example "frm_Torzsadat.aUj". The constructor therefore sets the
// object name before it connects its first command.
QString Tfrm_Torzsadat::commandName(const char* name) const
{
    return objectName() + QLatin1Char('.') + QLatin1String(name);
}

void Tfrm_Torzsadat::setUp(int initialKey, const QString& table, const QString& caption,
                           const QString& scopeColumn, int scopeValue)
{
    m_caption = caption;
    setWindowTitle(caption);
    captionLabel->setText(caption + QStringLiteral("  "));
    grid->setAccessibleName(caption); // the rows of this lookup table
    m_model->setTitle(caption);
    // Closed before the table and scope change, so setUp may also be called on a window that
    // already lists something.
    m_rows.close();
    m_rows.setTable(table, scopeColumn, scopeValue);
    m_rows.open();
    // The key -1 asks for no particular row. Otherwise the position found counts from 0 and moveTo
    // from 1, so position 4 becomes record 5. A key that is not listed leaves the record that
    // open() made current.
    if (initialKey != -1) {
        const int pos = m_rows.positionOfKey(initialKey);
        if (pos >= 0)
            m_rows.moveTo(pos + 1);
    }
}

int Tfrm_Torzsadat::currentKey() const
{
    // With nothing listed the result is 0, the same as for an empty key, so commands that need a
    // row check for one before they use this value.
    if (!m_rows.isOpen() || m_rows.isEmpty())
        return 0;
    return lookup::KeyValue(m_rows.value(m_rows.keyField()));
}

QString Tfrm_Torzsadat::currentName() const
{
    if (!m_rows.isOpen() || m_rows.isEmpty())
        return QString();
    return m_rows.displayText(m_rows.nameField());
}

void Tfrm_Torzsadat::Edit1Change(const QString& text)
{
    // Until setUp has named a table there is nothing to query, and typed text is ignored.
    if (m_rows.table().isEmpty())
        return;
    m_rows.close();
    m_rows.setSearchText(text);
    m_rows.open();
    // The first row that begins with the whole text; when none does, the first row stays.
    try {
        // If the text "kapu" lists "ipari kapu" and then "kapu", the position is 1 and record 2
        // becomes current. A StoreError from this lookup is dropped: the narrowed list is already
        // open and stays on its current row.
        const int pos = m_rows.prefixPosition(text);
        if (pos >= 0)
            m_rows.moveTo(pos + 1);
    } catch (const StoreError&) {
    }
}

// Reads the table afresh and goes back to the row with this key. If that row is no longer listed,
// the record chosen by open() stays current.
void Tfrm_Torzsadat::reopen(const QVariant& key)
{
    m_rows.close();
    m_rows.open();
    const int pos = m_rows.positionOfKey(key);
    if (pos >= 0)
        m_rows.moveTo(pos + 1);
}

// Brings the list up to date after the row editor closes. A key other than -1 is a saved row; for
// -1 the change stamp taken before the editor opened tells whether the catalogue changed in the
// meantime, and without a change the list is left alone.
void Tfrm_Torzsadat::afterRowEditor(int key, qint64 stampBefore)
{
    if (key != -1) {
        reopen(key);
        // The row just saved is listed and current, so that Enter accepts it: a search that
        // leaves it out is cleared.
        if (m_rows.positionOfKey(key) < 0 && !searchEdit->text().isEmpty()) {
            {
                // Clearing the box would otherwise run Edit1Change and query once more. The
                // blocked signal is made up for by setting the empty search text on the rows
                // directly. This happens, for example, when "ajtó" is searched and the new row is
                // "kapu".
                const QSignalBlocker quiet(searchEdit);
                searchEdit->clear();
            }
            m_rows.setSearchText(QString());
            reopen(key);
        }
        syncGrid();
        grid->setFocus(Qt::OtherFocusReason);
    } else if (m_store.changeStamp() != stampBefore)
        // Nothing saved here, but the catalogue changed meanwhile (another program deleted
        // the row being renamed): the list shows the catalogue as it is now.
        reopen(m_rows.isEmpty() ? QVariant() : m_rows.value(m_rows.keyField()));
}

void Tfrm_Torzsadat::aUjExecute()
{
    // Taken before the editor opens, as afterRowEditor compares against it. The key -1 asks for a
    // new row, which gets the scope of the rows listed here.
    const qint64 before = m_store.changeStamp();
    const int key = EditLookupRow(m_store, -1, m_rows.table(), m_rows.scopeColumn(), m_rows.scopeValue(),
                                  m_caption, this);
    afterRowEditor(key, before);
}

void Tfrm_Torzsadat::aSzerkesztExecute()
{
    if (!m_rows.isOpen() || m_rows.isEmpty()) {
        ShowError(QStringLiteral("Nincs sor kiválasztva."), this);
        return;
    }
    const qint64 before = m_store.changeStamp();
    // A rename finds its row by key alone, so the scope is passed as empty and -1.
    const int key = EditLookupRow(m_store, currentKey(), m_rows.table(), QString(), -1, m_caption, this);
    afterRowEditor(key, before);
}

void Tfrm_Torzsadat::aTorolExecute()
{
    if (!m_rows.isOpen() || m_rows.isEmpty()) {
        ShowError(QStringLiteral("Nincs sor kiválasztva."), this);
        return;
    }
    if (!AskYesNo(QStringLiteral("Valóban töröljem a sort?"), QStringLiteral("Megerősítés"), this))
        return;
    // Key and name are read while the row is still current. DeleteRow receives the name as the
    // user saw it, which lets it tell a row renamed by another program from the one the user
    // meant.
    const int key = currentKey();
    const QVariant shown = m_rows.value(m_rows.nameField());
    lookup::StoredRow stored;
    const lookup::WriteOutcome outcome = lookup::DeleteRow(m_store, m_rows.table(), key, shown, &stored);
    // Kept before closing, since the rows have no current record to ask afterwards. When the row
    // was not deleted, the list returns to this key.
    const QVariant here = m_rows.value(m_rows.keyField());
    m_rows.close();
    m_rows.open();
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
        ShowError(lookup::InUseText(m_rows.table(), stored), this);
    }
}

void Tfrm_Torzsadat::aKeresExecute()
{
    searchEdit->setFocus(Qt::ShortcutFocusReason);
}

void Tfrm_Torzsadat::aElfogadExecute()
{
    // Acceptance needs a current row, so a caller that reads the key and name after Accepted reads
    // them from a listed row. With an empty list the dialog stays open.
    if (!m_rows.isOpen() || m_rows.isEmpty()) {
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
    m_statusPanels[0]->setText(m_rows.isOpen() ? RecordPosText(m_rows) : QString());
    syncGrid();
}

void Tfrm_Torzsadat::syncGrid()
{
    // Does nothing while the grid itself is the source of the move, or when there is no record to
    // select.
    if (m_syncing || !m_rows.isOpen() || m_rows.isEmpty())
        return;
    // Setting the current index raises currentRowChanged; the flag keeps its handler from moving
    // the dataset in return.
    m_syncing = true;
    // Record numbers start at 1 and model rows at 0: record 3 is row 2.
    const QModelIndex idx = m_model->index(m_rows.recNo() - 1, 0);
    grid->selectionModel()->setCurrentIndex(idx,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(idx);
    m_syncing = false;
}

// A grid 515 wide gets a column of 471; from a width of 64 down, the lower limit of 20 holds.
void Tfrm_Torzsadat::fitColumn()
{
    grid->setColumnWidth(0, std::max(20, grid->width() - 44));
}

void Tfrm_Torzsadat::showEvent(QShowEvent* e)
{
    // Bounds and fonts are set at the first show only, so showing the window again does not move
    // it back. The row height is worked out after the font is applied: a font height of 16 gives
    // rows of 22.
    if (!m_placed) {
        m_placed = true;
        RestoreWindowBounds(this, Section);
        ApplyWindowFont(this);
        ApplyWindowFont(searchEdit);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        HighlightColumn(grid, 0);
    }
    QDialog::showEvent(e);
    fitColumn();
    syncGrid();
    // The grid starts with the focus, so the arrow keys move through the rows and a typed
    // character begins a search at once.
    grid->setFocus();
}

void Tfrm_Torzsadat::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    fitColumn();
}

void Tfrm_Torzsadat::done(int r)
{
    // QDialog's accept and reject both end in done, so the bounds are saved either way, and before
    // the base call hides the window.
    SaveWindowBounds(this, Section);
    QDialog::done(r);
}

bool Tfrm_Torzsadat::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // The window's keys win over the boxes' own (Ctrl+Delete deletes a row, not a word).
        auto* ke = static_cast<QKeyEvent*>(e);
        // A line edit that accepts this event keeps the key for itself. Leaving the event ignored
        // and stopping it here lets the window's shortcut fire instead.
        if (matchesAny(ke, m_actions.values())) {
            ke->ignore();
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    if (o == searchEdit && e->type() == QEvent::FocusIn) {
        // Entering the box selects its text, unless the grid has just typed into it.
        if (!m_keepCaret)
            QTimer::singleShot(0, searchEdit, [this] {
                // Runs once the current event is finished, because the mouse press that gave the
                // focus would undo an earlier selection. The focus may have moved on by then,
                // hence the check.
                if (searchEdit->hasFocus())
                    searchEdit->selectAll();
            });
        return QDialog::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* ke = static_cast<QKeyEvent*>(e);
    if (o == searchEdit) {
        const int k = ke->key();
        // The key press is used up by the change of focus; the next one moves the row.
        if (k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Up || k == Qt::Key_Down) {
            grid->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    // Shift is let through, so a capital "K" is lowered and searches for "k". Combinations with
    // Ctrl, Alt or Meta are left to the base class.
    if (o == grid && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QString c = ke->text().toLower();
        const QChar ch = c.size() == 1 ? c.at(0) : QChar();
        if (startsSearch(ch)) {
            // FocusIn is handled inside setFocus, so the flag is needed just around these calls.
            // Without it the character would be selected and the next one typed would replace it;
            // with the caret behind it, "k" followed by "a" gives "ka".
            m_keepCaret = true;
            searchEdit->setFocus(Qt::OtherFocusReason);
            searchEdit->setText(QString(ch));
            searchEdit->setCursorPosition(1);
            searchEdit->deselect();
            m_keepCaret = false;
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tekavo
