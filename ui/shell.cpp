/*
 * Passes documents, addresses and programs to the desktop, unless TestSeam records them instead.
 */
#include "ui/shell.h"

#include "base/basicservices.h"
#include "ui/testseam.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tekavo {

void ShellOpen(const QString& target)
{
    if (TestSeam::tell(TestSeam::Kind::Shell, {QString(), target}))
        return;
    // An existing path becomes a file URL; other text, such as "mailto:...", is parsed as an
    // address.
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl(target);
    QDesktopServices::openUrl(url);
}

bool StartProgram(const QString& program, const QStringList& args)
{
    if (TestSeam::tell(TestSeam::Kind::Shell, {QString(), program}))
        return true;
    // Detached: the program outlives this one and starts in ProgramFolder.
    return QProcess::startDetached(program, args, ProgramFolder);
}

} // namespace tekavo
