// The command-line companion: init, sql, item commands, exit statuses.
#include "tests/common/tekavocli.h"
#include "tests/store/testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void initSqlAndErrors()
    {
        QTemporaryDir dir;
        const QString db = newCatalogue(dir);
        QVERIFY(!db.isEmpty());
        // Never over an existing catalogue (a server's is never made by init: see serverAddressRefusals).
        QCOMPARE(m_cli.run({"--db", dir.filePath(QStringLiteral("Data")), "init"}), 2);
        QCOMPARE(m_cli.run({"--db", db, "sql",
                            "INSERT INTO konyv (az, tipus, cim) VALUES (1, 1, 'Tükör'), (2, 1, 'ablak')"}),
                 0);
        QCOMPARE(m_cli.out, QByteArray("2\n"));
        QCOMPARE(m_cli.run(
                     {"--db", db, "sql",
                      "SELECT az, cim, polcon, tipus.tipus_nev + ' (' + cim + ')' n FROM konyv JOIN tipus ON "
                      "(konyv.tipus = tipus.tipus) WHERE UPPER(cim) LIKE '%TÜK%' ORDER BY cim"}),
                 0);
        QCOMPARE(QString::fromUtf8(m_cli.out),
                 QStringLiteral("az\tcim\tpolcon\tn\n1\tTükör\t\tKönyv (Tükör)\n"));
        QCOMPARE(m_cli.run({"--db", db, "sql", "SELECT nincs FROM konyv"}), 1);
        QVERIFY(m_cli.err.contains("nincs"));
        QCOMPARE(m_cli.run({"--db", dir.filePath(QStringLiteral("Ures")), "sql", "SELECT 1"}), 2);
        QVERIFY(!m_cli.err.isEmpty());
    }

    void maintenanceCommands()
    {
        TEKAVO_FOLDER_ONLY("a folder's reindex and upgrade; a server's are test_servermaint's");
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "reindex"}), 0);
        QVERIFY(m_cli.out.startsWith("Index készítés: kiado.DB\n"));
        QVERIFY(m_cli.out.endsWith("Indexek újraépítése kész.\n"));
        QCOMPARE(m_cli.run({"--db", db, "sql", "DROP TABLE szakjel"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "reindex"}), 1);
        QVERIFY(QString::fromUtf8(m_cli.err).startsWith(QStringLiteral("Ismeretlen hiba: szakjel.DB\n")));
        QCOMPARE(m_cli.run({"--db", db, "upgrade"}), 0);
        QVERIFY(m_cli.out.endsWith("Verzióváltás kész\n"));
        QCOMPARE(m_cli.run({"--db", db, "reindex"}), 0);
        QCOMPARE(m_cli.run({"--db", dir.filePath(QStringLiteral("nincs")), "upgrade"}), 2);
    }

    void listsAViewAsTheGridShowsIt()
    {
        QTemporaryDir dir;
        const QString db = newCatalogue(dir);
        QVERIFY(!db.isEmpty());
        QCOMPARE(
            m_cli.run({"--db", db, "sql",
                       "INSERT INTO konyv (az, tipus, szerzo, cim, mufaj_nev, sorszam, polcon) VALUES "
                       "(1, 5, 'Omega', 'Gyöngyhajú lány', 'Rock', 2, 1), (2, 5, 'Illés', 'Amikor én még "
                       "kissrác voltam', 'Beat', 1, 1), "
                       "(3, 1, 'Jókai Mór', 'Az arany ember', 'Regény', 1, 1)"}),
            0);
        QCOMPARE(m_cli.run({"--db", db, "list", "--type", "5"}), 0);
        QCOMPARE(QString::fromUtf8(m_cli.out),
                 QStringLiteral("Sorszám\tElőadó\tAlbum\tMűfaj\tMinőség\tLemezek száma\n"
                                "1\tIllés\tAmikor én még kissrác voltam\tBeat\t\t\n"
                                "2\tOmega\tGyöngyhajú lány\tRock\t\t\n"));
        QCOMPARE(m_cli.run({"--db", db, "list", "--type", "5", "--search", "omega", "--sort", "cim"}), 0);
        QCOMPARE(m_cli.out.count('\n'), 2);
        QCOMPARE(m_cli.run({"--db", db, "list", "--type", "0", "--search", "zene"}), 0);
        QVERIFY(QString::fromUtf8(m_cli.out).startsWith(
            QStringLiteral("Szerző / Előadó\tCím\tKiadó\tMűfaj\tTípus\tTartalom\n")));
        QCOMPARE(m_cli.out.count('\n'), 3); // the two vinyl records, whose kind is "Zene"
        QVERIFY(QString::fromUtf8(m_cli.out).contains(QStringLiteral("Zene / Bakelit")));
        QCOMPARE(m_cli.run({"--db", db, "list", "--type", "12"}), 64);
        QCOMPARE(m_cli.run({"--db", db, "list", "--type", "1", "--sort", "cim; DROP TABLE konyv"}), 64);
        QCOMPARE(m_cli.run({"--db", db, "list", "--type", "1", "--sort", "konyv.cim"}), 0);
    }

    // A script runs statement by statement, each translated; every SELECT prints
    // its rows in turn, exactly in the order the statement gives.
    void sqlScripts()
    {
        QTemporaryDir dir;
        const QString db = newCatalogue(dir);
        QVERIFY(!db.isEmpty());
        QCOMPARE(m_cli.run({"--db", db, "sql",
                            "CREATE TABLE t1 (a AUTOINC, b CHAR(9), PRIMARY KEY (a));\n"
                            "CREATE TABLE t2 (a AUTOINC, b CHAR(9), PRIMARY KEY (a));\n"
                            "INSERT INTO t2 (b) VALUES ('x;y'), ('ab' + 'c');\n"
                            "SELECT a, b FROM t2 ORDER BY 2 DESC; -- második; harmadik\n"
                            "SELECT COUNT(*) n FROM t1"}),
                 0);
        QCOMPARE(QString::fromUtf8(m_cli.out), QStringLiteral("0\n0\n2\na\tb\n1\tx;y\n2\tabc\n\nn\n0\n"));
        // Both keys are handed out by the catalogue: SQLite's AUTOINCREMENT, a server's identity.
        QCOMPARE(m_cli.run({"--db", db, "sql",
                            testOnServer()
                                ? "SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
                                  "information_schema.columns WHERE table_name IN ('t1', 't2') AND "
                                  "is_identity = 'YES' AND column_name <> 'rowid'"
                                : "SELECT group_concat(name) FROM sqlite_master WHERE name IN ('t1', 't2') "
                                  "AND sql LIKE '%AUTOINCREMENT%'"}),
                 0);
        QCOMPARE(m_cli.out.split('\n').at(1), QByteArray("t1,t2"));
        QCOMPARE(
            m_cli.run(
                {"--db", db, "sql",
                 "INSERT INTO konyv (az, tipus, cim) VALUES (1, 5, 'b'), (2, 5, 'a'), (3, 1, 'c');"
                 "SELECT cim, az FROM konyv WHERE tipus = 5 ORDER BY 1; SELECT cim, az FROM konyv ORDER BY 2 "
                 "DESC"}),
            0);
        QCOMPARE(QString::fromUtf8(m_cli.out),
                 QStringLiteral("3\ncim\taz\na\t2\nb\t1\n\ncim\taz\nc\t3\na\t2\nb\t1\n"));
        // The first failing statement stops the script and is named.
        QCOMPARE(m_cli.run({"--db", db, "sql", "DELETE FROM t2; SELECT nincs FROM t2; DELETE FROM konyv"}),
                 1);
        QCOMPARE(m_cli.out, QByteArray("2\n"));
        QVERIFY2(QString::fromUtf8(m_cli.err).contains(QStringLiteral("2. utasítás")), m_cli.err.constData());
        QCOMPARE(m_cli.run({"--db", db, "sql", "SELECT COUNT(*) FROM konyv"}), 0);
        QCOMPARE(m_cli.out, QByteArray("COUNT(*)\n3\n"));
    }

    // The item commands change a catalogue as the main window's commands do: a new item
    // gets its numbers and its lookups resolved, the writes check the row as stored, and a
    // refusal leaves the row as it was. Each row starts from two books, the second lent.
    void itemCommands_data()
    {
        QTest::addColumn<QList<QStringList>>("commands");
        QTest::addColumn<int>("status");   // of the last command
        QTest::addColumn<QString>("said"); // its standard output when it succeeds, else part of its error
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("rows"); // what the check gives, without its header
        using L = QList<QStringList>;
        QTest::newRow("add")
            << L{{"item", "add", "--type", "1", "cim=Egri csillagok", "Szerző=Gárdonyi Géza",
                  "kiado_nev=MÓRA", "polcon=Nem", "ar=1490,5", "dat_beszerzes=2024.03.01"}}
            << 0 << QStringLiteral("3\n")
            << QStringLiteral(
                   "SELECT az, tipus, sorszam, azonosito, szerzo, kiado, kiado_nev, polcon, ar, "
                   "dat_beszerzes, kotetszam, (SELECT leltszam FROM beallit) FROM konyv WHERE az = 3")
            << QStringLiteral("3\t1\t3\t0000002\tGárdonyi Géza\t1\tMóra\t0\t1490.5\t2024-03-01\t1\t3\n");
        QTest::newRow("add with a new lookup name")
            << L{{"item", "add", "--type", "1", "Kiadó=Európa", "dat_beszerzes=15.06.2023"}} << 0
            << QStringLiteral("3\n")
            << QStringLiteral(
                   "SELECT kiado, kiado_nev, dat_beszerzes, (SELECT tip FROM kiado WHERE kiado = 2) "
                   "FROM konyv WHERE az = 3")
            << QStringLiteral("2\tEurópa\t2023-06-15\t1\n");
        QTest::newRow("edit") << L{{"item", "edit", "1", "cim=Egy magyar nábob", "kiado_nev=Európa"}} << 0
                              << QString()
                              << QStringLiteral(
                                     "SELECT cim, kiado, kiado_nev, szerzo FROM konyv WHERE az = 1")
                              << QStringLiteral("Egy magyar nábob\t2\tEurópa\tJókai Mór\n");
        QTest::newRow("edit, --was as stored")
            << L{{"item", "edit", "1", "--was", "cim=Az arany ember", "--was", "polcon=Igen", "--was",
                  "kolcsonadva=", "hossz=320"}}
            << 0 << QString() << QStringLiteral("SELECT cim, hossz FROM konyv WHERE az = 1")
            << QStringLiteral("Az arany ember\t320\n");
        QTest::newRow("edit, --was differs") << L{{"item", "edit", "1", "--was", "cim=Az arany ember",
                                                   "--was", "kolcsonadva=Anna", "hossz=320"}}
                                             << 1 << QStringLiteral("nem változtattam semmit")
                                             << QStringLiteral("SELECT cim, hossz FROM konyv WHERE az = 1")
                                             << QStringLiteral("Az arany ember\t\n");
        QTest::newRow("edit a missing item")
            << L{{"item", "edit", "9", "cim=x"}} << 1 << QStringLiteral("Nincs ilyen tétel: 9")
            << QStringLiteral("SELECT COUNT(*) FROM konyv WHERE cim = 'x'") << QStringLiteral("0\n");
        QTest::newRow("delete") << L{{"item", "delete", "2"}} << 0 << QString()
                                << QStringLiteral("SELECT az FROM konyv") << QStringLiteral("1\n");
        QTest::newRow("lend") << L{{"lend", "1", "--to", "Béla"}} << 0 << QString()
                              << QStringLiteral(
                                     "SELECT polcon, kolcsonadva, datum IS NOT NULL FROM konyv WHERE az = 1")
                              << QStringLiteral("0\tBéla\t1\n");
        QTest::newRow("lend, then return")
            << L{{"lend", "1", "--to", "Béla"}, {"return", "1"}} << 0 << QString()
            << QStringLiteral("SELECT polcon, kolcsonadva, datum FROM konyv WHERE az = 1")
            << QStringLiteral("1\t\t\n");
        QTest::newRow("lend a lent item")
            << L{{"lend", "2", "--to", "Béla"}} << 1 << QStringLiteral("Ez a tétel már ki lett adva.")
            << QStringLiteral("SELECT polcon, kolcsonadva FROM konyv WHERE az = 2")
            << QStringLiteral("0\tAnna\n");
        QTest::newRow("return an item on the shelf")
            << L{{"return", "1"}} << 1 << QStringLiteral("Ez a tétel nincs kölcsönadva")
            << QStringLiteral("SELECT polcon FROM konyv WHERE az = 1") << QStringLiteral("1\n");
        QTest::newRow("unknown field")
            << L{{"item", "edit", "1", "cim=x", "szin=piros"}} << 64
            << QStringLiteral("ismeretlen mező: szin") << QStringLiteral("SELECT cim FROM konyv WHERE az = 1")
            << QStringLiteral("Az arany ember\n");
        QTest::newRow("unknown field of a new item")
            << L{{"item", "add", "--type", "1", "cim=x", "Szín=piros"}} << 64
            << QStringLiteral("ismeretlen mező: Szín") << QStringLiteral("SELECT COUNT(*) FROM konyv")
            << QStringLiteral("2\n");
        QTest::newRow("a number the program gives")
            << L{{"item", "add", "--type", "1", "cim=x", "sorszam=7"}} << 64 << QStringLiteral("sorszam")
            << QStringLiteral("SELECT COUNT(*) FROM konyv") << QStringLiteral("2\n");
        QTest::newRow("missing key") << L{{"item", "edit", "cim=x"}} << 64
                                     << QStringLiteral("hiányzik a tétel kulcsa")
                                     << QStringLiteral("SELECT cim FROM konyv WHERE az = 1")
                                     << QStringLiteral("Az arany ember\n");
        QTest::newRow("lend without a key")
            << L{{"lend", "--to", "Béla"}} << 64 << QStringLiteral("hiányzik a tétel kulcsa")
            << QStringLiteral("SELECT COUNT(*) FROM konyv WHERE polcon = 1") << QStringLiteral("1\n");
    }
    void itemCommands()
    {
        QFETCH(QList<QStringList>, commands);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, check);
        QFETCH(QString, rows);
        QTemporaryDir dir;
        const QString catalogue = newCatalogue(dir);
        QVERIFY(!catalogue.isEmpty());
        const QStringList db{"--db", catalogue};
        QCOMPARE(m_cli.run(db + QStringList{"lookup", "add", "kiado", "Móra", "--scope", "1"}), 0);
        QCOMPARE(
            m_cli.run(db + QStringList{"sql",
                                       "INSERT INTO konyv (az, tipus, szerzo, cim, sorszam, azonosito, "
                                       "polcon, kolcsonadva, kiado, kiado_nev) VALUES "
                                       "(1, 1, 'Jókai Mór', 'Az arany ember', 1, '0000000', 1, NULL, 1, "
                                       "'Móra'), (2, 1, 'Petőfi Sándor', 'János vitéz', 2, '0000001', 0, "
                                       "'Anna', 0, NULL); UPDATE beallit SET leltszam = 2"}),
            0);
        for (qsizetype i = 0; i + 1 < commands.size(); ++i)
            QCOMPARE(m_cli.run(db + commands.at(i)), 0);
        QCOMPARE(m_cli.run(db + commands.last()), status);
        if (status == 0) {
            QCOMPARE(QString::fromUtf8(m_cli.out), said);
            QVERIFY2(m_cli.err.isEmpty(), m_cli.err.constData());
        } else {
            QVERIFY2(QString::fromUtf8(m_cli.err).section(QLatin1Char('\n'), 0, 0).contains(said),
                     m_cli.err.constData());
            QVERIFY(m_cli.out.isEmpty());
        }
        QCOMPARE(m_cli.run(db + QStringList{"sql", check}), 0);
        QCOMPARE(QString::fromUtf8(m_cli.out).section(QLatin1Char('\n'), 1), rows);
    }

    // A wrong use names the mistake in its first line, then shows that subcommand's
    // usage only; nothing runs and nothing is written.
    void wrongUse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("no command") << QStringList{} << QStringLiteral("parancs");
        QTest::newRow("unknown command") << QStringList{"frissit"} << QStringLiteral("frissit");
        QTest::newRow("upgrade extra") << QStringList{"upgrade", "--force"} << QStringLiteral("--force");
        QTest::newRow("upgrade help later")
            << QStringList{"upgrade", "most", "--help"} << QStringLiteral("most");
        QTest::newRow("reindex extra") << QStringList{"reindex", "konyv"} << QStringLiteral("konyv");
        QTest::newRow("init extra") << QStringList{"init", "--empty"} << QStringLiteral("--empty");
        QTest::newRow("sql none") << QStringList{"sql"} << QStringLiteral("SQL utasítás");
        QTest::newRow("sql two") << QStringList{"sql", "SELECT 1", "DELETE FROM konyv"}
                                 << QStringLiteral("DELETE FROM konyv");
        QTest::newRow("list unknown option")
            << QStringList{"list", "--type", "1", "--color", "red"} << QStringLiteral("--color");
        QTest::newRow("list trailing word")
            << QStringList{"list", "--type", "1", "extra"} << QStringLiteral("extra");
        QTest::newRow("list value missing") << QStringList{"list", "--type"} << QStringLiteral("--type");
        QTest::newRow("list type not a number")
            << QStringList{"list", "--type", "abc"} << QStringLiteral("abc");
        QTest::newRow("list type out of range")
            << QStringList{"list", "--type", "12"} << QStringLiteral("12");
        QTest::newRow("export two outputs")
            << QStringList{"export", "--type", "1", "--csv", "a.csv", "--xlsx", "a.xlsx"}
            << QStringLiteral("--xlsx");
        QTest::newRow("export separator")
            << QStringList{"export", "--type", "1", "--csv", "a.csv", "--sep", "x"}
            << QStringLiteral("--sep");
        QTest::newRow("lista by") << QStringList{"lista", "--type", "1", "--by", "2"}
                                  << QStringLiteral("--by");
        QTest::newRow("megj without item")
            << QStringList{"megj", "--remove", "x.pdf"} << QStringLiteral("--item");
        QTest::newRow("report unknown option")
            << QStringList{"report", "lent", "--pdf", "x.pdf", "--landscape"}
            << QStringLiteral("--landscape");
        QTest::newRow("report unknown name")
            << QStringList{"report", "summary", "--pdf", "x.pdf"} << QStringLiteral("summary");
        QTest::newRow("report without pdf") << QStringList{"report", "lent"} << QStringLiteral("--pdf");
        QTest::newRow("programs unknown") << QStringList{"programs", "--all"} << QStringLiteral("--all");
        QTest::newRow("isbn two") << QStringList{"isbn", "9789631193701", "963"} << QStringLiteral("963");
        QTest::newRow("backup unknown")
            << QStringList{"backup", "--into", "m.zip"} << QStringLiteral("--into");
        QTest::newRow("backup value missing") << QStringList{"backup", "--to"} << QStringLiteral("--to");
        QTest::newRow("import unknown")
            << QStringList{"import-paradox", "--form", "x"} << QStringLiteral("--form");
        QTest::newRow("lookup unknown option")
            << QStringList{"lookup", "list", "szerzo", "--sort", "nev"} << QStringLiteral("--sort");
        QTest::newRow("item unknown verb") << QStringList{"item", "change", "1"} << QStringLiteral("change");
        QTest::newRow("item bad value")
            << QStringList{"item", "add", "--type", "1", "dat_beszerzes=2024.13.45"}
            << QStringLiteral("dat_beszerzes");
        QTest::newRow("lend without borrower") << QStringList{"lend", "1"} << QStringLiteral("--to");
        QTest::newRow("lookup extra word")
            << QStringList{"lookup", "delete", "polc", "1", "2"} << QStringLiteral("2");
    }
    void wrongUse()
    {
        TEKAVO_FOLDER_ONLY(
            "a wrong use leaves the folder's bytes as they were; it never reaches a catalogue");
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "sql", "DROP TABLE szakjel"}), 0);
        const auto before = folderBytes(db);
        QCOMPARE(m_cli.run(QStringList{"--db", db} + args), 64);
        const QString e = QString::fromUtf8(m_cli.err);
        QVERIFY2(e.section(QLatin1Char('\n'), 0, 0).contains(named), qPrintable(e));
        QVERIFY2(e.count(QLatin1Char('\n')) <= 10, qPrintable(e));
        QVERIFY(m_cli.out.isEmpty());
        QCOMPARE(folderBytes(db), before);
    }

    // --db takes a server's address for every command but what only a folder can have done
    // to it; a wrong address is a wrong use named by its mistake, never with its password.
    // None of these reach a server.
    void serverAddressRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("named"); // in the first line of standard error
        const QString good = QStringLiteral("postgresql://anna@127.0.0.1:1/tekavo");
        QTest::newRow("init") << QStringList{"--db", good, "init"} << 2 << QStringLiteral("„tekavo init”");
        QTest::newRow("import-paradox") << QStringList{"--db", good, "import-paradox"} << 2
                                        << QStringLiteral("Paradox táblák átvétele adatbázis mappába");
        QTest::newRow("no database") << QStringList{"--db", "postgresql://anna@127.0.0.1:1", "list", "--type",
                                                    "1"}
                                     << 64 << QStringLiteral("Hiányzik az adatbázis neve");
        QTest::newRow("password") << QStringList{"--db", "postgresql://anna:Titok99@127.0.0.1:1/tekavo",
                                                 "sql", "SELECT 1"}
                                  << 64 << QStringLiteral("nem tartalmazhat jelszót");
        QTest::newRow("password, init")
            << QStringList{"--db", "postgresql://anna@127.0.0.1:1/tekavo?password=Titok99", "init"} << 64
            << QStringLiteral("nem tartalmazhat jelszót");
        QTest::newRow("bad port") << QStringList{"--db", "postgresql://anna@127.0.0.1:0/tekavo", "lista",
                                                 "--type", "1"}
                                  << 64 << QStringLiteral("port");
        QTest::newRow("value missing")
            << QStringList{"--db"} << 64 << QStringLiteral("--db mappája vagy kiszolgáló");
    }
    void serverAddressRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, named);
        QCOMPARE(m_cli.run(args), exit);
        const QString e = QString::fromUtf8(m_cli.err);
        QVERIFY2(e.section(QLatin1Char('\n'), 0, 0).contains(named), qPrintable(e));
        QVERIFY(!m_cli.err.contains("Titok99") && !m_cli.out.contains("Titok99"));
        QVERIFY(m_cli.out.isEmpty());
    }

    // --help shows the usage on standard output and does nothing else.
    void helpRunsNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shows");
        QTest::newRow("all") << QStringList{"--help"} << QStringLiteral("import-paradox");
        QTest::newRow("upgrade") << QStringList{"upgrade", "--help"} << QStringLiteral("upgrade");
        QTest::newRow("reindex") << QStringList{"reindex", "-h"} << QStringLiteral("reindex");
        QTest::newRow("sql") << QStringList{"sql", "--help"} << QStringLiteral("sql \"UTASÍTÁS\"");
        QTest::newRow("lookup") << QStringList{"lookup", "--help"} << QStringLiteral("lookup delete");
        QTest::newRow("item") << QStringList{"item", "--help"} << QStringLiteral("item edit AZ");
    }
    void helpRunsNothing()
    {
        TEKAVO_FOLDER_ONLY("help leaves the folder's bytes as they were; it never reaches a catalogue");
        QFETCH(QStringList, args);
        QFETCH(QString, shows);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        // A catalogue that an upgrade would change.
        QCOMPARE(m_cli.run({"--db", db, "sql", "DROP TABLE szakjel"}), 0);
        const auto before = folderBytes(db);
        QCOMPARE(m_cli.run(QStringList{"--db", db} + args), 0);
        QVERIFY2(m_cli.err.isEmpty(), m_cli.err.constData());
        QVERIFY2(QString::fromUtf8(m_cli.out).startsWith(QStringLiteral("Használat:\n")),
                 m_cli.out.constData());
        QVERIFY2(QString::fromUtf8(m_cli.out).contains(shows), m_cli.out.constData());
        QCOMPARE(folderBytes(db), before);
    }

    // Statements that would take the catalogue out of its rollback journal are refused;
    // the catalogue stays usable.
    void journalModeIsNotChanged()
    {
        TEKAVO_FOLDER_ONLY("SQLite's journal mode (PRAGMA)");
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        QCOMPARE(m_cli.run({"--db", db, "sql", "PRAGMA journal_mode=WAL"}), 1);
        QVERIFY2(QString::fromUtf8(m_cli.err).contains(QStringLiteral("naplózási módja")),
                 m_cli.err.constData());
        QCOMPARE(m_cli.run({"--db", db, "sql", "PRAGMA journal_mode"}), 0);
        QCOMPARE(m_cli.out, QByteArray("journal_mode\ndelete\n"));
        QCOMPARE(m_cli.run({"--db", db, "list", "--type", "1"}), 0);
    }

    // A script that leaves its own transaction open has stored nothing: it says so.
    void openTransactionIsAnError_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("count");
        QTest::newRow("begin, insert")
            << QStringLiteral("BEGIN; INSERT INTO konyv (az, tipus, cim) VALUES (1, 1, 'x')") << 1
            << QByteArray("0");
        QTest::newRow("failing after begin")
            << QStringLiteral(
                   "BEGIN; INSERT INTO konyv (az, tipus, cim) VALUES (1, 1, 'x'); SELECT nincs FROM konyv")
            << 1 << QByteArray("0");
        QTest::newRow("committed")
            << QStringLiteral("BEGIN; INSERT INTO konyv (az, tipus, cim) VALUES (1, 1, 'x'); COMMIT") << 0
            << QByteArray("1");
    }
    void openTransactionIsAnError()
    {
        QFETCH(QString, sql);
        QFETCH(int, status);
        QFETCH(QByteArray, count);
        QTemporaryDir dir;
        const QString db = newCatalogue(dir);
        QVERIFY(!db.isEmpty());
        QCOMPARE(m_cli.run({"--db", db, "sql", sql}), status);
        if (status != 0)
            QVERIFY2(QString::fromUtf8(m_cli.err).contains(QStringLiteral("tranzakció")),
                     m_cli.err.constData());
        QCOMPARE(m_cli.run({"--db", db, "sql", "SELECT COUNT(*) n FROM konyv"}), 0);
        QCOMPARE(m_cli.out, QByteArray("n\n") + count + "\n");
    }

    // Pointed at another program's database, no command changes a byte of it.
    void foreignDatabaseIsRefusedUntouched_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("list") << QStringList{"list", "--type", "1"};
        QTest::newRow("upgrade") << QStringList{"upgrade"};
        QTest::newRow("reindex") << QStringList{"reindex"};
        QTest::newRow("sql") << QStringList{"sql", "SELECT 1"};
        QTest::newRow("sql write") << QStringList{"sql", "CREATE TABLE tipus (tipus INT)"};
    }
    void foreignDatabaseIsRefusedUntouched()
    {
        TEKAVO_FOLDER_ONLY("another program's SQLite file in a folder");
        QFETCH(QStringList, command);
        QTemporaryDir dir;
        makeForeignDatabase(dir.filePath(QStringLiteral("tekavo.db")), true);
        const auto before = folderBytes(dir.path());
        QVERIFY(m_cli.run(QStringList{"--db", dir.path()} + command) != 0);
        QVERIFY2(QString::fromUtf8(m_cli.err).contains(QStringLiteral("nem Tov Tekavo katalógus")),
                 m_cli.err.constData());
        QCOMPARE(folderBytes(dir.path()), before);
    }

    void foreignFolderIsNotTakenOver()
    {
        TEKAVO_FOLDER_ONLY("tekavo init makes a folder's catalogue");
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("valami.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(m_cli.run({"--db", dir.path(), "init"}), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("valami.txt")});
    }

    void usesTheSettingsFileWithoutDb()
    {
        TEKAVO_FOLDER_ONLY("a folder named by the settings file");
        QTemporaryDir home;
        const QString db = home.filePath(QStringLiteral("sajat"));
        QCOMPARE(m_cli.run({"--db", db, "init"}), 0);
        // XDG data home is the common application-data folder here.
        const QString settingsDir = home.filePath(QStringLiteral("share/Tov_Tekavo"));
        QDir().mkpath(settingsDir);
        QFile ini(settingsDir + QStringLiteral("/Tov_Tekavo.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(("[Database]\r\nPath=" + db + "\r\n").toLocal8Bit());
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
        QCOMPARE(m_cli.run({"sql", "SELECT COUNT(*) FROM tipus"}, env), 0);
        QCOMPARE(m_cli.out, QByteArray("COUNT(*)\n9\n"));
    }

    // The command line writes its reports through Qt Gui alone: it loads neither Qt Widgets
    // nor Qt PrintSupport, so it runs where no desktop libraries are installed.
    void loadsNoWidgetLibraries()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(TEKAVO_BIN_DIR "/tekavo")});
        if (!ldd.waitForStarted())
            QSKIP("ldd is not available");
        QVERIFY(ldd.waitForFinished());
        const QString libs = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY2(libs.contains(QLatin1String("libQt6Gui")), qPrintable(libs));
        QVERIFY2(!libs.contains(QLatin1String("Widgets")), qPrintable(libs));
        QVERIFY2(!libs.contains(QLatin1String("PrintSupport")), qPrintable(libs));
    }

private:
    TekavoCli m_cli;

    // A new catalogue for the commands, made by `tekavo init` in the folder "Data" of `dir`;
    // on the server run a new database of the test's server holding a copy of it. Its --db
    // value; empty when the init failed.
    QString newCatalogue(const QTemporaryDir& dir)
    {
        const QString folder = dir.filePath(QStringLiteral("Data"));
        if (m_cli.run({"--db", folder, "init"}) != 0)
            return QString();
        return testOnServer() ? serverCopyOf(folder, QStringLiteral("init")) : folder;
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
