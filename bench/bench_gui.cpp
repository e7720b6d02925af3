// The main window's speed on a generated catalogue, under the offscreen platform,
// medians, one line per figure ("name value unit"): start until the first view shows
// its count, a tab switch, a keystroke in the books and the search view (the slowest
// of several words), a keystroke right after the window shows, a click on each column
// title of both views (the slowest column), resident memory once the search texts
// and orders are read. The starts after the first find the texts and orders that an
// earlier start kept (as the program's starts on an unchanged catalogue do); "--index
// --keep" reads and keeps them once beforehand. Details go to the error output.
#include "app/gui/tfrm_main.h"
#include "base/basicservices.h"
#include "base/memorypolicy.h"
#include "bench/benchutil.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/searchindex.h"
#include "store/serveraddress.h"
#include "store/store.h"
#include "ui/messages.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

using namespace tekavo;
using bench::median;
using bench::rssKb;

namespace {

void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

// Until the window is idle: events handled and no search going on between events.
void untilIdle(Tfrm_Main& w)
{
    settle();
    while (w.searchPending())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    settle();
}

double timed(Tfrm_Main& w, const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    untilIdle(w);
    return t.nsecsElapsed() / 1e6;
}

// Waits (handling events) until the search texts and the orders are in memory.
bool waitForIndex(Tfrm_Main& w, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!w.searchIndex().ready(true)) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void figure(const char* name, double value, const char* unit)
{
    std::printf("%s %.1f %s\n", name, value, unit);
}

// One keystroke: the text one letter short first, then the letter; the slowest word's median.
double keystrokes(Tfrm_Main& w, int runs, const QStringList& words, const char* view)
{
    double worst = 0;
    for (const QString& word : words) {
        std::vector<double> t;
        for (int i = 0; i < runs; ++i) {
            w.searchBox()->setText(word.left(word.size() - 1));
            untilIdle(w);
            t.push_back(timed(w, [&] { w.searchBox()->setText(word); }));
        }
        std::fprintf(stderr, "  keystroke, %s view, \"%s\": %.1f ms\n", view, qPrintable(word), median(t));
        worst = std::max(worst, median(t));
    }
    w.searchBox()->clear();
    untilIdle(w);
    return worst;
}

// A click on each column title of the shown grid, each column timed on its own; the slowest median.
double sorts(Tfrm_Main& w, int runs, const char* view)
{
    QHeaderView* h = w.currentGrid()->horizontalHeader();
    const int n = h->count();
    std::vector<std::vector<double>> t(static_cast<size_t>(n));
    for (int i = 0; i < runs; ++i)
        for (int c = 0; c < n; ++c)
            t[size_t(c)].push_back(timed(w, [&] { Q_EMIT h->sectionClicked(c); }));
    double worst = 0;
    for (int c = 0; c < n; ++c) {
        std::fprintf(stderr, "  sort, %s view, column %d (%s): %.1f ms\n", view, c,
                     qPrintable(w.currentGrid()->model()->headerData(c, Qt::Horizontal).toString()),
                     median(t[size_t(c)]));
        worst = std::max(worst, median(t[size_t(c)]));
    }
    Q_EMIT h->sectionClicked(0);
    untilIdle(w);
    return worst;
}
} // namespace

