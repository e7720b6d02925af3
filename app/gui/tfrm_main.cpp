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

// Asks whether the folder's Paradox tables are to be brought into a new catalogue
// and does so, with progress; `summary` gets the rows per table for the message at
// the end. False when the user said No or the import failed (the folder is then as it was).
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
    // Shown at once and on its own: the main window is not on the screen yet, nothing
    // else tells the user that the program works.
    QProgressDialog progress(QStringLiteral("Átvétel…"), QString(), 0, 1, nullptr);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false); // the indexes and the commit follow the last row
    progress.setAutoClose(false);
    progress.setValue(0);
    try {
        const QList<ParadoxTableResult> results =
            importParadoxCatalogue(folder, folder, [&](const QString& table, qint64 done, qint64 total) {
                progress.setLabelText(QStringLiteral("Átvétel: %1").arg(table));
                progress.setMaximum(int(qMax<qint64>(total, 1)));
                progress.setValue(int(done));
            });
        progress.reset();
        QStringList lines;
        for (const ParadoxTableResult& r : results)
            lines << QStringLiteral("%1: %2 sor").arg(r.table).arg(r.rowsWritten);
        *summary = QStringLiteral("A katalógus átvétele kész.\n") + lines.join(QLatin1Char('\n')) +
                   QStringLiteral("\n\nA régi Paradox fájlok változatlanul megmaradtak a mappában.");
        return true;
    } catch (const StoreError& e) {
        progress.reset();
        ShowError(QStringLiteral("A katalógus átvétele nem sikerült, a mappa változatlan maradt.\n") +
                      e.message(),
                  owner);
        return false;
    }
}

// The imported tables have the shape of their old version: the version upgrade
// brings them to the current one.
bool upgradeImported(Store& store, QWidget* owner)
{
    // A large catalogue takes seconds: the steps show in a progress window.
    QProgressDialog progress(QStringLiteral("Verzióváltás…"), QString(), 0, 1, nullptr);
    progress.setWindowModality(Qt::ApplicationModal); // on its own: the main window is not shown yet
    progress.setMinimumDuration(0);
    struct Reporter : MaintenanceReporter
    {
        QWidget* owner;
        QProgressDialog* progress;
        void setStatus(const QString& text) override { progress->setLabelText(text); }
        void setProgressMax(int max) override { progress->setMaximum(max); }
        void stepProgress() override
        {
            progress->setValue(progress->value() + 1);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        void showError(const QString& text) override { ShowError(text, owner); }
        void showInfo(const QString&) override {}
    } reporter;
    reporter.owner = owner;
    reporter.progress = &progress;
    progress.setValue(0);
    progress.show();
    // On the screen before the first long step begins (the window system answers the show a little later).
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 200 && !(progress.windowHandle() && progress.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool done = UpgradeDatabase(store, reporter);
    progress.reset();
    return done;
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
        // A catalogue kept as Paradox tables: brought across on the user's word, then upgraded.
        const bool paradox =
            state == Store::FolderState::Foreign && holdsParadoxCatalogue(Beall.DatabasePath);
        QString imported;
        if (paradox && !importParadoxFolder(Beall.DatabasePath, this, &imported)) {
            StartFailed = true;
            return;
        }
        Database1.open(Beall.DatabasePath);
        if (paradox && upgradeImported(Database1, this))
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
    if (!guarded([&] { TouchUpSchema(QryTmp); }) || m_closed)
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
        Qry.open();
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
    QFont boxFont = Edit1->font();
    boxFont.setPointSize(Beall.FontSize);
    Edit1->setFont(boxFont);
    updateColumnWidths();
    showSplash();
    // Once per run, a little after the window shows: news from the web site, in the background.
    auto* timerHirek = new QTimer(this);
    timerHirek->setObjectName(QStringLiteral("TimerHirek"));
    timerHirek->setSingleShot(true);
    connect(timerHirek, &QTimer::timeout, this, [this] { StartNewsCheck(this); });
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
        if (Database1.isOpen())
            m_cmd.WriteBackCounter();
    });
    Qry.close();
    QryKeres.close();
    QryTmp.close();
    Tbl.close();
    Database1.close();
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
