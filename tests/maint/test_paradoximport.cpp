// Import of a catalogue kept as Paradox tables. The tables are written here with
// pxlib's own writing functions from a short description of fields and rows.
#include "maint/core/maintenance.h"
#include "maint/core/paradoximport.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <clocale>

#include "tests/maint/paradoxfixture.h"

using namespace tekavo;

namespace {

// Hashes names and contents of the files directly in the folder, in name order so that two runs
// over the same folder agree. Because the name goes in before the bytes, a renamed, added or
// removed file changes the result as well as an edited one. Tests take it before and after an
// import to show that the source tables were left as they were; subfolders do not count.
QByteArray digest(const QString& folder)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    const QDir dir(folder);
    for (const QString& e : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(e));
        f.open(QIODevice::ReadOnly);
        h.addData(e.toUtf8());
        h.addData(f.readAll());
    }
    return h.result();
}

// Keeps what the import and upgrade would show the user.
struct Quiet : MaintenanceReporter
{
    // Errors pile up over calls while info keeps just the last message. A test that hands one
    // reporter to several operations can therefore check once at the end that none of them
    // complained.
    QStringList errors;
    QString info;
    void setStatus(const QString&) override {}
    void setProgressMax(int) override {}
    void stepProgress() override {}
    void showError(const QString& t) override { errors << t; }
    void showInfo(const QString& t) override { info = t; }
};

// Every file under a folder, with its size and time: what a run may not change.
QStringList treeState(const QString& folder)
{
    QStringList out;
    // Hidden entries and subfolders are listed too, so a journal or a temporary file left deep in
    // the tree shows up as a difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        // The path comes first in the line, which lets a caller drop the lines of one folder with
        // startsWith.
        out << QStringLiteral("%1 %2 %3")
                   .arg(fi.filePath())
                   .arg(fi.size())
                   .arg(fi.lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, and callers compare two of these lists with ==.
    out.sort();
    return out;
}

// Whether the folder holds a catalogue of today's shape with all `items` items.
bool isCurrentCatalogue(const QString& folder, int items, QString* why)
{
    // The result is false for an old shape, a wrong count or a StoreError, and why is filled in
    // just those cases. On true it is left untouched.
    try {
        Store store;
        store.open(folder);
        // Asked before the query below, which names sorszam: a catalogue without that field is
        // then reported as old-shaped and not as a failed statement.
        if (NeedsUpgrade(store)) {
            *why = QStringLiteral("old shape");
            return false;
        }
        // count(*) counts rows while count(sorszam) skips nulls, so both equal the expected number
        // only if no row was lost and each one got its number. With 3 items and one unnumbered the
        // pair would be 3 and 2.
        Statement q(store, QStringLiteral("SELECT count(*), count(sorszam) FROM konyv"));
        q.step();
        if (q.value(0).toInt() != items || q.value(1).toInt() != items) {
            *why = QStringLiteral("%1 items, %2 numbered").arg(q.value(0).toInt()).arg(q.value(1).toInt());
            return false;
        }
        return true;
    } catch (const StoreError& e) {
        *why = e.message();
        return false;
    }
}

// The offset of a .DB header's field descriptions (type, length), by its version byte.
int fieldInfoAt(const QByteArray& head)
{
    // The cast matters because char may be signed: a version byte of 0x80 or more would compare as
    // negative. The array must reach past offset 0x39. A caller adds 1 to get from the type byte
    // to the length byte of the first field.
    return quint8(head.at(0x39)) >= 5 ? 0x78 : 0x58;
}

} // namespace

// The tests mostly share one pattern: write Paradox tables into a "px" folder of a temporary
// directory, import them into a sibling folder that does not exist yet, then read the result
// through SQL or check that nothing was left. importParadoxCatalogue reports failure by throwing
// StoreError and, given no finishing callback, leaves the catalogue in its old shape.
// ImportParadoxCatalogue takes a reporter and ends with a current one. Some tests run the tekavo
// program itself to see exit codes, output and the effect of a kill.
class TestParadoxImport : public QObject
{
    Q_OBJECT

    QString longMemo() const
    {
        // The sentence is 42 characters long, so this gives 840. That is enough to push the memo
        // out of the record into konyv.MB, which the tests about the memo file depend on.
        return QString::fromUtf8("Hosszú jegyzet árvíztűrő tükörfúrógéppel. ").repeated(20);
    }

