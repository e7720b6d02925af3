// The main window's start-up, shut-down and the application error handler.
#include "tfrm_main.h"

#include "apperror.h"
#include "appfont.h"
#include "basicservices.h"
#include "beall.h"
#include "errorhandler.h"
#include "helpers.h"
#include "icons.h"
#include "maintenance.h"
#include "messages.h"
#include "paradoximport.h"
#include "queryhelpers.h"
#include "shell.h"
#include "slots.h"
#include "storeerror.h"
#include "tfrm_hirfolyam.h"
#include "windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

namespace tekavo {

TBeall* Tfrm_Main::beallPtr()
{
    return &Beall;
}

Tfrm_Main::Tfrm_Main(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frm_Main"));
    SetWindowFontSizeSource([] { return Beall.FontSize; });
    SetAppErrorHandler([this](const QString& text) { HandleAppError(text); });
    setWindowTitle(QStringLiteral("Tov Zerodida"));
    setWindowIcon(Icons::icon(QStringLiteral("header")));
    resize(1000, 700);
    createActions();
    createViews();
    createMenusAndToolBars();
    FormCreate();
}

Tfrm_Main::~Tfrm_Main()
{
    SetAppErrorHandler(nullptr);
    // The grids' models read the view queries, which are members: the grids go first.
    delete takeCentralWidget();
}

bool Tfrm_Main::guarded(const std::function<void()>& command)
{
    return RunGuarded(command);
}

void Tfrm_Main::HandleAppError(const QString& errorText)
{
    QWidget* active = QApplication::activeWindow();
    const QString window = active ? active->objectName() : QString();
    AppendErrorLog(ErrorLogFile(SettingsFolder, QCoreApplication::applicationFilePath()),
                   ErrorLogLine(QDateTime::currentDateTime(), window, errorText));
    const ErrorDecision d = ClassifyError(errorText, window);
    for (const QString& box : d.boxes)
        ShowError(box, this);
    if (d.runMaintenance) {
        aKarbantartExecute();
        return;
    }
    if (d.askReport &&
        AskYesNo(ReportQuestion(errorText), QStringLiteral("Hiba"), this, QMessageBox::Critical))
        ShellOpen(ReportAddress(WebBaseAddress(),
                                QFileInfo(QCoreApplication::applicationFilePath()).fileName(), window,
                                errorText));
}

namespace {

// Shows the steps of a long store operation at start-up in a progress window of its
// own: the main window is not on the screen yet, nothing else tells the user that
// the program works.
class StartProgress : public MaintenanceReporter
{
public:
    StartProgress(const QString& label, QWidget* owner)
        : m_owner(owner), m_progress(label, QString(), 0, 1, nullptr)
    {
        m_progress.setWindowModality(Qt::ApplicationModal);
        m_progress.setMinimumDuration(0);
        m_progress.setAutoReset(false); // the indexes and the commit follow the last row
        m_progress.setAutoClose(false);
        m_progress.setValue(0);
        m_progress.show();
        // On the screen before the first long step begins (the window system answers the show a little
        // later).
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 200 && !(m_progress.windowHandle() && m_progress.windowHandle()->isExposed()))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~StartProgress() override { m_progress.reset(); }

