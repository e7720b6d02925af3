#pragma once

#include "store/hungarian_upper.h"
#include "store/schema.h"
#include "store/sqlvalue.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tekavo {

class Statement;
class Store;

// Many rows read fast through the store's own connection: integers and UTF-8
// texts straight from SQLite, without a QVariant per value. For bulk reads such
// as the search box's texts held in memory.
class RowReader
{
public:
    enum class Kind
    {
        Null,
        Integer,
        Real,
        Text,
        Blob
    };

    RowReader(Store& store, const QString& sqliteSql); // throws StoreError
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    bool step(); // true while a row is there; throws StoreError
    Kind kind(int col) const;
    qint64 int64(int col) const;
    double real(int col) const;
    std::string_view text(int col) const; // UTF-8, valid until the next step

private:
    std::unique_ptr<Statement> m_stmt;
};

// The current row's first types.size() columns into the first values of `row`, which
// keeps its other values (and is made longer when it is too short).
void readColumns(const Statement& stmt, const std::vector<FieldType>& types, QVariantList& row);

// The rows of a list of keys, in the list's order, through `pageSql`: a statement whose
// text holds "__KEYS__" where a list of keys goes ("... WHERE t.rowid IN (__KEYS__)") and
// whose last column is the row's key. A few hundred keys are read at a time, each such
// read on its own (no lock is held between two of them). `fn` gets the row's values
// without the key, all null when the key's row has gone meanwhile; false stops the walk.
// Throws StoreError.
void walkRowsByKey(Store& store, const QString& pageSql, const QVariantMap& params, const qint64* keys,
                   size_t count, const std::function<bool(QVariantList&)>& fn);

// While it lives, the connection's page cache may grow to `megabytes` (a larger setting
// is kept), so that rows read by key in an order of their own, which jump about the
// table, are read from the file once; the setting before is restored afterwards.
class WiderPageCache
{
public:
    WiderPageCache(Store& store, int megabytes);
    ~WiderPageCache();
    WiderPageCache(const WiderPageCache&) = delete;
    WiderPageCache& operator=(const WiderPageCache&) = delete;

private:
    sqlite3* m_db = nullptr;
    qint64 m_before = 0;
    bool m_changed = false;
};

// Sort keys of the store's Hungarian collation "HU": comparing two keys byte by byte
// orders their texts as the collation does (equal keys: equal texts to the collation).
class HuSortKeys
{
public:
    HuSortKeys();
    ~HuSortKeys();
    HuSortKeys(const HuSortKeys&) = delete;
    HuSortKeys& operator=(const HuSortKeys&) = delete;
    // false when the text cannot be collated (the caller then lets the store sort)
    bool key(std::string_view utf8, std::string& out);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The collation that a column's declaration gives ("HU", "BINARY", ...); empty when unknown.
QString columnCollation(Store& store, const QString& table, const QString& column);

// The limit SQLite sets on a LIKE pattern's length in bytes; a longer pattern is an error.
int likePatternLimit(Store& store);

} // namespace tekavo
