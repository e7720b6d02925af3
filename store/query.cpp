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

// ---------------------------------------------------------------- Query

namespace {

QString stripSemicolon(QString s)
{
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1), s = s.trimmed();
    return s;
}

bool hasDuplicates(const std::vector<qint64>& keys)
{
    std::vector<qint64> sorted(keys);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// True when every join of the view meets a table on its own single-column primary
// key: then no row of the base table can appear twice.
bool joinsAreByKey(Store& store, const PagedSelect& select)
{
    for (const PagedJoin& j : select.joins) {
        const QString table = store.resolveTable(j.table);
        if (table.isEmpty())
            return false;
        const QStringList pkCols = store.primaryKey(table);
        if (pkCols.size() != 1 || pkCols.first().compare(j.column, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

Query::Query(Store* store, QObject* parent) : Dataset(store, parent) {}

int Query::execSql()
{
    return m_store->exec(sqlText(), m_params);
}

void Query::doClose()
{
    m_all.clear();
    m_head.clear();
    m_stmtSql.clear();
    m_whole = false;
    m_paged = false;
    m_lastEnd = -1;
}

void Query::setSelect(const PagedSelect& select)
{
    m_select = select;
    m_hasSelect = true;
    m_sql = select.statement();
}

void Query::doOpen()
{
    if (!m_store || !m_store->isOpen())
        throw StoreError(QStringLiteral("Az adatbázis nincs megnyitva."));
    m_paged = false;
    m_whole = false;
    m_all.clear();
    m_head.clear();
    m_lastEnd = -1;
    if (m_hasSelect) {
        if (openSelect())
            return;
        m_keys.clear();
        m_fields.clear();
        m_count = -1;
        openStatement(translateSql(sqlText()));
        return;
    }
    // One statement, cut where SQLite itself sees its end.
    const QStringList statements = splitStatements(sqlText());
    if (statements.isEmpty())
        throw StoreError(QStringLiteral("A lekérdezés üres."));
    if (statements.size() > 1)
        throw StoreError(
            QStringLiteral("A lekérdezés csak egy utasításból állhat, ez %1 utasítást tartalmaz.")
                .arg(statements.size()));
    const QString text = stripSemicolon(translateSql(statements.first()));
    m_keys.clear();
    m_fields.clear();
    m_count = -1;
    openStatement(text);
}

// A view read by key: the count, the ordered keys of the base table and pages of rows
// by key, each statement composed from the view's parts. False when the view's joins
// may repeat a row of the base table (then its plain statement is run as it is).
bool Query::openSelect()
{
    const PagedSelect& v = m_select;
    m_baseTable = m_store->resolveTable(v.table);
    if (m_baseTable.isEmpty())
        throw StoreError(QStringLiteral("Nem létező tábla: %1").arg(v.table), StoreError::NotFound);
    m_baseRef = v.ref();
    const QString rowid = m_baseRef + QStringLiteral(".rowid");
    const QString where =
        v.condition.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + v.condition;
    const QString orderBy = QStringLiteral(" ORDER BY ") + v.orderBy();
    // Key lookups into the joined tables are cheap when each join meets a key: the base
    // table leads then, so that an index on the order expression gives the keys in order.
    const bool byKey = joinsAreByKey(*m_store, v);
    const QString from = QStringLiteral(" FROM ") + v.fromPart(byKey);
    const QString selectList = v.columns.join(QStringLiteral(", "));
    m_pageSql = translateSql(QStringLiteral("SELECT ") + selectList + QStringLiteral(", ") + rowid +
                             QStringLiteral(" AS __rowkey") + from + QStringLiteral(" WHERE ") + rowid +
                             QStringLiteral(" IN (__KEYS__)"));
    m_keySql = translateSql(QStringLiteral("SELECT ") + rowid + from + where + orderBy);
    {
        Statement shape(*m_store,
                        QString(m_pageSql).replace(QLatin1String("__KEYS__"), QLatin1String("NULL")));
        for (int i = 0; i < shape.columnCount() - 1; ++i) {
            const FieldDef fd = shape.columnDef(i);
            m_fields << DatasetField{fd.name, fd.type, fd.size, {}, {}, false};
        }
    }
    m_paged = true;
    m_baseFields = m_store->fieldNames(m_baseTable);
    if (!byKey) {
        Statement keys(*m_store, m_keySql);
        keys.bind(m_params);
        while (keys.step())
            m_keys.push_back(keys.int64(0));
        // A join that repeats rows of the base table cannot be read by key.
        if (hasDuplicates(m_keys)) {
            m_paged = false;
            m_keys.clear();
            m_fields.clear();
        }
        return m_paged;
    }
    if (m_keySource && m_keySource(m_keys)) {
        m_count = int(m_keys.size());
        m_keysComplete = true;
        return true;
    }
    m_keys.clear();
    if (m_accelKeep) {
        const KeepTest keep = m_accelKeep();
        Statement keys(*m_store, translateSql(QStringLiteral("SELECT ") + rowid + from +
                                              (m_accelWhere.trimmed().isEmpty()
                                                   ? QString()
                                                   : QStringLiteral(" WHERE ") + m_accelWhere) +
                                              orderBy));
        keys.bind(m_params);
        while (keys.step()) {
            const qint64 k = keys.int64(0);
            if (keep(k))
                m_keys.push_back(k);
        }
        return true;
    }
    // No join can repeat a row: the first keys now, and the count only when they were
    // not all of them, so that a word found in few rows, or in none, costs one pass over
    // the view instead of two.
    Statement keys(*m_store, m_keySql);
    keys.bind(m_params);
    QElapsedTimer firstStep;
    firstStep.start();
    while (int(m_keys.size()) < FirstKeys && keys.step())
        m_keys.push_back(keys.int64(0));
    m_keysComplete = int(m_keys.size()) < FirstKeys;
    // A slow start means the store sorted or searched through every row already: the
    // rest of the keys come cheaply now and would cost that pass again later. A server
    // has sent them all with the first ones.
    if (!m_keysComplete && (firstStep.elapsed() > 5 || m_store->isServer())) {
        while (keys.step())
            m_keys.push_back(keys.int64(0));
        m_keysComplete = true;
    }
    if (m_keysComplete) {
        m_count = int(m_keys.size());
    } else {
        // Counted while the key statement still holds its read, so that both see the same rows.
        Statement count(*m_store, translateSql(QStringLiteral("SELECT COUNT(*)") + from + where));
        count.bind(m_params);
        count.step();
        m_count = int(count.int64(0));
    }
    return true;
}

namespace {

Dataset::Row readRow(const Statement& st)
{
    Dataset::Row r;
    const int n = st.columnCount();
    r.reserve(n);
    for (int i = 0; i < n; ++i)
        r << st.value(i);
    return r;
}

} // namespace

// Any statement that SQLite accepts, run exactly as it is: its first rows at open,
// the count in the same read transaction, and later rows by running it again and
// stepping past the rows before them. No statement stays open between two reads,
// so rows on show never hold the catalogue locked against other computers.
void Query::openStatement(const QString& text)
{
    m_stmtSql = text;
    Statement st(*m_store, text);
    st.bind(m_params);
    for (int i = 0; i < st.columnCount(); ++i) {
        const FieldDef fd = st.columnDef(i);
        m_fields << DatasetField{fd.name, fd.type, fd.size, {}, {}, false};
    }
    // A statement that changes the catalogue (INSERT ... RETURNING, a PRAGMA that
    // sets something) must run once only: all of its rows now.
    const int want = st.readOnly() ? FirstKeys : INT_MAX;
    QList<Row> head;
    bool done = false;
    while (head.size() < want) {
        if (!st.step()) {
            done = true;
            break;
        }
        head << readRow(st);
    }
    if (done) {
        m_all.swap(head);
        m_whole = true;
        m_count = int(m_all.size());
        return;
    }
    // More rows than the first pages: count them while this statement still holds
    // the read snapshot. Counting through a subquery skips the sorting and the
    // column values (measured: a fraction of stepping through the rows); a
    // statement that cannot stand in a subquery (PRAGMA, EXPLAIN) is stepped.
    std::unique_ptr<Statement> count;
    try {
        count =
            std::make_unique<Statement>(*m_store, QStringLiteral("SELECT COUNT(*) FROM (\n%1\n) AS counted").arg(text));
    } catch (const StoreError&) {
    }
    qint64 n = head.size();
    if (count) {
        count->bind(m_params);
        count->step();
        n = count->int64(0);
    } else {
        while (st.step())
            ++n;
    }
    m_count = int(std::min<qint64>(n, INT_MAX));
    m_head.swap(head);
    m_lastEnd = int(m_head.size());
    m_ahead = PageSize;
}

void Query::fetchRange(int from, int to, QList<Row>& out) const
{
    if (m_paged) {
        Dataset::fetchRange(from, to, out);
        return;
    }
    out.clear();
    if (m_whole || to <= m_head.size()) {
        const QList<Row>& all = m_whole ? m_all : m_head;
        out = all.mid(from, std::max(0, to - from));
        return;
    }
    // Reading on where the last read stopped reads further ahead each time, so
    // that walking all rows runs the statement a few times, not once a page; a
    // jump reads two pages, enough for a screenful that starts near a page's end.
    const int ahead = from == m_lastEnd
                          ? std::min(std::max(2 * PageSize, m_ahead * 2), MaxPages / 2 * PageSize)
                          : 2 * PageSize;
    const int end = std::min(m_count, std::max(to, from + ahead));
    Statement st(*m_store, m_stmtSql);
    st.bind(m_params);
    QList<Row> rows;
    int i = 0;
    while (i < from && st.step())
        ++i;
    if (i == from) {
        while (i < end && st.step()) {
            rows << readRow(st);
            ++i;
        }
    }
    // Nothing changes before the whole read went through.
    if (i < end)
        m_count = i; // rows went away since the count
    m_ahead = ahead;
    m_lastEnd = i;
    out.swap(rows);
}

int Query::findRow(int col, const QVariant& value, int options) const
{
    if (m_paged || m_whole || m_fields.at(col).calculated)
        return Dataset::findRow(col, value, options);
    // One pass through the statement, converting only the one column.
    Statement st(*m_store, m_stmtSql);
    st.bind(m_params);
    for (int i = 0; i < m_count && st.step(); ++i)
        if (valueMatches(st.value(col), value, options))
            return i;
    return -1;
}

void Query::forEachRow(const std::function<bool(const Row&)>& fn) const
{
    if (m_whole) {
        Dataset::forEachRow(fn);
        return;
    }
    // One row buffer for the whole walk, filled straight from the store; the page cache
    // of the grid is neither used nor disturbed.
    int data = 0;
    while (data < m_fields.size() && !m_fields.at(data).calculated)
        ++data;
    auto finish = [&](Row& r) {
        for (qsizetype i = data; i < r.size(); ++i)
            r[i] = QVariant();
        finishRow(r);
        return fn(r);
    };
    if (m_paged) {
        ensureKeys(m_count + 1);
        walkRowsByKey(*m_store, m_pageSql, m_params, m_keys.data(), std::min(size_t(m_count), m_keys.size()),
                      finish);
        return;
    }
    Statement st(*m_store, m_stmtSql);
    st.bind(m_params);
    std::vector<FieldType> types;
    for (int i = 0; i < st.columnCount(); ++i)
        types.push_back(st.columnDef(i).type);
    Row r;
    for (int i = 0; i < m_count && st.step(); ++i) {
        readColumns(st, types, r);
        if (!finish(r))
            return;
    }
}

void Query::loadAllKeys() const
{
    std::vector<qint64> all;
    all.reserve(size_t(m_count) + 16);
    Statement keys(*m_store, m_keySql);
    keys.bind(m_params);
    while (keys.step())
        all.push_back(keys.int64(0));
    m_keys.swap(all);
    m_keysComplete = true;
    m_count = int(m_keys.size());
}

void Query::fetchRows(const std::vector<qint64>& keys, QList<Row>& out) const
{
    out.clear();
    if (keys.empty() || !m_paged)
        return;
    Statement q(*m_store, QString(m_pageSql).replace(QLatin1String("__KEYS__"), keyList(keys)));
    q.bind(m_params);
    QHash<qint64, Row> byKey;
    const int n = q.columnCount() - 1;
    while (q.step()) {
        Row r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r << q.value(i);
        byKey.insert(q.int64(n), r);
    }
    for (qint64 k : keys)
        out << byKey.value(k);
}

bool Query::matchingKeys(const QString& field, const QVariant& value, int options, QSet<qint64>* keys) const
{
    if (!m_paged)
        return false;
    QString f = field;
    const int dot = f.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString qual = f.left(dot);
        if (qual.compare(m_baseRef, Qt::CaseInsensitive) != 0 &&
            qual.compare(m_baseTable, Qt::CaseInsensitive) != 0)
            return false;
        f = f.mid(dot + 1);
    }
    bool inBase = false;
    for (const QString& b : m_baseFields)
        inBase = inBase || b.compare(f, Qt::CaseInsensitive) == 0;
    if (!inBase)
        return false;
    Statement q(*m_store,
                QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(m_baseTable, matchCondition(f, options)));
    q.bind(1, (options & LocatePartialKey) ? QVariant(value.toString()) : value);
    while (q.step())
        keys->insert(q.int64(0));
    return true;
}

} // namespace tekavo