    // The rows of one table read so far.
    void tableRows(const QString& table, qint64 done, qint64 total)
    {
        m_progress.setLabelText(QStringLiteral("Átvétel: %1").arg(table));
        m_progress.setMaximum(int(qMax<qint64>(total, 1)));
        m_progress.setValue(int(done));
    }
    void setStatus(const QString& text) override { m_progress.setLabelText(text); }
    void setProgressMax(int max) override
    {
        m_progress.setMaximum(max);
        m_progress.setValue(0);
    }
    void stepProgress() override
    {
        m_progress.setValue(qMin(m_progress.value() + 1, m_progress.maximum()));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void showError(const QString& text) override { ShowError(text, m_owner); }
    void showInfo(const QString&) override {} // the caller ends with its own message

private:
    QWidget* m_owner;
    QProgressDialog m_progress;
};

// Asks whether the folder's Paradox tables are to be brought into a new catalogue
// and does so, with progress, upgrading it to the current shape before it takes the
// catalogue's name; `summary` gets the rows per table for the message at the end.
// False when the user said No or the import failed (the folder is then as it was).
bool importParadoxFolder(const QString& folder, QWidget* owner, QString* summary)
{
    if (!AskYesNo(paradoxImportQuestion(folder, paradoxItemCount(folder)), ApplicationTitle(), owner)) {
        ShowInfo(
            QStringLiteral("A régi katalógus nincs átvéve, ezért a program most nem nyit meg katalógust. "
                           "Az átvételt a program a következő indításkor újra felajánlja, és a "
                           "karbantartó program (Tov_Tekavo_Upd) is elvégzi."),
            owner);
        return false;
    }
    QList<ParadoxTableResult> results;
    try {
        StartProgress progress(QStringLiteral("Átvétel…"), owner);
        results = ImportParadoxCatalogue(
            folder, folder, progress,
            [&](const QString& table, qint64 done, qint64 total) { progress.tableRows(table, done, total); });
    } catch (const StoreError& e) {
        ShowError(QStringLiteral("A katalógus átvétele nem sikerült, a mappa változatlan maradt.\n") +
                      e.message(),
                  owner);
        return false;
    }
    QStringList lines;
    for (const ParadoxTableResult& r : results)
        lines << QStringLiteral("%1: %2 sor").arg(r.table).arg(r.rowsWritten);
    *summary = QStringLiteral("A katalógus átvétele kész.\n") + lines.join(QLatin1Char('\n')) +
               QStringLiteral("\n\nA régi Paradox fájlok változatlanul megmaradtak a mappában.");
    return true;
}

// A catalogue of an older shape (made by an older version, or an import that an older
// version of this program left un-upgraded): the version upgrade is offered instead of
// failing on the first missing field. False when it was declined or could not run;
// the user has been told why.
bool offerUpgrade(Store& store, const QString& folder, QWidget* owner)
{
    if (!AskYesNo(QStringLiteral("A(z) %1 mappában lévő katalógus egy régebbi programváltozattal készült, "
                                 "ez a változat csak verzióváltás után tudja megnyitni.\n\nElvégezze most a "
                                 "program a verzióváltást? Az adatok megmaradnak: a verzióváltás a hiányzó "
                                 "táblákat és mezőket adja hozzá.")
                      .arg(QDir::toNativeSeparators(folder)),
                  ApplicationTitle(), owner)) {
        ShowInfo(QStringLiteral("A verzióváltás nélkül a program nem nyitja meg a katalógust. A program a "
                                "következő indításkor újra felajánlja, és a karbantartó program "
                                "(Tov_Tekavo_Upd) „Verzióváltás” gombja is elvégzi."),
                 owner);
        return false;
    }
    // Another copy of the program works on the old shape: it must be closed first.
    const QString inUse = CatalogueInUseMessage(folder);
    if (!inUse.isEmpty()) {
        ShowError(inUse, owner);
        return false;
    }
    StartProgress progress(QStringLiteral("Verzióváltás…"), owner);
    return UpgradeDatabase(store, progress);
}

} // namespace

void Tfrm_Main::FormCreate()
{
    StartFailed = false;
    LoadSettings(Beall, [this](const QString& m) { ShowError(m, this); });
    Beall.ItemCreated = false;
    if (!QFileInfo(Beall.HtmlPath).isDir() && !QDir().mkpath(Beall.HtmlPath))
        ShowError(QStringLiteral("Nem beállítható HTML mappa"), this);
    try {
        // A missing or empty database folder gets a new, empty catalogue.
        const Store::FolderState state = Store::folderState(Beall.DatabasePath);
        if (state == Store::FolderState::Missing || state == Store::FolderState::Empty)
            Store::createCatalogue(Beall.DatabasePath);
        // A catalogue kept as Paradox tables: brought across on the user's word, upgraded
        // before it takes the catalogue's name.
        const bool paradox =
            state == Store::FolderState::Foreign && holdsParadoxCatalogue(Beall.DatabasePath);
        QString imported;
        if (paradox && !importParadoxFolder(Beall.DatabasePath, this, &imported)) {
            StartFailed = true;
            return;
        }
        m_store.open(Beall.DatabasePath);
        if (NeedsUpgrade(m_store) && !offerUpgrade(m_store, Beall.DatabasePath, this)) {
            m_store.close();
            StartFailed = true;
            return;
        }
        if (paradox)
            ShowInfo(imported, this);
        m_useMark.take(Beall.DatabasePath);
    } catch (const StoreError& e) {
        ShowError(QStringLiteral("Adatbázis megnyitása sikertelen\r\n") + e.message(), this);
        StartFailed = true;
    }
    if (StartFailed)
        return;
    // A failing step goes to the error handler; the rest of the steps are skipped, and when
    // the handler closed the window (a damaged catalogue starts the maintenance tool),
    // nothing more touches the store.
    if (!guarded([&] { TouchUpSchema(m_scratchQuery); }) || m_closed)
        return;
    // The search texts are read on a connection of their own while the window is built,
    // so that they are ready, or nearly, when the first key comes.
    m_index.preload(Beall.DatabasePath);
    // The application's hint colour.
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xDA, 0xB5));
    tip.setColor(QPalette::ToolTipText, QColor(Qt::black));
    QToolTip::setPalette(tip);
    try {
        m_itemQuery.open();
    } catch (const StoreError& e) {
        ShowError(QStringLiteral("Adatbázis megnyitás sikertelen.\r\n") + e.message(), this);
        StartFailed = true;
        return;
    }
    if (!guarded([&] {
            BuildTabs();
            ApplyFontSize();
        }) ||
        m_closed)
        return;
}

