#include "reports/engine/textmetrics.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace tekavo::reports {

namespace {
constexpr double RefDpi = 1200.0;
constexpr double MmPerDot = 25.4 / RefDpi;

QPaintDevice* referenceDevice()
{
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        const int dpm = int(RefDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &img;
}

// Letters whose advances add up to the width of any text made of them in the fonts the
// reports use: Latin letters, digits and signs. The fonts have no ligatures on by default,
// and kerning is off; the tests hold this against measured widths.
constexpr char16_t LetterLimit = 0x250;
bool plainLetter(char16_t u)
{
    return u >= 0x20 && u < LetterLimit && !(u >= 0x7f && u < 0xa0) && u != 0xad;
}

// What is known of one font of the reports: its metrics, the advances of its letters and
// the widths of other texts measured in it so far. Reports print the same captions, names
// and numbers over and over, and shaping a text costs far more than adding up a few
// advances or looking a width up.
struct FontData
{
    explicit FontData(const FontSpec& f) : metrics(reportFont(f), referenceDevice())
    {
        height = metrics.height() * MmPerDot;
        ascent = metrics.ascent() * MmPerDot;
        byLetters = QFontInfo(reportFont(f)).family().startsWith(QLatin1String("Liberation"));
        advances.fill(std::numeric_limits<double>::quiet_NaN());
    }
    QFontMetricsF metrics;
    double height;
    double ascent;
    bool byLetters;                           // widths are sums of letter advances
    std::array<double, LetterLimit> advances; // dots; NaN until measured
    QHash<QString, double> widths;            // mm, of texts with other characters
};

// The few fonts of the reports; a linear look-up is faster than hashing a key.
FontData& fontData(const FontSpec& f)
{
    static std::vector<std::pair<FontSpec, std::unique_ptr<FontData>>> cache;
    for (const auto& c : cache)
        if (c.first == f)
            return *c.second;
    cache.emplace_back(f, std::make_unique<FontData>(f));
    return *cache.back().second;
}
} // namespace

QString mappedFamily(const QString& family)
{
    const QString f = family.toLower();
    if (f == QLatin1String("arial") || f == QLatin1String("segoe ui") || f == QLatin1String("tahoma") ||
        f == QLatin1String("ms sans serif"))
        return QStringLiteral("Liberation Sans");
    if (f == QLatin1String("courier new") || f == QLatin1String("courier"))
        return QStringLiteral("Liberation Mono");
    if (f == QLatin1String("times new roman"))
        return QStringLiteral("Liberation Serif");
    return family;
}

QFont reportFont(const FontSpec& spec)
{
    QFont f(mappedFamily(spec.family));
    f.setPointSizeF(spec.size);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::ForceOutline);
    return f;
}

double textWidthMm(const QString& text, const FontSpec& font)
{
    FontData& d = fontData(font);
    if (d.byLetters) {
        // Advances are whole 64ths of a dot, so the sum is exact and equals the measured width.
        double sum = 0;
        bool plain = true;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (!plainLetter(u)) {
                plain = false;
                break;
            }
            double& a = d.advances[u];
            if (std::isnan(a))
                a = d.metrics.horizontalAdvance(QString(c));
            sum += a;
        }
        if (plain)
            return sum * MmPerDot;
    }
    const auto it = d.widths.constFind(text);
    if (it != d.widths.constEnd())
        return it.value();
    // Kept bounded: a report of unique texts must not grow it without end.
    if (d.widths.size() >= 20000)
        d.widths.clear();
    const double w = d.metrics.horizontalAdvance(text) * MmPerDot;
    d.widths.insert(text, w);
    return w;
}

double lineHeightMm(const FontSpec& font)
{
    return fontData(font).height;
}

double ascentMm(const FontSpec& font)
{
    return fontData(font).ascent;
}

QStringList wrapText(const QString& text, const FontSpec& font, double widthMm)
{
    QStringList out;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    const double width = widthMm / MmPerDot;
    const QFont f = reportFont(font);
    for (const QString& para : paragraphs) {
        if (para.trimmed().isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(para, f, referenceDevice());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            out << para.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace tekavo::reports
