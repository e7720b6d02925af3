#pragma once

#include <QString>

namespace tekavo {

// Turns a statement written in the catalogue's SQL dialect into SQLite's.
// The one place where the two differ:
//  - "+" between text operands (a chain with a string literal in it) becomes "||";
//  - CREATE TABLE / ALTER TABLE ... ADD: AUTOINC keys become SQLite's
//    INTEGER PRIMARY KEY AUTOINCREMENT, text fields get the Hungarian collation.
// Everything else (TRUE/FALSE, JOINs, named parameters, ";") SQLite takes as it is.
QString translateSql(const QString& sql);

} // namespace tekavo
