// The programs list window.
#include "online/gui/tfrm_programok.h"

#include "base/basicservices.h"
#include "online/core/download.h"
#include "online/core/online.h"
#include "store/helpers.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tekavo {

namespace {
// Shows the stored programs in a searchable, sortable grid and renews the list from the web while
// the window is open. The first show starts refresh shortly afterwards: it loads the stored rows,
// downloads the new list and lets refreshDone import it. Search text, column clicks and a finished
// import all go through reload, which queries the table again and keeps the current program by its
// number. The tool bar, shortcuts, context menu, links and double click share the same actions,
// which open an address of the current row. SortFields follows the order of the grid's columns.
const QColor FreeRowColor(217, 255, 236);
// The field each column sorts by: "Rövid" by the description, "Ingyenes" by the flag.
const char* const SortFields[] = {"programok_nev", "leiras", "kategoria", "ingyenes"};
} // namespace

void ProgramsModel::setRows(QList<ProgramRow> rows)
{
    // The rows must change between these two calls, as the view drops its old indexes on the
    // reset. The current row is lost with them, which is why reload sets it again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ProgramsModel::indexOf(int number) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].number == number)
            return i;
    return -1;
}

void ProgramsModel::setSortColumn(int c)
{
    m_sortColumn = c;
    // The whole grid is reported, because both the old and the new sort column change colour. With
    // no rows there is no valid index to report.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_rows.size() - 1, 3), {Qt::BackgroundRole});
}

QVariant ProgramsModel::data(const QModelIndex& index, int role) const
{
    const ProgramRow* r = row(index.row());
    if (!r)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return r->name;
        case 1:
            return ProgramShort(r->description);
        case 2:
            return r->category;
        case 3:
            return ProgramFreeText(r->free);
        }
    } else if (role == Qt::BackgroundRole) {
        // The sort column's colour wins over the colour of free programs: with column 0 sorted, a
        // free row is highlighted in column 0 and FreeRowColor in columns 1 to 3.
        if (r->free == QLatin1String("I") && index.column() != m_sortColumn)
            return FreeRowColor;
        if (index.column() == m_sortColumn)
            return HighlightColor();
    }
    return {};
}

QVariant ProgramsModel::headerData(int section, Qt::Orientation o, int role) const
{
    static const char* const Titles[] = {"Program", "Rövid", "Kategória", "Ingyenes"};
    if (o == Qt::Horizontal && section >= 0 && section < 4) {
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(Titles[section]);
        // Gives the table field behind the column instead of its title, for example "leiras" for
        // column 1.
        if (role == FieldNameRole)
            return QString::fromLatin1(SortFields[section]);
    }
    return QAbstractTableModel::headerData(section, o, role);
}

