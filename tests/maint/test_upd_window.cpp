// The maintenance tool's window: settings lookup, folder checks, buttons and finish step.
#include "base/basicservices.h"
#include "maint/core/maintenance.h"
#include "maint/core/paradoximport.h"
#include "maint/gui/tfrm_upd_main.h"
#include "store/cataloguecopy.h"
#include "store/schema.h"
#include "store/serveraddress.h"
#include "store/serverstore.h"
#include "store/store.h"
#include "tests/common/pgtestserver.h"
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
        QCOMPARE(Tfrm_Upd_Main::initialFolder(),
                 QDir::toNativeSeparators(QDir(SettingsFolder).filePath("Data")));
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

    // A server's address in the folder box: both buttons run on the server, each in one
    // transaction, refused while a program of the catalogue is connected; a wrong address
    // is named before anything is tried. The folder's opening (import, use mark) takes no part.
    void serverInTheFolderBox_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("database"); // "catalogue": one copied there; else the address itself
        QTest::addColumn<bool>("held");        // another program of the catalogue is connected
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown"); // a part of the one message shown
        QTest::newRow("rebuild") << "Button1"
                                 << "catalogue" << false << "Üzenet"
                                 << "Indexek újraépítése kész.";
        QTest::newRow("upgrade") << "Button3"
                                 << "catalogue" << false << "Üzenet"
                                 << "A katalógus már a mostani változatú";
        QTest::newRow("rebuild while used") << "Button1"
                                            << "catalogue" << true << "Hiba"
                                            << "jelenleg 1 gépen / programban";
        QTest::newRow("upgrade while used") << "Button3"
                                            << "catalogue" << true << "Hiba"
                                            << "jelenleg 1 gépen / programban";
        QTest::newRow("no database name") << "Button1"
                                          << "postgresql://anna@127.0.0.1:1" << false << "Hiba"
                                          << "Hiányzik az adatbázis neve";
        QTest::newRow("password") << "Button3"
                                  << "postgresql://anna:Titok99@127.0.0.1:1/kat" << false << "Hiba"
                                  << "nem tartalmazhat jelszót";
        QTest::newRow("no server there") << "Button1"
                                         << "postgresql://anna@127.0.0.1:1/kat?connect_timeout=2" << false
                                         << "Tov Tekavo - adatbázis karbantartás"
                                         << "nem változott";
    }
    void serverInTheFolderBox()
    {
        QFETCH(QString, button);
        QFETCH(QString, database);
        QFETCH(bool, held);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        InitBasicServices(dir.path(), dir.filePath(QStringLiteral("common")));
        QString address = database;
        ServerStore other;
        if (database == QLatin1String("catalogue")) {
            if (!m_server) {
                m_server = std::make_unique<PgTestServer>();
                m_serverSkip = m_server->start();
            }
            if (!m_serverSkip.isEmpty())
                QSKIP(qPrintable(m_serverSkip));
            const QString folder = dir.filePath(QStringLiteral("Data"));
            Store::createCatalogue(folder);
            const QString name = QStringLiteral("upd%1").arg(++m_databases);
            m_server->createDatabase(name);
            address = m_server->socketAddress(name);
            copyCatalogue(folder, address);
            if (held)
                other.open(*parseServerAddress(address, nullptr));
        }
        Tfrm_Upd_Main w;
        w.folderEdit()->setText(address);
        TestSeam::takeShown();
        w.findChild<QPushButton*>(button)->click();
        const auto messages = TestSeam::takeShown();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().caption, caption);
        QVERIFY2(messages.first().text.contains(shown), qPrintable(messages.first().text));
        QVERIFY(!messages.first().text.contains(QLatin1String("Titok99")));
        QVERIFY(w.statusLabel()->text().isEmpty());
    }

private:
    std::unique_ptr<PgTestServer> m_server; // started by the first test that needs it
    QString m_serverSkip;
    int m_databases = 0;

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
