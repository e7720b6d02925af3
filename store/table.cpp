/*
 * Lets a caller browse and edit one database table through a list of row keys. Opening resolves
 * the table name, copies the field definitions and loads the rowids in display order; whole rows
 * are fetched later by rowid. A change starts with insert() or edit(), gathers in m_buffer through
 * setValue(), and reaches the store in post() or is dropped by cancel(). Updates and deletes go
 * through only while the stored row still equals the one that was shown, and afterwards the key
 * list is loaded again.
 */
#include "store/dataset.h"
#include "store/datasetdetail.h"

#include "store/dialect.h"
#include "store/rowreader.h"
#include "store/sqltokens.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace tekavo {

using namespace datasetdetail;

// ---------------------------------------------------------------- Table

Table::Table(Store* store, QObject* parent) : Dataset(store, parent) {}

Table::~Table()
{
    // Only a transaction that this table began is committed, and only if nobody has ended it
    // meanwhile. No exception may leave a destructor, so a StoreError from the commit stops here.
    if (m_ownTransaction && m_store && m_store->inTransaction()) {
        try {
            m_store->commit();
        } catch (const StoreError&) {
        }
    }
}

void Table::doOpen()
{
    if (!m_store || !m_store->isOpen())
        throw StoreError(QStringLiteral("Az adatbázis nincs megnyitva."));
    m_resolved = m_store->resolveTable(m_tableName);
    if (m_resolved.isEmpty())
        throw StoreError(QStringLiteral("Nem létező tábla: %1").arg(m_tableName), StoreError::NotFound);
    for (const FieldDef& f : m_store->fields(m_resolved))
        m_fields << DatasetField{f.name, f.type, f.size, {}, {}, false};
    // A table opened inside a running transaction does not become its owner and leaves ending it
    // to whoever began it. Ownership is noted only after beginExclusive() succeeded.
    if (m_exclusive && !m_store->inTransaction()) {
        m_store->beginExclusive();
        m_ownTransaction = true;
    }
    loadKeys();
}

void Table::doClose()
{
    // An unfinished edit or insert is abandoned on closing, not posted.
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    if (m_ownTransaction) {
        // Cleared before the commit, so that a commit that throws is not tried again by the
        // destructor.
        m_ownTransaction = false;
        if (m_store->inTransaction())
            m_store->commit();
    }
}

void Table::loadKeys()
{
    // The order comes from the index fields if any are set ("a;b" becomes "a,b"), else from the
    // primary key, else from the rowid. Positions such as m_pos are indexes into the list built
    // here, so they lose their meaning whenever it is reloaded.
    QString order;
    const QStringList idx = m_indexFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!idx.isEmpty()) {
        order = idx.join(QLatin1Char(','));
    } else {
        const QStringList cols = m_store->primaryKey(m_resolved);
        order = cols.isEmpty() ? QStringLiteral("rowid") : cols.join(QLatin1Char(','));
    }
    QString sql = QStringLiteral("SELECT rowid FROM ") + m_resolved;
    if (!m_filter.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + translateSql(m_filter);
    sql += QStringLiteral(" ORDER BY ") + order;
    m_keys.clear();
    Statement q(*m_store, sql);
    while (q.step())
        m_keys.push_back(q.int64(0));
    m_count = int(m_keys.size());
}

// Gives one Row for each key, in the order of the keys. A Row holds the stored fields only,
// without a gap for calculated ones, so its positions agree with m_fields as long as the
// calculated fields come after the stored ones.
void Table::fetchRows(const std::vector<qint64>& keys, QList<Row>& out) const
{
    out.clear();
    if (keys.empty())
        return;
    QStringList cols;
    for (const DatasetField& f : m_fields)
        if (!f.calculated)
            cols << QLatin1Char('"') + f.name + QLatin1Char('"');
    Statement q(*m_store, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                              .arg(cols.join(QLatin1Char(',')), m_resolved, keyList(keys)));
    // An IN list returns rows in no promised order, so they are collected by key and then laid out
    // as asked. A key whose row has been deleted meanwhile gives an empty Row, which keeps the two
    // lists the same length.
    QHash<qint64, Row> byKey;
    while (q.step()) {
        Row r;
        for (int i = 1; i < q.columnCount(); ++i)
            r << q.value(i);
        byKey.insert(q.int64(0), r);
    }
    for (qint64 k : keys)
        out << byKey.value(k);
}

// Adds the rowids of the matching rows to the set without emptying it first. The table's filter is
// not part of this query, so the set can hold rowids that are missing from m_keys.
bool Table::matchingKeys(const QString& field, const QVariant& value, int options, QSet<qint64>* keys) const
{
    Statement q(
        *m_store,
        QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(m_resolved, matchCondition(field, options)));
    q.bind(1, (options & LocatePartialKey) ? QVariant(value.toString()) : value);
    while (q.step())
        keys->insert(q.int64(0));
    return true;
}

