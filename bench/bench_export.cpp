// The exports' speed on a generated catalogue: the search view (every item) as an
// HTML page, as delimited text and as a workbook, and the first rows of
// "SELECT * FROM konyv" in the SQL console. Each kind runs in a child process of
// its own, so that its peak resident memory is its own. Prints one line a figure,
// "name value unit": medians of wall-clock and processor time (user + system; on a
// shared machine the wall clock also counts the waits for a core) and the peak
// resident memory. --keep DIR leaves the written files there (to compare outputs).
#include "base/basicservices.h"
#include "bench/benchutil.h"
#include "catalogue/core/searchindex.h"
#include "catalogue/core/viewlogic.h"
#include "catalogue/core/views.h"
#include "export/core/delimited.h"
#include "export/core/htmlpage.h"
#include "export/core/textfile.h"
#include "export/core/workbook.h"
#include "export/gui/tfrm_sql.h"
#include "store/dataset.h"
#include "store/store.h"
#include "ui/messages.h"
#include "ui/testseam.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>


using namespace tekavo;
using bench::cpuMs;
using bench::median;
using bench::peakKb;

namespace {

void openSearchView(Store&, Query& q)
{
    views::setUpSearchQuery(q);
    views::ViewQuery view(0);
    views::applySearch(q, view, QString(), nullptr);
    q.open();
}

int child(const QString& kind, const QString& db, int runs, const QString& keep)
{
    Store store;
    store.open(db);
    QTemporaryDir tmp;
    const QDir out(keep.isEmpty() ? tmp.path() : keep);
    QDir().mkpath(out.path());
    std::vector<double> times, cpu;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        Query q(&store);
        QElapsedTimer t;
        if (kind == QLatin1String("sql")) {
            Tfrm_SQL w(store);
            w.show();
            QApplication::processEvents();
            w.editor()->setText(QStringLiteral("SELECT * FROM konyv"));
            t.start();
            const double c0 = cpuMs();
            w.action(QStringLiteral("aFuttat"))->trigger();
            QApplication::processEvents(); // the grid paints its first rows
            times.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(cpuMs() - c0);
            rows = w.grid()->model()->rowCount();
            continue;
        }
        t.start();
        const double c0 = cpuMs();
        openSearchView(store, q);
        rows = q.recordCount();
        if (kind == QLatin1String("html")) {
            const int gridWidth = 800;
            QList<HtmlColumn> cols;
            for (const views::GridColumn& c : views::gridColumns(0)) {
                const int fi = q.fieldIndex(c.field);
                if (fi >= 0)
                    cols << HtmlColumn{fi, views::columnTitle(q, c),
                                       int(std::lround((gridWidth - 44) * c.share)), FieldAlignment(q, fi)};
            }
            // A fixed time under the table, so that pages of two builds compare equal.
            WriteHtmlPage(q, cols,
                          {QStringLiteral("Kereső"), gridWidth, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))},
                          out.filePath(QStringLiteral("k.htm")));
        } else if (kind == QLatin1String("csv")) {
            DelimitedLines(q, {}, {}).write(out.filePath(QStringLiteral("k.csv")));
        } else {
            WriteWorkbook(q, {}, out.filePath(QStringLiteral("k.xlsx")));
        }
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - c0);
    }
    std::printf("%.1f %.1f %d %.1f\n", median(times), peakKb() / 1024.0, rows, median(cpu));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString db = bench::option(a, "--db");
    const int runs = std::max(3, bench::runsOption(a, 5));
    const QString keep =
        a.contains(QStringLiteral("--keep")) ? a.value(a.indexOf(QStringLiteral("--keep")) + 1) : QString();
    QTemporaryDir home;
    bench::useOwnHome(home);
    TestSeam::reset();
    if (a.contains(QStringLiteral("--child")))
        return child(a.value(a.indexOf(QStringLiteral("--child")) + 1), db, runs, keep);

    const char* kinds[] = {"html", "csv", "xlsx", "sql"};
    double peakMb = 0;
    for (const char* k : kinds) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList childArgs{QStringLiteral("--child"), QString::fromLatin1(k), QStringLiteral("--db"), db,
                              QStringLiteral("--runs"),  QString::number(runs)};
        if (!keep.isEmpty())
            childArgs << QStringLiteral("--keep") << keep;
        p.start(QCoreApplication::applicationFilePath(), childArgs);
        p.waitForFinished(600000);
        const QList<QByteArray> r = p.readAllStandardOutput().trimmed().split(' ');
        const char* name = std::strcmp(k, "sql") == 0 ? "sql_first" : k;
        if (r.size() < 4) {
            std::printf("%s_failed 1 -\n", name);
            continue;
        }
        std::printf("%s_ms %s ms\n", name, r.at(0).constData());
        std::printf("%s_cpu_ms %s ms\n", name, r.at(3).constData());
        std::printf("%s_rss_mb %s MB\n", name, r.at(1).constData());
        std::printf("%s_rows %s rows\n", name, r.at(2).constData());
        peakMb = std::max(peakMb, r.at(1).toDouble());
        std::fflush(stdout);
    }
    std::printf("rss_mb %.1f MB\n", peakMb);
    return 0;
}
