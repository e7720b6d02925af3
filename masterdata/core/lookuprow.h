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
    int users = 0; // with WriteOutcome::InUse: the items that use the row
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
    Changed, // the row's name is no longer the one that was read
    InUse    // items use the row, and they would lose their place without it
};
// Renames the row, in one transaction, only when it is still stored with the name that was
// read (`seen`); otherwise nothing is written and `stored` tells what is there now.
WriteOutcome RenameRow(Store& store, const QString& table, int key, const QVariant& seen, const QString& name,
                       StoredRow* stored = nullptr);

// Deletes the row, in one transaction, only when it is still stored with the name that was
// shown (`seen`); otherwise nothing is deleted and `stored` tells what is there now.
// An item type (`tipus`) that items have is never deleted: every view shows items by
// their type, so they would all vanish from sight (InUse, `stored->users` the items).
// Other rows go even when items name them: the items keep their copy of the name.
WriteOutcome DeleteRow(Store& store, const QString& table, int key, const QVariant& seen,
                       StoredRow* stored = nullptr);

// The message for a row that DeleteRow kept because items use it.
QString InUseText(const QString& table, const StoredRow& stored);

} // namespace lookup
} // namespace tekavo
