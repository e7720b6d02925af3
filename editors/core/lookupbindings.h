#pragma once

#include <QList>
#include <QString>

namespace tekavo {

// A single lookup field of an editor: a drop-down box bound to the item's name
// column, a picker button, the lookup table and its scope (-1: none).
struct LookupBinding
{
    int type;               // item type 1..9
    QString label;          // the field's label
    QString table;          // lookup table; key column = table, name column = table + "_nev"
    int scope;              // scope code in the table's tip column, -1 without scope
    QString combo;          // the drop-down box's name
    QString button;         // the picker button's name
    QString caption;        // the picker's caption
    QString focusAfter;     // control that gets the focus after an accepted pick
    bool focusAlsoOnCancel; // ... and after a cancelled one too

    QString keyColumn() const { return table; }
    QString nameColumn() const;
};

// A list field: names picked from szerzo under a scope, joined with ", " into one text column.
struct ListBinding
{
    int type;
    QString label;
    QString column; // szerzo, szerkeszto or szoveg
    int scope;
    QString caption;
    QString addButton;
    QString clearButton;
    QString addFocusAfter;   // after an accepted add
    QString clearFocusAfter; // after a clear
    bool skipEmptyName;      // a picked row with an empty name adds nothing (VHS)
};

// One step of the resolve on "OK": a lookup table and its scope.
struct ResolveStep
{
    QString table;
    int scope;

    QString keyColumn() const { return table; }
    QString nameColumn() const;
};

// The width of every list column.
constexpr int ListColumnWidth = 255;

QList<LookupBinding> lookupBindings(int type);
QList<ListBinding> listBindings(int type);
// Every lookup column of the type's editor in the order it is resolved, those the
// editor does not show included.
QList<ResolveStep> resolveOrder(int type);
// The name column of a lookup table: table + "_nev"; szakjel is keyed by its own text.
QString lookupNameColumn(const QString& table);

} // namespace tekavo
