#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <vector>

namespace tekavo {

// Text files of the program are written in code page 1250 with CR LF line ends.
// A character the code page lacks is written as "?" (never as the encoder's control
// byte 0x1A), and counted.
QByteArray ToCp1250(const QString& text, qint64* missing = nullptr);
QString FromCp1250(const QByteArray& bytes);
// The text with every character that code page 1250 lacks replaced by "?".
QString Cp1250Representable(const QString& text, qint64* missing = nullptr);
// Writes the lines, each ended by CR LF, replacing the file; with createFolder the
// missing folders of the path are made first. Returns the number of characters written
// as "?". Throws StoreError with the reason.
qint64 WriteCp1250Lines(const QString& path, const QStringList& lines, bool createFolder = false);
// Every file written for the user passes this first: a missing name and a path that
// is, or leads to, a file of a catalogue this process has open are refused; with
// createFolder the missing folders are made. Throws StoreError with the reason.
void CheckOutputFile(const QString& path, bool createFolder = false);

// How a character that code page 1250 lacks is written.
enum class MissingChar
{
    Question, // "?"
    CharRef   // an HTML numeric character reference such as "&#1046;"
};

// Code page 1250 bytes of texts of any length: characters are looked up in a table
// learnt from the encoder one character at a time (many times quicker than the
// encoder's call for every text). A character that does not come back from the code
// page as itself is missing from it and is written as `missing` says.
class Cp1250Encoder
{
public:
    explicit Cp1250Encoder(MissingChar missing = MissingChar::Question);
    void append(QStringView text, QByteArray& out);
    // The quick way into `out`, which has room for a byte a character: the end of what
    // was written, or nullptr when the text has to go through append().
    char* encodePlain(QStringView text, char* out);
    // Characters written as a replacement so far.
    qint64 missing() const { return m_missing; }

private:
    enum : qint16
    {
        Unknown = -1,
        Missing = -2
    };
    qint16 byteOf(char16_t c);
    std::vector<qint16> m_byte; // by UTF-16 code unit: its byte (0..255) or one of the above
    QStringEncoder m_one;
    QString m_back; // the code page's 256 characters, to check a byte comes back as itself
    MissingChar m_mode;
    qint64 m_missing = 0;
};
// Lines gathered as code page 1250 bytes with CR LF, for a large file written in one go
// without holding its text twice.
class Cp1250Lines
{
public:
    explicit Cp1250Lines(MissingChar missing = MissingChar::Question);
    void add(const QString& line);
    const QByteArray& bytes() const { return m_bytes; }
    qint64 missing() const { return m_enc.missing(); }

private:
    QByteArray m_bytes;
    Cp1250Encoder m_enc;
};
// A text file in code page 1250 with CR LF line ends, written as its lines come (a large
// export is never held whole in memory). The lines go to a new file beside it, which
// takes the file's place only on commit(): a run that fails or is abandoned on the way
// leaves the file as it was. The path passes CheckOutputFile first. Throws StoreError
// with the reason, as WriteFileBytes does.
class Cp1250File
{
public:
    explicit Cp1250File(const QString& path, bool createFolder = false,
                        MissingChar missing = MissingChar::Question);
    void add(const QString& line);
    void commit();
    // Characters written as a replacement, as the encoder counts them.
    qint64 missing() const { return m_enc.missing(); }

private:
    void write(const char* data, qsizetype size);
    void writeOut();
    QString m_path;
    QSaveFile m_file;
    QByteArray m_bytes; // lines not written yet, the first m_used bytes
    qsizetype m_used = 0;
    Cp1250Encoder m_enc;
};
// Writes bytes as they are, replacing the file only once they are all written;
// createFolder as above. The path passes CheckOutputFile first. Throws StoreError.
void WriteFileBytes(const QString& path, const QByteArray& bytes, bool createFolder = false);
// Reads a code page 1250 text file into lines (CR LF or LF). Throws StoreError.
QStringList ReadCp1250Lines(const QString& path);
// The end of a completion message when characters had to be replaced, else empty:
// " N karakter nem ... helyükre „?” került."
QString MissingCharsNote(qint64 missing);

} // namespace tekavo
