// Every window of the programs, opened offscreen: each control that the keyboard reaches has a
// name for a screen reader, and the keyboard gets round every window and out of every control.
#include "app/gui/backupprogress.h"
#include "app/gui/tfrm_beallit.h"
#include "app/gui/tfrm_main.h"
#include "app/gui/tfrm_nevjegy.h"
#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/viewquery.h"
#include "editors/gui/itemeditor.h"
#include "export/gui/tfrm_dymo.h"
#include "export/gui/tfrm_grid2html.h"
#include "export/gui/tfrm_hatarolt.h"
#include "export/gui/tfrm_sql.h"
#include "import/gui/tfrm_import.h"
#include "import/gui/tfrm_isbnimport.h"
#include "itemextras/gui/tfrm_lista.h"
#include "itemextras/gui/tfrm_megj.h"
#include "maint/gui/tfrm_upd_main.h"
#include "masterdata/gui/tfrm_torzsadat.h"
#include "masterdata/gui/tfrm_torzsadat_szerkeszt.h"
#include "online/gui/tfrm_hirfolyam.h"
#include "online/gui/tfrm_programok.h"
#include "reports/engine/rowsource.h"
#include "reports/gui/preview.h"
#include "reports/gui/tfrm_idoszak.h"
#include "reports/gui/tfrm_nyomcsop.h"
#include "reports/layouts/detailedlists.h"
#include "store/store.h"
#include "tests/common/testhome.h"
#include "ui/accessnames.h"
#include "ui/testseam.h"
#include "ui/tfrm_inpstr.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

using namespace tekavo;

namespace {

// A control the keyboard can reach in the window as it is shown now.
bool reachable(QWidget* window, QWidget* w)
{
    return w && w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !w->focusProxy() && w->isVisible();
}

QString describe(QWidget* w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// Once round the window's focus chain from its first reachable control: every reachable
// control has a name, and the chain comes back to where it started.
void checkFocusChain(QWidget* window, const QString& state)
{
    const int widgets = int(window->findChildren<QWidget*>().size()) + 1;
    QWidget* first = nullptr;
    QWidget* w = window;
    for (int i = 0; i <= widgets && !first; ++i) {
        w = w->nextInFocusChain();
        if (reachable(window, w))
            first = w;
    }
    QVERIFY2(first, qPrintable(state + QStringLiteral(": no control takes the focus")));
    QStringList unnamed;
    int steps = 0;
    w = first;
    do {
        if (reachable(window, w) && accessibleName(w).isEmpty())
            unnamed << describe(w);
        w = w->nextInFocusChain();
    } while (w != first && ++steps <= widgets);
    QVERIFY2(w == first, qPrintable(state + QStringLiteral(": the focus chain does not come back")));
    QVERIFY2(unnamed.isEmpty(), qPrintable(state + QStringLiteral(": no name: ") + unnamed.join(QStringLiteral(", "))));
}

// A control that takes Tab as text (the SQL editor): Ctrl+Tab leaves it.
bool keepsTab(QWidget* w)
{
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return !e->tabChangesFocus() && !e->isReadOnly();
    return w->inherits("QsciScintillaBase");
}

// Tab (Ctrl+Tab in a control that takes Tab as text) from the first reachable control goes
// through the enabled ones and comes back to it: no control keeps the focus to itself.
void checkTabKey(QWidget* window, const QString& state)
{
    QList<QWidget*> stops;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (reachable(window, w) && w->isEnabled())
            stops << w;
    if (stops.isEmpty())
        return;
    QWidget* first = stops.first();
    first->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), first);
    // A control may keep the focus for a few presses while Tab walks its parts (the day,
    // month and year of a date box); more than that is a trap.
    constexpr int partsAtMost = 8;
    QWidget* at = first;
    int stays = 0;
    for (int i = 0; i < stops.size() * partsAtMost; ++i) {
        QTest::keyClick(at, Qt::Key_Tab, keepsTab(at) ? Qt::ControlModifier : Qt::NoModifier);
        QWidget* next = QApplication::focusWidget();
        QVERIFY2(next, qPrintable(state + QStringLiteral(": Tab loses the focus after ") + describe(at)));
        stays = next == at ? stays + 1 : 0;
        QVERIFY2(stays < partsAtMost || stops.size() == 1,
                 qPrintable(state + QStringLiteral(": Tab stays in ") + describe(at)));
        at = next;
        if (at == first && stays == 0)
            break;
        if (stops.size() == 1)
            break;
    }
    QVERIFY2(at == first, qPrintable(state + QStringLiteral(": Tab does not come back to the first control")));
}

