/*
 * Reads rows in bulk from a Store, through a server cursor when the statement has one and from the
 * raw SQLite statement otherwise. walkRowsByKey cuts a list of keys into chunks, writes each chunk
 * into the statement's text, fills reused row buffers through readColumns and hands the rows to a
 * callback in the order of the keys, with WiderPageCache in force for the whole walk. The rest
 * produces Hungarian sort keys and reports a column's collation and the LIKE pattern limit.
 */
#include "store/rowreader.h"

#include "store/serverstatement.h"
#include "store/serverstore.h"
#include "store/sqlvalue.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QRegularExpression>
#include <QDate>

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace tekavo {

RowReader::RowReader(Store& store, const QString& sqliteSql)
    : m_stmt(std::make_unique<Statement>(store, sqliteSql))
{
}

RowReader::~RowReader() = default;

bool RowReader::step()
{
    return m_stmt->step();
}

RowReader::Kind RowReader::kind(int col) const
{
    if (const ServerCursor* c = m_stmt->serverCursor()) {
        // storageKind() is used as an index here, so this order has to match its numbers: 0 is
        // Null, 4 is Blob.
        static const Kind kinds[] = {Kind::Null, Kind::Integer, Kind::Real, Kind::Text, Kind::Blob};
        return kinds[c->storageKind(col)];
    }
    switch (sqlite3_column_type(m_stmt->raw(), col)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Null;
    }
}

qint64 RowReader::int64(int col) const
{
    if (const ServerCursor* c = m_stmt->serverCursor())
        return c->int64(col);
    return sqlite3_column_int64(m_stmt->raw(), col);
}

double RowReader::real(int col) const
{
    if (const ServerCursor* c = m_stmt->serverCursor())
        return c->real(col);
    return sqlite3_column_double(m_stmt->raw(), col);
}

std::string_view RowReader::text(int col) const
{
    if (const ServerCursor* c = m_stmt->serverCursor())
        return c->text(col);
    // The text is fetched before its length, since sqlite3_column_text may convert the value and
    // so change the byte count. NULL gives an empty view, as an empty text does; kind() tells the
    // two apart.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt->raw(), col));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt->raw(), col))) : std::string_view();
}

void readColumns(const Statement& st, const std::vector<FieldType>& types, QVariantList& row)
{
    const int n = int(types.size());
    if (row.size() < n)
        row.resize(n);
    QVariant* out = row.data();
    // Server rows are converted by Statement::value, which leaves `types` to give only the number
    // of columns.
    if (st.serverCursor()) {
        for (int i = 0; i < n; ++i)
            out[i] = st.value(i);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = columnValue(st.raw(), i, types[size_t(i)]);
}

void walkRowsByKey(Store& store, const QString& pageSql, const QVariantMap& params, const qint64* keys,
                   size_t count, const std::function<bool(QVariantList&)>& fn)
{
    if (count == 0)
        return;
    // Enough keys a read that the statement's preparation costs little and that the
    // look-ups, in the order of the keys, stay near each other in the table; few enough
    // that a read holds the catalogue for some milliseconds only and its rows take a
    // few megabytes.
    constexpr size_t Chunk = 4096;
    // Declared outside the loop so that pages cached for one chunk serve the next; its destructor
    // restores the setting on an early return or an exception too.
    WiderPageCache cache(store, 64);
    const int keyMark = int(pageSql.indexOf(QLatin1String("__KEYS__")));
    if (keyMark < 0)
        throw StoreError(QStringLiteral("A sorok kulcs szerinti olvasása nem lehetséges."));
    // 8 is the length of "__KEYS__". Only the first mark is replaced.
    const QString before = pageSql.left(keyMark), after = pageSql.mid(keyMark + 8);
    std::vector<FieldType> types;
    std::vector<QVariantList> rows; // reused from read to read
    std::unordered_map<qint64, size_t> slotOf;
    QVariantList gone;
    QString sql;
    for (size_t from = 0; from < count; from += Chunk) {
        // 10000 keys are read as 4096, 4096 and 1808.
        const size_t to = std::min(count, from + Chunk);
        sql = before;
        for (size_t i = from; i < to; ++i) {
            if (i != from)
                sql += QLatin1Char(',');
            // The keys stand in the text as decimal numbers, so `params` binds only the view's own
            // parameters and the keys do not count against SQLite's limit on bound variables.
            sql += QString::number(keys[i]);
        }
        sql += after;
        Statement st(store, sql);
        st.bind(params);
        // The last column is the key: a statement with 6 columns gives n = 5 values, and the key
        // is read from column 5.
        const int n = st.columnCount() - 1;
        if (n < 0)
            throw StoreError(QStringLiteral("A sorok kulcs szerinti olvasása nem lehetséges."));
        // Only the key list differs between chunks, so the types found in the first one are used
        // again.
        if (int(types.size()) != n) {
            types.clear();
            for (int i = 0; i < n; ++i)
                types.push_back(st.columnDef(i).type);
        }
        slotOf.clear();
        size_t used = 0;
        while (st.step()) {
            if (used == rows.size())
                rows.emplace_back();
            readColumns(st, types, rows[used]);
            // Rows arrive in the order the store chooses. For keys 7, 3 returned as 3, 7 the slots
            // are 3 to 0 and 7 to 1, and the loop below passes rows[1] first, then rows[0].
            slotOf.insert_or_assign(st.int64(n), used);
            ++used;
        }
        for (size_t i = from; i < to; ++i) {
            const auto it = slotOf.find(keys[i]);
            QVariantList* row = &gone;
            if (it != slotOf.end()) {
                row = &rows[it->second];
            } else {
                // Filled afresh for each missing key, because fn may have changed or resized the
                // row it was given before.
                gone.fill(QVariant(), n);
            }
            if (!fn(*row))
                return;
        }
    }
}

WiderPageCache::WiderPageCache(Store& store, int megabytes) : m_db(store.handle())
{
    // Without a SQLite handle there is no page cache to set, and m_changed stays false for the
    // destructor.
    if (!m_db)
        return;
    auto pragma = [this](const char* sql) -> qint64 {
        sqlite3_stmt* st = nullptr;
        qint64 v = 0;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    };
    m_before = pragma("PRAGMA cache_size");
    // A negative setting is in KiB, a positive one in pages.
    const qint64 bytes = m_before < 0 ? -m_before * 1024 : m_before * pragma("PRAGMA page_size");
    const qint64 want = qint64(megabytes) * 1024 * 1024;
    if (bytes >= want)
        return;
    // The minus sign makes SQLite read the number as KiB: 64 megabytes become -65536.
    const QByteArray set = "PRAGMA cache_size=" + QByteArray::number(-want / 1024);
    m_changed = sqlite3_exec(m_db, set.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

WiderPageCache::~WiderPageCache()
{
    if (!m_changed)
        return;
    // m_before keeps its sign, so a setting made in pages goes back in pages.
    const QByteArray set = "PRAGMA cache_size=" + QByteArray::number(m_before);
    sqlite3_exec(m_db, set.constData(), nullptr, nullptr, nullptr);
}

struct HuSortKeys::Private
{
    UCollator* coll = nullptr;
    std::vector<UChar> buf;
};

HuSortKeys::HuSortKeys() : d(std::make_unique<Private>())
{
    UErrorCode status = U_ZERO_ERROR;
    d->coll = ucol_open("hu", &status);
    // Without a collator key() returns false for every text, and callers fall back on the store's
    // sorting.
    if (U_FAILURE(status))
        d->coll = nullptr;
}

HuSortKeys::~HuSortKeys()
{
    if (d->coll)
        ucol_close(d->coll);
}

bool HuSortKeys::key(std::string_view utf8, std::string& out)
{
    if (!d->coll)
        return false;
    // UTF-16 never needs more units than UTF-8 has bytes: a four-byte character takes two units, a
    // shorter one takes one. The extra place is for the terminating zero.
    d->buf.resize(utf8.size() + 1);
    int32_t len = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The collation of the store fails on ill-formed text (and then compares bytes): leave those to it.
    u_strFromUTF8(d->buf.data(), int32_t(d->buf.size()), &len, utf8.data(), int32_t(utf8.size()), &status);
    if (U_FAILURE(status))
        return false;
    // The string's existing capacity is offered first, so a caller that reuses `out` seldom needs
    // the second call. A 90-byte key offered 64 bytes makes ucol_getSortKey return 90; the string
    // then grows to 90 and the key is made again.
    out.resize(out.capacity() < 64 ? 64 : out.capacity());
    int32_t n = ucol_getSortKey(d->coll, d->buf.data(), len, reinterpret_cast<uint8_t*>(out.data()),
                                int32_t(out.size()));
    if (n > int32_t(out.size())) {
        out.resize(size_t(n));
        n = ucol_getSortKey(d->coll, d->buf.data(), len, reinterpret_cast<uint8_t*>(out.data()),
                            int32_t(out.size()));
    }
    if (n <= 0)
        return false;
    out.resize(size_t(n) - 1); // without the terminating zero
    return true;
}

QString columnCollation(Store& store, const QString& table, const QString& column)
{
    if (ServerStore* server = store.server()) {
        // The server's Hungarian collation is the folder's "HU"; "C" is its "BINARY".
        // A value without a collation (a number, a date) compares as SQLite's BINARY does.
        const QList<QStringList> r = server->rows(
            QStringLiteral("SELECT a.attcollation = 0, c.collname FROM pg_attribute a LEFT JOIN pg_collation c ON "
                           "c.oid = a.attcollation WHERE a.attrelid = (quote_ident(current_schema()) || '.' || "
                           "quote_ident($1))::regclass AND a.attname = $2 AND NOT a.attisdropped"),
            {table, column});
        // The LEFT JOIN keeps columns that have no collation, so an empty result means that the
        // table has no such column.
        if (r.isEmpty())
            return QString();
        const QString c = r.first().value(1);
        if (r.first().value(0) == QLatin1String("t") || c == QLatin1String("C"))
            return QStringLiteral("BINARY");
        if (c == QLatin1String("hu-HU-x-icu"))
            return QStringLiteral("HU");
        return c;
    }
    const char* coll = nullptr;
    if (!store.handle() ||
        sqlite3_table_column_metadata(store.handle(), nullptr, table.toUtf8().constData(),
                                      column.toUtf8().constData(), nullptr, &coll, nullptr, nullptr,
                                      nullptr) != SQLITE_OK ||
        !coll)
        return QString();
    return QString::fromUtf8(coll);
}

// Passing -1 to sqlite3_limit reads the limit without changing it.
int likePatternLimit(Store& store)
{
    // A server sets no limit of its own; the folder's default keeps both alike.
    return store.handle() ? sqlite3_limit(store.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1) : 50000;
}

} // namespace tekavo
