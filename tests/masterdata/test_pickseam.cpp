// Tests of other windows script the picker: requests are recorded, queued answers given.
#include "tests/store/testutil.h"

#include "masterdata/gui/picklookup.h"
#include "ui/testseam.h"

#include <QApplication>

using namespace tekavo;

// Runs the two pick functions against a scripted seam: answers are queued first, the picks take
// them in order, and the recorded requests are read back at the end. Everything sits in one test
// because the seam's state is shared by the whole process.
class TestPickSeam : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void scriptedAnswers()
    {
        CatalogueFixture f;
        // Holds only while nothing in this process has called reset(), which is what turns
        // scripting on.
        QVERIFY(!TestSeam::scripted(TestSeam::Kind::Pick));
        TestSeam::reset();
        QVERIFY(TestSeam::scripted(TestSeam::Kind::Pick));
        TestSeam::nextPick(12, QStringLiteral("Kossuth"));
        TestSeam::nextPick(-1, QStringLiteral("nem számít"));
        // A preset name shows both outcomes: the accepted pick overwrites it, the rejected one
        // leaves its own queued text unused.
        QString name = QStringLiteral("régi");
        QCOMPARE(PickLookup(f.store, 3, QStringLiteral("kiado"), QStringLiteral("Kiadó"),
                            QStringLiteral("tip"), 1, name),
                 12);
        QCOMPARE(name, QStringLiteral("Kossuth"));
        // Closed without accepting: the name stays.
        QCOMPARE(PickLookup(f.store, -1, QStringLiteral("szerzo"), QStringLiteral("Előadó"),
                            QStringLiteral("tip"), 3, name),
                 -1);
        QCOMPARE(name, QStringLiteral("Kossuth"));
        // An empty queue closes without accepting.
        QCOMPARE(PickLookupKey(f.store, 5, QStringLiteral("polc"), QStringLiteral("Polc"), QString(), -1),
                 -1);
        // Each request: the caption, then "table|scope column|scope value|initial key".
        const QList<TestSeam::Shown> r = TestSeam::takeShown(TestSeam::Kind::Pick);
        QCOMPARE(r.size(), 3);
        QCOMPARE(r.at(0).caption, QStringLiteral("Kiadó"));
        QCOMPARE(r.at(0).text, QStringLiteral("kiado|tip|1|3"));
        QCOMPARE(r.at(1).caption, QStringLiteral("Előadó"));
        // Without a scope the column is empty and the value -1, so key 5 gives "polc", "", "-1",
        // "5".
        QCOMPARE(r.at(2).text, QStringLiteral("polc||-1|5"));
        QCOMPARE(r.at(2).line(), QStringLiteral("Polc|polc||-1|5"));
        QVERIFY(TestSeam::takeShown(TestSeam::Kind::Pick).isEmpty());
    }
};

QTEST_MAIN(TestPickSeam)
#include "test_pickseam.moc"
