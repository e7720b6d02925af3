// The main window's views: tabs, grids, detail strips, search box, sorting, widths.
#include "app/gui/tfrm_main.h"

#include "app/gui/elidedlabel.h"
#include "app/gui/nowait.h"
#include "app/gui/viewmodel.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/viewlogic.h"
#include "catalogue/core/views.h"
#include "store/helpers.h"
#include "store/queryhelpers.h"
#include "store/storeerror.h"
#include "ui/icons.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QActionGroup>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tekavo {

namespace {
// Panels 0 to 8 belong to types 1 to 9, so a type's panel is its number less one, and the search
// view comes last. Panel numbers stay fixed, while tab positions shift when a type is hidden;
// panelOfTab turns one into the other.
constexpr int SearchPanel = 9;
constexpr int SearchSliceMs = 15; // a search longer than this goes on between events
// Both name arrays are indexed by panel and need one entry for each of the ten. The grid names
// also form the command names of the signals connected below, such as DBGrid1TitleClick.
const char* const PanelNames[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p99"};
const char* const GridNames[] = {"DBGrid1", "DBGrid2", "DBGrid3", "DBGrid4", "DBGrid5",
                                 "DBGrid6", "DBGrid7", "DBGrid8", "DBGrid9", "DBGrid99"};

// The size is in pixels, so this font does not follow the point size the user sets; the style hint
// gives another sans serif face where Arial is not installed.
QFont boldArial15()
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(15);
    f.setBold(true);
    return f;
}
} // namespace

