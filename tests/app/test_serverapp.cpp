// The catalogue program on a catalogue kept on a PostgreSQL server, named by the settings:
// the views, the covers and the backup, what stays on this computer, and a server that
// cannot be opened at start. Against a private server the test starts itself.
#include "app/gui/tfrm_beallit.h"
#include "app/gui/tfrm_main.h"
#include "base/basicservices.h"
#include "base/inifile.h"
#include "catalogue/core/backup.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/cataloguelocation.h"
#include "editors/core/covers.h"
#include "store/cataloguecopy.h"
#include "store/serveraddress.h"
#include "store/serverstore.h"
#include "store/store.h"
#include "tests/common/pgtestserver.h"
#include "tests/common/testhome.h"
#include "ui/testseam.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>

using namespace tekavo;

class TestServerApp : public QObject
{
    Q_OBJECT
    PgTestServer m_server;
    QString m_skip;
    int m_databases = 0;
    std::unique_ptr<TestHome> m_home;
    QString m_address; // this test's copy of the home's catalogue on the server

    // Every file of that name under the test's folders.
    QStringList filesNamed(const QString& name) const
    {
        QStringList found;
        QDirIterator it(m_home->dir.path(), {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
        m_skip = m_server.start();
    }

    void init()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        TestSeam::reset();
        m_home.reset();
        m_home = std::make_unique<TestHome>();
        m_home->exec(
            QStringLiteral("INSERT INTO konyv (az, tipus, szerzo, cim, isbn, sorszam, polcon) VALUES "
                           "(1, 1, 'Gárdonyi Géza', 'Egri csillagok', '9789631193701', 1, 1),"
                           "(2, 1, 'Jókai Mór', 'Az arany ember', NULL, 2, 1),"
                           "(3, 5, 'Omega', 'Gyöngyhajú lány', NULL, 1, 1)"));
        const QString name = QStringLiteral("app%1").arg(++m_databases);
        m_server.createDatabase(name);
        m_address = m_server.socketAddress(name);
        copyCatalogue(m_home->db, m_address);
        m_home->db = m_address; // the settings name the server
        QVERIFY(m_home->writeSettings());
        Beall = TBeall();
    }

    void cleanup()
    {
        TestSeam::reset();
        m_home.reset();
    }

    void cleanupTestCase() { m_server.stop(); }

    // The program opens the server's catalogue and shows its items; no use mark is left
    // anywhere (the server counts the programs' connections instead), and the settings
    // keep the address when the program ends.
    void opensTheServersCatalogue()
    {
        {
            Tfrm_Main w;
            w.show();
            QVERIFY(!w.startFailed());
            QVERIFY(w.store().isServer());
            QCOMPARE(w.store().folder(), QString());
            QCOMPARE(w.store().location(), parseServerAddress(m_address, nullptr)->displayText());
            QCOMPARE(w.itemQuery().recordCount(), 2); // the books
            QCOMPARE(w.statusText(0), QStringLiteral("2: 1"));
            QVERIFY(TestSeam::takeShown().isEmpty());
            QVERIFY(filesNamed(QStringLiteral("tekavo.use")).isEmpty());
            ServerStore other;
            other.open(*parseServerAddress(m_address, nullptr));
            // The program's own connection (and, a while, the search texts' reader).
            QVERIFY(other.otherCatalogueConnections() >= 1);
            // A book written by another computer is there when the view is read again.
            other.exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, sorszam, polcon) VALUES (4, 1, "
                                      "'Szerveren', 3, 1)"));
            w.ShowView(0);
            QCOMPARE(w.itemQuery().recordCount(), 3);
            w.close();
        }
        QCOMPARE(
            IniFile(SettingsFile).readString(QStringLiteral("Database"), QStringLiteral("Path"), QString()),
            m_address);
    }

    // A cover is a file on this computer: for a server's catalogue it goes into the settings
    // folder, and the server's row names it.
    void coverGoesIntoTheSettingsFolder()
    {
        Store s;
        s.open(m_address);
        QCOMPARE(LocalCatalogueFolder(s), ServerCatalogueFolder(m_address));
        QVERIFY(LocalCatalogueFolder(s).startsWith(SettingsFolder));
        const QByteArray jpeg("\xFF\xD8\xFF\xE0 not really a picture");
        const QString path = AttachCover(s, 1, jpeg, QDate(2026, 12, 15));
        QCOMPARE(path,
                 QDir::toNativeSeparators(QDir(ServerCatalogueFolder(m_address)).filePath(QStringLiteral("Borito/1.jpg"))));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), jpeg);
        ServerStore other;
        other.open(*parseServerAddress(m_address, nullptr));
        QCOMPARE(other.scalar(QStringLiteral("SELECT doknev FROM megj WHERE konyv = 1")), path);
    }

    // The main window's backup of a server's catalogue: the archive holds the catalogue as
    // a folder's file; the user is told what only this computer has.
    void backupFromTheMainWindow()
    {
        Tfrm_Main w;
        w.show();
        QVERIFY(!w.startFailed());
        TestSeam::takeShown();
        const QString target = m_home->dir.filePath(QStringLiteral("szerver.zip"));
        TestSeam::nextFileName(target);
        w.action(QStringLiteral("aAdatMent"))->trigger();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("csak az adatbázist tartalmazza")),
                 qPrintable(shown.first().text));
        QVERIFY(QFileInfo(target).size() > 0);
        QVERIFY(w.store().isOpen());
        QVERIFY(w.store().isServer());
        QCOMPARE(w.itemQuery().recordCount(), 2);
        QVERIFY(w.statusText(1).contains(QStringLiteral("Mentés kész")));
    }

    // A server that cannot be opened at start: its own words in the question of the
    // settings, the settings dialog without a catalogue on Yes.
    void unusableServerAtStart_data()
    {
        QTest::addColumn<QString>("address"); // "nodb": a database of the server without a catalogue
        QTest::addColumn<QString>("said");
        QTest::newRow("not there") << "postgresql://anna@127.0.0.1:1/kat?connect_timeout=2"
                                   << "Nem érhető el a kiszolgáló";
        QTest::newRow("no such database") << "nosuch"
                                          << "Nincs nosuch nevű adatbázis a kiszolgálón";
        QTest::newRow("no catalogue") << "nodb"
                                      << "A kiszolgáló adatbázisában nincs katalógus";
    }
    void unusableServerAtStart()
    {
        QFETCH(QString, address);
        QFETCH(QString, said);
        if (address == QLatin1String("nodb")) {
            const QString name = QStringLiteral("ures%1").arg(++m_databases);
            m_server.createDatabase(name);
            address = m_server.socketAddress(name);
        } else if (address == QLatin1String("nosuch")) {
            address = m_server.socketAddress(address);
        }
        m_home->db = address;
        QVERIFY(m_home->writeSettings());
        TestSeam::nextAnswer(true);
        bool withCatalogue = true;
        TestSeam::nextWindow<Tfrm_Beallit>([&](Tfrm_Beallit& d) {
            withCatalogue = d.withCatalogue();
            d.reject();
        });
        Tfrm_Main w;
        w.show();
        QVERIFY(w.startFailed());
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(said), qPrintable(shown.first().text));
        QVERIFY2(shown.first().text.contains(QStringLiteral("Megnyitja a beállításokat")),
                 qPrintable(shown.first().text));
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Window).size(), 1);
        QVERIFY(!withCatalogue);
        QVERIFY(filesNamed(QStringLiteral("tekavo.use")).isEmpty());
    }
};

QTEST_MAIN(TestServerApp)
#include "test_serverapp.moc"
