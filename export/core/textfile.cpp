#include "textfile.h"

#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tekavo {

QByteArray ToCp1250(const QString& text)
{
    QStringEncoder enc("windows-1250");
    return enc(text);
}

QString FromCp1250(const QByteArray& bytes)
{
    QStringDecoder dec("windows-1250");
    return dec(bytes);
}

namespace {
// Lines are encoded some tens of thousands of characters at a time, always whole lines
// with their line ends (so that the bytes are those of the lines encoded one by one).
constexpr qsizetype EncodeChunk = 32 * 1024;

// The code page 1250 byte of every character of the Basic Multilingual Plane (outside
// the surrogates), as the encoder gives it; empty when the encoder does not give exactly
// one byte a character. Made once: a table look-up is many times quicker than the
// encoder's call for every piece of text.
const QByteArray& cp1250Bytes()
{
    static const QByteArray table = [] {
        QString all(0x10000, Qt::Uninitialized);
        for (int i = 0; i < 0x10000; ++i)
            all[i] = i >= 0xD800 && i < 0xE000 ? QChar(u'?') : QChar(char16_t(i));
        QStringEncoder enc("windows-1250", QStringConverter::Flag::Stateless);
        const QByteArray b = enc(all);
        return enc.isValid() && b.size() == all.size() ? b : QByteArray();
    }();
    return table;
}

void appendEncoded(QStringEncoder& enc, QByteArray& out, const QString& text)
{
    const qsizetype at = out.size();
    const QByteArray& table = cp1250Bytes();
    if (!table.isEmpty()) {
        out.resize(at + text.size());
        char* o = out.data() + at;
        const char* map = table.constData();
        const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
        bool plain = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = p[i];
            if (c < 0x80) {
                o[i] = char(c);
            } else if (c >= 0xD800 && c < 0xE000) {
                plain = false; // characters beyond the plane: the encoder's own way
                break;
            } else {
                o[i] = map[c];
            }
        }
        if (plain)
            return;
        out.resize(at);
    }
    out.resize(at + enc.requiredSpace(text.size()));
    char* end = enc.appendToBuffer(out.data() + at, text);
    out.resize(end - out.constData());
}

void checkPath(const QString& path, bool createFolder)
{
    if (path.trimmed().isEmpty())
        throw StoreError(QStringLiteral("Nincs megadva a file neve."));
    const QFileInfo info(path);
    if (createFolder && !info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
        throw StoreError(QStringLiteral("A mappa nem hozható létre: %1")
                             .arg(QDir::toNativeSeparators(info.absolutePath())));
}
} // namespace

Cp1250Lines::Cp1250Lines() : m_enc("windows-1250") {}

void Cp1250Lines::add(const QString& line)
{
    m_text += line;
    m_text += QLatin1String("\r\n");
    if (m_text.size() >= EncodeChunk) {
        appendEncoded(m_enc, m_bytes, m_text);
        m_text.resize(0);
    }
}

const QByteArray& Cp1250Lines::bytes() const
{
    if (!m_text.isEmpty()) {
        appendEncoded(m_enc, m_bytes, m_text);
        m_text.resize(0);
    }
    return m_bytes;
}

Cp1250File::Cp1250File(const QString& path, bool createFolder) : m_path(path), m_enc("windows-1250")
{
    checkPath(path, createFolder);
    m_file.setFileName(path);
    // A folder where no new file can be made but the file itself may be replaced.
    m_file.setDirectWriteFallback(true);
    if (!m_file.open(QIODevice::WriteOnly))
        throw StoreError(QStringLiteral("A file nem írható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), m_file.errorString()));
    m_text.reserve(EncodeChunk + 4096);
}

void Cp1250File::add(const QString& line)
{
    m_text += line;
    m_text += QLatin1String("\r\n");
    if (m_text.size() >= EncodeChunk)
        writeOut();
}

void Cp1250File::writeOut()
{
    m_bytes.resize(0);
    appendEncoded(m_enc, m_bytes, m_text);
    m_text.resize(0);
    if (m_file.write(m_bytes) != m_bytes.size())
        throw StoreError(QStringLiteral("A file írása nem sikerült: %1 (%2)")
                             .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

void Cp1250File::commit()
{
    writeOut();
    if (!m_file.commit())
        throw StoreError(QStringLiteral("A file írása nem sikerült: %1 (%2)")
                             .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

void WriteFileBytes(const QString& path, const QByteArray& bytes, bool createFolder)
{
    checkPath(path, createFolder);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StoreError(QStringLiteral("A file nem írható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw StoreError(QStringLiteral("A file írása nem sikerült: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
}

void WriteCp1250Lines(const QString& path, const QStringList& lines, bool createFolder)
{
    Cp1250File out(path, createFolder);
    for (const QString& l : lines)
        out.add(l);
    out.commit();
}

QStringList ReadCp1250Lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("A file nem olvasható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    QString text = FromCp1250(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace tekavo