// Builds the window's widgets once, with the tab bar still empty; BuildTabs fills it later. The
// handlers connected here form a loop: a grid's row change moves its query, the query's scrolled
// signal runs afterScroll, and that sets the grid's row again. m_syncing breaks the loop.
void Tfrm_Main::createViews()
{
    views::setUpItemQuery(m_itemQuery);
    views::setUpSearchQuery(m_searchQuery);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header panel: picture, search box, the current tab's caption.
    auto* header = new QFrame(central);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setFrameShape(QFrame::StyledPanel);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(6, 4, 6, 4);
    m_headerPicture = new QLabel(header);
    m_headerPicture->setPixmap(Icons::pixmap(QStringLiteral("header"), 32));
    m_headerPicture->setFixedSize(32, 32);
    m_searchBox = new QLineEdit(header);
    m_searchBox->setObjectName(QStringLiteral("Edit1"));
    m_searchBox->setFixedWidth(133);
    m_searchBox->setClearButtonEnabled(true);
    m_searchBox->setPlaceholderText(QStringLiteral("Keresés…"));
    m_searchBox->setStatusTip(QStringLiteral("Keresés a szerző, cím, tárgykör, műfaj és kiadó szavaiban"));
    QFont small = m_searchBox->font();
    small.setPointSize(8);
    m_searchBox->setFont(small);
    // Lets eventFilter see the arrow and page keys before the box handles them.
    m_searchBox->installEventFilter(this);
    // Typing reads the view without waiting for a lock; the box's text at the time of a
    // retry is the one searched then.
    connectCommand(m_searchBox, &QLineEdit::textChanged, this, QStringLiteral("Edit1Change"),
                   [this] { viewRead([this] { Edit1Change(m_searchBox->text()); }); });
    m_headerCaption = new QLabel(header);
    m_headerCaption->setTextFormat(Qt::PlainText);
    m_headerCaption->setFont(boldArial15());
    hl->addWidget(m_headerPicture);
    hl->addWidget(m_searchBox);
    hl->addSpacing(12);
    hl->addWidget(m_headerCaption, 1);
    layout->addWidget(header);

    m_tabs = new QTabBar(central);
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    // The index is -1 when the bar has lost its last tab, and then there is nothing to show. The
    // inner call asks for the current tab again, because viewRead may run it later, when another
    // tab is shown.
    connectCommand(m_tabs, &QTabBar::currentChanged, this, QStringLiteral("TabControl1Change"),
                   [this](int i) {
                       if (i >= 0)
                           viewRead([this] { ShowView(currentTab()); });
                   });
    layout->addWidget(m_tabs);

    m_stack = new QStackedWidget(central);
    for (int p = 0; p < 10; ++p) {
        const int type = p == SearchPanel ? 0 : p + 1;
        auto* panel = new QWidget(m_stack);
        panel->setObjectName(QString::fromLatin1(PanelNames[p]));
        auto* pl = new QVBoxLayout(panel);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(0);
        auto* grid = new QTableView(panel);
        grid->setObjectName(QString::fromLatin1(GridNames[p]));
        grid->setAccessibleName(views::tabCaption(type)); // what a screen reader calls the grid
        // The nine type grids share one query. That is why ShowView marks one model as shown and
        // the others as not shown.
        Query* q = p == SearchPanel ? &m_searchQuery : &m_itemQuery;
        m_models[p] = new ViewModel(q, type, grid);
        // The queued connection runs the handler from the event loop, after the code that sent the
        // signal has returned, so the status bar is not changed in the middle of a model's call.
        connectCommand(
            m_models[p], &ViewModel::unreadable, this, QStringLiteral("ViewUnreadable"),
            [this](bool busy) { noteUnreadable(busy); }, Qt::QueuedConnection);
        grid->setModel(m_models[p]);
        grid->setItemDelegate(new ViewDelegate(grid));
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setTabKeyNavigation(false); // Tab goes on to the next control, the arrows move in the grid
        grid->setShowGrid(true);
        grid->setWordWrap(false);
        grid->setAlternatingRowColors(false);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setFixedWidth(12); // the indicator column
        grid->horizontalHeader()->setSectionsClickable(true);
        grid->horizontalHeader()->setHighlightSections(false);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Typing a letter or digit in the grid starts a search; see eventFilter.
        grid->installEventFilter(this);
        m_grids[p] = grid;
        const QString gridName = grid->objectName();
        connectCommand(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       gridName + QStringLiteral("TitleClick"), [this, p](int section) {
                           const auto& cols = m_models[p]->columns();
                           if (section < 0 || section >= cols.size())
                               return;
                           const QString field = cols.at(section).field;
                           const QString caption =
                               m_models[p]->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
                           // Field and caption are captured by value because viewRead may keep
                           // this function and run it again after the click handler has ended.
                           viewRead([this, field, caption] { SortView(field, caption, currentTab()); });
                       });
        connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
            if (QAction* a = m_actions.value(QStringLiteral("aSzerkeszt")); a && a->isEnabled())
                a->trigger();
        });
        // The dataset follows the grid's current row; the detail strip follows the dataset.
        connectCommand(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       gridName + QStringLiteral("RowChange"), [this, q, p](const QModelIndex& cur) {
                           // Rows replaced under the grid move its current row; the dataset
                           // keeps its own and the grid follows it afterwards.
                           if (m_syncing || !cur.isValid() || !q->isOpen() || m_models[p]->replacingRows())
                               return;
                           // moveTo can send scrolled, which leads through afterScroll to
                           // syncGridToDataset. With the flag set that call returns at once
                           // instead of setting the grid's row again, and the old value comes back
                           // even when the read throws.
                           const QScopedValueRollback<bool> syncing(m_syncing, true);
                           try {
                               NoWaitReads noWait(&m_store);
                               // Grid rows count from 0 and records from 1: row 4 is record 5.
                               q->moveTo(cur.row() + 1);
                           } catch (const StoreError& e) {
                               // The strip may still show the row left behind. The flag makes
                               // retryReads fill it again once the catalogue answers.
                               m_detailStale = true;
                               noteUnreadable(NoWaitReads::isBusy(e));
                           }
                       });
        pl->addWidget(grid, 1);

        // Detail strip: picture, bold title, greyed labels with values.
        auto* strip = new QFrame(panel);
        strip->setFrameShape(QFrame::StyledPanel);
        strip->setFixedHeight(77);
        auto* sl = new QHBoxLayout(strip);
        sl->setContentsMargins(4, 3, 4, 3);
        auto* pic = new QLabel(strip);
        pic->setPixmap(Icons::pixmap(Icons::typeIconName(type), 70));
        pic->setFixedSize(70, 70);
        sl->addWidget(pic);
        auto* right = new QVBoxLayout;
        right->setSpacing(2);
        m_detailTitle[p] = new ElidedLabel(strip);
        m_detailTitle[p]->setObjectName(QStringLiteral("cim"));
        m_detailTitle[p]->setFont(boldArial15());
        m_detailTitle[p]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        right->addWidget(m_detailTitle[p]);
        auto* values = new QGridLayout;
        values->setHorizontalSpacing(6);
        values->setVerticalSpacing(1);
        const auto labels = views::detailLabels(type);
        for (int i = 0; i < labels.size(); ++i) {
            auto* l = new QLabel(labels[i].label + QLatin1Char(':'), strip);
            l->setTextFormat(Qt::PlainText);
            l->setEnabled(false); // greyed
            auto* v = new ElidedLabel(strip);
            // The object name carries the field's name: afterScroll reads it back to know which
            // value belongs in this label.
            v->setObjectName(labels[i].field);
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Labels fill two rows, column pair by column pair. The fourth one (i = 3) gets row 1
            // and pair 1, so its caption is in grid column 2 and its value in column 3.
            const int row = i % 2, colPair = i / 2;
            values->addWidget(l, row, colPair * 2);
            values->addWidget(v, row, colPair * 2 + 1);
            values->setColumnStretch(colPair * 2 + 1, 1);
            m_detailValues[p] << qMakePair(l, v);
        }
        right->addLayout(values);
        sl->addLayout(right, 1);
        pl->addWidget(strip);
        m_panels[p] = panel;
        m_stack->addWidget(panel);
    }
    layout->addWidget(m_stack, 1);
    setCentralWidget(central);

    // One query serves nine panels, so the panel to refresh is looked up when the signal arrives.
    // A move made while the search tab is shown is ignored here.
    connectCommand(&m_itemQuery, &Dataset::scrolled, this, QStringLiteral("QryAfterScroll"), [this] {
        const int p = panelOfTab(currentTab());
        if (p >= 0 && p != SearchPanel)
            afterScroll(p);
    });
    connectCommand(&m_searchQuery, &Dataset::scrolled, this, QStringLiteral("QryKeresAfterScroll"), [this] {
        if (panelOfTab(currentTab()) == SearchPanel)
            afterScroll(SearchPanel);
    });

    static const int widths[] = {77, 225, 120, 100};
    for (int i = 0; i < 4; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setTextFormat(Qt::PlainText); // file names and captions as they are
        // The designed widths, wider when a large font needs it; the hint panel keeps its
        // width (a long hint is cut), and the last panel takes the rest of the bar.
        m_status[i]->setMinimumWidth(widths[i]);
        if (i == 1)
            m_status[i]->setFixedWidth(widths[i]);
        m_status[i]->setFrameShape(QFrame::StyledPanel);
        if (i == 0)
            m_status[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(m_status[i], i == 3 ? 1 : 0);
    }
    statusBar()->setSizeGripEnabled(true);

    // While the catalogue is locked elsewhere, what could not be read is tried again.
    m_retryTimer = new QTimer(this);
    // A single shot, so each further try has to be asked for, by noteUnreadable or by retryReads
    // itself, and the timer rests while everything can be read.
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(1000);
    connectCommand(m_retryTimer, &QTimer::timeout, this, QStringLiteral("RetryTimer"),
                   [this] { retryReads(); });
}

