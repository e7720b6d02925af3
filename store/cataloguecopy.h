#pragma once

#include "store/storeerror.h"

#include <QList>
#include <QString>

#include <functional>

namespace tekavo {

// One table of a copied catalogue: its rows on both sides, counted after the copy
// inside its transaction.
struct CopiedTable
{
    QString table;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
};

// Told after each table with its name and the rows written; may throw to stop the
// copy (it is rolled back then).
using CopyProgress = std::function<void(const QString& table, qint64 rows)>;

// The row counts of the two sides differ: nothing was kept.
class CopyCountMismatch : public StoreError
{
public:
    CopyCountMismatch(const QString& message, const QList<CopiedTable>& counts)
        : StoreError(message), tables(counts)
    {
    }
    QList<CopiedTable> tables;
};

// Copies a whole catalogue, every table of the schema with every row and its keys, from
// `from` to `to`; each a database folder or a server address (isServerAddress). The target
// must not hold a catalogue yet. Everything is written in one transaction on the target
// and kept only when the row counts of every table agree on both sides: a server's new
// tables are committed then, a folder's catalogue file takes its name then. On any failure
// (StoreError, or an exception from `progress`) nothing is left on the target: not a
// table, not a file, not a folder the copy made.
// Throws StoreError: NotFound when the source holds no catalogue.
QList<CopiedTable> copyCatalogue(const QString& from, const QString& to, const CopyProgress& progress = {});

} // namespace tekavo
