// The main window's print commands: each prints the right report over the right rows,
// and the view is as it was afterwards.
#include "app/gui/tfrm_main.h"
#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "masterdata/gui/picklookup.h"
#include "reports/gui/preview.h"
#include "reports/gui/tfrm_idoszak.h"
#include "reports/gui/tfrm_nyomcsop.h"
#include "reports/layouts/groupedlists.h"
#include "store/store.h"
#include "tests/common/testhome.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/testseam.h"
#include "ui/tfrm_inpstr.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tekavo;

using namespace tekavo::reports;

namespace {
// The reports laid out in place of the preview window since the last call.
QList<PreviewedReport> takeReports()
{
    // Taking also empties the seam's list, so a second call sees only reports made after the
    // first. The report travels in a QVariant; a detail of another type would come out as a
    // default-made report.
    QList<PreviewedReport> out;
    for (const TestSeam::Shown& s : TestSeam::takeShown(TestSeam::Kind::Preview))
        out << s.detail.value<PreviewedReport>();
    return out;
}

// Goes through the pages in order. A header or footer text appears once for each page it is
// printed on, so tests look for a text here rather than count headers.
QStringList texts(const PreviewedReport& r, BandKind kind)
{
    QStringList out;
    for (const Page& p : r.pages)
        for (const PageItem& i : p.items)
            if (i.kind == PageItem::Text && i.band == kind)
                out << i.text();
    return out;
}

// Counts rows, not placements: a detail band carried over to the next page is placed again with
// continued set, and that piece adds nothing.
int details(const PreviewedReport& r)
{
    int n = 0;
    for (const Page& p : r.pages)
        for (const BandPlacement& b : p.bands)
            n += b.kind == BandKind::Detail && !b.continued;
    return n;
}
} // namespace