// Gives -1 while the bar has no tabs; callers check for it before using the position as an index.
int Tfrm_Main::currentTab() const
{
    return m_tabs->currentIndex();
}

int Tfrm_Main::currentType() const
{
    return Beall.typeAtTab(currentTab());
}

// Turns a tab position into a panel number by way of the type. With type 1 hidden, tab 0 holds
// type 2 and so panel 1. The result is -1 when there is no tab or no type at that position, and it
// must not be used as an index then.
int Tfrm_Main::panelOfTab(int index) const
{
    if (index < 0)
        return -1;
    if (index == Beall.SearchTab)
        return SearchPanel;
    const int t = Beall.typeAtTab(index);
    return t == 0 ? -1 : t - 1;
}

QTableView* Tfrm_Main::currentGrid() const
{
    const int p = panelOfTab(currentTab());
    return p < 0 ? nullptr : m_grids[p];
}

// Falls back to the item query when no tab is current, so the reference is valid in each case; the
// dataset behind it may be closed, which callers have to check.
Dataset& Tfrm_Main::shownDataset()
{
    if (currentTab() == Beall.SearchTab)
        return m_searchQuery;
    return m_itemQuery;
}

QString Tfrm_Main::headerText() const
{
    return m_headerCaption->text();
}

// Takes the label without its colon; an empty label asks for the title. The text returned is the
// whole one, even where the strip shows it cut. An unknown label gives an empty string. The panel
// number is not checked and must be 0 to 9.
QString Tfrm_Main::detailText(int panel, const QString& label) const
{
    if (label.isEmpty())
        return m_detailTitle[panel]->fullText();
    for (const auto& pair : m_detailValues[panel])
        if (pair.first->text() == label + QLatin1Char(':'))
            return pair.second->fullText();
    return QString();
}

