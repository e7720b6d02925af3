// The exports' speed on a generated catalogue: the search view (every item) as an
// HTML page, as delimited text and as a workbook, and the first rows of
// "SELECT * FROM konyv" in the SQL console. Each kind runs in a child process of
// its own, so that its peak resident memory is its own. Medians.
#include "basicservices.h"
#include "benchutil.h"
#include "dataset.h"
#include "delimited.h"
#include "htmlpage.h"
#include "messages.h"
#include "searchindex.h"
#include "store.h"
#include "textfile.h"
#include "tfrm_sql.h"
#include "viewlogic.h"
#include "views.h"
#include "workbook.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace tekavo;
using bench::median;

namespace {

long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void openSearchView(Store& store, Query& q)
{
    views::setUpSearchQuery(q);
    SearchIndex index(store);
    views::applySearch(q, 0, QString(), &index);
    q.open();
}

int child(const QString& kind, const QString& db, int runs)
{
    Store store;
    store.open(db);
    QTemporaryDir out;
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
            const std::clock_t c0 = std::clock();
            w.action(QStringLiteral("aFuttat"))->trigger();
            QApplication::processEvents(); // the grid paints its first rows
            times.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
            rows = w.grid()->model()->rowCount();
            continue;
        }
        t.start();
        const std::clock_t c0 = std::clock();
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
            Cp1250Lines page;
            BuildHtmlPage(q, cols, {QStringLiteral("Kereső"), gridWidth, QDateTime::currentDateTime()},
                          [&page](const QString& l) { page.add(l); }, {});
            WriteFileBytes(out.filePath(QStringLiteral("k.htm")), page.bytes());
        } else if (kind == QLatin1String("csv")) {
            WriteCp1250Lines(out.filePath(QStringLiteral("k.csv")), DelimitedLines(q, {}, {}).build());
        } else {
            WriteWorkbook(q, {}, out.filePath(QStringLiteral("k.xlsx")));
        }
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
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
    const QString db = a.value(a.indexOf(QStringLiteral("--db")) + 1);
    const int runs =
        a.contains(QStringLiteral("--runs")) ? a.value(a.indexOf(QStringLiteral("--runs")) + 1).toInt() : 5;
    QTemporaryDir home;
    InitBasicServices(home.path(), home.filePath(QStringLiteral("common")));
    MessageSeam::enableTestMode();
    if (a.contains(QStringLiteral("--child")))
        return child(a.value(a.indexOf(QStringLiteral("--child")) + 1), db, runs);

    const struct
    {
        const char* kind;
        const char* text;
    } kinds[] = {{"html", "HTML page of the search view            "},
                 {"csv", "delimited text of the search view       "},
                 {"xlsx", "workbook of the search view             "},
                 {"sql", "SQL console, first rows of SELECT * FROM konyv"}};
    for (const auto& k : kinds) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::fromLatin1(k.kind), QStringLiteral("--db"), db,
                 QStringLiteral("--runs"), QString::number(runs)});
        p.waitForFinished(600000);
        const QList<QByteArray> r = p.readAllStandardOutput().trimmed().split(' ');
        if (r.size() < 4) {
            std::printf("%s  failed\n", k.text);
            continue;
        }
        // Processor time as well: on a shared machine the wall clock also counts the waits for a core.
        std::printf("%s  %s ms (processor time %s ms), peak resident memory %s MB (%s rows)\n", k.text,
                    r.at(0).constData(), r.at(3).constData(), r.at(1).constData(), r.at(2).constData());
    }
    return 0;
}
