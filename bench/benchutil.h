#pragma once

#include "base/basicservices.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace tekavo::bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Resident memory of this process in kB (Linux), -1 when unknown.
inline long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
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
