// Catalogues on a PostgreSQL server: the server address, the schema made on the server,
// and the copy between folders and servers (core and `tekavo copy`), against a private
// server that the test starts and stops itself.
#include "bench/generator.h"
#include "store/cataloguecopy.h"
#include "store/serveraddress.h"
#include "store/serverstore.h"
#include "store/store.h"
#include "tests/common/pgtestserver.h"
#include "tests/common/servertestdata.h"
#include "tests/common/tekavocli.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tekavo;

// A copy that has to go through: its failure fails the test with the store's message.
#define COPY_OR_FAIL(from, to)                                                                               \
    do {                                                                                                     \
        try {                                                                                                \
            copyCatalogue(from, to);                                                                         \
        } catch (const StoreError& e) {                                                                      \
            QFAIL(qPrintable(e.message()));                                                                  \
        }                                                                                                    \
    } while (false)

class TestServerCopy : public QObject
{
    Q_OBJECT

    PgTestServer m_server;
    QString m_skip;
    QTemporaryDir m_work;
    QString m_source;       // a generated catalogue with awkward values
    QString m_readDatabase; // a copy of it on the server that the reading commands share
    // Passwords made up for this run only; the roles that log in over TCP use them.
    QString m_guestPassword = randomSecret();
    QString m_otherPassword = randomSecret();
    int m_databases = 0;

    QString newDatabase()
    {
        const QString name = QStringLiteral("kat%1").arg(++m_databases);
        m_server.createDatabase(name);
        return name;
    }

    QStringList serverTables(const QString& database)
    {
        ServerStore s;
        s.open(address(m_server.socketAddress(database)));
        return s.tables();
    }

    QString serverScalar(const QString& database, const QString& sql)
    {
        ServerStore s;
        s.open(address(m_server.socketAddress(database)));
        return s.scalar(sql);
    }

    // The source catalogue: generated items and lookups, and rows with what a text
    // format could trip over (tabs, line ends, backslashes, COPY's end mark, nulls).
    void makeSource()
    {
        m_source = m_work.filePath(QStringLiteral("Forras"));
        Store::createCatalogue(m_source);
        Store s;
        s.open(m_source);
        GeneratorOptions opt;
        opt.items = 300;
        generateCatalogue(s, opt);
        Statement item(
            s, QStringLiteral("INSERT INTO konyv (az, tipus, cim, szerzo, ar, polcon, datum, torolve) "
                              "VALUES (?1, 1, ?2, ?3, ?4, ?5, ?6, ?7)"));
        const QList<QVariantList> items = {
            {1001, QStringLiteral("\\."), QStringLiteral("Tab\tés\núj sor\r\nvége"), 0.1, true,
             QDate(2024, 2, 29), QStringLiteral("I")},
            {1002, QStringLiteral("\\N"), QStringLiteral("C:\\Dok\\a"), -1234.5678, false, QVariant(),
             QVariant()},
            {1003, QStringLiteral("„Idéző” 'aposztróf' ő ű"), QVariant(), QVariant(), QVariant(),
             QDate(1900, 1, 1), QString()},
        };
        for (const QVariantList& v : items) {
            for (int i = 0; i < v.size(); ++i)
                item.bind(i + 1, v.at(i));
            item.step();
            item.reset();
        }
        s.exec(QStringLiteral("INSERT INTO megj (konyv, doknev, doknev_rovid, datum) VALUES "
                              "(1001, 'C:\\Dok\\a\tb.pdf', NULL, '2024-02-29'), (1001, 'ő.txt', 'ő', NULL)"));
        s.exec(
            QStringLiteral("INSERT INTO programok (programok, programok_nev, link, ingyenes, leiras) VALUES "
                           "(7, 'Prg', 'http://x', 'I', 'első sor\r\nmásodik')"));
    }

