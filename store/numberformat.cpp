// Numeric and date pictures as the catalogue's display formats and the
// inventory-number mask use them.
#include "store/dataset.h"

#include <QDate>

#include <cmath>

namespace tekavo {

namespace {

// One token of a number picture. Digit0 is a place that is always filled, DigitHash one that stays
// empty when there is no digit for it.
struct Element
{
    enum Kind
    {
        Literal,
        Digit0,
        DigitHash,
        Point,
        Comma,
        Exponent
    } kind;
    QString text; // literal text, or the exponent spec "E+00"
};

// Turns one section into tokens and takes the quotes off quoted text. A character without a
// meaning of its own becomes a literal.
QList<Element> parseSection(const QString& s)
{
    QList<Element> out;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = s.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the section as text, and i then ends
            // the loop.
            const QString lit = end < 0 ? s.mid(i + 1) : s.mid(i + 1, end - i - 1);
            out.append(Element{Element::Literal, lit});
            i = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('0')) {
            out.append(Element{Element::Digit0, QString()});
        } else if (c == QLatin1Char('#')) {
            out.append(Element{Element::DigitHash, QString()});
        } else if (c == QLatin1Char('.')) {
            out.append(Element{Element::Point, QString()});
        } else if (c == QLatin1Char(',')) {
            out.append(Element{Element::Comma, QString()});
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.size() &&
                   (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'))) {
            // The zeros after the sign belong to this token, since their number sets the least
            // width of the exponent. An E without a sign behind it is plain text.
            int j = i + 2;
            while (j < s.size() && s.at(j) == QLatin1Char('0'))
                ++j;
            out.append(Element{Element::Exponent, s.mid(i, j - i)});
            i = j - 1;
        } else {
            out.append(Element{Element::Literal, QString(c)});
        }
    }
    return out;
}

// A semicolon inside quotes does not split: 0;"a;b" gives two sections. The quotes stay in,
// because parseSection still needs them. The list has at least one entry, even for an empty
// picture.
QStringList splitSections(const QString& picture)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// Works in three steps: count the places before and after the point, round the value to digits
// that fit them, then walk the tokens again and put the digits in. Only the magnitude is used; the
// sign comes from withMinus.
QString formatSection(double value, const QString& section, bool withMinus)
{
    const QList<Element> els = parseSection(section);
    int pointAt = -1, expAt = -1;
    bool thousands = false;
    for (int i = 0; i < els.size(); ++i) {
        // Only the first point ahead of the exponent separates the digits, and a comma at any
        // place turns grouping on.
        if (els[i].kind == Element::Point && pointAt < 0 && expAt < 0)
            pointAt = i;
        else if (els[i].kind == Element::Exponent && expAt < 0)
            expAt = i;
        else if (els[i].kind == Element::Comma)
            thousands = true;
    }
    auto isDigit = [](const Element& e) { return e.kind == Element::Digit0 || e.kind == Element::DigitHash; };
    const int intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : int(els.size()));
    const int fracEnd = expAt >= 0 ? expAt : int(els.size());
    int intSlots = 0, intMin = 0, fracSlots = 0, fracMin = 0;
    bool seenZero = false;
    for (int i = 0; i < intEnd; ++i) {
        if (!isDigit(els[i]))
            continue;
        ++intSlots;
        // From the first 0 on, each integer place is obligatory: "#0#" has 3 slots and needs at
        // least 2 digits.
        seenZero = seenZero || els[i].kind == Element::Digit0;
        if (seenZero)
            ++intMin;
    }
    if (pointAt >= 0)
        for (int i = pointAt + 1; i < fracEnd; ++i)
            if (isDigit(els[i])) {
                ++fracSlots;
                // The last 0 decides how many decimals must stay: "0.0#" keeps one, "0.#0" keeps
                // two.
                if (els[i].kind == Element::Digit0)
                    fracMin = fracSlots;
            }

    QString out;
    if (intSlots == 0 && fracSlots == 0) { // no placeholders: the section is plain text
        for (const Element& e : els)
            out += e.kind == Element::Literal ? e.text : QString();
        return out;
    }

