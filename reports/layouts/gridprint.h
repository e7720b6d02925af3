#pragma once

#include "reports/engine/reportlayout.h"

namespace tekavo::reports {

// A column of the grid on the screen: its field, title, width in screen pixels, alignment.
struct GridPrintColumn
{
    QString field;
    QString title;
    int width = 0;
    Align align = Align::Left;
};

// Where a grid column lands on paper, in units of a screen pixel at 96 per inch.
struct PlacedColumn
{
    int x;
    int w;
};

// Usable width of the columns: 575 units (152.1 mm).
constexpr int GridPrintWidth = 575;
constexpr double MmPerUnit = 25.4 / 96.0;

// The columns from left to right: each takes the usable width times its share of the
// grid's width (rounded, halves to the even neighbour), followed by a gap of 4 units.
QList<PlacedColumn> gridPrintColumns(const QList<int>& widths, int gridWidth);

// The layout that copies the grid under the list title.
ReportLayout gridPrintLayout(const QList<GridPrintColumn>& columns, int gridWidth, const QString& listTitle);

} // namespace tekavo::reports
