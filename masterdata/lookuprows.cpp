/*
 * Lists the rows of one lookup table for a picker, narrowed by a scope and by search words.
 * Opening reads the table into a snapshot, with the names also upper-cased by the store; as long
 * as table, scope and change stamp stay the same, later openings filter that snapshot in memory.
 * The dataset's row keys are therefore positions in the snapshot, not the table's own key values,
 * and fetching and searching go through them. setTable has to come before opening, since it sets
 * the table and condition that are read. The free functions hold the naming rule of these tables
 * and build the query texts.
 */
#include "lookuprows.h"

#include "helpers.h"
#include "schema.h"
#include "store.h"
#include "storeerror.h"

#include <QSet>

namespace tekavo {

namespace lookup {

// The naming rule: a table x has its key in column x and its name in column x_nev.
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
    // Without a scope the condition is still a true expression, so it can stand after WHERE and be
    // extended without a special case. Column tip with value 3 gives (tip = 3).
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
    // Zero stands for no usable key: null, invalid and non-numeric values all give it. The text "
    // 12 " gives 12, "12a" gives 0.
    if (!key.isValid() || key.isNull())
        return 0;
    bool ok = false;
    const int k = key.typeId() == QMetaType::QString ? key.toString().trimmed().toInt(&ok) : key.toInt(&ok);
    return ok ? k : 0;
}

} // namespace lookup

// rows and upper run in parallel: one index gives a row and its upper-cased name. table and base
// record what was read, so that doOpen can tell when it no longer fits.
struct LookupRows::Snapshot
{
    QString table, base;
    QList<DatasetField> fields;
    QList<Row> rows;
    std::vector<QString> upper; // the upper-cased name; null when the name is null
    int keyCol = -1;
};

LookupRows::LookupRows(Store* store, QObject* parent) : Dataset(store, parent) {}

LookupRows::~LookupRows() = default;

void LookupRows::setTable(const QString& table, const QString& scopeColumn, int scopeValue)
{
    m_table = table;
    m_scopeColumn = scopeColumn;
    m_scopeValue = scopeValue;
    m_base = lookup::BaseCondition(scopeColumn, scopeValue);
    m_sql = lookup::PickerQueryLines(table, m_base);
    // Applies the kept search text to the new query; m_sql must be set by now, or the call would
    // only store the text.
    setSearchText(m_search);
}

void LookupRows::setSearchText(const QString& text)
{
    m_search = text;
    if (!m_sql.isEmpty())
        SetWhere(m_sql, lookup::SearchWhere(m_table, m_base, text));
}