int main(int argc, char** argv)
{
    ReturnLargeBlocksToSystem(); // as the program does at its start
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString db = bench::catalogueOption(a);
    if (db.isEmpty()) {
        std::fprintf(stderr,
                     "usage: bench_gui --db FOLDER|ADDRESS | --items N [--runs N] [--index [--texts] [--keep]]\n"
                     "       [--repeat TABACTION WORD]\n");
        return 2;
    }
    const int runs = bench::runsOption(a, 7);
    QTemporaryDir home;
    bench::useOwnHome(home);
    QDir().mkpath(SettingsFolder);
    {
        QFile ini(SettingsFile);
        ini.open(QIODevice::WriteOnly);
        // A server's address is written as it is; a folder as a whole path.
        ini.write(("[Database]\r\nPath=" + (isServerAddress(db) ? db : QDir(db).absolutePath()) +
                   "\r\n[Defaults]\r\nFullScreen=0\r\n"
                   // The news check a little after the start asks this machine, not the web.
                   "[Web]\r\nBaseUrl=http://127.0.0.1:1/\r\nOpenLibraryUrl=http://127.0.0.1:1\r\n")
                      .toLocal8Bit());
    }
    TestSeam::reset();

    if (a.contains(QStringLiteral("--index"))) {
        // The search texts and orders read on their own, for profiling the read; with
        // "--keep", where the window keeps them (so that the next starts find them).
        Store store(QStringLiteral("Bench"));
        store.open(db);
        SearchIndex index(store);
        if (a.contains(QStringLiteral("--keep")))
            index.setKeepFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        index.preload(db);
        index.waitUntilReady(600000, !a.contains(QStringLiteral("--texts")));
        const SearchIndex::LoadTimes lt = index.loadTimes();
        std::printf("texts %.0f ms (%.0f ms processor), orders %.0f ms (%.0f ms processor)%s\n", lt.textsMs,
                    lt.textsCpuMs, lt.ordersMs, lt.ordersCpuMs, lt.fromFile ? ", from the kept file" : "");
        return 0;
    }
    if (a.contains(QStringLiteral("--child"))) {
        // One start, as the program does it; reports when the first view shows its count,
        // a keystroke right after that, and the memory once the search texts are read.
        Tfrm_Main w;
        w.show();
        settle();
        std::printf("ready %s\n", qPrintable(w.statusText(0)));
        std::fflush(stdout);
        QElapsedTimer shown;
        shown.start();
        const double firstKey = timed(w, [&] { w.searchBox()->setText(QStringLiteral("k")); });
        std::printf("firstkey %.2f\n", firstKey);
        if (a.contains(QStringLiteral("--trace"))) {
            while (!w.searchIndex().ready(false))
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            std::fprintf(stderr, "texts ready %lld ms after the window showed\n", shown.elapsed());
        }
        const bool loaded = waitForIndex(w, 60000);
        if (a.contains(QStringLiteral("--trace"))) {
            const SearchIndex::LoadTimes lt = w.searchIndex().loadTimes();
            std::fprintf(
                stderr,
                "texts read in %.0f ms (%.0f ms processor), orders in %.0f ms (%.0f ms processor)%s\n",
                lt.textsMs, lt.textsCpuMs, lt.ordersMs, lt.ordersCpuMs,
                lt.fromFile ? ", both from the kept file" : "");
            // Where the resident memory lies: the program's own, the libraries' pages.
            if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, f))
                    if (std::strncmp(line, "Rss", 3) == 0 || std::strncmp(line, "VmHWM", 5) == 0)
                        std::fprintf(stderr, "%s", line);
                std::fclose(f);
            }
        }
        settle();
        std::printf("rss %.1f %d\n", rssKb() / 1024.0, loaded ? 1 : 0);
        std::fflush(stdout);
        return 0;
    }

    if (a.contains(QStringLiteral("--repeat"))) {
        Tfrm_Main w;
        w.show();
        settle();
        const int repeat = a.indexOf(QStringLiteral("--repeat"));
        if (repeat > 0 && repeat + 2 < a.size()) {
            // For a profiler: one keystroke (the word one letter short, then the word) over
            // and over in the view named (a tab's action, aKonyvek or aKereso).
            w.action(a.at(repeat + 1))->trigger();
            if (!waitForIndex(w, 60000))
                return 1;
            const QString word = a.at(repeat + 2);
            std::vector<double> t, cpu;
            auto cpuMs = [] {
                timespec c{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c);
                return double(c.tv_sec) * 1e3 + double(c.tv_nsec) / 1e6;
            };
            for (int i = 0; i < runs; ++i) {
                w.searchBox()->setText(word.left(word.size() - 1));
                untilIdle(w);
                const double before = cpuMs();
                t.push_back(timed(w, [&] { w.searchBox()->setText(word); }));
                cpu.push_back(cpuMs() - before);
            }
            figure("key_ms", median(t), "ms");
            figure("key_cpu_ms", median(cpu), "ms");
            return 0;
        }
    }
    std::vector<double> start, rss, firstKey;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("--db"), db});
        p.waitForReadyRead(20000);
        const QByteArray first = p.readLine();
        start.push_back(t.nsecsElapsed() / 1e6);
        p.waitForFinished(90000);
        const QByteArray rest = p.readAll();
        firstKey.push_back(rest.mid(rest.indexOf("firstkey ") + 9).split('\n').value(0).trimmed().toDouble());
        const QList<QByteArray> r = rest.mid(rest.indexOf("rss ") + 4).trimmed().split(' ');
        rss.push_back(r.value(0).toDouble());
        if (!first.startsWith("ready"))
            std::fprintf(stderr, "child: %s\n", first.constData());
        if (r.value(1).trimmed() != "1")
            std::fprintf(stderr, "child: the search texts were not read within a minute\n");
    }

    Tfrm_Main w;
    w.show();
    settle();
    std::vector<double> tab;
    for (int i = 0; i < runs; ++i) {
        tab.push_back(timed(w, [&] { w.action(QStringLiteral("aCDZene"))->trigger(); }));
        timed(w, [&] { w.action(QStringLiteral("aKonyvek"))->trigger(); });
    }
    w.action(QStringLiteral("aKonyvek"))->trigger();
    if (!waitForIndex(w, 60000))
        std::fprintf(stderr, "the search texts were not read within a minute\n");
    const QStringList words = {QStringLiteral("a"),        QStringLiteral("kov"),
                               QStringLiteral("kov é"),    QStringLiteral("tóth éva"),
                               QStringLiteral("zsigmond"), QStringLiteral("az elveszett csillag")};
    const double keyBooks = keystrokes(w, runs, words, "books");
    const double sortBooks = sorts(w, runs, "books");
    w.action(QStringLiteral("aKereso"))->trigger();
    untilIdle(w);
    const double keySearch = keystrokes(w, runs, words, "search");
    const double sortSearch = sorts(w, runs, "search");

    figure("start_ms", median(start), "ms");
    figure("tab_ms", median(tab), "ms");
    figure("key_books_ms", keyBooks, "ms");
    figure("key_search_ms", keySearch, "ms");
    figure("first_key_ms", median(firstKey), "ms");
    figure("sort_max_ms", std::max(sortBooks, sortSearch), "ms");
    figure("rss_mb", median(rss), "MiB");
    return 0;
}
