/*
 * Holds the tables that tie the editors' drop-down boxes and list fields to lookup tables, and
 * gives them out by item type. Constant rows of plain C strings are filtered by type and converted
 * to Qt strings on each call, in table order. The layouts take their labels and columns from these
 * results. A separate function gives the order in which an item's lookup names are resolved, and
 * one naming rule supplies the name column to both bindings and steps.
 */
#include "editors/core/lookupbindings.h"

namespace tekavo {

namespace {

// One drop-down box with its button. The rows are brace-initialised by position, so a field added
// or moved here shifts the meaning of every row.
struct L
{
    int type;
    // Label and caption may differ in one row: type 4 shows "Rendezte" beside the box but
    // "Rendező" as the caption. Both hold accented letters and are read as UTF-8, the other texts
    // as Latin-1.
    const char* label;
    const char* table;
    // Belongs to the lookup table, not to the item type, so types can use the same value:
    // publishers have scope 3 for types 3, 5 and 7, and scope 4 for types 4, 6 and 8.
    int scope;
    // Unique only within one type. The layouts search for it by exact text, so renaming a box
    // means changing both places.
    const char* combo;
    const char* button;
    const char* caption;
    // Names a control of the same editor. For the series of types 1 and 9 it is the button of the
    // next row, "btnTargykor"; for the shelf of type 8 it is the purchase-date box.
    const char* focusAfter;
    // True in exactly the three rows that name a control in focusAfter.
    bool alsoOnCancel;
};

// Every single lookup of the nine editors.
const L Lookups[] = {
    {1, "Polc", "polc", -1, "DBComboBox1", "BitBtn5", "Polc", "", false},
    {1, "Kiadó", "kiado", 1, "DBComboBox2", "btnKiado", "Kiadó", "", false},
    {1, "Sorozat", "sorozat", -1, "DBComboBox3", "BitBtn3", "Sorozat", "btnTargykor", true},
    {1, "Tárgykör", "targykor", 1, "DBComboBox4", "btnTargykor", "Tárgykör", "", false},
    {1, "Műfaj", "mufaj", 1, "DBComboBox5", "btnMufaj", "Műfaj", "", false},
    {1, "Nyelv", "prgtipus", 121, "DBComboBox7", "BitBtn4", "Nyelv", "", false},
    {2, "Polc", "polc", -1, "DBComboBox1", "BitBtn3", "Polc", "", false},
    {2, "Kiadó (software fejlesztő)", "kiado", 2, "DBComboBox2", "btnKiado", "Kiadó", "", false},
    {2, "Típus", "prgtipus", 1, "DBComboBox3", "btnMufaj", "Program típus", "", false},
    {3, "Polc", "polc", -1, "DBComboBox1", "BitBtn3", "Polc", "", false},
    {3, "Műfaj", "mufaj", 3, "DBComboBox5", "btnMufaj", "Műfaj", "", false},
    {3, "Kiadó", "kiado", 3, "DBComboBox2", "btnKiado", "Kiadó", "", false},
    {4, "Polc", "polc", -1, "DBComboBox1", "BitBtn1", "Polc", "", false},
    {4, "Rendezte", "kiado", 4, "DBComboBox2", "btnKiado", "Rendező", "", false},
    {4, "Műfaj", "mufaj", 4, "DBComboBox4", "btnMufaj", "Műfaj", "", false},
    {4, "Nyelvi típus", "prgtipus", 21, "DBComboBox5", "BitBtn2", "Nyelvi típus", "", false},
    {5, "Polc", "polc", -1, "DBComboBox1", "BitBtn3", "Polc", "", false},
    {5, "Műfaj", "mufaj", 3, "DBComboBox5", "btnMufaj", "Műfaj", "", false},
    {5, "Kiadó", "kiado", 3, "DBComboBox2", "btnKiado", "Kiadó", "", false},
    {5, "Minőség", "minoseg", 3, "DBComboBox3", "btnMinoseg", "Minőség", "", false},
    {6, "Polc", "polc", -1, "DBComboBox1", "BitBtn3", "Polc", "", false},
    {6, "Rendezte", "kiado", 4, "DBComboBox6", "btnKiado", "Rendező", "", false},
    {6, "Minőség", "minoseg", 6, "DBComboBox2", "btnMinoseg", "Minőség", "", false},
    {6, "Műfaj", "mufaj", 4, "DBComboBox3", "btnMufaj", "Műfaj", "", false},
    {6, "Nyelv", "prgtipus", 21, "DBComboBox4", "BitBtn1", "Nyelvi típus", "", false},
    {7, "Polc", "polc", -1, "DBComboBox1", "BitBtn3", "Polc", "", false},
    {7, "Kiadó", "kiado", 3, "DBComboBox2", "btnKiado", "Kiadó", "", false},
    {7, "Műfaj", "mufaj", 3, "DBComboBox5", "btnMufaj", "Műfaj", "", false},
    {7, "Minőség", "minoseg", 3, "DBComboBox3", "btnMinoseg", "Minőség", "", false},
    {8, "Polc", "polc", -1, "DBComboBox1", "BitBtn2", "Polc", "DateTimePicker1", true},
    {8, "Rendezte", "kiado", 4, "DBComboBox2", "btnKiado", "Rendező", "", false},
    {8, "Műfaj", "mufaj", 4, "DBComboBox3", "btnMufaj", "Műfaj", "", false},
    {8, "Nyelvi típus", "prgtipus", 21, "DBComboBox4", "BitBtn1", "Nyelvi típus", "", false},
    {9, "Polc", "polc", -1, "DBComboBox1", "BitBtn5", "Polc", "", false},
    {9, "Kiadó", "kiado", 1, "DBComboBox2", "btnKiado", "Kiadó", "", false},
    {9, "Sorozat", "sorozat", -1, "DBComboBox3", "BitBtn3", "Sorozat", "btnTargykor", true},
    {9, "Típus", "targykor", 99, "DBComboBox4", "btnTargykor", "Típus", "", false},
    {9, "Műfaj", "mufaj", 99, "DBComboBox5", "btnMufaj", "Műfaj", "", false},
    {9, "Nyelv", "prgtipus", 121, "DBComboBox7", "BitBtn4", "Nyelv", "", false},
};

// One list field with its add and clear buttons. Unlike a drop-down box it is bound straight to a
// text column of the item, so it has no lookup table name.
struct Li
{
    int type;
    const char* label;
    // The key by which the layouts find the row, so a type must not list the same column twice.
    // The label varies with the type: szerzo is "Előadó" for type 3 and "Főszereplők" for type 4.
    const char* column;
    int scope;
    const char* caption;
    const char* add;
    const char* clear;
    // Where it names a text box, that box is the title: "DBEdit3" for type 4 and "DBEdit13" for
    // type 9. These names must match the ones the layouts give.
    const char* addFocus;
    const char* clearFocus;
};

// Type 2 has no row, so listBindings(2) is empty. Scope follows the content here too: the subtitle
// lists of types 4, 6 and 8 all use 33.
const Li Lists[] = {
    {1, "Szerző(k)", "szerzo", 1, "Szerző", "btnSzerzo", "btnSzerzoTorol", "", "btnSzerzo"},
    {3, "Előadó", "szerzo", 3, "Előadó", "btnSzerzo", "btnSzerzoTorol", "", "btnSzerzo"},
    {4, "Főszereplők", "szerzo", 4, "Szereplők", "btnSzerzo", "btnSzerzoTorol", "DBEdit3", "btnSzerzo"},
    {4, "Feliratok", "szoveg", 33, "Nyelvek", "BitBtn4", "BitBtn3", "", ""},
    {5, "Előadó", "szerzo", 3, "Előadó", "btnSzerzo", "btnSzerzoTorol", "", "btnSzerzo"},
    {6, "Főszereplők", "szerzo", 4, "Szereplők", "btnSzerzo", "btnSzerzoTorol", "", ""},
    {6, "Feliratok", "szoveg", 33, "Nyelvek", "BitBtn4", "BitBtn2", "", ""},
    {7, "Előadó", "szerzo", 3, "Előadó", "btnSzerzo", "btnSzerzoTorol", "", ""},
    {8, "Főszereplők", "szerzo", 4, "Szereplők", "btnSzerzo", "btnSzerzoTorol", "", ""},
    {8, "Feliratok", "szoveg", 33, "Nyelvek", "BitBtn4", "BitBtn3", "", ""},
    {9, "Szerző(k)", "szerzo", 99, "Szerző", "btnSzerzo", "btnSzerzoTorol", "", "btnSzerzo"},
    {9, "Szerkesztő(k)", "szerkeszto", 99, "Szerkesztő", "BitBtn2", "BitBtn1", "DBEdit13", "BitBtn2"},
    {9, "Hangszerek", "szoveg", 98, "Hangszerek", "BitBtn6", "BitBtn7", "", ""},
};

// Short form of a step, so that the orders below can be written as plain pairs.
struct R
{
    const char* table;
    int scope;
};

// Keeps the order of the pairs, which is the order the caller receives.
QList<ResolveStep> steps(std::initializer_list<R> list)
{
    QList<ResolveStep> out;
    for (const R& r : list)
        out << ResolveStep{QString::fromLatin1(r.table), r.scope};
    return out;
}

} // namespace

// "kiado" gives "kiado_nev", but szakjel keeps its name in a column called like the table itself.
// Both nameColumn() methods go through here, so an exception added once holds for drop-down boxes
// and resolving alike.
QString lookupNameColumn(const QString& table)
{
    if (table == QLatin1String("szakjel"))
        return table;
    return table + QStringLiteral("_nev");
}

QString LookupBinding::nameColumn() const
{
    return lookupNameColumn(table);
}

QString ResolveStep::nameColumn() const
{
    return lookupNameColumn(table);
}

// Builds a new list on each call, in table order. A type without rows gives an empty list, not an
// error.
QList<LookupBinding> lookupBindings(int type)
{
    QList<LookupBinding> out;
    for (const L& l : Lookups)
        if (l.type == type)
            out << LookupBinding{l.type,
                                 QString::fromUtf8(l.label),
                                 QString::fromLatin1(l.table),
                                 l.scope,
                                 QString::fromLatin1(l.combo),
                                 QString::fromLatin1(l.button),
                                 QString::fromUtf8(l.caption),
                                 QString::fromLatin1(l.focusAfter),
                                 l.alsoOnCancel};
    return out;
}

QList<ListBinding> listBindings(int type)
{
    // The last value of each binding is worked out from the type instead of being stored in the
    // table: it is true for both lists of type 6 and false for the others.
    QList<ListBinding> out;
    for (const Li& l : Lists)
        if (l.type == type)
            out << ListBinding{l.type,
                               QString::fromUtf8(l.label),
                               QString::fromLatin1(l.column),
                               l.scope,
                               QString::fromUtf8(l.caption),
                               QString::fromLatin1(l.add),
                               QString::fromLatin1(l.clear),
                               QString::fromLatin1(l.addFocus),
                               QString::fromLatin1(l.clearFocus),
                               type == 6};
    return out;
}

// Every table and scope pair that a type has among its drop-down boxes appears in its steps too,
// so a new box needs an entry in both places. The reverse does not hold: some steps have no box.
// The shelf comes first for all nine types.
QList<ResolveStep> resolveOrder(int type)
{
    switch (type) {
    // szakjel has a step here and for type 9, but no drop-down box in either editor.
    case 1:
        return steps({{"polc", -1},
                      {"szakjel", -1},
                      {"kiado", 1},
                      {"sorozat", -1},
                      {"targykor", 1},
                      {"mufaj", 1},
                      {"prgtipus", 121}});
    case 2:
        return steps({{"polc", -1}, {"kiado", 2}, {"prgtipus", 1}});
    case 3:
        return steps({{"polc", -1}, {"kiado", 3}, {"mufaj", 3}});
    // The minoseg step has no box in this editor; the other four steps match its drop-down boxes.
    case 4:
        return steps({{"polc", -1}, {"kiado", 4}, {"minoseg", 4}, {"mufaj", 4}, {"prgtipus", 21}});
    case 5:
        return steps({{"polc", -1}, {"kiado", 3}, {"mufaj", 3}, {"minoseg", 3}});
    // Quality uses scope 6 here, unlike the 3 of types 5 and 7. The closing targykor step has no
    // box of its own.
    case 6:
        return steps(
            {{"polc", -1}, {"kiado", 4}, {"minoseg", 6}, {"mufaj", 4}, {"prgtipus", 21}, {"targykor", 33}});
    case 7:
        return steps({{"polc", -1}, {"kiado", 3}, {"mufaj", 3}, {"minoseg", 3}});
    case 8:
        return steps({{"polc", -1}, {"kiado", 4}, {"mufaj", 4}, {"prgtipus", 21}});
    // Publisher and language use the same scopes as for books, 1 and 121, while subject and genre
    // have 99 instead of 1.
    case 9:
        return steps({{"polc", -1},
                      {"szakjel", -1},
                      {"kiado", 1},
                      {"sorozat", -1},
                      {"targykor", 99},
                      {"mufaj", 99},
                      {"prgtipus", 121}});
    // An unknown type resolves nothing, whereas editorLayout() clamps it to the nearest known one.
    default:
        return {};
    }
}

} // namespace tekavo
