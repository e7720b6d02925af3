#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tekavo {

// Text files of the program are written in code page 1250 with CR LF line ends.
QByteArray ToCp1250(const QString& text);
QString FromCp1250(const QByteArray& bytes);
// Writes the lines, each ended by CR LF, replacing the file; with createFolder the
// missing folders of the path are made first. Throws StoreError with the reason.
void WriteCp1250Lines(const QString& path, const QStringList& lines, bool createFolder = false);
// Reads a code page 1250 text file into lines (CR LF or LF). Throws StoreError.
QStringList ReadCp1250Lines(const QString& path);

} // namespace tekavo
