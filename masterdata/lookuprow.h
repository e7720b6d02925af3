#pragma once

#include <QString>
#include <QVariant>

namespace tekavo {

class Store;

namespace lookup {

// What the name box of the row editor inserts for a typed text: while the box is
// empty a typed letter a-z becomes its capital; anything else is taken as typed.
QString TypedText(const QString& boxText, const QString& typed);

// A lookup row as stored at one moment.
struct StoredRow
{
    bool exists = false;
    QVariant name; // null when the name is empty in the store's sense
};
StoredRow ReadRow(Store& store, const QString& table, int key);

// Adds a row with the name and, with a scope column, the scope value; returns its key.
// The name is kept as given (an empty name and a repeated name are rows like any other),
// cut to the column's width.
int AddRow(Store& store, const QString& table, const QString& scopeColumn, int scopeValue,
           const QString& name);

enum class WriteOutcome
{
    Saved,
    Deleted, // the row is no longer there
    Changed  // the row's name is no longer the one that was read
};
// Renames the row, in one transaction, only when it is still stored with the name that was
// read (`seen`); otherwise nothing is written and `stored` tells what is there now.
WriteOutcome RenameRow(Store& store, const QString& table, int key, const QVariant& seen, const QString& name,
                       StoredRow* stored = nullptr);

// Deletes the row, in one transaction, only when it is still stored with the name that was
// shown (`seen`); otherwise nothing is deleted and `stored` tells what is there now.
WriteOutcome DeleteRow(Store& store, const QString& table, int key, const QVariant& seen,
                       StoredRow* stored = nullptr);

} // namespace lookup
} // namespace tekavo
