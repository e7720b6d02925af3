#include "labelprint.h"

#include "helpers.h"
#include "storeerror.h"
#include "textfile.h"

#include <QDir>
#include <QFile>

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace tekavo {

namespace {
QByteArray converted(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QByteArray() : ToLabelCodePage(v.toString());
}

QByteArray numberText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QByteArray();
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ToLabelCodePage(ok ? QString::number(n) : v.toString());
}
} // namespace

QString LabelNumberText(const QVariant& number)
{
    if (number.isNull() || !number.isValid())
        return QString();
    return QStringLiteral("%1").arg(number.toLongLong(), 8, 10, QLatin1Char('0'));
}

QByteArray LabelCommandLine(const QString& printer, const LabelValues& v, const QString& layoutFile)
{
    QByteArray s = "printlabel /printer \"";
    s += ToCp1250(printer);
    s += "\" /tray 0 /copies 1 ";
    s += "/objdata \"polc_nev=" + converted(v.shelf) + "\" ";
    s += "/objdata \"szerzo=" + converted(v.author) + "\" ";
    s += "/objdata \"cim=" + converted(v.title) + "\" ";
    s += "/objdata \"sorszam=" + numberText(v.number) + "\" ";
    s += "\"" + ToCp1250(QDir::toNativeSeparators(layoutFile)) + "\"";
    return s;
}

QList<QByteArray> LabelArguments(const QString& printer, const LabelValues& v, const QString& layoutFile)
{
    return {"/printer",
            ToCp1250(printer),
            "/tray",
            "0",
            "/copies",
            "1",
            "/objdata",
            "polc_nev=" + converted(v.shelf),
            "/objdata",
            "szerzo=" + converted(v.author),
            "/objdata",
            "cim=" + converted(v.title),
            "/objdata",
            "sorszam=" + numberText(v.number),
            ToCp1250(QDir::toNativeSeparators(layoutFile))};
}

QString WriteLabelBatch(const QString& folder, const QByteArray& commandLine)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Dymo.bat"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(commandLine + "\r\n") < 0 ||
        !f.flush())
        throw StoreError(QStringLiteral("A file nem írható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    return path;
}

bool StartDetachedBytes(const QByteArray& program, const QList<QByteArray>& args,
                        const QString& workingFolder)
{
    QList<QByteArray> all;
    all << program << args;
    std::vector<char*> argv;
    for (QByteArray& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray dir = QFile::encodeName(workingFolder);
    if (!dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    // The tool's result is not looked at; the child is only reaped.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace tekavo