// Reads the inventory settings, then rebuilds the tab bar from the visible types and shows the
// first tab. It needs the panels and the view actions to exist already. With only types 1 and 3
// visible, TypeTab[1] becomes 0, TypeTab[3] becomes 1, the hidden ones get 99, and SearchTab
// becomes 2.
void Tfrm_Main::BuildTabs()
{
    Table beallit(&m_store);
    OpenSettingsRow(beallit);
    Beall.Leltszam = beallit.isEmpty() ? 0 : beallit.value(QStringLiteral("leltszam")).toInt();
    Beall.LeltszamMaszk =
        beallit.isEmpty() ? QString() : beallit.value(QStringLiteral("leltszammaszk")).toString();
    beallit.close();

    // While the bar is rebuilt no position may pass for the search tab; the true one is known only
    // after the types are counted.
    Beall.SearchTab = 99;
    // Each removal or addition can change the current tab, and without the block each such change
    // would run ShowView on a half-built bar.
    QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    int pos = 0;
    for (int t = 1; t <= 9; ++t) {
        QAction* a = m_actions.value(viewActionName(t));
        if (Beall.VisibleTab[t - 1]) {
            m_tabs->addTab(Icons::icon(Icons::typeIconName(t)), views::tabCaption(t));
            a->setEnabled(true);
            a->setVisible(true);
            if (pos == 0)
                a->setChecked(true);
            Beall.TypeTab[t] = pos;
            // Sort settings are kept by tab position, not by type. Positions may mean other types
            // after a rebuild, so each one starts again with the default order.
            SortField[pos] = QStringLiteral("sorszam");
            SortCaption[pos] = QStringLiteral("Sorszám");
            HighlightFieldColumn(m_grids[t - 1], SortField[pos]);
            ++pos;
        } else {
            // Neither its menu entry, nor its button, nor its shortcut can run it.
            a->setVisible(false);
            a->setEnabled(false);
            Beall.TypeTab[t] = 99;
        }
    }
    m_tabs->addTab(Icons::icon(QStringLiteral("search")), views::tabCaption(0));
    // The search tab stands after the types, so its position equals the number of visible ones.
    // With none visible it is tab 0 and becomes the view shown first.
    Beall.SearchTab = pos;
    m_tabs->setCurrentIndex(0);
    // The tab bar's signals are still blocked here, so the view has to be opened by a direct call.
    ShowView(0);
}

// Switches the window to the view of a tab. The order matters: the grid's model is marked as
// shown, a running search is dropped, and only then is the query given its condition and order and
// opened. The query of the view left stays closed.
void Tfrm_Main::ShowView(int index)
{
    if (StartFailed || index < 0)
        return;
    m_itemQuery.close();
    m_headerCaption->setText(m_tabs->tabText(index));
    const int p = panelOfTab(index);
    if (p < 0)
        return;
    // Only the grid shown follows its query.
    for (int other = 0; other < 10; ++other)
        if (other != p)
            m_models[other]->setShown(false);
    m_models[p]->setShown(true);
    m_stack->setCurrentIndex(p);
    const int type = p == SearchPanel ? 0 : p + 1;
    ViewCondition = views::viewCondition(type);
    m_actions.value(viewActionName(type))->setChecked(true);
    ++m_searchGeneration; // a search still running was for the view left
    m_searchPending = false;
    // A finished scan can narrow the next one only within the same view, so its result is dropped
    // with the view.
    m_lastScan = nullptr;
    // The view's condition is ViewCondition; the rows and their order from memory when it can tell.
    if (index == Beall.SearchTab) {
        m_searchQuery.close();
        views::applySearch(m_searchQuery, m_searchView, QString(), &m_index);
        m_searchQuery.open();
    } else {
        m_searchQuery.close();
        // The view's description is made new for this type before applySearch and SortView, which
        // both work on it.
        m_itemView = views::ViewQuery(type);
        views::applySearch(m_itemQuery, m_itemView, QString(), &m_index);
        // SortView also opens the query. The item query was closed at the top, so there is no
        // earlier row for it to return to.
        SortView(SortField[index], SortCaption[index], index);
        if (!m_itemQuery.isOpen())
            m_itemQuery.open();
    }
    updateColumnWidths();
    // Called directly so that the strip and the record position are filled whether or not opening
    // the query sent a scrolled signal.
    afterScroll(p);
}