// Builds the controls and connections only; no row is read from the store until the window has
// been shown.
Tfrm_Programok::Tfrm_Programok(Store& store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("frm_Programok"));
    setWindowTitle(QStringLiteral("További programok"));
    setSizeGripEnabled(true);
    resize(760, 480);

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Makes an action that runs as a named command. It is added to the window, so that its
    // shortcut works there, and to m_actions, where action() finds it by its bare name.
    auto add = [this](const QString& name, const QString& caption, const QKeySequence& key,
                      std::function<void()> f) {
        auto* a = new QAction(caption, this);
        a->setIconText(caption); // the tool bar shows the caption whole, "..." included
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connectCommand(a, &QAction::triggered, this, commandName(name), f);
        addAction(a);
        m_actions.append(a);
        return a;
    };
    QAction* megnez = add(QStringLiteral("aMegnezem"), QStringLiteral("Megnézem..."),
                          QKeySequence(Qt::Key_Return), [this] { openAddress(false); });
    QAction* letolt = add(QStringLiteral("aLetolt"), QStringLiteral("Letöltöm..."), QKeySequence(Qt::Key_F4),
                          [this] { openAddress(true); });
    QAction* bezar = add(QStringLiteral("aBezar"), QStringLiteral("Bezár"), QKeySequence(Qt::Key_Escape),
                         [this] { reject(); });
    tools->addAction(megnez);
    tools->addAction(letolt);
    tools->addSeparator();
    tools->addAction(bezar);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Edit1"));
    m_search->setPlaceholderText(QStringLiteral("Keresés"));
    m_search->installEventFilter(this);
    auto* caption = new QLabel(QStringLiteral("Quvadi programjai  "), this);
    QFont cf = caption->font();
    cf.setBold(true);
    caption->setFont(cf);
    auto* searchBar = new QHBoxLayout;
    searchBar->addWidget(m_search, 1);
    searchBar->addStretch();
    searchBar->addWidget(caption);

    m_model = new ProgramsModel(this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setAccessibleName(QStringLiteral("Quvadi programjai"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setTabKeyNavigation(false); // Tab goes on to the next control, the arrows move in the grid
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // With this context menu policy Qt builds the menu from the grid's own actions, so they must
    // be added here as well as to the tool bar.
    m_grid->addActions({megnez, letolt, bezar});
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, megnez, &QAction::trigger);
    connectCommand(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                   commandName(QStringLiteral("DBGrid1TitleClick")),
                   [this](int column) { sortByColumn(column); });
    // The selection model exists only once setModel has been called, so this connection has to
    // come after it. Setting another model later would lose it.
    connectCommand(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   commandName(QStringLiteral("DBGrid1RowChange")), [this] { currentChanged(); });
    connectCommand(m_search, &QLineEdit::textChanged, this, commandName(QStringLiteral("Edit1Change")),
                   [this] { reload(); });

    // A click on the link only triggers the action; the address comes from the current row in
    // openAddress, so the check made there holds for the links too.
    auto linkLabel = [this](QAction* a) {
        auto* l = new QLabel(this);
        l->setTextFormat(Qt::RichText);
        l->setCursor(Qt::PointingHandCursor);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(l, &QLabel::linkActivated, a, &QAction::trigger);
        return l;
    };
    m_home = linkLabel(megnez);
    m_download = linkLabel(letolt);
    m_description = new QPlainTextEdit(this);
    m_description->setReadOnly(true);
    m_description->setAccessibleName(QStringLiteral("A program leírása"));
    auto* links = new QVBoxLayout;
    links->addWidget(new QLabel(QStringLiteral("A program honlapja"), this));
    links->addWidget(m_home);
    links->addWidget(new QLabel(QStringLiteral("Letöltés link"), this));
    links->addWidget(m_download);
    links->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(links, 1);
    bottom->addWidget(m_description, 1);

    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    // While the list downloads: a running bar in the status bar, the window stays usable.
    m_busyText = new QLabel(QStringLiteral("A lista frissítése folyamatban..."), this);
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("ProgressBar1"));
    // An equal minimum and maximum make Qt show a moving bar without a percentage.
    m_busy->setRange(0, 0);
    m_busy->setMaximumWidth(120);
    m_status->addPermanentWidget(m_busyText);
    m_status->addPermanentWidget(m_busy);
    m_busyText->hide();
    m_busy->hide();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(tools);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(6, 0, 6, 0);
    inner->addLayout(searchBar);
    inner->addWidget(m_grid, 3);
    inner->addLayout(bottom, 1);
    v->addLayout(inner, 1);
    v->addWidget(m_status);
}

