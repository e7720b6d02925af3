// The picker's rows without a window: the query text, the scope, the search words answered
// from memory exactly as the query text answers them in the store, the prefix move.
#include "tests/store/testutil.h"

#include "masterdata/core/lookuprows.h"
#include "store/dataset.h"
#include "store/hungarian_sql.h"
#include "store/queryhelpers.h"
#include "store/storeerror.h"

#include <QRandomGenerator>

#include <memory>

using namespace tekavo;

// Checks LookupRows against the store itself: the SQL text it builds is compared literally, and
// the rows it filters in memory are compared with a Query that runs that same text. The text and
// key tests need no catalogue; the others fill a CatalogueFixture first. Since the expected search
// results come from the store and are not written out here, a change to the matching has to be
// made both in the query text and in memory.
class TestLookupRows : public QObject
{
    Q_OBJECT
private:
    // Filled by the first data row of searchMatchesTheStore and kept for the later ones, because
    // Qt Test runs that slot once per data row. cleanupTestCase releases it after the last test.
    std::unique_ptr<CatalogueFixture> m_searched;

    static QStringList names(const Dataset& d, const QString& field)
    {
        QStringList r;
        const int col = d.fieldIndex(field);
        for (int i = 0; i < d.recordCount(); ++i) {
            const QVariant v = d.valueAt(i, col);
            // A null name and an empty one would both read as "", so null gets its own mark and a
            // mix-up of the two fails the comparison.
            r << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        return r;
    }

private Q_SLOTS:
    // Qt then gives test locations for the standard paths, so the user's own settings folders are
    // not touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanupTestCase() { m_searched.reset(); }

    void queryText_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("scopeColumn");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("lines");
        // An empty search adds no condition: the second line holds the scope alone.
        QTest::newRow("scoped") << "szerzo"
                                << "tip" << 3 << ""
                                << QStringList{"SELECT * FROM szerzo", "WHERE (tip = 3)",
                                               "ORDER BY szerzo_nev;"};
        // Without a scope column the condition becomes (1 = 1). The WHERE line therefore stays in
        // place, and a search condition can be joined to it with AND in both cases.
        QTest::newRow("not scoped") << "polc"
                                    << "" << -1 << ""
                                    << QStringList{"SELECT * FROM polc", "WHERE (1 = 1)",
                                                   "ORDER BY polc_nev;"};
        // The comma and the blank separate words, and each word gets its own LIKE, joined by AND.
        // So "kis, pál" finds both words in either order, and the words are upper-cased before
        // they enter the text.
        QTest::newRow("two words") << "kiado"
                                   << "tip" << 1 << "kis, pál"
                                   << QStringList{
                                          "SELECT * FROM kiado",
                                          "WHERE (tip = 1) AND (((UPPER(kiado_nev) LIKE '%KIS%')) AND "
                                          "((UPPER(kiado_nev) LIKE '%PÁL%')))",
                                          "ORDER BY kiado_nev;"};
        // The apostrophe is doubled, o'b becoming O''B, because a single one would end the SQL
        // literal early.
        QTest::newRow("quote") << "sorozat"
                               << "" << -1 << "o'b"
                               << QStringList{"SELECT * FROM sorozat",
                                              "WHERE (1 = 1) AND (((UPPER(sorozat_nev) LIKE '%O''B%')))",
                                              "ORDER BY sorozat_nev;"};
        // Blanks and a semicolon hold no word, so this search must give the same text as an empty
        // one.
        QTest::newRow("blank") << "mufaj"
                               << "tip" << 4 << "  ; "
                               << QStringList{"SELECT * FROM mufaj", "WHERE (tip = 4)",
                                              "ORDER BY mufaj_nev;"};
    }

    void queryText()
    {
        QFETCH(QString, table);
        QFETCH(QString, scopeColumn);
        QFETCH(int, scope);
        QFETCH(QString, search);
        QFETCH(QStringList, lines);
        // No store is needed here: setTable, setSearchText and sql() work on text, and the rows
        // are not opened.
        LookupRows rows(nullptr);
        rows.setTable(table, scopeColumn, scope);
        rows.setSearchText(search);
        QCOMPARE(rows.sql(), lines);
    }

    void keyValue_data()
    {
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<int>("value");
        QTest::newRow("number") << QVariant(42) << 42;
        QTest::newRow("null") << QVariant() << 0;
        QTest::newRow("empty text") << QVariant(QString()) << 0;
        // Text is read as a number with the blanks around it ignored, so " 17 " gives 17. Text
        // that is not a number as a whole gives 0, as null and empty text do.
        QTest::newRow("digits") << QVariant(QStringLiteral(" 17 ")) << 17;
        QTest::newRow("mark text") << QVariant(QStringLiteral("A 10")) << 0;
    }

    void keyValue()
    {
        QFETCH(QVariant, key);
        QFETCH(int, value);
        QCOMPARE(lookup::KeyValue(key), value);
    }

