// Datasets: paged queries, table cursors, locate, edits, formats, query helpers, touch-up.
#include "store/dataset.h"
#include "store/dialect.h"
#include "store/queryhelpers.h"
#include "store/serverdialect.h"
#include "store/serverstore.h"
#include "store/storeerror.h"
#include "tests/store/testutil.h"

#include <sqlite3.h>

#include <memory>
#include <random>

using namespace tekavo;

namespace {
// A value as text, alike for a dataset's converted value and SQLite's own.
QString canonical(const QVariant& v)
{
    // An invalid or null value gets the same marker that plainRows writes, so NULL stays apart
    // from an empty text, which falls through to the default branch as "".
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<null>");
    // Each case has to print exactly as plainRows prints the stored value, since the two texts are
    // compared as they are. A new field type that prints differently from its stored form needs
    // its own case here.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    // SQLite has no boolean type: plainRows sees a flag as an integer and prints 1 or 0, so the
    // converted flag is brought back to that.
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Seventeen significant digits are enough to tell any two doubles apart. plainRows uses the
    // same format, so equal numbers give equal texts.
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return v.toString();
    }
}

// The rows of a statement as the plain sqlite3 API gives them.
QList<QStringList> plainRows(tekavo::Store& store, const QString& sql)
{
    // SQLite gets the text as it stands, while the server branch translates it first. A caller
    // with dialect text must therefore run translateSql itself, and a text already translated
    // passes through translateSql a second time on a server.
    QList<QStringList> rows;
    if (store.isServer()) {
        // The server's own rows of the statement, through libpq alone.
        for (QStringList r : store.server()->rows(serverSql(translateSql(sql)))) {
            // The row is a copy, so its nulls can be replaced in place. An empty string is not
            // null and stays "", as it does in the SQLite branch.
            for (QString& v : r)
                if (v.isNull())
                    v = QStringLiteral("<null>");
            rows << r;
        }
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // A statement that does not compile gives a warning and no rows. Callers that expect rows must
    // check for an empty list, as anyStatementEqualsPlain does.
    if (sqlite3_prepare_v2(store.handle(), utf8.constData(), -1, &st, nullptr) != SQLITE_OK) {
        qWarning("%s", sqlite3_errmsg(store.handle()));
        return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList r;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // In SQLite the type belongs to the value, not to the column, so it is asked for again
            // in every row. It must also be asked before the text is fetched, because
            // sqlite3_column_text may convert the value and leave its type undefined.
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                r << QStringLiteral("<null>");
                break;
            case SQLITE_INTEGER:
                r << QString::number(sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT:
                r << QString::number(sqlite3_column_double(st, i), 'g', 17);
                break;
            default:
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            }
        }
        rows << r;
    }
    // A prepared statement has to be finalized before its connection can be closed, and until then
    // it may hold on to the catalogue.
    sqlite3_finalize(st);
    return rows;
}

// Items enough for many pages: random types, titles with ties, some authors missing.
void fillItems(CatalogueFixture& f, int n)
{
    // The fixed seed gives the same sequence of numbers on each run, so a failing case can be run
    // again.
    std::mt19937 rng(3);
    const QStringList names = {"Kovács", "Ács", "Éva", "Zsolt", "Csaba", "ábel", "Ödön", "Őz", "béla"};
    // One transaction round all the inserts: otherwise each would be committed by itself, which is
    // much slower for hundreds of rows.
    f.store.exec(QStringLiteral("BEGIN"));
    // Keys run from 1 to n, types from 1 to 9 and sorszam from 0 to 299. There are 9 names times
    // 50 numbers, or 450 possible titles, so with n = 700 some titles must repeat. About one
    // author in seven is left out.
    for (int az = 1; az <= n; ++az)
        f.addItem(az, 1 + int(rng() % 9), names[rng() % names.size()] + QString::number(rng() % 50),
                  (rng() % 7) ? names[rng() % names.size()] : QString(), int(rng() % 300));
    f.store.exec(QStringLiteral("COMMIT"));
}

