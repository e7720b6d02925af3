/*
 * Builds the detailed list layouts of the nine item types from one table. Each TypeDef holds a
 * type's texts, its rows of label and value pairs and its contents field, and names one of three
 * column grids for the default positions. detailedLayout turns an entry into a header, a detail
 * band and a footer, while detailedInfo hands out the same entry's texts and height. A change to
 * the table therefore reaches both. Positions and sizes are in millimetres.
 */
#include "reports/layouts/detailedlists.h"

#include "reports/engine/furniture.h"

#include <algorithm>

namespace tekavo::reports {

namespace {

// The table keeps its texts as UTF-8 literals; accented labels need this conversion to come out
// right.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Column arrangement of the detail rows. B also changes the contents field: a wrapped box of fixed
// height in another font, where A and C let the field grow.
enum class Grid
{
    A,
    B,
    C
};

// Default positions and widths for the first and second pair of a row, and for the contents field
// to their right. value1Alone is the wider value of a row with a single pair, which may run across
// the second pair's place.
struct GridGeom
{
    double label1, label1W, value1, value1W, value1Alone, label2, value2, value2W;
    double contentX, contentW;
};

// The columns must not run into each other. In A the first value ends at 18.5 + 29.4 = 47.9,
// before the second label at 48.9; a lone value ends at 95.6, before the contents at 97.9.
GridGeom geom(Grid g)
{
    switch (g) {
    case Grid::A:
        return {1.3, 16.2, 18.5, 29.4, 77.1, 48.9, 66.1, 29.4, 97.9, 91.6};
    case Grid::B:
        return {1.3, 19.5, 22.5, 34.7, 82.4, 58.2, 75.4, 29.4, 105.8, 83.7};
    case Grid::C:
        return {1.3, 16.2, 22.8, 29.4, 77.1, 53.2, 70.4, 29.4, 101.6, 87.8};
    }
    return {};
}

// A label–value pair of a detail row; negative positions take the grid's defaults.
struct Pair
{
    const char* label;
    const char* field;
    bool bold = false;
    double lx = -1;
    double vx = -1;
    double vw = -1;
    bool right = false;
};

// One item type's list. The entries are filled by position, so a new member belongs at the end
// with a default, or every entry has to be changed.
struct TypeDef
{
    Grid grid;
    // Printed at the top of the page, whereas `title` is the report's own title and appears in the
    // footer. The two differ for some types.
    const char* heading;
    const char* title;
    // Has to hold all rows: row n (from 0) starts at 1.3 + 5.3 * n and is 4.3 high. Eight rows end
    // at 42.7, within the 45 of the books.
    double detailHeight;
    const char* identifier;
    const char* brand;
    const char* layoutName;
    double footerSize;
    // The outer list runs down the band, the inner one from left to right. Only the first two
    // pairs of a row have default places; a third or fourth needs its own positions through Q, or
    // it would print over the second.
    QList<QList<Pair>> rows;
    // Books start it at 6.6 instead of 1.3, because their first row carries two more pairs above
    // the contents column.
    double contentY;        // top of the contents field
    double contentH;        // fixed box height (grid B), 0 for a growing field
    bool secondBox = false; // a second top-and-bottom box in the header
    bool segoeValues = false;
};

// A pair at the grid's default positions.
Pair P(const char* l, const char* f, bool bold = false)
{
    return Pair{l, f, bold};
}
// A pair with its own label position, value position and value width. Each can be -1 on its own to
// keep the default, as the book title does to change only its width.
Pair Q(const char* l, const char* f, bool bold, double lx, double vx, double vw, bool right = false)
{
    return Pair{l, f, bold, lx, vx, vw, right};
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Entries are found by position: they must stay in the order of the type numbers.
const TypeDef& def(int type)
{
    static const QList<TypeDef> defs = [] {
        QList<TypeDef> d;
        // 1 books
        d << TypeDef{
            Grid::B,
            "Könyvek listája (részletes)",
            "Egyszerű lista nyomtatás",
            45,
            "QrKonyv2",
            "Tov Zerodida",
            "TqrKonyv2",
            6,
            {{P("Lelt.szám", "sorszam", true), P("ISBN", "isbn", true),
              Q("Szakjel", "szakjel", true, 105.8, 123.0, 28.1),
              Q("Ár", "ar", true, 152.1, 169.3, 20.2, true)},
             {P("Szerző(k)", "szerzo")},
             {P("Szerkesztő", "szerkeszto")},
             {Q("Cím", "cim", true, -1, -1, 51.9), Q("Nyelv", "prgtipus_nev", false, 75.4, 86.0, 18.9)},
             {Q("Alcím", "alcim", false, -1, -1, 51.9), Q("Sor.", "sorozat_nev", false, 75.4, 86.0, 18.9)},
             {P("Kiadó", "kiado_nev"), P("Kiadás", "kiadas")},
             {P("Műfaj", "mufaj_nev"), P("Tárgykör", "targykor_nev")},
             {Q("Kötetszám", "kotetszam", false, -1, -1, 10.9), P("Terjedelem", "hossz")}},
            6.6,
            36};
        // 2 CD programs
        d << TypeDef{Grid::A,
                     "Programok listája (részletes)",
                     "Programok listája (részletes)",
                     29.1,
                     "QrCDProgi2",
                     "Tov Zerodida",
                     "TqrCDProgi2",
                     8,
                     {{Q("Lelt.szám", "sorszam", true, -1, -1, 14.1),
                       Q("Típus", "prgtipus_nev", false, 33.1, 50.3, 45.3)},
                      {P("Program", "cim")},
                      {P("Kiadó", "kiado_nev"), P("Kiadás", "kiadas")},
                      {P("Prg.key", "prgkod")},
                      {P("CD db", "kotetszam"), P("Méret", "hossz")}},
                     1.3,
                     0,
                     false,
                     true};
        // 3 music CDs
        d << TypeDef{Grid::A,
                     "Zenei CD-k (részletes)",
                     "Zenei CD-k (részletes)",
                     33.1,
                     "QrCDZene2",
                     "Tov Zerodida",
                     "TqrCDZene2",
                     8,
                     {{P("Lelt.szám", "sorszam", true)},
                      {P("Előadó", "szerzo", true)},
                      {P("Album", "cim", true)},
                      {P("Kiadó", "kiado_nev"), P("Kiadás", "kiadas")},
                      {P("Műfaj", "mufaj_nev")},
                      {P("CD db", "kotetszam"), P("Hossz", "hossz")}},
                     1.3,
                     0};
        // 4 video CDs
        d << TypeDef{Grid::A,
                     "CD - Filmek (részletes)",
                     "Egyszerű lista nyomtatás",
                     45,
                     "QrCDVideo2",
                     "Tov Zerodida",
                     "TqrCDVideo2",
                     8,
                     {{P("Lelt.szám", "sorszam", true), P("Beszerzés", "dat_beszerzes", true)},
                      {P("Főszereplő", "szerzo", true)},
                      {P("Cím", "cim", true)},
                      {P("Rendezte", "kiado_nev"), P("Kiadás", "kiadas")},
                      {P("Formátum", "minoseg_nev"), P("Műfaj", "mufaj_nev")},
                      {P("CD db", "kotetszam"), P("Méret", "hossz")},
                      {P("Nyelv.tip", "prgtipus_nev")},
                      {P("Feliratok", "szoveg")}},
                     1.3,
                     0};
        // 5 vinyl
        d << TypeDef{Grid::A,
                     "Bakelit (részletes)",
                     "Egyszerű lista nyomtatás",
                     34.4,
                     "QrBakelit2",
                     "Zerodida",
                     "TqrBakelit2",
                     8,
                     {{P("Lelt.szám", "sorszam", true), P("Beszerzés", "dat_beszerzes", true)},
                      {P("Előadó", "szerzo", true)},
                      {P("Album", "cim", true)},
                      {P("Kiadó", "kiado_nev"), P("Kiadás", "kiadas")},
                      {P("Műfaj", "mufaj_nev"), P("Minőség", "minoseg_nev")},
                      {P("CD db", "kotetszam"), P("Hossz", "hossz")}},
                     1.3,
                     0,
                     true};
        // 6 VHS
        d << TypeDef{Grid::C,
                     "Videokazetták (részletes)",
                     "Videokazetták (részletes)",
                     33.1,
                     "QrVHS2",
                     "Tov Zerodida",
                     "TqrVHS2",
                     6,
                     {{P("Azonosító", "azonosito", true)},
                      {P("Főszereplő", "szerzo", true)},
                      {P("Cím", "cim", true)},
                      {P("Rendezte", "kiado_nev"), P("Kiadás", "kiadas")},
                      {P("Minőség", "minoseg_nev"), P("Műfaj", "mufaj_nev")},
                      {P("Számláló", "kotetszam"), P("Hossz", "hossz")}},
                     1.3,
                     0,
                     true};
        // 7 cassettes
        d << TypeDef{Grid::A,
                     "Hangkazetta (részletes)",
                     "Hangkazetta (részletes)",
                     34.4,
                     "QrHang2",
                     "Zerodida",
                     "TqrHang2",
                     8,
                     {{P("Lelt.szám", "azonosito", true)},
                      {P("Előadó", "szerzo", true)},
                      {P("Album", "cim", true)},
                      {P("Kiadó", "kiado_nev"), P("Kiadás", "kiadas")},
                      {P("Műfaj", "mufaj_nev"), P("Minőség", "minoseg_nev")},
                      {P("Számláló", "kotetszam"), P("Hossz", "hossz")}},
                     1.3,
                     0};
        // 8 DVDs
        d << TypeDef{Grid::A,
                     "DVD - Filmek (részletes)",
                     "DVD - Filmek (részletes)",
                     45,
                     "QrDVD2",
                     "Tov Zerodida",
                     "TqrDVD2",
                     8,
                     {{P("Lelt.szám", "sorszam", true)},
                      {P("Főszereplő", "szerzo", true)},
                      {P("Cím", "cim", true)},
                      {P("Rendezte", "kiado_nev"), P("Kiadás", "kiadas")},
                      {P("Műfaj", "mufaj_nev")},
                      {P("DVD db", "kotetszam"), P("Hossz", "hossz")},
                      {P("Nyelv.tip", "prgtipus_nev")},
                      {P("Feliratok", "szoveg")}},
                     1.3,
                     0};
        // 9 sheet music
        d << TypeDef{Grid::B,
                     "Kották listája (részletes)",
                     "Egyszerű lista nyomtatás",
                     45,
                     "QrKonyv2",
                     "Tov Zerodida",
                     "TqrKotta2",
                     8,
                     {{P("Lelt.szám", "azonosito", true), P("ISBN", "isbn", true)},
                      {P("Szerző(k)", "szerzo")},
                      {P("Szerkesztő", "szerkeszto")},
                      {P("Cím", "cim", true), P("Nyelv", "prgtipus_nev")},
                      {P("Alcím", "alcim"), P("Sor.", "sorozat_nev")},
                      {P("Kiadó", "kiado_nev"), P("Kiadás", "kiadas")},
                      {P("Műfaj", "mufaj_nev"), P("Tárgykör", "targykor_nev")},
                      {Q("Kötetszám", "kotetszam", false, -1, -1, 18.1),
                       Q("Terjedelem", "hossz", false, 41.0, 58.2, 16.2),
                       Q("ár", "ar", false, 75.4, 86.0, 18.9, true)}},
                     1.3,
                     41.3};
        return d;
    }();
    // Types outside 1 to 9 take the nearest entry: 0 gives the books and 12 the sheet music.
    return defs.at(std::clamp(type, 1, 9) - 1);
}

} // namespace

DetailedInfo detailedInfo(int type)
{
    const TypeDef& d = def(type);
    return {u(d.heading), u(d.title), d.detailHeight, u(d.identifier), u(d.brand), u(d.layoutName)};
}

// Bands are added in the order header, detail, footer. The detail band holds every label and value
// of the type, then the contents field.
ReportLayout detailedLayout(int type, const QString& sortText)
{
    const TypeDef& d = def(type);
    const GridGeom g = geom(d.grid);
    ReportLayout r;
    r.title = u(d.title);
    r.name = u(d.layoutName);

    Band header = pageHeader(u(d.heading), 17.0);
    if (d.secondBox) {
        // A copy of the header's first element, moved to the right. It relies on pageHeader
        // putting its box first.
        Element box = header.elements.first();
        box.x = 117.7;
        header.elements << box;
    }
    header.elements << label(1.3, 10.6, sortText, arial(10).asBold());
    r.bands << header;

    Band detail;
    detail.kind = BandKind::Detail;
    detail.height = d.detailHeight;
    detail.ruleBottom = true;
    const FontSpec labelFont = arial(9).asItalic();
    // Also the contents font in grids A and C, so the CD programs print both in Segoe.
    const FontSpec valueFont = d.segoeValues ? segoe(9) : arial(9);
    for (int n = 0; n < d.rows.size(); ++n) {
        // Rows sit at a fixed pitch of 5.3: the third one (n = 2) starts at 11.9. Adding a row
        // usually means raising detailHeight too.
        const double y = 1.3 + 5.3 * n;
        const QList<Pair>& row = d.rows.at(n);
        for (int i = 0; i < row.size(); ++i) {
            const Pair& p = row.at(i);
            const bool first = i == 0;
            // A pair's own position wins; otherwise its place in the row decides. Zero counts as a
            // real position, only negative values mean unset.
            const double lx = p.lx >= 0 ? p.lx : (first ? g.label1 : g.label2);
            const double vx = p.vx >= 0 ? p.vx : (first ? g.value1 : g.value2);
            // A first value without its own width gets the wide column only when it is alone in
            // its row. In grid B that is 82.4 instead of 34.7.
            double vw =
                p.vw >= 0 ? p.vw : (first ? (row.size() == 1 ? g.value1Alone : g.value1W) : g.value2W);
            // The label fills the space up to its value less a gap of 0.4, so moving a value also
            // resizes its label: in grid A 18.5 - 1.3 - 0.4 = 16.8.
            const double lw = vx - lx - 0.4;
            Element l = label(lx, y, u(p.label), labelFont, lw);
            l.h = 4.3;
            detail.elements << l;
            Element v = field(vx, y, vw, u(p.field), p.bold ? valueFont.asBold() : valueFont,
                              p.right ? Align::Right : Align::Left);
            v.h = 4.3;
            // Only the `sorszam` field gets the mask. The types that show `azonosito` in the first
            // row print it without one.
            if (v.field == QLatin1String("sorszam"))
                v.mask = QStringLiteral("00000");
            detail.elements << v;
        }
    }
    // The contents stand beside the rows, not below them, so this field starts near the top of the
    // band.
    Element content = field(g.contentX, d.contentY, g.contentW, QStringLiteral("tartalom"),
                            d.grid == Grid::B ? times(9) : valueFont);
    if (d.grid == Grid::B) {
        content.wrap = true;
        // With the books' 6.6 + 36 and the sheet music's 1.3 + 41.3 the box ends at 42.6 in both,
        // inside the band of 45. Text is wrapped to the box's width.
        content.h = d.contentH;
    } else {
        // Starts one row high and may grow with its text, which is why these types leave contentH
        // at 0.
        content.grow = true;
        content.h = 4.3;
    }
    detail.elements << content;
    r.bands << detail;

    // The right side of the footer shows title, identifier and brand, in this order.
    r.bands << pageFooter(d.footerSize, standardFooterLeft(),
                          {{ElementKind::Title, QString()},
                           {ElementKind::Label, u(d.identifier)},
                           {ElementKind::Label, u(d.brand)}});
    return r;
}

} // namespace tekavo::reports