// Reorders a view by closing its query, changing the order and opening it again, then goes back to
// the item that was current. The order is remembered for each type's tab, but not for the search
// tab.
void Tfrm_Main::SortView(const QString& field, const QString& caption, int index)
{
    if (index == -1)
        return;
    const int p = panelOfTab(index);
    if (index != Beall.SearchTab && p >= 0) {
        m_status[2]->setText(QStringLiteral("Sorrend: ") + caption +
                             (p == 4 ? QStringLiteral(">") : QString()));
        HighlightFieldColumn(m_grids[p], field);
    }
    Query& q = index == Beall.SearchTab ? m_searchQuery : m_itemQuery;
    // Stays null when the query is closed or empty, and the step back to the item is then skipped.
    // The item is remembered by its az because its row number changes with the order.
    const QVariant az = q.isOpen() && !q.isEmpty() ? q.value(QStringLiteral("az")) : QVariant();
    q.close();
    views::applySort(q, index == Beall.SearchTab ? m_searchView : m_itemView, field);
    q.open();
    if (!az.isNull())
        q.locate(QStringLiteral("az"), az);
    // Reached only when the query opened without an error, so a failed sort does not replace the
    // order remembered for the tab.
    if (index != Beall.SearchTab) {
        SortField[index] = field;
        SortCaption[index] = caption;
    }
}

// Starts a search for the text in the box. The first slice runs at once, and a search that ends
// within it is shown right away. A longer one goes on in searchGoesOn, slice by slice, until it
// ends or is overtaken.
void Tfrm_Main::Edit1Change(const QString& text)
{
    const int index = currentTab();
    if (StartFailed || index < 0)
        return;
    const bool search = index == Beall.SearchTab;
    const int type = search ? 0 : currentType();
    if (!search && type == 0)
        return;
    // The words are looked for in memory, in slices between events when that takes long,
    // so that the next keystroke abandons this search; before the texts are read the
    // store answers.
    const quint64 generation = ++m_searchGeneration;
    m_searchPending = false;
    // Right after the start the texts may be on their way from this computer's cache:
    // taking them is quicker than a search of the catalogue.
    m_index.waitForKeptFile(2000);
    // A word typed on looks only among the rows the text before it found.
    std::shared_ptr<SearchIndex::Scan> scan = m_index.startScan(type, text, m_lastScan.get());
    // The scan can be null; then showSearch runs at once and applySearch gets the text without a
    // scan result.
    if (scan && !scan->run(QDeadlineTimer(SearchSliceMs))) {
        m_searchPending = true;
        // A zero timer lets waiting events, such as the next keystroke, be handled first. The
        // captured shared pointer keeps the scan alive between slices, and guarded surrounds the
        // call because it runs from the event loop, outside the handler that started it.
        QTimer::singleShot(0, this, [this, generation, index, text, scan] {
            guarded([&] { searchGoesOn(generation, index, text, scan); });
        });
    } else {
        showSearch(index, text, scan);
    }
}

// Runs one more slice and either books the next one or shows the result. ShowView raises the
// generation too, so a search also ends when its tab is opened again, even though the index is
// then the same.
void Tfrm_Main::searchGoesOn(quint64 generation, int index, const QString& text,
                             const std::shared_ptr<SearchIndex::Scan>& scan)
{
    if (generation != m_searchGeneration || index != currentTab())
        return; // a newer keystroke or another view took over
    m_searchPending = false;
    if (!scan->run(QDeadlineTimer(SearchSliceMs))) {
        m_searchPending = true;
        QTimer::singleShot(0, this, [this, generation, index, text, scan] {
            guarded([&] { searchGoesOn(generation, index, text, scan); });
        });
    } else {
        showSearch(index, text, scan);
    }
}

