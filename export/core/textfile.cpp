/*
 * Converts text to and from code page 1250 and writes and reads whole files. Cp1250Encoder does
 * the encoding for the functions and both line classes: a quick pass handles text the code page
 * holds, and a slower one puts in the replacements. The writers pass CheckOutputFile before they
 * open anything and report failures as StoreError. A Cp1250File takes its lines in order through a
 * buffer and needs a final commit().
 */
#include "export/core/textfile.h"

#include "store/outputguard.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tekavo {

QByteArray ToCp1250(const QString& text, qint64* missing)
{
    // Every call sets up a new encoder with its 65536-entry table, so code with many texts does
    // better to keep one Cp1250Encoder.
    Cp1250Encoder enc;
    QByteArray out;
    enc.append(text, out);
    if (missing)
        *missing = enc.missing();
    return out;
}

QString FromCp1250(const QByteArray& bytes)
{
    QStringDecoder dec("windows-1250");
    return dec(bytes);
}

QString Cp1250Representable(const QString& text, qint64* missing)
{
    qint64 n = 0;
    // There and back again: what the code page lacks returns as "?". A surrogate pair shrinks to a
    // single "?", so the result can be shorter than the text.
    const QString s = FromCp1250(ToCp1250(text, &n));
    if (missing)
        *missing = n;
    return n ? s : text;
}

QString MissingCharsNote(qint64 missing)
{
    if (missing <= 0)
        return QString();
    return QStringLiteral("\nA fájl kódlapján (windows-1250) nem szereplő %1 karakter helyére „?” került.")
        .arg(missing);
}

namespace {
// The file is written some tens of kilobytes at a time.
constexpr qsizetype WriteChunk = 64 * 1024;
} // namespace

void CheckOutputFile(const QString& path, bool createFolder)
{
    if (path.trimmed().isEmpty())
        throw StoreError(QStringLiteral("Nincs megadva a file neve."));
    // Checked before any folder is made, so a refused path leaves no new folders behind.
    CheckOutputPath(path);
    const QFileInfo info(path);
    if (createFolder && !info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
        throw StoreError(QStringLiteral("A mappa nem hozható létre: %1")
                             .arg(QDir::toNativeSeparators(info.absolutePath())));
}

// The table takes 128 KB and starts as Unknown throughout; byteOf fills in an entry when its
// character first turns up.
Cp1250Encoder::Cp1250Encoder(MissingChar missing)
    : m_byte(0x10000, Unknown), m_one("windows-1250", QStringConverter::Flag::Stateless), m_mode(missing)
{
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    // Index b holds the character of byte b. byteOf tests for the full 256 before it indexes this
    // string.
    m_back = FromCp1250(all);
}

qint16 Cp1250Encoder::byteOf(char16_t c)
{
    // A reference into the table, so the answer below is remembered, Missing included, and the
    // encoder is asked only once for each code unit.
    qint16& b = m_byte[c];
    if (b == Unknown) {
        const QChar one(c);
        const QByteArray enc = m_one(QStringView(&one, 1));
        // The encoder writes a character it lacks as a control byte (0x1A): only a
        // byte that reads back as the character itself is the character.
        b = enc.size() == 1 && m_back.size() == 256 && m_back.at(uchar(enc.at(0))) == one
                ? qint16(uchar(enc.at(0)))
                : qint16(Missing);
    }
    return b;
}

// Needs room for text.size() bytes at d. On nullptr part of the text may already have been written
// there, which the caller has to discard; the count of missing characters is not changed.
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
            // A code unit of 0x80 or more has a bit under the mask, so 0xFFFF means that all eight
            // are ASCII. Otherwise the loop below takes one character and the outer loop tries
            // eight again.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF)
                break;
            // The values are below 0x80, so packing to bytes changes none of them; only the low
            // eight bytes are stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
            s += 8;
            d += 8;
        }
        // The block loop can end exactly at the end of the text, where the read below would go
        // past it.
        if (s == e)
            break;
