/*
 * Holds what differs between the views by item type, such as captions, titles, conditions, grid
 * columns and detail strips, and prepares the item and search queries. A type number picks the
 * entry, 0 being the search view. The setup functions give the query the select parts of a
 * ViewQuery and then its display labels, which columnTitle() later uses for grid columns without a
 * title. ViewQuery in turn takes its condition and search fields from here, so the type numbers
 * must mean the same in both.
 */
#include "catalogue/core/views.h"

#include "catalogue/core/viewquery.h"
#include "store/dataset.h"

namespace tekavo::views {

namespace {
// Indexed directly by type, so the order is fixed. A new type needs an entry here and in the two
// title tables, and the upper bound 9 raised in the functions that read them.
const char* const Captions[] = {"Kereső",  "Könyvek",   "CD-program",  "CD-zene", "CD-video",
                                "Bakelit", "VHS-video", "Hangkazetta", "DVD",     "Kotta"};
// The empty entry at 0 only keeps the index equal to the type; printTitle() starts at 1 and does
// not read it.
const char* const PrintTitles[] = {"",           "Könyvek",     "Program CD-k", "Zenei CD-k",
                                   "Video CD-k", "Hanglemezek", "VHS kazetták", "Hangkazetták",
                                   "DVD-k",      "Kották"};
const char* const HtmlTitles[] = {"",           "Könyvek",         "Programok",    "Zene CD-k",
                                  "Video CD-k", "Bakelit lemezek", "VHS kazetták", "Hangkazetták",
                                  "DVD-k",      "Kották"};

// The literals hold accented letters and are decoded as UTF-8; a Latin-1 conversion would garble a
// title such as "Könyvek".
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

GridColumn col(const char* field, const char* title, double share)
{
    return GridColumn{u(field), u(title), share};
}
} // namespace

QString tabCaption(int type)
{
    return type >= 0 && type <= 9 ? u(Captions[type]) : QString();
}

// The type is not checked against a range: 12 gives "(konyv.tipus = 12)". The always true
// condition for 0 lets ViewQuery append its word search in the same way for both kinds of view.
QString viewCondition(int type)
{
    return type == 0 ? u("(1 = 1)") : QStringLiteral("(konyv.tipus = %1)").arg(type);
}

QString printTitle(int type)
{
    return type >= 1 && type <= 9 ? u(PrintTitles[type]) : QString();
}

QString htmlTitle(int type)
{
    return type >= 1 && type <= 9 ? u(HtmlTitles[type]) : QString();
}

// The search view's select list has altipus_nev but no targykor_nev, hence the one different
// field.
QString searchFields(int type)
{
    return type == 0 ? u("szerzo;cim;altipus_nev;mufaj_nev;kiado_nev")
                     : u("szerzo;cim;targykor_nev;mufaj_nev;kiado_nev");
}

// The shares of each list add up to 1, for type 1 as 0.05 + 0.10 + 0.25 + 0.25 + 0.10 + 0.10 +
// 0.15. Keep that sum when adding or removing a column, since a share is a fraction of the
// available width. A type outside 0 to 9 gets an empty list.
QList<GridColumn> gridColumns(int type)
{
    switch (type) {
    case 1:
        return {col("sorszam", "Sorszám", 0.05),       col("isbn", "ISBN", 0.10),
                col("szerzo", "Szerző", 0.25),         col("cim", "Cím", 0.25),
                col("targykor_nev", "Tárgykör", 0.10), col("mufaj_nev", "Műfaj", 0.10),
                col("kiado_nev", "Kiadó", 0.15)};
    case 2:
        return {col("sorszam", "Sorszám", 0.10), col("prgtipus_nev", "Típus", 0.20),
                col("cim", "Program neve", 0.25), col("kiado_nev", "Kiadó", 0.25),
                col("prgkod", "Program kódja", 0.20)};
    case 3:
        // The empty title makes columnTitle() fall back to the display label from
        // setUpItemQuery(), here "Sorszám". The empty titles in the lists below work the same way.
        return {col("sorszam", "", 0.10),
                col("szerzo", "Előadó", 0.25),
                col("cim", "Album címe", 0.20),
                col("mufaj_nev", "Műfaj", 0.20),
                col("kotetszam", "CD-k száma", 0.10),
                col("hossz", "Hossz", 0.15)};
    case 4:
        return {col("sorszam", "", 0.10),
                col("cim", "Film címe", 0.25),
                col("mufaj_nev", "", 0.20),
                col("minoseg_nev", "Formátum", 0.20),
                col("kotetszam", "CD-k száma", 0.10),
                col("hossz", "", 0.15)};
    case 5:
        return {col("sorszam", "", 0.10),
                col("szerzo", "Előadó", 0.25),
                col("cim", "Album", 0.20),
                col("mufaj_nev", "", 0.20),
                col("minoseg_nev", "Minőség", 0.10),
                col("kotetszam", "Lemezek száma", 0.15)};
    case 6:
        return {col("sorszam", "", 0.10),   col("cim", "Film címe", 0.25),
                col("mufaj_nev", "", 0.25), col("minoseg_nev", "", 0.15),
                col("hossz", "", 0.15),     col("kotetszam", "Számláló", 0.10)};
    case 7:
        return {col("sorszam", "", 0.10),   col("szerzo", "Előadó", 0.25), col("cim", "Album", 0.20),
                col("mufaj_nev", "", 0.20), col("minoseg_nev", "", 0.10),  col("hossz", "", 0.15)};
    case 8:
        // The heading of a field depends on the type: kiado_nev is "Rendezte" here and "Kiadó" for
        // type 1, so one shared display label would not do.
        return {col("sorszam", "", 0.10),
                col("cim", "Film címe", 0.25),
                col("kiado_nev", "Rendezte", 0.20),
                col("mufaj_nev", "", 0.20),
                col("kotetszam", "DVD-k száma", 0.10),
                col("hossz", "", 0.15)};
    case 9:
        return {col("sorszam", "", 0.10),   col("szerzo", "Szerző", 0.25),
                col("cim", "Cím", 0.25),    col("targykor_nev", "Típus", 0.15),
                col("mufaj_nev", "", 0.15), col("kiado_nev", "Kiadó", 0.10)};
    case 0:
        // The fields must be in the search view's select list in ViewQuery::columns(), which names
        // its columns one by one instead of taking konyv.*.
        return {col("szerzo", "Szerző / Előadó", 0.20), col("cim", "Cím", 0.20),
                col("kiado_nev", "Kiadó", 0.10),        col("mufaj_nev", "Műfaj", 0.10),
                col("altipus_nev", "Típus", 0.10),      col("tartalom", "Tartalom", 0.30)};
    default:
        return {};
    }
}

// polconstr is not a stored column: a dataset has it only after addPolconstr(). A type outside 0
// to 9 gets an empty list.
QList<DetailLabel> detailLabels(int type)
{
    auto d = [](const char* l, const char* f) { return DetailLabel{u(l), u(f)}; };
    switch (type) {
    case 1:
        return {d("Kiadó", "kiado_nev"), d("Polcon", "polconstr"), d("Sorozat", "sorozat_nev"),
                d("ISBN", "isbn"),       d("Polc", "polc_nev"),    d("Kölcsönadva", "kolcsonadva")};
    case 2:
    case 3:
    case 5:
    case 7:
        return {d("Kiadó", "kiado_nev"), d("Kiadás", "kiadas"), d("Polcon", "polconstr"),
                d("Kölcsönadva", "kolcsonadva")};
    case 4:
        // Here szerzo is labelled as the leading actor and kiado_nev as the director. Type 6 shows
        // the same fields in another order with its own wording.
        return {d("Főszereplő", "szerzo"), d("Rendezte", "kiado_nev"), d("Polcon", "polconstr"),
                d("Kölcsönadva", "kolcsonadva")};
    case 6:
        return {d("Rendező", "kiado_nev"), d("Főszereplők", "szerzo"), d("Polcon", "polconstr"),
                d("Kölcsönadva", "kolcsonadva")};
    case 8:
        return {d("Rendező", "kiado_nev"), d("Kiadás", "kiadas"), d("Polcon", "polconstr"),
                d("Kölcsönadva", "kolcsonadva")};
    case 9:
        return {d("Kiadó", "kiado_nev"), d("Kiadás", "kiadas"), d("Sorozat", "sorozat_nev"),
                d("Kölcsönadva", "kolcsonadva")};
    case 0:
        return {d("Rendező", "kiado_nev"), d("Kiadás", "kiadas"), d("Polcon", "polconstr"),
                d("Kölcsönadva", "kolcsonadva")};
    default:
        return {};
    }
}

// The hook computes the text from the row it is handed, not from the dataset's current row. A null
// polcon reads as "Nem", because toBool() of a null variant is false.
void addPolconstr(Dataset& d)
{
    d.addCalculatedField(u("polconstr"), FieldType::Char, 10);
    d.setCalcHook([](const Dataset& ds, Dataset::Row& row) {
        ds.setRowValue(row, u("polconstr"), ds.rowValue(row, u("polcon")).toBool() ? u("Igen") : u("Nem"));
    });
}

void setUpItemQuery(Query& qry)
{
    // Type 1 serves as the starting point for every item type: their select lists and joins are
    // the same and only the condition differs, so the labels below stay valid when another type's
    // view is put in.
    qry.setSelect(ViewQuery(1).select());
    // Pairs of field name and label. These labels are also the headings of grid columns whose
    // title is empty, so a changed text here shows up in the grids of several types.
    static const char* const labels[][2] = {{"az", "Id"},
                                            {"tipus", "Médiatípus"},
                                            {"szerzo", "Szerző"},
                                            {"cim", "Cím"},
                                            {"kiadas", "Kiadás"},
                                            {"kolcsonadva", "Kölcsönadva"},
                                            {"datum", "Dátum"},
                                            {"polcon", "Polcon"},
                                            {"prgkod", "Prg kód"},
                                            {"kotetszam", "Kötetszám"},
                                            {"hossz", "Hossz"},
                                            {"tartalom", "Tartalom"},
                                            {"azonosito", "Azonosító"},
                                            {"szoveg", "Szöveg"},
                                            {"lista", "Lista"},
                                            {"isbn", "ISBN"},
                                            {"alcim", "Alcím"},
                                            {"szerkeszto", "Szerkesztő"},
                                            {"ar", "Ár"},
                                            {"kiado_nev", "Kiadó"},
                                            {"polc_nev", "Polc"},
                                            {"targykor_nev", "Tárgykör"},
                                            {"prgtipus_nev", "Prg. típus"},
                                            {"mufaj_nev", "Műfaj"},
                                            {"minoseg_nev", "Minőség"},
                                            {"sorozat_nev", "Sorozat"},
                                            {"dat_selejt", "Selejtezve"},
                                            {"torolve", "Törölve"},
                                            {"dat_beszerzes", "Beszerzés"},
                                            {"szakjel", "Szakjel"},
                                            {"dat_kiadva", "Kiadva"},
                                            {"dat_visszakell", "Vissza kell"},
                                            {"dat_vissza", "Vissza"},
                                            {"sorszam", "Sorszám"}};
    for (const auto& l : labels)
        qry.setDisplayLabel(u(l[0]), u(l[1]));
    addPolconstr(qry);
}

void setUpSearchQuery(Query& qry)
{
    qry.setSelect(ViewQuery(0).select());
    qry.setDisplayLabel(u("szerzo"), u("Szerző / Előadó"));
    qry.setDisplayLabel(u("cim"), u("Cím"));
    qry.setDisplayLabel(u("kiado_nev"), u("Kiadó"));
    qry.setDisplayLabel(u("mufaj_nev"), u("Műfaj"));
    // altipus_nev is the name the select list gives to the joined text altipus.altipus_nev + ' / '
    // + tipus.tipus_nev.
    qry.setDisplayLabel(u("altipus_nev"), u("Típus"));
    qry.setDisplayLabel(u("tartalom"), u("Tartalom"));
}

// Tries the column's own title, then the field's display label, then the bare field name. For type
// 3, sorszam has no title and becomes "Sorszám" on a query prepared by setUpItemQuery().
QString columnTitle(const Query& qry, const GridColumn& c)
{
    if (!c.title.isEmpty())
        return c.title;
    const int i = qry.fieldIndex(c.field);
    // A field the query does not have gives a negative index, which must not reach at().
    return i >= 0 ? qry.fields().at(i).displayLabel() : c.field;
}

} // namespace tekavo::views
