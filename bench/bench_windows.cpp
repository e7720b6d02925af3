// The content list and the backup archive on a generated catalogue. Medians.
//  - content list: the item query's list lines gathered, sorted and shown (at least 100,000
//    lines: the lists of a copy of the catalogue are topped up when the generator gave fewer);
//  - backup: our archive of the catalogue folder beside "zip -9 -r" of the same folder.
#include "base/basicservices.h"
#include "bench/benchutil.h"
#include "catalogue/core/backup.h"
#include "catalogue/core/viewquery.h"
#include "catalogue/core/views.h"
#include "itemextras/core/contentlist.h"
#include "itemextras/gui/tfrm_lista.h"
#include "store/store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <vector>

using namespace tekavo;
using bench::median;

namespace {

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// Processor time of the finished child processes, in ms.
double childCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

qint64 listLines(Store& s)
{
    Statement q(s, QStringLiteral("SELECT lista FROM konyv WHERE lista IS NOT NULL AND lista <> ''"));
    qint64 n = 0;
    while (q.step())
        n += contentlist::splitLines(q.value(0).toString()).size();
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString db = bench::option(a, "--db");
    const int runs = bench::runsOption(a, 5);
    QTemporaryDir home;
    bench::useOwnHome(home);

    // ---- content list, on a copy whose lists give at least 100,000 lines
    {
        QTemporaryDir tmp;
        const QString copy = tmp.filePath(QStringLiteral("c"));
        QDir().mkpath(copy);
        QFile::copy(QDir(db).filePath(QStringLiteral("tekavo.db")),
                    QDir(copy).filePath(QStringLiteral("tekavo.db")));
        Store s;
        s.open(copy);
        qint64 lines = listLines(s);
        if (lines < 100000) {
            // Five more tracks for items without a list, until there are enough.
            const qint64 items = (100000 - lines + 4) / 5;
            s.exec(
                QStringLiteral("UPDATE konyv SET lista = '1. Hajnal' || char(13,10) || '2. Délután' || "
                               "char(13,10) || '3. Ének' || char(13,10) || '4. Csillag' || char(13,10) || "
                               "'5. Zsálya ' || az WHERE az IN (SELECT az FROM konyv WHERE lista IS NULL OR "
                               "lista = '' LIMIT %1)")
                    .arg(items));
            lines = listLines(s);
        }
        // Every item's lines: the item view's parts over all items.
        PagedSelect sql = views::ViewQuery(1).select();
        sql.condition = QStringLiteral("(1=1)");
        std::vector<double> gather, sort, total, totalCpu;
        int rows = 0;
        for (int r = 0; r < runs; ++r) {
            // The parts on their own.
            QElapsedTimer t;
            t.start();
            std::vector<contentlist::Line> got = contentlist::gather(s, sql, {});
            gather.push_back(ms(t));
            t.restart();
            const std::vector<int> order = contentlist::sortedOrder(got, 0);
            sort.push_back(ms(t));
            // The window as the command opens it: created, filled, sorted and painted.
            t.restart();
            const std::clock_t c0 = std::clock();
            Tfrm_Lista w;
            w.load(s, sql, {});
            w.show();
            w.listView->viewport()->repaint();
            QApplication::processEvents();
            total.push_back(ms(t));
            totalCpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
            rows = w.model->rowCount();
            w.close();
        }
        std::printf("content list: %d lines (catalogue holds %lld)\n", rows, static_cast<long long>(lines));
        std::printf(
            "  open, sorted and shown %.0f ms, %.0f ms of processor time (of which: the query and the "
            "lines %.0f ms, the sort %.0f ms)\n",
            median(total), median(totalCpu), median(gather), median(sort));
        std::fflush(stdout);
    }

    // ---- backup beside zip -9 -r
    {
        QTemporaryDir out;
        std::vector<double> ours, zip, oursCpu, zipCpu;
        qint64 oursSize = 0, zipSize = 0;
        for (int r = 0; r < runs; ++r) {
            const QString a1 = out.filePath(QStringLiteral("ours%1.zip").arg(r));
            QElapsedTimer t;
            t.start();
            const std::clock_t c0 = std::clock();
            const BackupResult res = WriteBackupArchive(db, a1);
            oursCpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
            ours.push_back(ms(t));
            oursSize = res.bytes;
            const QString a2 = out.filePath(QStringLiteral("zip%1.zip").arg(r));
            QProcess p;
            p.setWorkingDirectory(db);
            QElapsedTimer t2;
            const double childBefore = childCpuMs();
            t2.start();
            p.start(QStringLiteral("zip"), {QStringLiteral("-9"), QStringLiteral("-r"), QStringLiteral("-q"),
                                            a2, QStringLiteral(".")});
            p.waitForFinished(-1);
            zip.push_back(ms(t2));
            zipCpu.push_back(childCpuMs() - childBefore);
            zipSize = QFileInfo(a2).size();
            QFile::remove(a1);
            QFile::remove(a2);
        }
        std::printf("backup of %s (wall clock; processor time):\n"
                    "  ours      %.0f ms; %.0f ms, %lld bytes\n"
                    "  zip -9 -r %.0f ms; %.0f ms, %lld bytes\n"
                    "  ours take %.2f x the time of zip -9 (%.2f x its processor time)\n",
                    qPrintable(QDir::toNativeSeparators(db)), median(ours), median(oursCpu),
                    static_cast<long long>(oursSize), median(zip), median(zipCpu),
                    static_cast<long long>(zipSize), median(ours) / median(zip),
                    median(oursCpu) / median(zipCpu));
    }
    return 0;
}
