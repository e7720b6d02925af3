// Settings record, item commands and the error handler's rules.
#include "base/basicservices.h"
#include "base/inifile.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/cataloguelocation.h"
#include "catalogue/core/errorhandler.h"
#include "catalogue/core/itemcommands.h"
#include "store/dataset.h"
#include "store/queryhelpers.h"
#include "store/serveraddress.h"
#include "store/store.h"
#include "tests/common/testcatalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace tekavo;

// A new catalogue (a folder's, or a server database's on the server run) with the item
// commands on it.
struct Fixture
{
    TestCatalogue catalogue;
    Store& store = catalogue.store;
    Query tmp{&store};
    Table tbl{&store};
    TBeall beall;
    ItemCommands cmd{store, tmp, tbl, beall};
    Fixture()
    {
        cmd.today = [] { return QDate(2026, 12, 13); };
    }
    int newItem(int type)
    {
        cmd.PrepareNewItem(type);
        tbl.post();
        return tbl.value(QStringLiteral("az")).toInt();
    }
};

class TestAppCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void newItemDefaults()
    {
        Fixture f;
        f.beall.LeltszamMaszk = QStringLiteral("0000000");
        QCOMPARE(f.newItem(3), 1); // first az of an empty catalogue
        QCOMPARE(f.tbl.value(QStringLiteral("sorszam")).toInt(), 1);
        QCOMPARE(f.tbl.displayText(QStringLiteral("sorszam")), QStringLiteral("00001"));
        QCOMPARE(f.tbl.value(QStringLiteral("azonosito")).toString(), QStringLiteral("0000000"));
        QCOMPARE(f.tbl.value(QStringLiteral("polcon")).toBool(), true);
        QCOMPARE(f.tbl.value(QStringLiteral("polconstr")).toString(), QStringLiteral("Igen"));
        QCOMPARE(f.tbl.value(QStringLiteral("kotetszam")).toInt(), 1);
        QCOMPARE(f.tbl.value(QStringLiteral("dat_beszerzes")).toDate(), QDate(2026, 12, 13));
        QCOMPARE(f.tbl.value(QStringLiteral("kiado")).toInt(), 0);
        QCOMPARE(f.newItem(3), 2);
        QCOMPARE(f.tbl.value(QStringLiteral("sorszam")).toInt(), 2);
        QCOMPARE(f.newItem(1), 3);
        QCOMPARE(f.tbl.value(QStringLiteral("sorszam")).toInt(), 1); // numbered per type
    }

    void inventoryNumbers()
    {
        Fixture f;
        f.store.exec(QStringLiteral("UPDATE beallit SET leltszam = 5, leltszammaszk = 'K-00000'"));
        f.store.exec(QStringLiteral("INSERT INTO konyv (az, tipus, azonosito, sorszam) VALUES (1, 1, "
                                    "'K-00005', 1), (2, 1, 'K-00006', 2)"));
        f.beall.Leltszam = 5;
        f.beall.LeltszamMaszk = QStringLiteral("K-00000");
        QCOMPARE(f.cmd.NextInventoryNumber(), QStringLiteral("K-00007"));
        QCOMPARE(QueryInt(f.tmp, QStringLiteral("SELECT leltszam FROM beallit"), 0), 8);
        // cancel steps only the in-memory counter back: the next new item gets the same number
        f.cmd.PrepareNewItem(1);
        const QString first = f.tbl.value(QStringLiteral("azonosito")).toString();
        f.cmd.CancelNewItem();
        f.cmd.PrepareNewItem(1);
        QCOMPARE(f.tbl.value(QStringLiteral("azonosito")).toString(), first);
        f.tbl.cancel();
        // a negative counter starts from 0
        f.beall.Leltszam = -4;
        QCOMPARE(f.cmd.NextInventoryNumber(), QStringLiteral("K-00000"));
        f.beall.LeltszamMaszk.clear();
        f.beall.Leltszam = 12;
        QCOMPARE(f.cmd.NextInventoryNumber(), QStringLiteral("12"));
    }

    // A mask that gives the same text for every number stops with a message once that
    // text is taken, leaving the counter as it was; while the text is free it is given out.
    void inventoryMaskWithoutNewNumbers_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::newRow("no digits") << QStringLiteral("K-");
        QTest::newRow("letters only") << QStringLiteral("ABC");
        QTest::newRow("exponent picture") << QStringLiteral("LE-0000");
    }
    void inventoryMaskWithoutNewNumbers()
    {
        QFETCH(QString, mask);
        Fixture f;
        f.beall.LeltszamMaszk = mask;
        f.beall.Leltszam = 3;
        const QString text = formatNumberPicture(3, mask);
        QCOMPARE(formatNumberPicture(4, mask), text); // the premise: no new text per number
        QCOMPARE(f.cmd.NextInventoryNumber(), text);  // free: given out
        f.store.exec(QStringLiteral("INSERT INTO konyv (az, tipus, azonosito, sorszam) VALUES (1, 1, :t, 1)"),
                     {{QStringLiteral("t"), text}});
        const int stored = QueryInt(f.tmp, QStringLiteral("SELECT leltszam FROM beallit"), -1);
        QElapsedTimer t;
        t.start();
        try {
            f.cmd.NextInventoryNumber();
            QFAIL("no message");
        } catch (const ItemCommandError& e) {
            QVERIFY(e.message().startsWith(QStringLiteral("Az azonosító maszk (\"") + mask));
            QVERIFY(e.message().contains(QStringLiteral("\"") + text + QStringLiteral("\"")));
        }
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(f.beall.Leltszam, 4); // as the first call left it
        QCOMPARE(QueryInt(f.tmp, QStringLiteral("SELECT leltszam FROM beallit"), -1), stored);
    }

    void counterWriteBackAtExit()
    {
        Fixture f;
        f.beall.Leltszam = 40;
        f.cmd.WriteBackCounter(); // no item started: nothing written
        QCOMPARE(QueryInt(f.tmp, QStringLiteral("SELECT leltszam FROM beallit"), -1), 0);
        f.beall.ItemCreated = true;
        f.cmd.WriteBackCounter();
        QCOMPARE(QueryInt(f.tmp, QStringLiteral("SELECT leltszam FROM beallit"), -1), 40);
        f.beall.Leltszam = 30; // behind the stored one: left alone
        f.cmd.WriteBackCounter();
        QCOMPARE(QueryInt(f.tmp, QStringLiteral("SELECT leltszam FROM beallit"), -1), 40);
    }

    void lendAndTakeBack()
    {
        Fixture f;
        const int az = f.newItem(1);
        f.tbl.close();
        const ShownItem onShelf{
            az, {{QStringLiteral("polcon"), true}, {QStringLiteral("kolcsonadva"), QVariant()}}};
        QCOMPARE(f.cmd.LendItem(onShelf, QString(60, QLatin1Char('x'))), WriteResult::Done);
        QCOMPARE(
            QueryStr(f.tmp,
                     QStringLiteral("SELECT polcon || '|' || length(kolcsonadva) || '|' || datum FROM konyv"),
                     QString()),
            QStringLiteral("0|50|2026-12-13"));
        const ShownItem lent{
            az, {{QStringLiteral("polcon"), false}, {QStringLiteral("kolcsonadva"), QString(50, 'x')}}};
        QCOMPARE(f.cmd.TakeBackItem(lent), WriteResult::Done);
        QCOMPARE(QueryStr(f.tmp,
                          QStringLiteral("SELECT polcon || '|' || IFNULL(kolcsonadva, 'null') || '|' || "
                                         "IFNULL(datum, 'null') FROM konyv"),
                          QString()),
                 QStringLiteral("1|null|null"));
        QCOMPARE(f.cmd.DeleteItem(onShelf), WriteResult::Done);
        QCOMPARE(QueryInt(f.tmp, QStringLiteral("SELECT COUNT(*) FROM konyv"), -1), 0);
        QCOMPARE(f.cmd.DeleteItem(ShownItem{}), WriteResult::Done); // no current row: deletes nothing
    }

    // Another program changes the item after the view was read: lending, taking back and
    // deleting by the old view change nothing and say why.
    void writesCheckTheStoredRow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("before");    // the row when the view was read
        QTest::addColumn<QString>("meanwhile"); // what the other program did
        QTest::addColumn<int>("result");
        const QString shelf = QStringLiteral("UPDATE konyv SET polcon = 1, kolcsonadva = NULL, datum = NULL");
        const QString alice =
            QStringLiteral("UPDATE konyv SET polcon = 0, kolcsonadva = 'Alice', datum = '2026-12-01'");
        const QString carol =
            QStringLiteral("UPDATE konyv SET polcon = 0, kolcsonadva = 'Carol', datum = '2026-12-02'");
        const QString gone = QStringLiteral("DELETE FROM konyv");
        QTest::newRow("lend, lent meanwhile") << "lend" << shelf << alice << int(WriteResult::Changed);
        QTest::newRow("lend, deleted meanwhile") << "lend" << shelf << gone << int(WriteResult::Gone);
        QTest::newRow("take back, lent to another") << "back" << alice << carol << int(WriteResult::Changed);
        QTest::newRow("take back, back meanwhile") << "back" << alice << shelf << int(WriteResult::Changed);
        QTest::newRow("delete, lent meanwhile") << "delete" << shelf << alice << int(WriteResult::Changed);
        QTest::newRow("delete, retitled meanwhile")
            << "delete" << shelf << QStringLiteral("UPDATE konyv SET cim = 'Új cím'")
            << int(WriteResult::Changed);
        QTest::newRow("delete, deleted meanwhile") << "delete" << shelf << gone << int(WriteResult::Gone);
    }
    void writesCheckTheStoredRow()
    {
        QFETCH(QString, command);
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        QFETCH(int, result);
        Fixture f;
        f.store.exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, sorszam) VALUES (1, 1, 'Cím', 1)"));
        f.store.exec(before);
        // The view as read then.
        Query view(&f.store);
        view.setSql(QStringLiteral("SELECT * FROM konyv"));
        view.open();
        ShownItem shown{1, {}};
        for (const char* field : {"polcon", "kolcsonadva", "cim"})
            shown.fields.insert(QString::fromLatin1(field), view.value(QString::fromLatin1(field)));
        Store other;
        other.open(f.catalogue.location);
        other.exec(meanwhile);
        auto rowText = [&] {
            return QueryStr(
                f.tmp,
                QStringLiteral("SELECT IFNULL(polcon, '') || '|' || IFNULL(kolcsonadva, '') || '|' || "
                               "IFNULL(datum, '') || '|' || cim FROM konyv"),
                QStringLiteral("none"));
        };
        const QString stored = rowText();
        WriteResult r = WriteResult::Done;
        if (command == QLatin1String("lend"))
            r = f.cmd.LendItem(shown, QStringLiteral("Bob"));
        else if (command == QLatin1String("back"))
            r = f.cmd.TakeBackItem(shown);
        else
            r = f.cmd.DeleteItem(shown);
        QCOMPARE(int(r), result);
        QCOMPARE(rowText(), stored); // nothing changed
        QVERIFY(!f.store.inTransaction());
        QVERIFY(!ItemCommands::conflictMessage(r).isEmpty());
    }

    // [Database] Path holds a folder or a server's address: a sound address is taken as it
    // is (no folder has to exist for it), a wrong one is named with its mistake (never with
    // the password it holds) and replaced by the default folder, as a missing folder is.
    void databasePathInSettings_data()
    {
        QTest::addColumn<QString>("stored"); // "{dir}" stands for a folder that is there
        QTest::addColumn<QString>("loaded"); // "default": the default database folder
        QTest::addColumn<QString>("error");  // a part of the one error shown; empty: none
        QTest::newRow("folder") << "{dir}"
                                << "{dir}"
                                << "";
        QTest::newRow("missing folder") << "{dir}/nincs"
                                        << "default"
                                        << "Nem létező adatbázis útvonal";
        QTest::newRow("address") << "postgresql://anna@nas.local:5433/tekavo?sslmode=require"
                                 << "postgresql://anna@nas.local:5433/tekavo?sslmode=require"
                                 << "";
        QTest::newRow("address with blanks") << "  postgres://anna@/tekavo?host=/run/postgresql "
                                             << "postgres://anna@/tekavo?host=/run/postgresql"
                                             << "";
        QTest::newRow("password") << "postgresql://anna:Titok99@nas.local/tekavo"
                                  << "default"
                                  << "nem tartalmazhat jelszót";
        QTest::newRow("password parameter") << "postgresql://anna@nas.local/tekavo?password=Titok99"
                                            << "default"
                                            << "nem tartalmazhat jelszót";
        QTest::newRow("no database") << "postgresql://anna@nas.local"
                                     << "default"
                                     << "Hiányzik az adatbázis neve";
        QTest::newRow("bad port") << "postgresql://anna@nas.local:99999/tekavo"
                                  << "default"
                                  << "a port 1 és 65535 közötti";
    }
    void databasePathInSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        QFETCH(QString, error);
        QTemporaryDir dir;
        InitBasicServices(dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("common")));
        const QString there = dir.filePath(QStringLiteral("Katalogus"));
        QVERIFY(QDir().mkpath(there));
        const auto place = [&](QString s) { return s.replace(QLatin1String("{dir}"), there); };
        IniFile ini(SettingsFile);
        ini.setValue(QStringLiteral("Database"), QStringLiteral("Path"), place(stored));
        QVERIFY(QDir().mkpath(SettingsFolder));
        QVERIFY(ini.save(SettingsFile));
        TBeall b;
        QStringList errors;
        LoadSettings(b, [&](const QString& e) { errors << e; });
        QCOMPARE(b.DatabasePath,
                 loaded == QLatin1String("default") ? DefaultDatabaseFolder() : place(loaded));
        if (error.isEmpty()) {
            QCOMPARE(errors, QStringList());
        } else {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(error), qPrintable(errors.first()));
            QVERIFY2(!errors.first().contains(QLatin1String("Titok99")), qPrintable(errors.first()));
        }
        // The same text typed into the settings dialog's path box.
        const QString problem = DatabasePathProblem(place(stored));
        QCOMPARE(problem.isEmpty(), error.isEmpty() || !isServerAddress(stored));
        QVERIFY(!problem.contains(QLatin1String("Titok99")));
    }

    // --db FOLDER|ADDRESS of the programs, anywhere among their arguments.
    void databaseArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("mistake"); // a part of it; empty: none
        QTest::addColumn<QStringList>("rest");
        QTest::newRow("none") << QStringList{"-platform", "offscreen"} << false << ""
                              << "" << QStringList{"-platform", "offscreen"};
        QTest::newRow("folder") << QStringList{"--db", "/home/anna/Katalogus"} << true
                                << "/home/anna/Katalogus"
                                << "" << QStringList{};
        QTest::newRow("address among others")
            << QStringList{"-style", "fusion", "--db", "postgresql://anna@nas.local/tekavo", "x"} << true
            << "postgresql://anna@nas.local/tekavo"
            << "" << QStringList{"-style", "fusion", "x"};
        QTest::newRow("with equals") << QStringList{"--db=postgresql://anna@nas.local/tekavo"} << true
                                     << "postgresql://anna@nas.local/tekavo"
                                     << "" << QStringList{};
        QTest::newRow("missing value") << QStringList{"--db"} << true << ""
                                       << "hiányzik a --db után" << QStringList{};
        QTest::newRow("empty value") << QStringList{"--db", ""} << true << ""
                                     << "Nincs megadva" << QStringList{};
        QTest::newRow("password") << QStringList{"--db", "postgresql://anna:Titok99@nas.local/tekavo"} << true
                                  << "postgresql://anna:Titok99@nas.local/tekavo"
                                  << "nem tartalmazhat jelszót" << QStringList{};
        QTest::newRow("no database") << QStringList{"--db", "postgresql://nas.local"} << true
                                     << "postgresql://nas.local"
                                     << "Hiányzik az adatbázis neve" << QStringList{};
    }
    void databaseArgument()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, given);
        QFETCH(QString, location);
        QFETCH(QString, mistake);
        QFETCH(QStringList, rest);
        const DatabaseArgument d = ParseDatabaseArgument(args);
        QCOMPARE(d.given, given);
        QCOMPARE(d.location, location);
        if (mistake.isEmpty()) {
            QCOMPARE(d.mistake, QString());
            QCOMPARE(d.rest, rest);
        } else {
            QVERIFY2(d.mistake.contains(mistake), qPrintable(d.mistake));
            QVERIFY(!d.mistake.contains(QLatin1String("Titok99")));
        }
    }

    // --db of the catalogue program: this run's catalogue in place of the settings' one,
    // which the settings file keeps, unless the user chose the --db one in the settings.
    void databaseOverride_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("current"); // Beall.DatabasePath afterwards
        QTest::addColumn<QString>("mistake"); // a part; empty: none
        QTest::addColumn<QString>("chosen");  // set in the settings dialog meanwhile; empty: none
        QTest::addColumn<QString>("saved");
        const QString settings = QStringLiteral("/home/anna/Katalogus");
        const QString server = QStringLiteral("postgresql://anna@nas.local/tekavo");
        QTest::newRow("none") << QStringList{} << settings << ""
                              << "" << settings;
        QTest::newRow("server") << QStringList{"--db", " " + server} << server << ""
                                << "" << settings;
        QTest::newRow("folder") << QStringList{"--db", "/mnt/kozos/"} << "/mnt/kozos/"
                                << ""
                                << "" << settings;
        QTest::newRow("chosen in the settings") << QStringList{"--db", server} << server << ""
                                                << "/mnt/uj"
                                                << "/mnt/uj";
        QTest::newRow("wrong") << QStringList{"--db", "postgresql://nas.local"} << settings
                               << "Hiányzik az adatbázis neve"
                               << "" << settings;
    }
    void databaseOverride()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, current);
        QFETCH(QString, mistake);
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        TBeall b;
        b.DatabasePath = QStringLiteral("/home/anna/Katalogus");
        DatabaseOverride o;
        const QString said = OverrideDatabasePath(b, args, o);
        QVERIFY2(mistake.isEmpty() ? said.isEmpty() : said.contains(mistake), qPrintable(said));
        QCOMPARE(b.DatabasePath, current);
        if (!chosen.isEmpty())
            b.DatabasePath = chosen;
        QCOMPARE(DatabasePathToSave(b.DatabasePath, o), saved);
    }

    // The folder on this computer for what a catalogue keeps in files (covers, and beside
    // it the Html and Archiv folders): the catalogue's own folder, or the settings folder
    // for a catalogue on a server.
    void localCatalogueFolder_data()
    {
        QTest::addColumn<QString>("location"); // "{dir}": a folder
        QTest::addColumn<bool>("local");       // the folder itself, else the settings folder
        QTest::newRow("folder") << "{dir}" << true;
        QTest::newRow("missing folder") << "{dir}/nincs" << true;
        QTest::newRow("address") << "postgresql://anna@nas.local/tekavo" << false;
        QTest::newRow("address, other scheme and case") << " POSTGRES://anna@/tekavo?host=/tmp" << false;
        QTest::newRow("wrong address") << "postgresql://nas.local" << false;
        QTest::newRow("folder named like a scheme") << "{dir}/postgresql:" << true;
    }
    void localCatalogueFolder()
    {
        QFETCH(QString, location);
        QFETCH(bool, local);
        QTemporaryDir dir;
        InitBasicServices(dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("common")));
        const QString place = QString(location).replace(QLatin1String("{dir}"), dir.path());
        QVERIFY(!SettingsFolder.isEmpty());
        if (local) {
            QCOMPARE(LocalCatalogueFolder(place), place);
            return;
        }
        // A server's catalogue: a folder of its own in the settings folder.
        const QString own = LocalCatalogueFolder(place);
        QVERIFY2(own.startsWith(QDir(SettingsFolder).filePath(QStringLiteral("Kiszolgalo/"))), qPrintable(own));
        QVERIFY(!own.mid(SettingsFolder.size()).contains(QLatin1Char(':')));
    }
    void localCatalogueFolderOfAnOpenStore()
    {
        Fixture f;
        if (f.store.isServer()) {
            QCOMPARE(LocalCatalogueFolder(f.store), ServerCatalogueFolder(f.store.location()));
            return;
        }
        QCOMPARE(LocalCatalogueFolder(f.store), f.store.folder());
        QCOMPARE(LocalCatalogueFolder(f.store), f.catalogue.folder);
    }

    // Two catalogues of servers never share their local folder; one catalogue keeps its own.
    void serverCatalogueFolders()
    {
        QTemporaryDir dir;
        InitBasicServices(dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("common")));
        const QString a = ServerCatalogueFolder(QStringLiteral("postgresql://anna@nas.local/tekavo"));
        QCOMPARE(a, QDir(SettingsFolder).filePath(QStringLiteral("Kiszolgalo/nas.local_5432_tekavo")));
        // The same database named otherwise (another user, the port written out): the same folder.
        QCOMPARE(ServerCatalogueFolder(QStringLiteral("postgresql://bela@nas.local:5432/tekavo?sslmode=require")), a);
        QVERIFY(ServerCatalogueFolder(QStringLiteral("postgresql://anna@nas.local/masik")) != a);
        QVERIFY(ServerCatalogueFolder(QStringLiteral("postgresql://anna@nas.local:5433/tekavo")) != a);
        QCOMPARE(ServerCatalogueFolder(QStringLiteral("postgresql://anna@/tekavo?host=/run/postgresql")),
                 QDir(SettingsFolder).filePath(QStringLiteral("Kiszolgalo/_run_postgresql_5432_tekavo")));
    }

    void settingsRoundTrip()
    {
        QTemporaryDir dir;
        InitBasicServices(dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("common")));
        TBeall b;
        QStringList errors;
        LoadSettings(b, [&](const QString& e) { errors << e; });
        QVERIFY(errors.isEmpty()); // no settings file: all defaults, no warning
        QCOMPARE(b.DatabasePath, DefaultDatabaseFolder());
        QCOMPARE(b.FontSize, 10);
        QVERIFY(b.FullScreen);
        QCOMPARE(b.HtmlPath, DefaultHtmlFolder());
        b.DatabasePath = dir.filePath(QStringLiteral("nincs"));
        b.VisibleTab[0] = false;
        b.FontSize = 11;
        QVERIFY(SaveSettings(b, QRect(1, 2, 300, 400)));
        TBeall c;
        LoadSettings(c, [&](const QString& e) { errors << e; });
        QCOMPARE(errors,
                 QStringList{QStringLiteral("Nem létező adatbázis útvonal, alapértelmezés beállítva.")});
        QCOMPARE(c.DatabasePath, DefaultDatabaseFolder());
        QVERIFY(!c.VisibleTab[0]);
        QVERIFY(c.VisibleTab[1]);
        QCOMPARE(c.FontSize, 11);
    }

    // A font size outside what the font commands allow is read into 8 to 11.
    void fontSizeReadIntoRange_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("size");
        QTest::newRow("huge") << QByteArray("4000") << 11;
        QTest::newRow("negative") << QByteArray("-3") << 8;
        QTest::newRow("small") << QByteArray("2") << 8;
        QTest::newRow("in range") << QByteArray("9") << 9;
        QTest::newRow("not a number") << QByteArray("nagy") << 10;
    }
    void fontSizeReadIntoRange()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, size);
        QTemporaryDir dir;
        InitBasicServices(dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("common")));
        QDir().mkpath(SettingsFolder);
        QFile ini(SettingsFile);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Defaults]\r\nFontSize=" + value + "\r\n");
        ini.close();
        TBeall b;
        LoadSettings(b, [](const QString&) {});
        QCOMPARE(b.FontSize, size);
    }

    void errorRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<bool>("maint");
        QTest::newRow("only logged") << "-List index out of bounds (3)"
                                     << "frm_Main" << QStringList() << false << false;
        QTest::newRow("rule 1 first") << "-Cannot focus (2003)"
                                      << "frm_Main" << QStringList() << false << false;
        QTest::newRow("preview window")
            << "-whatever"
            << "QRStandardPreview"
            << QStringList{"Nyomtatási probléma, vagy érvénytelen nyomtató: Rendszer menü / Beállítások "
                           "alatt válasszon ki érvényes nyomtatót, és indítsa újra a programot."}
            << false << false;
        QTest::newRow("index") << "-Index is out of date"
                               << "frm_Main"
                               << QStringList{"Adatbázis probléma, indítsa az adatbázis karbantartót."}
                               << false << true;
        QTest::newRow("sqlite corrupt")
            << "-database disk image is malformed"
            << "frm_Main" << QStringList{"Adatbázis probléma, indítsa az adatbázis karbantartót."} << false
            << true;
        QTest::newRow("1267 two boxes")
            << "-x (1267)"
            << "frm_Main"
            << QStringList{"Helytelen adatbázis kódlap beállítás (1267). Jelezze rendszergazdájának."} << true
            << false;
        QTest::newRow("network") << "-(2013) lost"
                                 << ""
                                 << QStringList{"Internet kapcsolat megszakadt. Ellenőrizze, majd a program "
                                                "újraindítása szükséges."}
                                 << false << false;
        const QStringList busy{QStringLiteral("Az adatbázist most egy másik gép vagy program használja "
                                              "(írja). Várjon egy kicsit, majd próbálja újra.")};
        const QStringList readOnly{
            QStringLiteral("Az adatbázis nem írható: nincs írási joga az adatbázis "
                           "mappájához vagy fájljához. Kérjen írási jogot, vagy válasszon "
                           "másik adatbázis mappát.")};
        QTest::newRow("locked") << "aKolcsonad-database is locked"
                                << "frm_Main" << busy << false << false;
        QTest::newRow("table locked") << "-database table is locked: konyv"
                                      << "frm_Main" << busy << false << false;
        QTest::newRow("read-only") << "-attempt to write a readonly database"
                                   << "frm_Main" << readOnly << false << false;
        QTest::newRow("locked, rule 1 first") << "-Cannot focus; database is locked"
                                              << "frm_Main" << QStringList() << false << false;
        QTest::newRow("locked, network rule first")
            << "-(2013) database is locked"
            << ""
            << QStringList{"Internet kapcsolat megszakadt. Ellenőrizze, majd a program újraindítása "
                           "szükséges."}
            << false << false;
        QTest::newRow("case matters") << "-index is out of date"
                                      << "frm_Main" << QStringList() << true << false;
        QTest::newRow("anything else") << "-no such table: x"
                                       << "frm_Main" << QStringList() << true << false;
    }
    void errorRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, window);
        QFETCH(QStringList, boxes);
        QFETCH(bool, ask);
        QFETCH(bool, maint);
        const ErrorDecision d = ClassifyError(text, window);
        QCOMPARE(d.boxes, boxes);
        QCOMPARE(d.askReport, ask);
        QCOMPARE(d.runMaintenance, maint);
    }

    // A catalogue server's own words: shown from where they begin (the action's name before
    // them dropped), never reported; the connection and the login offer the settings.
    void serverErrorRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("offer");
        const QString at = QStringLiteral(": postgresql://anna@nas.local/tekavo");
        QTest::newRow("connection lost") << "aKeres-Megszakadt a kapcsolat a kiszolgálóval" + at + "\n(x)"
                                         << "Megszakadt a kapcsolat a kiszolgálóval" + at + "\n(x)" << true;
        QTest::newRow("no connection") << "-Nincs kapcsolat a kiszolgálóval."
                                       << "Nincs kapcsolat a kiszolgálóval." << true;
        QTest::newRow("unreachable") << "aUj-Nem érhető el a kiszolgáló" + at
                                     << "Nem érhető el a kiszolgáló" + at << true;
        QTest::newRow("no password") << "-A kiszolgáló jelszót kér a(z) anna felhasználótól" + at
                                     << "A kiszolgáló jelszót kér a(z) anna felhasználótól" + at << true;
        QTest::newRow("login refused") << "-A kiszolgáló nem fogadta el a bejelentkezést" + at
                                       << "A kiszolgáló nem fogadta el a bejelentkezést" + at << true;
        QTest::newRow("not let in") << "-A kiszolgáló nem engedi be a(z) anna felhasználót"
                                    << "A kiszolgáló nem engedi be a(z) anna felhasználót" << true;
        QTest::newRow("no rights") << "aTorol-Nincs joga a(z) anna felhasználónak ehhez a kiszolgálón"
                                   << "Nincs joga a(z) anna felhasználónak ehhez a kiszolgálón" << false;
        QTest::newRow("held") << "-A táblákat egy másik program foglalja; próbálja újra később:\nx"
                              << "A táblákat egy másik program foglalja; próbálja újra később:\nx" << false;
        QTest::newRow("disk full") << "-Megtelt a kiszolgáló lemeze:"
                                   << "Megtelt a kiszolgáló lemeze:" << false;
    }
    void serverErrorRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, box);
        QFETCH(bool, offer);
        const ErrorDecision d = ClassifyError(text, QStringLiteral("frm_Main"));
        QCOMPARE(d.boxes, QStringList{box});
        QVERIFY(!d.askReport);
        QVERIFY(!d.runMaintenance);
        QCOMPARE(d.offerSettings, offer);
        // Any other error is none of these.
        QVERIFY(!ClassifyError(QStringLiteral("-A kiszolgáló hibát jelzett:\nx"), QString()).offerSettings);
    }

    void logAndReport()
    {
        QTemporaryDir dir;
        const QString log = ErrorLogFile(dir.path(), QStringLiteral("/opt/x/Tov_Tekavo"));
        QCOMPARE(QFileInfo(log).fileName(), QStringLiteral("Tov_Tekavo.log"));
        QVERIFY(AppendErrorLog(log, ErrorLogLine(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                                                 QStringLiteral("frm_Main"), QStringLiteral("-Árvíz hiba"))));
        QVERIFY(AppendErrorLog(log, QStringLiteral("második")));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains(" : frm_Main - -\xC1rv\xEDz hiba\r\n"));
        QVERIFY(bytes.endsWith("m\xE1sodik\r\n"));
        const QString url =
            ReportAddress(QStringLiteral("https://example.org/"), QStringLiteral("Tov_Tekavo"),
                          QStringLiteral("frm_Main"), QStringLiteral("-hiba & baj\r\nÁrvíz"));
        QVERIFY(url.startsWith(QStringLiteral("https://example.org/"
                                              "apperr.php?app=6&appnev=Tov_Tekavo-Tov_Tekavo&ver=22.0.0.255&"
                                              "form=frm_Main&database=local&client=free&err=")));
        const QUrlQuery q(QUrl(url).query());
        QCOMPARE(q.queryItemValue(QStringLiteral("err"), QUrl::FullyDecoded),
                 QStringLiteral("-hiba & baj\r\nÁrvíz"));
        QVERIFY(!url.contains(QLatin1Char(' ')));
        QVERIFY(ReportQuestion(QStringLiteral("-x"))
                    .startsWith(QStringLiteral(
                        "Kérem, az alábbi hibaüzenetet az OK gombra kattintva küldje el nekünk:\r\n-x")));
    }
};

QTEST_GUILESS_MAIN(TestAppCore)
#include "test_appcore.moc"
