// The main window's speed on a generated catalogue, under the offscreen platform:
// start until the first view shows its count, tab switch, one keystroke in the
// search box, a click on a column title, resident memory. Medians.
#include "basicservices.h"
#include "beall.h"
#include "benchutil.h"
#include "messages.h"
#include "tfrm_main.h"
#include "windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    settle();
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString db = a.value(a.indexOf(QStringLiteral("--db")) + 1);
    const int runs =
        a.contains(QStringLiteral("--runs")) ? a.value(a.indexOf(QStringLiteral("--runs")) + 1).toInt() : 7;
    QTemporaryDir home;
    InitBasicServices(home.path(), home.filePath(QStringLiteral("common")));
    QDir().mkpath(SettingsFolder);
    {
        QFile ini(SettingsFile);
        ini.open(QIODevice::WriteOnly);
        ini.write(("[Database]\r\nPath=" + QDir(db).absolutePath() + "\r\n[Defaults]\r\nFullScreen=0\r\n")
                      .toLocal8Bit());
    }
    MessageSeam::enableTestMode();

    if (a.contains(QStringLiteral("--child"))) {
        // One start, as the program does it; reports when the first view shows its count.
        Tfrm_Main w;
        w.show();
        settle();
        std::printf("ready %s\n", qPrintable(w.statusText(0)));
        std::printf("rss %.1f\n", rssKb() / 1024.0);
        std::fflush(stdout);
        return 0;
    }

    std::vector<double> start, rss;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("--db"), db});
        p.waitForReadyRead(20000);
        const QByteArray first = p.readLine();
        start.push_back(t.nsecsElapsed() / 1e6);
        p.waitForFinished(20000);
        const QByteArray rest = p.readAll();
        rss.push_back(rest.mid(rest.indexOf("rss ") + 4).trimmed().toDouble());
        if (!first.startsWith("ready"))
            std::fprintf(stderr, "child: %s\n", first.constData());
    }

    Tfrm_Main w;
    w.show();
    settle();
    std::vector<double> tab, keyBooks, keyBooksOne, keySearch, keySearchOne, sort;
    for (int i = 0; i < runs; ++i) {
        tab.push_back(timed([&] { w.action(QStringLiteral("aCDZene"))->trigger(); }));
        timed([&] { w.action(QStringLiteral("aKonyvek"))->trigger(); });
    }
    w.action(QStringLiteral("aKonyvek"))->trigger();
    settle();
    // A user types a second or more after the window shows; the index is read meanwhile.
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double firstKey = timed([&] { w.searchBox()->setText(QStringLiteral("ko")); });
    for (int i = 0; i < runs; ++i) {
        w.searchBox()->setText(QStringLiteral("kov"));
        settle();
        keyBooks.push_back(timed([&] { w.searchBox()->setText(QStringLiteral("kov é")); }));
        keyBooksOne.push_back(timed([&] { w.searchBox()->setText(QStringLiteral("a")); }));
    }
    w.searchBox()->clear();
    settle();
    for (int i = 0; i < runs; ++i) {
        QHeaderView* h = w.currentGrid()->horizontalHeader();
        sort.push_back(timed([&] { Q_EMIT h->sectionClicked(i % 2 ? 3 : 2); }));
    }
    w.action(QStringLiteral("aKereso"))->trigger();
    settle();
    for (int i = 0; i < runs; ++i) {
        w.searchBox()->setText(QStringLiteral("tóth"));
        settle();
        keySearch.push_back(timed([&] { w.searchBox()->setText(QStringLiteral("tóth éva")); }));
        keySearchOne.push_back(timed([&] { w.searchBox()->setText(QStringLiteral("e")); }));
    }
    std::printf("start until the first view shows its count   %.0f ms\n", median(start));
    std::printf("resident memory after start                  %.1f MB\n", median(rss));
    std::printf("switch to another item tab                   %.1f ms\n", median(tab));
    std::printf("first keystroke, 1 s after the window shows   %.1f ms\n", firstKey);
    std::printf("keystroke, books view, two words             %.1f ms\n", median(keyBooks));
    std::printf("keystroke, books view, one letter            %.1f ms\n", median(keyBooksOne));
    std::printf("keystroke, search view, two words            %.1f ms\n", median(keySearch));
    std::printf("keystroke, search view, one letter           %.1f ms\n", median(keySearchOne));
    std::printf("click on a column title (sort)               %.1f ms\n", median(sort));
    return 0;
}
