#pragma once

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

// The statement gather runs for an item query: the same rows in the same order.
QStringList narrowed(const QStringList& sql);

// Runs the item query (its text and parameters as the main window holds them), in its
// order, and gathers the lines. Throws StoreError.
std::vector<Line> gather(Store& store, const QStringList& sql, const QVariantMap& params);

// The row order for a sort column (0: the line, 1: the title): Hungarian, without regard
// to upper and lower case, always ascending; equal texts keep the query's order.
std::vector<int> sortedOrder(const std::vector<Line>& lines, int column);

} // namespace contentlist
} // namespace tekavo
