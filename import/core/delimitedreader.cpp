/*
 * Reads delimited text held in memory: it settles the encoding, the qualifier and the separator,
 * then splits the text into records. The DelimitedSource constructor does the settling and reads
 * the first record as the header, keeping the position and line number where the data starts.
 * forEachRow begins from there each time, so the rows can be walked repeatedly. Header and rows
 * both go through readRecord, which alone knows the quoting rules.
 */
#include "import/core/delimitedreader.h"

#include "export/core/textfile.h"
#include "store/storeerror.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace tekavo {

// Tries the byte order mark, then strict UTF-8, and falls back to code page 1250. Plain ASCII
// counts as UTF-8. In 1250 "ár" is the bytes E1 72; E1 would have to open a three-byte UTF-8
// sequence, so decoding fails and 1250 is chosen.
TextEncoding DetectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8Bom;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // hasError() is meaningful only after the decoding has run, and storing the result in a
    // QString is what runs it.
    const QString probe = utf8.decode(bytes);
    return utf8.hasError() ? TextEncoding::Cp1250 : TextEncoding::Utf8;
}

QString DecodeText(const QByteArray& bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::Cp1250:
        break;
    }
    return FromCp1250(bytes);
}

QString DetectQualifier(QStringView firstLine)
{
    return firstLine.startsWith(QLatin1Char('\'')) ? QStringLiteral("'") : QStringLiteral("\"");
}

// Counts the four candidates outside qualified text and takes the most frequent. In "x,y,z";b the
// commas are inside the quotes, so the semicolon wins by 1 to 0. A tie goes to the earlier
// candidate, and a line with none of them gives the semicolon.
QChar DetectSeparator(QStringView firstLine, const QString& qualifier)
{
    static const QChar candidates[] = {QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char(','),
                                       QLatin1Char('|')};
    int counts[4] = {0, 0, 0, 0};
    bool inside = false;
    const QChar q = qualifier.isEmpty() ? QChar() : qualifier.at(0);
    for (qsizetype i = 0; i < firstLine.size(); ++i) {
        const QChar c = firstLine.at(i);
        if (!q.isNull() && c == q) {
            // A doubled qualifier flips the state twice and so leaves it as it was.
            inside = !inside;
            continue;
        }
        if (inside)
            continue;
        for (int k = 0; k < 4; ++k)
            if (c == candidates[k])
                ++counts[k];
    }
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (counts[k] > counts[best])
            best = k;
    return candidates[best];
}

namespace {
bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Steps over one line end (CR LF, LF or CR) at pos.
void skipLineEnd(const QString& t, qsizetype& pos)
{
    if (pos < t.size() && t.at(pos) == QLatin1Char('\r'))
        ++pos;
    if (pos < t.size() && t.at(pos) == QLatin1Char('\n'))
        ++pos;
}

// Counts CR LF once, at its LF, and a CR only when no LF follows: "a\r\nb\rc" gives 2.
int lineEndsIn(QStringView s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s.at(i) == QLatin1Char('\n') ||
            (s.at(i) == QLatin1Char('\r') && (i + 1 >= s.size() || s.at(i + 1) != QLatin1Char('\n'))))
            ++n;
    return n;
}
} // namespace

// The order matters: the text cannot be decoded before the encoding is known, and the separator
// count needs the qualifier. Throws StoreError for an empty file and for one with a zero byte in
// its first 65536 bytes.
DelimitedSource::DelimitedSource(const QByteArray& bytes, const DelimitedReadOptions& options)
{
    if (bytes.trimmed().isEmpty() || bytes == "\xEF\xBB\xBF")
        throw StoreError(QStringLiteral("A fájl üres."));
    if (bytes.left(65536).contains('\0'))
        throw StoreError(QStringLiteral("A fájl nem szöveges (bináris) fájl, nem olvasható be."));
    // Any other value, the empty one included, means detection from the bytes.
    if (options.encoding == QLatin1String("utf8"))
        m_encoding = bytes.startsWith("\xEF\xBB\xBF") ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
    else if (options.encoding == QLatin1String("cp1250"))
        m_encoding = TextEncoding::Cp1250;
    else
        m_encoding = DetectEncoding(bytes);
    m_text = DecodeText(bytes, m_encoding);
    qsizetype firstEnd = 0;
    while (firstEnd < m_text.size() && !isLineEnd(m_text.at(firstEnd)))
        ++firstEnd;
    const QStringView first = QStringView(m_text).left(firstEnd);
    // qualifierSet tells "no qualifier", an empty string chosen on purpose, from "not chosen",
    // which is detected.
    m_qual = options.qualifierSet ? options.qualifier : DetectQualifier(first);
    m_sep = options.separator.isNull() ? DetectSeparator(first, m_qual) : options.separator;

    qsizetype pos = 0;
    int line = 1;
    QStringList cells;
    readRecord(pos, line, cells);
    // A header such as "a;b;" ends in a separator and yields an empty third cell. It is dropped
    // and noted, so that forEachRow can drop the matching cell of the rows.
    if (cells.size() > 1 && cells.last().isEmpty()) {
        m_trailingSep = true;
        cells.removeLast();
    }
    for (QString& c : cells)
        c = c.trimmed();
    m_header = cells;
    m_dataStart = pos;
    m_dataLine = line;
}

