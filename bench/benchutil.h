#pragma once

#include "base/basicservices.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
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

// Settings and shared files in a folder of the run's own, so that a benchmark never reads
// or changes the user's.
inline void useOwnHome(const QTemporaryDir& home)
{
    InitBasicServices(home.path(), home.filePath(QStringLiteral("common")));
}

} // namespace tekavo::bench
