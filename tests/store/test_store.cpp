// The catalogue store: new catalogues, folder rules, collation, UPPER, declared types.
#include "store/contentversion.h"
#include "store/dataset.h"
#include "store/dialect.h"
#include "store/hungarian_sql.h"
#include "store/rowreader.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "tests/store/testutil.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <climits>
#include <memory>

using namespace tekavo;

// Exercises a Store against real catalogues, in a folder as an SQLite file or, where the tests run
// on a server, in the server's database. Most tests build a fresh CatalogueFixture, act on its
// store, and then look at the outcome through a second route: another Store, a raw sqlite3
// connection, the folder's bytes or an outside process. The slots share no state, so they can run
// alone or in any order. Those ending in _data feed rows to the slot of the same name. Tests bound
// to SQLite's files or wording are marked with TEKAVO_FOLDER_ONLY, and others branch on the kind
// of store.
class TestStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots. In test mode the standard paths point to test
    // locations, so nothing done here touches the user's own settings or data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void newCatalogueIsComplete()
    {
        CatalogueFixture f;
        QStringList tables = f.store.tables();
        for (const TableDef& t : catalogueSchema())
            QVERIFY2(tables.contains(t.name), qPrintable(t.name));
        // Secondary indexes of konyv, in their order of creation.
        QStringList names;
        // Both branches list the index names by order of creation, which the system tables give
        // through oid or rowid. The prefix of six characters is cut off, so konyv_idx_cim becomes
        // idx_cim and one expected list serves both.
        if (f.store.isServer()) {
            for (const QStringList& r : f.store.server()->rows(
                     QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = "
                                    "i.indexrelid WHERE i.indrelid = "
                                    "'konyv'::regclass AND c.relname LIKE 'konyv_idx_%' ORDER BY c.oid")))
                names << r.value(0).mid(6);
        } else {
            Query idx(&f.store);
            idx.setSql(
                QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='konyv' "
                               "AND name LIKE 'konyv_idx_%' ORDER BY rowid"));
            idx.open();
            for (int r = 0; r < idx.recordCount(); ++r)
                names << idx.valueAt(r, 0).toString().mid(6);
        }
        // The order is compared as well as the names, so an index added to the schema has to be
        // entered here at its place of creation.
        QCOMPARE(names,
                 QStringList({"idx_azonosito", "idx_szerzo", "idx_cim", "idx_targykor_nev", "idx_mufaj_nev",
                              "idx_szakjel", "idx_prgtipus_nev", "idx_kiado_nev", "idx_prgkod",
                              "idx_kotetszam", "idx_hossz", "idx_minoseg_nev", "idx_sorszam"}));
        Query q(&f.store);
        q.setSql(QStringLiteral("SELECT tipus, altipus FROM tipus ORDER BY tipus"));
        q.open();
        QCOMPARE(q.recordCount(), 9);
        // The altipus expected for each tipus, by ascending tipus: the first row has 1, the second
        // 4, the last 5. The ORDER BY above is what makes the position in this array meaningful.
        const int kinds[] = {1, 4, 2, 3, 2, 3, 2, 3, 5};
        for (int r = 0; r < 9; ++r)
            QCOMPARE(q.valueAt(r, 1).toInt(), kinds[r]);
        q.close();
        q.setSql(QStringLiteral("SELECT leltszam, leltszammaszk FROM beallit"));
        q.open();
        // The settings table has to hold exactly one row from the start: other tests run an UPDATE
        // on beallit without a WHERE and read the first row back, which works only if that row
        // exists.
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toString(), QStringLiteral("0000000"));
        q.close();
        q.setSql(QStringLiteral("SELECT altipus_nev FROM altipus ORDER BY altipus"));
        q.open();
        QCOMPARE(q.recordCount(), 5);
        QCOMPARE(q.valueAt(4, 0).toString(), QStringLiteral("Kotta"));
    }

    void declaredTypesReadBack()
    {
        CatalogueFixture f;
        // Table names are accepted in the old file style too: Konyv.DB finds the table konyv,
        // whatever the case of the name or its ending.
        QCOMPARE(f.store.field(QStringLiteral("Konyv.DB"), QStringLiteral("cim")).size, 75);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("isbn")).size, 20);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("az")).type, FieldType::Int);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("datum")).type, FieldType::Date);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("polcon")).type, FieldType::Boolean);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("ar")).type, FieldType::Float);
        // An AUTOINC column must be told apart from a plain INTEGER such as konyv.az above, though
        // both hold whole numbers.
        QCOMPARE(f.store.field(QStringLiteral("kiado"), QStringLiteral("kiado")).type, FieldType::AutoInc);
        QCOMPARE(f.store.field(QStringLiteral("BEALLIT.db"), QStringLiteral("beallit")).type,
                 FieldType::AutoInc);
        QCOMPARE(f.store.resolveTable(QStringLiteral("Konyv.DB")), QStringLiteral("konyv"));
        QCOMPARE(f.store.resolveTable(QStringLiteral("beallit.db")), QStringLiteral("beallit"));
        // The two lookups fail differently: an unknown table resolves to an empty name, while an
        // unknown field of a known table throws. Callers of resolveTable must test the result
        // themselves.
        QVERIFY(f.store.resolveTable(QStringLiteral("nincs.DB")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(StoreError, f.store.field(QStringLiteral("konyv"), QStringLiteral("nincs")));
    }

    // A stored value reads as the same QVariant, type and value, through a statement and
    // through the quick row reads of datasets and row walks.
    void storedValuesConvertByDeclaredType_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QVariant>("expected");
        // Why a server keeps no such value, when it does not: its fields hold values of
        // their own type and width only, as the folder's SQLite does not require.
        QTest::addColumn<QString>("serverRefuses");
        // The literal is pasted into an INSERT as SQL, so a text case carries its own quotes:
        // "'abc'" is a text, "42" a number and "NULL" a null. A case without a fifth argument runs
        // on both kinds of store.
        const auto row = [](const char* name, const char* declared, const char* literal, const QVariant& v,
                            const char* serverRefuses = "") {
            QTest::newRow(name) << QString::fromLatin1(declared) << QString::fromUtf8(literal) << v
                                << QString::fromUtf8(serverRefuses);
        };
        const char* width = "a server's INTEGER is the catalogue's 32-bit integer there";
        const char* ownType = "a server's field keeps values of its own type only";
        row("integer", "INTEGER", "42", QVariant(42));
        row("integer, smallest int", "INTEGER", "-2147483648", QVariant(int(INT_MIN)));
        // One more than the largest 32-bit int, 2147483647. The value must widen to qint64 instead
        // of wrapping round to a negative int; the row before it, the smallest int, must still
        // come back as an int.
        row("integer, beyond int", "INTEGER", "2147483648", QVariant(qint64(2147483648LL)), width);
        // This is 2^53 + 1, the first whole number a double cannot hold. Read by way of a double
        // it would come back as 9007199254740992.
        row("integer, big", "INTEGER", "9007199254740993", QVariant(qint64(9007199254740993LL)), width);
        // SQLite's declared types are only a preference, so an INTEGER column can hold a real or a
        // text. Such a value comes back as what it is, without being rounded or turned into 0.
        row("integer, stored real", "INTEGER", "2.5", QVariant(2.5),
            "a server's integer field rounds 2.5 to a whole number");
        row("integer, stored text", "INTEGER", "'abc'", QVariant(QStringLiteral("abc")), ownType);
        row("integer, null", "INTEGER", "NULL", QVariant());
        row("autoinc", "AUTOINC", "7", QVariant(7));
        row("float", "FLOAT", "1234.5", QVariant(1234.5));
        // A whole amount must still read as a double. An int 1000 would compare equal to 1000.0,
        // and only the type check in the test tells them apart.
        row("float, whole", "FLOAT", "1000", QVariant(1000.0));
        row("money, whole", "MONEY", "1000", QVariant(1000.0));
        row("money, cents", "MONEY", "1999.99", QVariant(1999.99));
        // Unlike an INTEGER column, which hands back a stray text as text, a FLOAT column turns
        // one that is no number into 0.0.
        row("float, text", "FLOAT", "'x'", QVariant(0.0), ownType);
        row("date", "DATE", "'2026-12-14'", QVariant(QDate(2026, 12, 14)));
        // Only the day is kept: the time after it is dropped, and the value still counts as a
        // date.
        row("date with a time", "DATE", "'2026-12-14 10:30:00'", QVariant(QDate(2026, 12, 14)));
        // A text that names no real day is handed back unchanged, so what is stored stays visible
        // instead of becoming an invalid QDate. Year 0 falls under the same rule, since QDate
        // knows no such year.
        row("date, no such day", "DATE", "'2026-02-30'", QVariant(QStringLiteral("2026-02-30")), ownType);
        row("date, year 0", "DATE", "'0000-01-01'", QVariant(QStringLiteral("0000-01-01")), ownType);
        row("date, empty text", "DATE", "''", QVariant(QString(QLatin1String(""))), ownType);
        // A number in a date column reads as qint64 although 20261214 would fit an int; in an
        // INTEGER column a value of that size reads as int.
        row("date, number", "DATE", "20261214", QVariant(qint64(20261214)), ownType);
        row("date, null", "DATE", "NULL", QVariant());
        row("boolean 1", "BOOLEAN", "1", QVariant(true));
        row("boolean 0", "BOOLEAN", "0", QVariant(false));
        // Every number but 0 counts as true; the cases tried are 0, 1 and 2.
        row("boolean 2", "BOOLEAN", "2", QVariant(true));
        row("boolean 'T'", "BOOLEAN", "'T'", QVariant(true), ownType);
        // Blanks around the letter and its case do not matter: ' i ' is true just as 'T' is.
        row("boolean 'I'", "BOOLEAN", "' i '", QVariant(true), ownType);
        row("boolean 'false'", "BOOLEAN", "'false'", QVariant(false), ownType);
        // An empty text is false, whereas NULL in the next row stays a null value and does not
        // become false.
        row("boolean, empty text", "BOOLEAN", "''", QVariant(false), ownType);
        row("boolean, null", "BOOLEAN", "NULL", QVariant());
        row("char", "CHAR(20)", "'Egri csillagok'", QVariant(QStringLiteral("Egri csillagok")));
        row("char, empty", "CHAR(20)", "''", QVariant(QString(QLatin1String(""))));
        row("char, null", "CHAR(20)", "NULL", QVariant());
        // The number goes into a text column and has to come back as the text "123", not as an
        // int.
        row("char, number", "CHAR(20)", "123", QVariant(QStringLiteral("123")));
        row("memo", "MEMO", "'ÁRVÍZTŰRŐ tükörfúrógép'", QVariant(QStringLiteral("ÁRVÍZTŰRŐ tükörfúrógép")));
        // A blob in a memo is read as UTF-8: 41 is "A" and C3 A9 together are "é", which gives two
        // characters from three bytes.
        row("memo, blob", "MEMO", "x'41C3A9'", QVariant(QStringLiteral("Aé")), ownType);
        // The length is given because the first byte is zero; without it QByteArray would stop
        // there and the expected value would be empty.
        row("blob", "BLOB", "x'00ff'", QVariant(QByteArray("\x00\xff", 2)));
        row("blob, text", "BLOB", "''", QVariant(QString(QLatin1String(""))), ownType);
        // A declared type the store does not know leaves the choice to the stored value: 5 gives
        // an int, 5000000000 a qint64 and '5x' a text.
        row("no type, integer", "WHATEVER", "5", QVariant(5), ownType);
        row("no type, big", "WHATEVER", "5000000000", QVariant(qint64(5000000000LL)), ownType);
        row("no type, text", "WHATEVER", "'5x'", QVariant(QStringLiteral("5x")), ownType);
    }

    void storedValuesConvertByDeclaredType()
    {
        QFETCH(QString, declared);
        QFETCH(QString, literal);
        QFETCH(QVariant, expected);
        QFETCH(QString, serverRefuses);
        if (!serverRefuses.isEmpty())
            TEKAVO_FOLDER_ONLY(qPrintable(serverRefuses));
        CatalogueFixture f;
        f.store.exec(QStringLiteral("CREATE TABLE v (x %1)").arg(declared));
        f.store.exec(QStringLiteral("INSERT INTO v (x) VALUES (%1)").arg(literal));
        // The type is compared first because QVariant treats numbers of different types as equal
        // when their values match. A failing check leaves only this lambda, so the other ways of
        // reading are still tried and the path's name in the message tells which one differs.
        const auto same = [&](const QVariant& got, const char* path) {
            QVERIFY2(got.typeId() == expected.typeId(),
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(QLatin1String(path), QLatin1String(got.typeName()),
                                         QLatin1String(expected.typeName()))));
            QCOMPARE(got, expected);
            // QString's comparison holds a null and an empty text for equal, so the comparison
            // above would let a null pass where '' was stored.
            if (expected.typeId() == QMetaType::QString)
                QCOMPARE(got.toString().isNull(), false); // an empty text is not a null
        };
        Statement s(f.store, QStringLiteral("SELECT x FROM v"));
        QVERIFY(s.step());
        same(s.value(0), "Statement::value");
        QVariantList row;
        // The column's type is taken from the statement itself, as declared in the table. A fixed
        // type here would hide a columnDef that disagrees with the declaration.
        readColumns(s, {s.columnDef(0).type}, row);
        same(row.value(0), "readColumns");
        Query q(&f.store);
        q.setSql(QStringLiteral("SELECT x FROM v"));
        q.open();
        same(q.valueAt(0, 0), "Query");
    }

    void folderRules()
    {
        TEKAVO_FOLDER_ONLY("a folder's entries");
        QTemporaryDir dir;
        // Neither a nor a/b exists yet, so createCatalogue has to make the whole path, not just
        // its last folder.
        const QString missing = dir.filePath(QStringLiteral("a/b/Data"));
        QCOMPARE(Store::folderState(missing), Store::FolderState::Missing);
        Store::createCatalogue(missing);
        QCOMPARE(Store::folderState(missing), Store::FolderState::Catalogue);

        const QString empty = dir.filePath(QStringLiteral("Empty"));
        QDir().mkpath(empty);
        QCOMPARE(Store::folderState(empty), Store::FolderState::Empty);
        // A folder that exists but holds nothing is as good as a missing one for a new catalogue.
        Store::createCatalogue(empty);
        Store s;
        s.open(empty);
        QVERIFY(s.isOpen());

        const QString foreign = dir.filePath(QStringLiteral("Foreign"));
        QDir().mkpath(foreign);
        // One unrelated file is enough to make the folder somebody else's. Both creating and
        // opening must then refuse, and the file list is compared to see that the attempt left
        // nothing behind.
        QFile other(foreign + QStringLiteral("/level.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("x");
        other.close();
        QCOMPARE(Store::folderState(foreign), Store::FolderState::Foreign);
        QVERIFY_THROWS_EXCEPTION(StoreError, Store::createCatalogue(foreign));
        QCOMPARE(QDir(foreign).entryList(QDir::Files), QStringList{QStringLiteral("level.txt")}); // untouched
        Store s2;
        QVERIFY_THROWS_EXCEPTION(StoreError, s2.open(foreign));
        // Opening does not create: a folder that does not exist is an error, so a mistyped path
        // cannot turn into a new empty catalogue.
        QVERIFY_THROWS_EXCEPTION(StoreError, s2.open(dir.filePath(QStringLiteral("nowhere"))));
        // An existing catalogue is never overwritten.
        QVERIFY_THROWS_EXCEPTION(StoreError, Store::createCatalogue(missing));
    }

    void damagedFileIsReportedAsCorrupt()
    {
        TEKAVO_FOLDER_ONLY("a folder's catalogue file");
        QTemporaryDir dir;
        // The file has to carry the catalogue's own name, or the folder would count as foreign and
        // the error would be of another kind.
        QFile f(dir.filePath(catalogueFileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        Store s;
        try {
            s.open(dir.path());
            QFAIL("opened a damaged file");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Corrupt);
        }
    }

    // Another program's SQLite file is recognised by its tables and refused before
    // anything is written: the folder stays byte for byte as it was.
    void foreignDatabaseStaysUntouched_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::addColumn<bool>("konyvTable");
        // The journal mode matters because merely reading a WAL database through SQLite can create
        // -wal and -shm files beside it, which the byte comparison of the folder would show.
        QTest::newRow("WAL journal") << true << false;
        QTest::newRow("rollback journal") << false << false;
        // A table name shared with the catalogue must not be enough to pass for one.
        QTest::newRow("a table named konyv") << true << true;
    }
    void foreignDatabaseStaysUntouched()
    {
        TEKAVO_FOLDER_ONLY("another program's SQLite file in a folder");
        QFETCH(bool, wal);
        QFETCH(bool, konyvTable);
        QTemporaryDir dir;
        makeForeignDatabase(dir.filePath(catalogueFileName()), wal, konyvTable);
        // Taken before the store first looks at the folder, so that both folderState and open are
        // covered by the comparison at the end.
        const auto before = folderBytes(dir.path());
        QCOMPARE(Store::folderState(dir.path()), Store::FolderState::Catalogue); // by its name; open decides
        Store s;
        try {
            s.open(dir.path());
            QFAIL("another program's database was opened");
        } catch (const StoreError& e) {
            // Foreign and not Corrupt: the file is a sound database, just not a catalogue, and the
            // user must not be told that it is damaged.
            QCOMPARE(e.kind(), StoreError::Foreign);
            QVERIFY2(e.message().contains(QStringLiteral("nem Tov Tekavo katalógus")),
                     qPrintable(e.message()));
        }
        QVERIFY(!s.isOpen());
        QCOMPARE(folderBytes(dir.path()), before);
    }

    // A catalogue file that is empty or not a database is a damaged catalogue.
    void damagedCatalogueFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("says");
        // SQLite takes a file of zero bytes for a new, empty database and opens it without
        // complaint, so the store has to notice this case itself and name it in its message.
        QTest::newRow("zero bytes") << QByteArray() << QStringLiteral("üres");
        QTest::newRow("text") << QByteArray("Ez nem adatbázis.\n")
                              << QStringLiteral("nem olvasható adatbázisként");
        // These 16 bytes are the complete signature at the start of an SQLite file, its closing
        // zero included, with nothing after it. The length is given so that the zero byte is
        // counted.
        QTest::newRow("cut short") << QByteArray("SQLite format 3\0", 16)
                                   << QStringLiteral("nem olvasható adatbázisként");
    }
    void damagedCatalogueFile()
    {
        TEKAVO_FOLDER_ONLY("a folder's catalogue file");
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        QTemporaryDir dir;
        QFile f(dir.filePath(catalogueFileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        Store s;
        try {
            s.open(dir.path());
            QFAIL("opened a damaged file");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Corrupt);
            QVERIFY2(e.message().contains(QStringLiteral("A katalógus sérült")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        // The refused file must be left as it was, with no journal or other file beside it, so
        // that it can still be examined or repaired.
        QCOMPARE(folderBytes(dir.path()), (QMap<QString, QByteArray>{{catalogueFileName(), content}}));
    }

    // An existing catalogue is opened without a write when nothing needs one.
    void openingACatalogueWritesNothing()
    {
        TEKAVO_FOLDER_ONLY("the folder's file, byte for byte");
        CatalogueFixture f;
        f.store.close();
        // The first open may still write, as it adds the store's own indexes. The bytes to compare
        // with are therefore taken only after it has closed; taken earlier, they would differ for
        // a good reason.
        Store first;
        first.open(f.folder); // makes the store's own indexes once
        first.close();
        const auto before = folderBytes(f.folder);
        Store again;
        again.open(f.folder);
        again.close();
        QCOMPARE(folderBytes(f.folder), before);
    }

    // The content's version stays while nothing is written, by any connection or any
    // later run, and moves with every write made elsewhere; inside a transaction it
    // cannot tell.
    void contentVersionFollowsWrites()
    {
        CatalogueFixture f;
        if (f.store.isServer()) {
            // A server's catalogue has no file whose version a kept search index could
            // be checked against: it cannot tell, and the index is built anew.
            QVERIFY(catalogueContentVersion(f.store).isEmpty());
            return;
        }
        // A second connection to the same file stands in for another program. Both must give the
        // same version, so it has to come from the file and not from a counter kept by one
        // connection.
        Store other;
        other.open(f.folder);
        const QByteArray v = catalogueContentVersion(f.store);
        QVERIFY(!v.isEmpty());
        QCOMPARE(catalogueContentVersion(other), v);
        // Neither a read nor closing and reopening the store may move the version; otherwise an
        // index kept from an earlier run would be thrown away without need.
        Query q(&f.store);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM konyv"));
        q.open();
        q.close();
        f.store.close();
        f.store.open(f.folder);
        QCOMPARE(catalogueContentVersion(f.store), v);
        // The write goes through the other store while the version is asked of f.store, which must
        // notice a change it did not make itself.
        other.exec(QStringLiteral("INSERT INTO tipus (tipus, tipus_nev) VALUES (77, 'Új')"));
        const QByteArray changed = catalogueContentVersion(f.store);
        QVERIFY(!changed.isEmpty());
        QVERIFY(changed != v);
        // A second write has to move the version again, even though it adds no row and only
        // changes one already there.
        other.exec(QStringLiteral("UPDATE tipus SET tipus_nev = 'Más' WHERE tipus = 77"));
        QVERIFY(catalogueContentVersion(f.store) != changed);
        // Within a transaction the answer is empty, meaning that it cannot tell, and callers must
        // not take that for a version. After the ROLLBACK there is a version again.
        f.store.exec(QStringLiteral("BEGIN"));
        QVERIFY(catalogueContentVersion(f.store).isEmpty());
        f.store.exec(QStringLiteral("ROLLBACK"));
        QVERIFY(!catalogueContentVersion(f.store).isEmpty());
    }

    // Scripts are cut where SQLite sees a statement end; every statement is
    // translated and run; a statement that returns rows is refused in a script.
    void scripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("changes");   // -1: refused
        QTest::addColumn<QString>("check"); // a statement giving one text after the script
        QTest::addColumn<QString>("expected");
        // The check on a server, where it differs: the server's own catalogue of tables;
        // "-" when the script is SQLite's alone.
        QTest::addColumn<QString>("serverCheck");
        // The check gives 1 for a table only if its stored SQL has both AUTOINCREMENT and COLLATE
        // HU, so "1,1" means that the second CREATE was translated as well as the first. Creating
        // tables changes no rows, hence 0.
        QTest::newRow("each CREATE translated")
            << "CREATE TABLE t1 (a AUTOINC, b CHAR(5), PRIMARY KEY (a)); CREATE TABLE t2 (a AUTOINC, b "
               "CHAR(5), "
               "PRIMARY KEY (a));"
            << 0
            << "SELECT group_concat(instr(sql, 'AUTOINCREMENT') > 0 AND instr(sql, 'COLLATE HU') > 0) FROM "
               "sqlite_master WHERE name IN ('t1', 't2')"
            << "1,1"
            << "SELECT string_agg(x, ',') FROM (SELECT (COUNT(*) FILTER (WHERE is_identity = 'YES') = 1 AND "
               "COUNT(*) FILTER (WHERE collation_name = 'hu-HU-x-icu') = 1)::int::text AS x FROM "
               "information_schema.columns WHERE table_name IN ('t1', 't2') AND column_name <> 'rowid' "
               "GROUP BY table_name) AS c";
        // Only three semicolons here end a statement before the last one; those in the table's
        // name, the strings and both comments do not. The last value also shows the translation:
        // in SQLite's own terms 'c' + ';' is a sum and gives 0, while here it has to join into
        // "c;".
        QTest::newRow("';' in strings, names and comments")
            << "CREATE TABLE \"x;y\" (a CHAR(9)); -- egy; kettő\n INSERT INTO \"x;y\" VALUES ('a;b'); /* ; "
               "*/ "
               "INSERT INTO \"x;y\" VALUES ('c' + ';')"
            << 2 << "SELECT group_concat(a, '|') FROM \"x;y\""
            << "a;b|c;"
            << "";
        // The INSERT of 4 fires the trigger, which logs 4 and 4 * 10 = 40. The count is still 1,
        // since rows written by a trigger are not counted, and the extra semicolon at the end is
        // no statement.
        QTest::newRow("trigger body")
            << "CREATE TABLE n (a INT); CREATE TABLE log (a INT); CREATE TRIGGER tr AFTER INSERT ON n BEGIN "
               "INSERT INTO log VALUES (new.a); INSERT INTO log VALUES (new.a * 10); END; INSERT INTO n "
               "VALUES "
               "(4);;"
            << 1 << "SELECT group_concat(a) FROM log"
            << "4,40"
            << "-";
        // The INSERT changes 2 rows and the UPDATE matches none, so the sum is 2. SQLite's own
        // change count keeps its last value through a CREATE INDEX; adding it after each statement
        // would count the two rows again.
        QTest::newRow("counts only changed rows") << "CREATE TABLE c (a INT); INSERT INTO c VALUES (1), (2); "
                                                     "CREATE INDEX ci ON c (a); UPDATE c SET a "
                                                     "= 3 WHERE a = 9"
                                                  << 2 << "SELECT COUNT(*) FROM c"
                                                  << "2"
                                                  << "";
        // The table tipus exists already, so the SELECT can be recognised before the first
        // statement runs. The check finds 0 tables named s: the CREATE before it was not run
        // either.
        QTest::newRow("a SELECT after the first, refused before anything runs")
            << "CREATE TABLE s (a INT); SELECT * FROM tipus; INSERT INTO tipus (tipus, tipus_nev) VALUES "
               "(99, 'x')"
            << -1 << "SELECT COUNT(*) FROM sqlite_master WHERE name = 's'"
            << "0"
            << "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 's'";
        // This SELECT cannot be prepared until the CREATE has run, so the refusal comes half-way.
        // What ran before it stays, and the check finds the table s; whoever runs such a script
        // cannot count on all or nothing.
        QTest::newRow("a SELECT of a table the script makes, refused when reached")
            << "CREATE TABLE s (a INT); SELECT * FROM s; INSERT INTO s VALUES (1)" << -1
            << "SELECT COUNT(*) FROM sqlite_master WHERE name = 's'"
            << "1"
            << "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 's'";
        // The rule against rows is for scripts of several statements. A single SELECT is accepted,
        // reports 0 changes and leaves the 9 types as they were.
        QTest::newRow("a lone SELECT runs") << "SELECT * FROM tipus;" << 0 << "SELECT COUNT(*) FROM tipus"
                                            << "9"
                                            << "";
    }
    void scripts()
    {
        QFETCH(QString, script);
        QFETCH(int, changes);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        QFETCH(QString, serverCheck);
        if (serverCheck == QLatin1String("-"))
            TEKAVO_FOLDER_ONLY("a trigger's body in SQLite's words; a server's trigger calls a function");
        if (testOnServer() && !serverCheck.isEmpty())
            check = serverCheck;
        CatalogueFixture f;
        if (changes < 0) {
            try {
                f.store.exec(script);
                QFAIL("a script with a row-returning statement ran");
            } catch (const StoreError& e) {
                // The refusal names the statement by its place, counted from 1; in both refused
                // scripts the SELECT comes second.
                QVERIFY2(e.message().contains(QStringLiteral("2. utasítás sorokat ad vissza")),
                         qPrintable(e.message()));
            }
        } else {
            QCOMPARE(f.store.exec(script), changes);
        }
        // The check runs after a refusal too, and this is what tells the two refused scripts
        // apart: 0 tables left by one, 1 by the other.
        Statement q(f.store, check);
        QVERIFY(q.step());
        QCOMPARE(q.value(0).toString(), expected);
        // Whether the script ran or was refused, it must not leave a transaction open on the
        // store.
        QCOMPARE(f.store.inTransaction(), false);
    }

    void splitsWhereSqliteDoes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        // Pieces made up of blanks, comments and semicolons alone are no statements and yield
        // nothing, not even empty strings.
        QTest::newRow("blank") << " ; -- semmi\n/* ; */ ;" << QStringList{};
        QTest::newRow("no end") << "SELECT 1" << QStringList{"SELECT 1"};
        // Each statement keeps its own semicolon, and the blank after it goes to the next one,
        // hence " SELECT 2" with its leading space. The last statement needs no semicolon.
        QTest::newRow("strings and names") << "SELECT 'a;b', \"c;d\", [e;f]; SELECT 2"
                                           << QStringList{"SELECT 'a;b', \"c;d\", [e;f];", " SELECT 2"};
        // The semicolon after DELETE FROM b lies inside the trigger's body; the cut comes only
        // after END.
        QTest::newRow("trigger") << "CREATE TRIGGER t AFTER DELETE ON a BEGIN DELETE FROM b; END; SELECT 1;"
                                 << QStringList{
                                        "CREATE TRIGGER t AFTER DELETE ON a BEGIN DELETE FROM b; END;",
                                        " SELECT 1;"};
        // A comment left over after the last statement is dropped, although it has a semicolon of
        // its own.
        QTest::newRow("comment after the end") << "SELECT 1; -- vége; tényleg" << QStringList{"SELECT 1;"};
    }
    void splitsWhereSqliteDoes()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(splitStatements(script), statements);
    }

    // Busy and read-only catalogues keep SQLite's own words in the message (the
    // window gives Hungarian advice by them) and their kinds.
    void busyAndReadOnlyErrors()
    {
        CatalogueFixture f;
        if (f.store.isServer()) {
            // On a server: the same kinds, with the server's reason after the Hungarian one;
            // a write that finds the tables taken waits no longer than it was told.
            Store other;
            other.open(f.location);
            other.setBusyTimeout(50); // a server's reads never wait: 0 leaves the writes' wait as it is
            f.store.beginExclusive();
            try {
                other.exec(QStringLiteral("UPDATE beallit SET leltszam = 1"));
                QFAIL("wrote through an exclusive lock");
            } catch (const StoreError& e) {
                QCOMPARE(e.kind(), StoreError::Busy);
                QVERIFY2(e.message().contains(QStringLiteral("másik program foglalja")),
                         qPrintable(e.message()));
            }
            // The lock has to go before the next part: a write that still met it would fail as
            // Busy, and the read-only error would not be reached.
            f.store.commit();
            // The setting belongs to this session and to the transactions it starts from now on,
            // so only the writes of other are refused.
            other.exec(QStringLiteral("SET default_transaction_read_only = on"));
            try {
                other.exec(QStringLiteral("UPDATE beallit SET leltszam = 1"));
                QFAIL("wrote to a read-only catalogue");
            } catch (const StoreError& e) {
                QCOMPARE(e.kind(), StoreError::ReadOnly);
                QVERIFY2(e.message().contains(QStringLiteral("csak olvasást enged")),
                         qPrintable(e.message()));
            }
            return;
        }
        Store other;
        other.open(f.folder);
        // Without any waiting the locked write fails at once, and the test does not have to sit
        // out a timeout.
        other.setBusyTimeout(0);
        f.store.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        try {
            other.exec(QStringLiteral("UPDATE beallit SET leltszam = 1"));
            QFAIL("wrote through an exclusive lock");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Busy);
            QVERIFY2(e.message().contains(QLatin1String("database is locked")), qPrintable(e.message()));
        }
        // Ends the transaction that was begun with plain SQL above. The lock must be gone before
        // the read-only case, or the error would be Busy again.
        f.store.commit();
        other.exec(QStringLiteral("PRAGMA query_only = 1"));
        try {
            other.exec(QStringLiteral("UPDATE beallit SET leltszam = 1"));
            QFAIL("wrote to a read-only catalogue");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::ReadOnly);
            QVERIFY2(e.message().contains(QLatin1String("readonly database")), qPrintable(e.message()));
        }
    }

    // A catalogue left with a hot journal (a writer killed mid-write) opens: SQLite
    // puts it back as it was before that write, and the unfinished write is gone.
    void catalogueWithAHotJournalOpens()
    {
        TEKAVO_FOLDER_ONLY("SQLite's rollback journal");
        CatalogueFixture f;
        // The title written here and committed is the state that the recovery has to bring back.
        f.addItem(1, 1, QStringLiteral("eredeti"));
        f.store.close();
        const QString file = QDir(f.folder).filePath(catalogueFileName());
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        // The raw connection knows nothing of the store's collation. Changing cim also changes its
        // index, and SQLite needs the collation for that.
        registerHungarianSql(db);
        // With a cache of one page SQLite has to write changed pages to the file before the
        // commit, after saving their old content in the journal. The random filling, 4000 hex
        // digits a row, makes enough pages for that. A small change in a normal cache would stay
        // in memory and leave no half-written file to recover.
        const int rc =
            sqlite3_exec(db,
                         "PRAGMA cache_size = 1; BEGIN; UPDATE konyv SET cim = 'felbehagyott'; "
                         "UPDATE beallit SET leltszam = 77; INSERT INTO megj (konyv, doknev) SELECT az, "
                         "cim || hex(randomblob(2000)) FROM konyv;",
                         nullptr, nullptr, nullptr);
        QVERIFY2(rc == SQLITE_OK, sqlite3_errmsg(db));
        // What a killed writer leaves behind, taken while the write is under way.
        QTemporaryDir crashed;
        for (const QString& name : QDir(f.folder).entryList(QDir::Files))
            QVERIFY(QFile::copy(QDir(f.folder).filePath(name), crashed.filePath(name)));
        // Only the original is rolled back. The copy keeps both the half-written file and its
        // journal, with no process holding a lock on it, which is how SQLite knows a journal left
        // by a dead writer.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Without the journal in the copy the rest would prove nothing, so its presence is made
        // sure of first.
        QVERIFY(QFileInfo::exists(crashed.filePath(catalogueFileName() + QStringLiteral("-journal"))));
        Store s;
        s.open(crashed.path());
        Query q(&s);
        q.setSql(QStringLiteral("SELECT cim FROM konyv"));
        q.open();
        QCOMPARE(q.value(0).toString(), QStringLiteral("eredeti"));
    }

    // The catalogue keeps its rollback journal: a user's statement that would change the
    // journal mode is refused when prepared, whichever way it is written; asking the
    // mode, or naming the mode it has, is fine.
    void journalModeStaysRollback_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        QTest::newRow("wal") << QStringLiteral("PRAGMA journal_mode=WAL") << true;
        // The schema's name, the quotes, the blanks and the lower case must make no difference, so
        // the refusal cannot rest on comparing the text with one spelling.
        QTest::newRow("schema, quoted, lower case")
            << QStringLiteral("pragma main.journal_mode = 'wal';") << true;
        QTest::newRow("call form") << QStringLiteral("PRAGMA journal_mode(WAL)") << true;
        QTest::newRow("memory") << QStringLiteral("PRAGMA journal_mode=MEMORY") << true;
        QTest::newRow("off") << QStringLiteral("PRAGMA journal_mode = OFF") << true;
        // The forbidden statement comes second and behind a comment. The UPDATE before it must not
        // run either, so leltszam has to be 0 at the end and not 5.
        QTest::newRow("in a script") << QStringLiteral("UPDATE beallit SET leltszam = 5;\n"
                                                       "/* x */ PRAGMA journal_mode=wal;")
                                     << true;
        // Asking for the mode returns a row but changes nothing, and naming DELETE sets the mode
        // the catalogue already has; neither is refused.
        QTest::newRow("asked") << QStringLiteral("PRAGMA journal_mode") << false;
        QTest::newRow("delete") << QStringLiteral("PRAGMA journal_mode=DELETE") << false;
    }
    void journalModeStaysRollback()
    {
        TEKAVO_FOLDER_ONLY("SQLite's journal mode (PRAGMA)");
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        CatalogueFixture f;
        // Both outcomes are checked against the row: an exec that returns is right only when no
        // refusal is expected, and an error only when one is.
        try {
            f.store.exec(sql);
            QVERIFY2(!refused, "the journal mode was changed");
        } catch (const StoreError& e) {
            QVERIFY2(refused, qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("naplózási módja")), qPrintable(e.message()));
        }
        // Asked after every case, refused or not, as the message alone would not show whether the
        // mode had changed all the same.
        Statement m(f.store, QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(m.step());
        QCOMPARE(m.value(0).toString().toLower(), QStringLiteral("delete"));
        // Nothing of a refused script ran.
        Statement b(f.store, QStringLiteral("SELECT leltszam FROM beallit"));
        QVERIFY(b.step());
        QCOMPARE(b.value(0).toInt(), 0);
    }

    // A catalogue that another program put into WAL mode opens, and is back in
    // rollback mode from then on.
    void walCatalogueIsSwitchedBack()
    {
        TEKAVO_FOLDER_ONLY("SQLite's journal mode in the file's header");
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("megmarad"));
        f.store.close();
        const QString file = QDir(f.folder).filePath(catalogueFileName());
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // Byte 18 of an SQLite file, counted from 0, tells how it is to be written: 1 for a
        // rollback journal, 2 for WAL. It is read from the file directly, because asking through a
        // Store would already have switched the mode back. -1 means that the file could not be
        // opened.
        auto headerMode = [&] {
            QFile h(file);
            return h.open(QIODevice::ReadOnly) ? int(h.read(19).at(18)) : -1;
        };
        QCOMPARE(headerMode(), 2);
        Store s;
        s.open(f.folder);
        Statement m(s, QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(m.step());
        QCOMPARE(m.value(0).toString().toLower(), QStringLiteral("delete"));
        Statement c(s, QStringLiteral("SELECT cim FROM konyv"));
        QVERIFY(c.step());
        QCOMPARE(c.value(0).toString(), QStringLiteral("megmarad"));
        // Closed first, so that the header and the files in the folder are seen as the store
        // leaves them behind.
        s.close();
        QCOMPARE(headerMode(), 1);
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
    }

    // Closing the store with statements still alive on it (one in the middle of its rows)
    // ends the connection all the same: its read lock is gone, so another program may
    // write at once, and the statements left over refuse to run and go away harmlessly,
    // also after their store.
    void closeWithLiveStatementsReleasesTheCatalogue()
    {
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("első"));
        f.addItem(2, 1, QStringLiteral("második"));
        const QString file = QDir(f.folder).filePath(catalogueFileName());
        // A server's readers hold no lock that would keep a writer out: there, only
        // what the statements do after the close is looked at.
        auto canWrite = [&] {
            if (testOnServer())
                return true;
            sqlite3* db = nullptr;
            if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) {
                // SQLite hands out a connection object even when opening fails, and it has to be
                // closed in that case too.
                sqlite3_close(db);
                return false;
            }
            const bool ok = sqlite3_exec(db, "BEGIN EXCLUSIVE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return ok;
        };
        // Held by pointers so that the store can be destroyed before its statement. The statement
        // is only prepared for now and takes no lock, so it does not disturb the checks in the
        // block below.
        auto late = std::make_unique<Store>();
        late->open(f.location);
        auto outlived = std::make_unique<Statement>(*late, QStringLiteral("SELECT cim FROM konyv"));
        {
            Store s;
            s.open(f.location);
            Statement reading(s, QStringLiteral("SELECT cim FROM konyv ORDER BY az"));
            // There are two items and one row is read, so the statement stays in the middle of its
            // result and keeps the read lock. Stepped to the end, it would have given the lock up
            // by itself and the close would prove nothing.
            QVERIFY(reading.step());
            Statement unused(s, QStringLiteral("SELECT count(*) FROM konyv"));
            QVERIFY(!canWrite() || testOnServer());
            s.close();
            QVERIFY(!s.isOpen());
            QVERIFY(canWrite());
            // After the close the statement still counts as one that was prepared, yet stepping it
            // or binding to it throws and it reports no columns.
            QVERIFY(!reading.isEmpty());
            QVERIFY_THROWS_EXCEPTION(StoreError, reading.step());
            QVERIFY_THROWS_EXCEPTION(StoreError, unused.bind(1, 5));
            QCOMPARE(reading.columnCount(), 0);
            // The same store opens again, and its new statements work.
            s.open(f.location);
            Statement again(s, QStringLiteral("SELECT count(*) FROM konyv"));
            QVERIFY(again.step());
            QCOMPARE(again.int64(0), 2);
        }
        // The first of two rows puts a read lock on late's connection. Destroying the store,
        // without calling close, must release it as well.
        QVERIFY(outlived->step());
        late.reset();
        QVERIFY(canWrite());
        QVERIFY_THROWS_EXCEPTION(StoreError, outlived->step());
        // The statement goes after its store has gone, the order in which a pointer back to the
        // store would be left dangling.
        outlived.reset();
    }

    // While another program has the catalogue open in WAL mode it cannot be switched back:
    // it is used as it is, and switched back by the first open after that program ends.
    void walCatalogueInUseElsewhereOpens()
    {
        TEKAVO_FOLDER_ONLY("SQLite's journal mode, another program on the same file");
        CatalogueFixture f;
        f.store.close();
        const QString file = QDir(f.folder).filePath(catalogueFileName());
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        registerHungarianSql(db);
        // Once it has read from the catalogue in WAL mode, this connection stays open on it.
        // SQLite leaves WAL mode only when no other connection is using the file, so the store's
        // attempt to switch has to fail without stopping the open.
        QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode=WAL; SELECT count(*) FROM konyv", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        {
            Store s;
            s.open(f.folder);
            // The store must be able to write in WAL mode as well, not only to open the file; the
            // raw connection reads the row back below.
            s.exec(QStringLiteral("INSERT INTO kiado (kiado, kiado_nev) VALUES (1, 'Móra')"));
        }
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT kiado_nev FROM kiado", -1, &st, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                 QStringLiteral("Móra"));
        // A connection with an unfinished statement is not closed by sqlite3_close, and the open
        // below would still find the file in use.
        sqlite3_finalize(st);
        sqlite3_close(db);
        Store s;
        s.open(f.folder);
        Statement m(s, QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(m.step());
        QCOMPARE(m.value(0).toString().toLower(), QStringLiteral("delete"));
    }

    // A user's statements that begin a transaction and leave it open: rolled back, and said.
    void userSqlLeavingItsTransactionOpen_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("rolledBack");
        QTest::addColumn<int>("leltszam");
        QTest::newRow("begin, update")
            << QStringList{"BEGIN", "UPDATE beallit SET leltszam = 7"} << true << 0;
        QTest::newRow("one script") << QStringList{"BEGIN; UPDATE beallit SET leltszam = 7;"} << true << 0;
        QTest::newRow("begin immediate")
            << QStringList{"BEGIN IMMEDIATE TRANSACTION;", "UPDATE beallit SET leltszam = 7;"} << true << 0;
        // A savepoint outside a transaction starts one of its own, so a check that looks only for
        // BEGIN would miss this case.
        QTest::newRow("savepoint") << QStringList{"SAVEPOINT a", "UPDATE beallit SET leltszam = 7"} << true
                                   << 0;
        // Releasing the outermost savepoint commits, so nothing is left open and the 7 stays.
        QTest::newRow("savepoint released")
            << QStringList{"SAVEPOINT a", "UPDATE beallit SET leltszam = 7", "RELEASE a"} << false << 7;
        // Here the savepoint lies inside a BEGIN, and its release only merges it into that
        // transaction. This is still open at the end, so the change is rolled back and leltszam is
        // 0 again.
        QTest::newRow("savepoint released inside a transaction")
            << QStringList{"BEGIN", "SAVEPOINT a", "UPDATE beallit SET leltszam = 7", "RELEASE SAVEPOINT a"}
            << true << 0;
        QTest::newRow("ended") << QStringList{"BEGIN", "UPDATE beallit SET leltszam = 7", "COMMIT"} << false
                               << 7;
        QTest::newRow("no transaction") << QStringList{"UPDATE beallit SET leltszam = 7"} << false << 7;
    }
    void userSqlLeavingItsTransactionOpen()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, rolledBack);
        QFETCH(int, leltszam);
        CatalogueFixture f;
        // The state before the user's statements has to be noted first: endUserSql uses it to tell
        // a transaction that they began from one that was already running.
        const bool was = f.store.inTransaction();
        for (const QString& sql : statements)
            f.store.exec(sql);
        // An empty answer means that nothing had to be undone; otherwise it is the message for the
        // user.
        const QString message = f.store.endUserSql(was);
        QCOMPARE(!message.isEmpty(), rolledBack);
        QVERIFY(!f.store.inTransaction());
        if (rolledBack)
            QVERIFY2(message.contains(QStringLiteral("visszavonta")), qPrintable(message));
        // Read through a second connection, which sees committed data only. The first one would
        // also show a change that is still pending.
        Store other;
        other.open(f.location);
        Statement b(other, QStringLiteral("SELECT leltszam FROM beallit"));
        QVERIFY(b.step());
        QCOMPARE(b.value(0).toInt(), leltszam);
    }

    // A transaction the program itself holds is not the user's to end.
    void userSqlInsideTheProgramsTransaction()
    {
        CatalogueFixture f;
        f.store.beginExclusive();
        // This time the flag is true, so endUserSql must neither roll back nor report anything,
        // and the transaction remains for the program's own commit.
        const bool was = f.store.inTransaction();
        f.store.exec(QStringLiteral("UPDATE beallit SET leltszam = 3"));
        QVERIFY(f.store.endUserSql(was).isEmpty());
        QVERIFY(f.store.inTransaction());
        f.store.commit();
    }

    void hungarianOrdering()
    {
        CatalogueFixture f;
        // Given out of order on purpose, so that the order of insertion cannot pass for a sorted
        // one.
        const QStringList words = {"zs", "z", "b", "á",  "cs",  "a", "c",  "ö", "o",
                                   "ő",  "ü", "u", "dz", "dzs", "d", "gy", "g"};
        int az = 1;
        for (const QString& w : words)
            f.addItem(az++, 1, w);
        Query q(&f.store);
        q.setSql(QStringLiteral("SELECT cim FROM konyv ORDER BY cim"));
        q.open();
        QStringList got;
        for (int r = 0; r < q.recordCount(); ++r)
            got << q.valueAt(r, 0).toString();
        // In Hungarian cs, dz, dzs, gy and zs are letters of their own and follow c, d, g and z;
        // accented vowels come right after their plain ones. By bytes, á, ö, ő and ü would all
        // come after zs.
        QCOMPARE(got, QStringList({"a", "á", "b", "c", "cs", "d", "dz", "dzs", "g", "gy", "o", "ö", "ő", "u",
                                   "ü", "z", "zs"}));
    }

    void unicodeUpperAndLower()
    {
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("árvíztűrő tükörfúrógép"));
        Query q(&f.store);
        // SQLite's own UPPER and LOWER change ASCII letters only. The row is found at all only if
        // UPPER makes "TÜKÖR" of "tükör", and the results then also cover the long ő and ű.
        q.setSql(QStringLiteral("SELECT MIN(UPPER(cim)), LOWER('ÁRVÍZTŰRŐ'), COUNT(*) FROM konyv WHERE "
                                "UPPER(cim) LIKE '%TÜKÖR%'"));
        q.open();
        QCOMPARE(q.value(0).toString(), QStringLiteral("ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("árvíztűrő"));
        QCOMPARE(q.value(2).toInt(), 1);
    }

    // The sqlite3 shell reads the catalogue, and with the extension also sorts it.
    // What a creation or an import cut off by a kill leaves beside the catalogue's name
    // is the store's own: it neither makes the folder another program's nor stops the
    // next creation, and it is taken away.
    void creationLeftoversDoNotCount_data()
    {
        QTest::addColumn<QStringList>("leftovers");
        QTest::newRow("new") << QStringList{"tekavo.db.new"};
        QTest::newRow("new with journal") << QStringList{"tekavo.db.new", "tekavo.db.new-journal"};
        // The journal can remain without the file it belongs to, so each name has to be recognised
        // by itself.
        QTest::newRow("journal alone") << QStringList{"tekavo.db.new-journal"};
        QTest::newRow("import") << QStringList{"tekavo.db.import", "tekavo.db.import-journal"};
    }
    void creationLeftoversDoNotCount()
    {
        TEKAVO_FOLDER_ONLY("a folder's files");
        QFETCH(QStringList, leftovers);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(folder);
        // The files have to be laid down anew before each check, as every look at the folder takes
        // them away.
        auto leave = [&] {
            for (const QString& name : leftovers) {
                QFile f(QDir(folder).filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("SQLite format 3"); // cut off half-way
            }
        };
        leave();
        // folderState does more than look: it also removes the leftovers, which the next line
        // checks. A caller cannot treat it as a pure query.
        QCOMPARE(Store::folderState(folder), Store::FolderState::Empty);
        QVERIFY(QDir(folder).isEmpty());
        leave();
        Store::createCatalogue(folder);
        // Hidden files are listed too, so that a temporary file with a leading dot would not go
        // unnoticed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{catalogueFileName()});
        Store s;
        s.open(folder);
        // The three fields of tipus show that the new file holds the tables and is more than an
        // empty file of the right name.
        QCOMPARE(s.fieldNames(QStringLiteral("tipus")).size(), 3);
        // Beside a catalogue they go as well.
        s.close();
        leave();
        QCOMPARE(Store::folderState(folder), Store::FolderState::Catalogue);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{catalogueFileName()});
    }

    // A catalogue that another program is building right now is left alone: the folder
    // does not count as another program's, and a second creation waits for the first.
    void catalogueBeingBuiltElsewhereIsLeftAlone()
    {
        TEKAVO_FOLDER_ONLY("a folder's file locks");
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("sqlite3 not installed");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(folder);
        // The name is the one a creation of our own works under, so the two really meet over the
        // same file.
        const QString building = QDir(folder).filePath(catalogueFileName() + QStringLiteral(".new"));
        QProcess other;
        // A process of its own holds the lock. The shell waits for more input as long as its input
        // channel is open, and the transaction stays open with it.
        other.start(QStringLiteral("sqlite3"), {building});
        QVERIFY(other.waitForStarted());
        other.write("BEGIN EXCLUSIVE;\nCREATE TABLE t(x);\n");
        // Locked once a write of ours finds it busy.
        auto locked = [&] {
            sqlite3* db = nullptr;
            bool busy = false;
            if (sqlite3_open_v2(QFile::encodeName(building).constData(), &db, SQLITE_OPEN_READWRITE,
                                nullptr) == SQLITE_OK)
                busy = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
            sqlite3_close(db);
            return busy;
        };
        // The shell starts and reads its input in its own time, so the lock is polled for up to 5
        // seconds and not expected at once.
        QTRY_VERIFY_WITH_TIMEOUT(locked(), 5000);
        // The folder counts as empty, just as with a leftover, but this time the file must survive
        // the look, because somebody holds it.
        QCOMPARE(Store::folderState(folder), Store::FolderState::Empty);
        QVERIFY(QFileInfo::exists(building));
        try {
            Store::createCatalogue(folder);
            QFAIL("created over one being built");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Busy);
            QVERIFY2(e.message().contains(QStringLiteral("éppen most hoz létre")), qPrintable(e.message()));
        }
        // The refused creation must not have deleted the file either; that would pull it from
        // under the program building it.
        QVERIFY(QFileInfo::exists(building));
        other.closeWriteChannel(); // the other program ends; its file is a leftover now
        QVERIFY(other.waitForFinished());
        Store::createCatalogue(folder);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{catalogueFileName()});
    }

    // `tekavo init` killed at random moments: the folder holds a complete catalogue or
    // none, and the next `init` succeeds either way (it refuses only a catalogue).
    void killedCreationLeavesAFolderInitAccepts()
    {
        TEKAVO_FOLDER_ONLY("tekavo init makes a folder");
        QTemporaryDir dir;
        // One undisturbed run is timed so that the kills below fall within the time a creation
        // takes on this machine.
        QElapsedTimer whole;
        whole.start();
        {
            QProcess p;
            p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", dir.filePath("whole"), "init"});
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitCode(), 0);
        }
        const int span = int(whole.elapsed());
        // The fixed seed gives the same sequence of numbers in each run, though the delays made
        // from them still follow the measured time.
        QRandomGenerator random(1852);
        for (int round = 0; round < 8; ++round) {
            const QString folder = dir.filePath(QStringLiteral("kill%1").arg(round));
            QProcess p;
            p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", folder, "init"});
            QVERIFY(p.waitForStarted());
            // bounded leaves out its upper end, hence the + 1: with a span of 120 the delay is 0
            // to 120 ms, from just after the start to about the end of a creation.
            QThread::msleep(random.bounded(span + 1));
            p.kill();
            QVERIFY(p.waitForFinished(10000));
            // If the kill came too late there is a catalogue already, and init would refuse it.
            // Otherwise the folder is missing or empty, never foreign, and a second init has to
            // succeed.
            if (Store::folderState(folder) != Store::FolderState::Catalogue) {
                QVERIFY(Store::folderState(folder) != Store::FolderState::Foreign);
                p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", folder, "init"});
                QVERIFY(p.waitForFinished(30000));
                QCOMPARE(p.exitCode(), 0);
            }
            Store s;
            s.open(folder);
            QCOMPARE(s.fieldNames(QStringLiteral("tipus")).size(), 3);
            // Whichever way the round went, no temporary file or journal may remain beside the
            // catalogue.
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{catalogueFileName()});
        }
    }

    void readableBySqliteShell()
    {
        TEKAVO_FOLDER_ONLY("the folder's file read by the sqlite3 shell");
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("sqlite3 not installed");
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("b"));
        f.addItem(2, 1, QStringLiteral("á"));
        f.store.close();
        QProcess p;
        // Counting compares no text, so the plain shell manages without the store's collation.
        p.start(QStringLiteral("sqlite3"), {f.folder + QStringLiteral("/") + catalogueFileName(),
                                            QStringLiteral("SELECT count(*) FROM konyv;")});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("2"));
        // The extension has to be loaded before the query, which -cmd sees to, since sorting by
        // cim needs the collation. By bytes the answer would be "b,á", as á begins with C3 and b
        // is 62.
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-cmd"), QStringLiteral(".load " TEKAVO_LIB_DIR "/libtekavo_hu"),
                 f.folder + QStringLiteral("/") + catalogueFileName(),
                 QStringLiteral("SELECT group_concat(cim) FROM (SELECT cim FROM konyv ORDER BY cim);")});
        QVERIFY(p.waitForFinished());
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput().trimmed()), QStringLiteral("á,b"));
    }
};

// No window is needed, so the tests also run where there is no display. The class is declared in
// this source file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