// Counts by a full pass at the first call and keeps the figure; a negative m_rows means not
// counted yet. Blank lines are left out, as forEachRow skips them.
int DelimitedSource::rowCount() const
{
    if (m_rows < 0) {
        m_rows = 0;
        forEachRow([this](int, const QVariantList&) {
            ++m_rows;
            return true;
        });
    }
    return m_rows;
}

int DelimitedSource::roughRowCount() const
{
    // Every record ends at a line end (or at the end of the text); values with line breaks
    // only make the figure larger.
    const QStringView rest = QStringView(m_text).mid(m_dataStart);
    qsizetype lines = rest.count(QLatin1Char('\n'));
    if (lines == 0)
        lines = rest.count(QLatin1Char('\r')); // old Macintosh line ends
    // The 1 is for a last record without a line end; three rows that all end in one therefore give
    // 4.
    return int(std::min<qsizetype>(lines + 1, std::numeric_limits<int>::max()));
}

// Reads one record from pos and leaves pos at the start of the next. line grows by each line end
// passed, those inside qualified cells included. Returns false only when pos is already at the end
// of the text.
bool DelimitedSource::readRecord(qsizetype& pos, int& line, QStringList& cells) const
{
    cells.clear();
    const QString& t = m_text;
    const qsizetype n = t.size();
    if (pos >= n)
        return false;
    const QChar q = m_qual.isEmpty() ? QChar() : m_qual.at(0);
    QString cell;
    for (;;) {
        cell.resize(0);
        const qsizetype start = pos;
        bool qualified = false;
        // A qualifier counts only as the first character of a cell; further in, it is ordinary
        // text.
        if (!q.isNull() && pos < n && t.at(pos) == q) {
            // A qualified cell: up to the lone qualifier that the separator or the line end follows.
            qsizetype p = pos + 1;
            bool closed = false;
            while (p < n) {
                const qsizetype next = t.indexOf(q, p);
                if (next < 0) {
                    cell += QStringView(t).mid(p);
                    p = n;
                    break;
                }
                cell += QStringView(t).mid(p, next - p);
                // Two qualifiers in a row stand for one: "a""b" is read as a"b.
                if (next + 1 < n && t.at(next + 1) == q) {
                    cell += q;
                    p = next + 2;
                    continue;
                }
                closed = true;
                p = next + 1;
                break;
            }
            // If the closing qualifier is missing or other text follows it, the cell is read again
            // from its start as plain text. So "Kis" Kft;5 gives the cell "Kis" Kft with its
            // quotes kept. line is raised only on success, so the second reading does not count
            // line ends twice.
            if (closed && (p >= n || t.at(p) == m_sep || isLineEnd(t.at(p)))) {
                qualified = true;
                line += lineEndsIn(QStringView(t).mid(start, p - start));
                pos = p;
            } else {
                cell.resize(0);
            }
        }
        if (!qualified) {
            qsizetype p = start;
            while (p < n && t.at(p) != m_sep && !isLineEnd(t.at(p)))
                ++p;
            cell = t.mid(start, p - start);
            pos = p;
        }
        cells << cell;
        if (pos >= n)
            return true;
        if (t.at(pos) == m_sep) {
            ++pos;
            // A separator at the very end of the text still opens one more cell, an empty one.
            if (pos >= n) {
                cells << QString();
                return true;
            }
            continue;
        }
        skipLineEnd(t, pos);
        ++line;
        return true;
    }
}

// Hands over each record with the line it starts on; the callback returns false to stop early.
// Values are passed untrimmed, unlike the header names.
void DelimitedSource::forEachRow(const std::function<bool(int line, const QVariantList& cells)>& row) const
{
    qsizetype pos = m_dataStart;
    int line = m_dataLine;
    QStringList cells;
    QVariantList values;
    while (pos < m_text.size()) {
        // Taken before reading, because readRecord moves line on to the next record.
        const int at = line;
        if (!readRecord(pos, line, cells))
            break;
        if (cells.size() == 1 && cells.first().trimmed().isEmpty())
            continue; // a blank line
        // With header "a;b;" the row "1;2;" has three cells and loses the last, while "1;" has
        // just two and keeps its empty second value.
        if (m_trailingSep && cells.size() == m_header.size() + 1 && cells.last().isEmpty())
            cells.removeLast();
        values.resize(0);
        values.reserve(cells.size());
        for (const QString& c : std::as_const(cells))
            values << QVariant(c);
        if (!row(at, values))
            return;
    }
}

// Sums up the settings in use, chosen or detected, as one line for the user. A tab is spelled out
// because it would be invisible between the quotes.
QString DelimitedSource::description() const
{
    const QString enc = m_encoding == TextEncoding::Cp1250    ? QStringLiteral("1250-es kódlap")
                        : m_encoding == TextEncoding::Utf8Bom ? QStringLiteral("UTF-8 (BOM)")
                                                              : QStringLiteral("UTF-8");
    const QString sep =
        m_sep == QLatin1Char('\t') ? QStringLiteral("TAB") : QStringLiteral("„%1”").arg(m_sep);
    const QString qual = m_qual.isEmpty() ? QStringLiteral("nincs") : QStringLiteral("„%1”").arg(m_qual);
    return QStringLiteral("%1, elválasztó: %2, szövegjelölő: %3").arg(enc, sep, qual);
}

} // namespace tekavo