// Takes the bare name, such as "aLetolt", not the full command name "frm_Programok.aLetolt". An
// unknown name gives null.
QAction* Tfrm_Programok::action(const QString& name) const
{
    for (QAction* a : m_actions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QString Tfrm_Programok::commandName(const QString& name) const
{
    return objectName() + QLatin1Char('.') + name;
}

void Tfrm_Programok::run(const QString& name, const std::function<void()>& f)
{
    RunCommand(commandName(name), f);
}

void Tfrm_Programok::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events can come again for the same window; the setup and the download belong to the
    // first one only.
    if (m_shown)
        return;
    m_shown = true;
    RestoreWindowBounds(this, objectName());
    ApplyWindowFont(this);
    // Has to follow ApplyWindowFont, since the row height is taken from the grid's font: a font
    // height of 16 gives rows of 22.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_model->setSortColumn(0);
    HighlightColumn(m_grid, 0);
    m_search->setFocus();
    QTimer::singleShot(100, this, [this] { run(QStringLiteral("Timer1Timer"), [this] { refresh(); }); });
}

void Tfrm_Programok::refresh()
{
    // A second run during a download would remove the file that the first one is fetching.
    if (m_refreshing)
        return;
    // The query in reload needs the table, which does not exist before the first run on a new
    // store.
    EnsureProgramsTable(m_store);
    // The list kept from the last time is there to use while the new one comes.
    reload();
    setRefreshing(true);
    const QString file = ProgramsFile();
    QFile::remove(file);
    // This window is the context, so closing it during the download drops the callback: the list
    // is then not imported and the stored rows stay.
    DownloadFileAsync(
        ProgramsUrl(), file, this,
        [this](const QString& error) {
            run(QStringLiteral("Timer1Timer"), [this, error] { refreshDone(error); });
        },
        ProgramsDownloadLimit);
}

void Tfrm_Programok::refreshDone(const QString& error)
{
    // Comes first so that the busy state ends on each way out, including a failed download and a
    // throwing import.
    setRefreshing(false);
    if (!error.isEmpty()) {
        ShowError(QStringLiteral("Nem sikerült a programok listájának frissítése:\n") + error, this);
        return;
    }
    try {
        // A result of -1 is no error here: the table is untouched and the reload below shows the
        // old list again.
        ImportProgramsFile(m_store);
    } catch (...) {
        // A list that cannot be imported: the old one stays and the error is reported.
        reload();
        throw;
    }
    reload();
}

void Tfrm_Programok::setRefreshing(bool on)
{
    m_refreshing = on;
    m_busy->setVisible(on);
    m_busyText->setVisible(on);
    if (on)
        m_grid->viewport()->setCursor(Qt::BusyCursor);
    else
        m_grid->viewport()->unsetCursor();
}

void Tfrm_Programok::reload()
{
    const ProgramRow* cur = m_model->row(m_grid->currentIndex().row());
    // The program's number is kept, not its row, because searching or sorting can move it: program
    // 17 in row 5 may come back in row 2.
    const int keep = cur ? cur->number : -1;
    m_model->setRows(LoadPrograms(m_store, m_search->text(), m_orderField));
    int r = m_model->indexOf(keep);
    // When the kept program is no longer in the result, the first row becomes current; an empty
    // result has no current row.
    if (r < 0 && m_model->rowCount() > 0)
        r = 0;
    if (r >= 0)
        m_grid->setCurrentIndex(m_model->index(r, 0));
    // Called directly because a model reset does not signal a row change, and with an empty result
    // nothing else would clear the links and the description.
    currentChanged();
    updateWidths();
}

void Tfrm_Programok::sortByColumn(int column)
{
    if (column < 0 || column > 3)
        return;
    m_sortColumn = column;
    // The field and the model's sort column must be set before reload, which queries with the one
    // and repaints with the other.
    m_orderField = QString::fromLatin1(SortFields[column]);
    m_model->setSortColumn(column);
    HighlightColumn(m_grid, column);
    reload();
    m_search->setFocus();
}

void Tfrm_Programok::currentChanged()
{
    const ProgramRow* r = m_model->row(m_grid->currentIndex().row());
    // The label reads rich text, so the downloaded address is escaped to appear as plain
    // characters. The href is a mere placeholder that makes the text clickable.
    auto link = [](const QString& a) {
        return a.isEmpty() ? QString()
                           : QStringLiteral("<a href=\"x\" style=\"text-decoration:underline\">%1</a>")
                                 .arg(a.toHtmlEscaped());
    };
    m_home->setText(r ? link(r->link) : QString());
    m_download->setText(r ? link(r->downloadLink) : QString());
    m_description->setPlainText(r ? r->description : QString());
    const int n = m_model->rowCount();
    const int pos = n == 0 ? 0 : m_grid->currentIndex().row() + 1;
    // The row count comes first, then the current position counted from 1: "12: 3" is the third of
    // twelve rows, "0: 0" an empty list.
    m_status->showMessage(QString::number(n) + QStringLiteral(": ") + QString::number(pos));
}

void Tfrm_Programok::openAddress(bool download)
{
    const ProgramRow* r = m_model->row(m_grid->currentIndex().row());
    if (!r)
        return;
    // Trimmed here because the import stores the address as it came. An empty address or one
    // without http or https opens nothing.
    const QString a = (download ? r->downloadLink : r->link).trimmed();
    if (IsWebAddress(a))
        ShellOpen(a);
}

void Tfrm_Programok::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    updateWidths();
}

