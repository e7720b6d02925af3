// A catalogue on a PostgreSQL server backed up and maintained: `tekavo backup`, `reindex`
// and `upgrade` given a server address, the refusal while other programs are connected,
// and what is left after a failure or a lost connection (nothing), against a private
// server that the test starts and stops itself.
#include "bench/generator.h"
#include "catalogue/core/backup.h"
#include "maint/core/maintenance.h"
#include "store/cataloguecopy.h"
#include "store/serveraddress.h"
#include "store/servermaintenance.h"
#include "store/serverstore.h"
#include "store/store.h"
#include "tests/common/archivecontent.h"
#include "tests/common/pgtestserver.h"
#include "tests/common/servertestdata.h"
#include "tests/common/tekavocli.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace tekavo;

namespace {

// What a folder holds besides "." and "..", hidden entries too.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class TestServerMaint : public QObject
{
    Q_OBJECT

    PgTestServer m_server;
    QString m_skip;
    QTemporaryDir m_work;
    QString m_source; // a generated folder catalogue
    QString m_guestPassword = randomSecret();
    int m_databases = 0;

    // A new database that holds a copy of the source catalogue.
    QString catalogueDatabase()
    {
        const QString name = QStringLiteral("kat%1").arg(++m_databases);
        m_server.createDatabase(name);
        copyCatalogue(m_source, m_server.socketAddress(name));
        return name;
    }

    QString scalar(const QString& database, const QString& sql, const QVariantList& params = {})
    {
        ServerStore s;
        s.open(address(m_server.socketAddress(database)));
        return s.scalar(sql, params);
    }

    QList<QStringList> rows(const QString& database, const QString& sql)
    {
        ServerStore s;
        s.open(address(m_server.socketAddress(database)));
        return s.rows(sql);
    }

    // Every index of the catalogue's tables with the file that holds it: a rebuilt index
    // gets a new file, a rolled back rebuild leaves them all as they were.
    QMap<QString, QString> indexFiles(const QString& database)
    {
        QMap<QString, QString> out;
        for (const QStringList& r :
             rows(database,
                  QStringLiteral("SELECT c.relname, c.relfilenode FROM pg_index i JOIN pg_class c ON "
                                 "c.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid JOIN "
                                 "pg_namespace n ON n.oid = t.relnamespace WHERE n.nspname = "
                                 "'public'")))
            out.insert(r.value(0), r.value(1));
        return out;
    }

    QStringList columns(const QString& database, const QString& table)
    {
        QStringList out;
        ServerStore s;
        s.open(address(m_server.socketAddress(database)));
        for (const QStringList& r :
             s.rows(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                   "WHERE table_schema = 'public' AND table_name = $1 "
                                   "ORDER BY 1"),
                    {table}))
            out << r.value(0);
        return out;
    }

