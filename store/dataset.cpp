#include "store/dataset.h"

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

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(Store* store, QObject* parent) : QObject(parent), m_store(store) {}

Dataset::~Dataset() = default;

void Dataset::open()
{
    if (isOpen())
        return;
    invalidateCache();
    m_fields.clear();
    m_keys.clear();
    m_keysComplete = true;
    m_count = -1; // doOpen sets it unless the key list gives it
    try {
        doOpen();
    } catch (...) {
        m_fields.clear();
        m_keys.clear();
        m_count = 0;
        throw;
    }
    if (m_count < 0)
        m_count = int(m_keys.size());
    m_fields += m_calcFields;
    applyFieldMetadata();
    m_state = State::Browse;
    setCurrent(0);
    m_bof = true;
    m_eof = (m_count == 0);
    Q_EMIT opened();
    Q_EMIT scrolled();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    doClose();
    m_state = State::Inactive;
    m_keys.clear();
    m_count = 0;
    m_keysComplete = true;
    m_buffer.clear();
    invalidateCache();
    m_pos = 0;
    m_eof = m_bof = true;
    Q_EMIT closed();
}

void Dataset::applyFieldMetadata()
{
    for (DatasetField& f : m_fields) {
        const QString key = f.name.toLower();
        if (m_labels.contains(key))
            f.label = m_labels.value(key);
        if (m_formats.contains(key))
            f.displayFormat = m_formats.value(key);
    }
}

void Dataset::setDisplayLabel(const QString& field, const QString& label)
{
    m_labels.insert(field.toLower(), label);
    applyFieldMetadata();
}

void Dataset::setDisplayFormat(const QString& field, const QString& format)
{
    m_formats.insert(field.toLower(), format);
    applyFieldMetadata();
}

void Dataset::addCalculatedField(const QString& name, FieldType type, int size)
{
    DatasetField f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.calculated = true;
    m_calcFields << f;
}

int Dataset::fieldIndex(const QString& name) const
{
    QString n = name;
    const int dot = n.lastIndexOf(QLatin1Char('.'));
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    if (dot >= 0) {
        n = n.mid(dot + 1);
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields.at(i).name.compare(n, Qt::CaseInsensitive) == 0)
                return i;
    }
    return -1;
}

QVariant Dataset::rowValue(const Row& row, const QString& field) const
{
    const int i = fieldIndex(field);
    return i >= 0 && i < row.size() ? row.at(i) : QVariant();
}

void Dataset::setRowValue(Row& row, const QString& field, const QVariant& v) const
{
    const int i = fieldIndex(field);
    if (i >= 0 && i < row.size())
        row[i] = v;
}

void Dataset::invalidateCache()
{
    m_pages.clear();
    m_pageAge.clear();
}

void Dataset::fetchRange(int from, int to, QList<Row>& out) const
{
    ensureKeys(to);
    // The count read at open may be ahead of the keys when rows went away meanwhile.
    const size_t first = std::min(size_t(from), m_keys.size());
    const size_t last = std::min(size_t(std::max(from, to)), m_keys.size());
    const std::vector<qint64> keys(m_keys.begin() + qsizetype(first), m_keys.begin() + qsizetype(last));
    fetchRows(keys, out);
}

void Dataset::finishRow(Row& r) const
{
    while (r.size() < m_fields.size())
        r.append(QVariant());
    if (m_calcHook && !m_calcFields.isEmpty())
        m_calcHook(*this, r);
}

const Dataset::Row& Dataset::rowAt(int row) const
{
    const int page = row / PageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        // Read into a list of our own first: a read that throws changes nothing.
        QList<Row> rows;
        fetchRange(page * PageSize, std::min(m_count, (page + 1) * PageSize), rows);
        for (Row& r : rows)
            finishRow(r);
        // Pages read ahead go in first, the asked one last (the most recently used).
        const int pages = std::max(1, int((rows.size() + PageSize - 1) / PageSize));
        for (int k = 1; k <= pages; ++k) {
            const int p = page + (k % pages); // page+1, page+2, ..., then page itself
            if (m_pages.contains(p) && p != page)
                continue;
            if (m_pageAge.size() >= MaxPages)
                m_pages.remove(m_pageAge.takeFirst());
            m_pages.insert(p, rows.mid(qsizetype(p - page) * PageSize, PageSize));
            m_pageAge.append(p);
        }
        it = m_pages.find(page);
    }
    static const Row empty;
    const int inPage = row % PageSize;
    return inPage < it->size() ? it->at(inPage) : empty;
}

