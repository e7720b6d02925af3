// Datasets: paged queries, table cursors, locate, edits, formats, query helpers, touch-up.
#include "dataset.h"
#include "queryhelpers.h"
#include "storeerror.h"
#include "testutil.h"

#include <random>

using namespace tekavo;

namespace {
const QStringList ItemQuery = {"SELECT ",
                               " konyv.*,",
                               " tipus.tipus_nev",
                               "FROM konyv",
                               " JOIN tipus ON (konyv.tipus = tipus.tipus)",
                               "WHERE (1=1)",
                               "ORDER BY sorszam;"};
}

class TestDataset : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Paged reading gives exactly the rows and order of the plain statement,
    // for a view large enough to need several pages and the second key step.
    void pagedEqualsPlain_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::newRow("books by sorszam") << "(konyv.tipus = 1)"
                                          << "sorszam";
        QTest::newRow("all by szerzo") << "(1=1)"
                                       << "szerzo";
        QTest::newRow("search by cim") << "(1 = 1) AND ((UPPER(cim) LIKE '%É%'))"
                                       << "cim";
        QTest::newRow("by joined name") << "(1=1)"
                                        << "tipus_nev";
    }
    void pagedEqualsPlain()
    {
        QFETCH(QString, where);
        QFETCH(QString, order);
        CatalogueFixture f;
        std::mt19937 rng(3);
        const QStringList names = {"Kovács", "Ács", "Éva", "Zsolt", "Csaba", "ábel", "Ödön", "Őz", "béla"};
        f.store.exec(QStringLiteral("BEGIN"));
        for (int az = 1; az <= 700; ++az)
            f.addItem(az, 1 + int(rng() % 9), names[rng() % names.size()] + QString::number(rng() % 50),
                      (rng() % 7) ? names[rng() % names.size()] : QString(), int(rng() % 300));
        f.store.exec(QStringLiteral("COMMIT"));
        QStringList sql = ItemQuery;
        sql[5] = QStringLiteral("WHERE ") + where;
        sql[6] = QStringLiteral("ORDER BY ") + order + QStringLiteral(", konyv.az;");
        Query paged(&f.store);
        paged.setSql(sql);
        paged.open();
        QVERIFY(paged.isPaged());
        Statement plain(
            f.store,
            QStringLiteral("SELECT konyv.az FROM konyv JOIN tipus ON (konyv.tipus = tipus.tipus) WHERE ") +
                where + QStringLiteral(" ORDER BY ") + order + QStringLiteral(", konyv.az"));
        QList<int> expected;
        while (plain.step())
            expected << plain.value(0).toInt();
        QCOMPARE(paged.recordCount(), expected.size());
        const int azCol = paged.fieldIndex(QStringLiteral("az"));
        for (int r = expected.size() - 1; r >= 0; --r) // backwards: forces the remaining keys first
            QCOMPARE(paged.valueAt(r, azCol).toInt(), expected.at(r));
    }

    // Another computer deletes rows between the count and the rest of the keys.
    void rowsGoneAfterOpen()
    {
        CatalogueFixture f;
        f.store.exec(QStringLiteral("BEGIN"));
        for (int i = 1; i <= 400; ++i)
            f.addItem(i, 1, QStringLiteral("c%1").arg(i));
        f.store.exec(QStringLiteral("COMMIT"));
        Query q(&f.store);
        q.setSql(ItemQuery);
        q.open();
        QCOMPARE(q.recordCount(), 400);
        Store other;
        other.open(f.folder);
        other.exec(QStringLiteral("DELETE FROM konyv WHERE az > 150"));
        for (int r = 399; r >= 0; r -= 37)
            (void)q.valueAt(r, 0); // no crash, rows beyond the end are empty
        q.last();
        QCOMPARE(q.recordCount(), 150);
        QCOMPARE(q.value(QStringLiteral("az")).toInt(), 150);
    }

    void movesAndRecordPosition()
    {
        CatalogueFixture f;
        for (int i = 1; i <= 125; ++i)
            f.addItem(i, 1, QStringLiteral("c%1").arg(i));
        Query q(&f.store);
        q.setSql(ItemQuery);
        q.open();
        QCOMPARE(RecordPosText(q), QStringLiteral("125: 1"));
        QVERIFY(q.bof());
        q.next();
        q.next();
        QCOMPARE(RecordPosText(q), QStringLiteral("125: 3"));
        q.last();
        QVERIFY(q.eof());
        QCOMPARE(q.value(QStringLiteral("az")).toInt(), 125);
        q.next();
        QCOMPARE(q.recNo(), 125);
        q.first();
        q.prior();
        QVERIFY(q.bof());
        QVERIFY(q.moveTo(64));
        QCOMPARE(q.value(QStringLiteral("sorszam")).toInt(), 64);
        QVERIFY(!q.moveTo(126));
        q.close();
        SetWhereLine(q, QStringLiteral("(konyv.tipus = 5)"));
        q.open();
        QVERIFY(q.isEmpty());
        QCOMPARE(RecordPosText(q), QStringLiteral("0: 0"));
        QVERIFY(q.value(QStringLiteral("cim")).isNull());
    }

    void locateModes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("expectedAz"); // 0: not found
        QTest::newRow("key") << "az" << QVariant(150) << int(LocateExact) << 150;
        QTest::newRow("missing key") << "az" << QVariant(999) << int(LocateExact) << 0;
        QTest::newRow("exact text") << "cim" << QVariant("Tükör 7") << int(LocateExact) << 7;
        QTest::newRow("case differs") << "cim" << QVariant("TÜKÖR 7") << int(LocateExact) << 0;
        QTest::newRow("case-insensitive") << "cim" << QVariant("tükör 7") << int(LocateCaseInsensitive) << 7;
        QTest::newRow("prefix, first in order")
            << "cim" << QVariant("tükör 1") << int(LocateCaseInsensitive | LocatePartialKey) << 1;
        QTest::newRow("prefix beyond first keys")
            << "cim" << QVariant("Tükör 19") << int(LocatePartialKey) << 19;
        QTest::newRow("exact beyond first keys") << "cim" << QVariant("Tükör 199") << int(LocateExact) << 199;
        QTest::newRow("joined field") << "tipus_nev" << QVariant("Könyv") << int(LocateExact) << 1;
        QTest::newRow("calculated") << "polconstr" << QVariant("Nem") << int(LocateExact) << 3;
    }
    void locateModes()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, options);
        QFETCH(int, expectedAz);
        CatalogueFixture f;
        for (int i = 1; i <= 200; ++i)
            f.addItem(i, 1, QStringLiteral("Tükör %1").arg(i));
        f.store.exec(QStringLiteral("UPDATE konyv SET polcon = 0 WHERE az IN (3, 5)"));
        Query q(&f.store);
        q.setSql(ItemQuery);
        addPolconstr(q);
        q.open();
        q.moveTo(10);
        const bool found = q.locate(field, value, options);
        QCOMPARE(found, expectedAz != 0);
        QCOMPARE(q.value(QStringLiteral("az")).toInt(), expectedAz ? expectedAz : 10);
    }

    void displayFormatsAndCalculatedFields()
    {
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("x"), QString(), 42);
        f.store.exec(QStringLiteral("UPDATE konyv SET datum = '2024-03-05', polcon = 0, ar = 1234.5"));
        Query q(&f.store);
        q.setSql(ItemQuery);
        q.setDisplayFormat(QStringLiteral("sorszam"), QStringLiteral("00000"));
        q.setDisplayLabel(QStringLiteral("sorszam"), QStringLiteral("Sorszám"));
        addPolconstr(q);
        q.open();
        QCOMPARE(q.displayText(QStringLiteral("sorszam")), QStringLiteral("00042"));
        QCOMPARE(q.fields().at(q.fieldIndex(QStringLiteral("sorszam"))).displayLabel(),
                 QStringLiteral("Sorszám"));
        QCOMPARE(q.fields().at(q.fieldIndex(QStringLiteral("cim"))).displayLabel(), QStringLiteral("cim"));
        QCOMPARE(q.displayText(QStringLiteral("datum")), QStringLiteral("2024.03.05"));
        QCOMPARE(q.value(QStringLiteral("datum")).toDate(), QDate(2024, 3, 5));
        QCOMPARE(q.value(QStringLiteral("polcon")).toBool(), false);
        QCOMPARE(q.value(QStringLiteral("polconstr")).toString(), QStringLiteral("Nem"));
        QCOMPARE(q.value(QStringLiteral("ar")).toDouble(), 1234.5);
    }

    void numberPictures_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("out");
        QTest::newRow("leading zeros") << 42.0 << "00000"
                                       << "00042";
        QTest::newRow("literal prefix") << 42.0 << "K-00000"
                                        << "K-00042";
        QTest::newRow("quoted text") << 7.0 << "\"LT\"000"
                                     << "LT007";
        QTest::newRow("more digits than places") << 1234567.0 << "0000"
                                                 << "1234567";
        QTest::newRow("optional digits") << 5.0 << "#,##0"
                                         << "5";
        QTest::newRow("thousands") << 1234567.0 << "#,##0"
                                   << "1\u00a0234\u00a0567";
        QTest::newRow("decimals") << 3.14159 << "0.00"
                                  << "3,14";
        QTest::newRow("optional decimals") << 2.5 << "0.0#"
                                           << "2,5";
        QTest::newRow("negative default") << -12.0 << "000"
                                          << "-012";
        QTest::newRow("negative section") << -12.0 << "0;(0)"
                                          << "(12)";
        QTest::newRow("zero section") << 0.0 << "0;-0;\"nulla\""
                                      << "nulla";
        QTest::newRow("exponent") << 12345.0 << "0.00E+00"
                                  << "1,23E+04";
        QTest::newRow("separator inside") << 123456.0 << "000-000"
                                          << "123-456";
    }
    void numberPictures()
    {
        QFETCH(double, value);
        QFETCH(QString, picture);
        QFETCH(QString, out);
        QCOMPARE(formatNumberPicture(value, picture), out);
    }

    void tableCursorEdits()
    {
        CatalogueFixture f;
        f.addItem(1, 3, QStringLiteral("b"), QString(), 2);
        f.addItem(2, 3, QStringLiteral("a"), QString(), 1);
        f.addItem(3, 1, QStringLiteral("c"), QString(), 1);
        Table t(&f.store);
        t.setTableName(QStringLiteral("Konyv.DB"));
        t.setIndexFieldNames(QStringLiteral("sorszam"));
        t.setFilter(QStringLiteral("tipus=3"));
        int before = 0, after = 0;
        t.beforePost = [&](Table& tb) {
            ++before;
            if (tb.value(QStringLiteral("az")).isNull())
                tb.setValue(QStringLiteral("az"), 99);
        };
        t.afterPost = [&](Table&) { ++after; };
        t.open();
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.value(QStringLiteral("az")).toInt(), 2); // index order
        t.edit();
        t.setValue(QStringLiteral("cim"), QString(100, QLatin1Char('x')));
        t.setValue(QStringLiteral("isbn"), QStringLiteral("978-963-07-5040-1-extra"));
        t.post();
        QCOMPARE(t.value(QStringLiteral("cim")).toString().size(), 75); // cut to CHAR(75)
        QCOMPARE(t.value(QStringLiteral("isbn")).toString(), QStringLiteral("978-963-07-5040-1-ex"));
        t.insert();
        t.setValue(QStringLiteral("tipus"), 3);
        t.setValue(QStringLiteral("sorszam"), 3);
        t.setValue(QStringLiteral("dat_beszerzes"), QDate(2025, 1, 2));
        t.setValue(QStringLiteral("polcon"), true);
        t.post();
        QCOMPARE(before, 2);
        QCOMPARE(after, 2);
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.value(QStringLiteral("az")).toInt(), 99); // positioned on the new row
        QCOMPARE(t.value(QStringLiteral("dat_beszerzes")).toDate(), QDate(2025, 1, 2));
        t.edit();
        t.setValue(QStringLiteral("cim"), QStringLiteral("elvetve"));
        t.cancel();
        QCOMPARE(t.value(QStringLiteral("cim")).toString(), QString());
        QVERIFY(t.locate(QStringLiteral("az"), 1));
        t.deleteRecord();
        QCOMPARE(t.recordCount(), 2);
        QVERIFY_THROWS_EXCEPTION(StoreError, t.setValue(QStringLiteral("cim"), QStringLiteral("x")));
        Table missing(&f.store);
        missing.setTableName(QStringLiteral("nincs.DB"));
        QVERIFY_THROWS_EXCEPTION(StoreError, missing.open());
    }

    void exclusiveTableKeepsOthersOut()
    {
        CatalogueFixture f;
        Store other;
        other.open(f.folder);
        other.setBusyTimeout(50);
        Table t(&f.store);
        t.setTableName(QStringLiteral("beallit.db"));
        t.setExclusive(true);
        t.open();
        try {
            other.exec(QStringLiteral("UPDATE beallit SET leltszam = 5"));
            QFAIL("write went through an exclusive table");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Busy);
        }
        t.close();
        QCOMPARE(other.exec(QStringLiteral("UPDATE beallit SET leltszam = 5")), 1);
    }

    void queryHelpers()
    {
        CatalogueFixture f;
        Query tmp(&f.store);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT MAX(sorszam) FROM konyv WHERE tipus = 4;"), 0), 0);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT MAX(az) FROM konyv;"), 0), 0);
        f.addItem(7, 4, QStringLiteral("Ház"), QString(), 3);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT MAX(sorszam) FROM konyv WHERE tipus = 4;"), 0), 3);
        QCOMPARE(QueryStr(tmp, QStringLiteral("SELECT cim FROM konyv WHERE az = 7;"), QString()),
                 QStringLiteral("Ház"));
        QCOMPARE(QueryStr(tmp, QStringLiteral("SELECT cim FROM konyv WHERE az = 8;"), QStringLiteral("-")),
                 QStringLiteral("-"));
        ExecSql(tmp, QStringLiteral("DELETE FROM konyv WHERE az = 7;"));
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT COUNT(*) FROM konyv"), -1), 0);
        QVERIFY_THROWS_EXCEPTION(StoreError, ExecSql(tmp, QStringLiteral("DELETE FROM nincs")));
    }

    void touchUp()
    {
        CatalogueFixture f;
        // Shape it like an older catalogue: no isbn, no kinds, ten types.
        f.store.exec(QStringLiteral("ALTER TABLE konyv DROP COLUMN isbn"));
        f.store.exec(QStringLiteral("ALTER TABLE tipus DROP COLUMN altipus"));
        f.store.exec(QStringLiteral("DROP TABLE altipus"));
        f.store.exec(QStringLiteral("INSERT INTO tipus (tipus, tipus_nev) VALUES (10, 'Egyéb')"));
        Query tmp(&f.store);
        TouchUpSchema(tmp);
        const FieldDef isbn = f.store.field(QStringLiteral("konyv"), QStringLiteral("isbn"));
        QCOMPARE(isbn.type, FieldType::Char);
        QCOMPARE(isbn.size, 15);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT altipus FROM tipus WHERE tipus = 10"), -1), 1);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT altipus FROM tipus WHERE tipus = 2"), -1), 4);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT altipus FROM tipus WHERE tipus = 9"), -1), 5);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT COUNT(*) FROM altipus"), -1), 5);
        // A current catalogue is left as it is.
        const QString schemaBefore =
            QueryStr(tmp, QStringLiteral("SELECT group_concat(sql) FROM sqlite_master"), QString());
        TouchUpSchema(tmp);
        QCOMPARE(QueryStr(tmp, QStringLiteral("SELECT group_concat(sql) FROM sqlite_master"), QString()),
                 schemaBefore);
    }

private:
    static void addPolconstr(Query& q)
    {
        q.addCalculatedField(QStringLiteral("polconstr"), FieldType::Char, 10);
        q.setCalcHook([](const Dataset& d, Dataset::Row& row) {
            d.setRowValue(row, QStringLiteral("polconstr"),
                          d.rowValue(row, QStringLiteral("polcon")).toBool() ? QStringLiteral("Igen")
                                                                             : QStringLiteral("Nem"));
        });
    }
    static void SetWhereLine(Query& q, const QString& cond)
    {
        QStringList s = q.sql();
        s[5] = QStringLiteral("WHERE ") + cond;
        q.setSql(s);
    }
};

QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
