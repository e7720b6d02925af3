// The import's speed: a catalogue's items (100,000 of the generated catalogue) written as
// delimited text by our own export and brought into an empty catalogue, and 1,000 ISBNs
// looked up, with their covers, from a server on this machine and written as books.
// Each run is a child process of its own, so that its time and peak resident memory are
// its own (the server answers from the parent). Prints "name value unit" lines: medians
// of wall clock and processor time (user + system) and the peak resident memory.
#include "bench/benchutil.h"
#include "catalogue/core/views.h"
#include "export/core/delimited.h"
#include "import/core/importsource.h"
#include "import/core/isbnimport.h"
#include "import/core/itemimport.h"
#include "store/dataset.h"
#include "store/store.h"

#include "tests/common/tinyhttpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>

using namespace tekavo;
using bench::cpuMs;
using bench::median;
using bench::peakKb;

namespace {

// Child: imports the file into a new catalogue; prints "wall cpu peak items".
int childCsv(const QString& file, const QString& folder)
{
    Store::createCatalogue(folder);
    Store store;
    store.open(folder);
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    const std::unique_ptr<ImportSource> src = OpenImportSource(file);
    ImportOptions o;
    o.type = 1;
    const ImportSummary s = ImportItems(store, *src, MapImportHeader(store, 1, src->header()), o);
    std::printf("%lld %.0f %ld %d\n", t.elapsed(), cpuMs() - cpu0, peakKb(), s.items);
    return s.written ? 0 : 1;
}

// Child: looks the ISBNs up from the server (its address in the settings) and writes the books.
int childIsbn(const QString& base, const QString& folder, int count)
{
    Store::createCatalogue(folder);
    Store store;
    store.open(folder);
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    IsbnLookupQueue queue;
    queue.source = IsbnSource::OpenLibrary;
    queue.openLibraryBase = base;
    queue.coversBase = base;
    queue.covers = true;
    QStringList isbns;
    for (int i = 0; i < count; ++i) {
        QString s = QStringLiteral("978963%1").arg(i, 6, 10, QLatin1Char('0'));
        int sum = 0;
        for (int k = 0; k < 12; ++k)
            sum += s.at(k).digitValue() * (k % 2 == 0 ? 1 : 3);
        isbns << s + QString::number((10 - sum % 10) % 10);
    }
    const IsbnLookupAll all = LookupIsbnsWait(isbns, queue);
    QList<IsbnBook> books;
    for (const IsbnLookupResult& r : all.results)
        if (r.status == IsbnLookupResult::Status::Found)
            books.append({r.isbn, r.answer, all.covers.value(r.isbn)});
    const IsbnImportSummary s = ImportIsbnBooks(store, books, false);
    std::printf("%lld %.0f %ld %lld\n", t.elapsed(), cpuMs() - cpu0, peakKb(), qint64(s.newItems.size()));
    return s.written ? 0 : 1;
}

struct Figures
{
    std::vector<double> wall, cpu, peak;
};

// Runs the child `runs` times while this process's event loop serves the server.
bool runChildren(const QStringList& args, int runs, Figures& f, const QString& folderBase)
{
    for (int r = 0; r < runs; ++r) {
        QDir(folderBase).removeRecursively();
        QProcess p;
        QSignalSpy done(&p, &QProcess::finished);
        p.start(QCoreApplication::applicationFilePath(), args);
        if (!done.wait(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "run failed: %s\n", p.readAllStandardError().constData());
            return false;
        }
        const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
        f.wall.push_back(v.value(0).toDouble());
        f.cpu.push_back(v.value(1).toDouble());
        f.peak.push_back(v.value(2).toDouble() / 1024.0);
        std::fprintf(stderr, "  run %d: %s ms, %s ms processor, %s kB, %s items\n", r + 1,
                     v.value(0).constData(), v.value(1).constData(), v.value(2).constData(),
                     v.value(3).constData());
    }
    return true;
}

void print(const char* name, const Figures& f)
{
    std::printf("%s_wall %.0f ms\n%s_cpu %.0f ms\n%s_peak %.0f MB\n", name, median(f.wall), name,
                median(f.cpu), name, median(f.peak));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir home;
    bench::useOwnHome(home);
    if (args.value(1) == QLatin1String("--child-csv"))
        return childCsv(args.value(2), args.value(3));
    if (args.value(1) == QLatin1String("--child-isbn"))
        return childIsbn(args.value(2), args.value(3), args.value(4).toInt());

    const QString db = bench::option(args, "--db");
    const int runs = bench::runsOption(args, 5);
    if (db.isEmpty()) {
        std::fprintf(stderr, "usage: bench_import --db CATALOGUE [--runs N]\n");
        return 64;
    }
    QTemporaryDir work;
    // Every item of the catalogue through the delimited export, as one type's file.
    const QString csv = work.filePath(QStringLiteral("items.csv"));
    {
        Store store;
        store.open(db);
        Query q(&store);
        views::setUpItemQuery(q);
        q.open();
        DelimitedOptions opt;
        opt.qualifier = QStringLiteral("\"");
        DelimitedLines(q, {}, opt).write(csv);
        // Its rows twice over, for a file of about 100,000 rows (one row a line: the export
        // writes no line breaks inside values).
        QFile f(csv);
        if (!f.open(QIODevice::ReadWrite))
            return 1;
        const QByteArray all = f.readAll();
        f.write(all.mid(all.indexOf('\n') + 1));
        f.close();
        std::fprintf(stderr, "%d rows, %lld bytes\n", 2 * q.recordCount(), QFileInfo(csv).size());
    }
    const QString folder = work.filePath(QStringLiteral("to"));
    Figures fc;
    if (!runChildren({QStringLiteral("--child-csv"), csv, folder}, runs, fc, folder))
        return 1;
    print("import_csv", fc);

    // The books and covers answered from here, made up from the ISBNs asked.
    TinyHttpServer server;
    server.route = [](const QByteArray& path, QByteArray& body) {
        if (path.startsWith("/b/isbn/")) {
            body = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20000, 'x');
            return true;
        }
        const int from = path.indexOf("bibkeys=");
        if (from < 0)
            return false;
        const QByteArray keys = path.mid(from + 8, path.indexOf('&', from) - from - 8);
        QJsonObject root;
        for (const QByteArray& k : keys.split(','))
            root.insert(QString::fromLatin1(k),
                        QJsonObject{{"title", "Cím " + QString::fromLatin1(k)},
                                    {"authors", QJsonArray{QJsonObject{{"name", "Író Ő"}}}},
                                    {"publishers", QJsonArray{QJsonObject{{"name", "Móra"}}}},
                                    {"publish_date", "1998"}});
        body = QJsonDocument(root).toJson(QJsonDocument::Compact);
        return true;
    };
    Figures fi;
    if (!runChildren({QStringLiteral("--child-isbn"), server.base(), folder, QStringLiteral("1000")}, runs,
                     fi, folder))
        return 1;
    print("import_isbn_1000", fi);
    return 0;
}