// The item view as the program hands it to the store.
PagedSelect itemView(const QString& where = QStringLiteral("(1=1)"),
                     const QString& order = QStringLiteral("sorszam"), bool descending = false)
{
    // The select is given in parts rather than as text. Through setSelect these parts let a query
    // read by key; the same statement given to setSql as text is not paged.
    PagedSelect s;
    s.table = QStringLiteral("konyv");
    // This comes out as JOIN tipus ON (konyv.tipus = tipus.tipus), which pagedEqualsPlain checks
    // in sqlText().
    s.joins = {{QStringLiteral("tipus"), QStringLiteral("tipus"), QStringLiteral("konyv.tipus")}};
    s.columns = {QStringLiteral("konyv.*"), QStringLiteral("tipus.tipus_nev")};
    s.condition = where;
    s.order = order;
    s.descending = descending;
    // The key closes the ORDER BY, so rows equal in the chosen order still have one fixed place.
    // With an empty order the rows go by key alone.
    s.key = QStringLiteral("az");
    return s;
}
} // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once for each row
// of that table. Tests that write build their own CatalogueFixture, so they cannot disturb each
// other; the one shared catalogue, m_items, is only read.
class TestDataset : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode turns the standard paths to separate test folders, so a run does not touch the
    // user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Paged reading gives exactly the rows and order of the plain statement,
    // for a view large enough to need several pages and the second key step.
    void pagedEqualsPlain_data()
    {
        // The where text goes into both statements unchanged. The order is a field name, with "
        // DESC" after it for descending, which the test takes apart again; empty means key order.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::newRow("books by sorszam") << "(konyv.tipus = 1)"
                                          << "sorszam";
        QTest::newRow("all by szerzo") << "(1=1)"
                                       << "szerzo";
        // The names hold both É and é. Whatever UPPER makes of them, the expected rows come from
        // the same condition in the same store, so this checks the paging and not the case rules.
        QTest::newRow("search by cim") << "(1 = 1) AND ((UPPER(cim) LIKE '%É%'))"
                                       << "cim";
        QTest::newRow("by joined name") << "(1=1)"
                                        << "tipus_nev";
        // Ties: many rows of one value, NULLs, numbers and texts in one column.
        QTest::newRow("ties, one value") << "(1=1)"
                                         << "polcon";
        // NULL and empty text are different values and sort apart. With just these two in the
        // column, nearly every step from one page to the next falls inside a run of equal rows.
        QTest::newRow("ties, NULLs and empty texts") << "(1=1)"
                                                     << "szoveg";
        QTest::newRow("ties, numbers and texts") << "(1=1)"
                                                 << "isbn";
        // Descending applies to isbn alone: the order becomes isbn DESC, konyv.az, so equal values
        // still go by rising key. Turning the key round as well would fail here.
        QTest::newRow("ties, numbers and texts DESC") << "(konyv.tipus < 5)"
                                                      << "isbn DESC";
        // An empty order must leave out the comma too, giving ORDER BY konyv.az.
        QTest::newRow("ties, no order") << "(1=1)"
                                        << "";
    }
    void pagedEqualsPlain()
    {
        QFETCH(QString, where);
        QFETCH(QString, order);
        CatalogueFixture f;
        std::mt19937 rng(3);
        const QStringList names = {"Kovács", "Ács", "Éva", "Zsolt", "Csaba", "ábel", "Ödön", "Őz", "béla"};
        // Keys stored in another order than by key.
        std::vector<int> keys(700);
        for (int i = 0; i < 700; ++i)
            keys[size_t(i)] = i + 1;
        // Were the rows stored by rising key, a read that forgot the key in its ordering could
        // still come out right by luck.
        std::shuffle(keys.begin(), keys.end(), rng);
        // Numbers and texts sort differently: as numbers 9.5 comes before 12, as texts "12" comes
        // before "9". A page that compared its bounds by the wrong type would skip or repeat rows.
        // The last entry is an empty text that is not null, unlike QString(), which is.
        const QVariantList mixed = {QVariant(),
                                    12,
                                    QStringLiteral("12"),
                                    QStringLiteral("9"),
                                    9.5,
                                    QStringLiteral("Ács"),
                                    QString(QLatin1String(""))};
        f.store.exec(QStringLiteral("BEGIN"));
        for (int az : keys) {
            f.addItem(az, 1 + int(rng() % 9), names[rng() % names.size()] + QString::number(rng() % 50),
                      (rng() % 7) ? names[rng() % names.size()] : QString(), int(rng() % 300));
            Statement s(f.store, QStringLiteral("UPDATE konyv SET szoveg = ?1, isbn = ?2 WHERE az = ?3"));
            // About two rows in three get NULL and the others an empty text, so both groups are
            // far longer than a handful of rows.
            s.bind(1, (rng() % 3) ? QVariant() : QVariant(QString(QLatin1String(""))));
            s.bind(2, mixed[int(rng() % mixed.size())]);
            s.bind(3, az);
            s.step();
        }
        f.store.exec(QStringLiteral("COMMIT"));
        // The select takes the direction as a flag, not as text: "isbn DESC" loses its last five
        // characters and becomes "isbn" with desc true.
        const bool desc = order.endsWith(QLatin1String(" DESC"));
        const QString field = desc ? order.chopped(5) : order;
        Query paged(&f.store);
        paged.setSelect(itemView(where, field, desc));
        paged.open();
        // Without this check a query that fell back to plain reading would pass everything below
        // and prove nothing about paging.
        QVERIFY(paged.isPaged());
        // The expected keys come from one unpaged statement. Ending its order with konyv.az leaves
        // no ties open, so exactly one sequence of keys is right.
        Statement plain(
            f.store,
            QStringLiteral("SELECT konyv.az FROM konyv JOIN tipus ON (konyv.tipus = tipus.tipus) WHERE ") +
                where + QStringLiteral(" ORDER BY ") +
                (order.isEmpty() ? QString() : order + QStringLiteral(", ")) + QStringLiteral("konyv.az"));
        QList<int> expected;
        while (plain.step())
            expected << plain.value(0).toInt();
        // The count is compared before any row is read, so it must be known from open() on and not
        // found out by reading to the end.
        QCOMPARE(paged.recordCount(), expected.size());
        const int azCol = paged.fieldIndex(QStringLiteral("az"));
        QList<int> walked;
        // Returning true asks for the next row. The walk has to cross each page boundary without
        // losing or repeating a key.
        paged.forEachRow([&](const Dataset::Row& row) {
            walked << row.value(azCol).toInt();
            return true;
        });
        QCOMPARE(walked, expected);
        // The text form must name the same rows in the same order as the paged read. For "isbn
        // DESC" the last line is ORDER BY isbn DESC, konyv.az.
        QCOMPARE(paged.sqlText(), QStringLiteral("SELECT konyv.*, tipus.tipus_nev\nFROM konyv JOIN tipus ON "
                                                 "(konyv.tipus = tipus.tipus)\nWHERE ") +
                                      where + QStringLiteral("\nORDER BY ") +
                                      (order.isEmpty() ? QString() : order + QStringLiteral(", ")) +
                                      QStringLiteral("konyv.az"));
        for (int r = expected.size() - 1; r >= 0; --r) // backwards: forces the remaining keys first
            QCOMPARE(paged.valueAt(r, azCol).toInt(), expected.at(r));
    }

    // Any statement that SQLite accepts gives through a dataset exactly the rows of
    // the plain statement, in its order, read forwards or backwards, and locate
    // finds the first row with a value.
    void anyStatementEqualsPlain_data()
    {
        QTest::addColumn<QString>("sql");
        // These statements go in as plain text, so the dataset cannot count on a key column, a
        // single table or any order being there. Each row takes away one such support.
        QTest::newRow("ORDER BY position") << "SELECT cim, az FROM konyv WHERE tipus=5 ORDER BY 1";
        QTest::newRow("ORDER BY position DESC") << "SELECT cim, az FROM konyv WHERE tipus=5 ORDER BY 2 DESC";
        QTest::newRow("DESC, several terms") << "SELECT az, szerzo FROM konyv ORDER BY szerzo DESC, az DESC";
        QTest::newRow("expression")
            << "SELECT az, sorszam * 2 + tipus AS x FROM konyv ORDER BY sorszam * 2 + "
               "tipus, az";
        QTest::newRow("alias") << "SELECT az, cim AS title FROM konyv ORDER BY title DESC, az";
        QTest::newRow("COLLATE") << "SELECT az, cim FROM konyv ORDER BY cim COLLATE NOCASE DESC, az";
        // SQL leaves the order of equal authors open. The comparison still holds because the
        // dataset must run this same statement and keep the rows as they come, not sort or split
        // it in its own way.
        QTest::newRow("Hungarian order, no key") << "SELECT szerzo, cim FROM konyv ORDER BY szerzo";
        QTest::newRow("no ORDER BY") << "SELECT cim FROM konyv WHERE sorszam > 20";
        QTest::newRow("UNION")
            << "SELECT az, cim FROM konyv WHERE tipus < 3 UNION SELECT az, szerzo FROM konyv "
               "WHERE tipus > 7 ORDER BY 2, 1";
        QTest::newRow("UNION ALL")
            << "SELECT az FROM konyv WHERE tipus = 1 UNION ALL SELECT az FROM konyv WHERE "
               "tipus = 2";
        QTest::newRow("CTE") << "WITH t AS (SELECT az, cim FROM konyv WHERE tipus IN (1, 2)) SELECT * FROM t "
                                "ORDER BY cim DESC, az";
        // The 500 rows come from no table at all, so there is nothing to read again by key.
        QTest::newRow("recursive CTE")
            << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
               "< 500) SELECT i, i * i FROM n";
        QTest::newRow("subqueries")
            << "SELECT az, (SELECT tipus_nev FROM tipus WHERE tipus.tipus = konyv.tipus) "
               "FROM konyv WHERE az IN (SELECT az FROM konyv WHERE sorszam > 100) ORDER "
               "BY 2, 1";
        QTest::newRow("ordered subquery")
            << "SELECT * FROM (SELECT az, cim FROM konyv ORDER BY cim DESC, az) "
               "LIMIT 300";
        QTest::newRow("window function") << "SELECT az, tipus, row_number() OVER (PARTITION BY tipus ORDER "
                                            "BY az DESC) rn, sum(sorszam) OVER "
                                            "(ORDER BY az) FROM konyv ORDER BY tipus, rn";
        // Of the 700 sorted rows this gives the 78th to the 327th. Any limit or offset of the
        // dataset's own would have to leave these untouched.
        QTest::newRow("LIMIT OFFSET") << "SELECT az, cim FROM konyv ORDER BY cim, az LIMIT 250 OFFSET 77";
        QTest::newRow("GROUP BY")
            << "SELECT szerzo, COUNT(*), MAX(sorszam) FROM konyv GROUP BY szerzo ORDER BY "
               "2 DESC, 1";
        QTest::newRow("DISTINCT") << "SELECT DISTINCT cim FROM konyv ORDER BY cim DESC";
        // Both az columns repeat, so neither one alone names a row; a dataset that took az for a
        // key would mix rows up.
        QTest::newRow("join repeating rows") << "SELECT a.az, b.az FROM konyv a JOIN konyv b ON a.tipus = "
                                                "b.tipus AND b.az < 20 ORDER BY a.az, b.az";
        QTest::newRow("LEFT JOIN") << "SELECT k.az, t.tipus_nev FROM konyv k LEFT JOIN tipus t ON t.tipus = "
                                      "k.tipus + 3 ORDER BY t.tipus_nev, k.az";
        // The same statement that itemView describes, but as text and with a closing semicolon.
        // The test expects it not to be paged.
        QTest::newRow("view statement, not opted in")
            << "SELECT konyv.*, tipus.tipus_nev FROM konyv JOIN tipus ON (konyv.tipus = tipus.tipus) WHERE "
               "(1=1) ORDER BY sorszam;";
        // In plain SQLite + would add the texts as numbers. Here it joins them, so both sides
        // depend on the translation of the dialect.
        QTest::newRow("dialect +") << "SELECT az, cim + ' / ' + szerzo FROM konyv ORDER BY 2, 1";
        // The first semicolon is data, the second ends the statement and a comment follows: still
        // one statement.
        QTest::newRow("';' in a string, trailing comment")
            << "SELECT az, cim || ';x' FROM konyv ORDER BY az; -- "
               "vege";
        QTest::newRow("PRAGMA") << "PRAGMA table_info(konyv)";
        QTest::newRow("EXPLAIN, long")
            << "EXPLAIN SELECT * FROM konyv JOIN tipus ON konyv.tipus = tipus.tipus "
               "ORDER BY cim";
    }
    void anyStatementEqualsPlain()
    {
        QFETCH(QString, sql);
        // These two are SQLite's own commands, so their rows of the table apply to a folder
        // catalogue and not to a server.
        if (sql.startsWith(QLatin1String("PRAGMA")) || sql.startsWith(QLatin1String("EXPLAIN")))
            TEKAVO_FOLDER_ONLY("SQLite's own statements");
        if (!m_items) { // read only: one catalogue for every row
            m_items = std::make_unique<CatalogueFixture>();
            fillItems(*m_items, 700);
        }
        CatalogueFixture& f = *m_items;
        // Query gets the text as written and plainRows the translated one, because plainRows hands
        // its text to SQLite as it is.
        const QList<QStringList> plain = plainRows(f.store, translateSql(sql));
        // An empty list would mean a failed statement or a case that tests nothing, and
        // plain.first() below needs at least one row.
        QVERIFY(!plain.isEmpty());
        // Two queries, so that the backwards pass starts with nothing read. On the first query the
        // rows would already have been fetched in order.
        Query forwards(&f.store), backwards(&f.store);
        for (Query* q : {&forwards, &backwards}) {
            q->setSql(sql);
            q->open();
            QVERIFY(!q->isPaged());
            QCOMPARE(q->recordCount(), plain.size());
            QCOMPARE(q->fields().size(), plain.first().size());
        }
        const int cols = int(plain.first().size());
        auto rowOf = [&](Query& q, int r) {
            QStringList out;
            for (int c = 0; c < cols; ++c)
                out << canonical(q.valueAt(r, c));
            return out;
        };
        for (int r = 0; r < plain.size(); ++r)
            QCOMPARE(rowOf(forwards, r), plain.at(r));
        // The first row asked for is the last one, so the dataset must reach it before anything in
        // front of it has been requested.
        for (int r = plain.size() - 1; r >= 0; --r)
            QCOMPARE(rowOf(backwards, r), plain.at(r));
        QList<QStringList> walked;
        // The walk goes over the query that was just read backwards, so it also shows that rows
        // kept from that pass are in their right places.
        backwards.forEachRow([&](const Dataset::Row& row) {
            QStringList out;
            for (int c = 0; c < cols; ++c)
                out << canonical(row.value(c));
            walked << out;
            return true;
        });
        QCOMPARE(walked, plain);
        // Locate: the first row holding the value of a row two-thirds down.
        const int target = plain.size() * 2 / 3;
        for (int c = 0; c < cols; ++c) {
            // The search stops at the target row at the latest, since that row equals itself, so
            // it needs no check for the end of the list.
            int expected = 0;
            while (plain.at(expected).at(c) != plain.at(target).at(c))
                ++expected;
            // A fresh query for each column: the search starts from a newly opened dataset, not
            // from where the last column left it.
            Query q(&f.store);
            q.setSql(sql);
            q.open();
            if (q.fieldIndex(q.fields().at(c).name) != c)
                continue; // a name that an earlier column has too finds that column
            // valueAt reads the target row without moving to it. The value may be NULL, for
            // example a missing author, and locate must then find the first NULL.
            QVERIFY(q.locate(q.fields().at(c).name, q.valueAt(target, c)));
            // Rows count from 0 in valueAt, but records count from 1 in recNo.
            QCOMPARE(q.recNo(), expected + 1);
        }
    }

    // A query is one statement: a second one is refused, not silently dropped.
    void queryRefusesSeveralStatements()
    {
        CatalogueFixture f;
        Query q(&f.store);
        q.setSql(QStringLiteral("SELECT 1; SELECT 2"));
        // The refusal comes from open(), not from setSql(). The same query then takes a new
        // statement, so a failed open must leave it usable.
        QVERIFY_THROWS_EXCEPTION(StoreError, q.open());
        // Semicolons inside the string and inside the comment do not start a second statement, so
        // this one opens.
        q.setSql(QStringLiteral("SELECT ';' AS s; -- megjegyzés; még egy"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(0).toString(), QStringLiteral(";"));
        q.close();
        q.setSql(QStringLiteral("SELECT az FROM konyv WHERE tipus = :t"));
        f.addItem(1, 3, QStringLiteral("x"));
        f.addItem(2, 4, QStringLiteral("y"));
        // The parameter is named without its colon, and is set after the statement that holds it.
        // Type 4 belongs to item 2 alone.
        q.setParam(QStringLiteral("t"), 4);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(0).toInt(), 2);
        q.close();
        // A statement that writes runs once, however its rows are read.
        q.setSql(QStringLiteral("UPDATE konyv SET sorszam = sorszam + 10 RETURNING az"));
        q.open();
        QCOMPARE(q.recordCount(), 2);
        (void)q.valueAt(1, 0);
        q.last();
        // The two items start with sorszam 1 and 2 and gain 10 each, making 23. Had counting,
        // valueAt or last() run the update once more, the sum would be 43. The query itself is
        // reused here, which replaces its statement.
        QCOMPARE(QueryInt(q, QStringLiteral("SELECT SUM(sorszam) FROM konyv"), 0), 1 + 2 + 20);
    }

    // Rows on show hold no lock: another computer writes meanwhile. A read that
    // finds the catalogue busy throws, keeps count, position and cache as they
    // were, and the same read later gives the right rows.
    void busyReadIsRetried_data()
    {
        QTest::addColumn<bool>("keyPaged");
        QTest::newRow("statement as it is") << false;
        QTest::newRow("view read by key") << true;
    }
    void busyReadIsRetried()
    {
        QFETCH(bool, keyPaged);
        TEKAVO_FOLDER_ONLY("a folder's file lock; a server's readers are never locked out");
        CatalogueFixture f;
        fillItems(f, 700);
        // The text of the same view, with the key written into the order, so both ways of reading
        // must give the same sequence of rows.
        const QString sql = QStringLiteral("SELECT konyv.*, tipus.tipus_nev FROM konyv JOIN tipus ON "
                                           "(konyv.tipus = tipus.tipus) WHERE (1=1) ORDER BY cim, konyv.az");
        // Keys alone, in the order expected of either query: by title in the HU collation, then by
        // key where titles are equal.
        const QList<QStringList> plain =
            plainRows(f.store, QStringLiteral("SELECT az FROM konyv ORDER BY cim COLLATE HU, az"));
        Query q(&f.store);
        if (keyPaged)
            q.setSelect(itemView(QStringLiteral("(1=1)"), QStringLiteral("cim")));
        else
            q.setSql(sql);
        q.open();
        QCOMPARE(q.isPaged(), keyPaged);
        const int az = q.fieldIndex(QStringLiteral("az"));
        // Read before the lock is taken, so this row must still be there while the catalogue is
        // busy.
        QCOMPARE(q.valueAt(3, az).toString(), plain.at(3).first());
        // moveTo counts from 1, so this is row 3 of valueAt. The position is checked again after
        // the failed reads.
        q.moveTo(4);

        Store other;
        other.open(f.location);
        other.setBusyTimeout(0);
        // One row changed, with no waiting allowed: the open query must not be holding a lock at
        // this point. The statement writes szoveg, which plays no part in the order, so the list
        // of expected keys stays right.
        QCOMPARE(other.exec(QStringLiteral("UPDATE konyv SET szoveg = 'mas gep' WHERE az = 1")), 1);

        // With no waiting time the locked read fails at once instead of holding up the test.
        f.store.setBusyTimeout(0);
        // Held until the commit below, so every read of the file in between finds it locked.
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        try {
            (void)q.valueAt(600, az);
            QFAIL("read through an exclusive lock");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Busy);
            QVERIFY2(e.message().contains(QLatin1String("database is locked")), qPrintable(e.message()));
        }
        // A second far row fails too: the first failure must not leave the query believing that
        // those rows were read, or showing empty ones in their place.
        QVERIFY_THROWS_EXCEPTION(StoreError, q.valueAt(650, az));
        QCOMPARE(q.recordCount(), 700);
        QCOMPARE(q.recNo(), 4);
        QCOMPARE(q.valueAt(3, az).toString(), plain.at(3).first()); // what was read stays
        other.commit();
        // Rows 600 and 650 are those that failed before, 699 is the last, 130 lies between and 0
        // is the first. Each must match, whether it is read now or was kept.
        for (int r : {600, 650, 699, 130, 0})
            QCOMPARE(q.valueAt(r, az).toString(), plain.at(r).first());
        // The key at row 640 is record 641. The search starts from a query that has already been
        // through a busy read.
        QVERIFY(q.locate(QStringLiteral("az"), plain.at(640).first().toInt()));
        QCOMPARE(q.recNo(), 641);
    }

    // Another computer deletes rows between the count and the rest of the keys.
    void rowsGoneAfterOpen()
    {
        TEKAVO_FOLDER_ONLY("a server sends every key with the first ones: no rest is read later");
        CatalogueFixture f;
        f.store.exec(QStringLiteral("BEGIN"));
        for (int i = 1; i <= 400; ++i)
            f.addItem(i, 1, QStringLiteral("c%1").arg(i));
        f.store.exec(QStringLiteral("COMMIT"));
        Query q(&f.store);
        q.setSelect(itemView());
        q.open();
        QCOMPARE(q.recordCount(), 400);
        Store other;
        other.open(f.location);
        // Items 1 to 150 are left while the query still counts 400.
        other.exec(QStringLiteral("DELETE FROM konyv WHERE az > 150"));
        // The rows asked for are 399, 362, 325 and so on down to 29. The first seven lie beyond
        // the 150 rows left, the other four within them.
        for (int r = 399; r >= 0; r -= 37)
            (void)q.valueAt(r, 0); // no crash, rows beyond the end are empty
        // last() must land on a row that exists: the count has come down from 400 to 150, and the
        // record is item 150.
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
        q.setSelect(itemView());
        q.open();
        // The text gives the number of records and then the position, counted from 1.
        QCOMPARE(RecordPosText(q), QStringLiteral("125: 1"));
        QVERIFY(q.bof());
        q.next();
        q.next();
        QCOMPARE(RecordPosText(q), QStringLiteral("125: 3"));
        q.last();
        QVERIFY(q.eof());
        QCOMPARE(q.value(QStringLiteral("az")).toInt(), 125);
        // At the last record next() stays where it is, and so does prior() at the first one below.
        // Neither moves off the rows.
        q.next();
        QCOMPARE(q.recNo(), 125);
        q.first();
        q.prior();
        QVERIFY(q.bof());
        QVERIFY(q.moveTo(64));
        // Items added without a sorszam here have it equal to their key, so in this order record
        // 64 is item 64.
        QCOMPARE(q.value(QStringLiteral("sorszam")).toInt(), 64);
        // One beyond the 125 records: the move is refused by its return value, not by an
        // exception.
        QVERIFY(!q.moveTo(126));
        q.close();
        // No item has type 5, so the view opens with no rows. The position then reads 0, and
        // asking for a field gives null instead of failing.
        q.setSelect(itemView(QStringLiteral("(konyv.tipus = 5)")));
        q.open();
        QVERIFY(q.isEmpty());
        QCOMPARE(RecordPosText(q), QStringLiteral("0: 0"));
        QVERIFY(q.value(QStringLiteral("cim")).isNull());
    }

    void locateModes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        // The options are flags that can be joined with |, and go through the table as int.
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("expectedAz"); // 0: not found
        QTest::newRow("key") << "az" << QVariant(150) << int(LocateExact) << 150;
        QTest::newRow("missing key") << "az" << QVariant(999) << int(LocateExact) << 0;
        QTest::newRow("exact text") << "cim" << QVariant("Tükör 7") << int(LocateExact) << 7;
        QTest::newRow("case differs") << "cim" << QVariant("TÜKÖR 7") << int(LocateExact) << 0;
        QTest::newRow("case-insensitive") << "cim" << QVariant("tükör 7") << int(LocateCaseInsensitive) << 7;
        // The prefix fits 1, 10 to 19 and 100 to 199. The answer is the first in the view's order,
        // which is item 1.
        QTest::newRow("prefix, first in order")
            << "cim" << QVariant("tükör 1") << int(LocateCaseInsensitive | LocatePartialKey) << 1;
        // The prefix fits 19 and 190 to 199, and 19 comes first.
        QTest::newRow("prefix beyond first keys")
            << "cim" << QVariant("Tükör 19") << int(LocatePartialKey) << 19;
        QTest::newRow("exact beyond first keys") << "cim" << QVariant("Tükör 199") << int(LocateExact) << 199;
        // All 200 items have type 1, so the joined name fits each of them and the first record
        // wins.
        QTest::newRow("joined field") << "tipus_nev" << QVariant("Könyv") << int(LocateExact) << 1;
        // This field exists in no table, so its value has to be worked out for the rows searched.
        // Items 3 and 5 have polcon 0 and give Nem; item 3 comes first.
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
        q.setSelect(itemView());
        // The calculated field is added before open(), so it is part of the field list from the
        // start.
        addPolconstr(q);
        q.open();
        // Starting at record 10 shows two rules at once. Items 1, 3 and 7 lie before it and must
        // still be found, so the search begins at the first record; and a failed search must leave
        // the position at 10.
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
        q.setSelect(itemView());
        // Format and label are set by field name before the query is open, so they have to wait
        // for the fields to appear.
        q.setDisplayFormat(QStringLiteral("sorszam"), QStringLiteral("00000"));
        q.setDisplayLabel(QStringLiteral("sorszam"), QStringLiteral("Sorszám"));
        addPolconstr(q);
        q.open();
        QCOMPARE(q.displayText(QStringLiteral("sorszam")), QStringLiteral("00042"));
        QCOMPARE(q.fields().at(q.fieldIndex(QStringLiteral("sorszam"))).displayLabel(),
                 QStringLiteral("Sorszám"));
        // A field without a label of its own shows its name.
        QCOMPARE(q.fields().at(q.fieldIndex(QStringLiteral("cim"))).displayLabel(), QStringLiteral("cim"));
        // Stored as 2024-03-05 and shown with dots although no format was set, while value() gives
        // a real date and not the text.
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
        // The picture sets the least number of digits: further digits are never cut off.
        QTest::newRow("more digits than places") << 1234567.0 << "0000"
                                                 << "1234567";
        // A place marked # is left empty when there is no digit for it, and the separator goes
        // with it.
        QTest::newRow("optional digits") << 5.0 << "#,##0"
                                         << "5";
        // Groups are parted by a no-break space, not by the comma of the picture. The escape takes
        // exactly four hex digits, so the 234 after it is ordinary text.
        QTest::newRow("thousands") << 1234567.0 << "#,##0"
                                   << "1\u00a0234\u00a0567";
        // The point in the picture marks the place of the decimals; the output has a comma there.
        // 3.14159 is rounded to two places.
        QTest::newRow("decimals") << 3.14159 << "0.00"
                                  << "3,14";
        // The second decimal is optional and would be zero, so it is dropped.
        QTest::newRow("optional decimals") << 2.5 << "0.0#"
                                           << "2,5";
        // With no section for negatives the minus goes before the padded digits and does not use
        // up one of the three places.
        QTest::newRow("negative default") << -12.0 << "000"
                                          << "-012";
        // The second section takes negative values and writes them without a minus: here the
        // brackets show the sign.
        QTest::newRow("negative section") << -12.0 << "0;(0)"
                                          << "(12)";
        // The third section is for zero, and may be text alone.
        QTest::newRow("zero section") << 0.0 << "0;-0;\"nulla\""
                                      << "nulla";
        // 12345 is 1.2345 times ten to the fourth: two decimals are kept, and the exponent has its
        // sign and at least two digits.
        QTest::newRow("exponent") << 12345.0 << "0.00E+00"
                                  << "1,23E+04";
        // Text between the places stays where it stands, and the digits fill in from the right on
        // both sides of it.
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
        // The name comes with capitals and a file extension, yet it must open the table konyv.
        t.setTableName(QStringLiteral("Konyv.DB"));
        t.setIndexFieldNames(QStringLiteral("sorszam"));
        // The filter leaves items 1 and 2. By sorszam item 2 comes first, so the cursor opens on
        // it.
        t.setFilter(QStringLiteral("tipus=3"));
        int before = 0, after = 0;
        // The hook may still change the record before it is written. The insert below sets no key,
        // so this is where 99 comes from; the edited row has its key and keeps it.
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
        // The text is longer than the field. Its first 20 characters are kept, ending in "-ex".
        t.setValue(QStringLiteral("isbn"), QStringLiteral("978-963-07-5040-1-extra"));
        t.post();
        QCOMPARE(t.value(QStringLiteral("cim")).toString().size(), 75); // cut to CHAR(75)
        QCOMPARE(t.value(QStringLiteral("isbn")).toString(), QStringLiteral("978-963-07-5040-1-ex"));
        t.insert();
        // Type 3 matches the filter, so the new record belongs to the cursor's rows and can be
        // shown after the post.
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
        // The inserted record was never given a title, so cancelling the edit brings back the
        // empty one.
        QCOMPARE(t.value(QStringLiteral("cim")).toString(), QString());
        QVERIFY(t.locate(QStringLiteral("az"), 1));
        t.deleteRecord();
        QCOMPARE(t.recordCount(), 2);
        // No edit or insert is under way here, so setting a value is an error and not a silent
        // start of editing.
        QVERIFY_THROWS_EXCEPTION(StoreError, t.setValue(QStringLiteral("cim"), QStringLiteral("x")));
        Table missing(&f.store);
        missing.setTableName(QStringLiteral("nincs.DB"));
        // The name is checked on opening, not when it is set.
        QVERIFY_THROWS_EXCEPTION(StoreError, missing.open());
    }

    // A write through a table cursor goes over the row as it was shown or not at
    // all: another connection's change in between is never overwritten.
    void rowChangedMeanwhile_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("meanwhile"); // another computer's statement
        QTest::addColumn<bool>("refused");
        // Pairs of a row name and the statement run in between. The statements hold accented
        // letters and are read as UTF-8 below.
        const char* const changes[][2] = {
            {"nothing", ""},
            {"another row", "UPDATE konyv SET cim = 'más' WHERE az = 2"},
            {"same value written again", "UPDATE konyv SET cim = 'Tükör' WHERE az = 1"},
            {"edited field", "UPDATE konyv SET cim = 'Alice' WHERE az = 1"},
            {"other field", "UPDATE konyv SET kolcsonadva = 'Alice' WHERE az = 1"},
            {"null filled", "UPDATE konyv SET szerzo = 'Alice' WHERE az = 1"},
            {"value emptied", "UPDATE konyv SET datum = NULL WHERE az = 1"},
            {"only the case", "UPDATE konyv SET mufaj_nev = 'REGÉNY' WHERE az = 1"},
            {"float", "UPDATE konyv SET ar = 1234.51 WHERE az = 1"},
            {"deleted", "DELETE FROM konyv WHERE az = 1"},
        };
        // Each of the ten changes is tried with a post and with a delete, so there are twenty
        // rows.
        for (bool deleting : {false, true})
            for (const auto& c : changes) {
                // Three cases let the write through: no change, a change to another row, and a
                // write that leaves the values as they were. The check is on values, so merely
                // having been written does not count as a change.
                const bool refused = qstrcmp(c[0], "nothing") != 0 && qstrcmp(c[0], "another row") != 0 &&
                                     qstrcmp(c[0], "same value written again") != 0;
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2")
                                   .arg(deleting ? QStringLiteral("delete") : QStringLiteral("post"))
                                   .arg(QString::fromLatin1(c[0]))))
                    << deleting << QString::fromUtf8(c[1]) << refused;
            }
    }
    void rowChangedMeanwhile()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, meanwhile);
        QFETCH(bool, refused);
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("Tükör"));
        f.addItem(2, 1, QStringLiteral("Ablak"));
        // Dates, flags, real numbers and nulls must not look changed when they are not.
        f.store.exec(
            QStringLiteral("UPDATE konyv SET datum = '2024-03-05', polcon = 1, ar = 1234.5, mufaj_nev = "
                           "'Regény', tartalom = NULL WHERE az = 1"));
        Table t(&f.store);
        t.setTableName(QStringLiteral("konyv"));
        t.open();
        QVERIFY(t.locate(QStringLiteral("az"), 1));
        QCOMPARE(t.value(QStringLiteral("cim")).toString(), QStringLiteral("Tükör")); // the row on show
        // Editing starts before the other connection writes, so the change falls between edit()
        // and post().
        if (!deleting) {
            t.edit();
            t.setValue(QStringLiteral("cim"), QStringLiteral("Bob"));
        }
        Store other;
        other.open(f.location);
        if (!meanwhile.isEmpty())
            other.exec(meanwhile);
        // Reads through the other connection with a new query each time, so it shows what is
        // stored and not what the cursor remembers. A deleted row gives an empty list.
        const auto stored = [&] {
            Query q(&other);
            q.setSql(QStringLiteral(
                "SELECT cim, kolcsonadva, szerzo, datum, mufaj_nev, ar FROM konyv WHERE az = 1"));
            q.open();
            QStringList row;
            for (int c = 0; q.recordCount() == 1 && c < q.fields().size(); ++c)
                row << canonical(q.value(c));
            return row;
        };
        // Taken after the other connection's change: a refused write must leave exactly this
        // state.
        const QStringList before = stored();
        try {
            if (deleting)
                t.deleteRecord();
            else
                t.post();
            // Reached only when the write went through, which is wrong for a case marked refused.
            QVERIFY2(!refused, "a change made meanwhile was overwritten");
        } catch (const RowChangedError& e) {
            QVERIFY2(refused, qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("időközben")));
            QCOMPARE(e.kind(), StoreError::RowChanged);
            // In the deleted case both lists are empty, so a refused post must not have brought
            // the row back either.
            QCOMPARE(stored(), before); // nothing changed
            return;
        }
        if (deleting)
            QVERIFY(stored().isEmpty());
        else
            QCOMPARE(stored().first(), QStringLiteral("Bob"));
    }

    // Every write through a cursor cuts text to the declared width; a longer old
    // text (a memo field made CHAR(255) by the upgrade) reads whole and stays whole
    // until it is written.
    void textIsCutToItsWidthOnWrite()
    {
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("x"));
        const QString longText = QString(300, QLatin1Char('h'));
        Table t(&f.store);
        t.setTableName(QStringLiteral("konyv"));
        if (testOnServer()) {
            // A server keeps a field's width itself: a longer text is refused, never kept.
            QVERIFY_THROWS_EXCEPTION(StoreError,
                                     f.store.exec(QStringLiteral("UPDATE konyv SET tartalom = :t WHERE az = 1"),
                                                  {{QStringLiteral("t"), longText}}));
            t.open();
        } else {
            // This statement goes round the cursor and its cutting, and SQLite does not enforce
            // the width in CHAR(n), so all 300 characters are stored.
            f.store.exec(QStringLiteral("UPDATE konyv SET tartalom = :t WHERE az = 1"),
                         {{QStringLiteral("t"), longText}});
            t.open();
            QCOMPARE(t.value(QStringLiteral("tartalom")).toString(), longText);
            // The post writes another field. If it also wrote back the untouched ones, or cut
            // them, the long text would lose its end here.
            t.edit();
            t.setValue(QStringLiteral("szerzo"), QStringLiteral("Jókai"));
            t.post();
            QCOMPARE(t.value(QStringLiteral("tartalom")).toString(), longText);
        }
        t.edit();
        // Now the long field itself is written: of 301 characters the first 255 stay, so the ! at
        // the end is gone.
        t.setValue(QStringLiteral("tartalom"), longText + QStringLiteral("!"));
        t.post();
        QCOMPARE(t.value(QStringLiteral("tartalom")).toString(), QString(255, QLatin1Char('h')));
        t.insert();
        t.setValue(QStringLiteral("az"), 2);
        t.setValue(QStringLiteral("tipus"), 1);
        // The emoji takes two UTF-16 units, making 76 in all for a width of 75. A plain cut would
        // leave half of the pair, so the whole character is dropped and 74 remain.
        t.setValue(QStringLiteral("cim"), QString(74, QLatin1Char('c')) + QStringLiteral("😀"));
        // A number put into a text field becomes text first and is then cut: 15 digits become 10.
        t.setValue(QStringLiteral("szakjel"), 123456789012345LL); // CHAR(10)
        t.setValue(QStringLiteral("lista"), longText);
        t.post();
        QCOMPARE(t.value(QStringLiteral("cim")).toString(),
                 QString(74, QLatin1Char('c'))); // not half a character
        QCOMPARE(t.value(QStringLiteral("szakjel")).toString(), QStringLiteral("1234567890"));
        QCOMPARE(t.value(QStringLiteral("lista")).toString().size(), 255);
    }

    void exclusiveTableKeepsOthersOut()
    {
        CatalogueFixture f;
        Store other;
        other.open(f.location);
        // The other connection gives up after 50 milliseconds, so the refused write does not hold
        // up the test.
        other.setBusyTimeout(50);
        Table t(&f.store);
        t.setTableName(QStringLiteral("beallit.db"));
        // Set before open(), which is when the table is taken.
        t.setExclusive(true);
        t.open();
        try {
            other.exec(QStringLiteral("UPDATE beallit SET leltszam = 5"));
            QFAIL("write went through an exclusive table");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Busy);
        }
        t.close();
        // Closing the table lets the others in again, and the same statement now changes the one
        // row.
        QCOMPARE(other.exec(QStringLiteral("UPDATE beallit SET leltszam = 5")), 1);
    }

    void queryHelpers()
    {
        CatalogueFixture f;
        Query tmp(&f.store);
        // MAX over no rows still gives one row, holding NULL. The helper turns that into the
        // default just as it does with no row at all.
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT MAX(sorszam) FROM konyv WHERE tipus = 4;"), 0), 0);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT MAX(az) FROM konyv;"), 0), 0);
        f.addItem(7, 4, QStringLiteral("Ház"), QString(), 3);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT MAX(sorszam) FROM konyv WHERE tipus = 4;"), 0), 3);
        QCOMPARE(QueryStr(tmp, QStringLiteral("SELECT cim FROM konyv WHERE az = 7;"), QString()),
                 QStringLiteral("Ház"));
        // There is no item 8, so the result has no rows and the default comes back.
        QCOMPARE(QueryStr(tmp, QStringLiteral("SELECT cim FROM konyv WHERE az = 8;"), QStringLiteral("-")),
                 QStringLiteral("-"));
        ExecSql(tmp, QStringLiteral("DELETE FROM konyv WHERE az = 7;"));
        // With -1 as the default, a real count of 0 can be told from a missing answer.
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT COUNT(*) FROM konyv"), -1), 0);
        // A statement that fails is thrown on to the caller.
        QVERIFY_THROWS_EXCEPTION(StoreError, ExecSql(tmp, QStringLiteral("DELETE FROM nincs")));
    }

    // Lets the shared catalogue go after the last test. If no test needed it the pointer is empty,
    // and resetting it does nothing.
    void cleanupTestCase() { m_items.reset(); }

private:
    // Made by the first run of anyStatementEqualsPlain and kept for the rest, which saves filling
    // 700 items each time. A test that writes must use a fixture of its own.
    std::unique_ptr<CatalogueFixture> m_items;
    static void addPolconstr(Query& q)
    {
        q.addCalculatedField(QStringLiteral("polconstr"), FieldType::Char, 10);
        // The hook works on the row it is handed, not on the current record, because rows are also
        // worked out while the position stays elsewhere, as in a search. A NULL flag counts as
        // false and gives Nem.
        q.setCalcHook([](const Dataset& d, Dataset::Row& row) {
            d.setRowValue(row, QStringLiteral("polconstr"),
                          d.rowValue(row, QStringLiteral("polcon")).toBool() ? QStringLiteral("Igen")
                                                                             : QStringLiteral("Nem"));
        });
    }
};

// The tests need no windows, so a core application without a display is enough to run them.
QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
