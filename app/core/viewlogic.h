#pragma once

#include <QString>

namespace tekavo {

class Query;
class SearchIndex;

namespace views {

// The search box on a view: WHERE line := "WHERE " + the view's condition + the word
// search over the view's fields (SearchCondition, " AND (" form). With an index the
// same rows are found from memory; the query text is the same either way.
void applySearch(Query& q, int viewType, const QString& text, SearchIndex* index);
// ORDER line := "ORDER BY " + field + ";".
void applySort(Query& q, const QString& field);

} // namespace views
} // namespace tekavo