// Opens the view again with the rows that match the text. On a type's tab it then moves to the
// first row whose sort field begins with the text.
void Tfrm_Main::showSearch(int index, const QString& text, const std::shared_ptr<SearchIndex::Scan>& scan)
{
    if (StartFailed)
        return;
    const bool search = index == Beall.SearchTab;
    // Only a finished scan may serve as the base for the next keystroke: an unfinished one would
    // lack rows that the longer text still matches.
    m_lastScan = scan && scan->done() ? scan : nullptr;
    Query& q = search ? m_searchQuery : m_itemQuery;
    q.close();
    views::applySearch(q, search ? m_searchView : m_itemView, text, &m_index, scan);
    q.open();
    if (!search && !text.isEmpty()) {
        // Move to the first row whose sort field begins with the text; stay on the first row otherwise.
        try {
            // A result of 0 or more is a position counted from 0, so 0 means record 1. With -2 the
            // query does the looking up itself; another negative result leaves the first row
            // current. A store error in this jump is dropped, because the matching rows are
            // already open and only the starting row is affected.
            const int pos = m_index.locatePrefix([&q](int i) { return q.keyAt(i); }, q.recordCount(),
                                                 SortField[index], text);
            if (pos >= 0)
                q.moveTo(pos + 1);
            else if (pos == -2)
                q.locate(SortField[index], text, LocateCaseInsensitive | LocatePartialKey);
        } catch (const StoreError&) {
        }
    }
    afterScroll(panelOfTab(index));
}

// Brings all that depends on the current row up to date: record position, detail strip and grid
// selection. The texts are gathered first and written to the labels afterwards, so a read that
// fails halfway leaves an empty strip and not a mix of two rows.
void Tfrm_Main::afterScroll(int p)
{
    if (p < 0)
        return;
    Query& q = p == SearchPanel ? m_searchQuery : m_itemQuery;
    m_status[0]->setText(q.isOpen() ? RecordPosText(q) : QString());
    // shownItem takes the borrower from here for the search view, so the values of the row left
    // must be gone before anything else can fail.
    m_searchDetail.clear();
    m_detailStale = false;
    // Detail strip: the title and the labelled values of the current row. Read without
    // waiting: a row that cannot be read now leaves the strip empty until it can.
    QString title;
    QStringList values;
    try {
        NoWaitReads noWait(&m_store);
        title = q.isOpen() ? q.displayText(QStringLiteral("cim")) : QString();
        const bool hasRow = q.isOpen() && !q.isEmpty();
        // The search row carries few fields: the rest is read from its item, once per move.
        Query item(&m_store);
        if (hasRow && p == SearchPanel && !q.value(QStringLiteral("az")).isNull()) {
            views::setUpItemQuery(item);
            // The left join keeps an item whose tipus has no row in the type table; only its type
            // name is empty then.
            item.setSql(
                QStringLiteral("SELECT konyv.*, tipus.tipus_nev FROM konyv LEFT JOIN tipus ON (konyv.tipus = "
                               "tipus.tipus) WHERE konyv.az = :az"));
            item.setParam(QStringLiteral("az"), q.value(QStringLiteral("az")));
            item.open();
            if (!item.isEmpty()) {
                m_searchDetail.insert(QStringLiteral("az"), item.value(QStringLiteral("az")));
                m_searchDetail.insert(QStringLiteral("kolcsonadva"),
                                      item.value(QStringLiteral("kolcsonadva")));
            }
        }
        // When the item can no longer be found, the strip falls back to the few fields the search
        // row has itself.
        Dataset& source = item.isOpen() && !item.isEmpty() ? static_cast<Dataset&>(item) : q;
        for (const auto& pair : m_detailValues[p]) {
            QString text;
            const QString field = pair.second->objectName();
            if (hasRow && source.hasField(field)) {
                text = source.displayText(field);
                // The lending date follows the borrower after three spaces, as in "Name
                // 2024.03.05"; a missing or invalid date adds nothing.
                if (field == QLatin1String("kolcsonadva") && source.hasField(QStringLiteral("datum"))) {
                    const QDate d = source.value(QStringLiteral("datum")).toDate();
                    if (d.isValid())
                        text += QStringLiteral("   ") + d.toString(QStringLiteral("yyyy.MM.dd"));
                }
            }
            // One entry for each label, empty ones too, since values and labels are matched by
            // position.
            values << text;
        }
    } catch (const StoreError& e) {
        title.clear();
        values.clear();
        m_searchDetail.clear();
        m_detailStale = true;
        noteUnreadable(NoWaitReads::isBusy(e));
    }
    m_detailTitle[p]->setFullText(title);
    // After a failed read the list is empty and value(i) gives an empty string for each position,
    // which clears the labels.
    for (int i = 0; i < m_detailValues[p].size(); ++i)
        m_detailValues[p].at(i).second->setFullText(values.value(i));
    syncGridToDataset(p);
}

