#pragma once

#include "base/basicservices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace tekavo::bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A "Key:   123 kB" line of this process's status (Linux) in kB, -1 when unknown.
inline long procStatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(prefix))
            return l.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// Resident memory of this process now, and at its peak, in kB.
inline long rssKb()
{
    return procStatusKb("VmRSS");
}
inline long peakKb()
{
    return procStatusKb("VmHWM");
}

// Processor time (user + system) this process has used, in milliseconds.
inline double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// The value after an option on the command line ("--db DIR"); empty when it is absent.
inline QString option(const QStringList& args, const char* name)
{
    const int i = args.indexOf(QString::fromLatin1(name));
    return i >= 0 ? args.value(i + 1) : QString();
}

// "--runs N", or the benchmark's own number of runs.
inline int runsOption(const QStringList& args, int fallback)
{
    const QString v = option(args, "--runs");
    return v.isEmpty() ? fallback : v.toInt();
}

// "--db DIR"; or, with "--items N", the generated catalogue of N items beside the programs
// (build/benchdata/cN), made once with tekavo_gen as bench.sh makes it (seed 42, and a
// marker naming the generator's version). Empty when neither is given or it cannot be made.
inline QString catalogueOption(const QStringList& args)
{
    const QString db = option(args, "--db");
    const QString items = option(args, "--items");
    if (!db.isEmpty() || items.isEmpty())
        return db;
    const QString bin = QCoreApplication::applicationDirPath();
    const QString data = QDir(bin + QStringLiteral("/../benchdata")).absolutePath();
    const QString folder = data + QStringLiteral("/c") + items;
    const QString marker = folder + QStringLiteral(".generator-2");
    if (QFile::exists(folder + QStringLiteral("/tekavo.db")) && QFile::exists(marker))
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(data);
    std::fprintf(stderr, "making a catalogue of %s items in %s\n", qPrintable(items), qPrintable(folder));
    QProcess gen;
    gen.setProcessChannelMode(QProcess::ForwardedChannels);
    gen.start(bin + QStringLiteral("/tekavo_gen"), {QStringLiteral("--db"), folder, QStringLiteral("--items"),
                                                    items, QStringLiteral("--seed"), QStringLiteral("42")});
    if (!gen.waitForFinished(-1) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
        return QString();
    QFile(marker).open(QIODevice::WriteOnly);
    return folder;
}

// Settings and shared files in a folder of the run's own, so that a benchmark never reads
// or changes the user's.
inline void useOwnHome(const QTemporaryDir& home)
{
    InitBasicServices(home.path(), home.filePath(QStringLiteral("common")));
}

} // namespace tekavo::bench