    // Writes two types and three items, in the given code page. Other tests rely on these counts
    // (3 items, 2 types) and on the item numbers 1, 5 and 9, which have gaps so that renumbering
    // would show. The second and third items leave fields empty, and the second has a false and
    // the third an empty logical, which have to stay distinct after the import.
    void writeCatalogue(const QString& folder, int codePage)
    {
        // The two tables differ in the case of name and extension, TIPUS.DB and konyv.db, so an
        // import that matched file names by exact case would miss one of them on a case-sensitive
        // file system.
        QVERIFY(writeParadox(QDir(folder).filePath("TIPUS.DB"), tipusFields, 1,
                             {{1, QString::fromUtf8("Könyv"), 1}, {2, QString::fromUtf8("Őszi zene ű"), 2}},
                             codePage));
        QVERIFY(
            writeParadox(QDir(folder).filePath("konyv.db"), konyvFields, 1,
                         {{1, 1, QString::fromUtf8("Szőke Ödön"), QString::fromUtf8("Árvíztűrő tükörfúrógép"),
                           7, QDate(1999, 12, 31), true, 1234.5, QString::fromUtf8("Móra"), longMemo()},
                          {5, 2, QString(), QString::fromUtf8("Rövid"), QVariant(), QDate(2024, 2, 29), false,
                           0.25, QString(), QString::fromUtf8("rövid jegyzet")},
                          {9, 1, QString::fromUtf8("Ű"), QString::fromUtf8("Üres mezők"), 3, QVariant(),
                           QVariant(), QVariant(), QString::fromUtf8("Ábel"), QVariant()}},
                         codePage));
    }

private slots:
    void roundTripKeepsEveryFieldType_data()
    {
        // Both pages contain ő and ű but at different byte values, so reading one table with the
        // other's page would garble the titles.
        QTest::addColumn<int>("codePage");
        QTest::newRow("cp1250") << 1250;
        QTest::newRow("cp852") << 852;
    }
    void roundTripKeepsEveryFieldType()
    {
        QFETCH(int, codePage);
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new");
        QDir().mkpath(from);
        writeCatalogue(from, codePage);
        // A table that belongs to no catalogue, without key fields. It must neither stop the
        // import nor appear in its results.
        QVERIFY(writeParadox(QDir(from).filePath("sajat.DB"), {{"x", pxfShort, 2}}, 0, {{1}}));
        QVERIFY(holdsParadoxCatalogue(from));
        QCOMPARE(paradoxItemCount(from), qint64(3));
        // Taken once the last source file is written; a later write by the test itself would look
        // like a change made by the import.
        const QByteArray before = digest(from);

        const QList<ParadoxTableResult> r = importParadoxCatalogue(from, to);
        QCOMPARE(r.size(), 2); // the unknown table is left alone
        for (const ParadoxTableResult& t : r)
            QCOMPARE(t.rowsRead, t.rowsWritten);
        QCOMPARE(digest(from), before);
        // The import builds under this temporary name and renames at the end, so after success it
        // has to be gone.
        QVERIFY(!QFile::exists(QDir(to).filePath("tekavo.db.import")));

        Store store;
        store.open(to);
        QCOMPARE(store.fieldNames("konyv").first(), QStringLiteral("az"));
        QCOMPARE(store.fieldNames("tipus"), (QStringList{"tipus", "tipus_nev", "altipus"}));
        QSqlQuery q(store.database());
        QVERIFY(q.exec("SELECT az, tipus, szerzo, cim, kiado, datum, polcon, ar, kiado_nev, lista FROM konyv "
                       "ORDER BY az"));
        // What the database should hold in its own terms: dates as ISO text, logicals as 1 or 0,
        // and empty Paradox fields as NULL, not as an empty string or zero.
        const QList<QVariantList> expected = {
            {1, 1, QString::fromUtf8("Szőke Ödön"), QString::fromUtf8("Árvíztűrő tükörfúrógép"), 7,
             "1999-12-31", 1, 1234.5, QString::fromUtf8("Móra"), longMemo()},
            {5, 2, QVariant(), QString::fromUtf8("Rövid"), QVariant(), "2024-02-29", 0, 0.25, QVariant(),
             QString::fromUtf8("rövid jegyzet")},
            {9, 1, QString::fromUtf8("Ű"), QString::fromUtf8("Üres mezők"), 3, QVariant(), QVariant(),
             QVariant(), QString::fromUtf8("Ábel"), QVariant()}};
        for (const QVariantList& row : expected) {
            QVERIFY(q.next());
            for (int i = 0; i < row.size(); ++i) {
                const QVariant got = q.value(i);
                // Nulls are checked apart because toString gives an empty string for both NULL and
                // "", so the comparison below could not tell them from each other.
                if (row[i].isNull())
                    QVERIFY2(got.isNull(), qPrintable(QString("field %1: %2").arg(i).arg(got.toString())));
                else
                    QCOMPARE(got.toString(), row[i].toString());
            }
        }
        // The loop proves the expected rows are there; this proves there are no further ones.
        QVERIFY(!q.next());
        QVERIFY(q.exec("SELECT tipus_nev FROM tipus ORDER BY tipus"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString::fromUtf8("Könyv"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString::fromUtf8("Őszi zene ű"));
    }

    // One field of each Paradox type, written in the table's code page and read back.
    void fieldTypesRoundTrip_data()
    {
        // value is what the fixture writes into the Paradox field, expected what SQL gives back.
        // They differ where the storage differs: a QDate returns as ISO text, a BCD string as a
        // double, a logical as 1 or 0.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        const QString accents = QString::fromUtf8("Árvíztűrő tükörfúrógép ŐŰ őű");
        // 21 characters repeated 250 times make 5250, one byte each in the code page.
        const QString big = QString::fromUtf8("Hosszú tartalom ő ű. ").repeated(250); // over 2k: own block
        QTest::newRow("alpha cp1250")
            << int(pxfAlpha) << 40 << 0 << 1250 << QVariant(accents) << QVariant(accents);
        QTest::newRow("alpha cp852") << int(pxfAlpha) << 40 << 0 << 852 << QVariant(accents)
                                     << QVariant(accents);
        QTest::newRow("date") << int(pxfDate) << 4 << 0 << 1250 << QVariant(QDate(2024, 2, 29))
                              << QVariant("2024-02-29");
        // The year has three digits, so the text must be padded to four: 0100-01-01. Without the
        // padding, dates would no longer sort as text.
        QTest::newRow("date, earliest")
            << int(pxfDate) << 4 << 0 << 1250 << QVariant(QDate(100, 1, 1)) << QVariant("0100-01-01");
        QTest::newRow("short") << int(pxfShort) << 2 << 0 << 1250 << QVariant(-32000) << QVariant(-32000);
        QTest::newRow("long") << int(pxfLong) << 4 << 0 << 1250 << QVariant(-123456) << QVariant(-123456);
        QTest::newRow("number") << int(pxfNumber) << 8 << 0 << 1250 << QVariant(-0.125) << QVariant(-0.125);
        // Zero is a value and must not be taken for an empty field; a NULL would fail the check
        // for a double in the test body.
        QTest::newRow("number, zero") << int(pxfNumber) << 8 << 0 << 1250 << QVariant(0.0) << QVariant(0.0);
        QTest::newRow("currency") << int(pxfCurrency) << 8 << 0 << 1250 << QVariant(1234.56)
                                  << QVariant(1234.56);
        // The fourth number of a BCD row is its count of decimals, here 2, and the value is handed
        // to the writer as text. The rows below vary the sign and the decimals, down to none.
        QTest::newRow("BCD") << int(pxfBCD) << 17 << 2 << 1250 << QVariant("1234.56") << QVariant(1234.56);
        QTest::newRow("BCD, negative")
            << int(pxfBCD) << 17 << 4 << 1250 << QVariant("-98765.4321") << QVariant(-98765.4321);
        QTest::newRow("BCD, no decimals")
            << int(pxfBCD) << 17 << 0 << 1250 << QVariant("42") << QVariant(42.0);
        QTest::newRow("BCD, zero") << int(pxfBCD) << 17 << 2 << 1250 << QVariant("0") << QVariant(0.0);
        QTest::newRow("logical, true") << int(pxfLogical) << 1 << 0 << 1250 << QVariant(true) << QVariant(1);
        QTest::newRow("logical, false")
            << int(pxfLogical) << 1 << 0 << 1250 << QVariant(false) << QVariant(0);
        // A memo field keeps the start of its text in the record, ahead of a 10-byte reference to
        // the .MB file. Length 30 leaves 20 bytes, and this text needs 7, so it stays in the
        // record.
        QTest::newRow("memo in the record")
            << int(pxfMemoBLOb) << 30 << 0 << 1250 << QVariant(QString::fromUtf8("rövid ő"))
            << QVariant(QString::fromUtf8("rövid ő"));
        // Length 11 leaves one byte in the record beside the reference, so the 280 characters have
        // to be fetched from the .MB file and decoded with the table's code page.
        QTest::newRow("memo in the .MB file")
            << int(pxfMemoBLOb) << 11 << 0 << 852 << QVariant(accents.repeated(10))
            << QVariant(accents.repeated(10));
        QTest::newRow("memo in a block of its own")
            << int(pxfMemoBLOb) << 11 << 0 << 1250 << QVariant(big) << QVariant(big);
        QTest::newRow("formatted memo") << int(pxfFmtMemoBLOb) << 20 << 0 << 1250
                                        << QVariant(accents.repeated(3)) << QVariant(accents.repeated(3));
    }
    void fieldTypesRoundTrip()
    {
        QFETCH(int, type);
        QFETCH(int, len);
        QFETCH(int, decimals);
        QFETCH(int, codePage);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new");
        QDir().mkpath(from);
        QVERIFY(writeParadox(QDir(from).filePath("tipus.db"), tipusFields, 1, {{1, "x", 1}}, codePage));
        // The value between two rows, one of them empty, so that a neighbour's bytes would show.
        QVERIFY(writeParadox(QDir(from).filePath("konyv.db"),
                             {{"az", pxfAutoInc, 4},
                              {"tipus", pxfShort, 2},
                              {"ertek", type, len, decimals},
                              {"cim", pxfAlpha, 10}},
                             1, {{1, 1, QVariant(), "a"}, {2, 1, value, "b"}, {3, 1, QVariant(), "c"}},
                             codePage));
        // Imported without a finishing callback, so ertek is read back just as the import stored
        // it.
        importParadoxCatalogue(from, to);
        Store store;
        store.open(to);
        QSqlQuery q(store.database());
        QVERIFY(q.exec("SELECT az, ertek, cim FROM konyv ORDER BY az"));
        QVERIFY(q.next());
        // The row before the value under test must be empty; a value read at the wrong record
        // offset would turn up here or in the third row.
        QVERIFY(q.value(1).isNull());
        QVERIFY(q.next());
        QCOMPARE(q.value(2).toString(), QStringLiteral("b"));
        const QVariant got = q.value(1);
        if (expected.typeId() == QMetaType::Double) {
            QCOMPARE(got.typeId(), QMetaType::Double);
            QCOMPARE(got.toDouble(), expected.toDouble());
        } else {
            // SQLite hands integers back as 64-bit values while the test data holds int, so the
            // comparison goes through text. The expected values here are not empty, so a NULL
            // fails too.
            QCOMPARE(got.toString(), expected.toString());
        }
        QVERIFY(q.next());
        QVERIFY(q.value(1).isNull());
        QCOMPARE(q.value(2).toString(), QStringLiteral("c"));
    }

    // A table written record by record by pxlib itself, over several data blocks,
    // reads the same as one laid out here.
    void tableWrittenByPxlibReadsBack()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new");
        QDir().mkpath(from);
        QVERIFY(writeParadox(QDir(from).filePath("tipus.db"), tipusFields, 1, {{1, "x", 1}}));
        pxdoc_t* doc = PX_new();
        // The lengths add up to 4 + 2 + 75 + 4 * 255 + 128 = 1229 bytes a record. The first three
        // fields start at offsets 0, 4 and 6, which the writing loop below uses as fixed numbers;
        // changing the order or the lengths here means changing them there.
        const QList<PxField> fields = {{"az", pxfAutoInc, 4},       {"tipus", pxfShort, 2},
                                       {"cim", pxfAlpha, 75},       {"szerzo", pxfAlpha, 255},
                                       {"tartalom", pxfAlpha, 255}, {"szoveg", pxfAlpha, 255},
                                       {"lista", pxfAlpha, 255},    {"alcim", pxfAlpha, 128}};
        // The array and the names come from the document's own allocator and are not freed here,
        // because PX_create_file hands them over to the document.
        auto* pf = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * fields.size(), "test"));
        for (int i = 0; i < fields.size(); ++i) {
            pf[i].px_fname = PX_strdup(doc, fields[i].name);
            pf[i].px_ftype = char(fields[i].type);
            pf[i].px_flen = fields[i].len;
            pf[i].px_fdc = 0;
        }
        QVERIFY(PX_create_file(doc, pf, int(fields.size()),
                               QFile::encodeName(QDir(from).filePath("konyv.db")), pxfFileTypIndexDB) == 0);
        // Set before the records are written, and equal to the page used for encoding the titles
        // below: pxlib stores the bytes it is given and does not convert them.
        PX_set_value(doc, "codepage", 1250);
        PX_set_value(doc, "numprimkeys", 1);
        QByteArray data(PX_get_recordsize(doc), '\0');
        // 40 records of 1229 bytes take 49160 bytes, more than the 32 KB that the largest Paradox
        // block can hold, so the reader has to follow the chain of blocks.
        const int rows = 40; // more than one data block holds
        for (int r = 0; r < rows; ++r) {
            // The buffer serves for all records, and zero bytes are how Paradox marks an empty
            // field, so the fields not set below read as empty.
            data.fill('\0');
            char* p = data.data();
            // The numbers run 1, 4, 7 up to 118. The gaps show whether the import keeps the stored
            // number or counts rows itself.
            PX_put_data_long(doc, p, 4, r * 3 + 1);
            PX_put_data_short(doc, p + 4, 2, 1);
            QByteArray title = inCodePage(QString::fromUtf8("Cím ő %1").arg(r), 1250);
            PX_put_data_alpha(doc, p + 6, 75, title.data());
            QVERIFY(PX_put_record(doc, data.data()) >= 0);
        }
        // Closed before the import opens the file, so that header and blocks are complete on disk.
        PX_close(doc);
        PX_delete(doc);

