#pragma once

#include <QString>
#include <QStringList>

namespace tekavo {

// Hands a web address, a "mailto:" address or a document to the desktop; returns at once.
void ShellOpen(const QString& target);
// Starts a program without a shell; false when it cannot be started.
bool StartProgram(const QString& program, const QStringList& args = {});
// Tests record both through TestSeam instead.

} // namespace tekavo
