// Writing lookup rows without a window: the capital of the first typed letter, adding with
// the scope, renaming and deleting only a row that is still as it was read.
#include "tests/store/testutil.h"

#include "masterdata/core/lookuprow.h"
#include "store/storeerror.h"

using namespace tekavo;
using lookup::WriteOutcome;

class TestLookupRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void typedText_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("first letter") << ""
                                      << "t"
                                      << "T";
        QTest::newRow("first z") << ""
                                 << "z"
                                 << "Z";
        QTest::newRow("first capital") << ""
                                       << "T"
                                       << "T";
        QTest::newRow("first accented") << ""
                                        << "á"
                                        << "á";
        QTest::newRow("first ő") << ""
                                 << "ő"
                                 << "ő";
        QTest::newRow("first digit") << ""
                                     << "1"
                                     << "1";
        QTest::newRow("first blank") << ""
                                     << " "
                                     << " ";
        QTest::newRow("second letter") << "T"
                                       << "a"
                                       << "a";
        QTest::newRow("after a blank") << " "
                                       << "a"
                                       << "a";
        QTest::newRow("pasted text") << ""
                                     << "tavasz"
                                     << "tavasz";
    }

    void typedText()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, inserted);
        QCOMPARE(lookup::TypedText(box, typed), inserted);
    }

    void addKeepsTheNameAsGivenWithTheScope()
    {
        CatalogueFixture f;
        const int a = lookup::AddRow(f.store, QStringLiteral("kiado"), QStringLiteral("tip"), 4,
                                     QStringLiteral("Tavasz"));
        const int b = lookup::AddRow(f.store, QStringLiteral("kiado"), QStringLiteral("tip"), 4,
                                     QStringLiteral("Tavasz"));
        const int empty =
            lookup::AddRow(f.store, QStringLiteral("kiado"), QStringLiteral("tip"), 1, QString());
        QVERIFY(a > 0 && b > a && empty > b);
        QCOMPARE(f.lookupRow(QStringLiteral("kiado"), a), QVariantList({QStringLiteral("Tavasz"), 4}));
        QCOMPARE(f.lookupRow(QStringLiteral("kiado"), b), QVariantList({QStringLiteral("Tavasz"), 4}));
        // An empty name is stored as an empty text.
        QCOMPARE(f.lookupRow(QStringLiteral("kiado"), empty), QVariantList({QStringLiteral(""), 1}));
        const int shelf =
            lookup::AddRow(f.store, QStringLiteral("polc"), QString(), -1, QString(40, QLatin1Char('x')));
        Statement s(f.store, QStringLiteral("SELECT polc_nev FROM polc WHERE polc = ?1"));
        s.bind(1, shelf);
        QVERIFY(s.step());
        QCOMPARE(s.value(0).toString(), QString(25, QLatin1Char('x'))); // the column's width
    }

    void renameChecksTheRowAsStored()
    {
        CatalogueFixture f;
        const int key = lookup::AddRow(f.store, QStringLiteral("mufaj"), QStringLiteral("tip"), 3,
                                       QStringLiteral("Rock"));
        const lookup::StoredRow read = lookup::ReadRow(f.store, QStringLiteral("mufaj"), key);
        QVERIFY(read.exists);
        QCOMPARE(read.name.toString(), QStringLiteral("Rock"));
        QCOMPARE(lookup::RenameRow(f.store, QStringLiteral("mufaj"), key, read.name,
                                   QStringLiteral("Rock and roll")),
                 WriteOutcome::Saved);
        QCOMPARE(f.lookupRow(QStringLiteral("mufaj"), key),
                 QVariantList({QStringLiteral("Rock and roll"), 3}));

        // Another program renames it: nothing is written, what is there is told.
        {
            Store other(QStringLiteral("masik"));
            other.open(f.location);
            other.exec(QStringLiteral("UPDATE mufaj SET mufaj_nev = 'Beat' WHERE mufaj = %1").arg(key));
        }
        lookup::StoredRow stored;
        QCOMPARE(lookup::RenameRow(f.store, QStringLiteral("mufaj"), key, QStringLiteral("Rock and roll"),
                                   QStringLiteral("Rock"), &stored),
                 WriteOutcome::Changed);
        QCOMPARE(stored.name.toString(), QStringLiteral("Beat"));
        QCOMPARE(f.lookupRow(QStringLiteral("mufaj"), key), QVariantList({QStringLiteral("Beat"), 3}));
        // A capital only is a change too.
        QCOMPARE(lookup::RenameRow(f.store, QStringLiteral("mufaj"), key, QStringLiteral("beat"),
                                   QStringLiteral("x")),
                 WriteOutcome::Changed);

        f.store.exec(QStringLiteral("DELETE FROM mufaj"));
        QCOMPARE(lookup::RenameRow(f.store, QStringLiteral("mufaj"), key, QStringLiteral("Beat"),
                                   QStringLiteral("x"), &stored),
                 WriteOutcome::Deleted);
        QVERIFY(!stored.exists);
        QCOMPARE(f.count(QStringLiteral("mufaj")), 0);
        QVERIFY(!f.store.inTransaction());
    }

    void renameAnEmptyName()
    {
        CatalogueFixture f;
        f.store.exec(QStringLiteral("INSERT INTO sorozat (sorozat_nev) VALUES (NULL)"));
        const lookup::StoredRow read = lookup::ReadRow(f.store, QStringLiteral("sorozat"), 1);
        QVERIFY(read.exists);
        QVERIFY(read.name.isNull());
        QCOMPARE(lookup::RenameRow(f.store, QStringLiteral("sorozat"), 1, QString(), QStringLiteral("x")),
                 WriteOutcome::Changed); // an empty text is not the null that is stored
        QCOMPARE(
            lookup::RenameRow(f.store, QStringLiteral("sorozat"), 1, read.name, QStringLiteral("Kozmosz")),
            WriteOutcome::Saved);
        QCOMPARE(lookup::ReadRow(f.store, QStringLiteral("sorozat"), 1).name.toString(),
                 QStringLiteral("Kozmosz"));
    }

    void deleteChecksTheRowAsStored()
    {
        CatalogueFixture f;
        const int a = lookup::AddRow(f.store, QStringLiteral("polc"), QString(), -1, QStringLiteral("Pince"));
        const int b =
            lookup::AddRow(f.store, QStringLiteral("polc"), QString(), -1, QStringLiteral("Padlás"));
        QCOMPARE(lookup::DeleteRow(f.store, QStringLiteral("polc"), a, QStringLiteral("Pince")),
                 WriteOutcome::Saved);
        QCOMPARE(f.count(QStringLiteral("polc")), 1);
        lookup::StoredRow stored;
        QCOMPARE(lookup::DeleteRow(f.store, QStringLiteral("polc"), b, QStringLiteral("Pince"), &stored),
                 WriteOutcome::Changed);
        QCOMPARE(stored.name.toString(), QStringLiteral("Padlás"));
        QCOMPARE(f.count(QStringLiteral("polc")), 1);
        QCOMPARE(lookup::DeleteRow(f.store, QStringLiteral("polc"), a, QStringLiteral("Pince")),
                 WriteOutcome::Deleted);
    }

    void busyCatalogueIsAnErrorAndWritesNothing()
    {
        CatalogueFixture f;
        const int key =
            lookup::AddRow(f.store, QStringLiteral("polc"), QString(), -1, QStringLiteral("Pince"));
        Store other(QStringLiteral("masik"));
        other.open(f.location);
        other.beginExclusive();
        f.store.setBusyTimeout(50);
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 lookup::RenameRow(f.store, QStringLiteral("polc"), key,
                                                   QStringLiteral("Pince"), QStringLiteral("Padlás")));
        QVERIFY_THROWS_EXCEPTION(StoreError, lookup::AddRow(f.store, QStringLiteral("polc"), QString(), -1,
                                                            QStringLiteral("Padlás")));
        QVERIFY(!f.store.inTransaction());
        other.rollback();
        QCOMPARE(lookup::ReadRow(f.store, QStringLiteral("polc"), key).name.toString(),
                 QStringLiteral("Pince"));
        QCOMPARE(f.count(QStringLiteral("polc")), 1);
    }
};

QTEST_GUILESS_MAIN(TestLookupRow)
#include "test_lookuprow.moc"
