#pragma once

#include <QString>
#include <QStringList>

namespace tekavo {

// A statement as the store runs it on a catalogue folder (the catalogue's dialect after
// translateSql), rewritten for a PostgreSQL server. The one place where the two differ:
//  - parameters: "?", "?N", ":name" and "@name" become "$N" (a name used twice is one
//    parameter); `parameterNames` gets each number's name (empty for a numbered one);
//  - "rowid" of a catalogue table becomes its integer key ("konyv.rowid" -> "konyv.az");
//    a table without one has a column of that name on the server;
//    last_insert_rowid() becomes lastval();
//  - the collations HU, NOCASE and BINARY become "hu-HU-x-icu" and "C";
//  - an unnamed expression of the main SELECT is named by its text ("COUNT(*)");
//  - ORDER BY puts empty values (NULL) first going up and last going down, as SQLite;
//  - LIKE compares without regard to case, as SQLite's does: ILIKE; and as SQLite's, it
//    has no escape character but the one an ESCAPE names (ESCAPE '' else);
//  - X'hex' (a blob) becomes bytea's hex input;
//  - in a table's definition MONEY becomes double precision and BOOLEAN smallint, as
//    the catalogue's own numbers and flags are on the server;
//  - IFNULL, INSTR become COALESCE, STRPOS; REAL and BLOB in a cast or a column
//    definition become double precision and bytea;
//  - TRUE and FALSE are 1 and 0, as in SQLite (a flag is 0 or 1 on the server too);
//  - BEGIN DEFERRED / IMMEDIATE / EXCLUSIVE becomes BEGIN;
//  - a table's key declared INTEGER PRIMARY KEY AUTOINCREMENT becomes an identity column.
// Strings, quoted names and comments are never touched.
QString serverSql(const QString& sqliteSql, QStringList* parameterNames = nullptr);

// The catalogue table's field that stands for "rowid" on the server: its single integer
// key (an identity column there); empty for a table without one (it has a "rowid" column).
QString serverRowidField(const QString& table);

} // namespace tekavo
