/*
 * Holds an ini file as a plain list of text lines and answers each question by scanning it.
 * Loading decodes the bytes and splits them into lines; lookups find the section's line and then
 * read on to the next section; a change replaces or inserts a single line, which is how untouched
 * lines keep their text and order. Saving joins the lines and picks the encoding from their
 * content at that moment. The line list is the only state, so a change reaches the disk only
 * through save.
 */
#include "base/inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tekavo {

namespace {

// Text after the "]" is ignored: "[Web] ; note" is the section "Web". A line with "[" but no "]"
// is no section line.
bool isSectionLine(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')))
        return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Splits at the first "=", so "K=a=b" gives the key "K" and the value "a=b". Comments, blank lines
// and lines with nothing before the "=" are refused.
bool keyOf(const QString& line, QString* key, QString* value = nullptr)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        // Takes off one matching pair of quotes only, the counterpart of the pair that storedValue
        // adds.
        if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                              (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Whether the text survives a round trip through code page 1250 unchanged.
bool fitsCodePage1250(const QString& text, QByteArray* encoded)
{
    QStringEncoder enc("windows-1250");
    const QByteArray bytes = enc(text);
    if (enc.hasError())
        return false;
    QStringDecoder dec("windows-1250");
    // Decoding back and comparing also catches a character that was encoded as a different one
    // without an error.
    const QString back = dec(bytes);
    if (dec.hasError() || back != text)
        return false;
    if (encoded)
        *encoded = bytes;
    return true;
}

// The value as a line holds it: a value that the reader would trim or unquote is quoted.
QString storedValue(const QString& value)
{
    // A value " x" is stored as "\" x\"". One that already has quotes at both ends gets a second
    // pair, of which keyOf removes the outer one when reading.
    const bool blankAtEnds = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool quoted =
        value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                              (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))));
    return blankAtEnds || quoted ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

} // namespace

bool IniFile::load(const QString& path)
{
    // Cleared before opening, so a failed load leaves an empty file in memory, not the previous
    // content.
    m_lines.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    parse(f.readAll());
    return true;
}

void IniFile::parse(const QByteArray& bytes)
{
    // A UTF-8 byte-order mark marks a file that code page 1250 could not hold.
    QString text;
    if (bytes.startsWith(Utf8Bom)) {
        QStringDecoder dec(QStringConverter::Utf8);
        // Skips the three bytes of the mark; otherwise they would become part of the first line.
        text = dec(bytes.mid(3));
    } else {
        QStringDecoder dec("windows-1250");
        text = dec(bytes);
    }
    m_lines = text.split(QLatin1Char('\n'));
    for (QString& l : m_lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Blank lines at the end are dropped, including the empty piece that split leaves after the
    // last line break.
    while (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

QByteArray IniFile::serialize() const
{
    QString text;
    // Every line ends in CR LF on writing, also when the file read had bare LF.
    for (const QString& l : m_lines)
        text += l + QStringLiteral("\r\n");
    QByteArray cp1250;
    if (fitsCodePage1250(text, &cp1250))
        return cp1250;
    QStringEncoder enc(QStringConverter::Utf8);
    return Utf8Bom + QByteArray(enc(text));
}

bool IniFile::isUtf8() const
{
    QString text;
    for (const QString& l : m_lines)
        text += l + QStringLiteral("\r\n");
    // Decided from the present lines by the same test as serialize, so a setValue can change the
    // answer.
    return !fitsCodePage1250(text, nullptr);
}

bool IniFile::save(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = serialize();
    // After a short write the temporary file is discarded and the old file stays as it was.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

int IniFile::findSection(const QString& section) const
{
    // The first section of that name wins; keys under a later section of the same name are not
    // found.
    for (int i = 0; i < m_lines.size(); ++i) {
        QString name;
        if (isSectionLine(m_lines.at(i), &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    if (s < 0)
        return std::nullopt;
    for (int i = s + 1; i < m_lines.size() && !isSectionLine(m_lines.at(i)); ++i) {
        QString k, v;
        if (keyOf(m_lines.at(i), &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    // The default stands in only for a missing key; a key with an empty value gives an empty
    // string.
    return value(section, key).value_or(def);
}

int IniFile::readInt(const QString& section, const QString& key, int def) const
{
    const auto v = value(section, key);
    if (!v)
        return def;
    bool ok = false;
    const QString t = v->trimmed();
    // "0x1F" reads as 31. Text that is not wholly a number, such as "12px", or a number too big
    // for int gives the default.
    int n = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16) : t.toInt(&ok);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const auto v = value(section, key);
    if (!v)
        return def;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok);
    // Only numbers count: "2" is true and "0" is false, while "true" or "yes" gives the default.
    return ok ? n != 0 : def;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + QLatin1Char('=') + storedValue(value);
    int s = findSection(section);
    if (s < 0) {
        // One blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        return;
    }
    // Starts at the section's own line, so the first key of an empty section lands right under it.
    int lastKey = s;
    for (int i = s + 1; i < m_lines.size() && !isSectionLine(m_lines.at(i)); ++i) {
        QString k;
        if (keyOf(m_lines.at(i), &k)) {
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                // The whole line is replaced, so the key takes the caller's spelling and any
                // spaces around the "=" go.
                m_lines[i] = line;
                return;
            }
            lastKey = i;
        }
    }
    // Goes after the last key, not at the section's end, so blank lines and comments before the
    // next section stay below it.
    m_lines.insert(lastKey + 1, line);
}

void IniFile::writeInt(const QString& section, const QString& key, int value)
{
    setValue(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString& l : m_lines) {
        QString name;
        if (isSectionLine(l, &name))
            out << name;
    }
    return out;
}

} // namespace tekavo
