#include "viewlogic.h"

#include "dataset.h"
#include "helpers.h"
#include "searchindex.h"
#include "views.h"

namespace tekavo::views {

void applySearch(Query& q, int viewType, const QString& text, SearchIndex* index)
{
    const QString base = viewCondition(viewType);
    const QString cond = SearchCondition(searchFields(viewType), text, true);
    QStringList sql = q.sql();
    SetWhere(sql, base + cond);
    q.setSql(sql);
    if (index && !cond.isEmpty())
        // Evaluated at every open, so that a reopen sees the catalogue as it is then.
        q.setKeyAccelerator(base, [index, viewType, text] { return index->matcher(viewType, text); });
    else
        q.clearKeyAccelerator();
}

void applySort(Query& q, const QString& field)
{
    QStringList sql = q.sql();
    SetOrderBy(sql, field);
    q.setSql(sql);
}

} // namespace tekavo::views