void Table::insert()
{
    if (!isOpen())
        throw StoreError(QStringLiteral("A tábla nincs megnyitva: %1").arg(m_tableName));
    // A pending change is written first; if that throws, the change stays pending and no new row
    // is begun.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // Every field starts as an invalid value, which post() leaves out of the INSERT.
    m_buffer = Row(m_fields.size());
    m_modified.clear();
    m_state = State::Insert;
}

void Table::edit()
{
    if (!isOpen())
        throw StoreError(QStringLiteral("A tábla nincs megnyitva: %1").arg(m_tableName));
    // A second call during an edit or insert keeps the buffer and what was already typed.
    if (m_state != State::Browse)
        return;
    if (m_keys.empty())
        throw StoreError(QStringLiteral("Nincs szerkeszthető sor."));
    m_buffer = rowAt(m_pos);
    // The untouched copy of the row, which post() and deleteRecord() compare with the store while
    // setValue() alters the buffer.
    m_shown = m_buffer;
    m_modified.clear();
    m_state = State::Edit;
}

namespace {

bool sameValue(const QVariant& a, const QVariant& b)
{
    // An invalid and a null value count as the same, whatever type the null carries; a null never
    // equals a real value such as 0.
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

// Text cut to a width of n characters, never in the middle of a surrogate pair.
QString cutText(const QString& s, int n)
{
    if (s.size() <= n)
        return s;
    // With n = 5 and a surrogate pair at positions 4 and 5, the cut moves back to 4 characters.
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

} // namespace

QString Table::storedMatch(int firstParam) const
{
    // Builds one condition for each stored field, numbering the parameters from firstParam: with
    // 2, the first field is compared with ?2 and the next with ?3. The values must be bound in the
    // order checkStored() returns them. The operators match null with null, which a plain = would
    // not, and BINARY keeps a column's own collation from taking different texts for equal.
    QStringList parts;
    int n = firstParam;
    for (const DatasetField& f : m_fields)
        if (!f.calculated)
            parts << (m_store->isServer()
                          // The server compares by value without a collation of its own; text by bytes.
                          ? QStringLiteral("\"%1\" IS NOT DISTINCT FROM ?%2").arg(f.name).arg(n++)
                          : QStringLiteral("\"%1\" IS ?%2 COLLATE BINARY").arg(f.name).arg(n++));
    return parts.join(QStringLiteral(" AND "));
}

QVariantList Table::checkStored(qint64 key, const Row& shown, bool deleting) const
{
    // Compares the converted values with the row as shown, but returns the raw ones, so that the
    // caller's statement can match the columns exactly as they are stored. This finds changes made
    // up to this read; the condition from storedMatch() covers the time between it and the write.
    QStringList cols;
    QList<int> index;
    for (int c = 0; c < m_fields.size(); ++c)
        if (!m_fields.at(c).calculated) {
            cols << QLatin1Char('"') + m_fields.at(c).name + QLatin1Char('"');
            index << c;
        }
    Statement q(
        *m_store,
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?1").arg(cols.join(QLatin1Char(',')), m_resolved));
    q.bind(1, key);
    if (!q.step())
        throw RowChangedError(deleting);
    QVariantList stored;
    for (int i = 0; i < index.size(); ++i) {
        if (!sameValue(q.value(i), shown.value(index.at(i))))
            throw RowChangedError(deleting);
        stored << q.rawValue(i);
    }
    return stored;
}

void Table::setValue(const QString& field, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw StoreError(QStringLiteral("A tábla nincs szerkesztés alatt: %1").arg(m_tableName));
    const int col = fieldIndex(field);
    if (col < 0)
        throw StoreError(QStringLiteral("Nem létező mező: %1").arg(field), StoreError::NotFound);
    m_buffer[col] = value;
    // Each column is listed once, however often it is set, since post() makes one assignment of
    // each entry.
    if (!m_modified.contains(col))
        m_modified << col;
}

void Table::post()
{
    // An exception before the state is reset below leaves the table in Edit or Insert with its
    // buffer, so the caller can correct the values and post again, or cancel.
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // Runs while the state is still Edit or Insert, so the handler can call setValue(); what it
    // sets is cut and written like the rest.
    if (beforePost)
        beforePost(*this);
    // Text is cut to the declared width of its field (an older, longer text that is
    // not written stays whole).
    for (int col = 0; col < m_fields.size(); ++col) {
        const DatasetField& f = m_fields.at(col);
        const QVariant v = m_buffer.value(col);
        if (f.type == FieldType::Char && f.size > 0 && v.isValid() && !v.isNull() &&
            v.typeId() != QMetaType::QByteArray && v.toString().size() > f.size)
            m_buffer[col] = cutText(v.toString(), f.size);
    }
    qint64 key = -1;
    if (m_state == State::Insert) {
        QStringList cols, marks;
        QVariantList vals;
        for (int col = 0; col < m_fields.size(); ++col) {
            // Null fields are left out, so the database fills in their defaults. If nothing
            // remains, the DEFAULT VALUES form is needed, as an empty column list is not valid
            // SQL.
            if (m_fields.at(col).calculated || m_buffer.value(col).isNull() || !m_buffer.value(col).isValid())
                continue;
            cols << QLatin1Char('"') + m_fields.at(col).name + QLatin1Char('"');
            marks << QStringLiteral("?%1").arg(vals.size() + 1);
            vals << m_buffer.at(col);
        }
        const QString sql =
            cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_resolved)
                           : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(m_resolved, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (m_store->isServer()) {
            // The server tells the new row's key in the same statement.
            Statement q(*m_store, sql + QStringLiteral(" RETURNING rowid"));
            for (int i = 0; i < vals.size(); ++i)
                q.bind(i + 1, vals.at(i));
            q.step();
            key = q.int64(0);
        } else {
            Statement q(*m_store, sql);
            for (int i = 0; i < vals.size(); ++i)
                q.bind(i + 1, vals.at(i));
            q.step();
            // The last rowid belongs to this connection, so another computer's insert cannot
            // change it, but it must be read before this connection inserts anything else.
            Statement last(*m_store, QStringLiteral("SELECT last_insert_rowid()"));
            last.step();
            key = last.int64(0);
        }
    } else {
        key = m_keys.at(size_t(m_pos));
        QStringList sets;
        QVariantList vals;
        for (int col : std::as_const(m_modified)) {
            if (m_fields.at(col).calculated)
                continue;
            sets << QStringLiteral("\"%1\"=?%2").arg(m_fields.at(col).name).arg(vals.size() + 1);
            vals << m_buffer.at(col);
        }
        // With no stored field modified nothing is written or checked, yet the keys are still
        // reloaded below.
        if (!sets.isEmpty()) {
            // Written only over the row as it was shown: the update itself checks every
            // stored column, so that another computer's change in between is never lost.
            const QVariantList stored = checkStored(key, m_shown, false);
            // With two modified fields they take ?1 and ?2, the rowid ?3, and the stored values
            // start at ?4; the binds below follow the same count.
            Statement q(*m_store, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3 AND %4")
                                      .arg(m_resolved, sets.join(QLatin1Char(',')))
                                      .arg(vals.size() + 1)
                                      .arg(storedMatch(int(vals.size()) + 2)));
            for (int i = 0; i < vals.size(); ++i)
                q.bind(i + 1, vals.at(i));
            q.bind(int(vals.size()) + 1, key);
            for (int i = 0; i < stored.size(); ++i)
                q.bind(int(vals.size()) + 2 + i, stored.at(i));
            q.step();
            // No row changed means that it was altered or deleted after checkStored() had read it.
            if (q.changes() == 0)
                throw RowChangedError(false);
        }
    }
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
    invalidateCache();
    loadKeys();
    // The new values may have moved the row in the order or out of the filter. It is found again
    // by its key, and if it is no longer listed the old position is kept.
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    setCurrent(it == m_keys.end() ? m_pos : int(it - m_keys.begin()));
    m_bof = m_eof = m_keys.empty();
    if (afterPost)
        afterPost(*this);
    Q_EMIT rowsChanged();
    Q_EMIT scrolled();
}

void Table::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // Nothing was sent to the store, and m_pos did not move when the edit or insert began, so the
    // former row is current again.
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
    Q_EMIT scrolled();
}

void Table::deleteRecord()
{
    // A row being inserted is not in the store yet, so dropping the buffer is enough.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_keys.empty())
        throw StoreError(QStringLiteral("Nincs törölhető sor."));
    // Deleted only when stored as it is shown (as it was when an edit began).
    const Row shown = m_state == State::Edit ? m_shown : rowAt(m_pos);
    const qint64 key = m_keys.at(size_t(m_pos));
    const QVariantList stored = checkStored(key, shown, true);
    Statement q(*m_store,
                QStringLiteral("DELETE FROM %1 WHERE rowid=?1 AND %2").arg(m_resolved, storedMatch(2)));
    q.bind(1, key);
    for (int i = 0; i < stored.size(); ++i)
        q.bind(2 + i, stored.at(i));
    q.step();
    if (q.changes() == 0)
        throw RowChangedError(true);
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
    refresh();
}

void Table::refresh()
{
    // The position is kept by number, not by key: after row 3 is deleted, the row that followed it
    // is now number 3 and becomes current.
    const int pos = m_pos;
    invalidateCache();
    loadKeys();
    setCurrent(pos);
    m_eof = m_bof = m_keys.empty();
    Q_EMIT rowsChanged();
    Q_EMIT scrolled();
}

} // namespace tekavo
