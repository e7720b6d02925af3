#include "editors/core/lookupfields.h"

#include "editors/core/lookupbindings.h"
#include "store/dataset.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QHash>
#include <QMutex>

namespace tekavo {

namespace {

// The lookup tables' columns, read once per catalogue: the resolve step runs for
// every lookup of an editor on every "OK" and must not read the schema each time.
// Table and column names come from the program's own binding tables, never from
// the user; they are checked against the catalogue all the same before they go
// into a statement.
struct LookupSchema
{
    QString table;
    QHash<QString, FieldDef> columns; // by lower-case name
};

const LookupSchema& lookupSchema(Store& store, const QString& table)
{
    static QMutex mutex;
    static QHash<QString, LookupSchema> cache;
    const QString id =
        (store.isServer() ? store.location() : store.databaseFile()) + QLatin1Char('|') + table.toLower();
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(id);
    if (it != cache.constEnd())
        return *it;
    LookupSchema s;
    s.table = store.resolveTable(table);
    if (s.table.isEmpty())
        throw StoreError(QStringLiteral("Nem létező tábla: %1").arg(table), StoreError::NotFound);
    for (const FieldDef& f : store.fields(s.table))
        s.columns.insert(f.name.toLower(), f);
    return *cache.insert(id, s);
}

FieldDef checkedColumn(const LookupSchema& s, const QString& column)
{
    const auto it = s.columns.constFind(column.toLower());
    if (it == s.columns.constEnd())
        throw StoreError(QStringLiteral("Nem létező mező: %1.%2").arg(s.table, column), StoreError::NotFound);
    return *it;
}

// Writes a column only when its value changes, so that confirming an unchanged item
// does not rewrite (and re-index) every lookup column.
void setIfChanged(Table& tbl, const QString& column, const QVariant& value)
{
    const QVariant now = tbl.value(column);
    const bool nowEmpty = now.isNull() || now.toString().isEmpty();
    const bool newEmpty = value.isNull() || value.toString().isEmpty();
    if (nowEmpty && newEmpty)
        return;
    if (!nowEmpty && !newEmpty && now.toString() == value.toString())
        return;
    tbl.setValue(column, value);
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

QStringList FillLookupList(Store& store, const QString& table, const QString& nameColumn, int scope)
{
    const LookupSchema& schema = lookupSchema(store, table);
    const QString t = schema.table;
    const QString key = checkedColumn(schema, t).name;
    const QString name = checkedColumn(schema, nameColumn).name;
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

LookupResolution ResolveLookupName(Store& store, const QString& table, const QString& keyColumn, int scope,
                                   const QString& nameColumn, const QString& nameText)
{
    const LookupSchema& schema = lookupSchema(store, table);
    const QString t = schema.table;
    const QString key = checkedColumn(schema, keyColumn).name;
    const FieldDef nameDef = checkedColumn(schema, nameColumn);
    const QString name = nameDef.name;

    QString text = nameText;
    if (nameDef.size > 0 && text.size() > nameDef.size)
        text = text.left(nameDef.size);

    // The first row in key order whose name is the text, upper and lower case alike
    // (Unicode UPPER, so Hungarian letters too); an empty text finds an empty or missing name.
    QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE UPPER(COALESCE(%2, '')) = UPPER(?1)")
                      .arg(quoted(key), quoted(name), quoted(t));
    if (scope >= 0)
        sql += QStringLiteral(" AND tip = ?2");
    sql += QStringLiteral(" ORDER BY %1 LIMIT 1").arg(quoted(key));
    {
        Statement q(store, sql);
        q.bind(1, text);
        if (scope >= 0)
            q.bind(2, scope);
        if (q.step()) {
            const QVariant foundName = q.value(1);
            return LookupResolution{q.value(0), foundName.isNull() ? QString() : foundName.toString(), false};
        }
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
    return LookupResolution{newKey, text, true};
}

void ResolveLookupText(Store& store, Table& tbl, const QString& table, const QString& keyColumn, int scope,
                       const QString& nameColumn)
{
    const LookupResolution r =
        ResolveLookupName(store, table, keyColumn, scope, nameColumn, tbl.value(nameColumn).toString());
    if (!r.added) {
        setIfChanged(tbl, keyColumn, r.key);
        setIfChanged(tbl, nameColumn, r.name);
        return;
    }
    tbl.setValue(keyColumn, r.key);
    tbl.setValue(nameColumn, r.name);
}

int LookupNameWidth(Store& store, const QString& table, const QString& nameColumn)
{
    return checkedColumn(lookupSchema(store, table), nameColumn).size;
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
