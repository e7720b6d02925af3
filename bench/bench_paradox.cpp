// Import of a catalogue kept as Paradox tables, followed by the version upgrade.
// The generated catalogue is written once as Paradox tables (code page 1250, memo
// fields in .MB files) in the shape of an old version by default: `az` an
// autoincrement key, contents and content list as memos, none of the fields and
// tables the upgrade adds; so the upgrade does all of its work. Each run imports
// and upgrades in a process of its own, so that its peak memory is its own.
//
//   bench_paradox --db GENERATED [--px DIR] [--shape old|current] [--runs N]
//
// --px keeps the Paradox folder (written when it holds no konyv.DB yet).
// Prints "name value unit" lines.
#include "bench/benchutil.h"
#include "maint/core/maintenance.h"
#include "maint/core/paradoximport.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "tests/maint/paradoxfixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

using namespace tekavo;
using bench::median;

namespace {

// Silent, or with BENCH_STEPS set, prints the time each upgrade step took.
struct Quiet : MaintenanceReporter
{
    QElapsedTimer clock;
    int step = 0;
    bool steps = qEnvironmentVariableIsSet("BENCH_STEPS");
    void setStatus(const QString&) override {}
    void setProgressMax(int) override { clock.start(); }
    void stepProgress() override
    {
        if (steps && step > 0)
            std::fprintf(stderr, "step %d: %lld ms\n", step, clock.restart());
        ++step;
    }
    void showError(const QString& t) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
    void showInfo(const QString&) override { stepProgress(); }
};

// The fields of konyv that the version upgrade adds, and the tables it creates:
// an old catalogue has none of them.
const QStringList AddedByUpgrade = {"sorszam",      "kiado_nev", "polc_nev",      "targykor_nev",
                                    "prgtipus_nev", "mufaj_nev", "minoseg_nev",   "sorozat_nev",
                                    "dat_selejt",   "torolve",   "dat_beszerzes", "szakjel",
                                    "kolcsonzes",   "polc",      "dat_kiadva",    "dat_visszakell",
                                    "dat_vissza",   "ugyfel",    "isbn",          "alcim",
                                    "szerkeszto",   "ar",        "sorozat",       "szoveg"};
// and what the catalogue program of today adds for itself (tipus.altipus with its table).
const QStringList TablesAddedByUpgrade = {"beallit", "polc", "sorozat", "szakjel", "altipus", "programok"};

PxField paradoxField(const FieldDef& f, bool old, QByteArray* name)
{
    *name = f.name.toLatin1();
    const char* n = name->constData();
    if (old && (f.name == QLatin1String("tartalom") || f.name == QLatin1String("lista")))
        return {n, pxfMemoBLOb, 20};
    switch (f.type) {
    case FieldType::AutoInc:
        return {n, pxfAutoInc, 4};
    case FieldType::Int:
        return {n, old && f.name == QLatin1String("az") ? pxfAutoInc : pxfLong, 4};
    case FieldType::Char:
        return {n, pxfAlpha, qBound(1, f.size, 255)};
    case FieldType::Float:
        return {n, pxfNumber, 8};
    case FieldType::Date:
        return {n, pxfDate, 4};
    case FieldType::Boolean:
        return {n, pxfLogical, 1};
    default:
        return {n, pxfMemoBLOb, 20};
    }
}

// Writes one table of the catalogue as a Paradox table in `folder`.
void writeTable(Store& store, const QString& table, const QString& folder, bool old)
{
    const TableDef* def = schemaTable(table);
    QList<FieldDef> fields;
    for (const FieldDef& f : store.fields(table))
        if (!(old && table == QLatin1String("konyv") && AddedByUpgrade.contains(f.name)) &&
            !(old && table == QLatin1String("tipus") && f.name == QLatin1String("altipus")))
            fields << f;
    QList<QByteArray> names(fields.size());
    QList<PxField> px;
    QStringList select;
    for (int i = 0; i < fields.size(); ++i) {
        px << paradoxField(fields[i], old, &names[i]);
        select << fields[i].name;
    }
    // The key fields lead, as Paradox keeps them.
    int keys = 0;
    if (def)
        while (keys < def->primaryKey.size() && keys < fields.size() &&
               fields[keys].name.compare(def->primaryKey[keys], Qt::CaseInsensitive) == 0)
            ++keys;
    ParadoxWriter w(QDir(folder).filePath(table + QStringLiteral(".DB")), px, keys, 1250);
    if (!w.ok())
        throw StoreError(QStringLiteral("cannot create %1.DB").arg(table));
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QLatin1Char(',')), table);
    if (old && table == QLatin1String("tipus"))
        sql += QStringLiteral(" WHERE tipus < 9"); // sheet music came with the upgrade
    if (keys > 0)
        sql += QStringLiteral(" ORDER BY ") + def->primaryKey.mid(0, keys).join(QLatin1Char(','));
    if (!q.exec(sql))
        throw StoreError(q.lastError().text());
    QVariantList row;
    while (q.next()) {
        row.clear();
        for (int i = 0; i < fields.size(); ++i) {
            QVariant v = q.value(i);
            if (fields[i].type == FieldType::Date && !v.isNull())
                v = QDate::fromString(v.toString().left(10), Qt::ISODate);
            row << v;
        }
        w.add(row);
    }
    if (!w.finish())
        throw StoreError(QStringLiteral("cannot write %1.DB").arg(table));
}

