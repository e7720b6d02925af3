/*
 * Builds the nine editor windows' first tabs as plain data. Small helpers turn a label, column and
 * width into one cell; combo and list cells take label and column from the binding tables, so
 * those texts are kept in one place. One builder per item type starts from the shared window data,
 * sets its exceptions and lists its rows from top to bottom. The finished layouts are built
 * together on first use and handed out by type number.
 */
#include "editors/core/editorlayouts.h"

#include "editors/core/lookupbindings.h"

#include <array>

namespace tekavo {

namespace {

using K = EditorCell::Kind;

// Labels are read as UTF-8 for their accented letters, columns and names as Latin-1. Without a
// name the box is called after its column: text("Hossz", "hossz", 121) becomes "edt_hossz".
EditorCell text(const char* label, const char* column, int width, bool capitals = false,
                const char* name = nullptr)
{
    return EditorCell{K::Text,
                      QString::fromUtf8(label),
                      QString::fromLatin1(column),
                      name ? QString::fromLatin1(name) : QStringLiteral("edt_") + QString::fromLatin1(column),
                      width,
                      capitals};
}

// The first box of every editor: the serial number.
EditorCell serial(int width, bool capitals = false)
{
    return text("Azonosító", "sorszam", width, capitals, "DBEdit1");
}

// Box names repeat between the editors, so the type must be that of the layout being built:
// "DBComboBox5" is Műfaj for type 1 but Nyelvi típus for type 4. The cell is bound to the name
// column of the looked-up table, so combo(1, "DBComboBox2", 289) gets the label "Kiadó" and the
// column "kiado_nev".
EditorCell combo(int type, const char* name, int width)
{
    const QString n = QString::fromLatin1(name);
    for (const LookupBinding& b : lookupBindings(type))
        if (b.combo == n)
            return EditorCell{K::Combo, b.label, b.nameColumn(), n, width};
    // A name without a binding stops a debug build here; with assertions off the result is an
    // empty Text cell of width 0.
    Q_ASSERT_X(false, "combo", name);
    return {};
}

// Searches by column, not by box name, because the list bindings hold no text box name. The column
// is unique within a type: type 9 has szerzo, szerkeszto and szoveg.
EditorCell list(int type, const char* column, const char* name, int width)
{
    const QString c = QString::fromLatin1(column);
    for (const ListBinding& b : listBindings(type))
        if (b.column == c)
            return EditorCell{K::List, b.label, c, QString::fromLatin1(name), width};
    Q_ASSERT_X(false, "list", column);
    return {};
}

EditorCell date(int width)
{
    return EditorCell{K::Date, QStringLiteral("Beszerzés"), QStringLiteral("dat_beszerzes"),
                      QStringLiteral("DateTimePicker1"), width};
}

// The rows stay empty for the builder to fill, and the flags keep their defaults until it sets
// them. Of the "Polcon" cell only the width differs per editor; its label, column and name come
// from the struct.
EditorLayout base(int type, const char* window, const char* caption, const char* second, QSize size,
                  int polconWidth)
{
    EditorLayout l;
    l.type = type;
    l.windowName = QString::fromLatin1(window);
    l.caption = QString::fromUtf8(caption);
    l.secondTab = QString::fromUtf8(second);
    l.clientSize = size;
    l.polcon.width = polconWidth;
    return l;
}

EditorLayout book()
{
    EditorLayout l = base(1, "frm_Szerk_Konyv", "Könyv adatainak szerkesztése", "Tartalom", {654, 459}, 101);
    // The ISBN button is the one cell here without label, column or width, so code that walks the
    // rows must not expect a column in each cell.
    l.rows = {
        {serial(101), text("ISBN", "isbn", 225, true, "DBEdit4"),
         EditorCell{K::Isbn, QString(), QString(), QStringLiteral("BitBtn7"), 0}},
        {list(1, "szerzo", "DBEdit2", 369)},
        {text("Cím", "cim", 281, false, "DBEdit13"), combo(1, "DBComboBox1", 121), date(121)},
        {combo(1, "DBComboBox2", 289), combo(1, "DBComboBox3", 205)},
        {combo(1, "DBComboBox4", 289), combo(1, "DBComboBox5", 205)},
        {text("Kiadás (év)", "kiadas", 109), text("Kötetszám", "kotetszam", 81),
         text("Terjedelem", "hossz", 69), text("Ár", "ar", 89), combo(1, "DBComboBox7", 161)},
    };
    return l;
}

EditorLayout program()
{
    EditorLayout l =
        base(2, "frm_Szerk_Program", "Program CD adatainak szerkesztése", "Megjegyzés", {571, 414}, 89);
    // The other eight layouts leave this flag off. This type also has no list cell, and the list
    // bindings hold no row for it.
    l.polconEditable = true;
    l.rows = {
        {serial(105), combo(2, "DBComboBox1", 93), date(121)},
        {text("Program neve", "cim", 365)},
        {combo(2, "DBComboBox2", 205), text("Kiadás", "kiadas", 117)},
        {combo(2, "DBComboBox3", 221), text("CD/DVD-k száma", "kotetszam", 117),
         text("Méret (Mb)", "hossz", 117)},
        {text("Program azonosító (key)", "prgkod", 385), text("Ár", "ar", 117)},
    };
    return l;
}

EditorLayout musicCd()
{
    EditorLayout l =
        base(3, "frm_Szerk_CDZene", "Zenei CD adatainak szerkesztése", "Megjegyzés", {668, 398}, 97);
    // The box numbers do not follow the reading order: DBComboBox5 (Műfaj) stands a row above
    // DBComboBox2 (Kiadó). The order of these rows decides the place, not the number in the name.
    l.rows = {
        {serial(93), combo(3, "DBComboBox1", 129), date(149)},
        {list(3, "szerzo", "DBEdit2", 357)},
        {text("Album", "cim", 425)},
        {combo(3, "DBComboBox5", 297), text("CD-k száma", "kotetszam", 101), text("Hossz", "hossz", 121)},
        {combo(3, "DBComboBox2", 293), text("Kiadás", "kiadas", 101), text("Ár", "ar", 121)},
    };
    return l;
}

EditorLayout videoCd()
{
    EditorLayout l =
        base(4, "frm_Szerk_CDVideo", "Video CD adatainak szerkesztése", "Tartalom", {624, 401}, 153);
    l.buttonsInTabOrder = true;
    // Set for this type alone; the tab order flag above it is shared with the vinyl editor.
    l.listOnTartalom = true;
    l.rows = {
        {serial(117), combo(4, "DBComboBox1", 105), date(153)},
        {text("Film címe", "cim", 209, false, "DBEdit3"), combo(4, "DBComboBox2", 169)},
        {list(4, "szerzo", "DBEdit2", 357)},
        {text("Kiadás", "kiadas", 89), text("CD-k száma", "kotetszam", 101), text("Hossz", "hossz", 89),
         combo(4, "DBComboBox4", 229)},
        {combo(4, "DBComboBox5", 161), list(4, "szoveg", "DBEdit12", 297)},
    };
    return l;
}

EditorLayout vinyl()
{
    EditorLayout l =
        base(5, "frm_Szerk_Bakelit", "Hanglemez adatainak szerkesztése", "Megjegyzés", {618, 401}, 129);
    l.buttonsInTabOrder = true;
    // All three lookups below the first row use scope 3 in the binding table, the value of the
    // music CD's genres and publishers.
    l.rows = {
        {serial(101), combo(5, "DBComboBox1", 121), date(129)},
        {list(5, "szerzo", "DBEdit2", 333)},
        {text("Album", "cim", 401)},
        {combo(5, "DBComboBox5", 161), combo(5, "DBComboBox2", 161), text("Kiadás", "kiadas", 137)},
        {combo(5, "DBComboBox3", 161), text("Lemezek száma", "kotetszam", 109), text("Hossz", "hossz", 109),
         text("Ár", "ar", 113)},
    };
    return l;
}

EditorLayout vhs()
{
    EditorLayout l =
        base(6, "frm_Szerk_VHS", "Videokazetta adatainak szerkesztése", "Tartalom", {605, 488}, 133);
    // Must equal the name of a cell in the rows below. Here it is the "Feliratok" list box, which
    // stands in the sixth row but comes after the counter, length and price boxes of the seventh
    // in tab order.
    l.lastInTabOrder = QStringLiteral("DBEdit13");
    l.rows = {
        {serial(101, true), combo(6, "DBComboBox1", 121), date(133)},
        {list(6, "szerzo", "DBEdit2", 337)},
        {text("Film címe", "cim", 405)},
        {combo(6, "DBComboBox6", 401), text("Kiadás", "kiadas", 101)},
        {combo(6, "DBComboBox2", 233), combo(6, "DBComboBox3", 233)},
        {combo(6, "DBComboBox4", 233), list(6, "szoveg", "DBEdit13", 205)},
        {text("Számláló", "kotetszam", 77), text("Hossz", "hossz", 77), text("Ár", "ar", 101)},
    };
    return l;
}

EditorLayout cassette()
{
    EditorLayout l =
        base(7, "frm_Szerk_Hang", "Hangkazetta adatainak szerkesztése", "Megjegyzés", {601, 295}, 93);
    // The three boxes of the first row take 121 + 125 + 121 = 367 of the window's 601, and the
    // check box of width 93 joins them there instead of standing at the top right.
    l.polconInFirstRow = true;
    l.rows = {
        {serial(121, true), combo(7, "DBComboBox1", 125), date(121)},
        {list(7, "szerzo", "DBEdit2", 273), text("Album", "cim", 217)},
        {combo(7, "DBComboBox2", 221), text("Kiadás", "kiadas", 101), combo(7, "DBComboBox5", 161)},
        {combo(7, "DBComboBox3", 161), text("Számláló", "kotetszam", 85), text("Hossz", "hossz", 85)},
    };
    return l;
}

EditorLayout dvd()
{
    EditorLayout l = base(8, "frm_Szerk_DVD", "DVD adatainak szerkesztése", "Tartalom", {599, 464}, 109);
    // "DBEdit13" is the subtitles list here but the title box in the book and sheet music editors,
    // so a box name identifies a control only together with its window.
    l.rows = {
        {serial(117, true), combo(8, "DBComboBox1", 121), date(109)},
        {text("Film címe", "cim", 397)},
        {list(8, "szerzo", "DBEdit2", 333)},
        {combo(8, "DBComboBox2", 181), combo(8, "DBComboBox3", 181), text("Kiadás", "kiadas", 93)},
        {text("DVD-k száma", "kotetszam", 85), text("Hossz", "hossz", 85), combo(8, "DBComboBox4", 221),
         text("Ár", "ar", 93)},
        {list(8, "szoveg", "DBEdit13", 373)},
    };
    return l;
}

EditorLayout sheetMusic()
{
    EditorLayout l =
        base(9, "frm_Szerk_Kotta", "Kotta adatainak szerkesztése", "Megjegyzés", {672, 514}, 145);
    // The one layout with three lists: authors, editors and instruments. Each is found by its own
    // column, so the column passed to list() must match the binding table exactly.
    l.rows = {
        {serial(93, true), combo(9, "DBComboBox1", 177), date(145)},
        {list(9, "szerzo", "DBEdit2", 397)},
        {list(9, "szerkeszto", "DBEdit15", 397)},
        {text("Cím", "cim", 389, false, "DBEdit13"), text("ISBN", "isbn", 209, true, "DBEdit12")},
        {text("Alcím", "alcim", 221, false, "DBEdit3"), list(9, "szoveg", "DBEdit4", 309)},
        {combo(9, "DBComboBox2", 221), combo(9, "DBComboBox3", 229)},
        {combo(9, "DBComboBox4", 221), combo(9, "DBComboBox5", 229)},
        {text("Kiadás (év)", "kiadas", 73), text("Kötetszám", "kotetszam", 77),
         text("Terjedelem", "hossz", 93), text("Ár", "ar", 89), combo(9, "DBComboBox7", 133)},
    };
    return l;
}

} // namespace

// Types outside 1..9 are clamped instead of refused: 0 gives the book layout and 12 the sheet
// music layout. The reference stays valid until the program ends, since the array is static.
const EditorLayout& editorLayout(int type)
{
    // The position is the type minus one, so the builders must stand in type order: type 4 reads
    // index 3, videoCd(). A new type needs its builder here, the array size and the upper bound of
    // the clamp changed together.
    static const std::array<EditorLayout, 9> layouts = {book(), program(),  musicCd(), videoCd(),   vinyl(),
                                                        vhs(),  cassette(), dvd(),     sheetMusic()};
    return layouts.at(size_t(std::clamp(type, 1, 9) - 1));
}

} // namespace tekavo
