#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <vector>

namespace tekavo {

// Text files of the program are written in code page 1250 with CR LF line ends.
QByteArray ToCp1250(const QString& text);
QString FromCp1250(const QByteArray& bytes);
// Writes the lines, each ended by CR LF, replacing the file; with createFolder the
// missing folders of the path are made first. Throws StoreError with the reason.
void WriteCp1250Lines(const QString& path, const QStringList& lines, bool createFolder = false);
// Code page 1250 bytes of texts of any length, as the encoder gives them: characters
// are looked up in a table learnt from the encoder one character at a time (many times
// quicker than the encoder's call for every text); a text with characters beyond the
// Basic Multilingual Plane goes through the encoder itself.
class Cp1250Encoder
{
public:
    Cp1250Encoder();
    void append(QStringView text, QByteArray& out);
    // The quick way into `out`, which has room for a byte a character: the end of what
    // was written, or nullptr when the text has to go through append().
    char* encodePlain(QStringView text, char* out);

private:
    enum : qint16
    {
        Unknown = -1,
        None = -2,   // the encoder leaves the character out
        Several = -3 // more than one byte
    };
    std::vector<qint16> m_byte; // by UTF-16 code unit: its byte (0..255) or one of the above
    QStringEncoder m_enc;
    QStringEncoder m_one;
};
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
    Cp1250Encoder m_enc;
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
    void write(const char* data, qsizetype size);
    void writeOut();
    QString m_path;
    QSaveFile m_file;
    QByteArray m_bytes; // lines not written yet, the first m_used bytes
    qsizetype m_used = 0;
    Cp1250Encoder m_enc;
};
// Writes bytes as they are, replacing the file; createFolder as above. Throws StoreError.
void WriteFileBytes(const QString& path, const QByteArray& bytes, bool createFolder = false);
// Reads a code page 1250 text file into lines (CR LF or LF). Throws StoreError.
QStringList ReadCp1250Lines(const QString& path);

} // namespace tekavo
