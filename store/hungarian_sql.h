#pragma once

#include <QString>

struct sqlite3;

namespace tekavo {

// Registers on one SQLite connection what every catalogue connection needs:
// the Hungarian collation "HU" (ICU "hu": a < á < b < c < cs < ... < z < zs)
// and Unicode-aware UPPER and LOWER (SQLite's own are ASCII-only).
// Returns an SQLite result code.
int registerHungarianSql(sqlite3* db);

// The text as the store's UPPER gives it, for rules answered from memory.
QString UpperText(const QString& text);

} // namespace tekavo