void LookupRows::readSnapshot()
{
    const QString resolved = m_store->resolveTable(m_table);
    if (resolved.isEmpty())
        throw StoreError(QStringLiteral("Nem létező tábla: %1").arg(m_table), StoreError::NotFound);
    const QStringList columns = m_store->fieldNames(resolved);
    auto hasColumn = [&columns](const QString& c) {
        for (const QString& f : columns)
            if (f.compare(c, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // The names come from the program, never from the user; still, only real columns go into the text.
    for (const QString& c : {keyField(), nameField()})
        if (!hasColumn(c))
            throw StoreError(QStringLiteral("Nem létező mező: %1").arg(c), StoreError::NotFound);
    if (!m_scopeColumn.isEmpty() && !hasColumn(m_scopeColumn))
        throw StoreError(QStringLiteral("Nem létező mező: %1").arg(m_scopeColumn), StoreError::NotFound);

    auto snap = std::make_shared<Snapshot>();
    snap->table = m_table;
    snap->base = m_base;
    // Rows of one name keep the order of their keys.
    Statement q(*m_store, QStringLiteral("SELECT *, UPPER(%2) FROM %1 WHERE %3 ORDER BY %2, %4")
                              .arg(resolved, nameField(), m_base, keyField()));
    // The last column is the added upper-cased name; it is left out of the fields and read apart,
    // at index n.
    const int n = q.columnCount() - 1;
    for (int i = 0; i < n; ++i) {
        const FieldDef fd = q.columnDef(i);
        snap->fields << DatasetField{fd.name, fd.type, fd.size, {}, {}, false};
        if (fd.name.compare(keyField(), Qt::CaseInsensitive) == 0)
            snap->keyCol = i;
    }
    while (q.step()) {
        Row r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r << q.value(i);
        snap->rows << r;
        const QVariant up = q.value(n);
        snap->upper.push_back(up.isNull() ? QString() : up.toString());
    }
    // Replaced only once everything has been read, so an error on the way leaves the earlier
    // snapshot whole.
    m_snap = std::move(snap);
}

void LookupRows::doOpen()
{
    if (!m_store || !m_store->isOpen())
        throw StoreError(QStringLiteral("Az adatbázis nincs megnyitva."));
    // Taken before reading: a change that arrives during the read leaves an older stamp here, and
    // the next opening reads again.
    const qint64 stamp = m_store->changeStamp();
    if (!m_snap || stamp != m_stamp || m_snap->table != m_table || m_snap->base != m_base) {
        readSnapshot();
        m_stamp = stamp;
    }
    m_fields = m_snap->fields;
    const QStringList words = SearchWords(m_search); // as SearchCondition takes them
    const auto& rows = m_snap->rows;
    m_keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        bool keep = true;
        // Every word must occur in the name, in whatever order. Without words all rows stay, those
        // with a null name too.
        if (!words.isEmpty()) {
            const QString& up = m_snap->upper[size_t(i)];
            // UPPER of a null name is null, and null is LIKE nothing.
            keep = !up.isNull();
            for (const QString& w : words) {
                if (!keep)
                    break;
                keep = LikeContains(up, w);
            }
        }
        if (keep)
            m_keys.push_back(i);
    }
}

void LookupRows::fetchRows(const std::vector<qint64>& keys, QList<Row>& out) const
{
    out.clear();
    // A key out of range gives an empty row, so out keeps one entry per key, in the same order.
    for (qint64 k : keys)
        out << (m_snap && k >= 0 && k < m_snap->rows.size() ? m_snap->rows.at(k) : Row());
}

bool LookupRows::matchingKeys(const QString& field, const QVariant& value, int options,
                              QSet<qint64>* keys) const
{
    // False means the question can't be answered here; true with no keys added means that no row
    // matches. The whole snapshot is searched, including rows the search text hides.
    if (!m_snap || options != LocateExact)
        return false;
    const int col = fieldIndex(field);
    if (col < 0 || value.isNull() || !value.isValid())
        return false;
    const QString want = value.toString();
    for (qsizetype i = 0; i < m_snap->rows.size(); ++i) {
        const QVariant& have = m_snap->rows.at(i).at(col);
        if (!have.isNull() && have.toString() == want)
            keys->insert(i);
    }
    return true;
}

int LookupRows::prefixPosition(const QString& text) const
{
    if (!isOpen() || !m_snap || text.isEmpty())
        return -1;
    // The text upper-cased by the store's own UPPER, as the names were.
    Statement up(*m_store, QStringLiteral("SELECT UPPER(?1)"));
    up.bind(1, text);
    up.step();
    const QString prefix = up.value(0).toString();
    // Goes through the listed rows only and returns a position counted from 0. With ALMA, BARACK
    // and BODZA listed, "b" gives 1.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const QString& name = m_snap->upper[size_t(m_keys[i])];
        if (!name.isNull() && name.startsWith(prefix))
            return int(i);
    }
    return -1;
}

// Gives -1 also for a row that exists but is left out by the search. Keys are compared as text, so
// their variant types need not agree.
int LookupRows::positionOfKey(const QVariant& key) const
{
    if (!isOpen() || !m_snap || m_snap->keyCol < 0 || key.isNull() || !key.isValid())
        return -1;
    const QString want = key.toString();
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const QVariant& have = m_snap->rows.at(m_keys[i]).at(m_snap->keyCol);
        if (!have.isNull() && have.toString() == want)
            return int(i);
    }
    return -1;
}

} // namespace tekavo
