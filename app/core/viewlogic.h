#pragma once

#include "app/core/searchindex.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tekavo {

class Query;

namespace views {

// The search box on a view: WHERE line := "WHERE " + the view's condition + the word
// search over the view's fields (SearchCondition, " AND (" form); an empty text shows
// the whole view. The query text is the same either way. With an index, the rows and
// their order come from memory whenever it can tell (after a finished scan of the
// words, when given; the view's "ORDER BY field" at every open), from the store otherwise.
void applySearch(Query& q, int viewType, const QString& text, SearchIndex* index,
                 std::shared_ptr<SearchIndex::Scan> scan = nullptr);
// ORDER line := "ORDER BY " + field + ";".
void applySort(Query& q, const QString& field);
// Opens a view as the main window shows it, for the tools that work without a window:
// the item type's query (0: the search view), the search text, the order (empty: the
// view's default). The store answers the rows.
void openShownView(Query& q, int viewType, const QString& search, const QString& sort);
// The field of a query's ORDER line when it is one plain name ("ORDER BY cim;" -> "cim"), else empty.
QString orderField(const QStringList& sql);

// Column widths of a grid: each column its share of the available width, but never
// less than its minimum (a full title, a full ISBN); what the minimums take beyond
// their shares comes from the wider columns in proportion to what they have above
// their own minimum. When even the minimums do not fit, they are kept (the grid scrolls).
QList<int> columnWidths(const QList<double>& shares, int available, const QList<int>& minimums);

} // namespace views
} // namespace tekavo