// Runs a read that must not wait for a lock. If the catalogue is busy, the function is kept in
// m_redoRead and retryReads runs it later, so it must capture by value whatever it needs. Other
// store errors go on to the caller.
void Tfrm_Main::viewRead(const std::function<void()>& read)
{
    try {
        NoWaitReads noWait(&m_store);
        read();
        // A read that succeeded replaces an older one still waiting, which would otherwise bring
        // back an outdated view.
        m_redoRead = nullptr;
    } catch (const StoreError& e) {
        if (!NoWaitReads::isBusy(e))
            throw;
        // Shown as far as it could be read; read again when the lock is gone.
        m_redoRead = read;
        const int p = panelOfTab(currentTab());
        if (p >= 0)
            afterScroll(p);
        noteUnreadable(true);
    }
}

// Puts up the notice and starts the retry timer. The first cause reported decides the text, which
// then stays until retryReads clears it.
void Tfrm_Main::noteUnreadable(bool busy)
{
    if (m_closed || m_formClosed)
        return;
    // Said once, on the status bar, until the catalogue can be read again.
    if (!m_busyShown) {
        m_busyShown = true;
        m_status[3]->setText(
            busy ? QStringLiteral("A katalógust most egy másik gép írja: a sorok később jelennek meg.")
                 : QStringLiteral("A katalógus egy része most nem olvasható."));
        m_status[3]->setToolTip(busy
                                    ? QStringLiteral("Egy másik gép vagy program éppen ír a katalógusba. A "
                                                     "hiányzó sorokat a program a zár feloldása után magától "
                                                     "beolvassa.")
                                    : QString());
    }
    // A running timer is left alone: starting it again at each failure would keep pushing the
    // retry back.
    if (!m_retryTimer->isActive())
        m_retryTimer->start();
}

// Tests whether the catalogue answers and then repeats what failed: first the kept read, which may
// reopen the query, then the models' rows, and last the detail strip.
void Tfrm_Main::retryReads()
{
    if (m_closed || m_formClosed || !m_store.isOpen())
        return;
    try {
        NoWaitReads noWait(&m_store);
        // The count itself is not used; what matters is whether the query throws.
        QueryInt(m_scratchQuery, QStringLiteral("SELECT COUNT(*) FROM tipus;"), 0);
    } catch (const StoreError&) {
        m_retryTimer->start(); // still locked: later
        return;
    }
    // Cleared before the repeats below, so that one that fails again can show the notice anew.
    m_busyShown = false;
    m_status[3]->clear();
    m_status[3]->setToolTip(QString());
    if (m_redoRead) {
        // Moved into a local first, because viewRead assigns to m_redoRead while this function is
        // in use.
        const std::function<void()> redo = std::move(m_redoRead);
        m_redoRead = nullptr;
        guarded([&] { viewRead(redo); });
    }
    for (ViewModel* m : m_models)
        m->retry();
    // The repeated read may already have refreshed the strip through afterScroll, which resets the
    // flag and saves a second read.
    if (m_detailStale)
        afterScroll(panelOfTab(currentTab()));
}