    double v = std::fabs(value);
    int exponent = 0;
    // Zero has no logarithm, so it keeps the exponent 0.
    if (expAt >= 0 && v != 0.0) {
        // Scales the value so that its integer part fills the integer places. 1234.5 in "0.00E+00"
        // has the logarithm 3.09, so the exponent is 3 and the digits come from 1.2345.
        exponent = int(std::floor(std::log10(v))) - (std::max(intSlots, 1) - 1);
        double m = v / std::pow(10.0, exponent);
        // Rounding can add a digit: 9999 in "0.00E+00" scales to 9.999, which prints as 10.00. The
        // exponent then goes up to 4 and the result is 1,00E+04.
        if (QString::number(m, 'f', fracSlots).section(QLatin1Char('.'), 0, 0).size() >
            std::max(intSlots, 1)) {
            ++exponent;
            m = v / std::pow(10.0, exponent);
        }
        v = m;
    }
    // QString::number writes a '.' whatever the locale, so the split below holds; the decimal
    // comma is put in later.
    const QString fixed = QString::number(v, 'f', fracSlots);
    QString intDigits = fixed.section(QLatin1Char('.'), 0, 0);
    QString fracDigits = fracSlots > 0 ? fixed.section(QLatin1Char('.'), 1, 1) : QString();
    // With no obligatory integer place the lone zero goes: 0.5 in "#.00" gives ",50".
    if (intDigits == QLatin1String("0") && intMin == 0)
        intDigits.clear();
    while (intDigits.size() < intMin)
        intDigits.prepend(QLatin1Char('0'));
    // Optional decimals lose their closing zeros: 1.5 in "0.0##" goes from "500" to "5".
    while (fracDigits.size() > fracMin && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    if (thousands) {
        // Going from right to left keeps the remaining positions valid: in 1234567 the blanks go
        // in at 4 and then at 1. The blank is a no-break space, so the number stays on one line.
        for (int i = int(intDigits.size()) - 3; i > 0; i -= 3)
            intDigits.insert(i, QChar(0x00A0));
    }

    if (withMinus && (value != 0.0))
        out += QLatin1Char('-');
    int intSlot = 0, fracSlot = 0;
    const int len = int(intDigits.size());
    for (int i = 0; i < els.size(); ++i) {
        const Element& e = els[i];
        if (i < intEnd && isDigit(e)) {
            if (thousands) {
                // The grouped digits no longer match the places one to one, so the first place
                // takes them all and the others add nothing.
                if (intSlot == 0)
                    out += intDigits;
            } else {
                // Each place takes its own digit, so literals can stand between them: 1234 in
                // "00-00" gives 12-34. The first place also takes surplus digits, so 12345 gives
                // 123-45.
                const int pos = intSlots - 1 - intSlot; // digit position from the right
                if (intSlot == 0 && len > intSlots)
                    out += intDigits.left(len - intSlots + 1);
                else if (pos < len)
                    out += intDigits.at(len - 1 - pos);
            }
            ++intSlot;
        } else if (e.kind == Element::Point && i == pointAt) {
            // The decimal comma goes together with the last decimal: 3 in "0.##" gives "3".
            if (!fracDigits.isEmpty())
                out += QLatin1Char(',');
        } else if (i > pointAt && i < fracEnd && isDigit(e)) {
            if (fracSlot < fracDigits.size())
                out += fracDigits.at(fracSlot);
            ++fracSlot;
        } else if (e.kind == Element::Exponent && i == expAt) {
            // "E+" shows the sign of either kind, "E-" only a minus. The token's length less 2 is
            // the least number of digits, so 4 under "E+00" gives E+04.
            const bool plus = e.text.at(1) == QLatin1Char('+');
            const int minDigits = int(e.text.size()) - 2;
            out += e.text.at(0);
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (plus)
                out += QLatin1Char('+');
            out += QString::number(std::abs(exponent)).rightJustified(minDigits, QLatin1Char('0'));
        } else if (e.kind == Element::Literal) {
            out += e.text;
        } else if (e.kind == Element::Comma) {
            // a thousands marker places nothing by itself
        }
    }
    return out;
}

} // namespace

// The sections stand for positive, negative and zero values. An empty or absent one falls back to
// the first.
QString formatNumberPicture(double value, const QString& picture)
{
    if (picture.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = splitSections(picture);
    if (value == 0.0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        return formatSection(value, sections.at(2), false);
    // The negative section gets no minus of its own, so its picture has to show the sign: -5 in
    // "0;(0)" gives (5).
    if (value < 0.0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return formatSection(value, sections.at(1), false);
    return formatSection(value, sections.at(0), value < 0.0);
}

// Works on runs of the same letter: 5 March 2024 gives 2024.03.05 for "yyyy.mm.dd" and 24.3.5 for
// "yy.m.d". Quotes have no meaning here, so y, m and d are replaced wherever they stand. An
// invalid date gives an empty text.
QString formatDatePicture(const QDate& date, const QString& picture)
{
    if (!date.isValid())
        return QString();
    QString out;
    for (int i = 0; i < picture.size();) {
        // Lower case serves only for the comparison; other characters are copied from the picture
        // itself and keep their case.
        const QChar c = picture.at(i).toLower();
        int run = 1;
        while (i + run < picture.size() && picture.at(i + run).toLower() == c)
            ++run;
        if (c == QLatin1Char('y'))
            out += run <= 2 ? QString::number(date.year() % 100).rightJustified(2, QLatin1Char('0'))
                            : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
        else if (c == QLatin1Char('m'))
            out += run == 1 ? QString::number(date.month())
                            : QString::number(date.month()).rightJustified(2, QLatin1Char('0'));
        else if (c == QLatin1Char('d'))
            out += run == 1 ? QString::number(date.day())
                            : QString::number(date.day()).rightJustified(2, QLatin1Char('0'));
        else
            out += picture.mid(i, run);
        i += run;
    }
    return out;
}

} // namespace tekavo
