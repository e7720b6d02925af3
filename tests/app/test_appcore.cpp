// Settings record, item commands and the error handler's rules.
#include "basicservices.h"
#include "beall.h"
#include "dataset.h"
#include "errorhandler.h"
#include "itemcommands.h"
#include "queryhelpers.h"
#include "store.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace tekavo;

struct Fixture
{
    QTemporaryDir dir;
    Store store;
    Query tmp{&store};
    Table tbl{&store};
    TBeall beall;
    ItemCommands cmd{store, tmp, tbl, beall};
    Fixture()
    {
        Store::createCatalogue(dir.path());
        store.open(dir.path());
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
        f.cmd.LendItem(az, QString(60, QLatin1Char('x')));
        QCOMPARE(
            QueryStr(f.tmp,
                     QStringLiteral("SELECT polcon || '|' || length(kolcsonadva) || '|' || datum FROM konyv"),
                     QString()),
            QStringLiteral("0|50|2026-12-13"));
        f.cmd.TakeBackItem(az);
        QCOMPARE(QueryStr(f.tmp,
                          QStringLiteral("SELECT polcon || '|' || IFNULL(kolcsonadva, 'null') || '|' || "
                                         "IFNULL(datum, 'null') FROM konyv"),
                          QString()),
                 QStringLiteral("1|null|null"));
        f.cmd.DeleteItem(az);
        QCOMPARE(QueryInt(f.tmp, QStringLiteral("SELECT COUNT(*) FROM konyv"), -1), 0);
        f.cmd.DeleteItem(0); // no current row: deletes nothing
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
