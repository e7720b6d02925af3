#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

namespace tekavo {

// Text files of the program are written in code page 1250 with CR LF line ends.
QByteArray ToCp1250(const QString& text);
QString FromCp1250(const QByteArray& bytes);
// Writes the lines, each ended by CR LF, replacing the file; with createFolder the
// missing folders of the path are made first. Throws StoreError with the reason.
void WriteCp1250Lines(const QString& path, const QStringList& lines, bool createFolder = false);
// Lines gathered as code page 1250 bytes with CR LF, for a large file written in one go
// without holding its text twice.
class Cp1250Lines
{
public:
    Cp1250Lines();
    void add(const QString& line);
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    QStringEncoder m_enc;
};
// Writes bytes as they are, replacing the file; createFolder as above. Throws StoreError.
void WriteFileBytes(const QString& path, const QByteArray& bytes, bool createFolder = false);
// Reads a code page 1250 text file into lines (CR LF or LF). Throws StoreError.
QStringList ReadCp1250Lines(const QString& path);

} // namespace tekavo
