/*
 * Turns the parts of a PagedSelect into SQL text; statement() puts the query together from
 * fromPart(), the condition and orderBy(). The texts go in as given, without quoting, so tables,
 * columns and expressions must already be valid SQL.
 */
#include "store/pagedselect.h"

namespace tekavo {

QString PagedSelect::fromPart(bool crossJoins) const
{
    QString s = table;
    if (!alias.isEmpty() && alias != table)
        s += QLatin1Char(' ') + alias;
    for (const PagedJoin& j : joins)
        s += (crossJoins ? QStringLiteral(" CROSS JOIN ") : QStringLiteral(" JOIN ")) + j.table +
             QStringLiteral(" ON (") + j.to + QStringLiteral(" = ") + j.table + QLatin1Char('.') + j.column +
             QLatin1Char(')');
    return s;
}

QString PagedSelect::orderBy() const
{
    const QString byKey = ref() + QLatin1Char('.') + key;
    // On table konyv with key az, order "cim" and descending give "cim DESC, konyv.az"; a blank
    // order gives "konyv.az".
    if (order.trimmed().isEmpty())
        return byKey;
    return order + (descending ? QStringLiteral(" DESC, ") : QStringLiteral(", ")) + byKey;
}

QStringList PagedSelect::statement(const QStringList& selectList) const
{
    QStringList lines{QStringLiteral("SELECT ") +
                          (selectList.isEmpty() ? columns : selectList).join(QStringLiteral(", ")),
                      QStringLiteral("FROM ") + fromPart()};
    if (!condition.trimmed().isEmpty())
        lines << QStringLiteral("WHERE ") + condition;
    lines << QStringLiteral("ORDER BY ") + orderBy();
    return lines;
}

} // namespace tekavo
