/*
 * Small conversions for store code: variants to text and numbers, pieces of SQL text, code page
 * changes and date parts. The variant conversions give null a fixed result, and the numeric ones
 * throw StoreError on text that is no number. The search functions build on each other: the text
 * is cut into words, and each word becomes a LIKE group over the fields. LikeContains() makes a
 * similar test in memory.
 */
#include "store/helpers.h"

#include "store/likepattern.h"

#include "base/basicservices.h"
#include "store/storeerror.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>

namespace tekavo {

QString VarToStrDef(const QVariant& value, const QString& def)
{
    if (!value.isValid() || value.isNull())
        return def;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// def stands in for null only: an empty text or 12.5 given as text throws. A Double is rounded
// with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int VarToIntDef(const QVariant& value, int def)
{
    if (!value.isValid() || value.isNull())
        return def;
    if (value.typeId() == QMetaType::Double)
        return int(std::lround(value.toDouble()));
    bool ok = false;
    const int n =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toInt(&ok) : value.toInt(&ok);
    if (!ok)
        throw StoreError(QStringLiteral("'%1' nem érvényes egész szám").arg(value.toString()));
    return n;
}

double VarToFloatDef(const QVariant& value, double def)
{
    if (!value.isValid() || value.isNull())
        return def;
    bool ok = false;
    double d = value.toDouble(&ok);
    // Second try for a decimal comma: "3,5" gives 3.5, while "1.234,5" would hold two points and
    // throws.
    if (!ok && value.typeId() == QMetaType::QString)
        d = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        throw StoreError(QStringLiteral("'%1' nem érvényes szám").arg(value.toString()));
    return d;
}

// Yields a bare number, 0 for null, and throws otherwise, so the result can stand unquoted in SQL.
QString VarToIntText(const QVariant& value)
{
    return QString::number(VarToIntDef(value, 0));
}

// Null becomes the empty literal '', not NULL. Inner quotes are doubled: it's gives 'it''s'.
QString VarToSqlText(const QVariant& value)
{
    QString s = VarToStrDef(value, QString());
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QVariant IifVar(bool condition, const QVariant& whenTrue, const QVariant& whenFalse)
{
    return condition ? whenTrue : whenFalse;
}

// n counts from 1 and separators is a set of characters. Adjacent separators enclose an empty
// token: in a;;b the second is empty and the third is b. Past the end the result is empty too.
QString NthToken(const QString& separators, const QString& text, int n)
{
    int index = 1;
    QString cur;
    for (const QChar c : text) {
        if (separators.contains(c)) {
            if (index == n)
                return cur;
            ++index;
            cur.clear();
        } else {
            cur += c;
        }
    }
    return index == n ? cur : QString();
}

QString ReplaceChar(const QVariant& value, QChar ch, const QString& replacement)
{
    if (!value.isValid() || value.isNull())
        return QString();
    QString s = VarToStrDef(value, QString());
    s.replace(ch, replacement);
    return s;
}

QString EscapeText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    QString s = VarToStrDef(value, QString());
    // Backslashes go first, or the one in each inserted \n would be doubled. CR LF ends up as a
    // single \n.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    s.remove(QLatin1Char('\n'));
    return s;
}

QString SafeFileName(const QString& text)
{
    static const QString bad = QStringLiteral(" !\"#%&'*+/:?@\\");
    QString s;
    s.reserve(text.size());
    QStringEncoder enc("windows-1250");
    for (const QChar c : text) {
        if (bad.contains(c)) {
            s += QLatin1Char('-');
            continue;
        }
        // The code page byte only decides; the character itself is kept or replaced. "Ár 2.txt"
        // gives "_r-2.txt".
        const QByteArray b = enc(QString(c));
        const unsigned char byte = b.isEmpty() ? 0x3F : static_cast<unsigned char>(b.at(0));
        // Every letter beyond ASCII (code page 1250 bytes 0x81..0xFF) becomes "_".
        s += (byte >= 0x81 || (c.unicode() > 0xFF && byte == 0x3F)) ? QChar(QLatin1Char('_')) : c;
    }
    return s.toLower();
}

QString JoinLines(const QString& text, const QString& separator)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A closing line break leaves an empty last line; dropping it keeps "a\nb\n" with ";" at
    // "a;b".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString& l : lines)
        out += l + separator;
    out.chop(1);
    return out;
}

QByteArray ToLabelCodePage(const QString& text)
{
    QString clean = text;
    for (QChar& c : clean)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    QStringEncoder enc("windows-1250");
    QByteArray bytes = enc(clean);
    // Code page 1250 -> code page 852, one byte at a time (ű is FB in both).
    static const unsigned char from[] = {0xC1, 0xC9, 0xCD, 0xD3, 0xD5, 0xD6, 0xDA, 0xDB, 0xDC,
                                         0xE1, 0xE9, 0xED, 0xF3, 0xF5, 0xF6, 0xFA, 0xFC};
    // Paired with from by position, so both need the same length and order. Each byte is looked up
    // once: 0xCD becomes 0xD6 and is not then turned into 0x99.
    static const unsigned char to[] = {0xB5, 0x90, 0xD6, 0xE0, 0x8A, 0x99, 0xE9, 0xEB, 0x9A,
                                       0xA0, 0x82, 0xA1, 0xA2, 0x8B, 0x94, 0xA3, 0x81};
    for (char& b : bytes) {
        const unsigned char u = static_cast<unsigned char>(b);
        for (size_t k = 0; k < sizeof(from); ++k)
            if (u == from[k]) {
                b = static_cast<char>(to[k]);
                break;
            }
    }
    return bytes;
}

QString KeepNumberChars(const QString& text)
{
    QString s;
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') ||
            c == QLatin1Char('.'))
            s += c;
    return s;
}

