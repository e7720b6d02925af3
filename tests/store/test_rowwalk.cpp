// Walking every row of a query (exports, reports) gives exactly what reading the rows
// one by one gives: each kind of stored value converted by its declared type, in the
// query's order, over many reads by key, with calculated fields and rows gone meanwhile.
#include "tests/store/testutil.h"

#include "store/dataset.h"
#include "store/rowreader.h"
#include "store/store.h"

#include <QDate>

using namespace tekavo;

namespace {

constexpr int Rows = 9000; // more than two reads by key

// A value with its type, so that 7 and "7" or a date and its text differ.
QString canonical(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("-");
    if (v.isNull())
        return QStringLiteral("null");
    QString text;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        text = QString::fromLatin1(v.toByteArray().toHex());
        break;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::Double:
        text = QString::number(v.toDouble(), 'g', 17);
        break;
    default:
        text = v.toString();
    }
    return QString::fromLatin1(v.typeName()) + QLatin1Char(':') + text;
}

QStringList canonicalRow(const Dataset::Row& row)
{
    QStringList out;
    for (const QVariant& v : row)
        out << canonical(v);
    return out;
}

// Stored values of every kind, also those that do not fit their column's declared type.
const char* const Stored[] = {"NULL",
                              "7",
                              "-3000000000",
                              "0",
                              "1.5",
                              "-2.25e10",
                              "'szöveg'",
                              "''",
                              "'Árvíztűrő tükörfúrógép'",
                              "'2024-03-05'",
                              "'2024-02-30'",
                              "'2024/03/05'",
                              "'0000-01-01'",
                              "'2024-03-05 10:11:12'",
                              "'24-3-5'",
                              "'T'",
                              "' i '",
                              "'1'",
                              "'false'",
                              "x'00ff'",
                              "x'41'",
                              "'12'",
                              "3.0"};
constexpr int StoredCount = int(sizeof(Stored) / sizeof(Stored[0])); // a prime: each column meets all

struct WalkFixture : CatalogueFixture
{
    WalkFixture()
    {
        store.execScript(QStringLiteral(
            "CREATE TABLE g (g INTEGER PRIMARY KEY, nev CHAR(10));"
            "INSERT INTO g VALUES (0, 'nulla'), (1, 'egy'), (2, NULL);"
            "CREATE TABLE w (id INTEGER PRIMARY KEY, k INT, g INT, c CHAR(10), n INT, a AUTOINC, "
            "f FLOAT, d DATE, b BOOLEAN, m MEMO, x BLOB, o NUMERIC, q WHATEVER);"));
        // Each column cycles through the stored values at its own pace; k orders the rows
        // in a jumbled order of their keys.
        QStringList cols;
        for (int c = 0; c < 10; ++c) {
            QString e = QStringLiteral("CASE (i * %1 + %2) % %3").arg(c + 1).arg(c * 5).arg(StoredCount);
            for (int v = 0; v < StoredCount; ++v)
                e += QStringLiteral(" WHEN %1 THEN %2").arg(v).arg(QString::fromUtf8(Stored[v]));
            cols << e + QStringLiteral(" END");
        }
        store.exec(
            QStringLiteral("INSERT INTO w (k, g, c, n, a, f, d, b, m, x, o, q) "
                           "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                           "SELECT (i * 7919) % 9001, i % 4, %2 FROM s")
                .arg(Rows)
                .arg(cols.join(QStringLiteral(", "))));
    }

    // Every row of the query read one by one, as the grid reads them.
    static QList<QStringList> byRow(const Query& q)
    {
        QList<QStringList> rows;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < q.fields().size(); ++c)
                row << canonical(q.valueAt(r, c));
            rows << row;
        }
        return rows;
    }

    static QList<QStringList> walked(const Query& q)
    {
        QList<QStringList> rows;
        q.forEachRow([&](const Dataset::Row& row) {
            rows << canonicalRow(row);
            return true;
        });
        return rows;
    }

    qint64 cacheSize()
    {
        Statement s(store, QStringLiteral("PRAGMA cache_size"));
        s.step();
        return s.int64(0);
    }
};

