// The main window's start-up, shut-down and the application error handler.
#include "app/gui/tfrm_main.h"

#include "app/gui/tfrm_beallit.h"
#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/cataloguelocation.h"
#include "catalogue/core/errorhandler.h"
#include "maint/core/cataloguefolder.h"
#include "maint/core/maintenance.h"
#include "maint/core/paradoximport.h"
#include "online/core/download.h"
#include "online/gui/tfrm_hirfolyam.h"
#include "store/helpers.h"
#include "store/queryhelpers.h"
#include "store/serveraddress.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/icons.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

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
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <functional>
#include <optional>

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

namespace {
// A server that cannot be reached, a refused login, missing rights, a server that cannot
// hold a catalogue, a connection lost: the message, and the settings offered, where another
// server or a folder may be named. They take effect at the next start.
void OfferSettings(Store& store, QWidget* owner, const QString& why)
{
    if (!AskYesNo(why +
                      QStringLiteral("\r\n\nMegnyitja a beállításokat, hogy másik kiszolgálót vagy adatbázis "
                                     "mappát adjon meg?"),
                  ApplicationTitle(), owner, QMessageBox::Warning))
        return;
    try {
        ShowSettings(store, owner);
    } catch (const StoreError&) {
        // The settings row cannot be read (the connection is gone): the dialog goes without
        // it, the paths written at once.
        Store none;
        ShowSettings(none, owner);
    }
}
} // namespace

