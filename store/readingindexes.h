#pragma once

#include <QString>
#include <QStringList>

namespace tekavo {

class Store;

// For writing many rows at once inside a transaction: drops the table's indexes that only
// speed up reading (not the unique ones, which keep refusing duplicates row by row) and
// returns the statements that make them again, for the caller to run before the commit.
// Building an index from all the rows at once costs a fraction of growing it row by row;
// a rollback brings the indexes back as they were. Throws StoreError.
QStringList DropReadingIndexes(Store& store, const QString& table);

} // namespace tekavo
