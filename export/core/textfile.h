#pragma once

#include <QByteArray>
#include <QSaveFile>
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
    const QByteArray& bytes() const;

private:
    mutable QByteArray m_bytes;
    mutable QString m_text; // lines not encoded yet
    mutable QStringEncoder m_enc;
};
// A text file in code page 1250 with CR LF line ends, written as its lines come (a large
// export is never held whole in memory). The lines go to a new file beside it, which
// takes the file's place only on commit(): a run that fails or is abandoned on the way
// leaves the file as it was. Throws StoreError with the reason, as WriteFileBytes does.
class Cp1250File
{
public:
    explicit Cp1250File(const QString& path, bool createFolder = false);
    void add(const QString& line);
    void commit();

private:
    void writeOut();
    QString m_path;
    QSaveFile m_file;
    QString m_text; // lines not written yet
    QByteArray m_bytes;
    QStringEncoder m_enc;
};
// Writes bytes as they are, replacing the file; createFolder as above. Throws StoreError.
void WriteFileBytes(const QString& path, const QByteArray& bytes, bool createFolder = false);
// Reads a code page 1250 text file into lines (CR LF or LF). Throws StoreError.
QStringList ReadCp1250Lines(const QString& path);

} // namespace tekavo
