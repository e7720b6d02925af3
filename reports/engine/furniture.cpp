/*
 * Builds the fonts and the header and footer bands that report layouts are put together from. The
 * bands describe their elements in millimetres, and the paginator fills them in and places them on
 * each page. The footer's height follows from its font, so a larger size leaves less room for
 * rows.
 */
#include "reports/engine/furniture.h"

#include "base/basicservices.h"
#include "store/helpers.h"

#include "reports/engine/textmetrics.h"

#include <QUrl>

namespace tekavo::reports {

namespace {
FontSpec font(const char* family, double size)
{
    FontSpec f;
    f.family = QString::fromLatin1(family);
    f.size = size;
    return f;
}
} // namespace

FontSpec arial(double size)
{
    return font("Arial", size);
}

FontSpec segoe(double size)
{
    return font("Segoe UI", size);
}

FontSpec courier(double size)
{
    return font("Courier New", size);
}

FontSpec times(double size)
{
    return font("Times New Roman", size);
}

Band pageHeader(const QString& heading, double height, double headingY, QColor rule)
{
    Band b;
    b.kind = BandKind::PageHeader;
    b.height = height;
    b.ruleBottom = true;
    b.ruleWidth = 0.4;
    b.ruleColor = rule;
    Element box;
    box.kind = ElementKind::TopBottomBox;
    box.x = 0;
    // The box starts 0.5 mm above the text and ends 0.2 mm below its line: with headingY 4.0 its
    // top line is at 3.1 and the text at 3.6.
    box.y = headingY - 0.9;
    box.w = 72;
    box.h = lineHeightMm(arial(16).asBold()) + 0.7;
    box.color = rule;
    b.elements << box;
    b.elements << label(1.3, headingY - 0.4, heading, arial(16).asBold());
    return b;
}

QList<FooterEntry> standardFooterLeft()
{
    return {{ElementKind::DateTime, QStringLiteral("nyomtatva: ")},
            {ElementKind::RowsPrinted, QStringLiteral("sorok száma: ")},
            {ElementKind::PageNumber, QStringLiteral("oldal: ")}};
}

QString footerAddress()
{
    // An address without a scheme parses as a path and has no host, so it is printed as it stands.
    const QUrl url(WebBaseAddress());
    return url.host().isEmpty() ? WebBaseAddress() : url.host();
}

Band pageFooter(double size, const QList<FooterEntry>& left, const QList<FooterEntry>& right, QColor rule)
{
    const FontSpec f = courier(size);
    const double lh = lineHeightMm(f);
    Band b;
    b.kind = BandKind::PageFooter;
    b.height = 3 * lh + 1.6;
    b.ruleTop = true;
    b.ruleBottom = true;
    b.ruleColor = rule;
    const double colW = 75;
    // A Label entry without text is skipped but still uses up its line, which lets a column leave
    // a gap.
    for (int i = 0; i < left.size(); ++i)
        if (!left[i].text.isEmpty() || left[i].kind != ElementKind::Label)
            b.elements << systemValue(left[i].kind, 1.0, 0.8 + i * lh, colW, left[i].text, f);
    // 190 is the width between the margins of a 210 mm page, so the right column runs from 114 to
    // 189.
    for (int i = 0; i < right.size(); ++i)
        if (!right[i].text.isEmpty() || right[i].kind != ElementKind::Label)
            b.elements << systemValue(right[i].kind, 190 - 1.0 - colW, 0.8 + i * lh, colW, right[i].text, f,
                                      Align::Right);
    b.elements << label(190 / 2.0 - 20, 0.8 + 2 * lh, footerAddress(), f, 40, Align::Center);
    return b;
}

} // namespace tekavo::reports