        const QList<ParadoxTableResult> r = importParadoxCatalogue(from, to);
        // The item table is expected first in the results: tipus has a single row here, so its
        // result in this place would give 1 and not 40.
        QCOMPARE(r.first().rowsWritten, qint64(rows));
        Store store;
        store.open(to);
        QSqlQuery q(store.database());
        QVERIFY(q.exec("SELECT az, cim FROM konyv ORDER BY az"));
        for (int i = 0; i < rows; ++i) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), i * 3 + 1);
            QCOMPARE(q.value(1).toString(), QString::fromUtf8("Cím ő %1").arg(i));
        }
        QVERIFY(!q.next());
    }

    // A BCD value does not depend on the locale the program runs under (a decimal comma),
    // however pxlib was built.
    void bcdIgnoresTheLocale()
    {
        // setlocale returns a pointer into storage that the next call may overwrite; the
        // QByteArray copies the name so that it can be restored later.
        const QByteArray before = setlocale(LC_NUMERIC, nullptr);
        // The calls do more than ask: the first one that succeeds puts the whole process under a
        // decimal comma for the writing and the import below. If neither locale is installed
        // nothing has changed, and the test can skip without restoring.
        if (!setlocale(LC_NUMERIC, "hu_HU.UTF-8") && !setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QSKIP("no locale with a decimal comma installed");
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new");
        QDir().mkpath(from);
        QVERIFY(writeParadox(QDir(from).filePath("tipus.db"), tipusFields, 1, {{1, "x", 1}}));
        QVERIFY(writeParadox(
            QDir(from).filePath("konyv.db"),
            {{"az", pxfAutoInc, 4}, {"tipus", pxfShort, 2}, {"cim", pxfAlpha, 10}, {"ar", pxfBCD, 17, 2}}, 1,
            {{1, 1, "x", "12.5"}}));
        // Under a decimal comma, strtod would stop at the point in "12.5" and yield 12, which the
        // comparison at the end would catch.
        importParadoxCatalogue(from, to);
        // Restored ahead of the read-back, so that the checks and the tests after this one run
        // under the usual locale.
        setlocale(LC_NUMERIC, before.constData());
        Store store;
        store.open(to);
        QSqlQuery q(store.database());
        QVERIFY(q.exec("SELECT ar FROM konyv"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 12.5);
    }

    void upgradeBringsImportToCurrentShape()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new");
        QDir().mkpath(from);
        writeCatalogue(from, 1250);
        // No finishing callback is passed, so the upgrade below starts from the old shape and does
        // the work itself.
        importParadoxCatalogue(from, to);
        Quiet reporter;
        {
            Store store;
            store.open(to);
            QVERIFY(UpgradeDatabase(store, reporter));
            QVERIFY2(reporter.errors.isEmpty(), qPrintable(reporter.errors.join('\n')));
            QVERIFY(store.fieldNames("konyv").contains("sorszam"));
            // None of the Paradox tables written here supplies beallit, yet an upgraded catalogue
            // must have it.
            QVERIFY(store.tables().contains("beallit", Qt::CaseInsensitive));
            QSqlQuery q(store.database());
            QVERIFY(q.exec("SELECT count(*), count(sorszam) FROM konyv"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 3);
            QCOMPARE(q.value(1).toInt(), 3);
            // The upgrade may rebuild konyv, so an item is looked up by its stored number to see
            // that number and title still belong together.
            QVERIFY(q.exec("SELECT cim FROM konyv WHERE az = 9"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QString::fromUtf8("Üres mezők"));
        }
    }

    // The oldest shape of konyv: no contents, no content list, no inventory
    // identifier, no name copies. The upgrade adds every field of today's
    // catalogue, keeps each row and fills what the old data allows.
    void upgradeBringsOldestShapeToCurrent()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new");
        QDir().mkpath(from);
        QVERIFY(writeParadox(QDir(from).filePath("tipus.DB"), tipusFields, 1,
                             {{1, QString::fromUtf8("Könyv"), 1}}));
        // Publisher names live in this table alone: konyv below has the kiado number but no
        // kiado_nev. The upgrade has to copy the name over by number, so 8 becomes Móra.
        QVERIFY(writeParadox(QDir(from).filePath("Kiado.DB"),
                             {{"kiado", pxfAutoInc, 4}, {"kiado_nev", pxfAlpha, 50}, {"tip", pxfShort, 2}}, 1,
                             {{3, QString::fromUtf8("Szépirodalmi"), 1}, {8, QString::fromUtf8("Móra"), 1}}));
        // The rows are written out of number order (7, 2, 40), and the last one has no author, no
        // year and a publisher 99 that Kiado does not contain.
        QVERIFY(writeParadox(
            QDir(from).filePath("KONYV.DB"),
            {{"az", pxfAutoInc, 4},
             {"tipus", pxfShort, 2},
             {"szerzo", pxfAlpha, 255},
             {"cim", pxfAlpha, 75},
             {"kiado", pxfLong, 4},
             {"kiadas", pxfLong, 4}},
            1,
            {{7, 1, QString::fromUtf8("Weöres Sándor"), QString::fromUtf8("Bóbita"), 8, 1955},
             {2, 1, QString::fromUtf8("Jókai Mór"), QString::fromUtf8("Az arany ember"), 3, 1872},
             {40, 1, QVariant(), QString::fromUtf8("Névtelen ű"), 99, QVariant()}}));
        importParadoxCatalogue(from, to);
        Quiet reporter;
        Store store;
        store.open(to);
        QVERIFY(UpgradeDatabase(store, reporter));
        QVERIFY2(reporter.errors.isEmpty(), qPrintable(reporter.errors.join('\n')));
        QCOMPARE(reporter.info, QStringLiteral("Verzióváltás kész"));
        const QStringList have = store.fieldNames("konyv");
        // Compared with the schema's own field list, so a field added to konyv later is covered
        // here without a change to the test.
        for (const FieldDef& f : schemaTable("konyv")->fields)
            QVERIFY2(have.contains(f.name), qPrintable(f.name));
        // Types are checked as well as names: az comes from a Paradox auto-increment field, while
        // tartalom and lista were absent from the table and are made by the upgrade.
        QCOMPARE(store.field("konyv", "az").type, FieldType::Int);
        QCOMPARE(store.field("konyv", "tartalom").type, FieldType::Char);
        QCOMPARE(store.field("konyv", "lista").type, FieldType::Char);

        QSqlQuery q(store.database());
        QVERIFY(
            q.exec("SELECT az, szerzo, cim, kiado, kiadas, sorszam, kiado_nev, torolve, ar, tartalom, lista "
                   "FROM konyv ORDER BY az"));
        // sorszam follows the order of az, not of the file: 2, 7 and 40 get 1, 2 and 3. Publisher
        // 99 has no match, so the number is kept and the name stays NULL. New fields are filled
        // where a default exists ('N' in torolve, 0 in ar) and stay NULL otherwise.
        const QList<QVariantList> expected = {
            {2, QString::fromUtf8("Jókai Mór"), QString::fromUtf8("Az arany ember"), 3, 1872, 1,
             QString::fromUtf8("Szépirodalmi"), "N", 0, QVariant(), QVariant()},
            {7, QString::fromUtf8("Weöres Sándor"), QString::fromUtf8("Bóbita"), 8, 1955, 2,
             QString::fromUtf8("Móra"), "N", 0, QVariant(), QVariant()},
            {40, QVariant(), QString::fromUtf8("Névtelen ű"), 99, QVariant(), 3, QVariant(), "N", 0,
             QVariant(), QVariant()}};
        for (const QVariantList& row : expected) {
            QVERIFY(q.next());
            for (int i = 0; i < row.size(); ++i) {
                if (row[i].isNull())
                    QVERIFY2(q.value(i).isNull(),
                             qPrintable(QString("field %1: %2").arg(i).arg(q.value(i).toString())));
                else
                    QCOMPARE(q.value(i).toString(), row[i].toString());
            }
        }
        QVERIFY(!q.next());

        // A second run finds nothing to do.
        const QStringList shape = store.fieldNames("konyv");
        QVERIFY(UpgradeDatabase(store, reporter));
        // Comparing the ordered list of names also catches a second run that adds a field twice or
        // moves one.
        QCOMPARE(store.fieldNames("konyv"), shape);
        QVERIFY(q.exec("SELECT count(*) FROM konyv"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
    }

    void unreadableTableStopsAndLeavesNothing_data()
    {
        // damage picks the branch in the test body; expected is a piece of the message that tells
        // this reason from the others. For "damaged" it is just the table name, so whichever
        // header check trips first is accepted.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("damaged") << "damaged"
                                 << "konyv";
        QTest::newRow("unknown type") << "timestamp"
                                      << "ismeretlen";
        QTest::newRow("missing memo file") << "nomemo"
                                           << "jegyzetfájl";
        QTest::newRow("missing title field") << "notitle"
                                             << "cim";
    }
    void unreadableTableStopsAndLeavesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new");
        QDir().mkpath(from);
        writeCatalogue(from, 1250);
        const QString konyv = QDir(from).filePath("konyv.db");
        if (damage == "damaged") {
            QFile f(konyv);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Overwrites bytes 2 to 41 and leaves the first two, the record size, as they were.
            f.seek(2);
            f.write(QByteArray(40, '\xff')); // a header that makes no sense
        } else if (damage == "timestamp") {
            // The table is replaced by one without memo fields, so its old memo file goes too. The
            // timestamp value is left empty below: the type alone must cause the refusal, even
            // with nothing to convert.
            QFile::remove(konyv);
            QFile::remove(QDir(from).filePath("konyv.MB"));
            QVERIFY(writeParadox(konyv,
                                 {{"az", pxfAutoInc, 4}, {"cim", pxfAlpha, 75}, {"mikor", pxfTimestamp, 8}},
                                 1, {{1, "a", QVariant()}}));
        } else if (damage == "notitle") {
            QFile::remove(konyv);
            QFile::remove(QDir(from).filePath("konyv.MB"));
            QVERIFY(writeParadox(konyv, {{"az", pxfAutoInc, 4}, {"tipus", pxfShort, 2}}, 1, {{1, 1}}));
        } else {
            // Removal is verified because the case means something only if the long memo really
            // had been written to a file of its own.
            QVERIFY(QFile::remove(QDir(from).filePath("konyv.MB")));
        }
        // Taken after the damage, since the comparison is about what the import changes, not what
        // the test did.
        const QByteArray before = digest(from);
        try {
            importParadoxCatalogue(from, to);
            QFAIL("the import went through");
        } catch (const StoreError& e) {
            // The message must name the table as well as the reason, so that the user knows which
            // file to look at.
            QVERIFY2(e.message().contains("konyv"), qPrintable(e.message()));
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
        QCOMPARE(digest(from), before);
        // The checks go from the finished catalogue over the temporary file to the folder itself;
        // the last implies the others, but the earlier ones show which part stayed behind.
        QVERIFY(!QFile::exists(QDir(to).filePath("tekavo.db")));
        QVERIFY(!QFile::exists(QDir(to).filePath("tekavo.db.import")));
        QVERIFY(!QFileInfo::exists(to)); // the folder the import made for it is gone again
    }

    // The import upgrades the new file before it takes the catalogue's name: the folder
    // holds a catalogue of today's shape at once, whoever started the import.
    void importedCatalogueIsCurrentAtOnce()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new");
        QDir().mkpath(from);
        writeCatalogue(from, 1250);
        Quiet reporter;
        int renamedWhileBuilding = 0;
        // The callback receives the path of the temporary file once the tables are in it, and the
        // rename comes after it returns. Whatever it does to the file is therefore part of the
        // catalogue from the moment the final name exists.
        const QList<ParadoxTableResult> r = importParadoxCatalogue(from, to, {}, [&](const QString& built) {
            // Counted here and compared after the import, since a failed check inside the lambda
            // would leave just the lambda.
            renamedWhileBuilding += QFile::exists(QDir(to).filePath("tekavo.db")) ? 1 : 0;
            QCOMPARE(built, QDir(to).filePath("tekavo.db.import"));
            // The store is local to the callback, so it is gone before the import goes on to
            // rename the file.
            Store s;
            s.openFile(built);
            QVERIFY(UpgradeDatabase(s, reporter));
        });
        QCOMPARE(renamedWhileBuilding, 0);
        QCOMPARE(r.size(), 2);
        QString why;
        QVERIFY2(isCurrentCatalogue(to, 3, &why), qPrintable(why));

        // A refused finish leaves nothing: no catalogue, no temporary file.
        const QString again = dir.filePath("again");
        try {
            importParadoxCatalogue(from, again, {},
                                   [](const QString&) { throw StoreError(QStringLiteral("nem sikerült")); });
            QFAIL("the import went through");
        } catch (const StoreError& e) {
            // The callback's own message must come through unchanged, not wrapped in one about a
            // table.
            QCOMPARE(e.message(), QStringLiteral("nem sikerült"));
        }
        // The folder did not exist before this import, so the import has to take it away again
        // along with the file.
        QVERIFY(!QFileInfo::exists(again));

        // What a killed import left behind does not stop the next one.
        QDir().mkpath(again);
        // The leftovers are not valid SQLite. A temporary file that was opened and continued, or a
        // journal rolled back into a new file, would spoil the result, so both must go before
        // building starts.
        for (const char* leftover : {"tekavo.db.import", "tekavo.db.import-journal"}) {
            QFile f(QDir(again).filePath(leftover));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half a catalogue");
        }
        ImportParadoxCatalogue(from, again, reporter);
        QVERIFY2(isCurrentCatalogue(again, 3, &why), qPrintable(why));
        // An exact list of files: it shows that the leftover database and its journal are both
        // gone, not merely ignored.
        QCOMPARE(QDir(again).entryList(QDir::Files), QStringList{"tekavo.db"});
        QVERIFY2(reporter.errors.isEmpty(), qPrintable(reporter.errors.join('\n')));
    }

    // `tekavo import-paradox` killed at random moments: the folder holds no catalogue or
    // a complete current one, never an old-shaped one, and the next import succeeds.
    void killedImportLeavesNoneOrACurrentCatalogue()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("px");
        QDir().mkpath(from);
        QVERIFY(writeParadox(QDir(from).filePath("TIPUS.DB"), tipusFields, 1,
                             {{1, QString::fromUtf8("Könyv"), 1}}));
        // Each fifth item carries the 840-character memo, which makes 400 memos, so kills can also
        // fall into the reading of the memo file.
        const int items = 2000;
        {
            // The writer lives in a block of its own and finish is verified there, so the table is
            // complete before the first process reads it.
            ParadoxWriter w(QDir(from).filePath("KONYV.DB"), konyvFields, 1);
            QVERIFY(w.ok());
            for (int i = 0; i < items; ++i)
                w.add({i + 1, 1, QString::fromUtf8("Szerző %1").arg(i), QString::fromUtf8("Cím ő %1").arg(i),
                       7, QDate(2000, 1, 1).addDays(i), true, 10.5, QString::fromUtf8("Móra"),
                       i % 5 == 0 ? longMemo() : QString()});
            QVERIFY(w.finish());
        }
        auto start = [&](const QString& to, QProcess& p) {
            p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", to, "import-paradox", "--from", from});
            return p.waitForStarted(10000);
        };
        // An uninterrupted run sets the span the kills fall into.
        QElapsedTimer whole;
        // Started before the process is, so the span includes program start-up, as the delays
        // before the kills do.
        whole.start();
        {
            QProcess p;
            QVERIFY(start(dir.filePath("whole"), p));
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
        }
        const int span = int(whole.elapsed());
        QString why;
        QVERIFY2(isCurrentCatalogue(dir.filePath("whole"), items, &why), qPrintable(why));

        // A fixed seed repeats the same draws, but the delays scale with the measured span and the
        // process timing varies, so the numbers of killed and completed runs may differ from one
        // test run to the next.
        QRandomGenerator random(20240607);
        int none = 0, complete = 0;
        for (int round = 0; round < 8; ++round) {
            const QString to = dir.filePath(QStringLiteral("kill%1").arg(round));
            QProcess p;
            QVERIFY(start(to, p));
            // The delay reaches from 0 to one and a half times the full run: with a span of 200
            // ms, 0 to 300 ms. Early draws hit start-up, late ones the rename or a run already
            // over; killing a finished process does nothing.
            QThread::msleep(random.bounded(span + span / 2 + 1));
            p.kill(); // SIGKILL: nothing of the program runs after it
            QVERIFY(p.waitForFinished(10000));
            // The final name is the sole criterion. If it exists the catalogue must be complete
            // and current, whatever moment the kill hit; if not, a new import into the same folder
            // has to succeed.
            if (QFileInfo::exists(QDir(to).filePath("tekavo.db"))) {
                ++complete;
                QVERIFY2(isCurrentCatalogue(to, items, &why),
                         qPrintable(QStringLiteral("round %1: %2").arg(round).arg(why)));
                continue;
            }
            ++none;
            Quiet reporter;
            // Runs in this process over whatever the killed one left, with no clean-up by the test
            // in between.
            ImportParadoxCatalogue(from, to, reporter);
            QVERIFY2(isCurrentCatalogue(to, items, &why), qPrintable(why));
            QVERIFY(!QFileInfo::exists(QDir(to).filePath("tekavo.db.import")));
            QVERIFY(!QFileInfo::exists(QDir(to).filePath("tekavo.db.import-journal")));
        }
        // Printed and not checked: how many kills land before the rename depends on the machine.
        qInfo("killed runs: %d without a catalogue, %d with a complete one (run %d ms)", none, complete,
              span);
    }

    // A field name from the file never reaches SQL as SQL: a name a catalogue table
    // cannot have is refused before anything is written, and nothing outside the
    // target folder changes (another catalogue beside it least of all).
    void hostileFieldNameRunsNothing_data()
    {
        // Names are raw bytes as they stand in the header, hence QByteArray and the explicit code
        // page for the accented one. OTHER is a placeholder that the test body replaces with the
        // real path of the neighbouring catalogue. The last row shows that the check turns down
        // unsuitable names without refusing accented letters, digits or underscores inside a name.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("statements") << QByteArray(
                                           "x INT); ATTACH 'OTHER/evil.db' AS a; DELETE FROM konyv; --")
                                    << false;
        QTest::newRow("attach the catalogue beside")
            << QByteArray("x\" INT); ATTACH 'OTHER/tekavo.db' AS b; DELETE FROM b.konyv; --") << false;
        QTest::newRow("quote") << QByteArray("a\"b") << false;
        QTest::newRow("space") << QByteArray("két szó") << false;
        QTest::newRow("keyword") << QByteArray("select") << false;
        QTest::newRow("leading digit") << QByteArray("1st") << false;
        QTest::newRow("sqlite's own") << QByteArray("sqlite_x") << false;
        QTest::newRow("accented letters") << inCodePage(QString::fromUtf8("árfolyam_2"), 1250) << true;
    }
    void hostileFieldNameRunsNothing()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new"), other = dir.filePath("other");
        QDir().mkpath(from);
        Store::createCatalogue(other);
        {
            // The store is closed by the end of this block, before the tree is recorded; an open
            // database could still change files afterwards.
            Store s;
            s.open(other);
            s.exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim) VALUES (1, 1, 'Marad')"));
        }
        name.replace("OTHER", QFile::encodeName(other));
        QVERIFY(writeParadox(QDir(from).filePath("tipus.db"), tipusFields, 1, {{1, "x", 1}}));
        QVERIFY(writeParadox(QDir(from).filePath("konyv.db"),
                             {{"az", pxfAutoInc, 4},
                              {"tipus", pxfShort, 2},
                              {"cim", pxfAlpha, 10},
                              {name.constData(), pxfAlpha, 10}},
                             1, {{1, 1, "a", "b"}}));
        // Recorded when sources and neighbour are in place, over the whole temporary directory, so
        // changes to either would show.
        const QStringList before = treeState(dir.path());
        try {
            importParadoxCatalogue(from, to);
            // Reached only if the import did not throw, which is right for accepted names alone;
            // the handler checks the opposite.
            QVERIFY(accepted);
        } catch (const StoreError& e) {
            QVERIFY2(!accepted, qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("nem lehet egy katalógustábla mezőneve")),
                     qPrintable(e.message()));
        }
        QStringList after = treeState(dir.path());
        if (accepted) {
            // An accepted name leaves a new catalogue, and its lines are taken out before
            // comparing. For a refused name nothing is taken out, so even an empty target folder
            // would make the comparison fail.
            after.removeIf([&](const QString& l) { return l.startsWith(to); });
            Store s;
            s.open(to);
            QVERIFY(s.fieldNames("konyv").contains(QString::fromUtf8("árfolyam_2")));
        }
        QCOMPARE(after, before);
        QVERIFY(!QFileInfo::exists(QDir(other).filePath("evil.db")));
        // Opened after the comparison, so that opening the neighbour cannot affect the recorded
        // sizes and times.
        Store s;
        s.open(other);
        Statement q(s, QStringLiteral("SELECT cim FROM konyv"));
        QVERIFY(q.step());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Marad"));
    }

    // Header figures that the file cannot back are refused, quickly, with the reason,
    // before any of them is used.
    void headerFiguresOutOfRangeAreRefused_data()
    {
        // Offsets count from the start of the file, and multi-byte figures are little-endian: 2c
        // 01 is 0x012C, the 300 of that row's name. The lengths are given to QByteArray explicitly
        // because a plain C string would end at the first zero byte.
        QTest::addColumn<int>("offset"); // -1: the first field's length
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("record size too small") << 0x00 << QByteArray("\x08\x00", 2) << "rekordméret";
        QTest::newRow("65535 fields") << 0x21 << QByteArray("\xff\xff", 2) << "mezők száma";
        QTest::newRow("300 fields") << 0x21 << QByteArray("\x2c\x01", 2) << "mezők száma";
        QTest::newRow("blocks beyond the file") << 0x0C << QByteArray("\x10\x27", 2) << "adatblokk";
        QTest::newRow("first block beyond the blocks")
            << 0x0E << QByteArray("\x50\x00", 2) << "első adatblokk";
        QTest::newRow("rows beyond the blocks") << 0x06 << QByteArray("\x40\x42\x0f\x00", 4) << "sor van";
        QTest::newRow("header beyond the file") << 0x02 << QByteArray("\xff\xff", 2) << "fejléc mérete";
        QTest::newRow("block size") << 0x05 << QByteArray("\x00", 1) << "blokkok mérete";
        QTest::newRow("key fields") << 0x23 << QByteArray("\x30\x00", 2) << "kulcsmezők";
        QTest::newRow("field length for its type") << -1 << QByteArray("\x03", 1) << "nem illik a típusához";
    }
    void headerFiguresOutOfRangeAreRefused()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString from = dir.filePath("px"), to = dir.filePath("new");
        QDir().mkpath(from);
        writeCatalogue(from, 1250);
        QFile f(QDir(from).filePath("konyv.db"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // 0x80 bytes are enough to include the version byte at 0x39, which decides where the field
        // descriptions begin.
        const QByteArray head = f.read(0x80);
        // For offset -1 the spot is worked out from the header: the descriptions start at 0x78 or
        // 0x58, and one byte on, at 0x79 or 0x59, is the length of the first field.
        f.seek(offset >= 0 ? offset : fieldInfoAt(head) + 1);
        f.write(bytes);
        // Closed at once so that the patched bytes are on disk before the import opens the table.
        f.close();
        QElapsedTimer t;
        t.start();
        // Counting items reports a refused header as -1 and does not throw, unlike the import
        // below, so a caller can tell it from an empty table with 0.
        QCOMPARE(paradoxItemCount(from), qint64(-1));
        try {
            importParadoxCatalogue(from, to);
            QFAIL("the import went through");
        } catch (const StoreError& e) {
            // The common beginning shows that the header check refused the table, not a later step
            // that stumbled over the same figure; the reason is looked for separately.
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("A(z) konyv tábla nem hozható át: a tábla fejléce sérült")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
        // Covers the count and the import together. A claimed million rows or 10000 blocks must be
        // weighed against the file size, not walked through.
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!QFileInfo::exists(to));
    }

    // Random damage to the tables' headers and first block, and to the memo file: every import ends, soon,
    // in a catalogue or a message; nothing beside the target folder is touched.
    void fuzzedTablesEndInACatalogueOrAMessage()
    {
        QTemporaryDir dir;
        const QString clean = dir.filePath("clean");
        QDir().mkpath(clean);
        writeCatalogue(clean, 1250);
        // The fixed seed makes each round repeat the same damage, so the round number in a failure
        // message is enough to find it again.
        QRandomGenerator random(4711);
        QElapsedTimer t;
        t.start();
        int refused = 0;
        for (int round = 0; round < 80; ++round) {
            const QString from = dir.filePath(QStringLiteral("px%1").arg(round));
            const QString to = dir.filePath(QStringLiteral("new%1").arg(round));
            QDir().mkpath(from);
            for (const QString& e : QDir(clean).entryList(QDir::Files))
                QFile::copy(QDir(clean).filePath(e), QDir(from).filePath(e));
            // The memo file as well: its blocks are found through the table's pointers.
            QFile f(QDir(from).filePath(round % 3 == 0   ? "TIPUS.DB"
                                        : round % 5 == 4 ? "konyv.MB"
                                                         : "konyv.db"));
            // The test for 3 comes first: round 9 damages TIPUS.DB although 9 % 5 is 4, while
            // round 4 gets the memo file. Over 80 rounds that makes 27 for TIPUS.DB, 11 for
            // konyv.MB and 42 for konyv.db.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            const int flips = 1 + int(random.bounded(6));
            for (int k = 0; k < flips; ++k) {
                // Odd rounds stay within the first 256 bytes, where the header figures and field
                // descriptions are; even rounds may hit any byte of the file. qMin keeps the
                // position inside a file shorter than that.
                const int at = round % 2 ? int(random.bounded(qMin<qint64>(bytes.size(), 0x100)))
                                         : int(random.bounded(bytes.size()));
                // The new value may equal the old one, so a round can end up with no damage. That
                // is why the test accepts success as well as refusal.
                bytes[at] = char(random.bounded(256));
            }
            f.seek(0);
            f.write(bytes);
            f.close();
            // Names at the top level alone, taken after this round's source folder is made. Only
            // the target may be added to them by the import.
            const QStringList outside = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            QElapsedTimer one;
            one.start();
            try {
                importParadoxCatalogue(from, to);
            } catch (const StoreError& e) {
                ++refused;
                QVERIFY(!e.message().isEmpty());
                // A refusal has to leave no target folder, whichever step of the import noticed
                // the damage.
                QVERIFY(!QFileInfo::exists(to));
            }
            QVERIFY2(one.elapsed() < 2000,
                     qPrintable(QStringLiteral("round %1: %2 ms").arg(round).arg(one.elapsed())));
            QStringList now = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            now.removeAll(QFileInfo(to).fileName());
            QCOMPARE(now, outside);
            // The number of source files must be unchanged too, which would reveal a journal or
            // temporary file written beside the tables.
            QCOMPARE(QDir(from).entryList(QDir::Files).size(), QDir(clean).entryList(QDir::Files).size());
        }
        qInfo("%d of 80 damaged folders refused", refused);
        // The total allows 250 ms a round on average, much tighter than the 2 seconds granted to a
        // single one.
        QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
    }

    // A failing import-paradox takes away the folder it made.
    void failedCommandRemovesTheFolderItMade()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("px");
        QDir().mkpath(from);
        writeCatalogue(from, 1250);
        QVERIFY(QFile::remove(QDir(from).filePath("konyv.MB")));
        QProcess p;
        // Two levels of the target path do not exist yet. The final check looks at the upper one,
        // uj, so removing just the innermost folder would not pass.
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"),
                {"--db", dir.filePath("uj/katalogus"), "import-paradox", "--from", from});
        QVERIFY(p.waitForFinished(60000));
        // The exit code must report the failure to scripts, and the reason belongs on standard
        // error, which is read next.
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("jegyzetfájl")),
                 "the reason is told");
        QVERIFY(!QFileInfo::exists(dir.filePath("uj")));
    }

    void commandLinePrintsRowsPerTable()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("px");
        QDir().mkpath(from);
        writeCatalogue(from, 1250);
        QProcess p;
        // Without --from the folder given by --db is also the source, so the catalogue is built
        // right beside the Paradox tables.
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", from, "import-paradox"});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(out.contains("konyv: 3 sor olvasva, 3 sor írva"), qPrintable(out));
        QVERIFY2(out.contains("tipus: 2 sor olvasva, 2 sor írva"), qPrintable(out));
        QVERIFY(QFile::exists(QDir(from).filePath("tekavo.db")));
        // A second run finds the catalogue and refuses.
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", from, "import-paradox"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);

        // A catalogue of the old shape (an older version's import) is named as such:
        // the upgrade brings it up to date, not another import.
        const QString old = dir.filePath("old");
        // Called directly and without a callback, this makes an old-shaped catalogue to run the
        // commands below against.
        importParadoxCatalogue(from, old);
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", old, "import-paradox", "--from", from});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The refusal must name the command that helps here. The upgrade that follows proves the
        // advice right: it succeeds, and the catalogue is current with its 3 items.
        QVERIFY2(err.contains(QStringLiteral("„tekavo upgrade”")), qPrintable(err));
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", old, "upgrade"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QString why;
        QVERIFY2(isCurrentCatalogue(old, 3, &why), qPrintable(why));
    }
};

// A core application without a GUI is enough, so the tests run where there is no display.
QTEST_GUILESS_MAIN(TestParadoxImport)
#include "test_paradoximport.moc"
