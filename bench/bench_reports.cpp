// The printed lists on a generated catalogue, under the offscreen platform: the books'
// detailed list up to its first page in the preview and in full, the grid print of the
// books view, and with --all every report into a PDF file; the resident memory on the way.
// One "name value unit" line per figure, medians of --runs runs (3 unless told); wall
// time and processor time (user + system) apart, as the machine is shared with other work.
// --only TEXT runs only the reports whose name contains TEXT (for profiling).
// --keep DIR (with --all) writes each report once more into DIR as NAME.pdf, printed at a
// fixed time, with its page model as NAME.txt, so that output can be compared across changes.
#include "bench/benchutil.h"

#include "base/basicservices.h"
#include "catalogue/core/searchindex.h"
#include "catalogue/core/viewlogic.h"
#include "catalogue/core/views.h"
#include "reports/engine/reportpainter.h"
#include "reports/engine/rowsource.h"
#include "reports/gui/preview.h"
#include "reports/layouts/detailedlists.h"
#include "reports/layouts/gridprint.h"
#include "reports/layouts/groupedlists.h"
#include "reports/layouts/periodreports.h"
#include "store/dataset.h"
#include "store/store.h"
#include "ui/appfont.h"
#include "ui/testseam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace tekavo;
using namespace tekavo::reports;

