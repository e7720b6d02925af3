/*
 * Brings records into an already open Store from two kinds of input: rows of a delimited file or
 * workbook, and a list of ISBNs. Each command parses its own arguments first and returns 64 at a
 * wrong one, before it opens the input. The item import then goes through opening the source,
 * mapping its header and writing the rows, and a failed stage ends it. The ISBN import sifts the
 * list against the catalogue and against itself, looks up what is left and stores the books that
 * were found.
 */
#include "cli/importcmd.h"

#include "import/core/delimitedreader.h"
#include "import/core/isbnimport.h"
#include "import/core/itemimport.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextStream>

namespace tekavo {

namespace {

// Returns the exit code so that a caller can name the mistake and leave in one return statement.
int wrongUse(QTextStream& err, const QString& command, const QString& mistake)
{
    err << "tekavo " << command << ": " << mistake << "\n";
    return 64;
}

} // namespace

int ImportCommand(Store& store, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString cmd = QStringLiteral("import");
    // Marks a type that was not given; accepted values run from 1 to 9, so -1 cannot be mistaken
    // for one.
    int type = -1;
    QString file, mapText;
    DelimitedReadOptions read;
    bool dryRun = false, skipBad = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // Moves i onto the value, so it may be called only when hasValue is true. The check for a
        // "--" argument without a value therefore has to stay ahead of the branches that call
        // this; otherwise at() would read past the end of the list.
        auto value = [&]() -> QString { return args.at(++i); };
        if (a == QLatin1String("--dry-run"))
            dryRun = true;
        else if (a == QLatin1String("--skip-bad"))
            skipBad = true;
        else if (a.startsWith(QLatin1String("--")) && !hasValue)
            return wrongUse(err, cmd, QStringLiteral("hiányzik a(z) %1 értéke").arg(a));
        else if (a == QLatin1String("--type")) {
            // Surrounding spaces are allowed: " 3 " is type 3, while "0", "10" and "x" are
            // refused.
            bool ok = false;
            const QString v = value();
            type = v.trimmed().toInt(&ok);
            if (!ok || type < 1 || type > 9)
                return wrongUse(err, cmd,
                                QStringLiteral("a --type értéke 1 és 9 közötti szám lehet, nem: %1").arg(v));
        } else if (a == QLatin1String("--sep")) {
            // The length is tested along with contains(), which looks for a substring: without
            // that test ";," and an empty value would be accepted too. A tab is given by the word
            // tab.
            const QString v = value();
            if (v == QLatin1String("tab"))
                read.separator = QLatin1Char('\t');
            else if (v.size() == 1 && QStringLiteral(";,|").contains(v))
                read.separator = v.at(0);
            else
                return wrongUse(
                    err, cmd, QStringLiteral("a --sep értéke ';', tab, ',' vagy '|' lehet, nem: %1").arg(v));
        } else if (a == QLatin1String("--qualifier")) {
            const QString v = value();
            if (v == QLatin1String("none"))
                read.qualifier.clear();
            else if (v == QLatin1String("\"") || v == QLatin1String("'"))
                read.qualifier = v;
            else
                return wrongUse(
                    err, cmd,
                    QStringLiteral("a --qualifier értéke '\"', \"'\" vagy none lehet, nem: %1").arg(v));
            // Set for none as well, so that a qualifier emptied on purpose can be told from one
            // that was not given.
            read.qualifierSet = true;
        } else if (a == QLatin1String("--encoding")) {
            // Case and hyphens do not count: "UTF-8" becomes "utf8", and "Windows-1250" becomes
            // "windows1250", which is read as cp1250.
            const QString v = value().toLower().remove(QLatin1Char('-'));
            if (v == QLatin1String("utf8"))
                read.encoding = QStringLiteral("utf8");
            else if (v == QLatin1String("cp1250") || v == QLatin1String("windows1250"))
                read.encoding = QStringLiteral("cp1250");
            else
                return wrongUse(err, cmd,
                                QStringLiteral("a --encoding értéke utf8 vagy cp1250 lehet, nem: %1").arg(v));
        } else if (a == QLatin1String("--map")) {
            mapText = value();
        } else if (!a.startsWith(QLatin1Char('-')) && file.isEmpty()) {
            // Only the first argument without a leading "-" is taken as the file; a second one
            // falls through to the unknown argument message.
            file = a;
        } else {
            return wrongUse(err, cmd, QStringLiteral("ismeretlen argumentum: %1").arg(a));
        }
    }
    if (type == -1)
        return wrongUse(err, cmd, QStringLiteral("hiányzik a --type"));
    if (file.isEmpty())
        return wrongUse(err, cmd, QStringLiteral("hiányzik a beolvasandó fájl"));
    QString mapError;
    const QHash<QString, QString> userMap = ParseColumnMap(mapText, &mapError);
    if (!mapError.isEmpty())
        return wrongUse(err, cmd, mapError);

