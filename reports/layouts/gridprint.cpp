/*
 * Turns the columns of a screen grid into a printable layout. gridPrintColumns scales the widths
 * to paper units, and gridPrintLayout uses each result twice, for the title in the header and for
 * the field in the detail row, so the two line up. A summary with the row count and a footer
 * follow.
 */
#include "reports/layouts/gridprint.h"

#include "reports/engine/furniture.h"

#include <cmath>

namespace tekavo::reports {

// Widths 100, 0 and 300 in a grid of 400 give {0, 144}, {148, 0} and {152, 431}: 143.75 rounds up
// and 431.25 down. The gaps come on top of the 575 units.
QList<PlacedColumn> gridPrintColumns(const QList<int>& widths, int gridWidth)
{
    QList<PlacedColumn> out;
    int x = 0;
    for (int width : widths) {
        // A grid width of 0 or less makes every column 0 wide, and negative widths count as 0.
        const double ratio = gridWidth > 0 ? double(std::max(0, width)) / gridWidth : 0.0;
        // nearbyint rounds halves to the even neighbour in the default rounding mode.
        const int w = int(std::nearbyint(GridPrintWidth * ratio));
        out << PlacedColumn{x, w};
        x += w + 4;
    }
    return out;
}

ReportLayout gridPrintLayout(const QList<GridPrintColumn>& columns, int gridWidth, const QString& listTitle)
{
    ReportLayout r;
    r.title = listTitle;
    r.name = QStringLiteral("TqrGridPrint");
    const FontSpec font = segoe(8);

    Band header = pageHeader(listTitle, 23.0, 4.0);
    Band detail;
    detail.kind = BandKind::Detail;
    detail.height = 5.8;
    QList<int> widths;
    for (const GridPrintColumn& c : columns)
        widths << c.width;
    const QList<PlacedColumn> placed = gridPrintColumns(widths, gridWidth);
    // gridPrintColumns returns an entry for hidden columns too, so one index serves both lists.
    for (int i = 0; i < columns.size(); ++i) {
        const PlacedColumn& p = placed.at(i);
        if (p.w <= 0)
            continue; // a column of no width leaves only its gap
        const double x = p.x * MmPerUnit;
        const double w = p.w * MmPerUnit;
        Element f = field(x, 2 * MmPerUnit, w, columns[i].field, font, columns[i].align);
        f.h = 13 * MmPerUnit;
        detail.elements << f;
        // Title and field share x, width and alignment. The title sits at 63 units, about 16.7 mm
        // down the 23 mm header.
        Element t = label(x, 63 * MmPerUnit, columns[i].title, font.asItalic(), w, columns[i].align);
        t.h = 13 * MmPerUnit;
        header.elements << t;
    }
    r.bands << header << detail;

    Band summary;
    summary.kind = BandKind::Summary;
    summary.height = 6.6;
    // The row count appears twice: with its caption at 22.5, and bare, right-aligned to end at
    // 83.0 + 14.2 = 97.2.
    summary.elements << label(5.3, 1.3, QStringLiteral("Összesen"), font)
                     << systemValue(ElementKind::RowCount, 22.5, 1.3, 0, QStringLiteral("Sorok száma: "),
                                    font.asBold())
                     << systemValue(ElementKind::RowCount, 83.0, 1.3, 14.2, QString(), font.asBold(),
                                    Align::Right);
    r.bands << summary;

    r.bands << pageFooter(6,
                          {{ElementKind::Label, QStringLiteral("Tov Tekavo - otthoni célra")},
                           {ElementKind::Label, QString()},
                           {ElementKind::PageNumber, QStringLiteral("oldal: ")}},
                          {{ElementKind::DateTime, QString()},
                           {ElementKind::Title, QString()},
                           {ElementKind::Label, QStringLiteral("QrGridPrint")}});
    return r;
}

} // namespace tekavo::reports