// A test triggers an action of the real main window, then reads the report that the seam recorded
// in place of a preview. Answers for windows that an action opens must be queued before the
// trigger. As init() rebuilds the home and the window, each test starts from the same four items.
class TestPrintActions : public QObject
{
    Q_OBJECT
private:
    // Declared before the window, so that even without cleanup() the window would be destroyed
    // first and the home it works in after it.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Tfrm_Main> m_w;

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
        m_home->exec(QStringLiteral(
            "INSERT INTO mufaj (mufaj, mufaj_nev, tip) VALUES (1, 'Regény', 1), (2, 'Ifjúsági', 1)"));
        // The counts below rest on these rows. Items 1 to 3 are books and item 4 has type 5.
        // "Kovács" finds 1 and 3, "Regény" holds 1 and 2, only item 2 is lent, and only item 1 was
        // bought in the last ten days. The prices add up to 3500. Dates are relative to the
        // current day, so the period test doesn't age.
        m_home->exec(QStringLiteral(
            "INSERT INTO konyv (az, tipus, szerzo, cim, mufaj, mufaj_nev, sorszam, polcon, kolcsonadva, "
            "dat_beszerzes, ar) VALUES "
            "(1, 1, 'Kovács János', 'Egri csillagok', 1, 'Regény', 1, 1, NULL, date('now'), 1000),"
            "(2, 1, 'Jókai Mór', 'Az arany ember', 1, 'Regény', 2, 0, 'Péter', date('now', '-60 days'), "
            "2000),"
            "(3, 1, 'Kovács Éva', 'Ábécés könyv', 2, 'Ifjúsági', 3, 1, NULL, NULL, NULL),"
            "(4, 5, 'Omega', 'Gyöngyhajú lány', NULL, NULL, 1, 1, NULL, NULL, 500)"));
        QVERIFY(m_home->writeSettings());
        // Beall is global and outlives a test, so it is set back to its defaults before the next
        // window is made.
        Beall = TBeall();
        m_w.reset(new Tfrm_Main);
        m_w->show();
        // A failed check in init() makes Qt Test skip the test function, so no test runs on a
        // window that didn't start.
        QVERIFY(!m_w->startFailed());
        // Drops whatever starting up has shown; the tests compare exact numbers of reports and
        // messages.
        takeReports();
        TestSeam::takeShown();
    }

    void cleanup()
    {
        // The window goes first, so anything it still shows while closing is cleared by the reset
        // after it.
        m_w.reset();
        TestSeam::reset();
    }
    // cleanup() leaves the home standing because init() replaces it. After the last test no init()
    // follows, so it is removed here.
    void cleanupTestCase() { m_home.reset(); }

    void printCommandsAreAvailable()
    {
        // The action's name is also the failure message, which tells which of the seven is
        // disabled.
        for (const char* n : {"aNyomtat", "aReszletes", "aAktualis", "aNyomCsop", "aNyomLejart",
                              "aBeszerzesek", "aTetelStat"})
            QVERIFY2(m_w->action(QString::fromLatin1(n))->isEnabled(), n);
        auto* button = m_w->findChild<QToolButton*>(QStringLiteral("btnNyomtat"));
        QVERIFY(button && button->menu());
        QVERIFY(button->menu()->actions().contains(m_w->action(QStringLiteral("aReszletes"))));
    }

    void detailedListFollowsTheView()
    {
        m_w->searchBox()->setText(QStringLiteral("Kovács"));
        m_w->action(QStringLiteral("aReszletes"))->trigger();
        const auto reports = takeReports();
        QCOMPARE(int(reports.size()), 1);
        QCOMPARE(details(reports[0]), 2);
        QVERIFY(
            texts(reports[0], BandKind::PageHeader).contains(QStringLiteral("Könyvek listája (részletes)")));
        // The sort line in the report's header must be the very text of the status bar, so the two
        // can't drift apart.
        QVERIFY(texts(reports[0], BandKind::PageHeader).contains(m_w->statusText(2)));
        QVERIFY(m_w->statusText(2).startsWith(QStringLiteral("Sorrend: ")));
        QVERIFY(!texts(reports[0], BandKind::Detail).contains(QStringLiteral("Az arany ember")));
    }

    void dataSheetPrintsOnlyTheCurrentItem()
    {
        // Item 2 is neither the first nor the last of the three books, so a sheet that printed a
        // row by a wrong position would show another title.
        QVERIFY(m_w->itemQuery().locate(QStringLiteral("az"), 2));
        m_w->action(QStringLiteral("aAktualis"))->trigger();
        const auto reports = takeReports();
        QCOMPARE(int(reports.size()), 1);
        QCOMPARE(details(reports[0]), 1);
        QVERIFY(texts(reports[0], BandKind::Detail).contains(QStringLiteral("Az arany ember")));
        QVERIFY(texts(reports[0], BandKind::PageFooter).contains(QStringLiteral("sorok száma: 1")));
        // Printing a single row must not narrow the view or move it: the three books are still
        // there and item 2 is still the current one.
        QCOMPARE(m_w->itemQuery().recordCount(), 3);
        QCOMPARE(m_w->itemQuery().value(QStringLiteral("az")).toInt(), 2);
    }

    void gridPrintCopiesTheShownGrid()
    {
        m_w->action(QStringLiteral("aNyomtat"))->trigger();
        const auto reports = takeReports();
        QCOMPARE(int(reports.size()), 1);
        QCOMPARE(reports[0].title, QStringLiteral("Könyvek"));
        // Three, not four: item 4 has another type and isn't in the books' grid.
        QCOMPARE(details(reports[0]), 3);
        const QStringList head = texts(reports[0], BandKind::PageHeader);
        QVERIFY(head.contains(QStringLiteral("Szerző")));
        QVERIFY(texts(reports[0], BandKind::Summary).contains(QStringLiteral("Sorok száma: 3")));
    }

    void groupedListAsksForOptionsAndGroup()
    {
        // Answers are used in order. The first accepts the options window with option 0 and the
        // flag after which the picker is opened; the second gives the picker key 1 and its name.
        TestSeam::nextPick(0, QString(), true);
        TestSeam::nextPick(1, QStringLiteral("Regény"));
        m_w->action(QStringLiteral("aNyomCsop"))->trigger();
        // The options window, then the picker: "table|scope column|scope value|initial key".
        auto requests = TestSeam::takeShown(TestSeam::Kind::Pick);
        QCOMPARE(int(requests.size()), 2);
        QCOMPARE(requests[0].caption, groupedInfo(1).windowCaption);
        QCOMPARE(requests[1].caption, QStringLiteral("Műfaj"));
        QCOMPARE(requests[1].text, QStringLiteral("mufaj|tip|1|-1"));
        auto reports = takeReports();
        QCOMPARE(int(reports.size()), 1);
        // Items 1 and 2 have genre 1; the third book has genre 2 and must be left out.
        QCOMPARE(details(reports[0]), 2);
        QCOMPARE(texts(reports[0], BandKind::GroupHeader), QStringList{QStringLiteral("Regény")});

        // The picker cancelled, or the window closed: nothing is printed.
        TestSeam::nextPick(0, QString(), true);
        // Three more answers for two runs: in the first the options are accepted and the picker
        // returns -1, in the second the options window itself returns -1. One check then covers
        // both runs.
        TestSeam::nextPick(-1, QString());
        m_w->action(QStringLiteral("aNyomCsop"))->trigger();
        TestSeam::nextPick(-1);
        m_w->action(QStringLiteral("aNyomCsop"))->trigger();
        QVERIFY(takeReports().isEmpty());
        TestSeam::takeShown(TestSeam::Kind::Pick);
    }

    void acquisitionsAskForThePeriod()
    {
        const QDate today = QDate::currentDate();
        // From ten days ago to today: item 1 is in, item 2 is 60 days old, and items 3 and 4 have
        // no date.
        TestSeam::nextPeriod(today.addDays(-10), today);
        m_w->action(QStringLiteral("aBeszerzesek"))->trigger();
        // Recorded with the days the window opened with.
        const auto offered = TestSeam::takeShown(TestSeam::Kind::Period);
        QCOMPARE(int(offered.size()), 1);
        // The window opens with the last 30 days; the scripted ten days must not appear here.
        QCOMPARE(offered[0].text,
                 today.addDays(-30).toString(Qt::ISODate) + QLatin1Char('|') + today.toString(Qt::ISODate));
        auto reports = takeReports();
        QCOMPARE(int(reports.size()), 1);
        QCOMPARE(reports[0].title, QStringLiteral("Beszerzések időszakra"));
        QCOMPARE(details(reports[0]), 1);
        // Two null dates stand for a cancelled window, and then no report may be made.
        TestSeam::nextPeriod(QDate(), QDate());
        m_w->action(QStringLiteral("aBeszerzesek"))->trigger();
        QVERIFY(takeReports().isEmpty());
        TestSeam::takeShown(TestSeam::Kind::Period);
    }

    void lentItemsAndStatistics()
    {
        m_w->action(QStringLiteral("aNyomLejart"))->trigger();
        m_w->action(QStringLiteral("aTetelStat"))->trigger();
        // Both reports are taken together, so they come in the order of the triggers: lent items
        // first, statistics second.
        const auto reports = takeReports();
        QCOMPARE(int(reports.size()), 2);
        QCOMPARE(reports[0].title, QStringLiteral("Kölcsönadott tételek"));
        QCOMPARE(details(reports[0]), 1);
        QCOMPARE(reports[1].title, QStringLiteral("Tételek statisztika"));
        QCOMPARE(details(reports[1]), 2);
        // 1000 + 2000 + 500. The book without a price adds nothing, and the thousands are set
        // apart.
        QVERIFY(texts(reports[1], BandKind::Summary).contains(QStringLiteral("3 500")));
        QVERIFY(TestSeam::takeShown().isEmpty());
    }
};

QTEST_MAIN(TestPrintActions)
#include "test_printactions.moc"
