#pragma once

#include "store/pagedselect.h"
#include "store/schema.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace tekavo {

class Store;

struct DatasetField
{
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    QString label;         // display label; the field name when empty
    QString displayFormat; // "00000" for numbers, "yyyy.mm.dd" for dates
    bool calculated = false;

    QString displayLabel() const { return label.isEmpty() ? name : label; }
};

enum LocateOption
{
    LocateExact = 0,
    LocateCaseInsensitive = 1,
    LocatePartialKey = 2
};

// A dataset over the store: a current row, a record count and a record number,
// moves and locate. Rows are not all read into memory: they are fetched in pages
// when they are looked at and a bounded number of pages is kept.
// A read that fails (a busy catalogue, say) leaves the cache and the position as
// they were, so the same read may simply be tried again later.
class Dataset : public QObject
{
    Q_OBJECT
public:
    using Row = QVariantList;
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    explicit Dataset(Store* store, QObject* parent = nullptr);
    ~Dataset() override;

    Store* store() const { return m_store; }
    void setStore(Store* store) { m_store = store; }

    void open(); // throws StoreError
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    int recordCount() const { return m_count; }
    int recNo() const { return m_count == 0 ? 0 : m_pos + 1; } // 1-based; 0 when empty
    bool isEmpty() const { return m_count == 0; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    void first();
    void last();
    void next();
    void prior();
    void moveBy(int delta);
    bool moveTo(int recNo);

    // Moves to the first row (in the dataset's order) whose field matches.
    bool locate(const QString& field, const QVariant& value, int options = LocateExact);

    // Field descriptions; display labels, formats and calculated fields may be
    // set before opening and stay across re-opens.
    const QList<DatasetField>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    void setDisplayLabel(const QString& field, const QString& label);
    void setDisplayFormat(const QString& field, const QString& format);
    void addCalculatedField(const QString& name, FieldType type, int size = 0);
    // Fills calculated fields of a row: (dataset, row) -> the row's calculated values are set in place.
    void setCalcHook(std::function<void(const Dataset&, Row&)> hook) { m_calcHook = std::move(hook); }
    QVariant rowValue(const Row& row, const QString& field) const;
    void setRowValue(Row& row, const QString& field, const QVariant& v) const;

    // The current row.
    QVariant value(const QString& field) const;
    QVariant value(int col) const;
    QString displayText(const QString& field) const;

    // Random access for grid models: row 0-based.
    QVariant valueAt(int row, int col) const;
    QString displayTextAt(int row, int col) const;
    QString formatValue(int col, const QVariant& v) const;
    // Every row in order from the first, for reports, exports and printing;
    // stops when `fn` returns false. A statement run as it is is read in one
    // pass (holding the catalogue's read lock for that while), others page by page.
    virtual void forEachRow(const std::function<bool(const Row&)>& fn) const;
    // The row's key: the base table's rowid where rows are read by key, else the row number.
    qint64 keyAt(int row) const
    {
        ensureKeys(row + 1);
        return size_t(row) < m_keys.size() ? m_keys[size_t(row)] : qint64(row);
    }

Q_SIGNALS:
    void opened();
    void closed();
    void scrolled();    // after open and after every move
    void rowsChanged(); // rows were re-read (post, delete, refresh)

protected:
    // Fills m_fields' data fields and m_keys; may set m_materialised rows.
    virtual void doOpen() = 0;
    virtual void doClose() {}
    // Reads the rows of the given keys, in that order.
    virtual void fetchRows(const std::vector<qint64>& keys, QList<Row>& out) const = 0;
    // Reads rows from..to-1 (from is the start of a page). May give whole pages more
    // when they come cheaply; fewer when rows went away meanwhile. By default by key.
    virtual void fetchRange(int from, int to, QList<Row>& out) const;
    // The first row whose column matches (see locate); -1 when none. By default row by row.
    virtual int findRow(int col, const QVariant& value, int options) const;
    // Rows whose field matches, as a set of keys; false when it cannot tell (then rows are scanned).
    virtual bool matchingKeys(const QString& field, const QVariant& value, int options,
                              QSet<qint64>* keys) const;

    const Row& rowAt(int row) const;
    // Key lists may be read in two steps: the count and the first keys at open,
    // the rest when a row beyond them is needed.
    void ensureKeys(int rows) const
    {
        if (!m_keysComplete && rows > int(m_keys.size()))
            loadAllKeys();
    }
    virtual void loadAllKeys() const {}
    void invalidateCache();
    void applyFieldMetadata();
    void finishRow(Row& r) const;
    void setCurrent(int pos);
    void emitScrolled() { Q_EMIT scrolled(); }

    Store* m_store;
    QList<DatasetField> m_fields;
    mutable std::vector<qint64> m_keys;
    mutable int m_count = 0;
    mutable bool m_keysComplete = true;
    int m_pos = 0;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    Row m_buffer; // edit buffer in Edit / Insert state

protected:
    static constexpr int PageSize = 64;
    static constexpr int FirstKeys = 2 * PageSize;
    static constexpr int MaxPages = 64;

private:
    mutable QHash<int, QList<Row>> m_pages;
    mutable QList<int> m_pageAge;
    QHash<QString, QString> m_labels;
    QHash<QString, QString> m_formats;
    QList<DatasetField> m_calcFields;
    std::function<void(const Dataset&, Row&)> m_calcHook;
};

// A query: either a text that is a list of lines, with named parameters (":name"), or a
// view that the program builds itself as a PagedSelect. A text is one statement of any
// kind SQLite accepts (a second one is refused), run exactly as it is: the first rows
// and the count at open, later rows by running it again and stepping to them, so its
// rows and their order are always SQLite's own. A statement that writes (INSERT ...
// RETURNING) runs once. A view is read as a count, the ordered list of its base table's
// keys and pages of rows fetched by key, through statements composed from its parts.
class Query : public Dataset
{
    Q_OBJECT
public:
    explicit Query(Store* store, QObject* parent = nullptr);