const QString WalkSql = QStringLiteral(
    "SELECT w.id, w.c, w.n, w.a, w.f, w.d, w.b, w.m, w.x, w.o, w.q, w.c || '/' || g.nev AS e, g.nev "
    "FROM w JOIN g ON (w.g = g.g) WHERE w.id <> 17 ORDER BY w.k, w.id");

// The same statement in parts, read by key.
PagedSelect walkSelect()
{
    PagedSelect s;
    s.table = QStringLiteral("w");
    s.joins = {{QStringLiteral("g"), QStringLiteral("g"), QStringLiteral("w.g")}};
    s.columns =
        QStringLiteral("w.id, w.c, w.n, w.a, w.f, w.d, w.b, w.m, w.x, w.o, w.q, w.c || '/' || g.nev AS e, "
                       "g.nev")
            .split(QStringLiteral(", "));
    s.condition = QStringLiteral("w.id <> 17");
    s.order = QStringLiteral("w.k");
    s.key = QStringLiteral("id");
    return s;
}

} // namespace

class TestRowWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void walkEqualsRowByRow_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("read by key") << true;
        QTest::newRow("statement as it is") << false;
    }
    void walkEqualsRowByRow()
    {
        QFETCH(bool, byKey);
        WalkFixture f;
        Query q(&f.store);
        if (byKey)
            q.setSelect(walkSelect());
        else
            q.setSql(WalkSql);
        // A calculated field set for every other row only: a row never shows another's value.
        q.addCalculatedField(QStringLiteral("calc"), FieldType::Char, 10);
        q.setCalcHook([](const Dataset& d, Dataset::Row& r) {
            const int id = d.rowValue(r, QStringLiteral("id")).toInt();
            if (id % 2 == 0)
                d.setRowValue(r, QStringLiteral("calc"), QStringLiteral("p%1").arg(id));
        });
        q.open();
        QCOMPARE(q.isPaged(), byKey);
        Statement count(f.store, QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(WalkSql));
        count.step();
        QCOMPARE(q.recordCount(), int(count.int64(0))); // a quarter has no g to join, one row is left out
        QVERIFY(q.recordCount() > 6000);
        const qint64 cache = f.cacheSize();
        const QList<QStringList> walk = WalkFixture::walked(q);
        QCOMPARE(f.cacheSize(), cache); // the walk's wider page cache is given back
        const QList<QStringList> expected = WalkFixture::byRow(q);
        QCOMPARE(walk.size(), expected.size());
        for (int r = 0; r < walk.size(); ++r)
            QCOMPARE(walk.at(r), expected.at(r));
        // Each stored kind reached the walk in each declared type.
        QSet<QString> seen;
        for (const QStringList& row : walk)
            for (int c = 0; c < row.size(); ++c)
                seen.insert(QString::number(c) + QLatin1Char(' ') +
                            row.at(c).section(QLatin1Char(':'), 0, 0));
        for (const char* kind :
             {"1 QString", "2 int", "2 qlonglong", "2 QString", "2 double", "4 double", "5 QDate",
              "5 QString", "6 bool", "8 QByteArray", "9 double", "10 QByteArray", "13 -", "13 QString"})
            QVERIFY2(seen.contains(QString::fromLatin1(kind)), kind);
    }

    // A table opened by name, in an index order, walks as it reads row by row.
    void tableWalkEqualsRowByRow()
    {
        WalkFixture f;
        Table t(&f.store);
        t.setTableName(QStringLiteral("W"));
        t.setIndexFieldNames(QStringLiteral("k"));
        t.addCalculatedField(QStringLiteral("calc"), FieldType::Int);
        t.setCalcHook([](const Dataset& d, Dataset::Row& r) {
            const int id = d.rowValue(r, QStringLiteral("id")).toInt();
            if (id % 3 == 0)
                d.setRowValue(r, QStringLiteral("calc"), id * 2);
        });
        t.open();
        QCOMPARE(t.recordCount(), Rows);
        QList<QStringList> walk;
        t.forEachRow([&](const Dataset::Row& row) {
            walk << canonicalRow(row);
            return true;
        });
        QList<QStringList> expected;
        for (int r = 0; r < t.recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < t.fields().size(); ++c)
                row << canonical(t.valueAt(r, c));
            expected << row;
        }
        QCOMPARE(walk.size(), expected.size());
        for (int r = 0; r < walk.size(); ++r)
            QCOMPARE(walk.at(r), expected.at(r));
    }

    void walkStopsWhenAsked()
    {
        WalkFixture f;
        Query q(&f.store);
        q.setSelect(walkSelect());
        q.open();
        int calls = 0;
        q.forEachRow([&](const Dataset::Row&) { return ++calls < 5000; });
        QCOMPARE(calls, 5000);
    }

    // Rows of equal order value, read by key or walked, come in key order, as the
    // statement with its tie-breaker gives them: many of each value, NULLs, texts.
    void tiesComeInKeyOrder()
    {
        WalkFixture f;
        f.store.exec(
            QStringLiteral("UPDATE w SET k = CASE WHEN id % 7 = 0 THEN NULL WHEN id % 11 = 0 THEN 'x' "
                           "ELSE (id * 13) % 5 END"));
        Query q(&f.store);
        q.setSelect(walkSelect());
        q.open();
        QVERIFY(q.isPaged());
        Statement plain(f.store, WalkSql);
        QList<int> expected;
        while (plain.step())
            expected << int(plain.int64(0));
        QList<int> walked, byRow;
        q.forEachRow([&](const Dataset::Row& row) {
            walked << row.at(0).toInt();
            return true;
        });
        for (int r = 0; r < q.recordCount(); ++r)
            byRow << q.valueAt(r, 0).toInt();
        QCOMPARE(walked, expected);
        QCOMPARE(byRow, expected);
        Statement k(f.store, QStringLiteral("SELECT k FROM w WHERE id = ?1"));
        QVariant before;
        int ties = 0;
        for (int i = 0; i < expected.size(); ++i) {
            k.reset();
            k.bind(1, expected.at(i));
            QVERIFY(k.step());
            const QVariant v = k.rawValue(0);
            if (i > 0 && v.isNull() == before.isNull() && (v.isNull() || v == before)) {
                ++ties;
                QVERIFY(expected.at(i - 1) < expected.at(i));
            }
            before = v;
        }
        QVERIFY(ties > expected.size() / 2);
    }

    // Rows deleted by another program after the keys were read come as empty rows,
    // as reading them one by one gives them; the others as they are.
    void rowsGoneMeanwhile()
    {
        WalkFixture f;
        Query q(&f.store);
        q.setSelect(walkSelect());
        q.open();
        const QList<QStringList> before = WalkFixture::walked(q);
        Store other;
        other.open(f.folder);
        other.exec(QStringLiteral("DELETE FROM w WHERE id % 3 = 0"));
        const QList<QStringList> after = WalkFixture::walked(q);
        QCOMPARE(after.size(), before.size());
        const QStringList empty(q.fields().size(), QStringLiteral("-"));
        for (int r = 0; r < after.size(); ++r) {
            const bool gone = before.at(r).at(0).section(QLatin1Char(':'), 1).toInt() % 3 == 0;
            QCOMPARE(after.at(r), gone ? empty : before.at(r));
        }
    }

    // The quick conversion gives what the statement's own gives, value for value.
    void columnValueEqualsStatement()
    {
        WalkFixture f;
        Statement s(f.store, QStringLiteral("SELECT c, n, a, f, d, b, m, x, o, q, c || 'x' FROM w"));
        std::vector<FieldType> types;
        for (int c = 0; c < s.columnCount(); ++c)
            types.push_back(s.columnDef(c).type);
        int rows = 0;
        while (s.step()) {
            for (int c = 0; c < s.columnCount(); ++c)
                QCOMPARE(canonical(columnValue(s.raw(), c, types[size_t(c)])), canonical(s.value(c)));
            ++rows;
        }
        QCOMPARE(rows, Rows);
    }
};

QTEST_GUILESS_MAIN(TestRowWalk)
#include "test_rowwalk.moc"