    // Every search gives the rows, in the order, that the query text gives in the store.
    void searchMatchesTheStore_data()
    {
        QTest::addColumn<QString>("search");
        // The words probe where memory and store could part: accented capitals, the LIKE wildcards
        // % and _, the apostrophe, the backslash, separators without words, and letters with
        // unusual capitals. With "a_b", for example, a literal underscore finds only the name a_b,
        // while a wildcard finds axb too.
        for (const char* s : {"",   "kis pál", "pál kis", "KIS", "árpád", "ÁRP",      "ő",
                              "ű",  "o'b",     "'",       "%",   "_",     "a_b",      "100%",
                              "%%", "k%s",     "_á_",     ",;",  "  ",    "kis,pál;", "a b c d e f g h",
                              "sz", "ß",       "İ",       "\\",  "x"})
            QTest::newRow(s) << QString::fromUtf8(s);
    }

    void searchMatchesTheStore()
    {
        QFETCH(QString, search);
        // One catalogue for every search, filled in one transaction.
        std::unique_ptr<CatalogueFixture>& shared = m_searched;
        if (!shared) {
            shared = std::make_unique<CatalogueFixture>();
            const QStringList pool = {"Kis Pál",     "Pál Kis",   "kis pál",     "Kiss Pálma", "Árpád",
                                      "ÁRPÁD vezér", "árpádházi", "Őri Ödön",    "Ürge Űr",    "O'Brien",
                                      "100% tiszta", "a_b",       "axb",         "k%s",        "Kos",
                                      "Strauß",      "İzmir",     "back\\slash", "Szász",      "",
                                      "   ",         "xyz"};
            // The fixed seed gives the same 300 rows in each run, so a failure can be repeated.
            QRandomGenerator rng(7);
            shared->store.exec(QStringLiteral("BEGIN"));
            for (int i = 0; i < 300; ++i) {
                // About one row in three goes to scope 3. The search below asks for scope 1, so
                // these must stay out.
                const int scope = rng.bounded(3) == 0 ? 3 : 1;
                // The bound is one more than the pool: the extra number, equal to pool.size(),
                // stands for a null name. With 300 rows and 23 choices, names are sure to repeat.
                const int p = rng.bounded(int(pool.size()) + 1);
                shared->addLookup(QStringLiteral("szerzo"),
                                  p == pool.size() ? QVariant() : QVariant(pool.at(p)), scope);
            }
            shared->store.exec(QStringLiteral("COMMIT"));
        }
        CatalogueFixture& f = *shared;
        LookupRows rows(&f.store);
        rows.setTable(QStringLiteral("szerzo"), QStringLiteral("tip"), 1);
        rows.setSearchText(search);
        rows.open();
        // The reference: the store runs the very text that the rows report, so both sides answer
        // the same question.
        Query q(&f.store);
        q.setSql(rows.sql());
        q.open();
        // A differing count ends the test here, before the loop below reads both sets by the same
        // index.
        QCOMPARE(rows.recordCount(), q.recordCount());
        QCOMPARE(names(rows, QStringLiteral("szerzo_nev")), names(q, QStringLiteral("szerzo_nev")));
        // Names repeat, and ORDER BY leaves the order of equal names open. The names are therefore
        // compared in order and the keys as sets.
        QSet<qint64> a, b;
        for (int i = 0; i < q.recordCount(); ++i) {
            a.insert(rows.valueAt(i, rows.fieldIndex(QStringLiteral("szerzo"))).toLongLong());
            b.insert(q.valueAt(i, q.fieldIndex(QStringLiteral("szerzo"))).toLongLong());
            QCOMPARE(rows.valueAt(i, rows.fieldIndex(QStringLiteral("tip"))).toInt(), 1);
        }
        QCOMPARE(a, b);
        QCOMPARE(rows.fields().size(), q.fields().size());
    }

    // The names are upper-cased in memory as the store's UPPER does it.
    void upperAsTheStore()
    {
        CatalogueFixture f;
        // Some of these letters have capitals that are longer or special, such as ß, which becomes
        // SS in full case mapping. The expected text is whatever the store answers, not a fixed
        // string.
        for (const char* t : {"árvíztűrő tükörfúrógép", "ÁRVÍZTŰRŐ", "Strauß", "İzmir", "ǆungla", "ﬁnom",
                              "o'brien", "", "mixed ÁbC 12", "\xc3\x9f\xc3\x9f"}) {
            const QString text = QString::fromUtf8(t);
            Statement up(f.store, QStringLiteral("SELECT UPPER(?1)"));
            up.bind(1, text);
            QVERIFY(up.step());
            QCOMPARE(UpperText(text), up.value(0).toString());
        }
    }

