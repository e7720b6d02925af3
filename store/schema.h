#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tekavo {

// Field types as the catalogue's statements write them.
enum class FieldType
{
    AutoInc,
    Int,
    Char,
    Float,
    Date,
    Boolean,
    Blob,
    Memo,
    Unknown
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Int;
    int size = 0; // width of CHAR(n); 0 otherwise
};

struct IndexDef
{
    QString name; // "idx_" + field
    QString field;
};

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
    QStringList primaryKey;  // field names, in order
    QList<IndexDef> indexes; // secondary indexes, in order of creation

    const FieldDef* field(const QString& fieldName) const;
};

// The one description of the catalogue's tables.
const QList<TableDef>& catalogueSchema();
const TableDef* schemaTable(const QString& name);

// Type text as the catalogue's statements write it: "AUTOINC", "INT", "CHAR(75)", ...
QString fieldTypeText(const FieldDef& f);
// Parses a declared type ("CHAR(15)", "INTEGER", "memo", ...) into type and width.
FieldDef parseDeclaredType(const QString& name, const QString& declared);

// "CREATE TABLE" statement in the catalogue's own dialect (to be translated by the store).
QString createTableStatement(const TableDef& t);

// SQLite keeps index names per database, the catalogue per table
// ("idx_kiado_nev" exists on both kiado and konyv): the stored name is prefixed.
inline QString physicalIndexName(const QString& table, const QString& index)
{
    return table + QLatin1Char('_') + index;
}

// Name of the database file inside a database folder.
inline QString catalogueFileName()
{
    return QStringLiteral("tekavo.db");
}

} // namespace tekavo
