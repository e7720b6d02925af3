#pragma once

#include <QString>
#include <QStringList>

namespace tekavo {

// Turns a statement written in the catalogue's SQL dialect into SQLite's.
// The one place where the two differ:
//  - "+" between text operands (a chain with a string literal in it) becomes "||";
//  - CREATE TABLE / ALTER TABLE ... ADD: AUTOINC keys become SQLite's
//    INTEGER PRIMARY KEY AUTOINCREMENT, text fields get the Hungarian collation.
// Everything else (TRUE/FALSE, JOINs, named parameters, ";") SQLite takes as it is.
QString translateSql(const QString& sql);

// Cuts a script into its statements where SQLite itself sees a statement end
// (sqlite3_complete: a ";" outside strings, quoted names, comments and trigger
// bodies). Pieces of only blanks, comments and ";" are left out; a last
// statement without its ";" is kept.
QStringList splitStatements(const QString& script);

} // namespace tekavo
