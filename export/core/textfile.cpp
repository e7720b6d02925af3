#include "textfile.h"

#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// The file is written some tens of kilobytes at a time.
constexpr qsizetype WriteChunk = 64 * 1024;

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

Cp1250Encoder::Cp1250Encoder()
    : m_byte(0x10000, Unknown), m_enc("windows-1250"),
      m_one("windows-1250", QStringConverter::Flag::Stateless)
{
}

char* Cp1250Encoder::encodePlain(QStringView text, char* d)
{
    const char16_t* s = text.utf16();
    const char16_t* const e = s + text.size();
    while (s < e) {
#if defined(__SSE2__)
        // Eight plain ASCII characters at once, the most common case.
        const __m128i high = _mm_set1_epi16(short(0xFF80));
        while (e - s >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
            s += 8;
            d += 8;
        }
        if (s == e)
            break;
#endif
        const char16_t c = *s++;
        if (c < 0x80) {
            *d++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) // a character beyond the plane
            return nullptr;
        qint16& b = m_byte[c];
        if (b == Unknown) {
            const QChar one(c);
            const QByteArray enc = m_one(QStringView(&one, 1));
            b = enc.isEmpty() ? None : enc.size() == 1 ? qint16(uchar(enc.at(0))) : Several;
        }
        if (b == Several)
            return nullptr;
        if (b != None)
            *d++ = char(b);
    }
    return d;
}

void Cp1250Encoder::append(QStringView text, QByteArray& out)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    if (char* end = encodePlain(text, out.data() + at)) {
        out.resize(end - out.constData());
        return;
    }
    out.resize(at + m_enc.requiredSpace(text.size()));
    char* end = m_enc.appendToBuffer(out.data() + at, text);
    out.resize(end - out.constData());
}

Cp1250Lines::Cp1250Lines() = default;

void Cp1250Lines::add(const QString& line)
{
    m_enc.append(line, m_bytes);
    m_bytes.append("\r\n", 2);
}

Cp1250File::Cp1250File(const QString& path, bool createFolder) : m_path(path)
{
    checkPath(path, createFolder);
    m_file.setFileName(path);
    // A folder where no new file can be made but the file itself may be replaced.
    m_file.setDirectWriteFallback(true);
    if (!m_file.open(QIODevice::WriteOnly))
        throw StoreError(QStringLiteral("A file nem írható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), m_file.errorString()));
    m_bytes.resize(WriteChunk);
}

void Cp1250File::add(const QString& line)
{
    // The quick way writes at most a byte a character.
    if (m_used + line.size() + 2 > m_bytes.size()) {
        writeOut();
        if (line.size() + 2 > m_bytes.size())
            m_bytes.resize(line.size() + 2);
    }
    char* end = m_enc.encodePlain(line, m_bytes.data() + m_used);
    if (!end) {
        writeOut();
        QByteArray whole;
        m_enc.append(line, whole);
        whole.append("\r\n", 2);
        write(whole.constData(), whole.size());
        return;
    }
    end[0] = '\r';
    end[1] = '\n';
    m_used = end + 2 - m_bytes.constData();
}

void Cp1250File::write(const char* data, qsizetype size)
{
    if (m_file.write(data, size) != size)
        throw StoreError(QStringLiteral("A file írása nem sikerült: %1 (%2)")
                             .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

void Cp1250File::writeOut()
{
    const qsizetype n = m_used;
    m_used = 0;
    write(m_bytes.constData(), n);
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
