// The backup archive: contents, snapshot of the catalogue, failures, cancel, the command line,
// and a round trip through unzip and "tekavo list", also while another program writes.
#include "base/basicservices.h"
#include "catalogue/core/backup.h"
#include "store/snapshot.h"
#include "store/store.h"
#include "tests/common/archivecontent.h"
#include "tests/common/testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tekavo;

namespace {

// Makes the parent folders first, so a test can name a path any number of levels deep; an existing
// file is overwritten. QVERIFY only returns from this helper: a failed open marks the test as
// failed, but the caller carries on with its next line.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Runs the built program to its end and gives its exit code. A program that cannot start, crashes
// or takes more than 60 seconds gives -1, which differs from every code the tests expect. An empty
// dataHome leaves the environment inherited; out and err are overwritten, not appended to.
int runTekavo(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr,
              const QString& dataHome = QString())
{
    QProcess p;
    if (!dataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), args);
    if (!p.waitForFinished(60000)) {
        p.kill(); // a backup that hangs fails the test instead of stopping it
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The entries of a folder, hidden ones included.
QStringList entriesOf(const QString& folder)
{
    // QDir::System is needed for FIFOs and broken links, which Qt leaves out otherwise. A folder
    // that does not exist gives an empty list, which the polling in
    // leftoversOfAKilledBackupAreRemoved relies on.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The archive's keys are relative paths, so joining them to the folder and letting writeFile make
// the subfolders rebuilds the tree.
void extract(const QString& archive, const QString& folder)
{
    const auto entries = readArchive(archive);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        writeFile(QDir(folder).filePath(it.key()), it.value());
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls init before each one,
// and before each data row too. Every test therefore starts from a new home with the same two rows
// and may damage it freely.
class TestBackup : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    // Test mode moves the standard paths of this process away from the user's own. Programs
    // started by runTekavo do not inherit it, so a test that lets the program use its default
    // backup folder must pass dataHome.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // Without this reset, make_unique would build the new home while the old one still
        // existed, since the assignment destroys the old object last.
        m_home.reset(); // the last test's folders go before the next are made
        m_home = std::make_unique<TestHome>(QStringLiteral("Data"));
        // The two prices add up to 300, the sum that consistentWhileAnotherProgramWrites expects
        // in every archive.
        m_home->exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, szerzo, sorszam, polcon, ar) VALUES "
                                    "(1, 1, 'Egri csillagok', 'Gárdonyi Géza', 1, 1, 100), "
                                    "(2, 1, 'Árvácska', 'Móricz Zsigmond', 2, 1, 200)"));
    }

    // init only clears away the home of the test before it, so the last test's home has to go
    // here.
    void cleanupTestCase() { m_home.reset(); }

    void proposedNameAndFolder()
    {
        QCOMPARE(BackupFolder(), QDir(SettingsFolder).filePath(QStringLiteral("Archiv")));
        // Month and day are padded to two digits: 7 March 2026 gives 20260307, so names sort by
        // date.
        QCOMPARE(ProposedArchiveName(QDate(2026, 3, 7)),
                 QDir(BackupFolder()).filePath(QStringLiteral("20260307.zip")));
    }

    void everyFileUnderItsRelativePath()
    {
        writeFile(m_home->db + QStringLiteral("/Képek/borító.jpg"), "JPEGDATA");
        writeFile(m_home->db + QStringLiteral("/Képek/régi/a.txt"), QByteArray(5000, 'a'));
        writeFile(m_home->db + QStringLiteral("/.rejtett"), "hidden");
        // A file with the journal's name must be missing from the archive: put beside the restored
        // catalogue, it could be taken for that catalogue's own journal.
        writeFile(m_home->db + QStringLiteral("/tekavo.db-journal"), "stale journal");
        // The archive inside the folder never holds itself; an old one beside it goes in as a file.
        writeFile(m_home->db + QStringLiteral("/Archiv/regi.zip"), "old");
        const QString archive = m_home->db + QStringLiteral("/Archiv/uj.zip");
        const BackupResult r = WriteBackupArchive(m_home->db, archive);
        QStringList methods;
        const auto entries = readArchive(archive, &methods);
        // The expected names stand in code point order: the dot first, then capitals, then small
        // letters. Neither the journal nor uj.zip, the archive being written, may appear.
        QCOMPARE(QStringList(entries.keys()),
                 QStringList({QStringLiteral(".rejtett"), QStringLiteral("Archiv/regi.zip"),
                              QStringLiteral("Képek/borító.jpg"), QStringLiteral("Képek/régi/a.txt"),
                              QStringLiteral("tekavo.db")}));
        // The five are .rejtett, Archiv/regi.zip, the two files under Képek and tekavo.db; folders
        // do not count as files.
        QCOMPARE(r.files, 5);
        QCOMPARE(r.bytes, QFileInfo(archive).size());
        QCOMPARE(entries.value(QStringLiteral("Képek/régi/a.txt")), QByteArray(5000, 'a'));
        // Even an entry too short to gain from it, such as the three bytes of regi.zip, has to be
        // deflated rather than stored.
        for (const QString& m : methods)
            QCOMPARE(m.toInt(), int(ZIP_CM_DEFLATE));
        // Stored names are UTF-8 and the archive is no Zip64 archive when sizes are small.
        QFile f(archive);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Entry names stand uncompressed in a zip's headers, so the UTF-8 form can be looked for
        // in the raw bytes.
        QVERIFY(bytes.contains(QStringLiteral("Képek/borító.jpg").toUtf8()));
        QVERIFY(!bytes.contains(QByteArray("PK\x06\x06", 4))); // no Zip64 end record
    }

    // Checks the archived catalogue twice: SQLite's own check shows that the file is whole, and
    // the same listing from the original and the restored folder shows that the content is equal.
    void theCatalogueIsASnapshotThatOpens()
    {
        const QString archive = m_home->dir.filePath(QStringLiteral("a.zip"));
        WriteBackupArchive(m_home->db, archive);
        const QString restored = m_home->dir.filePath(QStringLiteral("vissza"));
        extract(archive, restored);
        Store s;
        s.open(restored);
        // A sound database gives a single row with the text ok; otherwise the first row describes
        // a problem, and the comparison prints it.
        Statement check(s, QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.step());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        QByteArray before, after;
        QCOMPARE(runTekavo({QStringLiteral("--db"), m_home->db, QStringLiteral("list"),
                            QStringLiteral("--type"), QStringLiteral("1")},
                           &before),
                 0);
        QCOMPARE(runTekavo({QStringLiteral("--db"), restored, QStringLiteral("list"),
                            QStringLiteral("--type"), QStringLiteral("1")},
                           &after),
                 0);
        // Shows that the listing really holds the rows; without this, two equally empty outputs
        // would pass the comparison below.
        QVERIFY(before.contains("Árvácska"));
        QCOMPARE(after, before);
    }

    // Folder and archive are relative to the test's directory, where Data is the catalogue folder.
    // The message column is only a fragment, because the full text may also hold paths that change
    // with each run.
    void failuresLeaveNoArchive_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << QStringLiteral("nincs") << QStringLiteral("a.zip")
                                        << QStringLiteral("Nem létező adatbázis mappa");
        QTest::newRow("archive over the catalogue")
            << QStringLiteral("Data") << QStringLiteral("Data/tekavo.db") << QStringLiteral("saját fájlja");
        QTest::newRow("archive over the journal")
            << QStringLiteral("Data") << QStringLiteral("Data/tekavo.db-journal")
            << QStringLiteral("saját fájlja");
        // The path differs as text but leads to the same file, so this row fails if the names are
        // compared without being resolved.
        QTest::newRow("archive over the catalogue by another way")
            << QStringLiteral("Data") << QStringLiteral("Data/Képek/../tekavo.db")
            << QStringLiteral("saját fájlja");
        QTest::newRow("folder without a catalogue") << QStringLiteral("Data/Képek") << QStringLiteral("a.zip")
                                                    << QStringLiteral("nem tartalmaz katalógust");
        QTest::newRow("archive named as a folder")
            << QStringLiteral("Data") << QStringLiteral("Data/Képek") << QStringLiteral("egy mappa neve");
    }

    void failuresLeaveNoArchive()
    {
        QFETCH(QString, folder);
        QFETCH(QString, archive);
        QFETCH(QString, message);
        // Also creates Képek, which three rows need: as a step in the path with the two dots, as a
        // folder without a catalogue, and as an archive name already taken by a folder.
        writeFile(m_home->db + QStringLiteral("/Képek/a.txt"), "a");
        const QString target = m_home->dir.filePath(archive);
        // Keeps the catalogue's bytes from before the attempt for the last comparison. The
        // lambda's end closes the file, so no handle is open during the backup.
        const QByteArray catalogue = [&] {
            QFile f(m_home->db + QStringLiteral("/tekavo.db"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        try {
            WriteBackupArchive(m_home->dir.filePath(folder), target);
            QFAIL("no error");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // Targets under Data/ are left out because tekavo.db and Képek exist before the attempt
        // and must survive it. The journal row is covered by its own check below.
        if (!archive.startsWith(QLatin1String("Data/")))
            QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!QFileInfo::exists(BackupStagingFolder(target)));
        QVERIFY(!QFileInfo::exists(m_home->db + QStringLiteral("/tekavo.db-journal")));
        QFile f(m_home->db + QStringLiteral("/tekavo.db"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), catalogue); // the catalogue untouched
    }

    // Both missing levels, uj and mappa, must be created, and the finished archive must be the
    // only entry there, with no staging folder beside it.
    void missingArchiveFolderIsCreated()
    {
        const QString archive = m_home->dir.filePath(QStringLiteral("uj/mappa/a.zip"));
        WriteBackupArchive(m_home->db, archive);
        QCOMPARE(QStringList(readArchive(archive).keys()), QStringList{QStringLiteral("tekavo.db")});
        QCOMPARE(entriesOf(m_home->dir.filePath(QStringLiteral("uj/mappa"))),
                 QStringList{QStringLiteral("a.zip")});
    }

    // The copy of the catalogue is put together beside the archive, not in the system's
    // temporary folder (which may be small, or missing): only the archive's disk must
    // have room.
    void stagedBesideTheArchive()
    {
        const QByteArray tmp = qgetenv("TMPDIR");
        // Points the temporary folder at a path that does not exist, so a copy staged there would
        // have nowhere to go.
        qputenv("TMPDIR", m_home->dir.filePath(QStringLiteral("nincs-ilyen-mappa")).toLocal8Bit());
        const QString archive = m_home->dir.filePath(QStringLiteral("kimenet/a.zip"));
        const QString staging = BackupStagingFolder(archive);
        // The staging folder is named after the archive with a suffix added, so a later backup to
        // the same name can find what an earlier one left.
        QCOMPARE(staging, m_home->dir.filePath(QStringLiteral("kimenet/a.zip.mentes-folyamatban")));
        QStringList seen;
        BackupOptions o;
        // The staging folder is gone once the backup returns, so it has to be listed from inside
        // the run. The first listing that is not empty is kept and later calls change nothing.
        o.progress = [&](double) {
            if (seen.isEmpty())
                seen = entriesOf(staging);
        };
        try {
            WriteBackupArchive(m_home->db, archive, o);
        } catch (const BackupError& e) {
            QFAIL(qPrintable(e.message()));
        }
        // Put back before the checks, because a failing QVERIFY leaves the function at once and
        // later tests would run with the false folder.
        qputenv("TMPDIR", tmp);
        QVERIFY2(seen.contains(QStringLiteral("tekavo.db")), qPrintable(seen.join(QLatin1Char(','))));
        QCOMPARE(entriesOf(m_home->dir.filePath(QStringLiteral("kimenet"))),
                 QStringList{QStringLiteral("a.zip")});
    }

    // A backup killed midway leaves its folder beside the archive; the next backup to the
    // same name clears it, and in the end only the archive is there.
    void leftoversOfAKilledBackupAreRemoved()
    {
        // 24 << 20 is 25,165,824 bytes, filled as 6,291,456 numbers of four bytes. Random data
        // hardly compresses, which keeps the backup busy long enough to be stopped midway; the
        // fixed seed gives the same bytes in every run.
        QByteArray noise(24 << 20, Qt::Uninitialized);
        QRandomGenerator rng(7);
        rng.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        writeFile(m_home->db + QStringLiteral("/nagy.bin"), noise);
        const QString archive = m_home->dir.filePath(QStringLiteral("ki/a.zip"));
        const QString staging = BackupStagingFolder(archive);
        QProcess p;
        p.start(
            QStringLiteral(TEKAVO_BIN_DIR "/tekavo"),
            {QStringLiteral("--db"), m_home->db, QStringLiteral("backup"), QStringLiteral("--to"), archive});
        QVERIFY(p.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        // The copy's appearance in the staging folder shows that the backup is under way. Until
        // the folder exists the listing is empty and the loop goes on, for at most 20 seconds.
        while (!entriesOf(staging).contains(QStringLiteral("tekavo.db")) && p.state() == QProcess::Running &&
               clock.elapsed() < 20000)
            QThread::msleep(2);
        if (p.state() != QProcess::Running)
            QSKIP("the backup ended before it could be stopped");
        QThread::msleep(50);
        // On Unix this sends SIGKILL, which a program cannot catch, so none of its own clean-up
        // runs and the staging folder stays.
        p.kill();
        p.waitForFinished();
        QVERIFY(QFileInfo(staging).isDir()); // what the killed run left
        QVERIFY(!QFileInfo::exists(archive));

        // The same archive name gives the same staging folder, so this run meets the leftovers.
        // The count of 2, tekavo.db and nagy.bin, shows that nothing from them got into the
        // archive.
        const BackupResult r = WriteBackupArchive(m_home->db, archive);
        QCOMPARE(r.files, 2);
        QCOMPARE(entriesOf(m_home->dir.filePath(QStringLiteral("ki"))), QStringList{QStringLiteral("a.zip")});
        QCOMPARE(readArchive(archive).value(QStringLiteral("nagy.bin")), noise);
    }

    // A disk that runs full: the message names the folder and the cause, and nothing is
    // left behind. (A limit on the size of written files stands in for a small disk.)
    void fullDiskIsNamed()
    {
        const qint64 size = QFileInfo(m_home->db + QStringLiteral("/tekavo.db")).size();
        // Makes sure that the limit set below, half of this size, is still above 4096 bytes.
        QVERIFY(size > 8192);
        const QString folder = m_home->dir.filePath(QStringLiteral("kicsi"));
        const QString archive = folder + QStringLiteral("/a.zip");
        QDir().mkpath(folder);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error instead, which the backup can report.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Half the catalogue's size cannot hold its copy: with 40,960 bytes, writing would stop at
        // 20,480. Only the soft limit is lowered; the hard one stays, so the old value can be set
        // again without special rights.
        small.rlim_cur = rlim_t(size / 2);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            WriteBackupArchive(m_home->db, archive);
        } catch (const BackupError& e) {
            message = e.message();
        }
        // The limit and the signal handling belong to the whole process, so both are restored
        // before any check can leave the function. If no error was thrown, message is empty and
        // the first check fails.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY2(message.startsWith(QStringLiteral("Nincs elég szabad hely a(z) %1 mappában")
                                        .arg(QDir::toNativeSeparators(folder))),
                 qPrintable(message));
        QVERIFY(message.endsWith(QLatin1Char(')'))); // the library's own words after the sentence
        // The folder was made by the test itself, so it must still be there, but empty.
        QCOMPARE(entriesOf(folder), QStringList());
    }

    // Only regular files are archived: a FIFO or a link to a device would make the backup
    // wait for ever. Links are not followed; what was left out is said.
    void specialFilesAreLeftOut()
    {
        writeFile(m_home->db + QStringLiteral("/Képek/a.txt"), "a");
        // Opening a FIFO for reading waits until something opens it for writing, and nothing does
        // here. The link to /dev/zero made next would give data without end.
        QCOMPARE(mkfifo(QFile::encodeName(m_home->db + QStringLiteral("/cso")).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_home->db + QStringLiteral("/nulla")));
        QVERIFY(QFile::link(QStringLiteral("Képek/a.txt"), m_home->db + QStringLiteral("/link.txt")));
        // A link to a folder must be reported once, as a link, and not entered; otherwise a.txt
        // would be archived a second time under Képek2.
        QVERIFY(QFile::link(QStringLiteral("Képek"), m_home->db + QStringLiteral("/Képek2")));
        const QString archive = m_home->dir.filePath(QStringLiteral("s.zip"));
        QByteArray out, err;
        // The first backup runs as a separate program, so if it blocked on the FIFO the time limit
        // in runTekavo would end it. The direct call at the end then checks the same list in
        // leftOut.
        QCOMPARE(runTekavo({QStringLiteral("--db"), m_home->db, QStringLiteral("backup"),
                            QStringLiteral("--to"), archive},
                           &out, &err),
                 0);
        QCOMPARE(QStringList(readArchive(archive).keys()),
                 QStringList({QStringLiteral("Képek/a.txt"), QStringLiteral("tekavo.db")}));
        const QStringList expected{QStringLiteral("Képek2 (szimbolikus link)"),
                                   QStringLiteral("cso (névvel ellátott csővezeték (FIFO))"),
                                   QStringLiteral("link.txt (szimbolikus link)"),
                                   QStringLiteral("nulla (szimbolikus link)")};
        QStringList told = QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : told) {
            QVERIFY(line.startsWith(QStringLiteral("Kimaradt a mentésből (nem közönséges fájl): ")));
            // Keeps what follows the first colon and space, which is the end of the fixed
            // sentence, so the name and the kind of file remain for the comparison.
            line = line.section(QStringLiteral(": "), 1);
        }
        // Sorted because the order in which the folder is read is not part of what is tested; the
        // expected list is already in this order, with the capital K first.
        told.sort();
        QCOMPARE(told, expected);
        QStringList leftOut = WriteBackupArchive(m_home->db, archive).leftOut;
        leftOut.sort();
        QCOMPARE(leftOut, expected);
    }

    // `tekavo backup` to the backup folder: made only once there is a catalogue to archive.
    void commandLineBackupFolder()
    {
        const QString dataHome = m_home->dir.filePath(QStringLiteral("share"));
        const QString archiv = dataHome + QStringLiteral("/Tov_Tekavo/Archiv");
        QDir().mkpath(m_home->dir.filePath(QStringLiteral("ures")));
        // One folder does not exist and the other exists but is empty. Both must end with exit
        // code 1 and leave the backup folder unmade.
        for (const QString& folder : {QStringLiteral("nincs"), QStringLiteral("ures")}) {
            QByteArray err;
            QCOMPARE(
                runTekavo({QStringLiteral("--db"), m_home->dir.filePath(folder), QStringLiteral("backup")},
                          nullptr, &err, dataHome),
                1);
            QVERIFY(QString::fromUtf8(err).startsWith(QStringLiteral("Hiba az archiválás közben\n")));
            QVERIFY(!QFileInfo::exists(archiv));
        }
        // Without --to, the program chooses the folder and the dated name itself; dataHome keeps
        // this inside the test's directory.
        QCOMPARE(runTekavo({QStringLiteral("--db"), m_home->db, QStringLiteral("backup")}, nullptr, nullptr,
                           dataHome),
                 0);
        QCOMPARE(entriesOf(archiv), QStringList{QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                                QStringLiteral(".zip")});
    }

    void unreadableFileFailsAndKeepsTheOldArchive()
    {
        // Permission bits do not stop root from reading, so the failure this test needs would not
        // happen.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        const QString archive = m_home->dir.filePath(QStringLiteral("a.zip"));
        writeFile(archive, "the archive of this morning");
        writeFile(m_home->db + QStringLiteral("/titok.txt"), "x");
        // Leaves the owner only the right to write, so opening the file for reading fails although
        // it is listed in the folder.
        QFile::setPermissions(m_home->db + QStringLiteral("/titok.txt"), QFileDevice::WriteOwner);
        QVERIFY_THROWS_EXCEPTION(BackupError, WriteBackupArchive(m_home->db, archive));
        QFile f(archive);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the archive of this morning"));
        // The pattern also matches longer names that begin with a.zip, so a partly written file
        // left beside the old archive would be found.
        QCOMPARE(QDir(m_home->dir.path()).entryList({QStringLiteral("a.zip*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a.zip")});
    }

    void cancelLeavesNoFile()
    {
        writeFile(m_home->db + QStringLiteral("/nagy.bin"), QByteArray(4 << 20, 'x'));
        const QString archive = m_home->dir.filePath(QStringLiteral("a.zip"));
        std::atomic<bool> cancel{false};
        BackupOptions o;
        o.cancel = &cancel;
        // Asks for the cancel from inside the run, once more than a tenth is reported done, so
        // work has already begun. The 4 MB file gives the backup something left to do at that
        // point. A cancel reaches the caller as BackupError, like a failure.
        o.progress = [&cancel](double share) {
            if (share > 0.1)
                cancel = true;
        };
        QVERIFY_THROWS_EXCEPTION(BackupError, WriteBackupArchive(m_home->db, archive, o));
        QCOMPARE(QDir(m_home->dir.path()).entryList({QStringLiteral("a.zip*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // A writer keeps changing two rows in one transaction each, keeping their sum;
    // every archive taken meanwhile holds a whole state of the catalogue.
    void consistentWhileAnotherProgramWrites()
    {
        QProcess writer;
        writer.setProgram(QStringLiteral("/bin/bash"));
        // Each round starts the program anew and moves 7 from one price to the other in a single
        // transaction. After three rounds the prices are 121 and 179, still 300 together; a copy
        // taken between the two updates would give 307. The loop ends at the first command that
        // fails.
        writer.setArguments(
            {QStringLiteral("-c"),
             QStringLiteral(
                 "for i in $(seq 1 400); do \"%1\" --db \"%2\" sql \"BEGIN; UPDATE konyv SET ar = ar + 7 "
                 "WHERE az = 1; UPDATE konyv SET ar = ar - 7 WHERE az = 2; COMMIT\" >/dev/null || exit "
                 "1; done")
                 .arg(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), m_home->db)});
        writer.start();
        QVERIFY(writer.waitForStarted());
        int taken = 0;
        QElapsedTimer clock;
        clock.start();
        // Takes at most 40 archives and starts no new one after four seconds, so the test's length
        // does not depend on how fast the writer is.
        while (writer.state() == QProcess::Running && clock.elapsed() < 4000 && taken < 40) {
            const QString archive = m_home->dir.filePath(QStringLiteral("w%1.zip").arg(taken));
            WriteBackupArchive(m_home->db, archive);
            const QString restored = m_home->dir.filePath(QStringLiteral("w%1").arg(taken));
            extract(archive, restored);
            // Has to come before the store is opened: SQLite may use a journal it finds beside the
            // database and may make or delete one itself, so afterwards the check would say
            // nothing about the archive.
            QVERIFY(!QFileInfo::exists(restored + QStringLiteral("/tekavo.db-journal")));
            Store s;
            s.open(restored);
            Statement check(s, QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.step());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
            Statement sum(s, QStringLiteral("SELECT SUM(ar) FROM konyv"));
            QVERIFY(sum.step());
            // The prices themselves depend on the moment of the copy; only their sum is fixed, so
            // it alone can be compared.
            QCOMPARE(sum.value(0).toDouble(), 300.0);
            ++taken;
        }
        writer.kill();
        writer.waitForFinished();
        // Guards against a run that passes after looking at too few archives, or none.
        QVERIFY(taken >= 3);
    }

    void commandLine()
    {
        writeFile(m_home->db + QStringLiteral("/Képek/a.txt"), "a");
        const QString archive = m_home->dir.filePath(QStringLiteral("cli.zip"));
        QByteArray out, err;
        QCOMPARE(runTekavo({QStringLiteral("--db"), m_home->db, QStringLiteral("backup"),
                            QStringLiteral("--to"), archive},
                           &out, &err),
                 0);
        QVERIFY(out.startsWith("Mentés kész: "));
        QCOMPARE(QStringList(readArchive(archive).keys()),
                 QStringList({QStringLiteral("Képek/a.txt"), QStringLiteral("tekavo.db")}));
        // Reuses out and err, which the helper overwrites, so the error text checked below comes
        // from this run alone.
        QCOMPARE(runTekavo({QStringLiteral("--db"), m_home->dir.filePath(QStringLiteral("nincs")),
                            QStringLiteral("backup"), QStringLiteral("--to"), archive},
                           &out, &err),
                 1);
        QVERIFY(QString::fromUtf8(err).startsWith(QStringLiteral("Hiba az archiválás közben\n")));
        // A wrong option has its own exit code, apart from the 1 of a backup that failed, so a
        // script can tell the two cases apart.
        QCOMPARE(runTekavo(
                     {QStringLiteral("--db"), m_home->db, QStringLiteral("backup"), QStringLiteral("--nem")}),
                 64);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// here because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
