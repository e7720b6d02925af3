// Tests of other windows script the picker: requests are recorded, queued answers given.
#include "tests/store/testutil.h"

#include "masterdata/gui/picklookup.h"

#include <QApplication>

using namespace tekavo;

class TestPickSeam : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void scriptedAnswers()
    {
        CatalogueFixture f;
        QVERIFY(!PickSeam::testMode());
        PickSeam::enableTestMode();
        QVERIFY(PickSeam::testMode());
        PickSeam::setNextAnswer(12, QStringLiteral("Kossuth"));
        PickSeam::setNextAnswer(-1, QStringLiteral("nem számít"));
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
        const QList<PickRequest> r = PickSeam::takeRequests();
        QCOMPARE(r.size(), 3);
        QCOMPARE(r.at(0).initialKey, 3);
        QCOMPARE(r.at(0).table, QStringLiteral("kiado"));
        QCOMPARE(r.at(0).caption, QStringLiteral("Kiadó"));
        QCOMPARE(r.at(0).scopeColumn, QStringLiteral("tip"));
        QCOMPARE(r.at(0).scopeValue, 1);
        QCOMPARE(r.at(1).caption, QStringLiteral("Előadó"));
        QCOMPARE(r.at(2).scopeColumn, QString());
        QCOMPARE(r.at(2).scopeValue, -1);
        QVERIFY(PickSeam::takeRequests().isEmpty());
    }
};

QTEST_MAIN(TestPickSeam)
#include "test_pickseam.moc"
