#include "lookupfields.h"

#include "dataset.h"
#include "lookupbindings.h"
#include "store.h"
#include "storeerror.h"

namespace tekavo {

namespace {

// Table and column names come from the program's own binding tables, never from
// the user; they are checked against the catalogue all the same before they go
// into a statement.
QString checkedTable(Store& store, const QString& table)
{
    const QString resolved = store.resolveTable(table);
    if (resolved.isEmpty())
        throw StoreError(QStringLiteral("Nem létező tábla: %1").arg(table), StoreError::NotFound);
    return resolved;
}

QString checkedColumn(Store& store, const QString& table, const QString& column)
{
    return store.field(table, column).name; // throws NotFound
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

QStringList FillLookupList(Store& store, const QString& table, const QString& nameColumn, int scope)
{
    const QString t = checkedTable(store, table);
    const QString key = checkedColumn(store, t, t);
    const QString name = checkedColumn(store, t, nameColumn);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(quoted(name), quoted(t));
    if (scope >= 0)
        sql += QStringLiteral(" WHERE tip = ?1");
    sql += QStringLiteral(" ORDER BY %1").arg(quoted(key));
    Statement q(store, sql);
    if (scope >= 0)
        q.bind(1, scope);
    QStringList lines{QString()};
    while (q.step()) {
        const QString s = q.value(0).toString();
        if (!s.isEmpty())
            lines << s;
    }
    return lines;
}

void ResolveLookupText(Store& store, Table& tbl, const QString& table, const QString& keyColumn, int scope,
                       const QString& nameColumn)
{
    const QString t = checkedTable(store, table);
    const QString key = checkedColumn(store, t, keyColumn);
    const FieldDef nameDef = store.field(t, nameColumn);
    const QString name = nameDef.name;

    QString text = tbl.value(nameColumn).toString();
    if (nameDef.size > 0 && text.size() > nameDef.size)
        text = text.left(nameDef.size);

    // The first row in key order whose name is the text, upper and lower case alike
    // (Unicode UPPER, so Hungarian letters too); an empty text finds an empty or missing name.
    QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE UPPER(COALESCE(%2, '')) = UPPER(?1)")
                      .arg(quoted(key), quoted(name), quoted(t));
    if (scope >= 0)
        sql += QStringLiteral(" AND tip = ?2");
    sql += QStringLiteral(" ORDER BY %1 LIMIT 1").arg(quoted(key));
    QVariant foundKey, foundName;
    bool found = false;
    {
        Statement q(store, sql);
        q.bind(1, text);
        if (scope >= 0)
            q.bind(2, scope);
        if (q.step()) {
            found = true;
            foundKey = q.value(0);
            foundName = q.value(1);
        }
    }
    if (found) {
        tbl.setValue(keyColumn, foundKey);
        tbl.setValue(nameColumn, foundName.isNull() ? QVariant(QString()) : foundName);
        return;
    }
    // A new row with the text (and the scope); its key as the store gave it.
    QString insert = scope >= 0 ? QStringLiteral("INSERT INTO %1 (%2, tip) VALUES (?1, ?2) RETURNING %3")
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (?1) RETURNING %3");
    insert = insert.arg(quoted(t), quoted(name), quoted(key));
    Statement ins(store, insert);
    ins.bind(1, text);
    if (scope >= 0)
        ins.bind(2, scope);
    if (!ins.step())
        throw StoreError(QStringLiteral("Az új sor nem került be a(z) %1 táblába.").arg(t));
    const QVariant newKey = ins.value(0);
    while (ins.step()) {
    }
    tbl.setValue(keyColumn, newKey);
    tbl.setValue(nameColumn, text);
}

void ResolveItemLookups(Store& store, Table& tbl, int type)
{
    for (const ResolveStep& s : resolveOrder(type))
        ResolveLookupText(store, tbl, s.table, s.keyColumn(), s.scope, s.nameColumn());
}

QString AppendListName(const QString& list, const QString& name, int width)
{
    const QString joined = list.isEmpty() ? name : list + QStringLiteral(", ") + name;
    return joined.left(width);
}

} // namespace tekavo
