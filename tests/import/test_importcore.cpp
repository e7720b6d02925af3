// Items brought in from delimited text and workbooks: the reading of the files, the header
// mapping, the values, and the import itself in one transaction.
#include "catalogue/core/viewlogic.h"
#include "catalogue/core/views.h"
#include "editors/core/lookupbindings.h"
#include "export/core/delimited.h"
#include "export/core/textfile.h"
#include "export/core/workbook.h"
#include "import/core/delimitedreader.h"
#include "import/core/importsource.h"
#include "import/core/itemimport.h"
#include "import/core/xlsxreader.h"
#include "store/dataset.h"
#include "store/storeerror.h"
#include "tests/common/tekavocli.h"
#include "tests/common/testcatalogue.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTest>

using namespace tekavo;

namespace {

QByteArray cp1250(const QString& s)
{
    return ToCp1250(s);
}

// Every data row of a source as texts joined with "|", cells with "/".
QStringList rowsOf(const ImportSource& src)
{
    QStringList out;
    src.forEachRow([&](int line, const QVariantList& cells) {
        QStringList c;
        for (const QVariant& v : cells)
            c << v.toString();
        out << QString::number(line) + QLatin1Char(':') + c.join(QLatin1Char('/'));
        return true;
    });
    return out;
}

// The columns a user sees of every item, in running-number order, one line each.
QStringList dump(Store& store, int type)
{
    // az and azonosito are left out on purpose. fillItems() numbers its items from type * 100 + 1
    // while an import gives out its own, so dumps of two catalogues could not be equal with them.
    // A column added here is compared in both round trips.
    static const char* const cols[] = {
        "sorszam",    "szerzo",       "cim",           "kiadas",     "kolcsonadva", "datum",
        "polcon",     "prgkod",       "kotetszam",     "hossz",      "tartalom",    "szoveg",
        "lista",      "isbn",         "alcim",         "szerkeszto", "ar",          "kiado_nev",
        "polc_nev",   "targykor_nev", "prgtipus_nev",  "mufaj_nev",  "minoseg_nev", "sorozat_nev",
        "dat_selejt", "torolve",      "dat_beszerzes", "szakjel",    "dat_kiadva",  "dat_visszakell",
        "dat_vissza"};
    QStringList select;
    // NULL and the empty text count as equal, since a delimited file has no way to tell them
    // apart.
    for (const char* c : cols)
        select << QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(c));
    Statement s(store, QStringLiteral("SELECT %1 FROM konyv WHERE tipus = ?1 ORDER BY sorszam")
                           .arg(select.join(QLatin1Char(','))));
    s.bind(1, type);
    QStringList out;
    while (s.step()) {
        QStringList cells;
        for (int i = 0; i < s.columnCount(); ++i)
            cells << s.rawValue(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Items of a type with every kind of value; `rich` texts hold separators and both
// qualifiers, the others none of them.
void fillItems(TestCatalogue& c, int type, bool rich)
{
    // The rich text holds all four separators (semicolon, bar, comma, tab) and both quote signs,
    // so it survives only with a qualifier around it. The other text starts with a quoted word,
    // which a reader must not take for a qualified cell.
    const QString odd =
        rich ? QStringLiteral("Tom \"Ő\" és 'Ű'; a|b, c\td") : QStringLiteral("\"Idézet\" elején ő");
    const QStringList authors = {QStringLiteral("Őrült Űrhajós"), odd, QString()};
    for (int i = 0; i < 3; ++i) {
        // Keys of different types cannot meet: type 3 gets 301 to 303, type 8 gets 801 to 803.
        const int az = type * 100 + i + 1;
        Statement s(
            c.store,
            QStringLiteral(
                "INSERT INTO konyv (az, tipus, sorszam, azonosito, szerzo, cim, kiadas, datum, polcon, "
                "kotetszam, hossz, tartalom, isbn, ar, kiado_nev, mufaj_nev, polc_nev, dat_beszerzes, "
                "szakjel, prgtipus_nev, minoseg_nev, targykor_nev, sorozat_nev, alcim) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
                "?18, ?19, ?20, ?21, ?22, ?23, ?24)"));
        s.bind(1, az);
        s.bind(2, type);
        s.bind(3, i + 1);
        s.bind(4, QString::number(az));
        // The third author is bound as NULL, and some other columns are left NULL or empty in one
        // item or another, so that missing values make the round trip as well.
        s.bind(5, authors.at(i).isEmpty() ? QVariant() : QVariant(authors.at(i)));
        s.bind(6, QStringLiteral("Cím %1 ű").arg(i));
        s.bind(7, 1990 + i);
        s.bind(8, QDate(2020, 3, 5 + i));
        s.bind(9, i != 1);
        s.bind(10, i + 1);
        s.bind(11, QStringLiteral("%1 perc").arg(60 + i));
        s.bind(12, i == 0 ? QVariant() : QVariant(QStringLiteral("Tartalom ő")));
        s.bind(13, QStringLiteral("963-11-%1").arg(i));
        s.bind(14, i == 2 && rich ? 12.5 : 3000.0); // a decimal comma needs a qualifier beside ","
        // Two different publishers over three items, a number commandLine() expects to find in the
        // dry run. The names go straight into the item's own columns; this code adds no rows to
        // the lookup tables.
        s.bind(15, i == 0 ? QStringLiteral("Móra") : QStringLiteral("Európa"));
        s.bind(16, QStringLiteral("Regény"));
        s.bind(17, i == 1 ? QVariant() : QVariant(QStringLiteral("A polc")));
        s.bind(18, QDate(2019, 12, 31));
        s.bind(19, i == 1 ? QStringLiteral("894") : QString());
        s.bind(20, QStringLiteral("magyar"));
        s.bind(21, QStringLiteral("jó"));
        s.bind(22, QStringLiteral("Irodalom"));
        s.bind(23, QString());
        s.bind(24, i == 2 ? QStringLiteral("Alcím ű") : QString());
        s.step();
    }
}

// The way every file takes through the import: open the source, match its header to the fields of
// the type, then import. A header that does not match is not checked here, so the refusal reaches
// the caller as a StoreError. With the default read options the encoding, separator and qualifier
// are left to be found from the file.
ImportSummary importFile(Store& store, int type, const QString& path, const DelimitedReadOptions& read = {},
                         bool dryRun = false, bool skipBad = false)
{
    // The source is owned here and has to outlive ImportItems(), which is given only a reference
    // to it.
    const std::unique_ptr<ImportSource> src = OpenImportSource(path, read);
    const ImportMapping m = MapImportHeader(store, type, src->header());
    ImportOptions o;
    o.type = type;
    o.dryRun = dryRun;
    o.skipBad = skipBad;
    return ImportItems(store, *src, m, o);
}

// A delimited text of a header and `rows` generated rows, in UTF-8.
bool writeRows(const QString& path, const QByteArray& header, int rows, const std::function<QString(int)>& row)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The header goes out as the bytes it is handed, so callers give it in UTF-8 like the rows.
    // The file is closed when the function returns, so the caller can read it right away.
    f.write(header + "\r\n");
    for (int i = 0; i < rows; ++i)
        f.write((row(i) + QStringLiteral("\r\n")).toUtf8());
    return true;
}

} // namespace

class TestImportCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Keeps the user's own settings and data out of the tests, as Qt then names its test folders
    // for the standard ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void encodingDetected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        // The letters ő and ű decide the case: in code page 1250 they are the bytes F5 and FB,
        // which never occur in valid UTF-8, so the same text in the two encodings cannot be
        // confused.
        const QString text = QStringLiteral("Szerző;Cím\r\nŐrült;Űr\r\n");
        QTest::newRow("utf-8") << text.toUtf8() << int(TextEncoding::Utf8);
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                                   << int(TextEncoding::Utf8Bom);
        QTest::newRow("1250") << cp1250(text) << int(TextEncoding::Cp1250);
        // Plain ASCII bytes are the same in both encodings, and the expected answer is UTF-8.
        QTest::newRow("ascii") << QByteArray("a;b\r\n") << int(TextEncoding::Utf8);
    }
    void encodingDetected()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QCOMPARE(int(DetectEncoding(bytes)), encoding);
        const DelimitedSource src(bytes, {});
        // The ASCII sample is a header of five bytes without a data row, so it is left out here.
        // The other three must give the same row whatever their encoding.
        if (bytes.size() > 10)
            QCOMPARE(rowsOf(src), QStringList{QStringLiteral("2:Őrült/Űr")});
    }

    void cellsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        // No sample names its separator or qualifier, so the reader has to find both from the
        // text. A separator at the end of the line, as the program's own export writes it, must
        // not add a third column.
        QTest::newRow("semicolon, our trailing separator") << "\"a\";\"b\";\r\n\"1\";\"x\"\"y\";\r\n"
                                                           << QStringList{"2:1/x\"y"};
        // In the last line the second cell is really empty and is kept, while the tab that closes
        // the line adds nothing.
        QTest::newRow("tab, none") << "a\tb\t\r\n1\t2\t\r\n3\t\t\r\n" << QStringList{"2:1/2", "3:3/"};
        QTest::newRow("comma, apostrophe") << "'a','b',\r\n'it''s','x,y',\r\n" << QStringList{"2:it's/x,y"};
        QTest::newRow("pipe") << "a|b\n1|2\n" << QStringList{"2:1/2"};
        QTest::newRow("multi-line cell") << "a;b\r\n\"one\r\ntwo\";x\r\nlast;y\r\n"
                                         << QStringList{"2:one\r\ntwo/x", "4:last/y"};
        // The closing quote is followed by more text instead of a separator, so the quotes belong
        // to the content and are kept.
        QTest::newRow("a quote that only starts the cell") << "a;b\n\"Idézet\" elején;x\n"
                                                           << QStringList{"2:\"Idézet\" elején/x"};
        QTest::newRow("blank lines left out") << "a;b\n\n1;2\n\n" << QStringList{"3:1/2"};
        QTest::newRow("no line end at the end") << "a;b\n1;2" << QStringList{"2:1/2"};
    }
    void cellsRead()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        const DelimitedSource src(text.toUtf8(), {});
        QCOMPARE(src.header(), (QStringList{"a", "b"}));
        QCOMPARE(rowsOf(src), rows);
        // The count must agree with the rows handed out, so blank lines and line breaks inside
        // cells must not be counted.
        QCOMPARE(src.rowCount(), rows.size());
    }

    void valuesRead_data()
    {
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value"); // invalid: refused
        using T = FieldType;
        QTest::newRow("yyyy.mm.dd") << QVariant("2021.03.04") << int(T::Date) << QVariant(QDate(2021, 3, 4));
        QTest::newRow("yyyy-mm-dd") << QVariant("2021-03-04") << int(T::Date) << QVariant(QDate(2021, 3, 4));
        QTest::newRow("dd.mm.yyyy") << QVariant("04.03.2021") << int(T::Date) << QVariant(QDate(2021, 3, 4));
        QTest::newRow("date, dot at the end")
            << QVariant("2021.03.04.") << int(T::Date) << QVariant(QDate(2021, 3, 4));
        // A workbook stores a date as a number of days, with day 0 on 30 December 1899. 44197 is 1
        // January 2021, and 62 days later, 44259, is 4 March.
        QTest::newRow("serial") << QVariant(44259.0) << int(T::Date) << QVariant(QDate(2021, 3, 4));
        // The form is right but the day does not exist, and it must be refused, not rolled over
        // into March.
        QTest::newRow("bad date") << QVariant("2021.02.30") << int(T::Date) << QVariant();
        QTest::newRow("words for a date") << QVariant("tegnap") << int(T::Date) << QVariant();
        QTest::newRow("decimal comma") << QVariant("12,5") << int(T::Float) << QVariant(12.5);
        QTest::newRow("decimal point") << QVariant("3000.25") << int(T::Float) << QVariant(3000.25);
        QTest::newRow("thousands spaced") << QVariant("3 000") << int(T::Float) << QVariant(3000.0);
        QTest::newRow("integer") << QVariant(" 1998 ") << int(T::Int) << QVariant(1998);
        // Workbook numbers arrive as doubles, so a whole one has to pass for an integer, while the
        // fraction in the next row is refused and not rounded.
        QTest::newRow("workbook integer") << QVariant(1998.0) << int(T::Int) << QVariant(1998);
        QTest::newRow("fraction for an integer") << QVariant("2,5") << int(T::Int) << QVariant();
        QTest::newRow("Igen") << QVariant("Igen") << int(T::Boolean) << QVariant(true);
        QTest::newRow("nem") << QVariant("nem") << int(T::Boolean) << QVariant(false);
        QTest::newRow("True") << QVariant("True") << int(T::Boolean) << QVariant(true);
        QTest::newRow("False") << QVariant("False") << int(T::Boolean) << QVariant(false);
        QTest::newRow("workbook truth") << QVariant(true) << int(T::Boolean) << QVariant(true);
        QTest::newRow("maybe") << QVariant("talán") << int(T::Boolean) << QVariant();
        // The text of a whole number must have no decimals and no exponent, or a numeric code kept
        // in a workbook would change on the way in.
        QTest::newRow("workbook number as text")
            << QVariant(9789631.0) << int(T::Char) << QVariant("9789631");
    }
    void valuesRead()
    {
        QFETCH(QVariant, cell);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QString error;
        const QVariant v = ImportCellValue(cell, FieldType(type), &error);
        if (!value.isValid()) {
            // For a refused cell only the message counts; the value that comes with it is not
            // looked at.
            QVERIFY(!error.isEmpty());
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(v, value);
    }

    // What our own delimited export writes comes back in unchanged, in every form it offers.
    void delimitedRoundTrip_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("qualifier");
        QTest::addColumn<bool>("names");
        // First all nine types with the first separator and qualifier, then books with each of the
        // 4 x 3 pairs, where separator 2 also switches the header to field names. The last row
        // tries field names on another type.
        for (int type = 1; type <= 9; ++type)
            QTest::addRow("type %d", type) << type << 0 << 0 << false;
        for (int sep = 0; sep < 4; ++sep)
            for (int q = 0; q < 3; ++q)
                QTest::addRow("books, separator %d, qualifier %d", sep, q) << 1 << sep << q << (sep == 2);
        QTest::newRow("DVD, field names, tab, none") << 8 << 1 << 2 << true;
    }
    void delimitedRoundTrip()
    {
        QFETCH(int, type);
        QFETCH(int, separator);
        QFETCH(int, qualifier);
        QFETCH(bool, names);
        TestCatalogue from, to;
        // With qualifier 2, none, a cell holding a separator could not be read back as one cell,
        // so the plain texts are used.
        fillItems(from, type, qualifier != 2);
        Query q(&from.store);
        views::openShownView(q, type, QString(), QString());
        DelimitedOptions opt;
        opt.separator = SeparatorOption(separator);
        opt.qualifier = QualifierOption(qualifier);
        opt.fieldNames = names;
        const QString path = from.dir.filePath(QStringLiteral("ki.csv"));
        DelimitedLines(q, {}, opt).write(path);

        // The separator and qualifier used for writing are not passed on: the import has to
        // recognise them in the file.
        const ImportSummary s = importFile(to.store, type, path);
        QVERIFY(s.refused.isEmpty());
        QVERIFY(s.written);
        QCOMPARE(s.items, 3);
        QCOMPARE(dump(to.store, type), dump(from.store, type));
    }

    void workbookRoundTrip_data()
    {
        QTest::addColumn<int>("type");
        for (int type = 1; type <= 9; ++type)
            QTest::addRow("type %d", type) << type;
    }
    void workbookRoundTrip()
    {
        QFETCH(int, type);
        TestCatalogue from, to;
        // Always the rich texts, because a workbook keeps each cell apart and needs no separators.
        fillItems(from, type, true);
        // The second item gets a text of two lines with CR and LF between them, for type 3 the
        // item 302, so that a line break inside a workbook cell has to come back as it was.
        from.store.exec(
            QStringLiteral("UPDATE konyv SET tartalom = 'első sor' || char(13, 10) || 'második ű' "
                           "WHERE az = %1")
                .arg(type * 100 + 2));
        Query q(&from.store);
        views::openShownView(q, type, QString(), QString());
        const QString path = from.dir.filePath(QStringLiteral("ki.xlsx"));
        WriteWorkbook(q, {}, path);
        const ImportSummary s = importFile(to.store, type, path);
        QVERIFY(s.refused.isEmpty());
        QCOMPARE(s.items, 3);
        QCOMPARE(dump(to.store, type), dump(from.store, type));
    }

    // Files that cannot be taken: nothing is written, and the user learns why.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message"); // the whole file refused with this, or
        QTest::addColumn<int>("line");        // the first refused row's line
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "üres" << 0 << QString();
        QTest::newRow("only a line end") << QByteArray("\r\n") << "üres" << 0 << QString();
        // The length is given because the bytes include zeros, at the first of which a plain
        // literal would end.
        QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\x01\x02", 8) << "bináris" << 0 << QString();
        QTest::newRow("unknown header")
            << QByteArray("Cím;Kedvenc\r\nA;B\r\n") << "Ismeretlen oszlop: „Kedvenc”" << 0 << QString();
        // The grid's title and the field's own name both lead to cim, so the file would fill one
        // field twice.
        QTest::newRow("two columns for one field")
            << QByteArray("Cím;cim\r\nA;B\r\n") << "ugyanazt a mezőt" << 0 << QString();
        QTest::newRow("ragged, more")
            << QByteArray("Cím;Szerző\r\nA;B\r\nC;D;E\r\n") << QString() << 3 << "3 mező van benne";
        QTest::newRow("ragged, fewer")
            << QByteArray("Cím;Szerző\r\nA;B\r\nC\r\n") << QString() << 3 << "csak 1 mező";
        QTest::newRow("bad date") << QByteArray("Cím;Dátum\r\nA;2020.01.01\r\nB;2020.13.01\r\n") << QString()
                                  << 3 << "hibás dátum";
        QTest::newRow("bad number") << QByteArray("Cím;Kiadás\r\n\"A\r\nB\";sok\r\nC;1999\r\n") << QString()
                                    << 2 << "nem egész szám";
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(QString, reason);
        TestCatalogue c;
        const QString path = c.dir.filePath(QStringLiteral("be.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Taken before the import so that a refused file can be shown to have left neither items
        // nor publishers behind.
        const QStringList before = dump(c.store, 1);
        const int lookups = c.count(QStringLiteral("kiado"));
        if (!message.isEmpty()) {
            try {
                importFile(c.store, 1, path);
                // Reached only when no exception came. QFAIL records the failure and leaves the
                // test function.
                QFAIL("not refused");
            } catch (const StoreError& e) {
                QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            }
        } else {
            // One bad row is enough to keep the good ones out as well: without the skip option the
            // import takes the whole file or nothing.
            const ImportSummary s = importFile(c.store, 1, path);
            QVERIFY(!s.written);
            QCOMPARE(s.refused.first().line, line);
            QVERIFY2(s.refused.first().reason.contains(reason), qPrintable(s.refused.first().reason));
            // The good rows go in only when asked for.
            const ImportSummary skipped = importFile(c.store, 1, path, {}, false, true);
            QVERIFY(skipped.written);
            // The catalogue had no items before, so equal numbers also show that the refused run
            // above left none.
            QCOMPARE(c.count(QStringLiteral("konyv")), skipped.items);
            // This time rows were written on purpose, so the checks for an unchanged catalogue
            // below hold only for files refused as a whole.
            return;
        }
        QCOMPARE(dump(c.store, 1), before);
        QCOMPARE(c.count(QStringLiteral("kiado")), lookups);
        QVERIFY(!c.store.inTransaction());
    }

    // Lookup names resolve as the editor's OK resolves them; a dry run tells what would be
    // added and changes nothing.
    void lookupsAndDryRun()
    {
        TestCatalogue c;
        // The last argument is the scope. An import of type 1 must find this row, but not the
        // publisher added next under scope 3, even though the name is the same.
        const int mora = c.addLookup(QStringLiteral("kiado"), QStringLiteral("Móra"), 1);
        c.addLookup(QStringLiteral("kiado"), QStringLiteral("Magvető"), 3); // another scope
        // Running number 5 on the only item, so the imported ones must continue with 6.
        c.addItem(1, 1, QStringLiteral("Régi"), QString(), 5);
        const QString path = c.dir.filePath(QStringLiteral("be.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(
                    "Cím;Kiadó;Műfaj;Ár;Polcon\r\nEgy;MÓRA;regény;1,5;Nem\r\nKettő;magvető;Regény;;Igen\r\n"
                    "Három;Magvető;;;\r\n")
                    .toUtf8());
        f.close();
        const int kiadoRows = c.count(QStringLiteral("kiado"));
        const ImportSummary dry = importFile(c.store, 1, path, {}, true);
        QVERIFY(!dry.written);
        QCOMPARE(dry.items, 3);
        // MÓRA finds the stored Móra whatever its capitals, magvető is new in this scope, and the
        // Magvető of the third row counts as the same name as the second's, so one row is to be
        // added.
        QCOMPARE(dry.newLookupRows.value(QStringLiteral("kiado")), 1); // "magvető" in scope 1
        QCOMPARE(dry.newLookupRows.value(QStringLiteral("mufaj")), 2); // "regény", ""
        QCOMPARE(c.count(QStringLiteral("konyv")), 1);
        QCOMPARE(c.count(QStringLiteral("kiado")), kiadoRows);

        // The same file again, now for real. As the dry run left nothing, the results below come
        // from this run alone.
        const ImportSummary s = importFile(c.store, 1, path);
        QVERIFY(s.written);
        Statement q(c.store,
                    QStringLiteral("SELECT sorszam, kiado, kiado_nev, mufaj_nev, ar, polcon, azonosito "
                                   "FROM konyv WHERE az > 1 ORDER BY az"));
        QVERIFY(q.step());
        // Rows come back in the order of az, which follows the order of the file.
        QCOMPARE(q.value(0).toInt(), 6); // after the type's highest running number
        QCOMPARE(q.value(1).toInt(), mora);
        QCOMPARE(q.value(2).toString(), QStringLiteral("Móra")); // the stored capitals win
        QCOMPARE(q.value(3).toString(), QStringLiteral("regény"));
        QCOMPARE(q.value(4).toDouble(), 1.5);
        QCOMPARE(q.value(5).toBool(), false);
        const QString firstInventory = q.value(6).toString();
        QVERIFY(q.step());
        QCOMPARE(q.value(0).toInt(), 7);
        QCOMPARE(q.value(2).toString(), QStringLiteral("magvető"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("regény")); // the row added by the first item
        QCOMPARE(q.value(5).toBool(), true);
        // Each new item gets an inventory number of its own although the file has no column for
        // it.
        QVERIFY(q.value(6).toString() != firstInventory);
        QVERIFY(q.step());
        QCOMPARE(q.value(2).toString(), QStringLiteral("magvető")); // as the row added for the second
        QCOMPARE(q.value(5).toBool(), true);                        // empty: the new item's default
        QCOMPARE(s.firstAz, 2);
    }

    // A mask gives the inventory numbers, the stored counter moves past them.
    void inventoryNumbers()
    {
        TestCatalogue c;
        // The table is emptied first so that the row added next, with its counter and mask, is the
        // only one there.
        c.store.exec(QStringLiteral("DELETE FROM beallit"));
        c.store.exec(QStringLiteral("INSERT INTO beallit (leltszam, leltszammaszk) VALUES (7, 'K-00000')"));
        // Holds a number the counter would reach on its second step, so the import has to notice
        // it and pass over it.
        c.store.exec(
            QStringLiteral("INSERT INTO konyv (az, tipus, sorszam, azonosito) VALUES (1, 2, 1, 'K-00008')"));
        const QString path = c.dir.filePath(QStringLiteral("be.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Program neve\r\nA\r\nB\r\n");
        f.close();
        QVERIFY(importFile(c.store, 2, path).written);
        Statement q(c.store, QStringLiteral("SELECT azonosito, sorszam FROM konyv WHERE az > 1 ORDER BY az"));
        QVERIFY(q.step());
        QCOMPARE(q.value(0).toString(), QStringLiteral("K-00007"));
        QCOMPARE(q.value(1).toInt(), 2);
        QVERIFY(q.step());
        QCOMPARE(q.value(0).toString(), QStringLiteral("K-00009")); // K-00008 is taken
        Statement b(c.store, QStringLiteral("SELECT leltszam FROM beallit"));
        QVERIFY(b.step());
        // The counter started at 7: the first item took 7, 8 was in use, the second item took 9,
        // so the next free number is 10.
        QCOMPARE(b.value(0).toInt(), 10);
    }

    // Other headers through the map; a column mapped to nothing is left out.
    void userMap()
    {
        TestCatalogue c;
        QString error;
        // The right side of a pair may be a field name, as in szerzo, or a title from the grid, as
        // in Cím; with nothing there the column is left out.
        const QHash<QString, QString> map =
            ParseColumnMap(QStringLiteral("Író=szerzo, Megjegyzés=, Könyvcím=Cím"), &error);
        QVERIFY(error.isEmpty());
        // The file writes író in small letters while the map says Író, so headers are matched
        // whatever their capitals.
        const ImportMapping m = MapImportHeader(
            c.store, 1, {QStringLiteral("író"), QStringLiteral("Megjegyzés"), QStringLiteral("Könyvcím")},
            map);
        QVERIFY(m.problems.isEmpty());
        QCOMPARE(m.columns.at(0).field, QStringLiteral("szerzo"));
        // The skipped column keeps its place with an empty field name, so that the columns after
        // it still line up with the cells of a row.
        QVERIFY(m.columns.at(1).field.isEmpty());
        QCOMPARE(m.columns.at(2).field, QStringLiteral("cim"));
        // Without an equals sign there is no pair to read, and the reason comes back through the
        // error text.
        ParseColumnMap(QStringLiteral("semmi"), &error);
        QVERIFY(!error.isEmpty());
        // The grid's own titles of a type name its fields too.
        const ImportMapping cd =
            MapImportHeader(c.store, 3, {QStringLiteral("Előadó"), QStringLiteral("Album címe")});
        QVERIFY(cd.problems.isEmpty());
        QCOMPARE(cd.columns.at(0).field, QStringLiteral("szerzo"));
        QCOMPARE(cd.columns.at(1).field, QStringLiteral("cim"));
    }

    // "tekavo export --csv" then "tekavo import" into an empty catalogue lists the same rows;
    // a dry run changes nothing, refused rows stop the import unless --skip-bad.
    void commandLine()
    {
        TestCatalogue from;
        fillItems(from, 3, true);
        TekavoCli cli;
        const QString csv = from.dir.filePath(QStringLiteral("ki.csv"));
        // The apostrophe is both the qualifier and a character inside one of the rich texts, so
        // this file comes back unchanged only if it is doubled inside cells.
        QCOMPARE(cli.run({"--db", from.location, "export", "--type", "3", "--csv", csv, "--qualifier", "'"}),
                 0);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Data"));
        QCOMPARE(cli.run({"--db", db, "init"}), 0);
        QCOMPARE(cli.run({"--db", db, "import", "--type", "3", csv, "--dry-run"}), 0);
        QVERIFY(QString::fromUtf8(cli.out).contains(QStringLiteral("Felvehető tételek: 3")));
        // Three items, but only two different publishers, Móra and Európa.
        QVERIFY(QString::fromUtf8(cli.out).contains(QStringLiteral("Új sor a(z) kiado táblában: 2")));
        QCOMPARE(cli.run({"--db", db, "list", "--type", "3"}), 0);
        // The listing without items, kept so that the comparison further down cannot succeed on
        // two empty lists.
        const QByteArray empty = cli.out;
        QCOMPARE(cli.run({"--db", db, "import", "--type", "3", csv}), 0);
        QCOMPARE(cli.run({"--db", db, "list", "--type", "3"}), 0);
        const QByteArray imported = cli.out;
        QVERIFY(imported != empty);
        QCOMPARE(cli.run({"--db", from.location, "list", "--type", "3"}), 0);
        QCOMPARE(imported, cli.out);

        const QString bad = dir.filePath(QStringLiteral("rossz.csv"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Író;Cím;Dátum\r\nA;B;2020.01.01\r\nC;D;tegnap\r\n");
        f.close();
        QCOMPARE(cli.run({"--db", db, "import", "--type", "1", bad}), 1); // "Író" is no field
        QVERIFY(cli.err.contains("Ismeretlen oszlop"));
        QCOMPARE(cli.run({"--db", db, "import", "--type", "1", bad, "--map", "Író=szerzo"}), 1);
        QVERIFY(cli.out.contains("(3. sor)"));
        QCOMPARE(cli.run({"--db", db, "import", "--type", "1", bad, "--map", "Író=szerzo", "--skip-bad"}), 0);
        QCOMPARE(cli.run({"--db", db, "sql", "SELECT szerzo FROM konyv WHERE tipus = 1"}), 0);
        // A single A shows two things: the bad row was left out, and the two failed imports before
        // had written nothing, or A would be listed more than once.
        QCOMPARE(cli.out, QByteArray("szerzo\nA\n"));
        // A type outside the known ones is a wrong call, told apart from a refused file (1) by the
        // customary usage code 64.
        QCOMPARE(cli.run({"--db", db, "import", "--type", "12", bad}), 64);
    }

    // A file larger than the catalogue is written without the item table's reading indexes,
    // which are made again before the commit: afterwards (written, refused or dry run) the
    // same indexes are there, and a search through them finds the new rows.
    void largeImportKeepsIndexes_data()
    {
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<bool>("badRow");
        QTest::newRow("written") << false << false;
        QTest::newRow("refused row") << false << true;
        QTest::newRow("dry run") << true << false;
    }
    void largeImportKeepsIndexes()
    {
        TEKAVO_FOLDER_ONLY("the catalogue file's own index list and integrity check");
        QFETCH(bool, dryRun);
        QFETCH(bool, badRow);
        TestCatalogue c;
        c.addItem(1, 1, QStringLiteral("Régi"), QStringLiteral("Író"), 1);
        // Each index is listed with the statement that made it, so one built again over other
        // columns would be noticed. SQLite stores no statement for the indexes it makes itself,
        // and joining NULL to the name would lose the whole entry, hence the COALESCE.
        auto indexes = [&] {
            QStringList out;
            Statement q(c.store, QStringLiteral("SELECT name || ':' || COALESCE(sql, '') FROM sqlite_master "
                                                "WHERE type = 'index' AND tbl_name = 'konyv' ORDER BY name"));
            while (q.step())
                out << q.value(0).toString();
            return out;
        };
        const QStringList before = indexes();
        // Guards against comparing two empty lists, which would always agree.
        QVERIFY(before.size() > 5);
        const QString path = c.dir.filePath(QStringLiteral("sok.csv"));
        // 1500 rows against a catalogue of one item. The bad value sits in row 1400, so the
        // refusal comes late in the file.
        QVERIFY(writeRows(path, "Szerző;Cím;Kiadás", 1500, [&](int i) {
            return QStringLiteral("Szerző %1;Cím %2 ő;%3")
                .arg(i % 97)
                .arg(i)
                .arg(badRow && i == 1400 ? QStringLiteral("sok") : QString::number(1900 + i % 100));
        }));
        const ImportSummary s = importFile(c.store, 1, path, {}, dryRun);
        QCOMPARE(s.written, !dryRun && !badRow);
        QCOMPARE(indexes(), before);
        // The one item that was there, plus all 1500 rows or none of them.
        QCOMPARE(c.count(QStringLiteral("konyv")), s.written ? 1501 : 1);
        // SQLite's check also compares the indexes with the table, so an index that lacks a row is
        // found here.
        Statement check(c.store, QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.step());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        // INDEXED BY makes the statement fail if this index is missing or cannot be used, where
        // SQLite would otherwise quietly scan the table.
        Statement found(c.store, QStringLiteral("SELECT COUNT(*) FROM konyv INDEXED BY konyv_idx_szerzo "
                                                "WHERE szerzo = 'Szerző 5'"));
        QVERIFY(found.step());
        // The author's number is i % 97, so 5 turns up at i = 5, 102 and so on to 1460, which is
        // 16 times below 1500.
        QCOMPARE(found.int64(0), s.written ? 16 : 0);
    }

    // "tekavo import" killed at any moment (SIGKILL, a fixed seed) leaves the catalogue as
    // it was, sound and with its indexes; a run after it imports every row.
    void killedImportLeavesTheCatalogue()
    {
        TEKAVO_FOLDER_ONLY("a folder's catalogue file, copied and checked by SQLite");
        TestCatalogue c;
        c.addItem(1, 1, QStringLiteral("Régi"), QStringLiteral("Író"), 1);
        // Closed so that the file can be copied whole and the program's own processes have the
        // catalogue to themselves.
        c.store.close();
        const QString path = c.dir.filePath(QStringLiteral("sok.csv"));
        QVERIFY(writeRows(path, "Szerző;Cím;Kiadó;Kiadás", 20000, [](int i) {
            return QStringLiteral("Szerző %1;Cím %2 ű;Kiadó %3;%4").arg(i % 911).arg(i).arg(i % 37).arg(1900 + i % 100);
        }));
        // Gives the number of items, or -1 when SQLite's check does not answer ok. Opening and
        // reading here is also what makes SQLite roll back the journal of a killed run, so the
        // state seen is the one after recovery. The store is gone on return and does not stand in
        // the way of the next run.
        auto state = [&](QString* indexes) {
            Store s;
            s.open(c.folder);
            Statement check(s, QStringLiteral("PRAGMA integrity_check"));
            if (!check.step() || check.value(0).toString() != QLatin1String("ok"))
                return -1;
            // The names are sorted in the inner query so that two calls give texts that can be
            // compared directly.
            Statement names(s, QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                              "WHERE type = 'index' AND tbl_name = 'konyv' ORDER BY name)"));
            *indexes = names.step() ? names.value(0).toString() : QString();
            Statement n(s, QStringLiteral("SELECT COUNT(*) FROM konyv"));
            return n.step() ? int(n.int64(0)) : -1;
        };
        QString indexesBefore;
        QCOMPARE(state(&indexesBefore), 1);
        const QStringList args = {"--db", c.folder, "import", "--type", "1", path};
        // An uninterrupted run on a copy sets the span the kills fall into.
        QElapsedTimer whole;
        whole.start();
        {
            QTemporaryDir copy;
            QVERIFY(QFile::copy(QDir(c.folder).filePath(catalogueFileName()),
                                copy.filePath(catalogueFileName())));
            // Run on a copy, because the catalogue itself must still hold its single item when the
            // killed rounds start.
            QProcess p;
            p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", copy.path(), "import", "--type", "1", path});
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
        }
        const int span = int(whole.elapsed());
        // The seed fixes the drawn sequence, but the delays scale with the measured span, so the
        // exact moment of a kill still depends on the machine.
        QRandomGenerator random(20261214);
        for (int round = 0; round < 6; ++round) {
            QProcess p;
            p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), args);
            QVERIFY(p.waitForStarted(10000));
            // At most nine tenths of the measured time: with a span of 1000 ms the wait is 0 to
            // 900 ms, so most kills should fall before the commit. The added one keeps the bound
            // above zero.
            QThread::msleep(random.bounded(span * 9 / 10 + 1));
            p.kill();
            // The process has to be really gone before its catalogue is opened again, or state()
            // could run into its locks.
            QVERIFY(p.waitForFinished(10000));
            QString indexes;
            const int items = state(&indexes);
            // All or nothing: the first item alone, or that item with the 20000 rows. Any number
            // between would mean that part of a transaction was kept.
            QVERIFY2(items == 1 || items == 20001, qPrintable(QStringLiteral("round %1: %2 items").arg(round).arg(items)));
            QCOMPARE(indexes, indexesBefore);
            if (items == 20001) {
                qInfo("round %d: the kill came after the commit (run %d ms)", round, span);
                // The rows are in now, so another run would start from 20001 items and the counts
                // expected below would no longer hold; the test ends here, passed.
                return;
            }
        }
        qInfo("6 killed runs left the catalogue as it was (run %d ms)", span);
        TekavoCli cli;
        // An uninterrupted run on the catalogue the kills were made on, which shows that they left
        // nothing that blocks a later import.
        QCOMPARE(cli.run(args), 0);
        QString indexes;
        QCOMPARE(state(&indexes), 20001);
        QCOMPARE(indexes, indexesBefore);
    }

    // A cancel on the way leaves nothing.
    void cancelLeavesNothing()
    {
        TestCatalogue c;
        const QString path = c.dir.filePath(QStringLiteral("be.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Cím;Kiadó\r\nA;Új kiadó\r\nB;x\r\nC;y\r\n");
        f.close();
        const std::unique_ptr<ImportSource> src = OpenImportSource(path);
        ImportOptions o;
        // Returning false asks the import to stop. That happens once two rows are reported done,
        // with the third still to come and a new publisher already met in the first.
        o.progress = [](int done, int) { return done < 2; };
        const ImportSummary s = ImportItems(c.store, *src, MapImportHeader(c.store, 1, src->header()), o);
        QVERIFY(s.cancelled);
        QVERIFY(!s.written);
        QCOMPARE(c.count(QStringLiteral("konyv")), 0);
        // The cancelled import must also have ended its transaction, or the next writer would be
        // caught inside it.
        QVERIFY(!c.store.inTransaction());
    }
};

// The import code needs no window, so the tests run without a display.
QTEST_GUILESS_MAIN(TestImportCore)
#include "test_importcore.moc"