void Dataset::setCurrent(int pos)
{
    m_pos = std::clamp(pos, 0, std::max(0, m_count - 1));
}

void Dataset::first()
{
    setCurrent(0);
    m_bof = true;
    m_eof = (m_count == 0);
    Q_EMIT scrolled();
}

void Dataset::last()
{
    ensureKeys(m_count + 1);
    setCurrent(m_count - 1);
    m_eof = true;
    m_bof = (m_count == 0);
    Q_EMIT scrolled();
}

void Dataset::next()
{
    if (m_pos + 1 < m_count) {
        ++m_pos;
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
    Q_EMIT scrolled();
}

void Dataset::prior()
{
    if (m_pos > 0) {
        --m_pos;
        m_eof = false;
        m_bof = false;
    } else {
        m_bof = true;
    }
    Q_EMIT scrolled();
}

void Dataset::moveBy(int delta)
{
    const int target = m_pos + delta;
    setCurrent(target);
    m_bof = target <= 0;
    m_eof = target >= m_count - 1;
    Q_EMIT scrolled();
}

bool Dataset::moveTo(int recNo)
{
    if (recNo < 1 || recNo > m_count)
        return false;
    setCurrent(recNo - 1);
    m_bof = m_eof = false;
    Q_EMIT scrolled();
    return true;
}

bool Dataset::matchingKeys(const QString&, const QVariant&, int, QSet<qint64>*) const
{
    return false;
}

namespace {

bool valueMatches(const QVariant& have, const QVariant& want, int options)
{
    if (have.isNull() || !want.isValid())
        return have.isNull() && (want.isNull() || !want.isValid());
    if (options == LocateExact && have.typeId() != QMetaType::QString && want.typeId() != QMetaType::QString)
        return have == want;
    QString a = have.typeId() == QMetaType::QDate ? have.toDate().toString(Qt::ISODate) : have.toString();
    QString b = want.typeId() == QMetaType::QDate ? want.toDate().toString(Qt::ISODate) : want.toString();
    const Qt::CaseSensitivity cs =
        (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (options & LocatePartialKey)
        return a.startsWith(b, cs);
    return a.compare(b, cs) == 0;
}

} // namespace

bool Dataset::locate(const QString& field, const QVariant& value, int options)
{
    const int col = fieldIndex(field);
    if (col < 0)
        throw StoreError(QStringLiteral("Nem létező mező: %1").arg(field), StoreError::NotFound);
    if (m_count == 0)
        return false;
    // A number's text holds only digits, signs, a point and an exponent: a prefix
    // with other characters matches no row of a number field.
    const FieldType ft = m_fields.at(col).type;
    if ((options & LocatePartialKey) &&
        (ft == FieldType::Int || ft == FieldType::AutoInc || ft == FieldType::Float)) {
        static const QString numberChars = QStringLiteral("0123456789+-.eE");
        for (const QChar c : value.toString())
            if (!numberChars.contains(c))
                return false;
    }
    QSet<qint64> keys;
    int found = -1;
    if (!m_fields.at(col).calculated && matchingKeys(m_fields.at(col).name, value, options, &keys)) {
        // The keys read so far first; the rest only when the row is not among them.
        for (int pass = 0; pass < 2 && found < 0 && !keys.isEmpty(); ++pass) {
            if (pass == 1) {
                if (m_keysComplete)
                    break;
                ensureKeys(m_count + 1);
            }
            for (size_t i = 0; i < m_keys.size(); ++i)
                if (keys.contains(m_keys[i])) {
                    found = int(i);
                    break;
                }
        }
    } else {
        found = findRow(col, value, options);
    }
    if (found < 0)
        return false;
    setCurrent(found);
    m_bof = m_eof = false;
    Q_EMIT scrolled();
    return true;
}

int Dataset::findRow(int col, const QVariant& value, int options) const
{
    ensureKeys(m_count + 1);
    for (int i = 0; i < m_count; ++i)
        if (valueMatches(valueAt(i, col), value, options))
            return i;
    return -1;
}

void Dataset::forEachRow(const std::function<bool(const Row&)>& fn) const
{
    ensureKeys(m_count + 1);
    if (m_keys.empty() || m_keys.size() < size_t(m_count) || !m_store) {
        for (int r = 0; r < m_count; ++r)
            if (!fn(rowAt(r)))
                return;
        return;
    }
    // Rows read by key: in large reads of their own, past the grid's page cache.
    constexpr size_t Chunk = 4096;
    WiderPageCache cache(*m_store, 64);
    QList<Row> rows;
    for (size_t from = 0; from < size_t(m_count); from += Chunk) {
        const size_t to = std::min(size_t(m_count), from + Chunk);
        fetchRows(std::vector<qint64>(m_keys.begin() + qsizetype(from), m_keys.begin() + qsizetype(to)),
                  rows);
        for (Row& r : rows) {
            finishRow(r);
            if (!fn(r))
                return;
        }
    }
}

QVariant Dataset::value(const QString& field) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        throw StoreError(QStringLiteral("Nem létező mező: %1").arg(field), StoreError::NotFound);
    return value(col);
}

QVariant Dataset::value(int col) const
{
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(col);
    if ((m_count == 0) || !isOpen())
        return QVariant();
    return rowAt(m_pos).value(col);
}

QString Dataset::displayText(const QString& field) const
{
    const int col = fieldIndex(field);
    return col < 0 ? QString() : formatValue(col, value(col));
}

QVariant Dataset::valueAt(int row, int col) const
{
    if (row < 0 || row >= m_count)
        return QVariant();
    return rowAt(row).value(col);
}

QString Dataset::displayTextAt(int row, int col) const
{
    return formatValue(col, valueAt(row, col));
}

QString Dataset::formatValue(int col, const QVariant& v) const
{
    if (!v.isValid() || v.isNull() || col < 0 || col >= m_fields.size())
        return QString();
    const DatasetField& f = m_fields.at(col);
    switch (v.typeId()) {
    case QMetaType::QDate:
        return formatDatePicture(v.toDate(),
                                 f.displayFormat.isEmpty() ? QStringLiteral("yyyy.mm.dd") : f.displayFormat);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Igen") : QStringLiteral("Nem");
    case QMetaType::Int:
    case QMetaType::LongLong:
        if (!f.displayFormat.isEmpty())
            return formatNumberPicture(v.toDouble(), f.displayFormat);
        return v.toString();
    case QMetaType::Double:
        if (!f.displayFormat.isEmpty())
            return formatNumberPicture(v.toDouble(), f.displayFormat);
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default:
        return v.toString();
    }
}

// ---------------------------------------------------------------- Query

namespace {

QString stripSemicolon(QString s)
{
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1), s = s.trimmed();
    return s;
}

QString keyList(const std::vector<qint64>& keys)
{
    QString s;
    s.reserve(int(keys.size()) * 7);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i)
            s += QLatin1Char(',');
        s += QString::number(keys[i]);
    }
    return s;
}

