// Maintenance timings on a copy of a generated catalogue: the index rebuild, and
// the version upgrade of the same catalogue made old (az auto-increment, memo
// fields, no running numbers, name copies or newer fields).
#include "bench/benchutil.h"
#include "maint/core/maintenance.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tekavo;
using bench::median;
using bench::rssKb;

namespace {
// Progress and notices are dropped so that reporting adds next to nothing to the measured times.
// Errors go to stderr, which keeps them apart from the figures on stdout.
struct Quiet : MaintenanceReporter
{
    void setStatus(const QString&) override {}
    void setProgressMax(int) override {}
    void stepProgress() override {}
    void showError(const QString& t) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
    void showInfo(const QString&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString source = bench::option(a, "--db");
    const int runs = bench::runsOption(a, 3);
    std::vector<double> rebuild, upgrade;
    try {
        for (int i = 0; i < runs; ++i) {
            // Every run needs a copy of its own, because the steps below drop columns and a table
            // from it. The directory is declared before the store, so the store is destroyed first
            // and the files are removed after it.
            QTemporaryDir dir;
            QFile::copy(QDir(source).filePath(catalogueFileName()), dir.filePath(catalogueFileName()));
            Store s;
            s.open(dir.path());
            Quiet q;
            QElapsedTimer t;
            // Started after the copy and the opening, so the first figure holds the rebuild alone.
            t.start();
            RebuildIndexes(s, q);
            rebuild.push_back(t.elapsed());

            // Make it old.
            for (const char* idx : {"konyv_idx_sorszam", "konyv_idx_targykor_nev", "konyv_idx_mufaj_nev",
                                    "konyv_idx_szakjel", "konyv_idx_prgtipus_nev", "konyv_idx_kiado_nev",
                                    "konyv_idx_minoseg_nev", "konyv_tk_tipus_sorszam_az"})
                s.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(idx)));
            // Has to follow the index drops: SQLite refuses to drop a column that an index still
            // uses.
            for (const char* f :
                 {"sorszam", "kiado_nev", "polc_nev", "targykor_nev", "prgtipus_nev", "mufaj_nev",
                  "minoseg_nev", "sorozat_nev", "torolve", "szakjel", "ar", "sorozat", "alcim"})
                s.exec(QStringLiteral("ALTER TABLE konyv DROP COLUMN %1").arg(QString::fromLatin1(f)));
            s.exec(QStringLiteral("DROP TABLE beallit"));
            ChangeFieldType(s, QStringLiteral("konyv"), QStringLiteral("az"), QStringLiteral("AUTOINC"));
            ChangeFieldType(s, QStringLiteral("konyv"), QStringLiteral("tartalom"), QStringLiteral("MEMO"));
            ChangeFieldType(s, QStringLiteral("konyv"), QStringLiteral("lista"), QStringLiteral("MEMO"));
            // Restarting leaves the time spent on making the catalogue old out of the upgrade
            // figure.
            t.restart();
            UpgradeDatabase(s, q);
            upgrade.push_back(t.elapsed());
        }
    } catch (const StoreError& e) {
        // A store error in any run ends the whole benchmark with exit code 1, and no medians are
        // printed from the runs already done.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("index rebuild            %.0f ms (median of %d)\n", median(rebuild), runs);
    std::printf("version upgrade, old db  %.0f ms (median of %d)\n", median(upgrade), runs);
    return 0;
}