void Tfrm_Main::setVisible(bool visible)
{
    // Closed while it was being created (the maintenance tool was started): the program
    // ends instead of showing a window over a closed store.
    if (visible && m_closed) {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // Placed before its native window exists, so that the window manager puts the frame's
    // corner where the close step found it.
    if (visible && !StartFailed)
        placeOnDesktop();
    QMainWindow::setVisible(visible);
}

void Tfrm_Main::placeOnDesktop()
{
    if (m_placed)
        return;
    m_placed = true;
    if (Beall.FullScreen)
        FillWorkArea(this);
    else
        RestoreWindowBounds(this, objectName()); // the same corner and size that the close step saved
}

void Tfrm_Main::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrm_Main::FormShow()
{
    if (StartFailed)
        return;
    for (QTableView* g : m_grids)
        HighlightColumn(g, 0);
    // The sort columns of the item views keep their own mark.
    for (int t = 1; t <= 9; ++t)
        if (Beall.TypeTab[t] != 99)
            HighlightFieldColumn(m_grids[t - 1], SortField[Beall.TypeTab[t]]);
    placeOnDesktop();
    ApplyFontSize();
    QFont boxFont = m_searchBox->font();
    boxFont.setPointSize(Beall.FontSize);
    m_searchBox->setFont(boxFont);
    updateColumnWidths();
    showSplash();
    // Once per run, a little after the window shows: news from the web site, in the background.
    auto* timerHirek = new QTimer(this);
    timerHirek->setObjectName(QStringLiteral("TimerHirek"));
    timerHirek->setSingleShot(true);
    connectCommand(timerHirek, &QTimer::timeout, this, QStringLiteral("TimerHirekTimer"),
                   [this] { StartNewsCheck(this); });
    timerHirek->start(10000);
}

void Tfrm_Main::closeEvent(QCloseEvent* e)
{
    FormClose();
    QMainWindow::closeEvent(e);
}

void Tfrm_Main::FormClose()
{
    if (StartFailed || m_formClosed)
        return;
    m_formClosed = true;
    if (m_retryTimer)
        m_retryTimer->stop();
    guarded([&] {
        if (m_store.isOpen())
            m_cmd.WriteBackCounter();
    });
    m_itemQuery.close();
    m_searchQuery.close();
    m_scratchQuery.close();
    m_itemTable.close();
    m_store.close();
    m_useMark.release();
    SaveWindowBounds(this, objectName());
    SaveSettings(Beall, QRect(WindowCorner(this), size()));
}

bool Tfrm_Main::event(QEvent* e)
{
    if (e->type() == QEvent::StatusTip) {
        showHint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

void Tfrm_Main::showHint(const QString& hint)
{
    QLabel* panel = m_status[1];
    if (!panel)
        return;
    // The panel keeps its width: a long hint is cut, so the sort caption stays in its place.
    const QString text = hint.isEmpty() ? QString() : QStringLiteral("  ") + hint;
    panel->setText(panel->fontMetrics().elidedText(text, Qt::ElideRight, panel->contentsRect().width()));
    panel->setToolTip(panel->text() == text ? QString() : hint);
}

QString Tfrm_Main::statusText(int panel) const
{
    return panel >= 0 && panel < 4 && m_status[panel] ? m_status[panel]->text() : QString();
}

QString Tfrm_Main::webSetting(const char* key, const QString& def) const
{
    return IniReadStr(QStringLiteral("Web"), QString::fromLatin1(key), def);
}

} // namespace tekavo