// The window shown and active; every page of its tab widgets in turn.
void checkWindow(QWidget* window)
{
    if (!window->isVisible())
        window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QString title = window->windowTitle().isEmpty() ? window->objectName() : window->windowTitle();
    checkFocusChain(window, title);
    if (QTest::currentTestFailed())
        return;
    checkTabKey(window, title);
    if (QTest::currentTestFailed())
        return;
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == was || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            const QString state = title + QStringLiteral(", page ") + tabs->tabText(i);
            checkFocusChain(window, state);
            if (QTest::currentTestFailed())
                return;
            checkTabKey(window, state);
            if (QTest::currentTestFailed())
                return;
        }
        tabs->setCurrentIndex(was);
    }
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Store> m_store;

    std::unique_ptr<Tfrm_Main> mainWindow()
    {
        auto w = std::make_unique<Tfrm_Main>();
        w->show();
        return w;
    }

    // Opens the window and checks it while it is shown.
    void openAndCheck(const QString& name)
    {
        Store& s = *m_store;
        std::unique_ptr<QWidget> w;
        if (name == QLatin1String("main window")) {
            auto m = mainWindow();
            checkWindow(m.get());
            return;
        }
        if (name.startsWith(QLatin1String("editor "))) {
            // The editor as the main window's "Új sor" opens it on the type's view.
            const int type = name.mid(7).toInt();
            auto m = mainWindow();
            m->action(Tfrm_Main::viewActionName(type))->trigger();
            bool opened = false;
            TestSeam::nextWindow<ItemEditor>([&](ItemEditor& e) {
                opened = true;
                checkWindow(&e);
            });
            m->action(QStringLiteral("aUj"))->trigger();
            QVERIFY(opened);
            return;
        }
        if (name == QLatin1String("grid to HTML") || name == QLatin1String("delimited export")) {
            auto m = mainWindow();
            if (name == QLatin1String("grid to HTML"))
                w = std::make_unique<Tfrm_Grid2Html>(m->currentGrid(), m->itemQuery(), QStringLiteral("Könyvek"));
            else
                w = std::make_unique<Tfrm_Hatarolt>(m->itemQuery(), QString());
            checkWindow(w.get());
            return;
        }
        if (name == QLatin1String("picker")) {
            auto p = std::make_unique<Tfrm_Torzsadat>(s);
            p->setUp(-1, QStringLiteral("szerzo"), QStringLiteral("Szerző"), QStringLiteral("tip"), 1);
            w = std::move(p);
        } else if (name == QLatin1String("lookup row editor")) {
            auto d = std::make_unique<Tfrm_Torzsadat_Szerkeszt>(s);
            QVERIFY(d->setUp(1, QStringLiteral("kiado"), QStringLiteral("tip"), 1, QStringLiteral("Kiadó")));
            w = std::move(d);
        } else if (name == QLatin1String("settings")) {
            auto d = std::make_unique<Tfrm_Beallit>(s);
            d->load();
            w = std::move(d);
        } else if (name == QLatin1String("about")) {
            w = std::make_unique<Tfrm_Nevjegy>();
        } else if (name == QLatin1String("input")) {
            auto d = std::make_unique<Tfrm_InpStr>();
            d->setWindowTitle(QStringLiteral("Új szerző"));
            d->promptLabel->setText(QStringLiteral("Az új szerző neve:"));
            w = std::move(d);
        } else if (name == QLatin1String("content list")) {
            auto d = std::make_unique<Tfrm_Lista>();
            d->load(s, views::ViewQuery(1).select(), {});
            w = std::move(d);
        } else if (name == QLatin1String("attachments")) {
            w = std::make_unique<Tfrm_Megj>(s, 1);
        } else if (name == QLatin1String("SQL console")) {
            w = std::make_unique<Tfrm_SQL>(s);
        } else if (name == QLatin1String("labels")) {
            w = std::make_unique<Tfrm_Dymo>(s, 1);
        } else if (name == QLatin1String("period")) {
            w = std::make_unique<reports::Tfrm_Idoszak>();
        } else if (name == QLatin1String("grouped list option")) {
            w = std::make_unique<reports::Tfrm_NyomCsop>(1);
        } else if (name == QLatin1String("report preview")) {
            static reports::MemorySource rows = [] {
                reports::MemorySource m;
                for (int i = 0; i < 40; ++i)
                    m.rows << QVariantMap{{QStringLiteral("cim"), QStringLiteral("Cím %1").arg(i)}};
                return m;
            }();
            static const reports::ReportLayout layout = reports::detailedLayout(1, QStringLiteral("Cím"));
            w = std::make_unique<reports::Tfrm_Preview>(layout, rows);
        } else if (name == QLatin1String("import")) {
            w = std::make_unique<Tfrm_Import>(s, 1);
        } else if (name == QLatin1String("ISBN import")) {
            w = std::make_unique<Tfrm_IsbnImport>(s);
        } else if (name == QLatin1String("news")) {
            NewsItem item;
            item.number = 7;
            item.title = QStringLiteral("Megjelent az új változat");
            item.body = QStringLiteral("Gyorsabb keresés és új listák.");
            w = std::make_unique<Tfrm_Hirfolyam>(item);
        } else if (name == QLatin1String("programs")) {
            w = std::make_unique<Tfrm_Programok>(s);
        } else if (name == QLatin1String("backup")) {
            w = NewBackupProgress(nullptr);
        } else if (name == QLatin1String("maintenance tool")) {
            w = std::make_unique<Tfrm_Upd_Main>();
        }
        QVERIFY2(w, qPrintable(QStringLiteral("unknown window ") + name));
        checkWindow(w.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InstallControlNaming(QCoreApplication::instance());
    }

    void init()
    {
        TestSeam::reset();
        m_store.reset();
        m_home.reset();
        m_home = std::make_unique<TestHome>();
        m_home->exec(QStringLiteral("INSERT INTO konyv (az, tipus, szerzo, cim, sorszam, polcon, lista) VALUES "
                                    "(1, 1, 'Gárdonyi Géza', 'Egri csillagok', 1, 1, 'Első rész'),"
                                    "(2, 3, 'Omega', 'Gyöngyhajú lány', 1, 1, 'Gyöngyhajú lány')"));
        m_home->exec(QStringLiteral("INSERT INTO kiado (kiado, kiado_nev, tip) VALUES (1, 'Móra', 1)"));
        m_home->exec(QStringLiteral("INSERT INTO szerzo (szerzo, szerzo_nev, tip) VALUES (1, 'Jókai Mór', 1)"));
        QVERIFY(m_home->writeSettings());
        Beall = TBeall();
        LoadSettings(Beall, [](const QString&) {});
        m_store = std::make_unique<Store>();
        m_store->open(m_home->db);
    }

    void cleanup()
    {
        TestSeam::reset();
        m_store.reset();
    }

    void cleanupTestCase() { m_home.reset(); }

    void everyControlHasANameAndTabGoesRound_data()
    {
        QTest::addColumn<QString>("window");
        const char* const windows[] = {
            // Tov_Tekavo
            "main window", "editor 1", "editor 2", "editor 3", "editor 4", "editor 5", "editor 6", "editor 7",
            "editor 8", "editor 9", "picker", "lookup row editor", "settings", "about", "input", "content list",
            "attachments", "SQL console", "grid to HTML", "delimited export", "labels", "period",
            "grouped list option", "report preview", "import", "ISBN import", "news", "programs", "backup",
            // Tov_Tekavo_Upd
            "maintenance tool"};
        for (const char* w : windows)
            QTest::newRow(w) << QString::fromLatin1(w);
    }

    void everyControlHasANameAndTabGoesRound()
    {
        QFETCH(QString, window);
        openAndCheck(window);
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
