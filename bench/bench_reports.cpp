// The printed lists on a generated catalogue, under the offscreen platform: the books'
// detailed list up to its first page in the preview, every report into a PDF file, and
// the resident memory on the way. Medians of --runs runs.
#include "benchutil.h"

#include "appfont.h"
#include "basicservices.h"
#include "dataset.h"
#include "detailedlists.h"
#include "gridprint.h"
#include "groupedlists.h"
#include "periodreports.h"
#include "preview.h"
#include "reportpainter.h"
#include "rowsource.h"
#include "searchindex.h"
#include "store.h"
#include "viewlogic.h"
#include "views.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace tekavo;
using namespace tekavo::reports;

namespace {

long peakKb = 0;

void notePeak()
{
    peakKb = std::max(peakKb, bench::rssKb());
}

void openView(Store& store, Query& q, int type)
{
    views::setUpItemQuery(q);
    SearchIndex index(store);
    views::applySearch(q, type, QString(), &index);
    views::applySort(q, QStringLiteral("sorszam"));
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

// Writes a report into a PDF, noting the resident memory every few pages.
bool pdf(const ReportLayout& layout, const RowSource& rows, const QString& file)
{
    PdfSink sink(file, layout.title);
    Paginator p(layout, rows);
    int n = 0;
    p.sink = [&](Page&& page) {
        sink.add(page);
        if (++n % 50 == 0)
            notePeak();
    };
    p.run();
    notePeak();
    return sink.finish();
}

double cpuMs = 0; // processor time of the last timeMs, for a machine shared with other work

double timeMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    const std::clock_t c0 = std::clock();
    t.start();
    f();
    cpuMs = double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tov_Tekavo"));
    InitBasicServices();
    const QStringList a = app.arguments();
    const QString db = a.value(a.indexOf(QStringLiteral("--db")) + 1);
    const int runs =
        a.contains(QStringLiteral("--runs")) ? a.value(a.indexOf(QStringLiteral("--runs")) + 1).toInt() : 5;
    const bool all = a.contains(QStringLiteral("--all"));
    QTextStream out(stdout);
    Store store;
    store.open(db);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    PreviewSeam::enableTestMode(); // no printer dialog; the window itself is built below

    // --shot DIR: pictures of the preview window at the smallest and largest font size.
    if (a.contains(QStringLiteral("--shot"))) {
        const QString to = a.value(a.indexOf(QStringLiteral("--shot")) + 1);
        static int size = 8;
        SetWindowFontSizeSource([] { return size; });
        for (int s : {8, 11}) {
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
            while (t.elapsed() < 1500)
                QCoreApplication::processEvents();
            w.grab().save(QStringLiteral("%1/preview%2.png").arg(to).arg(s));
        }
        return 0;
    }

    auto report = [&](const QString& name, const std::function<void()>& f) {
        std::vector<double> v, cpu;
        for (int i = 0; i < runs; ++i) {
            v.push_back(timeMs(f));
            cpu.push_back(cpuMs);
        }
        out << QStringLiteral("%1: %2 ms (processor %3 ms)\n")
                   .arg(name, -44)
                   .arg(bench::median(v), 0, 'f', 0)
                   .arg(bench::median(cpu), 0, 'f', 0);
        out.flush();
    };

    report(QStringLiteral("books detailed list, first page in preview"), [&] {
        Query q(&store);
        openView(store, q, 1);
        DatasetSource rows(q);
        const ReportLayout layout = detailedLayout(1, QStringLiteral("Sorrend: Sorszám"));
        Tfrm_Preview w(layout, rows);
        if (w.pageCount() < 1)
            std::abort();
        notePeak();
    });
    {
        // The preview left open until every page is laid out: its pages are kept packed.
        Query q(&store);
        openView(store, q, 1);
        DatasetSource rows(q);
        const ReportLayout layout = detailedLayout(1, QStringLiteral("Sorrend: Sorszám"));
        const long before = bench::rssKb();
        const double ms = timeMs([&] {
            Tfrm_Preview w(layout, rows);
            w.finishLayout();
            notePeak();
            out << QStringLiteral("%1: %2 pages, +%3 MB resident\n")
                       .arg(QStringLiteral("books detailed list, whole preview"), -44)
                       .arg(w.pageCount())
                       .arg((bench::rssKb() - before) / 1024);
        });
        out << QStringLiteral("%1: %2 ms (processor %3 ms)\n")
                   .arg(QStringLiteral("books detailed list, whole preview"), -44)
                   .arg(ms, 0, 'f', 0)
                   .arg(cpuMs, 0, 'f', 0);
        out.flush();
    }
    report(QStringLiteral("grid print of the books view, whole PDF"), [&] {
        Query q(&store);
        openView(store, q, 1);
        DatasetSource rows(q);
        pdf(gridPrintLayout(defaultGrid(q, 1), 960, QStringLiteral("Könyvek")), rows, file);
    });
    if (all) {
        for (int type : {1, 3, 6}) {
            report(QStringLiteral("detailed list type %1, PDF").arg(type), [&] {
                Query q(&store);
                openView(store, q, type);
                DatasetSource rows(q);
                pdf(detailedLayout(type, QStringLiteral("Sorrend: Sorszám")), rows, file);
            });
        }
        report(QStringLiteral("data sheet, PDF"), [&] {
            Query q(&store);
            openView(store, q, 1);
            DatasetSource rows(q);
            SingleRowSource one(rows, q.recordCount() / 2);
            pdf(detailedLayout(1, QString()), one, file);
        });
        report(QStringLiteral("grouped list books by genre, PDF"), [&] {
            const GroupOption opt = groupedInfo(1).options.at(0);
            Query q(&store);
            q.setSql(groupedSql(1, opt, -1));
            q.open();
            DatasetSource rows(q);
            pdf(groupedLayout(1, opt), rows, file);
        });
        report(QStringLiteral("acquisitions of ten years, PDF"), [&] {
            Query q(&store);
            q.setSql(acquisitionsQueryLines());
            q.setParam(QStringLiteral("d1"), QDate::currentDate().addYears(-10));
            q.setParam(QStringLiteral("d2"), QDate::currentDate());
            q.open();
            DatasetSource rows(q);
            pdf(acquisitionsLayout(QDate::currentDate().addYears(-10), QDate::currentDate()), rows, file);
        });
        report(QStringLiteral("lent items, PDF"), [&] {
            Query q(&store);
            q.setSql(lentQueryLines());
            q.open();
            DatasetSource rows(q);
            pdf(lentLayout(), rows, file);
        });
        report(QStringLiteral("statistics, PDF"), [&] {
            Query q(&store);
            q.setSql(statisticsQueryLines());
            q.open();
            DatasetSource rows(q);
            pdf(statisticsLayout(), rows, file);
        });
    }
    // The kernel's own high-water mark of the resident set, over the whole run.
    QFile status(QStringLiteral("/proc/self/status"));
    long hwm = -1;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                hwm = l.mid(6).trimmed().split(' ').first().toLong();
    out << QStringLiteral("peak resident memory: %1 MB (sampled %2 MB)\n").arg(hwm / 1024).arg(peakKb / 1024);
    return 0;
}