QString KeepDigits(const QString& text)
{
    QString s;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            s += c;
    return s;
}

// Anything that is no whole int after filtering gives 0: "12 db" gives 12, but "12,5", an empty
// text and an overflow give 0. A minus sign is filtered out, so "-5" gives 5.
int ParseIntLoose(const QString& text)
{
    const QString s = KeepNumberChars(text).trimmed();
    bool ok = false;
    const int n = s.toInt(&ok);
    return ok ? n : 0;
}

int CountChar(QChar ch, const QString& text)
{
    return int(text.count(ch));
}

QString CapitalizeWords(const QString& text)
{
    QString s = text;
    // Only a blank starts a new word, and letters after the first keep their case.
    for (int i = 0; i < s.size(); ++i)
        if (i == 0 || s.at(i - 1) == QLatin1Char(' '))
            s[i] = s.at(i).toUpper();
    return s;
}

QByteArray Utf8ToHungarian(const QByteArray& utf8)
{
    QByteArray b = utf8;
    // Must come before the next line, which folds 0xC5 into 0xC3: the pair would then meet 0xB1 in
    // the table and end as 0xDB instead of 0xFB.
    b.replace(QByteArray("\xC5\xB1"), QByteArray("\xFB"));
    b.replace('\xC5', '\xC3');
    static const unsigned char second[] = {0xA1, 0x81, 0xA9, 0x89, 0xAD, 0x8D, 0xB3, 0x93, 0xB6, 0x96,
                                           0xB5, 0x90, 0x91, 0x9A, 0xBA, 0x9C, 0xBC, 0xB1, 0xBB, 0xB0};
    static const unsigned char letter[] = {0xE1, 0xC1, 0xE9, 0xC9, 0xED, 0xCD, 0xF3, 0xD3, 0xF6, 0xD6,
                                           0xF5, 0xD5, 0xF5, 0xDA, 0xFA, 0xDC, 0xFC, 0xDB, 0xFB, 0xDB};
    for (int i = 0; i + 1 < b.size(); ++i) {
        if (static_cast<unsigned char>(b.at(i)) != 0xC3)
            continue;
        const unsigned char s = static_cast<unsigned char>(b.at(i + 1));
        for (size_t k = 0; k < sizeof(second); ++k)
            if (s == second[k]) {
                b[i + 1] = static_cast<char>(letter[k]);
                break;
            }
        // Steps over the second byte. The 0xC3 before it stays for now, so positions hold, and the
        // last loop drops it: C3 A1 becomes C3 E1, then E1.
        ++i;
    }
    // Letter followed by a combining acute accent (CC 81).
    for (int i = 0; i + 2 < b.size(); ++i) {
        if (static_cast<unsigned char>(b.at(i + 1)) == 0xCC &&
            static_cast<unsigned char>(b.at(i + 2)) == 0x81) {
            const char c = b.at(i);
            if (c == 'a')
                b[i] = '\xE1';
            else if (c == 'e')
                b[i] = '\xE9';
            else if (c == 'i')
                b[i] = '\xED';
        }
    }
    QByteArray out;
    out.reserve(b.size());
    for (const char c : std::as_const(b)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u != 0x81 && u != 0xC3 && u != 0xCC)
            out += c;
    }
    return out;
}