void Tfrm_Main::HandleAppError(const QString& errorText)
{
    QWidget* active = QApplication::activeWindow();
    const QString window = active ? active->objectName() : QString();
    AppendErrorLog(ErrorLogFile(SettingsFolder, QCoreApplication::applicationFilePath()),
                   ErrorLogLine(QDateTime::currentDateTime(), window, errorText));
    const ErrorDecision d = ClassifyError(errorText, window);
    if (d.offerSettings) {
        OfferSettings(m_store, this, d.boxes.join(QStringLiteral("\r\n")));
        return;
    }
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
class StartProgress
{
public:
    explicit StartProgress(const QString& label) : m_progress(label, QString(), 0, 1, nullptr)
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
    ~StartProgress() { m_progress.reset(); }

    // The rows of one table read so far.
    void tableRows(const QString& table, qint64 done, qint64 total)
    {
        m_progress.setLabelText(QStringLiteral("Átvétel: %1").arg(table));
        m_progress.setMaximum(int(qMax<qint64>(total, 1)));
        m_progress.setValue(int(done));
    }
    void setStatus(const QString& text) { m_progress.setLabelText(text); }
    void setProgressMax(int max)
    {
        m_progress.setMaximum(max);
        m_progress.setValue(0);
    }
    void stepProgress()
    {
        m_progress.setValue(qMin(m_progress.value() + 1, m_progress.maximum()));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QProgressDialog m_progress;
};

// The main window's part in opening the database folder at start-up: the questions
// in message boxes, the import and the upgrade in a progress window of their own.
class StartOpening : public CatalogueOpening
{
public:
    StartOpening(QWidget* owner, Store& store, std::function<void()> onOpened)
        : m_owner(owner), m_store(store), m_onOpened(std::move(onOpened))
    {
    }

    bool askImport(const QString& folder) override
    {
        if (AskYesNo(paradoxImportQuestion(folder, paradoxItemCount(folder)), ApplicationTitle(), m_owner))
            return true;
        ShowInfo(
            QStringLiteral("A régi katalógus nincs átvéve, ezért a program most nem nyit meg katalógust. "
                           "Az átvételt a program a következő indításkor újra felajánlja, és a "
                           "karbantartó program (Tov_Tekavo_Upd) is elvégzi."),
            m_owner);
        return false;
    }
    UpgradeAnswer askUpgrade(const QString& folder) override
    {
        if (AskYesNo(
                QStringLiteral("A(z) %1 %2 lévő katalógus egy régebbi programváltozattal készült, "
                               "ez a változat csak verzióváltás után tudja megnyitni.\n\nElvégezze most a "
                               "program a verzióváltást? Az adatok megmaradnak: a verzióváltás a hiányzó "
                               "táblákat és mezőket adja hozzá.")
                    .arg(isServerAddress(folder) ? folder : QDir::toNativeSeparators(folder),
                         isServerAddress(folder) ? QStringLiteral("kiszolgálón")
                                                 : QStringLiteral("mappában")),
                ApplicationTitle(), m_owner))
            return UpgradeAnswer::Upgrade;
        ShowInfo(QStringLiteral("A verzióváltás nélkül a program nem nyitja meg a katalógust. A program a "
                                "következő indításkor újra felajánlja, és a karbantartó program "
                                "(Tov_Tekavo_Upd) „Verzióváltás” gombja is elvégzi."),
                 m_owner);
        return UpgradeAnswer::Stop;
    }
    void stepStarted(OpeningStep step) override
    {
        if (step == OpeningStep::Import)
            m_progress.emplace(QStringLiteral("Átvétel…"));
        else if (step == OpeningStep::Upgrade)
            m_progress.emplace(QStringLiteral("Verzióváltás…"));
    }
    void stepEnded(OpeningStep) override { m_progress.reset(); }
    void tableProgress(const QString& table, qint64 done, qint64 total) override
    {
        if (m_progress)
            m_progress->tableRows(table, done, total);
    }
    void setStatus(const QString& text) override
    {
        if (m_progress)
            m_progress->setStatus(text);
    }
    void setProgressMax(int max) override
    {
        if (m_progress)
            m_progress->setProgressMax(max);
    }
    void stepProgress() override
    {
        if (m_progress)
            m_progress->stepProgress();
    }
    void showError(const QString& text) override { ShowError(text, m_owner); }
    void showInfo(const QString&) override {} // the start ends with its own message
    void stepFailed(OpeningStep step, const StoreError& e) override
    {
        if (step == OpeningStep::Import)
            ShowError(QStringLiteral("A katalógus átvétele nem sikerült, a mappa változatlan maradt.\n") +
                          e.message(),
                      m_owner);
        else if (step == OpeningStep::TouchUp)
            ReportAppError(e.message()); // the application's error handling, as for every command
        else if (isServerAddress(Beall.DatabasePath))
            OfferSettings(m_store, m_owner,
                          QStringLiteral("Adatbázis megnyitása sikertelen\r\n") + e.message());
        else
            ShowError(QStringLiteral("Adatbázis megnyitása sikertelen\r\n") + e.message(), m_owner);
    }
    // The rows per table, once the catalogue is open in the current shape.
    void imported(const QList<ParadoxTableResult>& results) override
    {
        QStringList lines;
        for (const ParadoxTableResult& r : results)
            lines << QStringLiteral("%1: %2 sor").arg(r.table).arg(r.rowsWritten);
        ShowInfo(QStringLiteral("A katalógus átvétele kész.\n") + lines.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\nA régi Paradox fájlok változatlanul megmaradtak a mappában."),
                 m_owner);
    }
    void opened(Store&) override { m_onOpened(); }

private:
    QWidget* m_owner;
    Store& m_store;
    std::function<void()> m_onOpened;
    std::optional<StartProgress> m_progress;
};

} // namespace

void Tfrm_Main::FormCreate()
{
    StartFailed = false;
    LoadSettings(Beall, [this](const QString& m) { ShowError(m, this); });
    Beall.ItemCreated = false;
    // --db FOLDER|ADDRESS: this run's catalogue; the settings file keeps its own.
    if (const QString mistake =
            OverrideDatabasePath(Beall, QCoreApplication::arguments().mid(1), m_dbOverride);
        !mistake.isEmpty())
        ShowError(QStringLiteral("Hibás --db érték, a beállított adatbázist nyitom meg.\r\n") + mistake,
                  this);
    if (!QFileInfo(Beall.HtmlPath).isDir() && !QDir().mkpath(Beall.HtmlPath))
        ShowError(QStringLiteral("Nem beállítható HTML mappa"), this);
    // Created when the folder is empty, the Paradox import and the upgrade offered, the
    // schema touched up. A failing touch-up goes to the error handler; the rest of the
    // steps are skipped, and when the handler closed the window (a damaged catalogue
    // starts the maintenance tool), nothing more touches the store.
    // The use mark is a folder's: on a server the programs are counted by their connections.
    StartOpening opening(this, m_store, [this] {
        if (!m_store.isServer())
            m_useMark.take(Beall.DatabasePath);
    });
    const bool ready = OpenCatalogueFolder(m_store, Beall.DatabasePath, opening);
    if (m_closed)
        return;
    if (!m_store.isOpen()) {
        StartFailed = true;
        return;
    }
    if (!ready)
        return;
    // The search texts are read on a connection of their own while the window is built,
    // so that they are ready, or nearly, when the first key comes; from this computer's
    // cache when the catalogue has not changed since they were last read.
    m_index.setKeepFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    m_index.preload(m_store.location());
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
    // A catalogue named by --db is this run's only, unless it was chosen in the settings.
    TBeall saved = Beall;
    saved.DatabasePath = DatabasePathToSave(Beall.DatabasePath, m_dbOverride);
    SaveSettings(saved, QRect(WindowCorner(this), size()));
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
