#pragma once

#include "store/dataset.h"

#include <QString>
#include <QStringList>

#include <future>
#include <memory>

namespace tekavo {

class Store;

// Names of a lookup table's columns: the key is named like the table, the name is the
// table's name followed by "_nev", the optional scope column is `tip`.
namespace lookup {
QString keyColumn(const QString& table);
QString nameColumn(const QString& table);
// A table of the catalogue that follows that convention with a number key; with a `tip` column.
bool IsLookupTable(const QString& table);
bool IsScoped(const QString& table);
// "(tip = 3)" with a scope column, "(1 = 1)" without.
QString BaseCondition(const QString& scopeColumn, int scopeValue);
// The picker's query: "SELECT * FROM t", "WHERE " + base condition, "ORDER BY t_nev;".
QStringList PickerQueryLines(const QString& table, const QString& baseCondition);
// The WHERE line after a search: base condition and the words of the text over the name.
QString SearchWhere(const QString& table, const QString& baseCondition, const QString& searchText);
// The key of a row as the picker hands it out: an empty key reads as 0.
int KeyValue(const QVariant& key);
} // namespace lookup

// The rows of the picker: a lookup table's rows of one scope, by name, narrowed by the
// words of the search box. The query text is kept as the picker's query would be (one
// WHERE line, one ORDER line); the rows are the ones that text selects. The keys in name
// order and the upper-cased names are read once and read again whenever the catalogue
// has changed, so that a keystroke neither sorts nor upper-cases the whole table again;
// the rows themselves are read a page at a time when they are shown.
class LookupRows : public Dataset
{
    Q_OBJECT
public:
    explicit LookupRows(Store* store, QObject* parent = nullptr);
    ~LookupRows() override;

    // Takes effect at the next open.
    void setTable(const QString& table, const QString& scopeColumn, int scopeValue);
    void setSearchText(const QString& text);

    QString table() const { return m_table; }
    QString scopeColumn() const { return m_scopeColumn; }
    int scopeValue() const { return m_scopeValue; }
    QString keyField() const { return lookup::keyColumn(m_table); }
    QString nameField() const { return lookup::nameColumn(m_table); }
    QString baseCondition() const { return m_base; }
    QStringList sql() const { return m_sql; }

    // Position (0-based) of the first row whose name begins with the text, without
    // regard to case (upper-cased as the store does); -1 when none or the text is empty.
    int prefixPosition(const QString& text) const;
    // Position of the row with the key, -1 when it is not listed.
    int positionOfKey(const QVariant& key) const;

protected:
    void doOpen() override;
    void fetchRows(const std::vector<qint64>& keys, QList<Row>& out) const override;
    bool matchingKeys(const QString& field, const QVariant& value, int options,
                      QSet<qint64>* keys) const override;

public:
    struct Names;

private:
    struct Snapshot;
    void readSnapshot();
    const Names& names() const;
    QString m_table, m_scopeColumn, m_base, m_search;
    int m_scopeValue = -1;
    QStringList m_sql;
    std::shared_ptr<Snapshot> m_snap;
    qint64 m_stamp = -1;
    mutable std::shared_ptr<Names> m_names;
    mutable std::future<std::shared_ptr<Names>> m_pendingNames;
    qint64 m_pendingStamp = -1;
};

} // namespace tekavo
