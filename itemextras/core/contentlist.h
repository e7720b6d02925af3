#pragma once

#include "store/pagedselect.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace tekavo {

class Store;

// The content list: the list lines (field lista) of every item a view shows,
// one row per line, with the item's title and key.
namespace contentlist {

struct Line
{
    QString line;
    QString title;
    int az = 0;
};

// The lines of a list text as the item editors keep it: CR LF, LF or CR between lines;
// an empty text has none, a line break at the very end does not start a new line, an
// empty line inside stays.
QStringList splitLines(const QString& lista);

// Reads the items of a view (as the main window holds it, with its parameters), in its
// order, and gathers the lines: the view's rows, with only the fields the list needs.
// Throws StoreError.
std::vector<Line> gather(Store& store, const PagedSelect& view, const QVariantMap& params);

// The row order for a sort column (0: the line, 1: the title): Hungarian, without regard
// to upper and lower case, always ascending; equal texts keep the query's order.
std::vector<int> sortedOrder(const std::vector<Line>& lines, int column);

} // namespace contentlist
} // namespace tekavo