    // Ends the server process of the other catalogue connection to the database and
    // waits until it is gone, so that its next statement finds the connection lost.
    void terminateOthers(const QString& database)
    {
        ServerStore killer;
        killer.open(address(m_server.socketAddress(database)));
        const QList<QStringList> pids = killer.rows(
            QStringLiteral(
                "SELECT pid FROM pg_stat_activity WHERE datname = $1 AND pid <> pg_backend_pid() AND "
                "application_name LIKE 'Tov\\_Tekavo%'"),
            {database});
        QCOMPARE(pids.size(), 1);
        QCOMPARE(killer.scalar(QStringLiteral("SELECT pg_terminate_backend($1)"), {pids.first().value(0)}),
                 QStringLiteral("t"));
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() &&
               killer.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1"),
                             {pids.first().value(0)}) != QLatin1String("0"))
            QThread::msleep(20);
    }

    void prepare()
    {
        m_server.admin(QStringLiteral("CREATE ROLE vendeg LOGIN PASSWORD '%1'").arg(m_guestPassword));
        const QString passFile = m_work.filePath(QStringLiteral("pgpass"));
        QFile pass(passFile);
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write(
            QStringLiteral("127.0.0.1:%1:*:vendeg:%2\n").arg(m_server.port()).arg(m_guestPassword).toUtf8());
        pass.close();
        QFile::setPermissions(passFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
        m_source = m_work.filePath(QStringLiteral("Forras"));
        Store::createCatalogue(m_source);
        Store s;
        s.open(m_source);
        GeneratorOptions opt;
        opt.items = 400;
        generateCatalogue(s, opt);
        s.exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, szerzo, ar, polcon, datum) VALUES "
                              "(5001, 1, 'Tab\tés\núj sor', 'C:\\Dok\\ő', -12.5, 1, '2024-02-29')"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_work.isValid());
        m_skip = m_server.start();
        if (!m_skip.isEmpty())
            return;
        try {
            prepare();
        } catch (const StoreError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void cleanupTestCase() { m_server.stop(); }

    // The connections of the programs carry their name for the server's list.
    void applicationName()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        // A database of its own: no connection of an earlier step is still leaving it.
        const QString db = QStringLiteral("nevek");
        m_server.createDatabase(db);
        ServerStore s;
        s.open(address(m_server.socketAddress(db)));
        QCOMPARE(s.scalar(QStringLiteral("SHOW application_name")),
                 QStringLiteral("Tov_Tekavo test_servermaint"));
        QCOMPARE(s.otherCatalogueConnections(), 0);
        ServerStore other;
        other.open(address(m_server.socketAddress(db)));
        QCOMPARE(s.otherCatalogueConnections(), 1);
        // Another client (a query tool) is not a catalogue program.
        other.exec(QStringLiteral("SET application_name = 'psql'"));
        QCOMPARE(s.otherCatalogueConnections(), 0);
    }

    // The archive of a server catalogue restores into a folder: the same tables and rows
    // as on the server, and the program opens it.
    void backupRestores()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString db = catalogueDatabase();
        const QString server = m_server.socketAddress(db);
        // Changed on the server after the copy: the backup is of the server, not of the source.
        m_server.admin(QStringLiteral("UPDATE konyv SET cim = 'Szerveren írt „cím”' WHERE az = 5001; "
                                      "DELETE FROM kiado WHERE kiado = (SELECT min(kiado) FROM kiado); "
                                      "INSERT INTO szerzo (szerzo_nev) VALUES ('Új Ödön')"),
                       db);
        const QString archive = m_work.filePath(QStringLiteral("Mentes/ujmappa/szerver.zip"));
        TekavoCli cli;
        QCOMPARE(cli.run({"--db", server, "backup", "--to", archive}), 0);
        const QString out = QString::fromUtf8(cli.out);
        QVERIFY2(out.startsWith(QStringLiteral("Mentés kész: ")), qPrintable(out + cli.err));
        QVERIFY2(out.contains(QStringLiteral("csatolt dokumentumok")) && out.contains(QStringLiteral("Html")),
                 qPrintable(out));
        QCOMPARE(entries(QFileInfo(archive).absolutePath()), QStringList{QStringLiteral("szerver.zip")});

        const QMap<QString, QByteArray> files = readArchive(archive);
        QCOMPARE(files.keys(), QStringList{catalogueFileName()});
        const QString restored = m_work.filePath(QStringLiteral("Visszaallitott"));
        QVERIFY(QDir().mkpath(restored));
        {
            QFile f(QDir(restored).filePath(catalogueFileName()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(files.value(catalogueFileName()));
        }
        // Every table: the server's row count, and the rows as the server holds them
        // (read back through a copy of its own).
        const QString direct = m_work.filePath(QStringLiteral("KozvetlenMasolat"));
        copyCatalogue(server, direct);
        const QMap<QString, TableRows> got = folderContent(restored);
        const QMap<QString, TableRows> expected = folderContent(direct);
        for (const TableDef& t : catalogueSchema()) {
            QCOMPARE(got.value(t.name).size(),
                     scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(ServerStore::quoteName(t.name)))
                         .toInt());
            QCOMPARE(got.value(t.name), expected.value(t.name));
        }
        QVERIFY(got.value(QStringLiteral("konyv")).size() > 400);
        {
            Store s;
            s.open(restored);
            Statement q(s, QStringLiteral("SELECT cim, szerzo FROM konyv WHERE az = 5001"));
            QVERIFY(q.step());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Szerveren írt „cím”"));
            QCOMPARE(q.value(1).toString(), QStringLiteral("C:\\Dok\\ő"));
        }
        QCOMPARE(folderContent(m_source).value(QStringLiteral("kiado")).size(),
                 got.value(QStringLiteral("kiado")).size() + 1);
        // The restored folder is a catalogue the command line reads.
        QCOMPARE(cli.run({"--db", restored, "list", "--type", "1"}), 0);
        QVERIFY(cli.out.contains("Szerveren"));
    }

    // The archive holds one state of the server: what others write while it is read is
    // not in it, what they delete meanwhile still is.
    void backupIsOneSnapshot()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString db = catalogueDatabase();
        const qint64 items = scalar(db, QStringLiteral("SELECT count(*) FROM konyv")).toLongLong();
        const qint64 publishers = scalar(db, QStringLiteral("SELECT count(*) FROM kiado")).toLongLong();
        const QString archive = m_work.filePath(QStringLiteral("pillanat.zip"));
        BackupOptions options;
        QList<double> shares;
        options.progress = [&](double share) {
            if (shares.isEmpty()) // after the first table was read
                m_server.admin(QStringLiteral("INSERT INTO konyv (tipus, cim) VALUES (1, 'Közben'); DELETE "
                                              "FROM kiado; DELETE FROM konyv WHERE az = 5001"),
                               db);
            shares << share;
        };
        try {
            WriteServerBackupArchive(m_server.socketAddress(db), archive, options);
        } catch (const BackupError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(!shares.isEmpty());
        QVERIFY(std::is_sorted(shares.cbegin(), shares.cend()));
        QVERIFY(shares.last() <= 1.0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM kiado")), QStringLiteral("0"));
        const QString restored = m_work.filePath(QStringLiteral("Pillanat"));
        QVERIFY(QDir().mkpath(restored));
        QFile f(QDir(restored).filePath(catalogueFileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(readArchive(archive).value(catalogueFileName()));
        f.close();
        const QMap<QString, TableRows> got = folderContent(restored);
        QCOMPARE(got.value(QStringLiteral("konyv")).size(), items);
        QCOMPARE(got.value(QStringLiteral("kiado")).size(), publishers);
    }

    // A backup that cannot be made leaves no archive and no folder of its own, and an
    // older archive of the same name as it was.
    void backupFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreachable") << "unreachable"
                                     << "Nem érhető el a kiszolgáló";
        QTest::newRow("wrong password") << "wrong password"
                                        << "nem fogadta el a bejelentkezést";
        QTest::newRow("no rights") << "no rights"
                                   << "Nincs joga a(z) vendeg felhasználónak";
        QTest::newRow("no catalogue") << "no catalogue"
                                      << "nem tartalmaz katalógust";
        QTest::newRow("no such database") << "no database"
                                          << "Nincs nincs_ilyen nevű adatbázis";
    }

    void backupFailures()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString server;
        if (kind == QLatin1String("unreachable")) {
            QTcpServer probe; // a port where nothing listens
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 port = probe.serverPort();
            probe.close();
            server = QStringLiteral("postgresql://vendeg@127.0.0.1:%1/kat?sslmode=disable&connect_timeout=5")
                         .arg(port);
        } else if (kind == QLatin1String("wrong password")) {
            QFile other(m_work.filePath(QStringLiteral("rossz-pgpass")));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write(QStringLiteral("127.0.0.1:%1:*:vendeg:rossz\n").arg(m_server.port()).toUtf8());
            other.close();
            other.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            server = m_server.tcpAddress(catalogueDatabase(), QStringLiteral("vendeg"));
        } else if (kind == QLatin1String("no rights")) {
            server = m_server.tcpAddress(catalogueDatabase(), QStringLiteral("vendeg"));
        } else if (kind == QLatin1String("no catalogue")) {
            const QString name = QStringLiteral("ures%1").arg(++m_databases);
            m_server.createDatabase(name);
            server = m_server.socketAddress(name);
        } else {
            server = m_server.socketAddress(QStringLiteral("nincs_ilyen"));
        }
        const QString folder = m_work.filePath(QStringLiteral("Hibas-") + kind);
        QVERIFY(QDir().mkpath(folder));
        const QString archive = QDir(folder).filePath(QStringLiteral("regi.zip"));
        {
            QFile old(archive);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("régi mentés");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (kind == QLatin1String("wrong password"))
            env.insert(QStringLiteral("PGPASSFILE"), m_work.filePath(QStringLiteral("rossz-pgpass")));
        TekavoCli cli;
        QCOMPARE(cli.run({"--db", server, "backup", "--to", archive}, env), 1);
        const QString err = QString::fromUtf8(cli.err);
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("nem készült el")), qPrintable(err));
        QVERIFY(!err.contains(m_guestPassword));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("regi.zip")});
        QFile old(archive);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("régi mentés"));
    }

    // Stopped half way, by the connection lost (the server's administrator ends it) or by
    // a cancel: no archive, no folder of its own, the message says what happened.
    void backupStopped_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection ended") << false << "Megszakadt a kapcsolat";
        QTest::newRow("cancelled") << true << "A mentés megszakítva.";
    }

    void backupStopped()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(bool, cancel);
        QFETCH(QString, message);
        const QString db = catalogueDatabase();
        const QString folder =
            m_work.filePath(cancel ? QStringLiteral("Megszakitva") : QStringLiteral("Megszakadt"));
        const QString archive = QDir(folder).filePath(QStringLiteral("m.zip"));
        BackupOptions options;
        std::atomic<bool> stop{false};
        options.cancel = &stop;
        int calls = 0;
        options.progress = [&](double) {
            // After the first table was read.
            if (++calls == 1) {
                if (cancel)
                    stop = true;
                else
                    terminateOthers(db);
            }
        };
        try {
            WriteServerBackupArchive(m_server.socketAddress(db), archive, options);
            QFAIL("the backup went through");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(calls, 1);
        QCOMPARE(entries(folder), QStringList());
    }

    // `tekavo backup` stopped while it reads the server (it waits for a table another client
    // holds): killed, it leaves no archive, and the next backup to the same name clears
    // what it left; its connection ended by the server's administrator, it says so and
    // leaves nothing.
    void backupInterrupted_data()
    {
        QTest::addColumn<bool>("killProgram");
        QTest::newRow("program killed") << true;
        QTest::newRow("connection ended") << false;
    }

    void backupInterrupted()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(bool, killProgram);
        const QString db = catalogueDatabase();
        const QString server = m_server.socketAddress(db);
        const QString folder =
            m_work.filePath(killProgram ? QStringLiteral("Megolve") : QStringLiteral("Leallitva"));
        const QString archive = QDir(folder).filePath(QStringLiteral("m.zip"));
        ServerStore holder, watcher;
        holder.open(address(server));
        holder.exec(QStringLiteral("SET application_name = 'psql'"));
        holder.begin();
        holder.exec(QStringLiteral("LOCK TABLE konyv IN ACCESS EXCLUSIVE MODE"));
        watcher.open(address(server));
        QProcess backup;
        backup.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", server, "backup", "--to", archive});
        QString pid;
        QDeadlineTimer deadline(20000);
        while (pid.isEmpty() && !deadline.hasExpired()) {
            pid =
                watcher.scalar(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = $1 AND "
                                              "application_name = 'Tov_Tekavo tekavo' AND wait_event_type = "
                                              "'Lock'"),
                               {db});
            if (pid.isEmpty())
                QThread::msleep(20);
        }
        QVERIFY2(!pid.isEmpty(), "the backup did not reach the held table");
        if (killProgram) {
            backup.kill();
            QVERIFY(backup.waitForFinished(10000));
        } else {
            QCOMPARE(watcher.scalar(QStringLiteral("SELECT pg_terminate_backend($1)"), {pid}),
                     QStringLiteral("t"));
            QVERIFY(backup.waitForFinished(20000));
            QCOMPARE(backup.exitCode(), 1);
            const QString err = QString::fromUtf8(backup.readAllStandardError());
            QVERIFY2(err.contains(QStringLiteral("Megszakadt a kapcsolat")), qPrintable(err));
            QVERIFY2(err.contains(QStringLiteral("nem készült el")), qPrintable(err));
        }
        holder.rollback();
        QVERIFY(!QFileInfo::exists(archive));
        const QStringList left = entries(folder);
        if (killProgram) {
            QCOMPARE(left, QStringList{QStringLiteral("m.zip.mentes-folyamatban")});
            TekavoCli cli;
            QCOMPARE(cli.run({"--db", server, "backup", "--to", archive}), 0);
            QCOMPARE(entries(folder), QStringList{QStringLiteral("m.zip")});
            QCOMPARE(readArchive(archive).keys(), QStringList{catalogueFileName()});
        } else {
            QCOMPARE(left, QStringList());
        }
    }

    // The rebuild makes the schema's secondary indexes anew (another index of a table
    // goes, a missing one comes back) and the keys' too, in one run.
    void reindex()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString db = catalogueDatabase();
        const QMap<QString, QString> before = indexFiles(db);
        m_server.admin(QStringLiteral("DROP INDEX konyv_idx_cim; CREATE INDEX sajat ON konyv (szerzo, cim)"),
                       db);
        TekavoCli cli;
        QCOMPARE(cli.run({"--db", m_server.socketAddress(db), "reindex"}), 0);
        const QString out = QString::fromUtf8(cli.out);
        QVERIFY2(out.contains(QStringLiteral("Index készítés: konyv")), qPrintable(out + cli.err));
        QVERIFY2(out.contains(QStringLiteral("Indexek újraépítése kész.")), qPrintable(out));
        const QMap<QString, QString> after = indexFiles(db);
        QCOMPARE(after.keys(), before.keys()); // the schema's, and the keys'
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            QVERIFY2(it.value() != before.value(it.key()), qPrintable(it.key()));
        // A table's data is as it was; queries use the rebuilt index.
        QCOMPARE(scalar(db, QStringLiteral("SELECT cim FROM konyv WHERE az = 5001")),
                 QStringLiteral("Tab\tés\núj sor"));
    }

    // A catalogue made by the copy is current: the upgrade says so and changes nothing.
    // One that lacks tables and fields gets them, filled as the folder upgrade fills them.
    void upgrade()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString db = catalogueDatabase();
        const QString server = m_server.socketAddress(db);
        const QMap<QString, QString> indexes = indexFiles(db);
        const QStringList itemFields = columns(db, QStringLiteral("konyv"));
        TekavoCli cli;
        QCOMPARE(cli.run({"--db", server, "upgrade"}), 0);
        QVERIFY2(cli.out.contains("már a mostani változatú, nincs mit frissíteni"), cli.out + cli.err);
        QCOMPARE(indexFiles(db), indexes);
        QCOMPARE(columns(db, QStringLiteral("konyv")), itemFields);

        m_server.admin(
            QStringLiteral("ALTER TABLE konyv DROP COLUMN sorszam, DROP COLUMN kiado_nev, DROP COLUMN "
                           "torolve, DROP COLUMN ar; DROP TABLE polc; DROP TABLE beallit"),
            db);
        const qint64 types = scalar(db, QStringLiteral("SELECT count(*) FROM tipus")).toLongLong();
        QCOMPARE(cli.run({"--db", server, "upgrade"}), 0);
        const QString out = QString::fromUtf8(cli.out);
        QVERIFY2(out.contains(QStringLiteral("Verzióváltás kész")), qPrintable(out + cli.err));
        QVERIFY2(out.contains(QStringLiteral("Pótolva: mező konyv.sorszam")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Pótolva: tábla polc")), qPrintable(out));
        QCOMPARE(columns(db, QStringLiteral("konyv")), itemFields);
        QCOMPARE(indexFiles(db).keys(), indexes.keys());
        // The running numbers in key order; the names from their lookup; the defaults.
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT count(*) FROM (SELECT sorszam, row_number() OVER (ORDER BY "
                                      "az) AS n FROM konyv) x WHERE sorszam IS DISTINCT FROM n")),
            QStringLiteral("0"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM konyv k LEFT JOIN kiado l ON l.kiado = "
                                           "k.kiado WHERE k.kiado_nev IS DISTINCT FROM l.kiado_nev")),
                 QStringLiteral("0"));
        QVERIFY(scalar(db, QStringLiteral("SELECT count(*) FROM konyv WHERE kiado_nev IS NOT NULL")).toInt() >
                0);
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT count(*) FROM konyv WHERE torolve IS DISTINCT FROM 'N' OR ar "
                                      "IS DISTINCT FROM 0")),
            QStringLiteral("0"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT leltszam || ' ' || leltszammaszk FROM beallit")),
                 QStringLiteral("0 0000000"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM tipus")).toLongLong(), types + 1);
        QCOMPARE(scalar(db, QStringLiteral("SELECT collation_name FROM information_schema.columns WHERE "
                                           "table_name = 'polc' AND column_name = 'polc_nev'")),
                 QStringLiteral("hu-HU-x-icu"));
        // A second run finds it current.
        QCOMPARE(cli.run({"--db", server, "upgrade"}), 0);
        QVERIFY(cli.out.contains("nincs mit frissíteni"));
        // The upgraded catalogue copies into a folder as a whole.
        copyCatalogue(server, m_work.filePath(QStringLiteral("Frissitett")));
    }

    // While another program of the catalogue is connected the maintenance is refused with
    // the folder's message and changes nothing; a query tool does not count; a table
    // another client holds gives up after a while instead of waiting for ever.
    void refusedWhileInUse_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("asGuest"); // run by a role other than the connected program's
        QTest::newRow("reindex") << "reindex" << false;
        QTest::newRow("upgrade") << "upgrade" << false;
        QTest::newRow("reindex, other role") << "reindex" << true;
    }

    void refusedWhileInUse()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(QString, command);
        QFETCH(bool, asGuest);
        const QString db = catalogueDatabase();
        m_server.admin(QStringLiteral("ALTER TABLE konyv DROP COLUMN szoveg"), db);
        const QString server =
            asGuest ? m_server.tcpAddress(db, QStringLiteral("vendeg")) : m_server.socketAddress(db);
        const QMap<QString, QString> indexes = indexFiles(db);
        const QStringList itemFields = columns(db, QStringLiteral("konyv"));
        TekavoCli cli;
        {
            ServerStore first, second;
            first.open(address(m_server.socketAddress(db)));
            second.open(address(m_server.socketAddress(db)));
            // The test's own short connections of a moment ago have left the list.
            QDeadlineTimer deadline(10000);
            while (first.otherCatalogueConnections() != 1 && !deadline.hasExpired())
                QThread::msleep(20);
            QCOMPARE(cli.run({"--db", server, command}), 1);
            QVERIFY2(QString::fromUtf8(cli.err).contains(
                         QStringLiteral("Az adatbázist jelenleg 2 gépen / programban használják")),
                     cli.err.constData());
            QCOMPARE(indexFiles(db), indexes);
            QCOMPARE(columns(db, QStringLiteral("konyv")), itemFields);
            if (asGuest)
                return;
            // A query tool that holds a table: the run gives up and rolls back.
            second.close();
            first.exec(QStringLiteral("SET application_name = 'psql'"));
            first.begin();
            first.exec(QStringLiteral("LOCK TABLE konyv IN ACCESS SHARE MODE"));
            QCOMPARE(cli.run({"--db", server, command}), 1);
            QVERIFY2(QString::fromUtf8(cli.err).contains(QStringLiteral("másik program foglalja")),
                     cli.err.constData());
            QVERIFY2(QString::fromUtf8(cli.err).contains(QStringLiteral("nem változott")),
                     cli.err.constData());
            QCOMPARE(indexFiles(db), indexes);
            QCOMPARE(columns(db, QStringLiteral("konyv")), itemFields);
        }
        QCOMPARE(cli.run({"--db", server, command}), 0);
        QCOMPARE(columns(db, QStringLiteral("konyv")).size(),
                 itemFields.size() + (command == "upgrade" ? 1 : 0));
    }

    // `tekavo reindex` or `upgrade` killed half way (here while it waits for a table a
    // query tool holds, with some tables done): the server rolls its transaction back.
    void maintenanceKilled_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("reindex") << "reindex";
        QTest::newRow("upgrade") << "upgrade";
    }

    void maintenanceKilled()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(QString, command);
        const QString db = catalogueDatabase();
        const QString server = m_server.socketAddress(db);
        const bool upgrade = command == QLatin1String("upgrade");
        if (upgrade) // something to do before it reaches the item table
            m_server.admin(QStringLiteral("ALTER TABLE konyv DROP COLUMN szoveg; DROP TABLE polc"), db);
        const QMap<QString, QString> indexes = indexFiles(db);
        const QStringList itemFields = columns(db, QStringLiteral("konyv"));
        ServerStore holder, watcher;
        holder.open(address(server));
        holder.exec(QStringLiteral("SET application_name = 'psql'"));
        holder.begin();
        holder.exec(QStringLiteral("LOCK TABLE konyv IN ACCESS SHARE MODE"));
        watcher.open(address(server));
        watcher.exec(QStringLiteral("SET application_name = 'psql'"));
        QProcess run;
        run.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", server, command});
        QString pid;
        QDeadlineTimer deadline(20000);
        while (pid.isEmpty() && !deadline.hasExpired()) {
            pid =
                watcher.scalar(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = $1 AND "
                                              "application_name = 'Tov_Tekavo tekavo' AND wait_event_type = "
                                              "'Lock'"),
                               {db});
            if (pid.isEmpty())
                QThread::msleep(20);
        }
        QVERIFY2(!pid.isEmpty(), "the run did not reach the held table");
        run.kill();
        QVERIFY(run.waitForFinished(10000));
        holder.rollback();
        // Its server process ends once it finds its program gone.
        deadline.setRemainingTime(10000);
        while (!deadline.hasExpired() &&
               watcher.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1"),
                              {pid}) != QLatin1String("0"))
            QThread::msleep(20);
        QCOMPARE(indexFiles(db), indexes);
        QCOMPARE(columns(db, QStringLiteral("konyv")), itemFields);
        QCOMPARE(rows(db, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public'"))
                     .contains(QStringList{QStringLiteral("polc")}),
                 !upgrade);
    }

    // What the user is told when the maintenance cannot run; nothing changes then.
    void maintenanceErrors_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("reindex, unreachable") << "reindex"
                                              << "unreachable" << 1 << "Nem érhető el a kiszolgáló";
        QTest::newRow("reindex, no rights") << "reindex"
                                            << "no rights" << 1 << "Nincs joga a(z) vendeg felhasználónak";
        QTest::newRow("upgrade, no rights") << "upgrade"
                                            << "no rights" << 1 << "Nincs joga a(z) vendeg felhasználónak";
        QTest::newRow("reindex, no catalogue") << "reindex"
                                               << "no catalogue" << 2 << "nem tartalmaz katalógust";
        QTest::newRow("upgrade, no catalogue") << "upgrade"
                                               << "no catalogue" << 2 << "nem tartalmaz katalógust";
        QTest::newRow("reindex, wrong use") << "reindex"
                                            << "argument" << 64 << "ismeretlen argumentum: --force";
        QTest::newRow("upgrade, password in the address") << "upgrade"
                                                          << "password" << 64 << "jelszót";
    }

    void maintenanceErrors()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QString db, server;
        QStringList extra;
        if (kind == QLatin1String("unreachable")) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 port = probe.serverPort();
            probe.close();
            server = QStringLiteral("postgresql://vendeg@127.0.0.1:%1/kat?sslmode=disable&connect_timeout=5")
                         .arg(port);
        } else if (kind == QLatin1String("no rights")) {
            db = catalogueDatabase();
            // The guest may read the catalogue, but owns none of it.
            m_server.admin(
                QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO vendeg; ALTER TABLE "
                               "konyv DROP COLUMN szoveg"),
                db);
            server = m_server.tcpAddress(db, QStringLiteral("vendeg"));
        } else if (kind == QLatin1String("no catalogue")) {
            db = QStringLiteral("ures%1").arg(++m_databases);
            m_server.createDatabase(db);
            server = m_server.socketAddress(db);
        } else if (kind == QLatin1String("argument")) {
            db = catalogueDatabase();
            server = m_server.socketAddress(db);
            extra << QStringLiteral("--force");
        } else {
            server = QStringLiteral("postgresql://anna:Titok99@127.0.0.1/kat");
        }
        const QMap<QString, QString> indexes = db.isEmpty() ? QMap<QString, QString>() : indexFiles(db);
        const QStringList itemFields = db.isEmpty() ? QStringList() : columns(db, QStringLiteral("konyv"));
        TekavoCli cli;
        QCOMPARE(cli.run(QStringList{"--db", server, command} + extra), exitCode);
        const QString err = QString::fromUtf8(cli.err);
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(!err.contains(m_guestPassword) && !err.contains(QLatin1String("Titok99")));
        if (!db.isEmpty()) {
            QCOMPARE(indexFiles(db), indexes);
            QCOMPARE(columns(db, QStringLiteral("konyv")), itemFields);
        }
    }

    // The connection lost in the middle of a run (the server's administrator ends it):
    // what the run had done is rolled back by the server.
    void maintenanceLosesConnection_data()
    {
        QTest::addColumn<bool>("rebuild");
        QTest::newRow("reindex") << true;
        QTest::newRow("upgrade") << false;
    }

    void maintenanceLosesConnection()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(bool, rebuild);
        const QString db = catalogueDatabase();
        if (!rebuild)
            m_server.admin(QStringLiteral("DROP TABLE polc"), db);
        const QMap<QString, QString> indexes = indexFiles(db);
        int steps = 0;
        const ServerMaintenanceStep step = [&](const QString&) {
            // After the first table (or the first step) was done inside the transaction.
            if (++steps == 2)
                terminateOthers(db);
        };
        try {
            if (rebuild)
                rebuildServerIndexes(address(m_server.socketAddress(db)), step);
            else
                upgradeServerCatalogue(address(m_server.socketAddress(db)), step);
            QFAIL("the run went through");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Megszakadt a kapcsolat")), qPrintable(e.message()));
        }
        QCOMPARE(steps, 2);
        QCOMPARE(indexFiles(db), indexes);
        QCOMPARE(rows(db, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public'"))
                     .contains(QStringList{QStringLiteral("polc")}),
                 rebuild);
    }
};

QTEST_GUILESS_MAIN(TestServerMaint)
#include "test_servermaint.moc"
