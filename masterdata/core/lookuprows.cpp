/*
 * Lists the rows of a lookup table by name and narrows them as the search text changes, filtering
 * in memory instead of querying on each keystroke. readSnapshot reads the sorted keys and starts a
 * thread that reads the upper-cased names over its own connection. doOpen keeps that snapshot
 * while the change stamp, the table and the base condition stay the same, and fills m_keys from
 * it. fetchRows later loads the full rows for the keys it is given. The lookup helpers build the
 * column names and conditions that these steps share.
 */
#include "masterdata/core/lookuprows.h"

#include "store/helpers.h"
#include "store/hungarian_sql.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QHash>
#include <QSet>

namespace tekavo {

namespace lookup {

QString keyColumn(const QString& table)
{
    return table;
}

QString nameColumn(const QString& table)
{
    return table + QStringLiteral("_nev");
}

bool IsLookupTable(const QString& table)
{
    const TableDef* t = schemaTable(table);
    // The spelling must match the schema exactly, because the column names are derived from the
    // given text.
    if (!t || t->name != table)
        return false;
    const FieldDef* key = t->field(keyColumn(table));
    return key && key->type == FieldType::AutoInc && t->field(nameColumn(table));
}

bool IsScoped(const QString& table)
{
    const TableDef* t = schemaTable(table);
    return t && t->field(QStringLiteral("tip"));
}

QString BaseCondition(const QString& scopeColumn, int scopeValue)
{
    // Always a complete condition in brackets, even without a scope, because SearchWhere appends
    // the search condition directly to it.
    if (scopeColumn.isEmpty())
        return QStringLiteral("(1 = 1)");
    return QLatin1Char('(') + scopeColumn + QStringLiteral(" = ") + QString::number(scopeValue) +
           QLatin1Char(')');
}

QStringList PickerQueryLines(const QString& table, const QString& baseCondition)
{
    return {QStringLiteral("SELECT * FROM ") + table, QStringLiteral("WHERE ") + baseCondition,
            QStringLiteral("ORDER BY ") + nameColumn(table) + QLatin1Char(';')};
}

QString SearchWhere(const QString& table, const QString& baseCondition, const QString& searchText)
{
    return baseCondition + SearchCondition(nameColumn(table), searchText, true);
}

int KeyValue(const QVariant& key)
{
    // Text is trimmed first, so " 12 " gives 12. Null, "abc" and text too large for an int all
    // give 0.
    if (!key.isValid() || key.isNull())
        return 0;
    bool ok = false;
    const int k = key.typeId() == QMetaType::QString ? key.toString().trimmed().toInt(&ok) : key.toInt(&ok);
    return ok ? k : 0;
}

} // namespace lookup

// The rows' order and their upper-cased names, as the catalogue was at one change stamp.
struct LookupRows::Snapshot
{
    QString table, base, resolved;
    QList<DatasetField> fields;
    // Index of the key among `fields`. fetchRows uses it on the result of SELECT *, so `fields`
    // must keep the table's column order.
    int keyCol = -1;
    std::vector<qint64> ordered; // the keys by name (rows of one name by key)
};

struct LookupRows::Names
{
    QHash<qint64, QString> upper; // null where the name is null
};

namespace {
// The keys and upper-cased names of the rows of the base condition (any order).
std::shared_ptr<LookupRows::Names> readNames(Store& store, const QString& resolved, const QString& key,
                                             const QString& name, const QString& base)
{
    // Uses no member of LookupRows, because it runs on the background thread as well as on the
    // caller's, each with its own Store.
    auto names = std::make_shared<LookupRows::Names>();
    Statement q(store, QStringLiteral("SELECT %2, %3 FROM %1 WHERE %4").arg(resolved, key, name, base));
    while (q.step()) {
        const QVariant n = q.value(1);
        // A null name is stored as a null string rather than left out, so that the searches can
        // tell it from an empty one.
        names->upper.insert(q.int64(0), n.isNull() ? QString() : UpperText(n.toString()));
    }
    return names;
}
} // namespace

LookupRows::LookupRows(Store* store, QObject* parent) : Dataset(store, parent) {}

LookupRows::~LookupRows()
{
    // Waits for a background read whose result nobody has fetched, so that the thread does not
    // outlive the object.
    if (m_pendingNames.valid())
        m_pendingNames.wait();
}

void LookupRows::setTable(const QString& table, const QString& scopeColumn, int scopeValue)
{
    m_table = table;
    m_scopeColumn = scopeColumn;
    m_scopeValue = scopeValue;
    m_base = lookup::BaseCondition(scopeColumn, scopeValue);
    m_sql = lookup::PickerQueryLines(table, m_base);
    // Applies the current search text to the new table as well; m_sql has to be set before this
    // call.
    setSearchText(m_search);
}

void LookupRows::setSearchText(const QString& text)
{
    m_search = text;
    // Before the first setTable there is no query to change, so the text is only remembered and
    // setTable applies it.
    if (!m_sql.isEmpty())
        SetWhere(m_sql, lookup::SearchWhere(m_table, m_base, text));
}

void LookupRows::readSnapshot()
{
    const QString resolved = m_store->resolveTable(m_table);
    if (resolved.isEmpty())
        throw StoreError(QStringLiteral("Nem létező tábla: %1").arg(m_table), StoreError::NotFound);
    const QList<FieldDef> columns = m_store->fields(resolved);
    auto column = [&columns](const QString& c) -> const FieldDef* {
        for (const FieldDef& f : columns)
            if (f.name.compare(c, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    };
    // The names come from the program, never from the user; still, only real columns go into the text.
    const FieldDef* key = column(keyField());
    // The key must be a whole number: keys are read as int64 and later written as plain numbers
    // into an IN list.
    if (!key || (key->type != FieldType::AutoInc && key->type != FieldType::Int))
        throw StoreError(QStringLiteral("Nem létező számkulcs: %1").arg(keyField()), StoreError::NotFound);
    if (!column(nameField()))
        throw StoreError(QStringLiteral("Nem létező mező: %1").arg(nameField()), StoreError::NotFound);
    if (!m_scopeColumn.isEmpty() && !column(m_scopeColumn))
        throw StoreError(QStringLiteral("Nem létező mező: %1").arg(m_scopeColumn), StoreError::NotFound);

    auto snap = std::make_shared<Snapshot>();
    snap->table = m_table;
    snap->base = m_base;
    snap->resolved = resolved;
    for (const FieldDef& f : columns) {
        // The size before appending is the index of this column: a key in third place finds two
        // fields already there and gets 2.
        if (f.name.compare(keyField(), Qt::CaseInsensitive) == 0)
            snap->keyCol = int(snap->fields.size());
        snap->fields << DatasetField{f.name, f.type, f.size, {}, {}, false};
    }
    // Only the keys in order now; the rows are read a page at a time when they are shown.
    Statement q(*m_store, QStringLiteral("SELECT %2 FROM %1 WHERE %3 ORDER BY %4, %2")
                              .arg(resolved, keyField(), m_base, nameField()));
    while (q.step())
        snap->ordered.push_back(q.int64(0));
    // Replaced only after everything above has succeeded, so an exception leaves the previous
    // snapshot in place. The names belong to the old keys and are dropped with them.
    m_snap = std::move(snap);
    m_names.reset();
    // The names for the search box are read meanwhile on a connection of their own, so that
    // the first keystroke does not wait for them.
    if (m_pendingNames.valid())
        m_pendingNames.wait();
    // Taken before the thread starts. names() compares it with the stamp at the time of use to
    // decide whether the thread's result still counts.
    m_pendingStamp = m_store->changeStamp();
    const QString location = m_store->location(); // a folder or a server: the same catalogue
    const QString k = keyField(), n = nameField(), base = m_base;
    // The lambda captures copies only, so later calls to setTable or setSearchText cannot change
    // values while the thread reads them.
    m_pendingNames =
        std::async(std::launch::async, [location, resolved, k, n, base]() -> std::shared_ptr<Names> {
            try {
                Store own(QStringLiteral("Torzsadat"));
                own.open(location);
                own.setBusyTimeout(200); // a locked catalogue: the names are read when needed instead
                return readNames(own, resolved, k, n, base);
            } catch (...) {
                // An exception would otherwise come out of get() in names(). A null result makes
                // names() read over the main connection instead.
                return nullptr;
            }
        });
}

// Needs a snapshot, which the callers make sure of. The first call may block until the thread is
// done; get() also empties the future, so its result is considered once, and after that m_names
// serves until the next snapshot.
const LookupRows::Names& LookupRows::names() const
{
    if (!m_names && m_pendingNames.valid()) {
        std::shared_ptr<Names> read = m_pendingNames.get();
        // Only what was read while nothing changed is the snapshot's.
        if (read && m_store->changeStamp() == m_pendingStamp)
            m_names = read;
    }
    if (!m_names)
        m_names = readNames(*m_store, m_snap->resolved, keyField(), nameField(), m_base);
    return *m_names;
}

void LookupRows::doOpen()
{
    if (!m_store || !m_store->isOpen())
        throw StoreError(QStringLiteral("Az adatbázis nincs megnyitva."));
    const qint64 stamp = m_store->changeStamp();
    // The search text is deliberately not among these conditions: a new one only filters the
    // existing snapshot again.
    if (!m_snap || stamp != m_stamp || m_snap->table != m_table || m_snap->base != m_base) {
        readSnapshot();
        m_stamp = m_pendingStamp;
    }
    m_fields = m_snap->fields;
    const QStringList words = SearchWords(m_search); // as SearchCondition takes them
    // Returns before names() is called, so opening without a search does not wait for the
    // background read.
    if (words.isEmpty()) {
        m_keys = m_snap->ordered;
        return;
    }
    const QHash<qint64, QString>& upper = names().upper;
    m_keys.reserve(m_snap->ordered.size());
    for (qint64 key : m_snap->ordered) {
        const auto it = upper.constFind(key);
        // UPPER of a null name is null, and null is LIKE nothing.
        bool keep = it != upper.constEnd() && !it->isNull();
        // All words must occur in the name, in any order. The loop ends at the first one that is
        // missing, and a null name is not compared at all.
        for (const QString& w : words) {
            if (!keep)
                break;
            keep = LikeContains(*it, w);
        }
        if (keep)
            m_keys.push_back(key);
    }
}

void LookupRows::fetchRows(const std::vector<qint64>& keys, QList<Row>& out) const
{
    out.clear();
    if (keys.empty() || !m_snap)
        return;
    QStringList list;
    list.reserve(qsizetype(keys.size()));
    for (qint64 k : keys)
        list << QString::number(k);
    // IN returns rows in no promised order. They are therefore collected by key and then put out
    // in the order asked for: keys 7, 3, 9 give three rows in just that order.
    Statement q(*m_store, QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3)")
                              .arg(m_snap->resolved, keyField(), list.join(QLatin1Char(','))));
    QHash<qint64, Row> byKey;
    const int n = q.columnCount();
    while (q.step()) {
        Row r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r << q.value(i);
        byKey.insert(q.int64(m_snap->keyCol), r);
    }
    // A row deleted meanwhile shows empty until the next reopen.
    for (qint64 k : keys)
        out << byKey.value(k);
}

bool LookupRows::matchingKeys(const QString& field, const QVariant& value, int options,
                              QSet<qint64>* keys) const
{
    // False means that this shortcut does not apply to the request. True means it was answered,
    // even with no key added, as for a value that is not a number. The key is not checked against
    // the listed rows here.
    if (!m_snap || options != LocateExact || field.compare(keyField(), Qt::CaseInsensitive) != 0)
        return false;
    bool ok = false;
    const qint64 k = value.toLongLong(&ok);
    if (ok)
        keys->insert(k);
    return true;
}

int LookupRows::prefixPosition(const QString& text) const
{
    if (!isOpen() || !m_snap || text.isEmpty())
        return -1;
    // Both upper-cased as the store's UPPER does it.
    const QHash<qint64, QString>& upper = names().upper;
    const QString prefix = UpperText(text);
    // Goes through m_keys, so the position refers to the filtered list. As it is in name order,
    // the first hit is the first by name: "ki" is compared as "KI" and finds "KISS".
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const auto it = upper.constFind(m_keys[i]);
        if (it != upper.constEnd() && !it->isNull() && it->startsWith(prefix))
            return int(i);
    }
    return -1;
}

int LookupRows::positionOfKey(const QVariant& key) const
{
    if (!isOpen() || !m_snap || key.isNull() || !key.isValid())
        return -1;
    bool ok = false;
    const qint64 k = key.toLongLong(&ok);
    if (!ok)
        return -1;
    // The keys are sorted by name, not by value, so a binary search is not possible here.
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == k)
            return int(i);
    return -1;
}

} // namespace tekavo
