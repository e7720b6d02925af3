// The maintenance tool's window: settings lookup, folder checks, buttons and finish step.
#include "base/basicservices.h"
#include "maint/core/maintenance.h"
#include "maint/core/paradoximport.h"
#include "maint/gui/tfrm_upd_main.h"
#include "store/schema.h"
#include "store/store.h"
#include "tests/maint/paradoxfixture.h"
#include "tests/maint/usemarkholder.h"
#include "ui/messages.h"
#include "ui/testseam.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tekavo;

class TestUpdWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
        SetApplicationTitle(QStringLiteral("Tov Tekavo - adatbázis karbantartás"));
    }

    void init() { TestSeam::reset(); }

    void cleanup() { TestSeam::reset(); }

    void layoutAndCaption()
    {
        QTemporaryDir dir;
        InitBasicServices(dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("common")));
        Tfrm_Upd_Main w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Tov Zerodida program adatbázis karbantartás V8.0.0.233"));
        QCOMPARE(w.folderEdit()->text(), QDir::toNativeSeparators(QDir(SettingsFolder).filePath("Data")));
        const auto buttons = w.findChildren<QPushButton*>();
        QStringList captions;
        QList<QPushButton*> ordered = buttons;
        std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        for (auto* b : ordered)
            captions << b->text();
        QCOMPARE(captions, QStringList({"Karbantartás", "Verzióváltás", "Bezárás"}));
        QVERIFY(w.folderEdit()->hasFocus());
        QVERIFY(w.width() >= 723 && w.height() >= 399);
        QCOMPARE(w.minimumSize(), w.maximumSize()); // not resizable
    }

    void ownSettingsFileWins()
    {
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("prog"));
        QDir().mkpath(prog);
        writeIni(prog + QStringLiteral("/Tov_Tekavo.ini"), QStringLiteral("/a"));
        writeIni(prog + QStringLiteral("/Vevururu.ini"), QStringLiteral("/b"));
        InitBasicServices(prog, dir.filePath(QStringLiteral("common")));
        QCOMPARE(Tfrm_Upd_Main::initialFolder(), QDir::toNativeSeparators(QStringLiteral("/b")));
        QFile::remove(prog + QStringLiteral("/Vevururu.ini"));
        InitBasicServices(prog, dir.filePath(QStringLiteral("common")));
        QCOMPARE(Tfrm_Upd_Main::initialFolder(), QDir::toNativeSeparators(QStringLiteral("/a")));
    }

    // Without a "Database"/"Path", the catalogue beside the tool when there is one, else the
    // one in the settings folder (the tool installed for the whole machine).
    void defaultFolder()
    {
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("prog"));
        QDir().mkpath(prog);
        InitBasicServices(prog, dir.filePath(QStringLiteral("common")));
        QCOMPARE(Tfrm_Upd_Main::initialFolder(), QDir::toNativeSeparators(QDir(SettingsFolder).filePath("Data")));
        QVERIFY(!SettingsFolder.startsWith(prog));
        QDir().mkpath(prog + QStringLiteral("/Data"));
        QCOMPARE(Tfrm_Upd_Main::initialFolder(), QDir::toNativeSeparators(prog + QStringLiteral("/Data")));
    }

    void missingFolderChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Karbantartás") << "Button1";
        QTest::newRow("Verzióváltás") << "Button3";
    }
    void missingFolderChangesNothing()
    {
        QFETCH(QString, button);
        QTemporaryDir dir;
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        Tfrm_Upd_Main w;
        w.folderEdit()->setText(dir.filePath(QStringLiteral("nincs")));
        TestSeam::takeShown();
        w.findChild<QPushButton*>(button)->click();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Hiba"));
        QCOMPARE(shown.first().text, QStringLiteral("Nem létező adatbázis mappa."));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nincs"))));
    }

    void rebuildThroughTheButtonWithTrailingSeparator()
    {
        QTemporaryDir dir;
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        const QString db = dir.filePath(QStringLiteral("Data"));
        Store::createCatalogue(db);
        Tfrm_Upd_Main w;
        w.folderEdit()->setText(db + QStringLiteral("/"));
        TestSeam::takeShown();
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Üzenet"));
        QCOMPARE(shown.first().text, QStringLiteral("Indexek újraépítése kész."));
        QVERIFY(w.statusLabel()->text().isEmpty());
        QCOMPARE(w.progressBar()->value(), w.progressBar()->minimum());
        QCOMPARE(w.progressBar()->maximum(), 13);

        w.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
        const auto upgrade = TestSeam::takeShown();
        QCOMPARE(upgrade.size(), 1);
        QCOMPARE(upgrade.first().text, QStringLiteral("Verzióváltás kész"));
        QCOMPARE(w.progressBar()->maximum(), 33);
    }

    // A folder of Paradox tables and no catalogue: the question, with the number of
    // items; No leaves the folder as it was, Yes brings it across and runs the upgrade.
    void paradoxFolderIsOfferedForImport()
    {
        QTemporaryDir dir;
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        const QString db = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(db);
        QVERIFY(writeParadox(QDir(db).filePath("TIPUS.DB"),
                             {{"tipus", pxfAutoInc, 4}, {"tipus_nev", pxfAlpha, 30}}, 1,
                             {{1, QString::fromUtf8("Könyv")}}));
        QVERIFY(writeParadox(QDir(db).filePath("KONYV.DB"),
                             {{"az", pxfAutoInc, 4},
                              {"tipus", pxfShort, 2},
                              {"cim", pxfAlpha, 75},
                              {"tartalom", pxfMemoBLOb, 11}},
                             1, {{1, 1, QString::fromUtf8("Első")}, {4, 1, QString::fromUtf8("Ötödik")}}));
        const QStringList before = QDir(db).entryList(QDir::Files);
        Tfrm_Upd_Main w;
        w.folderEdit()->setText(db);
        TestSeam::takeShown();
        TestSeam::nextAnswer(false);
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("2 tétel")), qPrintable(shown.first().text));
        QVERIFY(shown.first().text.contains(QStringLiteral("változatlanul megmaradnak")));
        QCOMPARE(QDir(db).entryList(QDir::Files), before);

        TestSeam::nextAnswer(true);
        w.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
        shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last().text, QStringLiteral("Verzióváltás kész"));
        QVERIFY(QFile::exists(QDir(db).filePath(catalogueFileName())));
        Store s;
        s.open(db);
        QVERIFY(s.fieldNames("konyv").contains("sorszam"));
    }

    // "Karbantartás" on a folder of Paradox tables: the import upgrades the catalogue
    // before it takes its name, so the index rebuild finds every field.
    void rebuildOnParadoxFolderFindsTheCurrentShape()
    {
        QTemporaryDir dir;
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        const QString db = dir.filePath(QStringLiteral("Data"));
        writeOldParadox(db);
        Tfrm_Upd_Main w;
        w.folderEdit()->setText(db);
        TestSeam::takeShown();
        TestSeam::nextAnswer(true);
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        const auto shown = TestSeam::takeShown();
        QStringList texts;
        for (const auto& m : shown)
            texts << m.text;
        QVERIFY2(shown.size() == 2, qPrintable(texts.join(QStringLiteral("\n"))));
        QCOMPARE(shown.last().text, QStringLiteral("Indexek újraépítése kész."));
        Store s;
        s.open(db);
        QVERIFY(!NeedsUpgrade(s));
        QVERIFY(s.fieldNames("konyv").contains("targykor_nev"));
    }

    // A catalogue of an older shape met by "Karbantartás": the upgrade is offered first.
    // Yes: upgraded, then every index is made; No: the rebuild runs on the old shape
    // and names the indexes it could not make.
    void rebuildOffersTheUpgradeOnAnOldShape_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void rebuildOffersTheUpgradeOnAnOldShape()
    {
        QFETCH(bool, yes);
        QTemporaryDir dir;
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        const QString px = dir.filePath(QStringLiteral("px")), db = dir.filePath(QStringLiteral("Data"));
        writeOldParadox(px);
        importParadoxCatalogue(px, db); // read as it is, in the old shape
        Tfrm_Upd_Main w;
        w.folderEdit()->setText(db);
        TestSeam::takeShown();
        TestSeam::nextAnswer(yes);
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        const auto shown = TestSeam::takeShown();
        QVERIFY(shown.size() >= 2);
        QCOMPARE(shown.first().icon, QMessageBox::Question);
        QVERIFY(shown.first().text.contains(QStringLiteral("verzióváltást")));
        QCOMPARE(shown.last().text, QStringLiteral("Indexek újraépítése kész."));
        Store s;
        s.open(db);
        if (yes) {
            QCOMPARE(shown.size(), 2);
            QVERIFY(!NeedsUpgrade(s));
        } else {
            QVERIFY(shown.size() > 2);
            QVERIFY2(shown.at(1).text.startsWith(QStringLiteral("Ismeretlen hiba: ")),
                     qPrintable(shown.at(1).text));
            QVERIFY(NeedsUpgrade(s));
        }
    }

    // A catalogue program with the folder open elsewhere: both buttons refuse with
    // one message naming how many, before anything is opened or changed.
    void catalogueInUseIsRefused_data() { missingFolderChangesNothing_data(); }
    void catalogueInUseIsRefused()
    {
        QFETCH(QString, button);
        QTemporaryDir dir;
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        const QString db = dir.filePath(QStringLiteral("Data"));
        Store::createCatalogue(db);
        QFile file(QDir(db).filePath(catalogueFileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        Tfrm_Upd_Main w;
        w.folderEdit()->setText(db);
        TestSeam::takeShown();
        {
            UseMarkHolder holder(db);
            QVERIFY(holder.held());
            w.findChild<QPushButton*>(button)->click();
            const auto shown = TestSeam::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().caption, QStringLiteral("Hiba"));
            QCOMPARE(shown.first().text,
                     QStringLiteral("Az adatbázist jelenleg 1 gépen / programban használják; zárja be ott a "
                                    "Tov Tekavo programot, majd próbálja újra."));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
            file.close();
            QVERIFY(w.statusLabel()->text().isEmpty());
        }
        w.findChild<QPushButton*>(button)->click();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Üzenet"));
    }

    void unhandledErrorInTheApplicationBox()
    {
        QTemporaryDir dir;
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        Tfrm_Upd_Main w;
        w.folderEdit()->setText(dir.path()); // exists, but holds no catalogue
        TestSeam::takeShown();
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Tov Tekavo - adatbázis karbantartás"));
        QVERIFY(shown.first().text.contains(QStringLiteral("katalógust")));
    }

private:
    // Paradox tables of an older version: konyv without sorszam and the name copies.
    static void writeOldParadox(const QString& folder)
    {
        QDir().mkpath(folder);
        QVERIFY(writeParadox(QDir(folder).filePath("TIPUS.DB"),
                             {{"tipus", pxfAutoInc, 4}, {"tipus_nev", pxfAlpha, 30}}, 1,
                             {{1, QString::fromUtf8("Könyv")}}));
        QVERIFY(writeParadox(
            QDir(folder).filePath("KONYV.DB"),
            {{"az", pxfAutoInc, 4}, {"tipus", pxfShort, 2}, {"cim", pxfAlpha, 75}, {"targykor", pxfLong, 4}},
            1, {{1, 1, QString::fromUtf8("Első"), 2}, {4, 1, QString::fromUtf8("Ötödik")}}));
    }
    static void writeIni(const QString& path, const QString& folder)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("[Database]\r\nPath=" + folder + "\r\n").toLocal8Bit());
    }
};

QTEST_MAIN(TestUpdWindow)
#include "test_upd_window.moc"
