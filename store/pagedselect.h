#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tekavo {

// A table joined to the rows of the tables before it: JOIN table ON (to = table.column).
struct PagedJoin
{
    QString table;  // "tipus"
    QString column; // its own column: "tipus"
    QString to;     // the column of an earlier table it meets, qualified: "konyv.tipus"
};

// A SELECT that the program builds itself, handed to the store in parts, so that the
// store composes its own statements from them (the count, the ordered keys, pages of
// rows by key) and never reads SQL text back. The texts are in the program's SQL
// dialect, as the rest of the program writes SQL; the condition may hold named
// parameters (":name"). Rows come in the order of the order expression and then by the
// base table's key column, ascending, so that rows of equal value always come in key order.
struct PagedSelect
{
    QString table;           // the base table
    QString alias;           // how the statement names it; the table's own name when empty
    QList<PagedJoin> joins;  // inner joins, in order
    QStringList columns;     // the select list: "konyv.*", "konyv.cim", "a + b name"
    QString condition;       // empty: every row
    QString order;           // an expression over the FROM part; empty: by the key alone
    bool descending = false; // of the order expression; the key stays ascending
    QString key;             // the base table's key column ("az")

    // The base table as the statement names it.
    QString ref() const { return alias.isEmpty() ? table : alias; }
    // "konyv JOIN tipus ON (konyv.tipus = tipus.tipus)"; `crossJoins`: each join as a
    // CROSS JOIN, which keeps SQLite from reordering the tables (the base table leads).
    QString fromPart(bool crossJoins = false) const;
    // "sorszam, konyv.az", "szerzo DESC, konyv.az"
    QString orderBy() const;
    // The whole statement, one clause a line, with the given select list (empty: its own).
    QStringList statement(const QStringList& selectList = {}) const;
};

} // namespace tekavo