    // Roles for the login and rights cases; the passwords reach libpq only through
    // the password file, as the user's would. Then the source catalogue.
    void prepareServer()
    {
        m_server.admin(QStringLiteral("CREATE ROLE vendeg LOGIN PASSWORD '%1'").arg(m_guestPassword));
        m_server.admin(QStringLiteral("CREATE ROLE tevedo LOGIN PASSWORD '%1'").arg(m_otherPassword));
        m_server.admin(QStringLiteral("CREATE ROLE jelszotlan LOGIN PASSWORD '%1'").arg(randomSecret()));
        const QString passFile = m_work.filePath(QStringLiteral("pgpass"));
        QFile pass(passFile);
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write(QStringLiteral("127.0.0.1:%1:*:vendeg:%2\n127.0.0.1:%1:*:tevedo:rossz%3\n")
                       .arg(m_server.port())
                       .arg(m_guestPassword, randomSecret())
                       .toUtf8());
        pass.close();
        QFile::setPermissions(passFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
        makeSource();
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
            prepareServer();
        } catch (const StoreError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void cleanupTestCase() { m_server.stop(); }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mistake"); // part of the message; empty: a right address
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("socket");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("sslMode");

        QTest::newRow("full") << "postgresql://anna@db.example.hu:5433/katalogus?sslmode=require"
                              << ""
                              << "anna"
                              << "db.example.hu"
                              << "" << 5433 << "katalogus"
                              << "require";
        QTest::newRow("short scheme, no port") << "postgres://anna@gep/kat"
                                               << ""
                                               << "anna"
                                               << "gep"
                                               << "" << 0 << "kat"
                                               << "";
        QTest::newRow("socket folder") << "postgresql://anna@/kat?host=/run/postgresql"
                                       << ""
                                       << "anna"
                                       << ""
                                       << "/run/postgresql" << 0 << "kat"
                                       << "";
        QTest::newRow("ipv6") << "postgresql://anna@[::1]:5432/kat?sslmode=disable"
                              << ""
                              << "anna"
                              << "::1"
                              << "" << 5432 << "kat"
                              << "disable";
        QTest::newRow("percent-encoded") << "postgresql://kov%C3%A1cs@gep/k%C3%B6nyvt%C3%A1r"
                                         << "" << QStringLiteral("kovács") << "gep"
                                         << "" << 0 << QStringLiteral("könyvtár") << "";
        QTest::newRow("no user") << "postgresql://gep/kat"
                                 << ""
                                 << ""
                                 << "gep"
                                 << "" << 0 << "kat"
                                 << "";
        QTest::newRow("password") << "postgresql://anna:Titok99@gep/kat"
                                  << "jelszót"
                                  << ""
                                  << ""
                                  << "" << 0 << ""
                                  << "";
        QTest::newRow("empty password") << "postgresql://anna:@gep/kat"
                                        << "jelszót"
                                        << ""
                                        << ""
                                        << "" << 0 << ""
                                        << "";
        QTest::newRow("password, malformed") << "postgresql://anna:Titok99@[gep/kat"
                                             << "jelszót"
                                             << ""
                                             << ""
                                             << "" << 0 << ""
                                             << "";
        QTest::newRow("password parameter") << "postgresql://anna@gep/kat?password=Titok99"
                                            << "jelszót"
                                            << ""
                                            << ""
                                            << "" << 0 << ""
                                            << "";
        QTest::newRow("no database") << "postgresql://anna@gep:5432/"
                                     << "adatbázis neve"
                                     << ""
                                     << ""
                                     << "" << 0 << ""
                                     << "";
        QTest::newRow("port out of range") << "postgresql://anna@gep:99999/kat"
                                           << "port"
                                           << ""
                                           << ""
                                           << "" << 0 << ""
                                           << "";
        QTest::newRow("port not a number") << "postgresql://anna@gep:x/kat"
                                           << "port"
                                           << ""
                                           << ""
                                           << "" << 0 << ""
                                           << "";
        QTest::newRow("unknown sslmode") << "postgresql://anna@gep/kat?sslmode=talan"
                                         << "sslmode"
                                         << ""
                                         << ""
                                         << "" << 0 << ""
                                         << "";
        QTest::newRow("relative socket folder") << "postgresql://anna@/kat?host=run/pg"
                                                << "socket mappája"
                                                << ""
                                                << ""
                                                << "" << 0 << ""
                                                << "";
        QTest::newRow("service with blanks") << "postgresql://gep/kat?service=a b"
                                             << "service="
                                             << ""
                                             << ""
                                             << "" << 0 << ""
                                             << "";
        QTest::newRow("unknown parameter") << "postgresql://anna@gep/kat?options=-cfoo"
                                           << "Ismeretlen paraméter"
                                           << ""
                                           << ""
                                           << "" << 0 << ""
                                           << "";
        QTest::newRow("host and socket") << "postgresql://anna@gep/kat?host=/tmp"
                                         << "együtt nem"
                                         << ""
                                         << ""
                                         << "" << 0 << ""
                                         << "";
        QTest::newRow("folder") << "/home/anna/Data"
                                << "postgresql://"
                                << ""
                                << ""
                                << "" << 0 << ""
                                << "";
    }

    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, mistake);
        QString error;
        const std::optional<ServerAddress> a = parseServerAddress(text, &error);
        if (!mistake.isEmpty()) {
            QVERIFY(!a);
            QVERIFY2(error.contains(mistake), qPrintable(error));
            QVERIFY(!error.contains(QLatin1String("Titok99"))); // a password is never repeated
            return;
        }
        QVERIFY2(a, qPrintable(error));
        QTEST(a->user, "user");
        QTEST(a->host, "host");
        QTEST(a->socketFolder, "socket");
        QTEST(a->port, "port");
        QTEST(a->database, "database");
        QTEST(a->sslMode, "sslMode");
        // Written back, it reads the same.
        const std::optional<ServerAddress> again = parseServerAddress(a->displayText(), &error);
        QVERIFY2(again, qPrintable(error));
        QCOMPARE(again->displayText(), a->displayText());
        QCOMPARE(again->connectionKeywords(), a->connectionKeywords());
    }

    void serverOrFolder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("server");
        QTest::newRow("postgresql") << "postgresql://anna@gep/kat" << true;
        QTest::newRow("postgres, upper case") << "POSTGRES://gep/kat" << true;
        QTest::newRow("blanks around") << "  postgresql://gep/kat " << true;
        QTest::newRow("absolute folder") << "/home/anna/Data" << false;
        QTest::newRow("relative folder") << "postgresql/Data" << false;
        QTest::newRow("folder named like an address") << "./postgresql://x" << false;
        QTest::newRow("windows folder") << "C:\\Data" << false;
    }

    void serverOrFolder()
    {
        QFETCH(QString, text);
        QTEST(isServerAddress(text), "server");
    }

    void serverRequirements_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("icu");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("problem");
        QTest::newRow("15 with ICU") << 150004 << true << "UTF8"
                                     << "";
        QTest::newRow("16") << 160001 << true << "UTF8"
                            << "";
        QTest::newRow("14") << 140010 << true << "UTF8"
                            << "túl régi (14.10)";
        QTest::newRow("no ICU") << 150004 << false << "UTF8"
                                << "ICU nélkül";
        QTest::newRow("Latin-2 database") << 150004 << true << "LATIN2"
                                          << "kódolása LATIN2";
    }

    void serverRequirements()
    {
        QFETCH(int, version);
        QFETCH(bool, icu);
        QFETCH(QString, encoding);
        QFETCH(QString, problem);
        const QString found = serverRequirementsProblem(version, icu, encoding);
        if (problem.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(problem), qPrintable(found));
    }

    // Folder -> server -> server -> folder, and folder -> folder: every table and row the same.
    void roundTrip()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString first = m_server.socketAddress(newDatabase());
        const QString second = m_server.socketAddress(newDatabase());
        const QString back = m_work.filePath(QStringLiteral("Vissza/Data")); // its parent is made too
        const QString direct = m_work.filePath(QStringLiteral("Kozvetlen"));
        // What a killed copy left there is no catalogue and no hindrance.
        QDir().mkpath(direct);
        QFile leftover(QDir(direct).filePath(QStringLiteral("tekavo.db.new")));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("félkész");
        leftover.close();
        QStringList progress;
        QList<CopiedTable> counts;
        try {
            counts = copyCatalogue(m_source, first, [&](const QString& table, qint64) { progress << table; });
        } catch (const StoreError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(counts.size(), catalogueSchema().size());
        QCOMPARE(progress.size(), catalogueSchema().size());
        for (const CopiedTable& c : counts)
            QCOMPARE(c.targetRows, c.sourceRows);
        COPY_OR_FAIL(first, second);
        COPY_OR_FAIL(second, back);
        COPY_OR_FAIL(m_source, direct);

        const QMap<QString, TableRows> expected = folderContent(m_source);
        QVERIFY(expected.value(QStringLiteral("konyv")).size() > 300);
        for (const QString& folder : {back, direct}) {
            QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("tekavo.db.new"))));
            const QMap<QString, TableRows> got = folderContent(folder);
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                QCOMPARE(got.value(it.key()), it.value());
        }

        // The schema on the server: widths, collation, identity keys, the secondary indexes.
        const QString db = address(first).database;
        QCOMPARE(
            serverScalar(db, QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                            "WHERE table_name = 'konyv' AND column_name = 'cim'")),
            QStringLiteral("75"));
        QCOMPARE(
            serverScalar(db, QStringLiteral("SELECT collation_name FROM information_schema.columns WHERE "
                                            "table_name = 'kiado' AND column_name = 'kiado_nev'")),
            QStringLiteral("hu-HU-x-icu"));
        QCOMPARE(serverScalar(db, QStringLiteral("SELECT is_identity FROM information_schema.columns WHERE "
                                                 "table_name = 'kiado' AND column_name = 'kiado'")),
                 QStringLiteral("YES"));
        int indexes = 0;
        for (const TableDef& t : catalogueSchema())
            indexes += int(t.indexes.size());
        QCOMPARE(
            // The store's own row numbers of the tables without an integer key, and its indexes
            // for the views, are not the schema's.
            serverScalar(db, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = 'public' "
                                            "AND indexname NOT LIKE '%_rowid_key' AND indexname NOT LIKE 'konyv_tk_%' "
                                            "AND indexname NOT LIKE '%_pkey'"))
                .toInt(),
            indexes);
    }

    // Text fields sort by the Hungarian alphabet on the server as in the folder.
    void hungarianOrder()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString folder = m_work.filePath(QStringLiteral("Rend"));
        Store::createCatalogue(folder);
        {
            Store s;
            s.open(folder);
            Statement ins(s, QStringLiteral("INSERT INTO konyv (az, tipus, cim) VALUES (?1, 1, ?2)"));
            int az = 0;
            for (const QString& w : QStringList{
                     QStringLiteral("ő"), QStringLiteral("ö"), QStringLiteral("o"), QStringLiteral("cs"),
                     QStringLiteral("c"), QStringLiteral("Á"), QStringLiteral("a"), QStringLiteral("csillag"),
                     QStringLiteral("cukor"), QStringLiteral("öreg"), QStringLiteral("ősz")}) {
                ins.bind(1, ++az);
                ins.bind(2, w);
                ins.step();
                ins.reset();
            }
        }
        // A database without the collation (dropped here): the copy makes it.
        const QString db = newDatabase();
        m_server.admin(QStringLiteral("DROP COLLATION pg_catalog.\"hu-HU-x-icu\""), db);
        const QString server = m_server.socketAddress(db);
        COPY_OR_FAIL(folder, server);
        QCOMPARE(
            serverScalar(db, QStringLiteral("SELECT n.nspname FROM pg_collation c JOIN pg_namespace n ON "
                                            "n.oid = c.collnamespace WHERE c.collname = 'hu-HU-x-icu'")),
            QStringLiteral("public"));
        QStringList inFolder;
        {
            Store s;
            s.open(folder);
            Statement q(s, QStringLiteral("SELECT cim FROM konyv ORDER BY cim, az"));
            while (q.step())
                inFolder << q.value(0).toString();
        }
        QStringList onServer;
        ServerStore s;
        s.open(address(server));
        for (const QStringList& r : s.rows(QStringLiteral("SELECT cim FROM konyv ORDER BY cim, az")))
            onServer << r.value(0);
        QCOMPARE(onServer, inFolder);
        QCOMPARE(onServer, (QStringList{QStringLiteral("a"), QStringLiteral("Á"), QStringLiteral("c"),
                                        QStringLiteral("cukor"), QStringLiteral("cs"),
                                        QStringLiteral("csillag"), QStringLiteral("o"), QStringLiteral("ö"),
                                        QStringLiteral("ő"), QStringLiteral("öreg"), QStringLiteral("ősz")}));
    }

    // New keys come from the server, after the largest copied one; an empty table starts at 1.
    void keysContinue()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString server = m_server.socketAddress(newDatabase());
        COPY_OR_FAIL(m_source, server);
        ServerStore s;
        s.open(address(server));
        const qint64 maxKiado = s.scalar(QStringLiteral("SELECT max(kiado) FROM kiado")).toLongLong();
        QVERIFY(maxKiado > 0);
        QCOMPARE(s.scalar(QStringLiteral("INSERT INTO kiado (kiado_nev) VALUES ($1) RETURNING kiado"),
                          {QStringLiteral("Új kiadó")})
                     .toLongLong(),
                 maxKiado + 1);
        const qint64 maxAz = s.scalar(QStringLiteral("SELECT max(az) FROM konyv")).toLongLong();
        QCOMPARE(s.scalar(QStringLiteral("INSERT INTO konyv (tipus, cim) VALUES (1, $1) RETURNING az"),
                          {QStringLiteral("Új")})
                     .toLongLong(),
                 maxAz + 1);
        const QString empty = m_server.socketAddress(newDatabase());
        const QString folder = m_work.filePath(QStringLiteral("Ures"));
        Store::createCatalogue(folder);
        COPY_OR_FAIL(folder, empty);
        ServerStore e;
        e.open(address(empty));
        QCOMPARE(e.scalar(QStringLiteral("INSERT INTO sorozat (sorozat_nev) VALUES ('x') RETURNING sorozat")),
                 QStringLiteral("1"));
    }

    // A target that holds a catalogue (or a part of one) is refused, and nothing is written.
    void refusesCatalogueTarget()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString db = newDatabase();
        const QString server = m_server.socketAddress(db);
        COPY_OR_FAIL(m_source, server);
        const QString before = serverScalar(db, QStringLiteral("SELECT count(*) FROM konyv"));
        try {
            copyCatalogue(m_source, server);
            QFAIL("a second copy was taken");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("már van katalógus")), qPrintable(e.message()));
        }
        QCOMPARE(serverScalar(db, QStringLiteral("SELECT count(*) FROM konyv")), before);

        const QString partial = newDatabase();
        m_server.admin(QStringLiteral("CREATE TABLE tipus (x integer); INSERT INTO tipus VALUES (5)"),
                       partial);
        QVERIFY_THROWS_EXCEPTION(StoreError, copyCatalogue(m_source, m_server.socketAddress(partial)));
        QCOMPARE(serverTables(partial), QStringList{QStringLiteral("tipus")});
        QCOMPARE(serverScalar(partial, QStringLiteral("SELECT x FROM tipus")), QStringLiteral("5"));

        // A folder with a catalogue, and one with other files.
        const QString folder = m_work.filePath(QStringLiteral("Foglalt"));
        Store::createCatalogue(folder);
        const QString file = QDir(folder).filePath(catalogueFileName());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        QVERIFY_THROWS_EXCEPTION(StoreError, copyCatalogue(server, folder));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        const QString other = m_work.filePath(QStringLiteral("Masik"));
        QDir().mkpath(other);
        QFile note(QDir(other).filePath(QStringLiteral("jegyzet.txt")));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.close();
        QVERIFY_THROWS_EXCEPTION(StoreError, copyCatalogue(server, other));
        QCOMPARE(QDir(other).entryList(QDir::Files), QStringList{QStringLiteral("jegyzet.txt")});
    }

    // A failure half way leaves nothing on the target.
    void failureRollsBack()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        // A title longer than its field: the folder catalogue kept it, the server refuses it.
        const QString folder = m_work.filePath(QStringLiteral("Hosszu"));
        Store::createCatalogue(folder);
        {
            Store s;
            s.open(folder);
            s.exec(QStringLiteral("INSERT INTO kiado (kiado_nev) VALUES ('Móra')"));
            Statement ins(s, QStringLiteral("INSERT INTO konyv (az, tipus, cim) VALUES (?1, 1, ?2)"));
            for (int az = 1; az <= 50; ++az) {
                ins.bind(1, az);
                ins.bind(2, az == 40 ? QString(80, QLatin1Char('x')) : QStringLiteral("cím %1").arg(az));
                ins.step();
                ins.reset();
            }
        }
        const QString db = newDatabase();
        try {
            copyCatalogue(folder, m_server.socketAddress(db));
            QFAIL("an over-long value was taken");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QLatin1String("hosszabb")), qPrintable(e.message()));
        }
        QCOMPARE(serverTables(db), QStringList());

        // Stopped after some tables (a failure the copy cannot foresee): no file, no folder it made.
        for (const bool folderWasThere : {false, true}) {
            const QString target =
                m_work.filePath(folderWasThere ? QStringLiteral("Ott") : QStringLiteral("Uj/Data"));
            if (folderWasThere)
                QDir().mkpath(target);
            QVERIFY_THROWS_EXCEPTION(StoreError,
                                     copyCatalogue(m_source, target, [](const QString& table, qint64) {
                                         if (table == QLatin1String("konyv"))
                                             throw StoreError(QStringLiteral("megszakítva"));
                                     }));
            QCOMPARE(QFileInfo::exists(target), folderWasThere);
            if (folderWasThere)
                QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                         QStringList());
            else
                QVERIFY(!QFileInfo::exists(m_work.filePath(QStringLiteral("Uj"))));
        }
        // The same on the server: rolled back.
        const QString stopped = newDatabase();
        QVERIFY_THROWS_EXCEPTION(
            StoreError,
            copyCatalogue(m_source, m_server.socketAddress(stopped), [](const QString& t, qint64) {
                if (t == QLatin1String("megj"))
                    throw StoreError(QStringLiteral("megszakítva"));
            }));
        QCOMPARE(serverTables(stopped), QStringList());
    }

    // The same address opens a connection through Qt's PostgreSQL driver.
    void qtDriver()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            QSKIP("Qt PostgreSQL driver (libqt6sql6-psql) is not installed");
        const QString db = newDatabase();
        for (const QString& text :
             {m_server.socketAddress(db), m_server.tcpAddress(db, QStringLiteral("vendeg"))}) {
            {
                QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("qt"));
                address(text).applyTo(c);
                QVERIFY2(c.open(), qPrintable(c.lastError().text()));
                QSqlQuery q(c);
                QVERIFY(q.exec(QStringLiteral("SELECT current_database()")) && q.next());
                QCOMPARE(q.value(0).toString(), db);
            }
            QSqlDatabase::removeDatabase(QStringLiteral("qt"));
        }
    }

    // A COPY cut off half way (the source failed) is ended and rolled back; the
    // connection stays usable.
    void cutOffCopy()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString db = newDatabase();
        ServerStore s;
        s.open(address(m_server.socketAddress(db)));
        s.begin();
        s.exec(QStringLiteral("CREATE TABLE t (n integer)"));
        s.beginCopyIn(QStringLiteral("COPY t FROM STDIN"));
        s.putCopyData("1\n2\n");
        s.rollback();
        QVERIFY(s.isOpen());
        QVERIFY(!s.inTransaction());
        QCOMPARE(s.tables(), QStringList());

        s.begin(QStringLiteral("READ ONLY"));
        int lines = 0;
        QVERIFY_THROWS_EXCEPTION(
            StoreError, s.copyOut(QStringLiteral("COPY (SELECT generate_series(1, 100000)) TO STDOUT"),
                                  [&](const char*, int) {
                                      if (++lines == 10)
                                          throw StoreError(QStringLiteral("megszakítva"));
                                  }));
        s.rollback();
        QVERIFY(s.isOpen());
        QCOMPARE(s.scalar(QStringLiteral("SELECT 41 + 1")), QStringLiteral("42"));
    }

    // What the user is told when the server cannot be used; nothing is written then.
    void serverErrors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreachable") << "unreachable"
                                     << "Nem érhető el a kiszolgáló";
        QTest::newRow("wrong password") << "wrong password"
                                        << "nem fogadta el a bejelentkezést";
        QTest::newRow("no password") << "no password"
                                     << "jelszót kér";
        QTest::newRow("no such database") << "no database"
                                          << "Nincs nincs_ilyen nevű adatbázis";
        QTest::newRow("no rights") << "no rights"
                                   << "Nincs joga a(z) vendeg felhasználónak";
    }

    void serverErrors()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString to;
        QString db;
        if (kind == QLatin1String("unreachable")) {
            QTcpServer probe; // a port where nothing listens
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 port = probe.serverPort();
            probe.close();
            to = QStringLiteral("postgresql://vendeg@127.0.0.1:%1/kat?sslmode=disable&connect_timeout=5")
                     .arg(port);
        } else if (kind == QLatin1String("wrong password")) {
            to = m_server.tcpAddress(db = newDatabase(), QStringLiteral("tevedo"));
        } else if (kind == QLatin1String("no password")) {
            to = m_server.tcpAddress(db = newDatabase(), QStringLiteral("jelszotlan"));
        } else if (kind == QLatin1String("no database")) {
            to = m_server.socketAddress(QStringLiteral("nincs_ilyen"));
        } else {
            to = m_server.tcpAddress(db = newDatabase(), QStringLiteral("vendeg"));
        }
        try {
            copyCatalogue(m_source, to);
            QFAIL("the copy went through");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY(!e.message().contains(m_guestPassword));
            QVERIFY(!e.message().contains(m_otherPassword));
        }
        if (!db.isEmpty())
            QCOMPARE(serverTables(db), QStringList());
        // The guest with its password from the file does get in: only the rights were missing.
        if (kind == QLatin1String("no rights")) {
            ServerStore s;
            s.open(address(to));
            QCOMPARE(s.scalar(QStringLiteral("SELECT current_user")), QStringLiteral("vendeg"));
        }
    }

    // Every command that works through the store works on a server's catalogue: what it
    // reads is what it reads from the folder the catalogue was copied from, line for line.
    void commandsReadAServerAsTheFolder_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("list") << QStringList{"list", "--type", "1"};
        QTest::newRow("list, search and sort")
            << QStringList{"list", "--type", "0", "--search", "a", "--sort", "cim"};
        QTest::newRow("lista") << QStringList{"lista", "--type", "5", "--by", "1"};
        QTest::newRow("sql") << QStringList{
            "sql", "SELECT tipus, COUNT(*) FROM konyv GROUP BY tipus ORDER BY tipus"};
        QTest::newRow("lookup") << QStringList{"lookup", "list", "kiado"};
        QTest::newRow("attachments") << QStringList{"megj", "--item", "1"};
    }
    void commandsReadAServerAsTheFolder()
    {
        QFETCH(QStringList, args);
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        if (m_readDatabase.isEmpty()) {
            m_readDatabase = m_server.socketAddress(newDatabase());
            copyCatalogue(m_source, m_readDatabase);
        }
        TekavoCli cli;
        QCOMPARE(cli.run(QStringList{"--db", m_source} + args), 0);
        const QByteArray fromFolder = cli.out;
        QVERIFY(!fromFolder.isEmpty());
        QCOMPARE(cli.run(QStringList{"--db", m_readDatabase} + args), 0);
        QVERIFY2(cli.err.isEmpty(), cli.err.constData());
        // Items without a running number come first on both, as SQLite sorts empty values.
        QCOMPARE(cli.out, fromFolder);
    }

    // Writes go to the server; a server that is not there, and a database without a
    // catalogue, are said so (exit 1 and 2) in the server's words.
    void commandsWriteAServer()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString server = m_server.socketAddress(newDatabase());
        copyCatalogue(m_source, server);
        TekavoCli cli;
        QCOMPARE(cli.run({"--db", server, "item", "add", "--type", "1", "cim=Szerveren felvett",
                          "szerzo=Ágh István"}),
                 0);
        const QString az = QString::fromUtf8(cli.out).trimmed();
        QVERIFY2(az.toInt() > 0, cli.out.constData());
        QCOMPARE(cli.run({"--db", server, "lend", az, "--to", "Béla"}), 0);
        QCOMPARE(cli.run({"--db", server, "sql", "SELECT cim, kolcsonadva FROM konyv WHERE az = " + az}), 0);
        QVERIFY2(cli.out.contains("Szerveren felvett"), cli.out.constData());
        QVERIFY2(cli.out.contains("Béla"), cli.out.constData());
        ServerStore s;
        s.open(address(server));
        QCOMPARE(s.scalar(QStringLiteral("SELECT cim FROM konyv WHERE az = $1"), {az.toInt()}),
                 QStringLiteral("Szerveren felvett"));
        // Without --db, the address of the settings file, as the catalogue program takes it.
        {
            QTemporaryDir home;
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("share/Tov_Tekavo"))));
            QFile ini(home.filePath(QStringLiteral("share/Tov_Tekavo/Tov_Tekavo.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(("[Database]\r\nPath=" + server + "\r\n").toLocal8Bit());
            ini.close();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
            QCOMPARE(cli.run({"sql", "SELECT cim FROM konyv WHERE az = " + az}, env), 0);
            QCOMPARE(cli.out, QByteArray("cim\nSzerveren felvett\n"));
        }
        // No use mark anywhere: the folder's mark has no place on a server.
        QVERIFY(QDir(m_work.path()).entryList({QStringLiteral("tekavo.use")}, QDir::Files).isEmpty());

        QCOMPARE(cli.run({"--db", QStringLiteral("postgresql://anna@127.0.0.1:1/kat?connect_timeout=2"),
                          "list", "--type", "1"}),
                 1);
        QVERIFY2(QString::fromUtf8(cli.err).startsWith(QStringLiteral("Nem érhető el a kiszolgáló")),
                 cli.err.constData());
        QCOMPARE(cli.run({"--db", m_server.socketAddress(newDatabase()), "list", "--type", "1"}), 2);
        QVERIFY2(QString::fromUtf8(cli.err).contains(QStringLiteral("nincs katalógus")), cli.err.constData());
        QVERIFY(cli.out.isEmpty());
    }

    void commandLine()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        TekavoCli cli;
        const QString server = m_server.socketAddress(newDatabase());
        QCOMPARE(cli.run({"copy", "--from", m_source, "--to", server}), 0);
        const QString err = QString::fromUtf8(cli.err), out = QString::fromUtf8(cli.out);
        for (const TableDef& t : catalogueSchema())
            QVERIFY2(err.contains(QLatin1Char('\n') + t.name + QStringLiteral(": ")), qPrintable(err));
        QVERIFY2(out.startsWith(QStringLiteral("Tábla\tForrás\tCél\n")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("\nkonyv\t303\t303\n")), qPrintable(out));

        QCOMPARE(cli.run({"copy", "--from", m_source, "--to", server}), 1);
        // Two copies into one database at the same time: one goes through, the other is refused.
        {
            const QString both = m_server.socketAddress(newDatabase());
            QProcess a, b;
            for (QProcess* p : {&a, &b})
                p->start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"),
                         {"copy", "--from", m_source, "--to", both});
            QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
            QCOMPARE(QList<int>({a.exitCode(), b.exitCode()}) == QList<int>({0, 1}) ||
                         QList<int>({a.exitCode(), b.exitCode()}) == QList<int>({1, 0}),
                     true);
            const QString refused = QString::fromUtf8((a.exitCode() ? a : b).readAllStandardError());
            QVERIFY2(refused.contains(QStringLiteral("már van katalógus")), qPrintable(refused));
        }
        QVERIFY2(QString::fromUtf8(cli.err).contains(QStringLiteral("már van katalógus")),
                 cli.err.constData());
        QCOMPARE(cli.run({"copy", "--from", m_work.filePath(QStringLiteral("Nincs")), "--to",
                          m_work.filePath(QStringLiteral("Cel"))}),
                 2);
        QVERIFY(!QFileInfo::exists(m_work.filePath(QStringLiteral("Cel"))));
        QCOMPARE(cli.run({"copy", "--from", m_server.socketAddress(newDatabase()), "--to",
                          m_work.filePath(QStringLiteral("Cel"))}),
                 2);
        QVERIFY2(QString::fromUtf8(cli.err).contains(QStringLiteral("nem tartalmaz katalógust")),
                 cli.err.constData());
        QVERIFY(!QFileInfo::exists(m_work.filePath(QStringLiteral("Cel"))));
        const QString back = m_work.filePath(QStringLiteral("CliVissza"));
        QCOMPARE(cli.run({"copy", "--from", server, "--to", back}), 0);
        QVERIFY(QFileInfo::exists(QDir(back).filePath(catalogueFileName())));

        QCOMPARE(cli.run({"copy", "--from", m_source, "--to", "postgresql://anna:Titok99@127.0.0.1/kat"}),
                 64);
        QVERIFY2(QString::fromUtf8(cli.err).contains(QStringLiteral("jelszót")), cli.err.constData());
        QVERIFY(!cli.err.contains("Titok99") && !cli.out.contains("Titok99"));
        QCOMPARE(cli.run({"copy", "--from", m_source}), 64);
        // A new empty catalogue is a folder's; a server gets one by the copy, and is told so.
        QCOMPARE(cli.run({"--db", server, "init"}), 2);
        QVERIFY2(QString::fromUtf8(cli.err).contains(QStringLiteral("„tekavo copy”")), cli.err.constData());
        QCOMPARE(cli.run({"copy", "--help"}), 0);
        QVERIFY(cli.out.contains("copy --from"));
    }
};

QTEST_GUILESS_MAIN(TestServerCopy)
#include "test_servercopy.moc"