double cpuMs(const rusage& r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
           (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

// One import and upgrade into a new folder; prints its own figures on one line.
int runOnce(const QString& pxFolder)
{
    QTemporaryDir out;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer t;
    t.start();
    importParadoxCatalogue(pxFolder, out.path());
    const double importMs = double(t.elapsed());
    Store s;
    s.open(out.path());
    Quiet q;
    if (!UpgradeDatabase(s, q))
        throw StoreError(QStringLiteral("upgrade refused"));
    const double totalMs = double(t.elapsed());
    getrusage(RUSAGE_SELF, &after);
    QSqlQuery c(s.database());
    c.exec(QStringLiteral("SELECT count(*), count(sorszam), count(kiado_nev) FROM konyv"));
    c.next();
    std::printf("%.0f %.0f %.0f %.0f %ld %lld %lld %lld\n", importMs, totalMs - importMs, totalMs,
                cpuMs(after) - cpuMs(before), after.ru_maxrss, c.value(0).toLongLong(),
                c.value(1).toLongLong(), c.value(2).toLongLong());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    auto arg = [&](const char* name) {
        const int i = a.indexOf(QLatin1String(name));
        return i >= 0 ? a.value(i + 1) : QString();
    };
    try {
        if (!arg("--once").isEmpty())
            return runOnce(arg("--once"));

        const QString source = arg("--db");
        const int runs = arg("--runs").isEmpty() ? 5 : arg("--runs").toInt();
        const bool old = arg("--shape") != QLatin1String("current");
        QTemporaryDir tmp;
        const QString pxFolder = arg("--px").isEmpty() ? tmp.path() : arg("--px");
        if (!QFileInfo::exists(QDir(pxFolder).filePath(QStringLiteral("konyv.DB")))) {
            QDir().mkpath(pxFolder);
            QElapsedTimer t;
            t.start();
            Store s;
            s.open(source);
            for (const TableDef& def : catalogueSchema())
                if (!s.resolveTable(def.name).isEmpty() && !(old && TablesAddedByUpgrade.contains(def.name)))
                    writeTable(s, def.name, pxFolder, old);
            std::printf("paradox_write_%s %.2f s\n", old ? "old" : "current", t.elapsed() / 1000.0);
        }
        const qint64 items = paradoxItemCount(pxFolder);
        std::printf("paradox_items %lld items\n", items);
        if (runs <= 0)
            return 0; // only the folder was wanted

        std::vector<double> import, upgrade, total, cpu, rss;
        for (int i = 0; i < runs; ++i) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once"), pxFolder});
            if (!p.waitForFinished(-1) || p.exitCode() != 0)
                throw StoreError(QStringLiteral("run %1 failed").arg(i + 1));
            const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
            if (v.size() < 8 || v[5].toLongLong() != items || v[6].toLongLong() != items)
                throw StoreError(QStringLiteral("run %1: rows lost").arg(i + 1));
            import.push_back(v[0].toDouble());
            upgrade.push_back(v[1].toDouble());
            total.push_back(v[2].toDouble());
            cpu.push_back(v[3].toDouble());
            rss.push_back(v[4].toDouble());
        }
        std::printf("paradox_import_median %.0f ms\n", median(import));
        std::printf("paradox_upgrade_median %.0f ms\n", median(upgrade));
        std::printf("paradox_import_upgrade_median %.0f ms\n", median(total));
        std::printf("paradox_import_upgrade_max %.0f ms\n", *std::max_element(total.begin(), total.end()));
        std::printf("paradox_import_upgrade_cpu_median %.0f ms\n", median(cpu));
        std::printf("paradox_import_upgrade_peak_rss_median %.0f MB\n", median(rss) / 1024.0);
        std::printf("paradox_runs %d runs\n", runs);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