bool hasDuplicates(const std::vector<qint64>& keys)
{
    std::vector<qint64> sorted(keys);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// Condition that finds rows of a table whose field matches (for locate).
QString matchCondition(const QString& field, int options)
{
    const QString f = field;
    if (options & LocatePartialKey) {
        if (options & LocateCaseInsensitive)
            return QStringLiteral("substr(UPPER(CAST(%1 AS TEXT)),1,length(UPPER(?1)))=UPPER(?1)").arg(f);
        return QStringLiteral("substr(CAST(%1 AS TEXT),1,length(?1))=?1").arg(f);
    }
    if (options & LocateCaseInsensitive)
        return QStringLiteral("UPPER(%1)=UPPER(?1)").arg(f);
    return QStringLiteral("%1=?1").arg(f);
}

// True when every join of the view meets a table on its own single-column primary
// key: then no row of the base table can appear twice.
bool joinsAreByKey(Store& store, const PagedSelect& select)
{
    for (const PagedJoin& j : select.joins) {
        const QString table = store.resolveTable(j.table);
        if (table.isEmpty())
            return false;
        Statement pk(store, QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk>0"));
        pk.bind(1, table);
        QStringList pkCols;
        while (pk.step())
            pkCols << pk.value(0).toString();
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
    // rest of the keys come cheaply now and would cost that pass again later.
    if (!m_keysComplete && firstStep.elapsed() > 5) {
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
            std::make_unique<Statement>(*m_store, QStringLiteral("SELECT COUNT(*) FROM (\n%1\n)").arg(text));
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
        readColumns(st.raw(), types, r);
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

// ---------------------------------------------------------------- Table

Table::Table(Store* store, QObject* parent) : Dataset(store, parent) {}

Table::~Table()
{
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
    if (m_exclusive && !m_store->inTransaction()) {
        m_store->beginExclusive();
        m_ownTransaction = true;
    }
    loadKeys();
}

void Table::doClose()
{
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    if (m_ownTransaction) {
        m_ownTransaction = false;
        if (m_store->inTransaction())
            m_store->commit();
    }
}

void Table::loadKeys()
{
    QString order;
    const QStringList idx = m_indexFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!idx.isEmpty()) {
        order = idx.join(QLatin1Char(','));
    } else {
        Statement pk(*m_store,
                     QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk>0 ORDER BY pk"));
        pk.bind(1, m_resolved);
        QStringList cols;
        while (pk.step())
            cols << pk.value(0).toString();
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
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_buffer = Row(m_fields.size());
    m_modified.clear();
    m_state = State::Insert;
}

void Table::edit()
{
    if (!isOpen())
        throw StoreError(QStringLiteral("A tábla nincs megnyitva: %1").arg(m_tableName));
    if (m_state != State::Browse)
        return;
    if (m_keys.empty())
        throw StoreError(QStringLiteral("Nincs szerkeszthető sor."));
    m_buffer = rowAt(m_pos);
    m_shown = m_buffer;
    m_modified.clear();
    m_state = State::Edit;
}

namespace {

bool sameValue(const QVariant& a, const QVariant& b)
{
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
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

} // namespace

QString Table::storedMatch(int firstParam) const
{
    QStringList parts;
    int n = firstParam;
    for (const DatasetField& f : m_fields)
        if (!f.calculated)
            parts << QStringLiteral("\"%1\" IS ?%2 COLLATE BINARY").arg(f.name).arg(n++);
    return parts.join(QStringLiteral(" AND "));
}

QVariantList Table::checkStored(qint64 key, const Row& shown, bool deleting) const
{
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
    if (!m_modified.contains(col))
        m_modified << col;
}

void Table::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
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
        Statement q(*m_store, sql);
        for (int i = 0; i < vals.size(); ++i)
            q.bind(i + 1, vals.at(i));
        q.step();
        Statement last(*m_store, QStringLiteral("SELECT last_insert_rowid()"));
        last.step();
        key = last.int64(0);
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
        if (!sets.isEmpty()) {
            // Written only over the row as it was shown: the update itself checks every
            // stored column, so that another computer's change in between is never lost.
            const QVariantList stored = checkStored(key, m_shown, false);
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
            if (sqlite3_changes(m_store->handle()) == 0)
                throw RowChangedError(false);
        }
    }
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
    invalidateCache();
    loadKeys();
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
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
    Q_EMIT scrolled();
}

void Table::deleteRecord()
{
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
    if (sqlite3_changes(m_store->handle()) == 0)
        throw RowChangedError(true);
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
    refresh();
}

void Table::refresh()
{
    const int pos = m_pos;
    invalidateCache();
    loadKeys();
    setCurrent(pos);
    m_eof = m_bof = m_keys.empty();
    Q_EMIT rowsChanged();
    Q_EMIT scrolled();
}

} // namespace tekavo