    // The text; for a view, its statement as the store composes it from the parts.
    QStringList sql() const { return m_sql; }
    void setSql(const QStringList& lines)
    {
        m_sql = lines;
        m_hasSelect = false;
    }
    void setSql(const QString& text) { setSql(text.split(QLatin1Char('\n'))); }
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }
    void setParam(const QString& name, const QVariant& value) { m_params.insert(name, value); }
    QVariantMap params() const { return m_params; }

    // The view this query reads (replacing any text). Only the program's own views come
    // this way, each tested as equivalent to its plain statement.
    void setSelect(const PagedSelect& select);
    bool hasSelect() const { return m_hasSelect; }
    const PagedSelect& select() const { return m_select; }

    // Runs the text as a statement that returns no rows; the number of changed rows.
    int execSql();

    // Whether the open query reads its rows by key.
    bool isPaged() const { return m_paged; }
    void forEachRow(const std::function<bool(const Row&)>& fn) const override;

    // A faster way to the same rows: the key list is read with `whereForKeys` as the
    // condition and then thinned by the test that `makeKeep` gives at each open. The
    // caller guarantees that together they select exactly the rows of the view's own
    // condition. Ignored when the query is not read by key.
    using KeepTest = std::function<bool(qint64)>;
    void setKeyAccelerator(const QString& whereForKeys, std::function<KeepTest()> makeKeep)
    {
        m_accelWhere = whereForKeys;
        m_accelKeep = std::move(makeKeep);
    }
    void clearKeyAccelerator()
    {
        m_accelWhere.clear();
        m_accelKeep = nullptr;
    }
    // The ordered keys of the view as it stands (its condition and order), from a faster
    // source that the caller guarantees to give exactly the rows and order of the
    // statement; it returns false when it cannot tell, and the store reads the keys.
    using KeySource = std::function<bool(std::vector<qint64>&)>;
    void setKeySource(KeySource source) { m_keySource = std::move(source); }

protected:
    void doOpen() override;
    void doClose() override;
    void fetchRows(const std::vector<qint64>& keys, QList<Row>& out) const override;
    void fetchRange(int from, int to, QList<Row>& out) const override;
    int findRow(int col, const QVariant& value, int options) const override;
    bool matchingKeys(const QString& field, const QVariant& value, int options,
                      QSet<qint64>* keys) const override;
    void loadAllKeys() const override;

private:
    bool openSelect();
    void openStatement(const QString& text);

    QStringList m_sql;
    PagedSelect m_select;
    bool m_hasSelect = false;
    // The statement as it is run, when not read by key.
    QString m_stmtSql;
    QList<Row> m_head;          // its first rows, read at open
    bool m_whole = false;       // every row is in m_all
    mutable int m_lastEnd = -1; // where the last read stopped, for reading ahead
    mutable int m_ahead = 0;
    QString m_keySql;
    QVariantMap m_params;
    bool m_paged = false;
    QString m_pageSql;   // select list + FROM ... with "__KEYS__" for the key list
    QString m_baseTable; // the view's base table as stored
    QString m_baseRef;   // its alias or name
    QStringList m_baseFields;
    QList<Row> m_all; // every row, when the statement gave all of them at open
    QString m_accelWhere;
    std::function<KeepTest()> m_accelKeep;
    KeySource m_keySource;
};

// A table cursor: opened by name (without regard to case and to a ".DB" ending),
// in an index order, optionally filtered and exclusive; edits through a record buffer.
class Table : public Dataset
{
    Q_OBJECT
public:
    explicit Table(Store* store, QObject* parent = nullptr);
    ~Table() override;

    void setTableName(const QString& name) { m_tableName = name; }
    QString tableName() const { return m_tableName; }
    void setIndexFieldNames(const QString& fields) { m_indexFields = fields; } // "konyv;doknev"
    void setFilter(const QString& filter) { m_filter = filter; }               // "tip=3"
    void setExclusive(bool exclusive) { m_exclusive = exclusive; }

    void insert();
    void append() { insert(); }
    void edit();
    void setValue(const QString& field, const QVariant& value);
    void post();
    void cancel();
    void deleteRecord();
    void refresh();

    std::function<void(Table&)> beforePost;
    std::function<void(Table&)> afterPost;

protected:
    void doOpen() override;
    void doClose() override;
    void fetchRows(const std::vector<qint64>& keys, QList<Row>& out) const override;
    bool matchingKeys(const QString& field, const QVariant& value, int options,
                      QSet<qint64>* keys) const override;

private:
    void loadKeys();
    QString m_tableName;
    QString m_resolved;
    QString m_indexFields;
    QString m_filter;
    bool m_exclusive = false;
    bool m_ownTransaction = false;
    QList<int> m_modified;
    Row m_shown; // the row as it was shown when edit() began
    // Throws RowChangedError unless the row of `key` is stored as `shown`; gives its
    // stored values, unconverted, for the write's own check.
    QVariantList checkStored(qint64 key, const Row& shown, bool deleting) const;
    QString storedMatch(int firstParam) const;
};

// Formats a number by a numeric picture ("00000", "#,##0.00", "K-00000", "0.0E+00",
// three sections "pos;neg;zero", quoted text).
QString formatNumberPicture(double value, const QString& picture);
// Formats a date by a picture of "yyyy", "mm", "dd" (and "m", "d", "yy").
QString formatDatePicture(const QDate& date, const QString& picture);

} // namespace tekavo
