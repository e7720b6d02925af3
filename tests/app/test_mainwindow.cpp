// The real main window on a small catalogue: tabs, search, sorting, commands, errors.
#include "app/gui/tfrm_beallit.h"
#include "app/gui/tfrm_main.h"
#include "app/gui/viewmodel.h"
#include "app/gui/wheelkeys.h"
#include "base/basicservices.h"
#include "base/inifile.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/errorhandler.h"
#include "maint/core/paradoximport.h"
#include "store/queryhelpers.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "tests/common/testhome.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/testseam.h"
#include "ui/tfrm_inpstr.h"
#include "ui/windowplacement.h"

#include "tests/maint/paradoxfixture.h"

#include <QWheelEvent>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace tekavo;

class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;

    void fill()
    {
        m_home->exec(
            QStringLiteral("INSERT INTO konyv (az, tipus, szerzo, cim, kiado_nev, mufaj_nev, "
                           "targykor_nev, sorszam, polcon) VALUES "
                           "(1, 1, 'Kovács János', 'Egri csillagok', 'Móra', 'Regény', 'Irodalom', 1, 1),"
                           "(2, 1, 'Jókai Mór', 'Az arany ember', 'Magvető', 'Regény', 'Irodalom', 2, 1),"
                           "(3, 1, 'Kovács Éva', 'Ábécés könyv', 'Móra', 'Ifjúsági', 'Nyelv', 3, 1),"
                           "(4, 5, 'Omega', 'Gyöngyhajú lány', 'Hungaroton', 'Rock', NULL, 1, 1),"
                           "(5, 5, 'Illés', 'Little Richard', 'Hungaroton', 'Rock', NULL, 2, 0)"));
    }

    Tfrm_Main* make()
    {
        auto* w = new Tfrm_Main;
        w->show();
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
    }

    void init()
    {
        TestSeam::reset();
        m_home.reset(); // the last test's folders go before the next are made
        m_home = std::make_unique<TestHome>();
        fill();
        QVERIFY(m_home->writeSettings());
        TestSeam::takeShown();
        TestSeam::takeLines(TestSeam::Kind::Shell);
        Beall = TBeall();
    }

    void cleanup() { TestSeam::reset(); }

    void cleanupTestCase() { m_home.reset(); }

    void firstStartCreatesAnEmptyCatalogue()
    {
        QFile::remove(SettingsFile);
        std::unique_ptr<Tfrm_Main> w(make());
        QVERIFY(!w->startFailed());
        QVERIFY(TestSeam::takeShown().isEmpty()); // no error box at all
        QVERIFY(QFileInfo::exists(DefaultDatabaseFolder() + QStringLiteral("/tekavo.db")));
        QVERIFY(QFileInfo(DefaultHtmlFolder()).isDir());
        QCOMPARE(w->tabs()->count(), 10);
        QCOMPARE(w->statusText(0), QStringLiteral("0: 0"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Tov Zerodida"));
    }

    void foreignFolderFailsStart()
    {
        QFile other(m_home->dir.filePath(QStringLiteral("idegen/x.txt")));
        QDir().mkpath(m_home->dir.filePath(QStringLiteral("idegen")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        m_home->db = m_home->dir.filePath(QStringLiteral("idegen"));
        QVERIFY(m_home->writeSettings());
        std::unique_ptr<Tfrm_Main> w(make());
        QVERIFY(w->startFailed());
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.startsWith(QStringLiteral("Adatbázis megnyitása sikertelen\r\n")));
        QCOMPARE(w->tabs()->count(), 0);
        w->close();
        QVERIFY(!QFileInfo::exists(m_home->dir.filePath(QStringLiteral("idegen/tekavo.db"))));
    }

    // A catalogue on a server that cannot be opened: the error and the offer of the settings
    // in one question. Yes opens the settings dialog without a catalogue (its settings row
    // boxes disabled); what is confirmed there is in the settings file at once, and the
    // next start opens it. No leaves everything as it was.
    void failingServerOffersTheSettings_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void failingServerOffersTheSettings()
    {
        QFETCH(bool, yes);
        const QString folder = m_home->db;
        // Nothing listens on port 1 of this machine.
        m_home->db = QStringLiteral("postgresql://anna@127.0.0.1:1/tekavo?connect_timeout=2");
        QVERIFY(m_home->writeSettings());
        TestSeam::nextAnswer(yes);
        bool counterDisabled = false;
        if (yes)
            TestSeam::nextWindow<Tfrm_Beallit>([&](Tfrm_Beallit& d) {
                QCOMPARE(d.databaseFolderEdit->text(), m_home->db);
                counterDisabled = !d.counterEdit->isEnabled() && !d.counterMaskEdit->isEnabled();
                d.databaseFolderEdit->setText(QDir::toNativeSeparators(folder));
                d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            });
        {
            std::unique_ptr<Tfrm_Main> w(make());
            QVERIFY(w->startFailed());
            QVERIFY(!w->store().isOpen());
            const auto shown = TestSeam::takeShown();
            QVERIFY(!shown.isEmpty());
            QVERIFY2(shown.first().text.startsWith(QStringLiteral("Adatbázis megnyitása sikertelen\r\n")),
                     qPrintable(shown.first().text));
            QVERIFY2(shown.first().text.contains(QStringLiteral("Megnyitja a beállításokat")),
                     qPrintable(shown.first().text));
            QCOMPARE(shown.size(), yes ? 2 : 1); // Yes: the restart warning of the dialog
            QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Window).size(), yes ? 1 : 0);
            QCOMPARE(counterDisabled, yes);
            w->close();
        }
        QCOMPARE(
            IniFile(SettingsFile).readString(QStringLiteral("Database"), QStringLiteral("Path"), QString()),
            yes ? folder : m_home->db);
        if (!yes)
            return;
        Beall = TBeall();
        std::unique_ptr<Tfrm_Main> w(make());
        QVERIFY(!w->startFailed());
        QCOMPARE(w->store().location(), folder);
        QVERIFY(TestSeam::takeShown().isEmpty());
    }

    // The connection to a catalogue server lost while working: the server's words in the
    // question of the settings, no report offered; any other error is handled as before.
    void serverErrorWhileWorkingOffersTheSettings()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        QVERIFY(!w->startFailed());
        TestSeam::takeShown();
        TestSeam::nextAnswer(true);
        bool opened = false;
        TestSeam::nextWindow<Tfrm_Beallit>([&](Tfrm_Beallit& d) {
            opened = d.withCatalogue();
            d.reject();
        });
        w->HandleAppError(
            QStringLiteral("aKeres-Megszakadt a kapcsolat a kiszolgálóval: postgresql://anna@nas/kat"));
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Megszakadt a kapcsolat a kiszolgálóval: "
                                                              "postgresql://anna@nas/kat\r\n\nMegnyitja a "
                                                              "beállításokat")),
                 qPrintable(shown.first().text));
        QVERIFY(opened);
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Shell).isEmpty()); // nothing reported
    }

    // A folder of Paradox tables and no catalogue: the question names the number of
    // items and says the old files stay; No leaves the folder as it was, Yes brings
    // the tables across with their rows, upgrades them and shows the items.
    void paradoxFolderIsOfferedForImport_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void paradoxFolderIsOfferedForImport()
    {
        QFETCH(bool, yes);
        m_home->db = m_home->dir.filePath(QStringLiteral("regi"));
        QDir().mkpath(m_home->db);
        QVERIFY(writeParadox(QDir(m_home->db).filePath("TIPUS.DB"),
                             {{"tipus", pxfAutoInc, 4}, {"tipus_nev", pxfAlpha, 30}}, 1,
                             {{1, QString::fromUtf8("Könyv")}, {5, QString::fromUtf8("Bakelit")}}));
        QVERIFY(
            writeParadox(QDir(m_home->db).filePath("Konyv.db"),
                         {{"az", pxfAutoInc, 4},
                          {"tipus", pxfShort, 2},
                          {"szerzo", pxfAlpha, 255},
                          {"cim", pxfAlpha, 75},
                          {"polcon", pxfLogical, 1},
                          {"tartalom", pxfMemoBLOb, 11}},
                         1,
                         {{3, 1, QString::fromUtf8("Gárdonyi Géza"), QString::fromUtf8("Egri csillagok"),
                           true, QString::fromUtf8("Eger ostroma, 1552.")},
                          {8, 1, QString::fromUtf8("Weöres Sándor"), QString::fromUtf8("Bóbita"), true},
                          {9, 5, QString::fromUtf8("Omega"), QString::fromUtf8("Tízezer lépés"), false}}));
        const QStringList files = QDir(m_home->db).entryList(QDir::Files, QDir::Name);
        QByteArray before;
        for (const QString& f : files) {
            QFile file(QDir(m_home->db).filePath(f));
            QVERIFY(file.open(QIODevice::ReadOnly));
            before += file.readAll();
        }
        QVERIFY(m_home->writeSettings());
        TestSeam::nextAnswer(yes);
        std::unique_ptr<Tfrm_Main> w(make());
        const auto shown = TestSeam::takeShown();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.first().text.contains(QStringLiteral("3 tétel")), qPrintable(shown.first().text));
        QVERIFY(shown.first().text.contains(QStringLiteral("változatlanul megmaradnak")));
        QCOMPARE(shown.first().icon, QMessageBox::Question);
        if (!yes) {
            QCOMPARE(shown.size(), 2);
            QVERIFY(shown.last().text.contains(QStringLiteral("nincs átvéve")));
            QVERIFY(w->startFailed());
            QCOMPARE(w->tabs()->count(), 0);
            QCOMPARE(QDir(m_home->db).entryList(QDir::Files, QDir::Name), files);
            return;
        }
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.last().text.startsWith(QStringLiteral("A katalógus átvétele kész.")),
                 qPrintable(shown.last().text));
        QVERIFY(!w->startFailed());
        QCOMPARE(w->tabs()->count(), 10);
        // The old files are as they were; the new catalogue lies beside them.
        QByteArray after;
        for (const QString& f : files) {
            QFile file(QDir(m_home->db).filePath(f));
            QVERIFY(file.open(QIODevice::ReadOnly));
            after += file.readAll();
        }
        QCOMPARE(after, before);
        QVERIFY(QFileInfo::exists(QDir(m_home->db).filePath(QStringLiteral("tekavo.db"))));
        // The books, numbered by the upgrade in key order.
        QCOMPARE(w->itemQuery().recordCount(), 2);
        QCOMPARE(w->itemQuery().value(QStringLiteral("cim")).toString(), QStringLiteral("Egri csillagok"));
        QCOMPARE(w->itemQuery().value(QStringLiteral("sorszam")).toInt(), 1);
        w->action(QStringLiteral("aBakelit"))->trigger();
        QCOMPARE(w->itemQuery().recordCount(), 1);
        QCOMPARE(w->itemQuery().value(QStringLiteral("cim")).toString(), QString::fromUtf8("Tízezer lépés"));
        QCOMPARE(w->itemQuery().value(QStringLiteral("sorszam")).toInt(), 3);
    }

    // A catalogue of an older shape (an import left un-upgraded by an older version):
    // the upgrade is offered instead of failing on the first missing field; No leaves
    // the catalogue as it was and opens nothing.
    void oldShapedCatalogueIsOfferedTheUpgrade_data() { paradoxFolderIsOfferedForImport_data(); }
    void oldShapedCatalogueIsOfferedTheUpgrade()
    {
        QFETCH(bool, yes);
        const QString px = m_home->dir.filePath(QStringLiteral("px"));
        QDir().mkpath(px);
        QVERIFY(writeParadox(QDir(px).filePath("TIPUS.DB"),
                             {{"tipus", pxfAutoInc, 4}, {"tipus_nev", pxfAlpha, 30}}, 1,
                             {{1, QString::fromUtf8("Könyv")}}));
        QVERIFY(
            writeParadox(QDir(px).filePath("KONYV.DB"),
                         {{"az", pxfAutoInc, 4}, {"tipus", pxfShort, 2}, {"cim", pxfAlpha, 75}}, 1,
                         {{3, 1, QString::fromUtf8("Egri csillagok")}, {8, 1, QString::fromUtf8("Bóbita")}}));
        m_home->db = m_home->dir.filePath(QStringLiteral("regi"));
        importParadoxCatalogue(px, m_home->db); // the old shape, as it is read
        QVERIFY(m_home->writeSettings());
        QFile file(QDir(m_home->db).filePath(QStringLiteral("tekavo.db")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        TestSeam::nextAnswer(yes);
        std::unique_ptr<Tfrm_Main> w(make());
        const auto shown = TestSeam::takeShown();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first().icon, QMessageBox::Question);
        QVERIFY2(shown.first().text.contains(QStringLiteral("verzióváltás")), qPrintable(shown.first().text));
        if (!yes) {
            QCOMPARE(shown.size(), 2);
            QVERIFY(shown.last().text.startsWith(QStringLiteral("A verzióváltás nélkül")));
            QVERIFY(w->startFailed());
            QCOMPARE(w->tabs()->count(), 0);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
            return;
        }
        QCOMPARE(shown.size(), 1);
        QVERIFY(!w->startFailed());
        QCOMPARE(w->tabs()->count(), 10);
        QCOMPARE(w->itemQuery().recordCount(), 2);
        QCOMPARE(w->itemQuery().value(QStringLiteral("cim")).toString(), QStringLiteral("Egri csillagok"));
        QCOMPARE(w->itemQuery().value(QStringLiteral("sorszam")).toInt(), 1);
    }

    void tabsAndHiddenTypes()
    {
        QVERIFY(m_home->writeSettings({}, "[VisibleTabs]\r\nTab0=0\r\nTab2=0\r\n"));
        std::unique_ptr<Tfrm_Main> w(make());
        QCOMPARE(w->tabs()->count(), 8);
        QCOMPARE(w->tabs()->tabText(0), QStringLiteral("CD-program"));
        QCOMPARE(w->tabs()->tabText(7), QStringLiteral("Kereső"));
        QVERIFY(!w->action(QStringLiteral("aKonyvek"))->isEnabled());
        QVERIFY(!w->action(QStringLiteral("aKonyvek"))->isVisible());
        QVERIFY(w->action(QStringLiteral("aCDProgi"))->isChecked());
        QCOMPARE(Beall.TypeTab[1], 99);
        QCOMPARE(Beall.SearchTab, 7);
        // The vinyl view by its action; sorting it by "Album" shows ">".
        w->action(QStringLiteral("aBakelit"))->trigger();
        QCOMPARE(w->headerText(), QStringLiteral("Bakelit"));
        QCOMPARE(w->itemQuery().recordCount(), 2);
        w->SortView(QStringLiteral("cim"), QStringLiteral("Album"), w->currentTab());
        QCOMPARE(w->statusText(2), QStringLiteral("Sorrend: Album>"));
        QCOMPARE(ColumnColor(w->currentGrid(), 2), HighlightColor());
        QCOMPARE(ColumnColor(w->currentGrid(), 0), w->currentGrid()->palette().color(QPalette::Base));
        QCOMPARE(w->itemQuery().value(QStringLiteral("cim")).toString(), QStringLiteral("Gyöngyhajú lány"));
    }

    void searchBoxAndSorting()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        QAbstractItemModelTester books(w->grid(0)->model(),
                                       QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester search(w->grid(9)->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w->statusText(0), QStringLiteral("3: 1"));
        w->searchBox()->setText(QStringLiteral("kov, regény"));
        QCOMPARE(w->itemQuery().recordCount(), 1);
        QCOMPARE(w->itemQuery().value(QStringLiteral("az")).toInt(), 1);
        w->searchBox()->setText(QStringLiteral("o'brien"));
        QCOMPARE(w->itemQuery().recordCount(), 0); // a quote does not break the query
        w->searchBox()->clear();
        QCOMPARE(w->itemQuery().recordCount(), 3);
        // Sorted by title, a typed prefix moves to the first title that begins with it.
        w->SortView(QStringLiteral("cim"), QStringLiteral("Cím"), 0);
        QCOMPARE(w->statusText(2), QStringLiteral("Sorrend: Cím"));
        w->searchBox()->setText(QStringLiteral("e"));
        QCOMPARE(w->itemQuery().value(QStringLiteral("cim")).toString(), QStringLiteral("Egri csillagok"));
        // Search view: all types, its own fields, lent rows.
        w->action(QStringLiteral("aKereso"))->trigger();
        QCOMPARE(w->headerText(), QStringLiteral("Kereső"));
        QCOMPARE(w->searchQuery().recordCount(), 5); // shown unfiltered after a tab change
        w->searchBox()->setText(QStringLiteral("rock zene"));
        QCOMPARE(w->searchQuery().recordCount(), 2);
        // A letter typed in a grid goes to the search box.
        w->searchBox()->clear();
        QTest::keyClick(w->currentGrid(), Qt::Key_O);
        QCOMPARE(w->searchBox()->text(), QStringLiteral("o"));
        QTest::keyClick(w->currentGrid(), Qt::Key_Exclam);
        QCOMPARE(w->searchBox()->text(), QStringLiteral("o"));
    }

    // A reopened view's rows take the old rows' places in the grid: the grid's current row
    // never drags the dataset along, and only the shown grid holds rows.
    void gridFollowsReopenedRows()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        w->action(QStringLiteral("aKereso"))->trigger();
        QTableView* g = w->currentGrid();
        QAbstractItemModelTester tester(g->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(g->model()->rowCount(), 5);
        QCOMPARE(w->grid(0)->model()->rowCount(), 0); // the hidden books grid
        g->selectionModel()->setCurrentIndex(g->model()->index(4, 0), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(w->searchQuery().recNo(), 5);
        w->searchBox()->setText(QStringLiteral("rock"));
        QCOMPARE(w->searchQuery().recordCount(), 2);
        QCOMPARE(g->model()->rowCount(), 2);
        QCOMPARE(w->searchQuery().recNo(), 1);
        QCOMPARE(g->currentIndex().row(), 0);
        QCOMPARE(g->model()->index(1, 1).data().toString(),
                 w->searchQuery().valueAt(1, w->searchQuery().fieldIndex(QStringLiteral("cim"))).toString());
        w->searchBox()->clear();
        QCOMPARE(g->model()->rowCount(), 5);
        QCOMPARE(w->searchQuery().recNo(), 1);
        // A query that stays closed leaves the grid empty once the events are handled.
        w->searchQuery().close();
        QVERIFY(g->model()->index(0, 1).data().toString().isEmpty()); // nothing read from a closed query
        QTRY_COMPARE(g->model()->rowCount(), 0);
        w->action(QStringLiteral("aKonyvek"))->trigger();
        QCOMPARE(w->grid(0)->model()->rowCount(), 3);
        QCOMPARE(w->grid(9)->model()->rowCount(), 0);
    }

    void wheelMovesOneRow()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        WheelToKeys filter;
        qApp->installEventFilter(&filter);
        QTableView* g = w->currentGrid();
        const QPointF at(20, 20);
        QWheelEvent down(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &down);
        QCOMPARE(w->itemQuery().recNo(), 2);
        QWheelEvent up(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &up);
        QCOMPARE(w->itemQuery().recNo(), 1);
        QCOMPARE(w->statusText(0), QStringLiteral("3: 1"));
        qApp->removeEventFilter(&filter);
    }

    void fontSizeBounds()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        QCOMPARE(w->searchBox()->font().pointSize(), 10); // set at show, then kept
        for (int i = 0; i < 5; ++i)
            w->action(QStringLiteral("aBetuNovel"))->trigger();
        QCOMPARE(Beall.FontSize, 11);
        QCOMPARE(w->font().pointSize(), 11);
        QCOMPARE(w->currentGrid()->font().pointSize(), 11);
        QCOMPARE(w->searchBox()->font().pointSize(), 10);
        for (int i = 0; i < 6; ++i)
            w->action(QStringLiteral("aBetuCsokkent"))->trigger();
        QCOMPARE(Beall.FontSize, 8);
        // Ctrl+F10 raises the font size and stays on the view.
        const int tab = w->currentTab();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w->currentGrid(), Qt::Key_F10, Qt::ControlModifier);
        QCOMPARE(Beall.FontSize, 9);
        QCOMPARE(w->currentTab(), tab);
        w->close();
        TBeall saved;
        LoadSettings(saved, [](const QString&) {});
        QCOMPARE(saved.FontSize, 9);
    }

    void lendingAndDelete()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        w->itemQuery().locate(QStringLiteral("az"), 2);
        TestSeam::nextAnswer(true);
        TestSeam::nextText(QStringLiteral("Kiss Ödön"));
        w->action(QStringLiteral("aKolcsonad"))->trigger();
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Text),
                 QStringList{QStringLiteral("Kölcsönadás|Kinek adod kölcsön?")});
        QCOMPARE(w->itemQuery().value(QStringLiteral("az")).toInt(), 2);
        QCOMPARE(w->itemQuery().value(QStringLiteral("kolcsonadva")).toString(), QStringLiteral("Kiss Ödön"));
        QCOMPARE(w->detailText(0, QStringLiteral("Polcon")), QStringLiteral("Nem"));
        const auto* model = w->currentGrid()->model();
        QVERIFY(model->index(1, 0).data(ViewModel::LentRole).toBool());
        QVERIFY(model->index(1, 0).data(ViewModel::OverdueRole).toBool()); // no due date: counts as past
        TestSeam::takeShown();
        w->action(QStringLiteral("aKolcsonad"))->trigger(); // already lent
        QCOMPARE(TestSeam::takeShown().first().text, QStringLiteral("Ez a tétel már ki lett adva."));
        // Cancelled question: nothing changes.
        w->action(QStringLiteral("aVisszavesz"))->trigger();
        QCOMPARE(w->itemQuery().value(QStringLiteral("polcon")).toBool(), false);
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aVisszavesz"))->trigger();
        QCOMPARE(w->itemQuery().value(QStringLiteral("polcon")).toBool(), true);
        QVERIFY(w->itemQuery().value(QStringLiteral("datum")).isNull());
        // Lending from the search view reopens it on the same item.
        w->action(QStringLiteral("aKereso"))->trigger();
        w->searchQuery().locate(QStringLiteral("az"), 3);
        TestSeam::nextAnswer(true);
        TestSeam::nextText(QString(60, QLatin1Char('x')));
        w->action(QStringLiteral("aKolcsonad"))->trigger();
        QCOMPARE(w->searchQuery().value(QStringLiteral("az")).toInt(), 3);
        QCOMPARE(w->searchQuery().value(QStringLiteral("polcon")).toBool(), false);
        Query q(&w->store());
        QCOMPARE(QueryInt(q, QStringLiteral("SELECT length(kolcsonadva) FROM konyv WHERE az = 3"), 0), 50);
        // Delete from the search view: asked, removed, view refreshed.
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aTorol"))->trigger();
        QCOMPARE(TestSeam::takeShown().last().text, QStringLiteral("Valóban töröljem a sort?"));
        QCOMPARE(w->searchQuery().recordCount(), 4);
        QCOMPARE(QueryInt(q, QStringLiteral("SELECT COUNT(*) FROM konyv WHERE az = 3"), -1), 0);
    }

    void maintenanceAndLinks()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        IniWriteStr(QStringLiteral("Web"), QStringLiteral("Mail"), QStringLiteral("level@example.org"));
        w->action(QStringLiteral("aLevel"))->trigger();
        w->action(QStringLiteral("aSugo"))->trigger();
        const QStringList opened = TestSeam::takeLines(TestSeam::Kind::Shell);
        QCOMPARE(opened.at(0), QStringLiteral("mailto:level@example.org?subject=Tov Tekavo program"));
        QVERIFY(opened.at(1).endsWith(QStringLiteral("/prgdocs/index.php?prg=21")));
        w->action(QStringLiteral("aKarbantart"))->trigger();
        QCOMPARE(TestSeam::takeShown().first().text,
                 QStringLiteral("Az adatbázis karbantartó indításához a programot be kell zárni."));
        QVERIFY(
            TestSeam::takeLines(TestSeam::Kind::Shell).first().endsWith(QStringLiteral("Tov_Tekavo_Upd")));
        QVERIFY(!w->isVisible());
        QVERIFY(QFileInfo::exists(SettingsFile)); // closed the normal way: settings saved
    }

    // The settings row is damaged: the error rule starts the maintenance tool and closes the
    // window while it is being created; the window then never shows and nothing throws.
    void damagedSettingsRowAtStart()
    {
        int page = 0, pageSize = 0;
        {
            Store s;
            s.open(m_home->db);
            Query q(&s);
            page =
                QueryInt(q, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'beallit'"), 0);
            pageSize = QueryInt(q, QStringLiteral("PRAGMA page_size"), 0);
        }
        QVERIFY(page > 1 && pageSize > 0);
        QFile file(m_home->db + QStringLiteral("/tekavo.db"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qint64(page - 1) * pageSize));
        file.write(QByteArray(pageSize, '\xA5'));
        file.close();
        std::unique_ptr<Tfrm_Main> w(new Tfrm_Main);
        QVERIFY(w->isClosed());
        QVERIFY(!w->store().isOpen());
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).text, QStringLiteral("Adatbázis probléma, indítsa az adatbázis karbantartót."));
        QCOMPARE(shown.at(1).text,
                 QStringLiteral("Az adatbázis karbantartó indításához a programot be kell zárni."));
        QVERIFY(
            TestSeam::takeLines(TestSeam::Kind::Shell).value(0).endsWith(QStringLiteral("Tov_Tekavo_Upd")));
        w->show();
        QTest::qWait(50);
        QVERIFY(!w->isVisible());
        QVERIFY(TestSeam::takeShown().isEmpty());
    }

    // Another program holds a write lock: painting the grid neither throws nor waits, the
    // user is told once on the status bar, and the rows appear when the lock is gone; the
    // detail strip follows the selected row throughout.
    void lockedCatalogueDoesNotFreezeTheGrid()
    {
        {
            Store s;
            s.open(m_home->db);
            s.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 409) "
                "INSERT INTO konyv (az, tipus, szerzo, cim, sorszam, polcon) "
                "SELECT i, 1, 'Szerző ' || i, 'Cím ' || i, i, 1 FROM n"));
        }
        std::unique_ptr<Tfrm_Main> w(make());
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTableView* g = w->currentGrid();
        auto* model = static_cast<ViewModel*>(g->model());
        int cimColumn = -1;
        for (int c = 0; c < model->columns().size(); ++c)
            if (model->columns().at(c).field == QLatin1String("cim"))
                cimColumn = c;
        QVERIFY(cimColumn >= 0);
        const int row = 380;
        QCOMPARE(model->rowCount(), 403);

        Store other;
        other.open(m_home->db);
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        QElapsedTimer t;
        t.start();
        g->setCurrentIndex(model->index(row, cimColumn));
        g->scrollTo(model->index(row, cimColumn));
        g->viewport()->grab();
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(model->index(row, cimColumn).data().toString(), QString()); // not readable yet
        QCOMPARE(w->itemQuery().recNo(), row + 1);                           // but selected
        QCOMPARE(w->detailText(0, QString()), QString());                    // no other item's data
        QCoreApplication::processEvents();
        QVERIFY(w->statusText(3).contains(QStringLiteral("másik gép")));
        g->viewport()->grab(); // another repaint: still no box, no wait
        QVERIFY(t.elapsed() < 3000);
        QVERIFY(TestSeam::takeShown().isEmpty());

        other.exec(QStringLiteral("ROLLBACK"));
        QTRY_COMPARE_WITH_TIMEOUT(model->index(row, cimColumn).data().toString(),
                                  QStringLiteral("Cím %1").arg(row + 7), 5000);
        QCOMPARE(w->detailText(0, QString()), QStringLiteral("Cím %1").arg(row + 7));
        QCOMPARE(w->itemQuery().recNo(), row + 1);
        QCOMPARE(g->currentIndex().row(), row);
        QCOMPARE(w->statusText(3), QString());
    }

    // Typing in the search box while the catalogue is locked elsewhere: no wait, no box;
    // the search runs when the lock is gone.
    void searchWhileLocked()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        w->searchBox()->setText(QStringLiteral("x")); // the search texts are in memory now
        w->searchBox()->clear();
        Store other;
        other.open(m_home->db);
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        QElapsedTimer t;
        t.start();
        w->searchBox()->setText(QStringLiteral("jókai"));
        QVERIFY(t.elapsed() < 1500);
        QVERIFY(TestSeam::takeShown().isEmpty());
        other.exec(QStringLiteral("ROLLBACK"));
        QTRY_COMPARE_WITH_TIMEOUT(w->itemQuery().isOpen() ? w->itemQuery().recordCount() : -1, 1, 5000);
        QCOMPARE(w->itemQuery().value(QStringLiteral("az")).toInt(), 2);
    }

    // Another program lent the item after the view was read: F5 by the old view changes
    // nothing, says so, and shows the item as it is now. The same for a take-back from the
    // search view when the item went to another borrower meanwhile.
    void staleViewDoesNotOverwriteALoan()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        QVERIFY(w->itemQuery().locate(QStringLiteral("az"), 1));
        Store other;
        other.open(m_home->db);
        other.exec(QStringLiteral("UPDATE konyv SET polcon = 0, kolcsonadva = 'Alice', datum = '2026-12-01' "
                                  "WHERE az = 1"));
        TestSeam::nextAnswer(true);
        TestSeam::nextText(QStringLiteral("Bob"));
        w->action(QStringLiteral("aKolcsonad"))->trigger();
        auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).caption, QStringLiteral("Figyelmeztetés"));
        QVERIFY(shown.at(1).text.contains(QStringLiteral("módosították")));
        Query q(&w->store());
        QCOMPARE(QueryStr(q, QStringLiteral("SELECT kolcsonadva FROM konyv WHERE az = 1"), QString()),
                 QStringLiteral("Alice"));
        QCOMPARE(w->itemQuery().value(QStringLiteral("az")).toInt(), 1);
        QVERIFY(w->detailText(0, QStringLiteral("Kölcsönadva")).startsWith(QStringLiteral("Alice")));

        // The search view shows Alice; meanwhile the item goes back and out to Carol.
        w->action(QStringLiteral("aKereso"))->trigger();
        QVERIFY(w->searchQuery().locate(QStringLiteral("az"), 1));
        QVERIFY(w->detailText(9, QStringLiteral("Kölcsönadva")).startsWith(QStringLiteral("Alice")));
        other.exec(QStringLiteral("UPDATE konyv SET kolcsonadva = 'Carol' WHERE az = 1"));
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aVisszavesz"))->trigger();
        shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(1).text.contains(QStringLiteral("módosították")));
        QCOMPARE(QueryStr(q, QStringLiteral("SELECT kolcsonadva FROM konyv WHERE az = 1"), QString()),
                 QStringLiteral("Carol"));
        QVERIFY(w->detailText(9, QStringLiteral("Kölcsönadva")).startsWith(QStringLiteral("Carol")));

        // Deleted meanwhile: the delete says so too.
        other.exec(QStringLiteral("DELETE FROM konyv WHERE az = 1"));
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aTorol"))->trigger();
        shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(1).text.contains(QStringLiteral("törölték")));
        QCOMPARE(w->searchQuery().recordCount(), 4);
    }

    // Lending while another program keeps the catalogue locked: after the store's wait the
    // user gets the Hungarian advice, not a report; the item is unchanged and the view stays.
    void lendWhileLocked()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        QVERIFY(w->itemQuery().locate(QStringLiteral("az"), 2));
        Store other;
        other.open(m_home->db);
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        TestSeam::nextAnswer(true);
        TestSeam::nextText(QStringLiteral("Bob"));
        w->action(QStringLiteral("aKolcsonad"))->trigger();
        other.exec(QStringLiteral("ROLLBACK"));
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(1).text.startsWith(QStringLiteral("Az adatbázist most egy másik gép")));
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Shell).isEmpty()); // no report
        QVERIFY(w->itemQuery().isOpen());
        QCOMPARE(w->itemQuery().value(QStringLiteral("az")).toInt(), 2);
        Query q(&w->store());
        QCOMPARE(QueryInt(q, QStringLiteral("SELECT polcon FROM konyv WHERE az = 2"), -1), 1);
    }

    // F5, F6 on a view without rows do nothing: no question, no error report.
    void loanCommandsOnAnEmptyView()
    {
        TestSeam::takeLines(TestSeam::Kind::Text);
        std::unique_ptr<Tfrm_Main> w(make());
        w->action(QStringLiteral("aCDZene"))->trigger();
        QCOMPARE(w->itemQuery().recordCount(), 0);
        TestSeam::nextAnswer(true);
        TestSeam::nextAnswer(true);
        w->action(QStringLiteral("aKolcsonad"))->trigger();
        w->action(QStringLiteral("aVisszavesz"))->trigger();
        QVERIFY(TestSeam::takeShown().isEmpty());
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Text).isEmpty());
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Shell).isEmpty());
    }

    // The hint colour; a long hint is cut and does not push the sort caption away.
    void hintsOnTheStatusBar()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0xFF, 0xDA, 0xB5));
        QLabel* sortPanel = nullptr;
        for (QLabel* l : w->statusBar()->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("Sorrend: ")))
                sortPanel = l;
        QVERIFY(sortPanel);
        const int x = sortPanel->x();
        QStatusTipEvent shortTip(QStringLiteral("Új sor"));
        QApplication::sendEvent(w.get(), &shortTip);
        QCOMPARE(w->statusText(1), QStringLiteral("  Új sor"));
        QStatusTipEvent longTip(QString(300, QLatin1Char('x')));
        QApplication::sendEvent(w.get(), &longTip);
        QCoreApplication::processEvents();
        w->statusBar()->layout()->activate();
        QVERIFY(w->statusText(1).endsWith(QChar(0x2026)));
        QCOMPARE(sortPanel->x(), x);
    }

    // The detail strip shows data as it is stored: markup in a title or a publisher is
    // text, not formatting. A very long title is cut to the room there is; it neither
    // widens the window nor keeps it wide afterwards.
    void detailStripShowsPlainTextCutToFit()
    {
        const QString longTitle = QString(10000, QLatin1Char('W'));
        m_home->exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, kiado_nev, sorszam, polcon) VALUES "
                                    "(6, 1, '<b>x</b>', '<img src=\"a.png\"> Móra', 4, 1),"
                                    "(7, 1, '%1', 'Európa', 5, 1)")
                         .arg(longTitle));
        std::unique_ptr<Tfrm_Main> w(make());
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->resize(800, 600);
        QCoreApplication::processEvents();
        const int minimumWidth = w->minimumSizeHint().width();
        QWidget* panel = w->findChild<QWidget*>(QStringLiteral("p0"));
        QVERIFY(panel);
        auto* title = panel->findChild<QLabel*>(QStringLiteral("cim"));
        auto* publisher = panel->findChild<QLabel*>(QStringLiteral("kiado_nev"));
        QVERIFY(title && publisher);
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->pixmap().isNull() &&
                !(l->text().isEmpty() && l->objectName().isEmpty())) // not the picture
                QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName() + l->text()));

        QVERIFY(w->itemQuery().locate(QStringLiteral("az"), 6));
        QCoreApplication::processEvents();
        QCOMPARE(title->text(), QStringLiteral("<b>x</b>"));
        QCOMPARE(publisher->text(), QStringLiteral("<img src=\"a.png\"> Móra"));
        QCOMPARE(w->detailText(0, QStringLiteral("Kiadó")), QStringLiteral("<img src=\"a.png\"> Móra"));

        QVERIFY(w->itemQuery().locate(QStringLiteral("az"), 7));
        QCoreApplication::processEvents();
        w->layout()->activate();
        QCOMPARE(w->detailText(0, QString()), longTitle); // the whole title is still there
        QCOMPARE(w->width(), 800);
        QCOMPARE(w->minimumSizeHint().width(), minimumWidth);
        QVERIFY(title->width() < 800);
        QVERIFY(title->text().endsWith(QChar(0x2026)));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
        QVERIFY(!title->toolTip().isEmpty()); // the whole title on demand
        // A narrower window cuts it shorter; a short title again shows whole.
        w->resize(600, 600);
        QCoreApplication::processEvents();
        QCOMPARE(w->width(), 600);
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
        QVERIFY(w->itemQuery().locate(QStringLiteral("az"), 1));
        QCoreApplication::processEvents();
        QCOMPARE(title->text(), QStringLiteral("Egri csillagok"));
        QVERIFY(title->toolTip().isEmpty());
        QCOMPARE(w->width(), 600);
    }

    // The window comes back where it was closed, at the same size.
    void placementRoundTrip()
    {
        QPoint pos;
        QSize size;
        {
            std::unique_ptr<Tfrm_Main> w(make());
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            w->resize(700, 500);
            w->move(140, 90);
            QCoreApplication::processEvents();
            pos = w->pos();
            size = w->size();
            w->close();
        }
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<Tfrm_Main> w(make());
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            QCOMPARE(w->pos(), pos);
            QCOMPARE(w->size(), size);
            w->close();
        }
    }

    void errorHandler()
    {
        std::unique_ptr<Tfrm_Main> w(make());
        LastAction.clear();
        w->guarded([] { throw StoreError(QStringLiteral("List index out of bounds (5)")); });
        QVERIFY(TestSeam::takeShown().isEmpty());
        TestSeam::nextAnswer(true);
        w->guarded([] { throw StoreError(QStringLiteral("no such table: x & y")); });
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Hiba"));
        QVERIFY(shown.first().text.contains(QStringLiteral("\r\n-no such table: x & y\r\n")));
        const QString url = TestSeam::takeLines(TestSeam::Kind::Shell).value(0);
        QVERIFY(url.contains(QStringLiteral("/apperr.php?app=6&appnev=Tov_Tekavo-")));
        QVERIFY(url.endsWith(QStringLiteral("&err=-no%20such%20table%3A%20x%20%26%20y")));
        QFile log(ErrorLogFile(SettingsFolder, QCoreApplication::applicationFilePath()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        QCOMPARE(lines.count("\r\n"), 2);
        QVERIFY(lines.contains(" - -List index out of bounds (5)\r\n"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