// Makes the grid's current row follow the dataset, the opposite direction to the row-change
// handler. While m_syncing is set, that handler ignores the change made here.
void Tfrm_Main::syncGridToDataset(int p)
{
    if (m_syncing)
        return;
    Query& q = p == SearchPanel ? m_searchQuery : m_itemQuery;
    QTableView* g = m_grids[p];
    if (!q.isOpen() || q.isEmpty() || !g->model())
        return;
    m_syncing = true;
    // Record 5 is grid row 4. The column the user was in is kept; without a current cell it is -1,
    // and column 0 is taken.
    const QModelIndex idx = g->model()->index(q.recNo() - 1, std::max(0, g->currentIndex().column()));
    g->selectionModel()->setCurrentIndex(idx,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    g->scrollTo(idx);
    m_syncing = false;
}

// Shares out the width of each of the ten grids, hidden ones too, so that a view has its widths
// ready when its tab is opened.
void Tfrm_Main::updateColumnWidths()
{
    if (StartFailed)
        return;
    for (int p = 0; p < 10; ++p) {
        QTableView* g = m_grids[p];
        const auto& cols = m_models[p]->columns();
        int w;
        int margin = 50;
        if (p == 0)
            w = g->width();
        else if (p == SearchPanel) {
            w = g->width();
            margin = 44;
        } else
            w = frameGeometry().width();
        // Every title in full, and a 13-digit ISBN, at whatever font size.
        QList<double> shares;
        QList<int> minimums;
        // With a focus margin of 2 pixels this gives 2 * (2 + 1) + 2 = 8.
        const int cellMargins =
            2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1) + 2;
        for (int c = 0; c < cols.size(); ++c) {
            shares << cols.at(c).share;
            // The header's own hint keeps the title readable, with 20 pixels as the floor. If an
            // isbn header asks for 61 pixels, 13 digits take 91 and the margins 8, the column's
            // minimum becomes 99.
            int min = std::max(20, g->horizontalHeader()->sectionSizeHint(c));
            if (cols.at(c).field == QLatin1String("isbn"))
                min = std::max(min, g->fontMetrics().horizontalAdvance(QStringLiteral("9789635041234")) +
                                        cellMargins);
            minimums << min;
        }
        const QList<int> widths = views::columnWidths(shares, w - margin, minimums);
        for (int c = 0; c < cols.size(); ++c)
            g->setColumnWidth(c, widths.at(c));
    }
}

// Widths the user dragged by hand last until the next resize, which shares them out again.
void Tfrm_Main::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    updateColumnWidths();
}

// Sets the font on the window, from which child widgets without a font of their own inherit it,
// then adjusts the row heights and column widths that depend on it.
void Tfrm_Main::ApplyFontSize()
{
    QFont f = font();
    f.setPointSize(Beall.FontSize);
    setFont(f);
    // The header, the detail titles and the search box keep their own fonts.
    for (int p = 0; p < 10; ++p) {
        m_detailTitle[p]->setFont(boldArial15());
        // The rows' height, without a signal for each row: the grid is laid out once after.
        QHeaderView* rows = m_grids[p]->verticalHeader();
        // Measured from the new font itself and not from the grid. A font 17 pixels high gives
        // rows of 23, by the same rule as in createViews.
        const int height = QFontMetrics(f).height() + 6;
        if (rows->defaultSectionSize() != height) {
            {
                // With the header's signals blocked the grid does not learn of the new height, so
                // the layout call after this block is needed.
                const QSignalBlocker quiet(rows);
                rows->setDefaultSectionSize(height);
            }
            m_grids[p]->doItemsLayout();
        }
    }
    updateColumnWidths(); // the titles' room follows the font
}

// Links the keyboard use of search box and grid. Returning true consumes the key, false lets the
// watched widget handle it.
bool Tfrm_Main::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(o, e);
    auto* ke = static_cast<QKeyEvent*>(e);
    if (o == m_searchBox) {
        const int k = ke->key();
        // On a type's tab these keys only move the focus to the grid. The key is consumed, so the
        // row changes from the next press on. On the search tab the box handles them itself.
        if ((k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Up || k == Qt::Key_Down) &&
            currentTab() != Beall.SearchTab) {
            if (QTableView* g = currentGrid())
                g->setFocus();
            return true;
        }
        return false;
    }
    // Keys with Ctrl or Alt are left out so that shortcuts still work, and keys without text, such
    // as the arrows, go on to the grid.
    if (qobject_cast<QTableView*>(o) && !ke->text().isEmpty() &&
        !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString c = ke->text().toLower();
        static const QString accented = QStringLiteral("áéíóöúü");
        // Text of more than one character becomes a null QChar, which none of the tests below
        // accepts.
        const QChar ch = c.size() == 1 ? c.at(0) : QChar();
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
            (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (!ch.isNull() && accented.contains(ch))) {
            m_searchBox->setFocus();
            // Replaces whatever the box held, and the change starts the search through
            // textChanged. The cursor is then put behind the letter, so further typing extends the
            // word.
            m_searchBox->setText(QString(ch));
            m_searchBox->setCursorPosition(1);
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

} // namespace tekavo
