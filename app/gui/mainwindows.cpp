// The main window's other windows: backup, settings, attachments, content list, About, splash.
#include "app/gui/tfrm_main.h"

#include "app/gui/backupprogress.h"
#include "app/gui/tfrm_beallit.h"
#include "app/gui/tfrm_logo.h"
#include "app/gui/tfrm_nevjegy.h"
#include "catalogue/core/backup.h"
#include "catalogue/core/beall.h"
#include "itemextras/gui/tfrm_lista.h"
#include "itemextras/gui/tfrm_megj.h"
#include "store/outputguard.h"
#include "store/serveraddress.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/filedialogs.h"
#include "ui/messages.h"
#include "ui/slots.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QTabBar>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace tekavo {

void Tfrm_Main::connectOtherWindows()
{
    connectCommand(m_actions.value(QStringLiteral("aAdatMent")), this, [this] { aAdatMentExecute(); });
    connectCommand(m_actions.value(QStringLiteral("aBeallit")), this,
                   [this] { ShowSettings(m_store, this); });
    connectCommand(m_actions.value(QStringLiteral("aNevjegy")), this, [this] { ShowAbout(this); });
    connectCommand(m_actions.value(QStringLiteral("aCsatolt")), this, [this] { aCsatoltExecute(); });
    connectCommand(m_actions.value(QStringLiteral("aLista")), this, [this] { aListaExecute(); });
}

void Tfrm_Main::showSplash()
{
    auto* splash = new Tfrm_Logo(this);
    splash->show();
}

void Tfrm_Main::aCsatoltExecute()
{
    // Without a current item there is nothing to attach to.
    const int az = shownItem(false).az;
    if (az <= 0)
        return;
    ShowAttachments(m_store, az, this);
}

void Tfrm_Main::aListaExecute()
{
    // The item view as it stands, also while the search view is shown.
    const int az = ShowContentList(m_store, m_itemView.select(), m_itemQuery.params(), this);
    if (az < 0)
        return;
    Dataset& d = shownDataset();
    if (!d.isOpen())
        return;
    d.locate(QStringLiteral("az"), az);
    syncGridToDataset(panelOfTab(currentTab()));
}

std::unique_ptr<QProgressDialog> NewBackupProgress(QWidget* owner)
{
    auto dlg = std::make_unique<QProgressDialog>(QStringLiteral("Az adatbázis mentése folyamatban…"),
                                                 QStringLiteral("Mégsem"), 0, 1000, owner);
    dlg->setWindowTitle(QStringLiteral("Adatbázis mentés"));
    ApplyWindowFont(dlg.get());
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->setMinimumDuration(0);
    dlg->setAutoClose(false);
    dlg->setAutoReset(false);
    return dlg;
}

namespace {
// Writes the archive of the catalogue at `location` (a folder, or a server's address) on a
// worker thread while a progress window keeps the program responsive; returns the error's
// message, empty on success (or cancel).
QString writeWithProgress(QWidget* owner, const QString& location, const QString& file, BackupResult& result)
{
    std::atomic<bool> cancel{false};
    std::atomic<int> permille{0};
    QString error;
    BackupOptions options;
    options.cancel = &cancel;
    options.progress = [&permille](double share) { permille = int(share * 1000); };

    const std::unique_ptr<QProgressDialog> window = NewBackupProgress(owner);
    QProgressDialog& dlg = *window;
    QObject::connect(&dlg, &QProgressDialog::canceled, &dlg, [&cancel] { cancel = true; });

    QThread* worker = QThread::create([&] {
        try {
            result = isServerAddress(location) ? WriteServerBackupArchive(location, file, options)
                                               : WriteBackupArchive(location, file, options);
        } catch (const BackupError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dlg, [&] { dlg.setValue(permille.load()); });
    poll.start(100);
    dlg.setValue(0);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    poll.stop();
    const bool cancelled = cancel.load();
    dlg.disconnect(&dlg); // closing the window is no cancel
    dlg.close();
    return cancelled ? QString() : error;
}
} // namespace

void Tfrm_Main::aAdatMentExecute()
{
    // The store is closed while the archive is written; the first view reopens it afterwards,
    // whatever happened meanwhile.
    const QString working = m_store.isOpen() && !StartFailed ? m_store.location() : QString();
    // The catalogue's own files that no archive may replace: none on this computer for a server.
    const QString workingFolder = m_store.isOpen() && !StartFailed ? m_store.folder() : QString();
    m_itemQuery.close();
    m_searchQuery.close();
    m_scratchQuery.close();
    m_itemTable.close();
    m_store.close();
    struct Reopen
    {
        Tfrm_Main* w;
        QString location;
        ~Reopen()
        {
            if (location.isEmpty())
                return; // the store was not open: a failed start stays as it was
            w->guarded([this] {
                w->m_store.open(location);
                QSignalBlocker block(w->m_tabs);
                w->m_tabs->setCurrentIndex(0);
                w->ShowView(0);
            });
        }
    } reopen{this, working};

    const QString backupFolder = BackupFolder();
    if (!QFileInfo(backupFolder).isDir() && !QDir().mkdir(backupFolder)) {
        ReportAppError(QStringLiteral("A mentési mappa nem hozható létre: ") +
                       QDir::toNativeSeparators(backupFolder));
        return;
    }
    const QString file =
        SaveFileDialog(this, QStringLiteral("Adatbázis mentés"), ProposedArchiveName(QDate::currentDate()),
                       QStringLiteral("ZIP archívumok (*.zip)"), QStringLiteral("zip"));
    if (file.isEmpty())
        return;
    // The archive may not replace a file of the catalogue the program works on either,
    // when the settings name another folder now.
    if (const QString problem = OutputPathProblem(file, workingFolder); !problem.isEmpty()) {
        ShowError(QStringLiteral("Hiba az archiválás közben\r\n") + problem, this);
        return;
    }
    // The folder named by the settings now, also when it was changed in this run.
    BackupResult result;
    const QString error = writeWithProgress(this, Beall.DatabasePath, file, result);
    if (!error.isEmpty()) {
        ShowError(QStringLiteral("Hiba az archiválás közben\r\n") + error, this);
        return;
    }
    if (result.files == 0)
        return; // cancelled: an archive always holds the catalogue
    if (m_status[1])
        m_status[1]->setText(QStringLiteral("  Mentés kész: ") + QDir::toNativeSeparators(file));
    if (isServerAddress(Beall.DatabasePath))
        ShowInfo(
            QStringLiteral("A kiszolgálón levő katalógus mentése csak az adatbázist tartalmazza: a csatolt "
                           "dokumentumok fájljai, a Html és az Archiv mappa ezen a gépen vannak, ezért "
                           "nincsenek benne."),
            this);
    if (!result.leftOut.isEmpty()) {
        // Links, FIFOs and devices are never followed into; the user learns which were left out.
        constexpr int shown = 15;
        QStringList lines = result.leftOut.mid(0, shown);
        if (result.leftOut.size() > shown)
            lines << QStringLiteral("… és még %1").arg(result.leftOut.size() - shown);
        ShowWarning(
            QStringLiteral("A mentés elkészült, de ezek nem közönséges fájlok, kimaradtak belőle:\r\n") +
                lines.join(QStringLiteral("\r\n")),
            this);
    }
}

} // namespace tekavo
