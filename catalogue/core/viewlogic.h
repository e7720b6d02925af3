#pragma once

#include "catalogue/core/searchindex.h"
#include "catalogue/core/viewquery.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tekavo {

class Query;

namespace views {

// The search box on a view: the view's words become `text` (an empty text shows the
// whole view) and the query reads the view as it then stands. With an index, the rows
// and their order come from memory whenever it can tell (after a finished scan of the
// words, when given; the view's order as it is at every open), from the store otherwise.
// The query keeps a reference to `view` for its opens: the view must outlive them.
void applySearch(Query& q, ViewQuery& view, const QString& text, SearchIndex* index,
                 std::shared_ptr<SearchIndex::Scan> scan = nullptr);
// The view ordered by one of its fields, then by the item key ascending.
void applySort(Query& q, ViewQuery& view, const QString& field, bool descending = false);
// Opens a view as the main window shows it, for the tools that work without a window:
// the item type's query (0: the search view), the search text, the order (empty: the
// view's default). The store answers the rows.
void openShownView(Query& q, int viewType, const QString& search, const QString& sort);

// Column widths of a grid: each column its share of the available width, but never
// less than its minimum (a full title, a full ISBN); what the minimums take beyond
// their shares comes from the wider columns in proportion to what they have above
// their own minimum. When even the minimums do not fit, they are kept (the grid scrolls).
QList<int> columnWidths(const QList<double>& shares, int available, const QList<int>& minimums);

} // namespace views
} // namespace tekavo