#endif
        const char16_t c = *s++;
        if (c < 0x80) {
            *d++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) // a character beyond the plane, or half of one
            return nullptr;
        const qint16 b = byteOf(c);
        // Only Missing is negative here, as byteOf never returns Unknown.
        if (b < 0)
            return nullptr;
        *d++ = char(b);
    }
    return d;
}

void Cp1250Encoder::append(QStringView text, QByteArray& out)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    // The space reserved is one byte per code unit, the most the quick pass writes. If it gives
    // up, its bytes are cut off again and the text is encoded anew from its start.
    if (char* end = encodePlain(text, out.data() + at)) {
        out.resize(end - out.constData());
        return;
    }
    // Character by character, with the replacements.
    out.resize(at);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        char32_t code = u;
        // The low half is consumed here too, so a pair counts as one missing character: D83D DE00
        // becomes 0x1F600, written as "&#128512;" or "?".
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(u, text[++i].unicode());
        } else if (QChar::isSurrogate(u)) {
            code = 0xFFFD; // half of a pair: no character at all
        } else if (u < 0x80) {
            out += char(u);
            continue;
        } else if (const qint16 b = byteOf(u); b >= 0) {
            out += char(b);
            continue;
        }
        // Reached only by characters that need a replacement; the others have continued above.
        ++m_missing;
        if (m_mode == MissingChar::CharRef) {
            out += "&#";
            out += QByteArray::number(quint32(code));
            out += ';';
        } else {
            out += '?';
        }
    }
}

Cp1250Lines::Cp1250Lines(MissingChar missing) : m_enc(missing) {}

void Cp1250Lines::add(const QString& line)
{
    m_enc.append(line, m_bytes);
    m_bytes.append("\r\n", 2);
}

Cp1250File::Cp1250File(const QString& path, bool createFolder, MissingChar missing)
    : m_path(path), m_enc(missing)
{
    CheckOutputFile(path, createFolder);
    m_file.setFileName(path);
    // A folder where no new file can be made but the file itself may be replaced.
    m_file.setDirectWriteFallback(true);
    if (!m_file.open(QIODevice::WriteOnly))
        throw StoreError(QStringLiteral("A file nem írható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), m_file.errorString()));
    // The buffer has its full size from the start; m_used alone tells how much of it is filled.
    m_bytes.resize(WriteChunk);
}

void Cp1250File::add(const QString& line)
{
    // The quick way writes at most a byte a character.
    if (m_used + line.size() + 2 > m_bytes.size()) {
        writeOut();
        // A line of 70000 characters needs 70002 bytes, more than the 65536 of a chunk, so the
        // buffer grows and keeps that size.
        if (line.size() + 2 > m_bytes.size())
            m_bytes.resize(line.size() + 2);
    }
    char* end = m_enc.encodePlain(line, m_bytes.data() + m_used);
    if (!end) {
        // Lines already buffered go out first to keep the order. The replaced text bypasses the
        // buffer because it can be longer than a byte a character: "&#1046;" takes seven for one.
        // What the quick pass left behind m_used is ignored.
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
    // Reset before the write, so the buffer counts as empty even if the write throws.
    m_used = 0;
    write(m_bytes.constData(), n);
}

void Cp1250File::commit()
{
    // The last lines are usually still in the buffer and would be missing from the file without
    // this.
    writeOut();
    if (!m_file.commit())
        throw StoreError(QStringLiteral("A file írása nem sikerült: %1 (%2)")
                             .arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

void WriteFileBytes(const QString& path, const QByteArray& bytes, bool createFolder)
{
    CheckOutputFile(path, createFolder);
    QSaveFile f(path);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        throw StoreError(QStringLiteral("A file nem írható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    // A short write skips the commit, and both failures end in the same exception.
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw StoreError(QStringLiteral("A file írása nem sikerült: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
}

qint64 WriteCp1250Lines(const QString& path, const QStringList& lines, bool createFolder)
{
    Cp1250File out(path, createFolder);
    for (const QString& l : lines)
        out.add(l);
    out.commit();
    return out.missing();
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
    // The line end of the last line leaves one empty piece, which is dropped. An empty file
    // therefore gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace tekavo