    std::unique_ptr<ImportSource> source;
    // Only the opening is guarded here. A StoreError from the mapping or the import goes on to the
    // caller.
    try {
        source = OpenImportSource(file, read);
    } catch (const StoreError& e) {
        err << e.message() << "\n";
        return 1;
    }
    const ImportMapping mapping = MapImportHeader(store, type, source->header(), userMap);
    // All header problems are listed together, so that they can be corrected in one go, and the
    // command stops before any row is handed to ImportItems.
    if (!mapping.problems.isEmpty()) {
        for (const QString& p : mapping.problems)
            err << p << "\n";
        err << "Semmi sem került be. Más fejléceket a --map \"Fejléc=mező\" rendel mezőhöz "
               "(\"Fejléc=\" kihagyja az oszlopot).\n";
        return 1;
    }
    ImportOptions options;
    options.type = type;
    options.dryRun = dryRun;
    options.skipBad = skipBad;
    const ImportSummary summary = ImportItems(store, *source, mapping, options);
    // The summary is printed before the exit code is decided, so refused rows are reported even
    // when the command ends with 1.
    out << QDir::toNativeSeparators(file) << ": " << source->description() << "\n";
    for (const QString& line : ImportSummaryLines(summary, dryRun))
        out << line << "\n";
    out.flush();
    // A dry run ends with 0 even when rows were refused. With 3 bad rows in 100, a real run gives
    // 1 without --skip-bad and 0 with it.
    if (dryRun)
        return 0;
    if (!summary.refused.isEmpty() && !skipBad) {
        err << "A fájlban hibás sorok vannak, ezért semmi sem került be. A hibás sorok kihagyásával "
               "a --skip-bad veszi fel a többit.\n";
        return 1;
    }
    return 0;
}

// Bad ISBNs, books already stored and books not found are listed on out and do not change the exit
// code. A lookup without an answer makes it 1, but the books that were found are still imported.
int ImportIsbnCommand(Store& store, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString cmd = QStringLiteral("import-isbn");
    QString file;
    bool dryRun = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--dry-run"))
            dryRun = true;
        else if (!a.startsWith(QLatin1Char('-')) && file.isEmpty())
            file = a;
        else
            return wrongUse(err, cmd, QStringLiteral("ismeretlen argumentum: %1").arg(a));
    }
    if (file.isEmpty())
        return wrongUse(err, cmd, QStringLiteral("hiányzik az ISBN-lista fájl"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        err << "A fájl nem olvasható: " << QDir::toNativeSeparators(file) << " (" << f.errorString() << ")\n";
        return 1;
    }
    const QByteArray bytes = f.readAll();
    // A zero byte among the first 65536 marks the file as binary. Plain Latin text saved as UTF-16
    // has zero bytes too, so it is refused here.
    if (bytes.left(65536).contains('\0')) {
        err << "A fájl nem szöveges (bináris) fájl, nem olvasható be.\n";
        return 1;
    }
    const QList<IsbnListLine> lines = ReadIsbnList(DecodeText(bytes, DetectEncoding(bytes)));

    // Bad ISBNs, books the catalogue has, an ISBN written twice: named and left out.
    const QHash<QString, int> stored = StoredBookIsbns(store);
    QStringList wanted;
    QHash<QString, QString> textOf; // checked ISBN -> as written
    QSet<QString> seen;
    for (const IsbnListLine& l : lines) {
        if (!l.error.isEmpty()) {
            out << "Hibás ISBN (" << l.line << ". sor): " << l.text << " – " << l.error << "\n";
            continue;
        }
        // The catalogue and the earlier lines are compared by this key, not by the text as
        // written. The lookup gets l.isbn itself, and textOf is keyed by the same value so that
        // each result can be traced back to its line.
        const QString key = Isbn13(l.isbn);
        if (stored.contains(key)) {
            out << "Már a katalógusban: " << l.text << " (az=" << stored.value(key) << ")\n";
            continue;
        }
        // A repeat is skipped without a message. The key is noted only after the catalogue check,
        // so a book already stored is reported at each line that names it.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        wanted << l.isbn;
        textOf.insert(l.isbn, l.text);
    }
    IsbnLookupQueue queue;
    const IsbnLookupAll all = LookupIsbnsWait(wanted, queue);
    QList<IsbnBook> books;
    int noAnswer = 0;
    for (const IsbnLookupResult& r : all.results) {
        if (r.status == IsbnLookupResult::Status::Found) {
            // covers.value() gives an empty default when there is no cover, so a missing cover
            // does not hold the book back.
            books.append({textOf.value(r.isbn), r.answer, all.covers.value(r.isbn)});
        } else if (r.status == IsbnLookupResult::Status::NotFound) {
            out << "Nem található, kézzel kell felvenni: " << textOf.value(r.isbn) << "\n";
        } else {
            out << "Nem érkezett válasz: " << textOf.value(r.isbn) << " (" << r.error << ")\n";
            ++noAnswer;
        }
    }
    // Also called in a dry run, with the flag passed on, because the counts printed below come
    // from its summary.
    const IsbnImportSummary summary = ImportIsbnBooks(store, books, dryRun);
    if (dryRun)
        out << "Próbafuttatás: a katalógus nem változott.\n";
    out << (dryRun ? "Felvehető könyvek: " : "Felvett könyvek: ") << summary.newItems.size()
        << " (borítóval: " << summary.covers << ")\n";
    for (auto it = summary.newLookupRows.begin(); it != summary.newLookupRows.end(); ++it)
        out << "Új sor a(z) " << it.key() << " táblában: " << it.value() << "\n";
    out.flush();
    // With 10 books looked up, 7 found, 2 not found and 1 unanswered, the 7 are passed on for
    // import and the result is 1. The same rule holds for a dry run.
    return noAnswer > 0 ? 1 : 0;
}

} // namespace tekavo
