// The lookup picker's speed on a generated catalogue, under the offscreen platform:
// opening the book-author picker (the largest scope) until it shows on its start row,
// one keystroke in its search box, and the same for the book-publisher picker. Medians.
#include "base/basicservices.h"
#include "bench/benchutil.h"
#include "masterdata/gui/tfrm_torzsadat.h"
#include "store/store.h"
#include "ui/appfont.h"
#include "ui/messages.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace tekavo;
using bench::median;

namespace {

void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

// The main thread's processor time: what the step costs on a machine of its own, where
// wall time on a shared machine also counts the other programs' turns.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::vector<double>* g_cpu = nullptr; // where timed() puts the processor time of each step

double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    const double cpu = threadCpuMs();
    t.start();
    f();
    settle();
    if (g_cpu)
        g_cpu->push_back(threadCpuMs() - cpu);
    return t.nsecsElapsed() / 1e6;
}

// One key as a keyboard gives it; QTest's own typing takes Latin letters only.
void typeChar(QWidget* w, QChar c)
{
    if (c.unicode() < 128) {
        QTest::keyClick(w, char(c.unicode()));
        return;
    }
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
}

struct Figures
{
    std::vector<double> open, key, keyBack;
    std::vector<double> openCpu, keyCpu, keyBackCpu;
    int rows = 0;
    QString status;
};

// The key of the row in the middle of the name order: the picker starts far from the top.
int middleKey(Store& store, const QString& table, int scope)
{
    Statement q(store, QStringLiteral("SELECT %1 FROM %1 WHERE tip = ?1 ORDER BY %1_nev LIMIT 1 OFFSET "
                                      "(SELECT COUNT(*) / 2 FROM %1 WHERE tip = ?1)")
                           .arg(table));
    q.bind(1, scope);
    return q.step() ? int(q.int64(0)) : -1;
}

Figures measure(Store& store, const QString& table, const QString& caption, int scope, int runs)
{
    Figures fig;
    const int start = middleKey(store, table, scope);
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<Tfrm_Torzsadat> w;
        g_cpu = &fig.openCpu;
        fig.open.push_back(timed([&] {
            w = std::make_unique<Tfrm_Torzsadat>(store);
            w->setUp(start, table, caption, QStringLiteral("tip"), scope);
            w->show();
            w->grid->viewport()->repaint();
        }));
        fig.rows = w->rows().recordCount();
        fig.status = QStringLiteral("%1 (start key %2: %3)").arg(fig.rows).arg(start).arg(w->currentName());
        settle();
        // A user's typing: letters one by one, then rubbed out one by one.
        w->searchEdit->setFocus();
        // A user types a moment after the window shows.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        g_cpu = &fig.keyCpu;
        for (const QChar c : QStringLiteral("kovács j"))
            fig.key.push_back(timed([&] { typeChar(w->searchEdit, c); }));
        g_cpu = &fig.keyBackCpu;
        for (int k = 0; k < 8; ++k)
            fig.keyBack.push_back(timed([&] { QTest::keyClick(w->searchEdit, Qt::Key_Backspace); }));
        g_cpu = nullptr;
        w->close();
    }
    return fig;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString db = bench::option(a, "--db");
    const int runs = bench::runsOption(a, 7);
    QTemporaryDir home;
    bench::useOwnHome(home);
    QDir().mkpath(SettingsFolder);
    InitWorkArea();
    TestSeam::reset();
    Store store;
    store.open(QDir(db).absolutePath());

    const Figures authors = measure(store, QStringLiteral("szerzo"), QStringLiteral("Szerző"), 1, runs);
    const Figures publishers = measure(store, QStringLiteral("kiado"), QStringLiteral("Kiadó"), 1, runs);
    auto slowest = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("(wall time, and in brackets the main thread's processor time)\n");
    std::printf("author picker rows                            %s\n", qPrintable(authors.status));
    std::printf("open the author picker until shown            %.1f ms (%.1f ms)\n", median(authors.open),
                median(authors.openCpu));
    std::printf(
        "keystroke in its search box (typing)          %.1f ms (%.1f ms), slowest %.1f ms (%.1f ms)\n",
        median(authors.key), median(authors.keyCpu), slowest(authors.key), slowest(authors.keyCpu));
    std::printf(
        "keystroke in its search box (backspace)       %.1f ms (%.1f ms), slowest %.1f ms (%.1f ms)\n",
        median(authors.keyBack), median(authors.keyBackCpu), slowest(authors.keyBack),
        slowest(authors.keyBackCpu));
    std::printf("publisher picker rows                         %s\n", qPrintable(publishers.status));
    std::printf("open the publisher picker until shown         %.1f ms (%.1f ms)\n", median(publishers.open),
                median(publishers.openCpu));
    std::printf("keystroke in its search box (typing)          %.1f ms (%.1f ms)\n", median(publishers.key),
                median(publishers.keyCpu));
    return 0;
}
