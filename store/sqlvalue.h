#pragma once

#include "store/schema.h"

#include <QVariant>

struct sqlite3_stmt;

namespace tekavo {

// The one conversion of a value read from SQLite into a QVariant. Statement::value, the
// dataset's page reads and the row walks all come through here, so that a column reads
// the same whichever way it is read. (fromStorage, declared in store.h, is its general
// case and lives here too.)

// A result column of the current row as SQLite holds it: null, integer (qint64), real,
// text or blob.
QVariant storedValue(sqlite3_stmt* stmt, int col);

// The same column converted by its declared field type: integers as int (qint64 beyond
// int), reals as double, texts as QString (an empty text stays an empty text, not null),
// blobs as QByteArray, ISO dates ("yyyy-mm-dd...") as QDate, flags as bool; a value that
// does not fit its type comes back as stored. The usual kinds go straight from SQLite,
// without a value in between.
QVariant columnValue(sqlite3_stmt* stmt, int col, FieldType type);

} // namespace tekavo
