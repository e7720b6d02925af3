// The main window's other windows: settings, splash, About, backup, content list, attachments.
#include "app/gui/tfrm_beallit.h"
#include "app/gui/tfrm_logo.h"
#include "app/gui/tfrm_main.h"
#include "app/gui/tfrm_nevjegy.h"
#include "base/basicservices.h"
#include "base/inifile.h"
#include "catalogue/core/backup.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/errorhandler.h"
#include "itemextras/gui/tfrm_lista.h"
#include "itemextras/gui/tfrm_megj.h"
#include "masterdata/gui/picklookup.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "tests/common/testhome.h"
#include "ui/appfont.h"
#include "ui/filedialogs.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/slots.h"
#include "ui/testseam.h"
#include "ui/tfrm_inpstr.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <stdexcept>

using namespace tekavo;

class TestOtherWindows : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

    QVariantList storedRow()
    {
        Store s;
        s.open(m_home->db);
        Statement q(s,
                    QStringLiteral("SELECT leltszam, leltszammaszk FROM beallit ORDER BY beallit LIMIT 1"));
        if (!q.step())
            return {};
        return {q.value(0), q.value(1)};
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
        m_home->exec(
            QStringLiteral("INSERT INTO konyv (az, tipus, szerzo, cim, sorszam, polcon, lista) VALUES "
                           "(1, 1, 'Gárdonyi Géza', 'Egri csillagok', 1, 1, 'Első rész\r\nMásodik rész'),"
                           "(2, 1, 'Jókai Mór', 'Az arany ember', 2, 1, 'Tímár Mihály'),"
                           "(3, 3, 'Omega', 'Gyöngyhajú lány', 1, 1, 'Gyöngyhajú lány\r\nPetróleumlámpa')"));
        m_home->exec(QStringLiteral("UPDATE beallit SET leltszam = 41, leltszammaszk = 'K-00000'"));
        QVERIFY(m_home->writeSettings());
        Beall = TBeall();
        TestSeam::takeShown();
        TestSeam::takeLines(TestSeam::Kind::FileName);
        TestSeam::takeLines(TestSeam::Kind::Shell);
    }

    void cleanup() { TestSeam::reset(); }

    void cleanupTestCase() { m_home.reset(); }

    void commandsAreAvailableAndTheSplashShows()
    {
        Tfrm_Main w;
        w.show();
        for (const char* n : {"aCsatolt", "aLista", "aBeallit", "aNevjegy", "aAdatMent", "aUjdonsag"})
            QVERIFY2(w.action(QString::fromLatin1(n))->isEnabled(), n);
        // The news check is armed once, 10 s after the window shows.
        auto* news = w.findChild<QTimer*>(QStringLiteral("TimerHirek"));
        QVERIFY(news);
        QVERIFY(news->isActive() && news->isSingleShot());
        QCOMPARE(news->interval(), 10000);
        auto* splash = w.findChild<Tfrm_Logo*>();
        QVERIFY(splash);
        QVERIFY(splash->isVisible());
        QVERIFY(splash->showTimer->isActive());
        QVERIFY(!splash->testAttribute(Qt::WA_ShowModal)); // the main window stays usable
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void splashFadesOutOnItsTimers()
    {
        QPointer<Tfrm_Logo> s = new Tfrm_Logo;
        QCOMPARE(s->size(), QSize(600, 200));
        QVERIFY(!s->showTimer->isActive());
        QVERIFY(!s->fadeTimer->isActive());
        QCOMPARE(s->showTimer->interval(), 1000);
        QCOMPARE(s->fadeTimer->interval(), 21);
        s->show();
        QVERIFY(s->showTimer->isActive());
        s->Timer1Timer();
        QVERIFY(!s->showTimer->isActive());
        QVERIFY(s->fadeTimer->isActive());
        for (int i = 0; i < 22; ++i)
            s->Timer2Timer();
        QCOMPARE(s->alphaBlendValue(), 35);
        QVERIFY(s->isVisible());
        s->Timer2Timer();
        QVERIFY(!s->fadeTimer->isActive());
        QTRY_VERIFY(s.isNull()); // closed and freed itself
    }

    void aboutShowsTheMarkAndReopensWhereItWas()
    {
        auto* a = new Tfrm_Nevjegy;
        QCOMPARE(a->windowTitle(), QStringLiteral("Névjegy"));
        QCOMPARE(a->ProductName->text(), QStringLiteral("Tov Zerodida\nV22.0.0.255"));
        QVERIFY(a->ProductName->alignment() & Qt::AlignRight);
        QVERIFY(a->width() >= 600 && a->height() >= 444);
        QPointer<Tfrm_Nevjegy> p = a;
        a->show();
        a->move(123, 77);
        a->accept();
        QTRY_VERIFY(p.isNull());
        auto* b = new Tfrm_Nevjegy;
        b->show();
        QCOMPARE(b->pos(), QPoint(123, 77));
        b->accept();
    }

    void settingsOkStoresEverything()
    {
        LoadSettings(Beall, [](const QString&) {});
        Store s;
        s.open(m_home->db);
        Tfrm_Beallit d(s);
        d.load();
        QCOMPARE(d.windowTitle(), QStringLiteral("Beállítások"));
        QCOMPARE(d.databaseFolderEdit->text(), QDir::toNativeSeparators(m_home->db));
        QCOMPARE(d.counterEdit->text(), QStringLiteral("41"));
        QCOMPARE(d.counterMaskEdit->text(), QStringLiteral("K-00000"));
        QCOMPARE(d.cb->count(), 9);
        QCOMPARE(d.cb->item(5)->text(), QStringLiteral("Videokazetta"));
        QVERIFY(!d.fullScreenCheck->isChecked());
        // The browse buttons go through the folder dialog; a cancel keeps the text.
        TestSeam::nextFileName(m_home->dir.filePath(QStringLiteral("uj")));
        d.databaseFolderButton->click();
        TestSeam::nextFileName(QString());
        d.htmlFolderButton->click();
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::FileName),
                 QStringList({QStringLiteral("Adatbázis mappa|") + m_home->db + QLatin1Char('|'),
                              QStringLiteral("HTML exportok mappája|") + Beall.HtmlPath + QLatin1Char('|')}));
        QCOMPARE(d.databaseFolderEdit->text(),
                 QDir::toNativeSeparators(m_home->dir.filePath(QStringLiteral("uj"))));
        d.cb->item(0)->setCheckState(Qt::Unchecked);
        d.fullScreenCheck->setChecked(true);
        d.counterEdit->setText(QStringLiteral("100"));
        d.counterMaskEdit->setText(QStringLiteral("B-0000"));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Figyelmeztetés"));
        QCOMPARE(shown.first().text,
                 QStringLiteral("Indítsa újra a programot a beállítások érvénybeléptetéséhez."));
        QCOMPARE(storedRow(), QVariantList({100, QStringLiteral("B-0000")}));
        QCOMPARE(Beall.Leltszam, 100);
        QVERIFY(Beall.FullScreen);
        QVERIFY(!Beall.VisibleTab[0]);
        QVERIFY(Beall.VisibleTab[1]);
        QCOMPARE(Beall.DatabasePath, m_home->dir.filePath(QStringLiteral("uj")));
    }

    // The path box takes a folder or a server's address. A wrong address is named, the
    // dialog stays open and nothing is stored (neither the settings row nor the path); an
    // address is kept as typed, a folder with the program's separators.
    void settingsPathBox_data()
    {
        QTest::addColumn<QString>("typed");  // "{dir}": the test's folder
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("error");  // a part of the error shown
        QTest::newRow("folder") << "{dir}/uj"
                                << "{dir}/uj"
                                << "";
        QTest::newRow("address") << "postgresql://anna@nas.local:5433/tekavo?sslmode=require"
                                 << "postgresql://anna@nas.local:5433/tekavo?sslmode=require"
                                 << "";
        QTest::newRow("address with blanks") << " postgresql://anna@/tekavo?host=/run/postgresql  "
                                             << "postgresql://anna@/tekavo?host=/run/postgresql"
                                             << "";
        QTest::newRow("password") << "postgresql://anna:Titok99@nas.local/tekavo"
                                  << ""
                                  << "nem tartalmazhat jelszót";
        QTest::newRow("password parameter")
            << "postgresql://anna@nas.local/tekavo?sslmode=require&password=Titok99"
            << ""
            << "nem tartalmazhat jelszót";
        QTest::newRow("no database") << "postgresql://anna@nas.local/"
                                     << ""
                                     << "Hiányzik az adatbázis neve";
        QTest::newRow("wrong sslmode") << "postgresql://anna@nas.local/tekavo?sslmode=mindig"
                                       << ""
                                       << "sslmode";
        QTest::newRow("empty") << "  "
                               << ""
                               << "Nincs megadva";
    }
    void settingsPathBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        const auto place = [&](QString s) { return s.replace(QLatin1String("{dir}"), m_home->dir.path()); };
        LoadSettings(Beall, [](const QString&) {});
        const QString before = Beall.DatabasePath;
        Store s;
        s.open(m_home->db);
        Tfrm_Beallit d(s);
        d.load();
        d.show();
        d.counterEdit->setText(QStringLiteral("77"));
        d.databaseFolderEdit->setText(QDir::toNativeSeparators(place(typed)));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        if (stored.isEmpty()) {
            QCOMPARE(shown.first().caption, QStringLiteral("Hiba"));
            QVERIFY2(shown.first().text.contains(error), qPrintable(shown.first().text));
            QVERIFY(!shown.first().text.contains(QLatin1String("Titok99")));
            QVERIFY(d.isVisible()); // still open, to be corrected
            QCOMPARE(Beall.DatabasePath, before);
            QCOMPARE(storedRow(), QVariantList({41, QStringLiteral("K-00000")}));
            d.reject();
        } else {
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(Beall.DatabasePath, place(stored));
            QCOMPARE(storedRow(), QVariantList({77, QStringLiteral("K-00000")}));
        }
        // A password never reaches the settings file.
        QVERIFY(SaveSettings(Beall, QRect(0, 0, 100, 100)));
        QFile ini(SettingsFile);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("Titok99"));
    }

    // A start that could not open its catalogue still lets the paths be set: the settings
    // row's boxes are disabled, the browse button picks a folder (starting nowhere for an
    // address), and OK writes the paths to the settings file at once.
    void settingsWithoutCatalogue()
    {
        LoadSettings(Beall, [](const QString&) {});
        Beall.DatabasePath = QStringLiteral("postgresql://anna@nas.local/tekavo");
        Store closed;
        const QString address = QStringLiteral("postgresql://bela@nas.local:5433/katalogus?sslmode=require");
        TestSeam::nextWindow<Tfrm_Beallit>([&](Tfrm_Beallit& d) {
            QVERIFY(!d.withCatalogue());
            QVERIFY(!d.counterEdit->isEnabled());
            QVERIFY(!d.counterMaskEdit->isEnabled());
            QCOMPARE(d.databaseFolderEdit->text(), Beall.DatabasePath);
            TestSeam::nextFileName(QString()); // cancelled: the address stays
            d.databaseFolderButton->click();
            QCOMPARE(d.databaseFolderEdit->text(), Beall.DatabasePath);
            d.databaseFolderEdit->setText(address);
            d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        QVERIFY(ShowSettings(closed, nullptr));
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::FileName),
                 QStringList{QStringLiteral("Adatbázis mappa||")});
        QCOMPARE(Beall.DatabasePath, address);
        QCOMPARE(
            IniFile(SettingsFile).readString(QStringLiteral("Database"), QStringLiteral("Path"), QString()),
            address);
        QCOMPARE(storedRow(), QVariantList({41, QStringLiteral("K-00000")}));
    }

    void settingsDialogFitsItsFont_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("default") << 10;
        QTest::newRow("larger") << 16;
        QTest::newRow("large") << 24;
    }
    void settingsDialogFitsItsFont()
    {
        QFETCH(int, pointSize);
        SetWindowFontSizeSource([] { return Beall.FontSize; });
        Beall.FontSize = pointSize;
        Store s;
        s.open(m_home->db);
        Tfrm_Beallit d(s);
        d.load();
        d.show();
        QCOMPARE(d.font().pointSize(), pointSize);
        QCOMPARE(d.minimumSize(), d.maximumSize()); // fixed size
        if (pointSize == 10) {
            // The designed sizes at the default font size.
            QCOMPARE(d.size(), QSize(511, 434));
            QCOMPARE(d.cb->size(), QSize(233, 177));
            QCOMPARE(d.databaseFolderEdit->width(), 421);
            QCOMPARE(d.databaseFolderButton->size(), QSize(33, 33));
        } else {
            QVERIFY(d.width() >= 511 && d.height() >= 434);
            QVERIFY(d.cb->width() >= 233 && d.cb->height() >= 177);
        }
        // Nothing is cut: every control has the room it asks for, inside the dialog, and no
        // two of them overlap.
        QList<QWidget*> controls;
        for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isVisible())
                controls << w;
        for (QWidget* w : controls) {
            const QString name =
                QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
            QVERIFY2(d.rect().contains(w->geometry()), qPrintable(name));
            QVERIFY2(w->width() >= w->minimumSizeHint().width() &&
                         w->height() >= w->minimumSizeHint().height(),
                     qPrintable(name));
            if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w))
                QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(name));
            for (QWidget* o : controls)
                if (o != w)
                    QVERIFY2(!w->geometry().intersects(o->geometry()),
                             qPrintable(name + QStringLiteral(" / ") + o->objectName()));
        }
        // All nine item types are wholly in view.
        const QRect view = d.cb->viewport()->rect();
        for (int i = 0; i < d.cb->count(); ++i)
            QVERIFY2(view.contains(d.cb->visualItemRect(d.cb->item(i))), qPrintable(d.cb->item(i)->text()));
        QVERIFY(d.cb->sizeHintForColumn(0) <= view.width());
    }

    void settingsCancelAndUnchangedOk()
    {
        LoadSettings(Beall, [](const QString&) {});
        Store s;
        s.open(m_home->db);
        {
            Tfrm_Beallit d(s);
            d.load();
            d.show();
            d.counterEdit->setText(QStringLiteral("5"));
            d.counterMaskEdit->setText(QStringLiteral("X"));
            d.fullScreenCheck->setChecked(true);
            QTest::keyClick(&d, Qt::Key_Escape);
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        QCOMPARE(storedRow(), QVariantList({41, QStringLiteral("K-00000")}));
        QVERIFY(!Beall.FullScreen);
        QVERIFY(TestSeam::takeShown().isEmpty());
        // Another computer moves the counter while the dialog is open; OK without a change keeps it.
        Tfrm_Beallit d(s);
        d.load();
        Store other;
        other.open(m_home->db);
        other.exec(QStringLiteral("UPDATE beallit SET leltszam = 45"));
        d.accept();
        QCOMPARE(TestSeam::takeShown().size(), 1); // only the restart warning
        QCOMPARE(storedRow(), QVariantList({45, QStringLiteral("K-00000")}));
        QCOMPARE(Beall.Leltszam, 45);
    }

    void settingsNeverOverwriteAnotherProgramsChange()
    {
        LoadSettings(Beall, [](const QString&) {});
        Store s;
        s.open(m_home->db);
        Tfrm_Beallit d(s);
        d.load();
        d.show();
        d.counterEdit->setText(QStringLiteral("60"));
        Store other;
        other.open(m_home->db);
        other.exec(QStringLiteral("UPDATE beallit SET leltszam = 50"));
        d.accept();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Hiba"));
        QVERIFY(d.isVisible()); // still open, showing what is stored now
        QCOMPARE(d.counterEdit->text(), QStringLiteral("50"));
        QCOMPARE(storedRow(), QVariantList({50, QStringLiteral("K-00000")}));
        d.counterEdit->setText(QStringLiteral("60"));
        d.accept();
        QCOMPARE(storedRow(), QVariantList({60, QStringLiteral("K-00000")}));
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void backupFromTheMainWindow()
    {
        QDir().mkpath(m_home->db + QStringLiteral("/al"));
        QVERIFY(QFile::copy(QStringLiteral(TEKAVO_TEST_DATA "/old_catalogue.sql"),
                            m_home->db + QStringLiteral("/al/regi.sql")));
        QFile extra(m_home->db + QStringLiteral("/al/jegyzet.txt"));
        QVERIFY(extra.open(QIODevice::WriteOnly));
        extra.write("jegyzet");
        extra.close();
        Tfrm_Main w;
        w.show();
        w.tabs()->setCurrentIndex(1);
        // Cancel: no file, the first view again.
        TestSeam::nextFileName(QString());
        w.action(QStringLiteral("aAdatMent"))->trigger();
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::FileName),
                 QStringList{QStringLiteral("Adatbázis mentés|") + ProposedArchiveName(QDate::currentDate()) +
                             QStringLiteral("|ZIP archívumok (*.zip)")});
        QVERIFY(QFileInfo(BackupFolder()).isDir());
        QVERIFY(QDir(BackupFolder()).isEmpty());
        QCOMPARE(w.tabs()->currentIndex(), 0);
        QCOMPARE(w.itemQuery().recordCount(), 2);
        // A name without extension gets ".zip".
        const QString target = m_home->dir.filePath(QStringLiteral("mentes"));
        TestSeam::nextFileName(target);
        w.action(QStringLiteral("aAdatMent"))->trigger();
        QVERIFY(TestSeam::takeShown().isEmpty());
        QVERIFY(QFileInfo::exists(target + QStringLiteral(".zip")));
        QVERIFY(w.store().isOpen());
        QCOMPARE(w.itemQuery().recordCount(), 2);
        QVERIFY(w.statusText(1).contains(QStringLiteral("Mentés kész")));
        // The database folder set in the settings dialog is archived at once.
        const QString other = m_home->dir.filePath(QStringLiteral("masik"));
        Store::createCatalogue(other);
        Beall.DatabasePath = other;
        TestSeam::nextFileName(m_home->dir.filePath(QStringLiteral("masik.zip")));
        w.action(QStringLiteral("aAdatMent"))->trigger();
        QVERIFY(QFileInfo(m_home->dir.filePath(QStringLiteral("masik.zip"))).size() <
                QFileInfo(target + QStringLiteral(".zip")).size());
        QCOMPARE(w.store().folder(), m_home->db); // still working on the old one
        // A failure: told, no file, the first view again.
        Beall.DatabasePath = m_home->dir.filePath(QStringLiteral("nincs"));
        TestSeam::nextFileName(m_home->dir.filePath(QStringLiteral("hibas.zip")));
        w.action(QStringLiteral("aAdatMent"))->trigger();
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.startsWith(QStringLiteral("Hiba az archiválás közben\r\n")));
        QVERIFY(!QFileInfo::exists(m_home->dir.filePath(QStringLiteral("hibas.zip"))));
        QCOMPARE(w.itemQuery().recordCount(), 2);
    }

    void contentListMovesTheShownView()
    {
        Tfrm_Main w;
        w.show();
        // The books view after a search, then the search view: the list still comes from the books view.
        w.searchBox()->setText(QStringLiteral("egri"));
        QCOMPARE(w.itemQuery().recordCount(), 1);
        w.tabs()->setCurrentIndex(w.tabs()->count() - 1);
        w.searchBox()->clear();
        QVERIFY(w.searchQuery().locate(QStringLiteral("az"), 3));
        TestSeam::nextPick(1);
        w.action(QStringLiteral("aLista"))->trigger();
        // The list window is recorded with its lines, one "line|title|key" a line.
        QCOMPARE(TestSeam::takeShown(TestSeam::Kind::Pick).last().text.split(u'\n'),
                 QStringList({QStringLiteral("Első rész|Egri csillagok|1"),
                              QStringLiteral("Második rész|Egri csillagok|1")}));
        QCOMPARE(w.searchQuery().value(QStringLiteral("az")).toInt(), 1);
        // On the books view without a search; a choice moves the view to the item.
        w.tabs()->setCurrentIndex(0);
        TestSeam::nextPick(2); // "Tímár Mihály"
        w.action(QStringLiteral("aLista"))->trigger();
        QCOMPARE(TestSeam::takeShown(TestSeam::Kind::Pick).last().text.split(u'\n').value(2),
                 QStringLiteral("Tímár Mihály|Az arany ember|2"));
        QCOMPARE(w.itemQuery().value(QStringLiteral("az")).toInt(), 2);
        QCOMPARE(w.currentGrid()->currentIndex().row(), 1);
        TestSeam::nextPick(-1);
        w.action(QStringLiteral("aLista"))->trigger();
        QCOMPARE(w.itemQuery().value(QStringLiteral("az")).toInt(), 2);
    }

    void attachmentsOfTheCurrentItem()
    {
        Tfrm_Main w;
        w.show();
        w.itemQuery().locate(QStringLiteral("az"), 2);
        QString title;
        QTimer::singleShot(0, [&] {
            if (auto* m = qobject_cast<Tfrm_Megj*>(QApplication::activeModalWidget())) {
                title = m->titleLabel->text();
                m->aBezar->trigger();
            }
        });
        w.action(QStringLiteral("aCsatolt"))->trigger();
        QCOMPARE(title, QStringLiteral("Az arany ember"));
    }

    // Under a window manager, which puts a frame around every window, a window that is
    // opened and closed again and again comes back where it was: its saved corner stays.
    // Needs an X server; the test "test_otherwindows_wm" runs this under Xvfb with openbox.
    // A command connected through the one connector: whatever it throws ends in the
    // application error handler under the command's name, and never reaches Qt.
    void aThrowingCommandGoesToTheErrorHandler_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("store error") << 0 << QStringLiteral("aProba-no such table: x & y");
        QTest::newRow("standard exception") << 1 << QStringLiteral("aProba-Nincs több hely");
        QTest::newRow("anything else") << 2 << QStringLiteral("aProba-Ismeretlen hiba");
    }

    void aThrowingCommandGoesToTheErrorHandler()
    {
        QFETCH(int, kind);
        QFETCH(QString, errorText);
        Tfrm_Main w; // installs the application error handler
        LastAction.clear();
        QAction action;
        action.setObjectName(QStringLiteral("aProba"));
        bool finished = false;
        connectCommand(&action, &w, [&] {
            if (kind == 0)
                throw StoreError(QStringLiteral("no such table: x & y"));
            if (kind == 1)
                throw std::runtime_error("Nincs több hely");
            throw 42;
            finished = true;
        });
        QLineEdit edit;
        connectCommand(&edit, &QLineEdit::textChanged, &w, QStringLiteral("Edit1Change"),
                       [](const QString& text) { throw StoreError(text); });
        TestSeam::nextAnswer(false);
        TestSeam::nextAnswer(false);
        try {
            action.trigger();
            QCOMPARE(LastAction, QStringLiteral("aProba"));
            edit.setText(QStringLiteral("keresett szöveg"));
            QCOMPARE(LastAction, QStringLiteral("Edit1Change"));
        } catch (...) {
            QFAIL("an exception left the slot");
        }
        QVERIFY(!finished); // the command stopped where it failed
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 2); // the report question, each with its own error text
        QCOMPARE(shown[0].caption, QStringLiteral("Hiba"));
        QVERIFY(shown[0].text.contains(QStringLiteral("\r\n") + errorText + QStringLiteral("\r\n")));
        QVERIFY(shown[1].text.contains(QStringLiteral("\r\nEdit1Change-keresett szöveg\r\n")));
        QVERIFY(TestSeam::takeLines(TestSeam::Kind::Shell).isEmpty());
        QFile log(ErrorLogFile(SettingsFolder, QCoreApplication::applicationFilePath()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString lines = QStringDecoder("windows-1250").decode(log.readAll());
        QVERIFY(lines.contains(QStringLiteral(" - ") + errorText + QStringLiteral("\r\n")));
        QVERIFY(lines.endsWith(QStringLiteral(" - Edit1Change-keresett szöveg\r\n")));
    }

    // A command run inside another (a signal the outer one raised) names its own errors; the
    // outer command's name is back for the rest of the outer body.
    void aNestedCommandGivesTheNameBack()
    {
        Tfrm_Main w;
        QAction outer, inner;
        outer.setObjectName(QStringLiteral("aKulso"));
        inner.setObjectName(QStringLiteral("aBelso"));
        QString innerName;
        connectCommand(&inner, &w, [&] { innerName = LastAction; });
        connectCommand(&outer, &w, [&] {
            inner.trigger();
            throw StoreError(QStringLiteral("kint"));
        });
        TestSeam::nextAnswer(false);
        outer.trigger();
        QCOMPARE(innerName, QStringLiteral("aBelso"));
        QCOMPARE(LastAction, QStringLiteral("aKulso"));
        const auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("\r\naKulso-kint\r\n")));
    }

    // Commands on queued signals: a thread's end (a signal with Qt's private tag, which a
    // queued call does not carry; the sanitizer build stops at any read of it) and a signal
    // whose leading argument the command takes.
    void commandsOnQueuedSignals()
    {
        Tfrm_Main w;
        int ends = 0;
        QString text;
        QThread* worker = QThread::create([] {});
        connectCommand(worker, &QThread::finished, &w, QStringLiteral("WorkerDone"), [&] { ++ends; });
        QLineEdit edit;
        connectCommand(
            &edit, &QLineEdit::textChanged, &w, QStringLiteral("Edit1Change"),
            [&](const QString& t) { text = t; }, Qt::QueuedConnection);
        worker->start();
        QVERIFY(worker->wait(10000));
        edit.setText(QStringLiteral("sorban"));
        QVERIFY(text.isEmpty()); // queued: not yet
        QTRY_COMPARE(ends, 1);
        QTRY_COMPARE(text, QStringLiteral("sorban"));
        QCOMPARE(LastAction, QStringLiteral("Edit1Change"));
        delete worker;
    }

    void placementStaysUnderAWindowManager_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("main window") << QStringLiteral("frm_Main"); // first: no frame seen before it
        QTest::newRow("book editor") << QStringLiteral("frm_Szerk_Konyv");
        QTest::newRow("picker") << QStringLiteral("frm_Torzsadat");
    }

    void placementStaysUnderAWindowManager()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a window manager (run as test_otherwindows_wm)");
        QFETCH(QString, section);
        QVERIFY(IniWriteStr(section, QStringLiteral("Left"), QStringLiteral("220")));
        QVERIFY(IniWriteStr(section, QStringLiteral("Top"), QStringLiteral("220")));
        QVERIFY(IniWriteStr(section, QStringLiteral("Width"), QStringLiteral("700")));
        QVERIFY(IniWriteStr(section, QStringLiteral("Height"), QStringLiteral("500")));
        // The window manager frames the window a moment after it appears.
        const auto framed = [](const QWidget* x) {
            return x->windowHandle() && !x->windowHandle()->frameMargins().isNull();
        };
        if (section == QLatin1String("frm_Main")) {
            for (int i = 0; i < 3; ++i) {
                Tfrm_Main w;
                w.show();
                QVERIFY(QTest::qWaitForWindowExposed(&w));
                if (!QTest::qWaitFor([&] { return framed(&w); }, 3000))
                    qWarning("no window manager: the windows have no frame");
                QTest::qWait(200);
                QCOMPARE(WindowCorner(&w), QPoint(220, 220));
                QCOMPARE(w.size(), QSize(700, 500));
                w.close();
                QCOMPARE(IniReadStr(section, QStringLiteral("Left"), QString()), QStringLiteral("220"));
                QCOMPARE(IniReadStr(section, QStringLiteral("Top"), QString()), QStringLiteral("220"));
            }
            return;
        }
        TestSeam::release(TestSeam::Kind::Pick); // the real picker
        Tfrm_Main w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!QTest::qWaitFor([&] { return framed(&w); }, 3000))
            qWarning("no window manager: the windows have no frame");
        QVERIFY(w.itemQuery().locate(QStringLiteral("az"), 1)); // a book
        for (int i = 0; i < 3; ++i) {
            QPoint shownAt;
            QTimer poll;
            QElapsedTimer since;
            connect(&poll, &QTimer::timeout, [&] {
                auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!d || d->objectName() != section || !d->windowHandle() || !d->windowHandle()->isExposed())
                    return;
                if (!since.isValid())
                    since.start();
                if (!framed(d) && since.elapsed() < 3000)
                    return;
                poll.stop();
                QTest::qWait(200); // any correction of the placement has been made by now
                shownAt = WindowCorner(d);
                d->reject();
            });
            poll.start(30);
            if (section == QLatin1String("frm_Torzsadat"))
                PickLookupKey(w.store(), -1, QStringLiteral("szerzo"), QStringLiteral("Szerző"),
                              QStringLiteral("tip"), 1, &w);
            else
                w.action(QStringLiteral("aSzerkeszt"))->trigger();
            QCOMPARE(shownAt, QPoint(220, 220));
            QCOMPARE(IniReadStr(section, QStringLiteral("Left"), QString()), QStringLiteral("220"));
            QCOMPARE(IniReadStr(section, QStringLiteral("Top"), QString()), QStringLiteral("220"));
        }
    }

    // Full screen under a window manager: the window with its frame fills the work area,
    // so that its title bar is on the screen.
    void fullScreenUnderAWindowManager()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a window manager (run as test_otherwindows_wm)");
        QVERIFY(IniWriteStr(QStringLiteral("Defaults"), QStringLiteral("FullScreen"), QStringLiteral("1")));
        Tfrm_Main w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!QTest::qWaitFor([&] { return !w.windowHandle()->frameMargins().isNull(); }, 3000))
            qWarning("no window manager: the windows have no frame");
        QTest::qWait(300);
        const QMargins shown = w.windowHandle()->frameMargins();
        QCOMPARE(WindowCorner(&w), WorkArea.topLeft());
        QCOMPARE(w.size(), WorkArea.size().shrunkBy(shown));
    }
};

QTEST_MAIN(TestOtherWindows)
#include "test_otherwindows.moc"