namespace {

// In kilobytes; it only ever rises, and is printed in megabytes at the end as peak_rss_sampled.
long peakKb = 0;
ReportContext context;           // the printing time is fixed for --keep
QTextStream* modelOut = nullptr; // --keep: the page model of the report being written

// Sees only the moment of the call, so a peak between two calls goes unnoticed. That is why it is
// called both during long work and straight after it.
void notePeak()
{
    peakKb = std::max(peakKb, bench::rssKb());
}

// Indexed directly by the item type, 1 to 9, hence the empty slot 0. The texts become part of the
// report names, so changing one also changes what --only matches and the file names that --keep
// writes.
const char* const TypeNames[] = {"",      "books", "cd_programs", "music_cds", "video_cds",
                                 "vinyl", "vhs",   "cassettes",   "dvds",      "sheet_music"};

// The search and the sort shape the query through the same view object, so both must come before
// open(). The search text is empty and the order is by sorszam, which gives every run the same
// rows in the same order.
void openView(Store&, Query& q, int type)
{
    views::setUpItemQuery(q);
    views::ViewQuery view(type);
    views::applySearch(q, view, QString(), nullptr);
    views::applySort(q, view, QStringLiteral("sorszam"));
    q.open();
}

QList<GridPrintColumn> defaultGrid(const Query& q, int type)
{
    QList<GridPrintColumn> out;
    for (const views::GridColumn& c : views::gridColumns(type))
        out << GridPrintColumn{c.field, views::columnTitle(q, c),
                               std::max(20, int(std::lround(950 * c.share))), Align::Left};
    return out;
}

// Writes one line for the page, one for each band and one for each item, with an item's text lines
// appended after " |". Everything that places or styles an item is included, so a plain text diff
// of two dumps shows a moved or restyled item. The field order is the format: changing it makes
// older dumps differ everywhere.
void dumpPage(QTextStream& out, const Page& page)
{
    out << "page " << page.number << '\n';
    for (const BandPlacement& b : page.bands)
        out << "  band " << int(b.kind) << ' ' << b.top << ' ' << b.height << ' ' << b.row << ' '
            << b.continued << '\n';
    for (const PageItem& i : page.items) {
        // The colour alone is in hexadecimal. The base stays set on the stream, so without the
        // switch back to decimal the line width and all later numbers would come out in
        // hexadecimal too.
        out << "  item " << int(i.kind) << ' ' << int(i.band) << ' ' << i.rect.x() << ' ' << i.rect.y() << ' '
            << i.rect.width() << ' ' << i.rect.height() << ' ' << i.lineHeight << ' ' << i.font.family << ' '
            << i.font.size << ' ' << i.font.bold << i.font.italic << i.font.underline << ' ' << int(i.align)
            << ' ' << Qt::hex << i.color.rgba() << Qt::dec << ' ' << i.lineWidth;
        for (const QString& l : i.lines)
            out << " |" << l;
        out << '\n';
    }
}

// Writes a report into a PDF, noting the resident memory every few pages.
bool writePdf(const ReportLayout& layout, const RowSource& rows, const QString& file)
{
    PdfSink sink(file, layout.title);
    Paginator p(layout, rows, context);
    int n = 0;
    // Called by the paginator for each page during run(), so pages go to the PDF one at a time.
    // The lambda refers to locals of this function, which is sound because run() is called before
    // they go out of scope.
    p.sink = [&](Page&& page) {
        if (modelOut)
            dumpPage(*modelOut, page);
        sink.add(page);
        // Sampling at intervals keeps the cost of reading the memory size out of the timings. A
        // report of 120 pages is sampled after pages 50 and 100, then once more after the run; one
        // of 30 pages only after the run.
        if (++n % 50 == 0)
            notePeak();
    };
    p.run();
    notePeak();
    return sink.finish();
}

// User and system time of the whole process, all threads together, in milliseconds: 1 s and 250000
// µs give 1250. The value counts from the start of the process, so only the difference of two
// calls is of use.
double cpuNowMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// A braced list is evaluated from left to right, so the wall clock is read before the processor
// time, and the cost of the second reading stays out of the wall figure.
Timing timeIt(const std::function<void()>& f)
{
    QElapsedTimer t;
    const double c0 = cpuNowMs();
    t.start();
    f();
    return {double(t.nsecsElapsed()) / 1e6, cpuNowMs() - c0};
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when it is constructed. A
    // platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tov_Tekavo"));
    InitBasicServices();
    const QStringList a = app.arguments();
    const QString db = bench::option(a, "--db");
    // At least one run, so the medians always have a value to work on: --runs 0 still measures
    // once.
    const int runs = std::max(1, bench::runsOption(a, 3));
    const bool all = a.contains(QStringLiteral("--all"));
    // When --only is the last argument, value() returns an empty string, which counts as no
    // filter.
    const QString only =
        a.contains(QStringLiteral("--only")) ? a.value(a.indexOf(QStringLiteral("--only")) + 1) : QString();
    QTextStream out(stdout);
    Store store;
    store.open(db);
    QTemporaryDir dir;
    // All reports write to this one path, each replacing the one before. It goes away with the
    // temporary directory, so a report to be kept has to be copied out before the next one runs.
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    TestSeam::reset(); // no printer dialog; the window itself is built below

    // --shot DIR: pictures of the preview window at the smallest and largest font size.
    if (a.contains(QStringLiteral("--shot"))) {
        const QString to = a.value(a.indexOf(QStringLiteral("--shot")) + 1);
        // Static, so that the lambda can read it without a capture and it still exists if the
        // function is called after this block.
        static int size = 8;
        SetWindowFontSizeSource([] { return size; });
        for (int s : {8, 11}) {
            // Set before the window is built, so that its construction already sees this size.
            size = s;
            Query q(&store);
            openView(store, q, 1);
            DatasetSource rows(q);
            const ReportLayout layout = detailedLayout(1, QStringLiteral("Sorrend: Sorszám"));
            Tfrm_Preview w(layout, rows);
            w.resize(1000, 760);
            w.show();
            QElapsedTimer t;
            t.start();
            // Events have to be processed for the window to lay out and paint itself; grabbing it
            // at once could catch it unfinished.
            while (t.elapsed() < 1500)
                QCoreApplication::processEvents();
            w.grab().save(QStringLiteral("%1/preview%2.png").arg(to).arg(s));
        }
        return 0;
    }

    // Rounds to a whole number, so 12.6 is printed as 13. The flush lets each figure out as soon
    // as it is known, so those already measured survive if a later report aborts.
    auto line = [&](const QString& name, double value, const QString& unit) {
        out << name << ' ' << QString::number(value, 'f', 0) << ' ' << unit << '\n';
        out.flush();
    };
    // Medians of the runs; the figures go out as name_wall and name_cpu.
    auto measure = [&](const QString& name, const std::function<void()>& f) {
        std::vector<double> wall, cpu;
        for (int i = 0; i < runs; ++i) {
            const Timing t = timeIt(f);
            wall.push_back(t.wall);
            cpu.push_back(t.cpu);
        }
        // The two medians are taken separately, so the wall and processor figures may come from
        // different runs.
        const Timing m{bench::median(wall), bench::median(cpu)};
        line(name + QStringLiteral("_wall"), m.wall, QStringLiteral("ms"));
        line(name + QStringLiteral("_cpu"), m.cpu, QStringLiteral("ms"));
        return m;
    };
    auto wanted = [&](const QString& name) { return only.isEmpty() || name.contains(only); };

    if (!all) {
        if (wanted(QStringLiteral("preview_first_page"))) {
            measure(QStringLiteral("preview_first_page_books_detailed"), [&] {
                Query q(&store);
                openView(store, q, 1);
                DatasetSource rows(q);
                const ReportLayout layout = detailedLayout(1, QStringLiteral("Sorrend: Sorszám"));
                Tfrm_Preview w(layout, rows);
                // The first page has to be there once the constructor returns. If not, the program
                // aborts rather than report a time for an empty preview.
                if (w.pageCount() < 1)
                    std::abort();
                notePeak();
            });
        }
        if (wanted(QStringLiteral("preview_whole"))) {
            // The preview left open until every page is laid out: its pages are kept packed.
            long growth = 0;
            int pages = 0;
            measure(QStringLiteral("preview_whole_books_detailed"), [&] {
                Query q(&store);
                openView(store, q, 1);
                DatasetSource rows(q);
                const ReportLayout layout = detailedLayout(1, QStringLiteral("Sorrend: Sorszám"));
                // Taken after the query is opened, so the growth covers the preview and not the
                // memory the opening took.
                const long before = bench::rssKb();
                Tfrm_Preview w(layout, rows);
                w.finishLayout();
                notePeak();
                // The largest growth of all runs counts: a later run may reuse memory that an
                // earlier one freed, and would then show too little.
                growth = std::max(growth, bench::rssKb() - before);
                pages = w.pageCount();
            });
            line(QStringLiteral("preview_whole_books_detailed_pages"), pages, QStringLiteral("pages"));
            line(QStringLiteral("preview_whole_books_detailed_rss_growth"), growth / 1024.0,
                 QStringLiteral("MB"));
        }
        if (wanted(QStringLiteral("grid_books")))
            measure(QStringLiteral("pdf_grid_books"), [&] {
                Query q(&store);
                openView(store, q, 1);
                DatasetSource rows(q);
                writePdf(gridPrintLayout(defaultGrid(q, 1), 960, views::printTitle(1)), rows, file);
            });
    } else {
        // Every report of the catalogue into a PDF; the slowest one named on its own.
        std::vector<std::pair<QString, std::function<void()>>> reports;
        for (int type = 1; type <= 9; ++type) {
            const QString t = QString::fromLatin1(TypeNames[type]);
            // The lambda runs only after this loop has ended, so type is captured by value. The
            // store and the file path belong to main and outlive the list, so references are
            // enough for them.
            reports.emplace_back(QStringLiteral("pdf_detailed_") + t, [&store, &file, type] {
                Query q(&store);
                openView(store, q, type);
                DatasetSource rows(q);
                writePdf(detailedLayout(type, QStringLiteral("Sorrend: Sorszám")), rows, file);
            });
            reports.emplace_back(QStringLiteral("pdf_sheet_") + t, [&store, &file, type] {
                Query q(&store);
                openView(store, q, type);
                DatasetSource rows(q);
                // Prints a single record from the middle of the view: with 101 records, the one at
                // index 50.
                SingleRowSource one(rows, q.recordCount() / 2);
                writePdf(detailedLayout(type, QString()), one, file);
            });
            const QList<GroupOption> options = groupedInfo(type).options;
            // One report for each grouping the type offers, told apart by the key field in the
            // name. The option is copied into the lambda, because the options list is gone by the
            // time the report runs.
            for (int o = 0; o < options.size(); ++o)
                reports.emplace_back(QStringLiteral("pdf_grouped_%1_%2").arg(t, options[o].keyField),
                                     [&store, &file, type, opt = options[o]] {
                                         Query q(&store);
                                         q.setSql(groupedSql(type, opt, -1));
                                         q.open();
                                         DatasetSource rows(q);
                                         writePdf(groupedLayout(type, opt), rows, file);
                                     });
            reports.emplace_back(QStringLiteral("pdf_grid_") + t, [&store, &file, type] {
                Query q(&store);
                openView(store, q, type);
                DatasetSource rows(q);
                writePdf(gridPrintLayout(defaultGrid(q, type), 960, views::printTitle(type)), rows, file);
            });
        }
        reports.emplace_back(QStringLiteral("pdf_acquisitions_ten_years"), [&] {
            Query q(&store);
            q.setSql(acquisitionsQueryLines());
            // The period is counted back from today, so the rows in this report, and with them its
            // time, can change with the day of the run.
            q.setParam(QStringLiteral("d1"), QDate::currentDate().addYears(-10));
            q.setParam(QStringLiteral("d2"), QDate::currentDate());
            q.open();
            DatasetSource rows(q);
            writePdf(acquisitionsLayout(QDate::currentDate().addYears(-10), QDate::currentDate()), rows,
                     file);
        });
        reports.emplace_back(QStringLiteral("pdf_lent"), [&] {
            Query q(&store);
            q.setSql(lentQueryLines());
            q.open();
            DatasetSource rows(q);
            writePdf(lentLayout(), rows, file);
        });
        reports.emplace_back(QStringLiteral("pdf_statistics"), [&] {
            Query q(&store);
            q.setSql(statisticsQueryLines());
            q.open();
            DatasetSource rows(q);
            writePdf(statisticsLayout(), rows, file);
        });
        if (a.contains(QStringLiteral("--keep"))) {
            const QString to = a.value(a.indexOf(QStringLiteral("--keep")) + 1);
            // Set before the first report runs, since writePdf hands this context to every
            // paginator.
            context.printed = QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30));
            for (const auto& [name, f] : reports) {
                if (!wanted(name))
                    continue;
                // The target folder must already exist: opening a file does not create
                // directories, and a failure here ends the program with exit code 1.
                QFile m(QStringLiteral("%1/%2.txt").arg(to, name));
                if (!m.open(QIODevice::WriteOnly))
                    return 1;
                QTextStream ms(&m);
                modelOut = &ms;
                f();
                // The stream lives only for this pass of the loop, so the pointer must not outlast
                // it; writePdf dumps pages whenever it is set.
                modelOut = nullptr;
                // QFile::copy does not overwrite. Without this removal a PDF from an earlier run
                // would stay and be taken for the new one.
                QFile::remove(QStringLiteral("%1/%2.pdf").arg(to, name));
                QFile::copy(file, QStringLiteral("%1/%2.pdf").arg(to, name));
            }
            return 0;
        }
        QString slowest;
        Timing worst;
        for (const auto& [name, f] : reports) {
            if (!wanted(name))
                continue;
            const Timing t = measure(name, f);
            // Ranked by wall time alone; the processor time printed later is that of the same
            // report, not the highest of all. On a tie the earlier report stays.
            if (t.wall > worst.wall) {
                worst = t;
                slowest = name;
            }
        }
        // Empty when --only matched no report, and then there is no slowest one to print.
        if (!slowest.isEmpty()) {
            out << "slowest_report " << slowest << " name\n";
            line(QStringLiteral("slowest_report_wall"), worst.wall, QStringLiteral("ms"));
            line(QStringLiteral("slowest_report_cpu"), worst.cpu, QStringLiteral("ms"));
        }
    }
    // The kernel's own high-water mark of the resident set, over the whole run.
    line(QStringLiteral("peak_rss"), bench::peakKb() / 1024.0, QStringLiteral("MB"));
    // Taken only at the noted moments, so it can lie below the kernel's figure; a wide gap means a
    // short peak between two samples or outside the sampled steps.
    line(QStringLiteral("peak_rss_sampled"), peakKb / 1024.0, QStringLiteral("MB"));
    return 0;
}
