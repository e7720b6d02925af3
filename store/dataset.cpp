/*
 * Keeps a position over an ordered list of rows while holding only some of them in memory. Opening
 * asks the subclass for fields, keys and a count, and every later read goes through a cache of
 * pages filled by key or by range. Moves change only the position and the two end marks, then
 * signal; searches first ask the subclass for matching keys and otherwise compare row by row.
 * Calculated fields sit after the data fields and are filled as rows are read. Row access relies
 * on the key list and the count, so a dataset must be opened first.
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

namespace datasetdetail {

// A null field matches only a null or invalid wanted value, so an empty text does not find it.
// Under LocateExact two non-text values are compared as variants; otherwise both become text,
// dates in ISO form, so a date field can be found by "2024-03" with LocatePartialKey.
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

// Joins the keys with commas, so 5, 12, 7 give "5,12,7" in the order given; no keys give an empty
// text. Only numbers are written, so the result needs no quoting inside a statement.
QString keyList(const std::vector<qint64>& keys)
{
    QString s;
    // Room for six digits and a comma per key; longer keys only make the string grow.
    s.reserve(int(keys.size()) * 7);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i)
            s += QLatin1Char(',');
        s += QString::number(keys[i]);
    }
    return s;
}

// Builds an SQL condition around the field text, which goes in as it is, so the caller must pass a
// valid column expression. The wanted value is bound as ?1, which may stand several times yet is
// bound once. A prefix is compared with substr rather than LIKE, so % and _ in the value stay
// ordinary characters: "a_" matches only fields starting with those two characters.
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

} // namespace datasetdetail

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(Store* store, QObject* parent) : QObject(parent), m_store(store) {}

Dataset::~Dataset() = default;

// Does nothing when already open, so re-reading needs close() first. If doOpen throws, the partly
// filled fields and keys are dropped and the state is still Inactive.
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
    // Calculated fields go after the data fields, so the column numbers of the fetched rows stay
    // the same as those in m_fields.
    m_fields += m_calcFields;
    applyFieldMetadata();
    m_state = State::Browse;
    setCurrent(0);
    m_bof = true;
    m_eof = (m_count == 0);
    Q_EMIT opened();
    Q_EMIT scrolled();
}

// The field list is left in place, so descriptions can still be read after closing; open()
// rebuilds it.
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

// Labels and formats are kept by lower-cased field name apart from m_fields, because open()
// rebuilds that list and they have to be put back on it.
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

// Only noted here: the field joins m_fields at the next open().
void Dataset::addCalculatedField(const QString& name, FieldType type, int size)
{
    DatasetField f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.calculated = true;
    m_calcFields << f;
}

// The full name is tried before the part after the last dot, so "k.nev" finds a field of exactly
// that name first and "nev" only after that. Of several equal names the first one wins; -1 means
// none.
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

// Pads the row to the full field count before the hook runs, since setRowValue() ignores columns
// beyond the row's end and calculated values would be lost.
void Dataset::finishRow(Row& r) const
{
    while (r.size() < m_fields.size())
        r.append(QVariant());
    if (m_calcHook && !m_calcFields.isEmpty())
        m_calcHook(*this, r);
}

// Row 130 is on page 2 (rows 128 to 191) at place 2. The reference points into the page cache, so
// copy the row before reading others or clearing the cache. A row that went away meanwhile gives
// an empty row.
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
        // With page 5 asked and 192 rows read, pages 6, 7 and then 5 are stored. Storing the asked
        // page last keeps it from being dropped by the ones read ahead, so the find after the loop
        // succeeds.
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

// Clamps to the existing rows, and to 0 when there are none, so callers may pass a position beyond
// either end.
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

// On the last row the position stays and only eof is set, so a loop that runs until eof() still
// handles the last row.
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

// Unlike next() and prior(), landing on the first or last row already sets its end mark.
void Dataset::moveBy(int delta)
{
    const int target = m_pos + delta;
    setCurrent(target);
    m_bof = target <= 0;
    m_eof = target >= m_count - 1;
    Q_EMIT scrolled();
}

// Takes a 1-based record number; one out of range changes nothing and emits nothing.
bool Dataset::moveTo(int recNo)
{
    if (recNo < 1 || recNo > m_count)
        return false;
    setCurrent(recNo - 1);
    m_bof = m_eof = false;
    Q_EMIT scrolled();
    return true;
}

// The base class cannot tell, which sends locate() to findRow().
bool Dataset::matchingKeys(const QString&, const QVariant&, int, QSet<qint64>*) const
{
    return false;
}

// Throws for an unknown field. When nothing matches, the position and end marks stay and no signal
// is sent.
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
    // For example "12,5" holds a comma, so the search ends here without reading a row.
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
            // The keys are in the dataset's order and a partial list is its beginning, so the
            // first hit here is also the first matching row.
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

// Asking for one key more than the count makes an incomplete key list load fully before the scan.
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
    // Without a key for every counted row, the rows come through the page cache instead.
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
    // 10000 rows are read as 0 to 4095, 4096 to 8191 and 8192 to 9999.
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
    // While editing or inserting, the values come from the edit buffer, not from the stored row.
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

// The value's own type chooses the form, not the field's declared type. Null, invalid and
// out-of-range columns give an empty text.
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
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as "0,3".
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default:
        return v.toString();
    }
}

} // namespace tekavo
