/*
 * Turns a view's type, search words and order into two forms: lines() gives the SQL text as shown,
 * select() the parts the store reads by. Both share condition(), and for the search view also
 * columns() and joins(). For the item types lines() spells out the select list and the join
 * itself, so a change in columns() or joins() must be repeated there.
 */
#include "catalogue/core/viewquery.h"

#include "catalogue/core/views.h"
#include "store/helpers.h"

namespace tekavo::views {

namespace {
QString u(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

ViewQuery::ViewQuery(int viewType) : m_type(viewType), m_order(viewType == 0 ? u("szerzo") : u("sorszam")) {}

bool ViewQuery::hasWords() const
{
    return !SearchWords(m_search).isEmpty();
}

void ViewQuery::setOrder(const QString& field, bool descending)
{
    m_order = field;
    m_descending = descending;
    m_orderSet = true;
}

QString ViewQuery::viewCondition() const
{
    return views::viewCondition(m_type);
}

QString ViewQuery::condition() const
{
    // The strings are joined with nothing between them, so a search part that is not empty must
    // bring its own connective.
    return viewCondition() + SearchCondition(searchFields(m_type), m_search, true);
}

QList<ViewQuery::Column> ViewQuery::columns() const
{
    if (m_type != 0)
        return {{u("konyv.*"), {}}, {u("tipus.tipus_nev"), {}}};
    return {{u("konyv.az"), {}},
            {u("konyv.tipus"), {}},
            {u("konyv.szerzo"), {}},
            {u("konyv.cim"), {}},
            {u("konyv.kiado_nev"), {}},
            {u("konyv.mufaj_nev"), {}},
            {u("altipus.altipus_nev + ' / ' + tipus.tipus_nev"), u("altipus_nev")},
            {u("konyv.tartalom"), {}},
            {u("konyv.polcon"), {}}};
}

QList<PagedJoin> ViewQuery::joins() const
{
    // tipus has to come first: the second join refers to tipus.altipus.
    QList<PagedJoin> j{{u("tipus"), u("tipus"), u("konyv.tipus")}};
    if (m_type == 0)
        j << PagedJoin{u("altipus"), u("altipus"), u("tipus.altipus")};
    return j;
}

// With the order altipus_nev this returns altipus.altipus_nev + ' / ' + tipus.tipus_nev; szerzo
// has no separate name in the list and comes back unchanged.
QString ViewQuery::orderExpression() const
{
    // A name of the select list stands for its expression.
    for (const Column& c : columns())
        if (!c.name.isEmpty() && c.name.compare(m_order, Qt::CaseInsensitive) == 0)
            return c.expression;
    return m_order;
}

QStringList ViewQuery::lines() const
{
    const PagedSelect s = select();
    // The shown text orders by the name, while select() passes the expression. DESC applies to the
    // chosen field only, and the key after it stays ascending. The search view gets its ';' once
    // setOrder() has been called, even with the default field.
    const QString order = u("ORDER BY ") + m_order + (m_descending ? u(" DESC, ") : u(", ")) + s.ref() +
                          QLatin1Char('.') + s.key + (m_type == 0 && !m_orderSet ? u("") : u(";"));
    if (m_type != 0)
        return {u("SELECT "),
                u(" konyv.*,"),
                u(" tipus.tipus_nev"),
                u("FROM konyv"),
                u(" JOIN tipus ON (konyv.tipus = tipus.tipus)"),
                u("WHERE ") + condition(),
                order};
    QStringList out{u("SELECT")};
    const QList<Column> cols = columns();
    // Each item but the last ends in a comma; a name, where there is one, follows its expression
    // after a space.
    for (int i = 0; i < cols.size(); ++i)
        out << QLatin1Char(' ') + cols.at(i).expression +
                   (cols.at(i).name.isEmpty() ? QString() : QLatin1Char(' ') + cols.at(i).name) +
                   (i + 1 < cols.size() ? u(",") : u(""));
    out << u("FROM konyv");
    for (const PagedJoin& j : s.joins)
        out << u("  JOIN ") + j.table + u(" ON (") + j.to + u(" = ") + j.table + QLatin1Char('.') + j.column +
                   QLatin1Char(')');
    out << u("WHERE ") + condition() << order;
    return out;
}

PagedSelect ViewQuery::select() const
{
    PagedSelect s;
    s.table = u("konyv");
    s.joins = joins();
    for (const Column& c : columns())
        s.columns << (c.name.isEmpty() ? c.expression : c.expression + QLatin1Char(' ') + c.name);
    s.condition = condition();
    s.order = orderExpression();
    s.descending = m_descending;
    s.key = u("az");
    return s;
}

} // namespace tekavo::views
