#pragma once

#include <QString>
#include <QStringList>

namespace tekavo {

// The statements of a script that are run: cut where SQLite sees a statement end
// (a ";" outside strings and comments); text after the last ";" is not run.
QStringList ScriptStatements(const QString& text);

// How an SQL file is stored: in code page 1250 (the program's own files), or in UTF-8
// (the usual text files of the system), with or without a byte-order mark.
enum class SqlFileEncoding
{
    Cp1250,
    Utf8,
    Utf8Bom
};

struct SqlFile
{
    QString text; // lines joined with LF
    SqlFileEncoding encoding = SqlFileEncoding::Cp1250;
};

// Reads an SQL file: one that starts with the UTF-8 byte-order mark or is valid UTF-8
// is read as UTF-8, any other as code page 1250. Throws StoreError.
SqlFile ReadSqlFile(const QString& path);
// Writes the text's lines, each ended by CR LF, in the encoding given; a text that code
// page 1250 cannot hold whole is written in UTF-8 instead, so that nothing typed is
// lost. Returns the encoding written. The path passes CheckOutputFile. Throws StoreError.
SqlFileEncoding WriteSqlFile(const QString& path, const QString& text, SqlFileEncoding encoding);

} // namespace tekavo
