#pragma once

#include "catalogue/core/beall.h"
#include "catalogue/core/itemcommands.h"
#include "catalogue/core/searchindex.h"
#include "catalogue/core/viewquery.h"
#include "store/dataset.h"
#include "store/store.h"
#include "store/uselock.h"

#include <QHash>
#include <QMainWindow>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTableView;
class QTimer;
class QToolBar;

namespace tekavo {

class ElidedLabel;
class ViewModel;

// The catalogue's main window: the nine item views and the search view.
class Tfrm_Main : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tfrm_Main(QWidget* parent = nullptr);
    ~Tfrm_Main() override;

    bool startFailed() const { return StartFailed; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QTabBar* tabs() const { return m_tabs; }
    QLineEdit* searchBox() const { return m_searchBox; }
    QTableView* grid(int panel) const { return m_grids[panel]; }
    QTableView* currentGrid() const;
    QString statusText(int panel) const;
    Query& itemQuery() { return m_itemQuery; }
    Query& searchQuery() { return m_searchQuery; }
    Store& store() { return m_store; }
    ItemCommands& commands() { return m_cmd; }
    SearchIndex& searchIndex() { return m_index; }
    bool searchPending() const { return m_searchPending; } // a search goes on between events
    int currentTab() const;
    int currentType() const; // item type of the current tab, 0 on the search tab
    QString detailText(int panel, const QString& label) const;
    QString headerText() const;

    // Runs a command; an error goes to the application error handler. False on error.
    bool guarded(const std::function<void()>& command);
    void HandleAppError(const QString& errorText);

    // The view commands, public for the command line and tests.
    void ShowView(int index);
    void SortView(const QString& field, const QString& caption, int index);
    void ApplyFontSize();

    // The view action of an item type, "aKereso" for 0 (the search view).
    static QString viewActionName(int type);
    // The maintenance command (or another) closed the window: nothing may use the store any more.
    bool isClosed() const { return m_closed; }

protected:
    void setVisible(bool visible) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void placeOnDesktop();
    void FormClose();
    void createActions();
    void createMenusAndToolBars();
    void connectPrintActions();
    void createViews();
    void BuildTabs();
    void Edit1Change(const QString& text);
    void searchGoesOn(quint64 generation, int tab, const QString& text,
                      const std::shared_ptr<SearchIndex::Scan>& scan);
    void showSearch(int tab, const QString& text, const std::shared_ptr<SearchIndex::Scan>& scan);
    void updateColumnWidths();
    void afterScroll(int panel);
    void syncGridToDataset(int panel);
    int panelOfTab(int index) const;
    Dataset& shownDataset();
    // The current item as the shown view shows it: the loan fields, and for a delete also
    // the texts that identify it.
    ShownItem shownItem(bool forDelete);
    void reopenShownView(int az);
    void afterChecked(WriteResult result, int az);
    // Reads a view for the screen without waiting for a lock; when the catalogue is busy
    // the read is noted and done again when the lock is gone.
    void viewRead(const std::function<void()>& read);
    void noteUnreadable(bool busy);
    void retryReads();
    void showHint(const QString& hint);
    // commands
    void aTorolExecute();
    void aKolcsonadExecute();
    void aVisszaveszExecute();
    void aKarbantartExecute();
    void aUjExecute();
    void aSzerkesztExecute();
    void afterItemSaved(int az);
    // The export commands: HTML, delimited text, the SQL console, labels (mainexport.cpp).
    void connectExportActions();
    // After an import: the search texts read again, the type's view shown on the first new item.
    void showImported(int type, int az);
    void viewActionExecute(int type);
    // the other windows (mainwindows.cpp)
    void connectOtherWindows();
    void aAdatMentExecute();
    void aCsatoltExecute();
    void aListaExecute();
    void showSplash();
    QString webSetting(const char* key, const QString& def) const;

    Store m_store{QStringLiteral("Vevururu")};
    // The views that m_itemQuery and m_searchQuery read: their words and order (they outlive the queries).
    views::ViewQuery m_itemView{1};
    views::ViewQuery m_searchView{0};
    Query m_itemQuery{&m_store};
    Query m_searchQuery{&m_store};
    Query m_scratchQuery{&m_store};
    Table m_itemTable{&m_store};
    ItemCommands m_cmd{m_store, m_scratchQuery, m_itemTable, *beallPtr()};
    SearchIndex m_index{m_store};
    CatalogueUseMark m_useMark;     // tells the maintenance tool that the catalogue is open here
    DatabaseOverride m_dbOverride;  // the --db of this run
    quint64 m_searchGeneration = 0; // every keystroke and view change; an older search stops
    bool m_searchPending = false;
    std::shared_ptr<SearchIndex::Scan> m_lastScan; // the last finished search, for the next keystroke
    bool StartFailed = false;
    bool m_shown = false;
    bool m_placed = false; // placed on the desktop (once, before the window first shows)
    bool m_syncing = false;
    bool m_closed = false;     // closed by a command; the store is closed for good
    bool m_formClosed = false; // the close steps ran
    bool m_busyShown = false;  // the "catalogue busy" notice is on the status bar
    bool m_detailStale = false;
    QTimer* m_retryTimer = nullptr;
    std::function<void()> m_redoRead;
    QVariantMap m_searchDetail; // loan fields of the search view's current item, as its strip shows them
    QString ViewCondition;
    QString SortField[10];
    QString SortCaption[10];

    QHash<QString, QAction*> m_actions;
    QActionGroup* m_viewGroup = nullptr;
    QMenu* m_gridMenu = nullptr;
    QMenu* m_printMenu = nullptr;
    QToolBar* m_upper = nullptr;
    QToolBar* m_lower = nullptr;
    QLabel* m_headerPicture = nullptr;
    QLabel* m_headerCaption = nullptr;
    QLineEdit* m_searchBox = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_panels[10] = {};
    QTableView* m_grids[10] = {};
    ViewModel* m_models[10] = {};
    ElidedLabel* m_detailTitle[10] = {};
    QList<QPair<QLabel*, ElidedLabel*>> m_detailValues[10];
    QLabel* m_status[4] = {};

    static struct TBeall* beallPtr();
};

} // namespace tekavo