QString Utf8ToHungarianText(const QByteArray& utf8)
{
    QStringDecoder dec("windows-1250");
    return dec(Utf8ToHungarian(utf8));
}

// Changes sql itself, at the first line that starts with WHERE in any case and without leading
// blanks. The whole line is replaced; without such a line the text stays as it is.
QString SetWhere(QStringList& sql, const QString& condition)
{
    for (QString& line : sql)
        if (line.toUpper().startsWith(QLatin1String("WHERE"))) {
            line = QStringLiteral("WHERE ") + condition;
            break;
        }
    return sql.join(QLatin1Char('\n'));
}

QString SetOrderBy(QStringList& sql, const QString& ordering)
{
    for (QString& line : sql)
        if (line.toUpper().startsWith(QLatin1String("ORDER"))) {
            // The ";" closes the statement, so the ORDER line must be its last.
            line = QStringLiteral("ORDER BY ") + ordering + QLatin1Char(';');
            break;
        }
    return sql.join(QLatin1Char('\n'));
}

QStringList SearchWords(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char(' '));
    t.replace(QLatin1Char(';'), QLatin1Char(' '));
    t = t.toUpper();
    QStringList words;
    if (t.trimmed().isEmpty())
        return words;
    // Seven tokens are read, not seven words: in "a  b" the doubled blank makes an empty token
    // that uses one up.
    for (int i = 1; i <= 7; ++i) {
        const QString word = NthToken(QStringLiteral(" "), t, i).toUpper().trimmed();
        if (!word.isEmpty())
            words << word;
    }
    return words;
}

// Every word read must occur in at least one field. Fields "nev;cim" with the text kis give
// (((UPPER(nev) LIKE '%KIS%') OR (UPPER(cim) LIKE '%KIS%'))). A text without words gives an empty
// result even with withAnd, so it can be appended as it is. fields needs at least one name.
QString SearchCondition(const QString& fields, const QString& text, bool withAnd)
{
    QString result;
    for (const QString& word : SearchWords(text)) {
        QString terms;
        for (int j = 1; j <= 15; ++j) {
            const QString field = NthToken(QStringLiteral(";"), fields, j);
            if (field.isEmpty())
                break;
            terms += QStringLiteral(" OR (UPPER(") + field + QStringLiteral(") LIKE ") +
                     VarToSqlText(QStringLiteral("%") + word + QStringLiteral("%")) + QLatin1Char(')');
        }
        if (terms.startsWith(QLatin1String(" OR ")))
            terms.remove(0, 4);
        result += QStringLiteral(" AND (") + terms + QLatin1Char(')');
    }
    if (result.startsWith(QLatin1String(" AND ")))
        result.remove(0, 5);
    if (result.isEmpty())
        return QString();
    return withAnd ? QStringLiteral(" AND (") + result + QLatin1Char(')')
                   : QLatin1Char('(') + result + QLatin1Char(')');
}

// % and _ act as wildcards, as in LIKE; without them a plain search is enough. That search minds
// case, so both arguments must already be upper case.
bool LikeContains(const QString& upperText, const QString& word)
{
    if (!word.contains(QLatin1Char('%')) && !word.contains(QLatin1Char('_')))
        return upperText.contains(word);
    const LikePattern p(
        QByteArray(QByteArrayLiteral("%") + word.toUtf8() + QByteArrayLiteral("%")).toStdString());
    return p.matches(upperText.toUtf8().toStdString());
}

int YearOfDate(const QDate& d)
{
    return d.year();
}

int MonthOfDate(const QDate& d)
{
    return d.month();
}

// ISO week number: the first days of January can fall in week 52 or 53 of the year before, so it
// does not always pair with YearOfDate().
int WeekOfDate(const QDate& d)
{
    return d.weekNumber();
}

} // namespace tekavo
