#include "ui/shell.h"

#include "base/basicservices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tekavo {

namespace {
bool g_test = false;
QStringList g_opened;
} // namespace

void ShellOpen(const QString& target)
{
    if (g_test) {
        g_opened << target;
        return;
    }
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl(target);
    QDesktopServices::openUrl(url);
}

bool StartProgram(const QString& program, const QStringList& args)
{
    if (g_test) {
        g_opened << program;
        return true;
    }
    return QProcess::startDetached(program, args, ProgramFolder);
}

void ShellSeam::enableTestMode()
{
    g_test = true;
    g_opened.clear();
}

QStringList ShellSeam::takeOpened()
{
    QStringList s = g_opened;
    g_opened.clear();
    return s;
}

} // namespace tekavo
