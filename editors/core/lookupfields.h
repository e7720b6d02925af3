#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tekavo {

class Store;
class Table;

// The lines of a lookup drop-down box: one empty line, then the names of the table's
// rows (only those of the scope when scope >= 0) in primary-key order; empty names are
// left out, duplicates stay. Throws StoreError.
QStringList FillLookupList(Store& store, const QString& table, const QString& nameColumn, int scope);

// Turns the lookup name text of the item row (the current row of tbl, in insert or edit
// state) into a key: the first row of the table (within the scope) whose name equals
// the text without regard to case gets its key and its name (with its own capitals)
// copied into the item; without such a row one is added with the text (and the scope).
// An empty or missing text finds a row with an empty or missing name.
// The text is cut to the width of the lookup's name column first, so that what is
// added is found again. Throws StoreError.
struct LookupResolution
{
    QVariant key;
    QString name;       // as stored (the found row's own capitals), or the text added
    bool added = false; // a new row was added for the text
};
// The same rule for a name text without an item row: the key and the name that the item
// gets. Throws StoreError.
LookupResolution ResolveLookupName(Store& store, const QString& table, const QString& keyColumn, int scope,
                                   const QString& nameColumn, const QString& text);
void ResolveLookupText(Store& store, Table& tbl, const QString& table, const QString& keyColumn, int scope,
                       const QString& nameColumn);

// The width of a lookup table's name column (0: unlimited).
int LookupNameWidth(Store& store, const QString& table, const QString& nameColumn);

// Every lookup column of the item type's editor, in its order.
void ResolveItemLookups(Store& store, Table& tbl, int type);

// A list field after a name was picked: the name alone when the list is empty,
// otherwise the list, ", " and the name; cut to `width` characters.
QString AppendListName(const QString& list, const QString& name, int width = 255);

} // namespace tekavo