    void prefixAndKeyPositions()
    {
        CatalogueFixture f;
        f.addLookup(QStringLiteral("kiado"), QStringLiteral("Móra"), 1);
        const int kossuth = f.addLookup(QStringLiteral("kiado"), QStringLiteral("Kossuth"), 1);
        f.addLookup(QStringLiteral("kiado"), QStringLiteral("kossuth kiadó"), 1);
        // The same name in another scope. Its key must not be found below, although the name is
        // listed.
        const int other = f.addLookup(QStringLiteral("kiado"), QStringLiteral("Kossuth"), 3);
        f.addLookup(QStringLiteral("kiado"), QStringLiteral("Ábel"), 1);
        f.addLookup(QStringLiteral("kiado"), QVariant(), 1);
        LookupRows rows(&f.store);
        rows.setTable(QStringLiteral("kiado"), QStringLiteral("tip"), 1);
        rows.open();
        // Hungarian order: Á after A, before B; the null name first.
        QCOMPARE(names(rows, QStringLiteral("kiado_nev")),
                 QStringList({"<null>", "Ábel", "Kossuth", "kossuth kiadó", "Móra"}));
        // The case is ignored and the whole prefix counts: "Kossuth" at 2 is too short for
        // "KOSSUTH K", so the answer is 3. The shorter "kos" fits both and gives the first, 2.
        QCOMPARE(rows.prefixPosition(QStringLiteral("KOSSUTH K")), 3);
        QCOMPARE(rows.prefixPosition(QStringLiteral("kos")), 2);
        QCOMPARE(rows.prefixPosition(QStringLiteral("ábe")), 1);
        QCOMPARE(rows.prefixPosition(QStringLiteral("x")), -1);
        // An empty prefix is no match, not a match with the first row.
        QCOMPARE(rows.prefixPosition(QString()), -1);
        QCOMPARE(rows.positionOfKey(kossuth), 2);
        QCOMPARE(rows.positionOfKey(other), -1); // another scope's row
        QCOMPARE(rows.positionOfKey(-1), -1);
        QVERIFY(rows.locate(QStringLiteral("kiado"), kossuth));
        // positionOfKey counts from 0 and recNo from 1, so the row at position 2 is record 3. The
        // position text is the row count, then the record number.
        QCOMPARE(rows.recNo(), 3);
        QCOMPARE(RecordPosText(rows), QStringLiteral("5: 3"));
    }

    // A reopen sees the catalogue as it is then: this connection's changes and another's.
    void reopenSeesChanges()
    {
        CatalogueFixture f;
        f.addLookup(QStringLiteral("polc"), QStringLiteral("Nappali"));
        LookupRows rows(&f.store);
        rows.setTable(QStringLiteral("polc"), QString(), -1);
        rows.open();
        QCOMPARE(rows.recordCount(), 1);
        rows.close();
        f.addLookup(QStringLiteral("polc"), QStringLiteral("Dolgozó"));
        rows.open();
        QCOMPARE(names(rows, QStringLiteral("polc_nev")), QStringList({"Dolgozó", "Nappali"}));
        rows.close();
        // Another program's write. A folder's catalogue tells it at once; a server's by a
        // notice that comes a moment after the write is committed: it is waited for.
        const auto otherWrites = [&](const QString& sql) {
            // The stamp is read before the write, so a notice that comes at any time afterwards
            // shows as a difference.
            const qint64 before = f.store.changeStamp();
            {
                // The second store lives in its own block, so it is gone before the wait begins.
                Store other(QStringLiteral("masik"));
                other.open(f.location);
                other.exec(sql);
            }
            QTRY_VERIFY(f.store.changeStamp() != before);
        };
        otherWrites(QStringLiteral("UPDATE polc SET polc_nev = 'Pince' WHERE polc_nev = 'Nappali'"));
        rows.open();
        QCOMPARE(names(rows, QStringLiteral("polc_nev")), QStringList({"Dolgozó", "Pince"}));
        // The names for the search, read in the background at open, are not taken when
        // the catalogue changed meanwhile.
        otherWrites(QStringLiteral("UPDATE polc SET polc_nev = 'Padlás' WHERE polc_nev = 'Pince'"));
        // The rows are still the ones opened with Pince, yet the prefix has to follow the
        // catalogue: Padlás is found at 1 and Pince no longer.
        QCOMPARE(rows.prefixPosition(QStringLiteral("pad")), 1);
        QCOMPARE(rows.prefixPosition(QStringLiteral("pin")), -1);
    }

    void emptyTableAndUnknownNames()
    {
        CatalogueFixture f;
        LookupRows rows(&f.store);
        rows.setTable(QStringLiteral("minoseg"), QStringLiteral("tip"), 3);
        rows.open();
        QVERIFY(rows.isEmpty());
        QCOMPARE(RecordPosText(rows), QStringLiteral("0: 0"));
        rows.close();
        // setTable takes any name without complaint; the error comes at open(), when the query
        // reaches the store.
        rows.setTable(QStringLiteral("nincsilyen"), QString(), -1);
        QVERIFY_THROWS_EXCEPTION(StoreError, rows.open());
        rows.setTable(QStringLiteral("polc"), QStringLiteral("tip"), 1); // polc has no scope column
        QVERIFY_THROWS_EXCEPTION(StoreError, rows.open());
    }
};

// No window is made here, so a core application is enough; it still runs the events that the wait
// for the change stamp needs.
QTEST_GUILESS_MAIN(TestLookupRows)
#include "test_lookuprows.moc"
