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
        q.setKeyAccelerator(base, index->matcher(viewType, text));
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
