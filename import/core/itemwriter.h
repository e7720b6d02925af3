#pragma once

#include "editors/core/lookupbindings.h"
#include "editors/core/lookupfields.h"
#include "store/schema.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

namespace tekavo {

class Statement;
class Store;

// Writes new items as the editor's OK stores a new item: the new-item defaults, every
// lookup of the type resolved by its name (ResolveLookupName), the running number within
// the type, the next free inventory number by the counter and mask, the key after the
// largest. One prepared INSERT for every row; lookup texts already resolved in this run
// are taken from a cache (the same text gives the same row). The caller holds the
// transaction; rows are values in the order of fields().
class ItemWriter
{
public:
    // Reads the numbers to go on from. Throws StoreError.
    ItemWriter(Store& store, int type, const QDate& today);
    ~ItemWriter();

    const QList<FieldDef>& fields() const { return m_fields; }
    int index(const QString& field) const { return m_index.value(field, -1); }
    // A new item's values before the file's are put in.
    QVariantList defaults() const { return m_defaults; }
    // New lookup rows by table.
    const QMap<QString, int>& added() const { return m_added; }

    // Resolves, numbers and stores the row (its values are completed in place); returns
    // the new item's key. Throws StoreError, ItemCommandError.
    int write(QVariantList& row);
    // The stored inventory counter moves on past the numbers given, never back.
    void finish();

private:
    void setDefault(const QString& field, const QVariant& v);
    int scalar(const QString& sql);

    Store& m_store;
    int m_type;
    QList<FieldDef> m_fields;
    QHash<QString, int> m_index;
    std::unique_ptr<Statement> m_insert;
    QVariantList m_defaults;
    QList<ResolveStep> m_steps;
    QList<std::pair<int, int>> m_stepColumns;        // key and name column of each step
    QList<QHash<QString, LookupResolution>> m_cache; // by step: name text -> what it resolved to
    QMap<QString, int> m_added;
    QSet<QString> m_taken;
    QString m_mask;
    int m_counter = 0;
    int m_sorszam = 0;
    int m_az = 0;
};

} // namespace tekavo
