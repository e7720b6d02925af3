// The catalogue's SQL forms, translated for SQLite and run against a catalogue.
#include "store/dataset.h"
#include "store/dialect.h"
#include "store/serverdialect.h"
#include "store/storeerror.h"
#include "tests/store/testutil.h"

using namespace tekavo;

// Checks two SQL rewriters as plain text, then runs the same kind of statements on a filled
// catalogue. Qt Test calls each function once per row of its matching _data() function. The
// translateSql and serverSql tables compare complete strings, so spacing in the expected text
// counts as much as the words. The tests that run SQL build their own CatalogueFixture, so changes
// made in one row or test do not reach the next. A form added to one rewriter's table is not
// covered for the other.
class TestDialect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests, so paths taken from QStandardPaths afterwards lie in the test
    // locations instead of the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void translate_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A '+' beside a string literal has to become '||', because SQLite's '+' would add the
        // texts as numbers.
        QTest::newRow("concat with literal") << "SELECT a.x + ' / ' + b.y n FROM t"
                                             << "SELECT a.x || ' / ' || b.y n FROM t";
        // One literal turns the whole chain, including "b + c", which has no literal beside it.
        // SQLite binds '||' tighter than '+', so a '+' left behind would add c to the joined text
        // as a number.
        QTest::newRow("concat chain spreads") << "SELECT f(a) + 'x' + b + c FROM t"
                                              << "SELECT f(a) || 'x' || b || c FROM t";
        // No operand is a string, so this stays a sum: with MAX(az) at 4 it gives 5, where '||'
        // would give the text 41.
        QTest::newRow("numeric plus kept") << "SELECT MAX(az) + 1 FROM konyv"
                                           << "SELECT MAX(az) + 1 FROM konyv";
        QTest::newRow("plus inside literal kept") << "SELECT 'a+b' FROM t"
                                                  << "SELECT 'a+b' FROM t";
        // SQLite takes AUTOINCREMENT only on an INTEGER PRIMARY KEY column and allows one primary
        // key per table, so the key moves onto the field and the closing clause goes.
        QTest::newRow("autoinc key")
            << "CREATE TABLE polc(\n polc AUTOINC,\n polc_nev CHAR(25),\nPRIMARY KEY (polc));"
            << "CREATE TABLE polc(\n polc INTEGER PRIMARY KEY AUTOINCREMENT,\n polc_nev CHAR(25) COLLATE "
               "HU);";
        // The clause is dropped for AUTOINC fields, not for a plain INT key, whose numbers come
        // from the caller.
        QTest::newRow("int key kept as table clause")
            << "CREATE TABLE altipus (altipus INT, altipus_nev CHAR(15), PRIMARY KEY (altipus));"
            << "CREATE TABLE altipus (altipus INT, altipus_nev CHAR(15) COLLATE HU, PRIMARY KEY (altipus));";
        // A text key gets the collation too. SQLite compares key values by the column's collation,
        // so HU also decides which keys count as duplicates.
        QTest::newRow("text key")
            << "CREATE TABLE szakjel (\n szakjel CHAR(10),\n szakjel_nev CHAR(50),\nPRIMARY KEY(szakjel));"
            << "CREATE TABLE szakjel (\n szakjel CHAR(10) COLLATE HU,\n szakjel_nev CHAR(50) COLLATE "
               "HU,\nPRIMARY KEY(szakjel));";
        // A field added later needs the same collation as one from CREATE TABLE, or the two would
        // sort differently.
        QTest::newRow("alter add char") << "ALTER TABLE konyv ADD isbn CHAR(15);"
                                        << "ALTER TABLE konyv ADD isbn CHAR(15) COLLATE HU;";
        QTest::newRow("alter add int") << "ALTER TABLE konyv ADD sorszam INT;"
                                       << "ALTER TABLE konyv ADD sorszam INT;";
        // SQLite reads False as 0 by itself, so nothing changes here; the server rewriting below
        // turns such words into numbers.
        QTest::newRow("boolean literal as is") << "SELECT * FROM konyv WHERE konyv.polcon=False"
                                               << "SELECT * FROM konyv WHERE konyv.polcon=False";
    }
    void translate()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(translateSql(in), out);
    }

    // A statement as the store runs it on a folder, rewritten for a server.
    void serverTranslate_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // One entry for each server parameter, in the order $1, $2 and so on: its name, or an
        // empty string if it was given by number or a plain question mark.
        QTest::addColumn<QStringList>("names");
        // Three uses but two parameters: ?1 keeps its number both times, so the list has two
        // entries.
        QTest::newRow("numbered parameters") << "SELECT * FROM konyv WHERE az = ?1 OR sorszam = ?1 OR tipus = ?2"
                                             << "SELECT * FROM konyv WHERE az = $1 OR sorszam = $1 OR tipus = $2"
                                             << QStringList{QString(), QString()};
        // Names are numbered by first appearance. polcon becomes $1 and az $2, and the second :az
        // reuses $2 instead of adding a third entry.
        QTest::newRow("named parameters, one used twice")
            << "UPDATE konyv SET polcon = :polcon WHERE az = :az AND :az > 0"
            << "UPDATE konyv SET polcon = $1 WHERE az = $2 AND $2 > 0" << QStringList{"polcon", "az"};
        QTest::newRow("plain question marks") << "INSERT INTO t (a, b) VALUES (?, ?)"
                                              << "INSERT INTO t (a, b) VALUES ($1, $2)"
                                              << QStringList{QString(), QString()};
        // The double colon must be passed over as a unit, or ":text" would be taken for a named
        // parameter.
        QTest::newRow("a cast is no parameter") << "SELECT az::text FROM konyv" << "SELECT az::text AS \"az::text\" FROM konyv"
                                                << QStringList{};
        // PostgreSQL has no built-in rowid, so the integer key az stands in. The alias k has to be
        // traced back to konyv to find that key.
        QTest::newRow("rowid of a table with an integer key")
            << "SELECT konyv.rowid, k.rowid FROM konyv JOIN konyv AS k ON k.rowid = konyv.rowid"
            << "SELECT konyv.az, k.az FROM konyv JOIN konyv AS k ON k.az = konyv.az" << QStringList{};
        // Without a qualifier the table comes from FROM. The result field is then called kiado,
        // not rowid, as a plain field gets no alias.
        QTest::newRow("bare rowid, one table") << "SELECT rowid, kiado_nev FROM kiado WHERE rowid IN (1,2)"
                                               << "SELECT kiado, kiado_nev FROM kiado WHERE kiado IN (1,2)"
                                               << QStringList{};
        // With no integer key to use, the name stays and must exist as a real field; the CREATE
        // TABLE rows further down show it being added.
        QTest::newRow("rowid of a table without one kept")
            << "DELETE FROM megj WHERE rowid=?1" << "DELETE FROM megj WHERE rowid=$1" << QStringList{QString()};
        // The empty name list proves that ?1, :x and :y were not counted. The literal gets a name
        // as an expression, while the quoted "rowid" is already a field name.
        QTest::newRow("strings, quoted names and comments untouched")
            << "SELECT 'rowid ?1 :x LIKE', \"rowid\" -- :y ?\nFROM konyv"
            << "SELECT 'rowid ?1 :x LIKE' AS \"'rowid ?1 :x LIKE'\", \"rowid\" -- :y ?\nFROM konyv" << QStringList{};
        // SQLite's LIKE ignores case for plain letters and knows no default escape character,
        // hence ILIKE with ESCAPE ''. TRUE becomes 1 because boolean fields are made smallint.
        QTest::newRow("flags, LIKE, collations, functions")
            << "SELECT IFNULL(cim, '') FROM konyv WHERE polcon = TRUE AND szerzo NOT LIKE 'a%' ORDER BY cim "
               "COLLATE HU, INSTR(cim, 'x'), szakjel COLLATE BINARY"
            << "SELECT COALESCE(CAST((cim) AS text), '') AS \"IFNULL(cim, '')\" FROM konyv WHERE polcon = 1 AND szerzo NOT ILIKE 'a%' "
               "ESCAPE '' ORDER BY cim "
               "COLLATE \"hu-HU-x-icu\" NULLS FIRST, STRPOS(cim, 'x') NULLS FIRST, szakjel COLLATE \"C\" NULLS FIRST"
            << QStringList{};
        // SQLite ranks null below every value and PostgreSQL above, so each order term without its
        // own NULLS gets one: FIRST going up, LAST going down. The window's ORDER BY is included.
        // The name in quotes keeps the text from before the rewriting.
        QTest::newRow("empty values first going up, last going down")
            << "SELECT a, row_number() OVER (PARTITION BY b ORDER BY c DESC) FROM t ORDER BY (a + 1) ASC, b DESC, c "
               "NULLS LAST LIMIT 3"
            << "SELECT a, row_number() OVER (PARTITION BY b ORDER BY c DESC NULLS LAST) AS \"row_number() OVER "
               "(PARTITION BY b ORDER BY c DESC)\" FROM t ORDER BY (a + 1) ASC "
               "NULLS FIRST, b DESC NULLS LAST, c NULLS LAST LIMIT 3"
            << QStringList{};
        // PostgreSQL wants one type for all COALESCE arguments and would try to read '' as a
        // number beside a numeric field, hence the cast. COALESCE(a, b) has no text literal and
        // stays. STRING_AGG requires a separator, so SQLite's default comma is written out.
        QTest::newRow("values beside texts are texts")
            << "SELECT IFNULL(sorszam, ''), COALESCE(a, b), GROUP_CONCAT(az), group_concat(x || y, ';') FROM t"
            << "SELECT COALESCE(CAST((sorszam) AS text), '') AS \"IFNULL(sorszam, '')\", COALESCE(a, b) AS "
               "\"COALESCE(a, b)\", STRING_AGG(CAST((az) AS text), ',') AS \"GROUP_CONCAT(az)\", "
               "STRING_AGG(CAST((x || y) AS text), ';') AS \"group_concat(x || y, ';')\" FROM t"
            << QStringList{};
        // The fallback 0 is no text, so no cast is added; casting here would make numbers sort and
        // compare as text.
        QTest::newRow("values beside a number stay numbers")
            << "SELECT IFNULL(az, 0) FROM konyv" << "SELECT COALESCE(az, 0) AS \"IFNULL(az, 0)\" FROM konyv"
            << QStringList{};
        // DISTINCT must stay in front of the cast, since it belongs to the argument list and not
        // to the expression.
        QTest::newRow("group_concat distinct")
            << "SELECT group_concat(DISTINCT tipus) FROM konyv"
            << "SELECT STRING_AGG(DISTINCT CAST((tipus) AS text), ',') AS \"group_concat(DISTINCT tipus)\" "
               "FROM konyv"
            << QStringList{};
        // The hex digits are copied unchanged into a bytea literal, and both x and X mark a blob.
        QTest::newRow("blob literal") << "INSERT INTO v VALUES (x'00ff', X'41')"
                                      << "INSERT INTO v VALUES ('\\x00ff'::bytea, '\\x41'::bytea)" << QStringList{};
        // The counterpart of the row above: x begins a blob only with the quote right behind it,
        // not as a field name.
        QTest::newRow("a name x is kept") << "SELECT x FROM v WHERE x = 'x'"
                                          << "SELECT x FROM v WHERE x = 'x'" << QStringList{};
        // The comma in f(a, b) must not end an order term. The second subquery is itself a term,
        // so it gets NULLS LAST inside for its DESC and NULLS FIRST after its closing parenthesis,
        // before the semicolon.
        QTest::newRow("empty values in a subquery's order, given ones kept")
            << "SELECT (SELECT MAX(a) FROM t ORDER BY f(a, b)) x FROM u ORDER BY 1 NULLS LAST, "
               "(SELECT b FROM t ORDER BY b DESC LIMIT 1);"
            << "SELECT (SELECT MAX(a) FROM t ORDER BY f(a, b) NULLS FIRST) x FROM u ORDER BY 1 NULLS LAST, "
               "(SELECT b FROM t ORDER BY b DESC NULLS LAST LIMIT 1) NULLS FIRST;"
            << QStringList{};
        // END closes the CASE and not the order list. In the second term ESCAPE '' has to come
        // before DESC, and NULLS LAST after it.
        QTest::newRow("empty values after a CASE and a comparison")
            << "SELECT a FROM t ORDER BY CASE WHEN a IS NULL THEN 1 ELSE 0 END, polcon = 0 AND b NOT LIKE 'x' "
               "DESC"
            << "SELECT a FROM t ORDER BY CASE WHEN a IS NULL THEN 1 ELSE 0 END NULLS FIRST, "
               "polcon = 0 AND b NOT ILIKE 'x' ESCAPE '' DESC NULLS LAST"
            << QStringList{};
        // The cast must wrap the whole inner call, commas included, and LIMIT has to end the last
        // order term.
        QTest::newRow("empty values of a function of a function")
            << "SELECT a FROM t ORDER BY UPPER(substr(a, 1, 1)), IFNULL(f(a), '') LIMIT 5"
            << "SELECT a FROM t ORDER BY UPPER(CAST((substr(a, 1, 1)) AS text) COLLATE \"hu-HU-x-icu\") "
               "NULLS FIRST, COALESCE(CAST((f(a)) AS text), '') NULLS FIRST LIMIT 5"
            << QStringList{};
        // A trailing word can be an alias, as in "cim c", but NULL, END and a collation name
        // belong to the expression. Taking them for aliases would leave these fields unnamed.
        QTest::newRow("expressions ending in a keyword named by their text")
            << "SELECT x IS NULL, CASE WHEN a THEN 1 END, cim COLLATE HU FROM t"
            << "SELECT x IS NULL AS \"x IS NULL\", CASE WHEN a THEN 1 END AS \"CASE WHEN a THEN 1 END\", "
               "cim COLLATE \"hu-HU-x-icu\" AS \"cim COLLATE HU\" FROM t"
            << QStringList{};
        // ESCAPE '' goes after the complete joined pattern, so before AND or a closing
        // parenthesis, and an ESCAPE already given is kept. A named parameter after ?1 continues
        // the count as $2.
        QTest::newRow("like without an escape character")
            << "SELECT a FROM t WHERE a LIKE '%' || ?1 || '%' AND b NOT LIKE 'x\\%' ESCAPE '\\' OR (c LIKE :p)"
            << "SELECT a FROM t WHERE a ILIKE '%' || $1 || '%' ESCAPE '' AND b NOT ILIKE 'x\\%' ESCAPE '\\' OR "
               "(c ILIKE $2 ESCAPE '')"
            << QStringList{QString(), QStringLiteral("p")};
        // BOOLEAN becomes smallint, which is what lets TRUE be rewritten as 1. The added rowid
        // gives a table without a key something to identify its rows by.
        QTest::newRow("money and boolean fields")
            << "CREATE TABLE v (a MONEY, b BOOLEAN, c FLOAT)"
            << "CREATE TABLE v (a double precision, b smallint, c FLOAT, rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE)" << QStringList{};
        // PostgreSQL picks its case rules from the collation, and COLLATE needs a text type, so
        // the argument is cast first. That also settles the type of $1.
        QTest::newRow("upper and lower case by Hungarian rules")
            << "SELECT UPPER(cim), lower(substr(a, 1, 2)) FROM konyv WHERE UPPER(?1) = 'X'"
            << "SELECT UPPER(CAST((cim) AS text) COLLATE \"hu-HU-x-icu\") AS \"UPPER(cim)\", lower(CAST((substr(a, "
               "1, 2)) AS text) COLLATE \"hu-HU-x-icu\") AS \"lower(substr(a, 1, 2))\" FROM konyv WHERE UPPER(CAST(($1) AS text) COLLATE \"hu-HU-x-icu\") = 'X'"
            << QStringList{QString()};
        // chr takes a single code, so each code gets its own call, joined in parentheses. The odd
        // spacing follows from the source, where a blank stood before the 10.
        QTest::newRow("character codes") << "SELECT 'a' || char(13, 10) || char(65) FROM t"
                                         << "SELECT 'a' || (chr(13) ||chr( 10)) || (chr(65)) AS \"'a' || char(13, 10) || char(65)\" FROM t"
                                         << QStringList{};
        // SQLite accepts ON after CROSS JOIN and PostgreSQL does not. The word CROSS is cut out,
        // leaving two blanks, and the second join without ON stays a cross join.
        QTest::newRow("CROSS JOIN with ON is an inner join")
            << "SELECT konyv.az FROM konyv CROSS JOIN tipus ON (konyv.tipus = tipus.tipus) CROSS JOIN altipus"
            << "SELECT konyv.az FROM konyv  JOIN tipus ON (konyv.tipus = tipus.tipus) CROSS JOIN altipus"
            << QStringList{};
        // SQLite needs no name for a subquery in FROM, while PostgreSQL may insist on one, so a
        // numbered name is made up.
        QTest::newRow("a subquery in FROM gets a name")
            << "SELECT COUNT(*) FROM (SELECT az FROM konyv) WHERE 1=1"
            << "SELECT COUNT(*) AS \"COUNT(*)\" FROM (SELECT az FROM konyv) AS tekavo_1 WHERE 1=1" << QStringList{};
        // An unnamed expression gets its own source text as its field name, so code that looks
        // fields up by that text still finds them. Plain fields, t.* and aliased ones are left
        // alone. A double quote inside the text is doubled to stay within the quoted name.
        QTest::newRow("expressions named by their text")
            << "SELECT COUNT(*), konyv.cim, t.*, az + 1, MAX(sorszam) AS legnagyobb, cim c, 'x\"y' FROM konyv "
               "GROUP BY cim"
            << "SELECT COUNT(*) AS \"COUNT(*)\", konyv.cim, t.*, az + 1 AS \"az + 1\", MAX(sorszam) AS legnagyobb, "
               "cim c, 'x\"y' AS \"'x\"\"y'\" FROM konyv GROUP BY cim"
            << QStringList{};
        // The last order term ends at the subquery's parenthesis, so NULLS FIRST goes inside it
        // and the made-up name outside.
        QTest::newRow("an ordered subquery")
            << "SELECT * FROM (SELECT az FROM konyv ORDER BY cim DESC, az) LIMIT 3"
            << "SELECT * FROM (SELECT az FROM konyv ORDER BY cim DESC NULLS LAST, az NULLS FIRST) AS tekavo_1 LIMIT 3"
            << QStringList{};
        QTest::newRow("a named subquery kept") << "SELECT * FROM (SELECT az FROM konyv) k"
                                               << "SELECT * FROM (SELECT az FROM konyv) k" << QStringList{};
        // PostgreSQL's BEGIN has no EXCLUSIVE, so the word is removed and its two blanks remain.
        QTest::newRow("begin exclusive") << "BEGIN EXCLUSIVE TRANSACTION" << "BEGIN  TRANSACTION"
                                         << QStringList{};
        // BY DEFAULT still lets an INSERT supply its own polc value, while the ALWAYS on rowid
        // refuses one. CHAR becomes varchar because PostgreSQL pads char with blanks, and REAL
        // becomes double precision because its real is half as wide as SQLite's.
        QTest::newRow("a new table") << "CREATE TABLE polc (polc INTEGER PRIMARY KEY AUTOINCREMENT, polc_nev "
                                        "CHAR(25) COLLATE HU, kep BLOB, ar REAL, megj MEMO)"
                                     << "CREATE TABLE polc (polc INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY "
                                        "KEY , polc_nev varchar(25) COLLATE \"hu-HU-x-icu\", kep bytea, ar double "
                                        "precision, megj text, rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE)"
                                     << QStringList{};
        // A second field of the same name would make the statement fail, so none is added.
        QTest::newRow("a table's own rowid field kept")
            << "CREATE TEMP TABLE x (rowid INTEGER, a INT)" << "CREATE TEMP TABLE x (rowid INTEGER, a INT)"
            << QStringList{};
        // There is no field list here to which a rowid could be added.
        QTest::newRow("a table made from a query") << "CREATE TABLE x AS SELECT az FROM konyv"
                                                   << "CREATE TABLE x AS SELECT az FROM konyv" << QStringList{};
    }
    void serverTranslate()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(QStringList, names);
        QStringList got;
        // QCOMPARE leaves the function when it fails, so the names are compared only once the text
        // is right.
        QCOMPARE(serverSql(in, &got), out);
        QCOMPARE(got, names);
    }

    // Every SQL form the programs use runs on the store with the expected result.
    void formsRun_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("firstValue"); // first field of the first row, as text; "#n" = row count n
        QTest::newRow("item view")
            << "SELECT \n konyv.*,\n tipus.tipus_nev\nFROM konyv\n JOIN tipus ON (konyv.tipus = "
               "tipus.tipus)\nWHERE (konyv.tipus = 1)\nORDER BY sorszam;"
            << "#2";
        // Types above 2 leave items 3 and 4. The order follows the joined text, which puts item 4
        // first; with '+' left as addition there would be no such text to sort by.
        QTest::newRow("search view concat")
            << "SELECT\n konyv.az,\n altipus.altipus_nev + ' / ' + tipus.tipus_nev altipus_nev\nFROM konyv\n "
               " JOIN tipus ON (konyv.tipus = tipus.tipus)\n  JOIN altipus ON (tipus.altipus = "
               "altipus.altipus)\nWHERE (konyv.tipus > 2)\nORDER BY altipus_nev"
            << "4";
        // Item 1 has to come out whether or not it has a matching kiado, which an inner join would
        // not ensure.
        QTest::newRow("left outer join report")
            << "SELECT konyv.az, kiado.kiado_nev FROM konyv LEFT OUTER JOIN kiado ON (konyv.kiado = "
               "kiado.kiado) LEFT JOIN tipus ON (konyv.tipus = tipus.tipus) ORDER BY konyv.az"
            << "1";
        // formsRun sets polcon to False on item 2 before the query runs.
        QTest::newRow("lent items false literal")
            << "SELECT konyv.az FROM konyv LEFT JOIN tipus ON (konyv.tipus = tipus.tipus) WHERE "
               "konyv.polcon=False ORDER BY konyv.tipus, konyv.azonosito;"
            << "2";
        // The 1 is the tipus of the first group, not a count; db for that group would be 2.
        QTest::newRow("statistics group by")
            << "SELECT\nkonyv.tipus,\ntipus.tipus_nev,\nCOUNT(konyv.az) AS db,\nSUM(konyv.ar) AS ar\nFROM "
               "konyv\nLEFT OUTER JOIN tipus ON (konyv.tipus = tipus.tipus)\nGROUP BY  konyv.tipus, "
               "tipus.tipus_nev\nORDER BY konyv.tipus;"
            << "1";
        // SQLite's built-in UPPER and LIKE change case for plain ASCII letters alone, so "A tükör"
        // matches only if the store's connection brings an UPPER that handles ü and ö.
        QTest::newRow("upper like accented") << "SELECT az FROM konyv WHERE (UPPER(cim) LIKE '%TÜKÖR%')"
                                             << "1";
        // No item has type 7, so MAX returns one row holding null, which reads as empty text. This
        // row cannot tell null from an empty string.
        QTest::newRow("max default null") << "SELECT MAX(sorszam) FROM konyv WHERE tipus = 7;"
                                          << "";
        QTest::newRow("always true cond") << "SELECT COUNT(*) FROM konyv WHERE (1=1) AND (1 = 1)"
                                          << "4";
        QTest::newRow("between dates") << "SELECT az FROM konyv WHERE dat_beszerzes BETWEEN '2024-01-01' AND "
                                          "'2024-12-31' ORDER BY konyv.azonosito;"
                                       << "#1";
        QTest::newRow("alias without as") << "SELECT cim c FROM konyv k WHERE k.az = 3"
                                          << "Árvíz";
    }
    void formsRun()
    {
        QFETCH(QString, sql);
        QFETCH(QString, firstValue);
        // A new catalogue for each row. The arguments of addItem are az, tipus and cim, and the
        // expected values in the table rest on these four items.
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("A tükör"));
        f.addItem(2, 1, QStringLiteral("Zsiráf"));
        f.addItem(3, 3, QStringLiteral("Árvíz"));
        f.addItem(4, 5, QStringLiteral("Bakelit"));
        // The updates rely on the items above being present, and exec takes the same False literal
        // that the queries use.
        f.store.exec(QStringLiteral("UPDATE konyv SET polcon=False, ar=100 WHERE az = 2;"));
        f.store.exec(QStringLiteral("UPDATE konyv SET dat_beszerzes='2024-05-01' WHERE az = 1;"));
        Query q(&f.store);
        q.setSql(sql);
        q.open();
        // A leading '#' compares the number of rows; otherwise the first field is read straight
        // after open(), with no step to the first row.
        if (firstValue.startsWith(QLatin1Char('#')))
            QCOMPARE(q.recordCount(), firstValue.mid(1).toInt());
        else
            QCOMPARE(q.value(0).toString(), firstValue);
    }

    void statementsRun()
    {
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("Egy"));
        f.store.exec(QStringLiteral("INSERT INTO kiado (kiado_nev, tip) VALUES ('Móra', 1);"));
        // Relies on the kiado row just inserted having key 1. With another key the subquery below
        // would find nothing and the check for Móra would fail.
        f.store.exec(QStringLiteral("UPDATE konyv SET kiado = 1;"));
        // correlated subquery; no row gives null
        f.store.exec(QStringLiteral(
            "UPDATE konyv SET kiado_nev = (SELECT kiado_nev FROM kiado WHERE kiado.kiado = konyv.kiado);"));
        f.store.exec(QStringLiteral("UPDATE konyv SET sorozat_nev = (SELECT sorozat_nev FROM sorozat WHERE "
                                    "sorozat.sorozat = konyv.sorozat);"));
        Query q(&f.store);
        q.setSql(QStringLiteral("SELECT kiado_nev, sorozat_nev FROM konyv"));
        q.open();
        QCOMPARE(q.value(0).toString(), QStringLiteral("Móra"));
        QVERIFY(q.value(1).isNull());
        // SQLite can refuse to drop a table while a read is still open, so the query is closed
        // before the DROP.
        q.close();
        // programs list statements
        f.store.exec(QStringLiteral("DROP TABLE programok"));
        f.store.exec(QStringLiteral(
            "CREATE TABLE programok(programok INT,programok_nev CHAR(50),link CHAR(255),letoltlink "
            "CHAR(255),kategoria CHAR(50),ingyenes CHAR(1),leiras CHAR(255),PRIMARY KEY (programok));"));
        // The doubled quote stands for one quote inside the text, so the literal must not be taken
        // to end there.
        f.store.exec(
            QStringLiteral("INSERT INTO programok (programok, programok_nev, link, letoltlink, kategoria, "
                           "ingyenes, leiras) VALUES (1, 'Kincses''láda', 'a', 'b', 'c', 'I', 'd');"));
        // exec returns the number of rows affected, here the one just inserted.
        QCOMPARE(f.store.exec(QStringLiteral("DELETE FROM programok;")), 1);
        // upgrade-style table creation with AUTOINC assigns keys
        f.store.exec(QStringLiteral(
            "CREATE TABLE proba(\n proba AUTOINC,\n proba_nev CHAR(25),\nPRIMARY KEY (proba));"));
        f.store.exec(QStringLiteral("INSERT INTO proba (proba_nev) VALUES ('x');"));
        f.store.exec(QStringLiteral("INSERT INTO proba (proba_nev) VALUES ('y');"));
        // translateSql replaces the word AUTOINC with SQLite's own form, yet the store still has
        // to report the field as AutoInc.
        QCOMPARE(f.store.field(QStringLiteral("proba"), QStringLiteral("proba")).type, FieldType::AutoInc);
        q.setSql(QStringLiteral("SELECT MAX(proba) FROM proba"));
        q.open();
        // Neither INSERT names a key, so the two rows must have been given 1 and 2.
        QCOMPARE(q.value(0).toInt(), 2);
        // INSERT without a field list, named parameters, DELETE with WHERE
        f.store.exec(QStringLiteral("INSERT INTO altipus VALUES (6, 'Egyéb');"));
        // The parameter is bound by its name without the colon. The count of 1 shows that the
        // value arrived, since an unbound parameter is null in SQLite and matches no row.
        QCOMPARE(f.store.exec(QStringLiteral("DELETE FROM altipus WHERE altipus = :k;"),
                              {{QStringLiteral("k"), 6}}),
                 1);
    }

    void errorsCarryTheStoreMessage()
    {
        CatalogueFixture f;
        // QFAIL returns from the function rather than throwing, so the handler below cannot
        // swallow it.
        try {
            f.store.exec(QStringLiteral("SELECT nincs FROM konyv"));
            QFAIL("no error");
        } catch (const StoreError& e) {
            // Looks for the unknown field's name alone, so the rest of the message may change
            // without breaking the test.
            QVERIFY(e.message().contains(QLatin1String("nincs")));
        }
    }
};

// Supplies a main() without a GUI, so no display is needed. The moc include after it is required
// because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDialect)
#include "test_dialect.moc"