void Tfrm_Programok::updateWidths()
{
    // The first three columns share the width left after 121 pixels: 77 for the last column and 44
    // spare. A grid 721 wide gives 120, 360, 120 and 77.
    const int share = qMax(0, m_grid->width() - 121);
    m_grid->setColumnWidth(0, share * 20 / 100);
    m_grid->setColumnWidth(1, share * 60 / 100);
    m_grid->setColumnWidth(2, share * 20 / 100);
    m_grid->setColumnWidth(3, 77);
}

bool Tfrm_Programok::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (o == m_search) {
            switch (k->key()) {
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Up:
            case Qt::Key_Down:
                // The key is used up by the change of focus; the next press is the first to move
                // within the grid.
                m_grid->setFocus();
                return true;
            default:
                break;
            }
        } else if (o == m_grid &&
                   !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // Typing in the grid starts a new search. Shift is allowed and the letter is lowered,
            // so "K" searches for "k"; arrows and other keys outside the accepted characters stay
            // with the grid.
            const QString t = k->text().toLower();
            static const QString Accented = QStringLiteral("áéíóőöúűü");
            if (t.size() == 1 && ((t[0] >= u'0' && t[0] <= u'9') || (t[0] >= u'a' && t[0] <= u'z') ||
                                  Accented.contains(t[0]))) {
                // The box then holds just this character with the caret after it; entering
                // it must not select the text, or the next key would replace the character.
                m_typedIntoSearch = true;
                // Qt delivers the focus event before setFocus returns, so the flag has to be set
                // only around this call.
                m_search->setFocus(Qt::OtherFocusReason);
                m_typedIntoSearch = false;
                // Replaces any earlier search text, and the change signal reloads the list.
                m_search->setText(t);
                m_search->setCursorPosition(1);
                m_search->deselect();
                return true;
            }
        }
    } else if (e->type() == QEvent::FocusIn && o == m_search && !m_typedIntoSearch) {
        // Selecting waits until the focus event has been handled, because a mouse click that gave
        // the focus would otherwise place the caret and undo the selection. The focus may have
        // moved on by then, hence the test.
        QTimer::singleShot(0, m_search, [this] {
            if (m_search->hasFocus())
                m_search->selectAll();
        });
    }
    return QDialog::eventFilter(o, e);
}

void Tfrm_Programok::done(int r)
{
    // Escape and the window's close button both end in reject, which calls done, so the bounds are
    // saved on either way out.
    SaveWindowBounds(this, objectName());
    QDialog::done(r);
}

void ShowPrograms(Store& store, QWidget* owner)
{
    // The window lives only as long as exec runs, and the store must outlive it, as the window
    // keeps a reference to it.
    Tfrm_Programok w(store, owner);
    w.exec();
}

} // namespace tekavo
