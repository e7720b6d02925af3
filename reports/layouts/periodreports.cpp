/*
 * Builds the queries and page layouts of three reports over the item table: acquisitions between
 * two dates, items lent out, and totals per item type. Each report is a pair: the query function
 * settles the result columns and the layout function places fields by those same names, so a
 * column renamed in one has to be renamed in the other. Nothing here runs a query or paints; the
 * functions return descriptions, with the bands added from page header down to page footer.
 * Positions and sizes are in millimetres.
 */
#include "reports/layouts/periodreports.h"

#include "reports/engine/furniture.h"

namespace tekavo::reports {

namespace {
QStringList lines(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out;
}

Element caption(double x, double y, double w, const QString& text, Align a = Align::Left)
{
    return label(x, y, text, segoe(9).asItalic(), w, a);
}

Element value(double x, double y, double w, const QString& f, Align a = Align::Left)
{
    return field(x, y, w, f, segoe(9), a);
}

Band detailBand(double height)
{
    Band b;
    b.kind = BandKind::Detail;
    b.height = height;
    return b;
}

Band summaryBand(double height)
{
    Band b;
    b.kind = BandKind::Summary;
    b.height = height;
    return b;
}
} // namespace

// BETWEEN takes in both end dates. The caller has to bind :d1 and :d2 and pass the same two dates
// to acquisitionsLayout, which only prints them. The outer join keeps an item whose type has no
// row in tipus; its tipus_nev is then null.
QStringList acquisitionsQueryLines()
{
    return lines({"SELECT", "konyv.*,", "tipus.tipus_nev", "FROM konyv",
                  "LEFT OUTER JOIN tipus ON (konyv.tipus = tipus.tipus)",
                  "WHERE dat_beszerzes BETWEEN :d1 AND :d2", "ORDER BY konyv.azonosito;"});
}

// Sorted by type before identifier because lentLayout groups on tipus: the rows of one type have
// to follow each other to stand under one header.
QStringList lentQueryLines()
{
    return lines({"SELECT", "konyv.*,", "tipus.tipus_nev", "FROM konyv",
                  "LEFT JOIN tipus ON (konyv.tipus = tipus.tipus)", "WHERE konyv.polcon=False",
                  "ORDER BY konyv.tipus, konyv.azonosito;"});
}

// One row per type; tipus_nev is in GROUP BY too because it is selected without an aggregate. SUM
// skips null prices, so three items priced 100, null and 250 give db 3 and ar 350.
QStringList statisticsQueryLines()
{
    return lines({"SELECT", "konyv.tipus,", "tipus.tipus_nev,", "COUNT(konyv.az) AS db,",
                  "SUM(konyv.ar) AS ar", "FROM konyv", "LEFT OUTER JOIN tipus ON (konyv.tipus = tipus.tipus)",
                  "GROUP BY  konyv.tipus, tipus.tipus_nev", "ORDER BY konyv.tipus;"});
}

ReportLayout acquisitionsLayout(const QDate& from, const QDate& to)
{
    ReportLayout r;
    // Set before the bands are built, since pageHeader is given r.title; writeReportPdf also makes
    // it the title of the PDF.
    r.title = QStringLiteral("Beszerzések időszakra");
    r.name = QStringLiteral("TqrBeszerzes");
    Band h = pageHeader(r.title, 28.8, 1.5);
    h.elements << label(1.3, 9.3,
                        from.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" - ") +
                            to.toString(QStringLiteral("yyyy.MM.dd")),
                        arial(12).asBold());
    // The headings share their x and width pairs with the detail values below, so a column is
    // moved in both lists. Each starts 1 mm after the previous one ends: 1.3 + 28.1 = 29.4, then
    // 30.4.
    h.elements << caption(1.3, 22.5, 28.1, QStringLiteral("Dátum"))
               << caption(30.4, 22.5, 30.8, QStringLiteral("Azonosító"))
               << caption(62.2, 22.5, 58.5, QStringLiteral("Tétel megnevezés"))
               << caption(121.7, 22.5, 32.1, QStringLiteral("Médiatípus"))
               << caption(154.8, 22.5, 24.1, QStringLiteral("Ár"), Align::Right);
    r.bands << h;
    Band d = detailBand(6.6);
    d.elements << value(1.3, 1.0, 28.1, QStringLiteral("dat_beszerzes"))
               << value(30.4, 1.0, 30.8, QStringLiteral("sorszam"))
               << value(62.2, 1.0, 58.5, QStringLiteral("cim"))
               << value(121.7, 1.0, 32.1, QStringLiteral("tipus_nev"))
               << value(154.8, 1.0, 24.1, QStringLiteral("ar"), Align::Right);
    r.bands << d;
    Band s = summaryBand(6.6);
    s.ruleTop = true;
    // The right edge, 149.5 + 29.4 = 178.9, equals that of the price column, 154.8 + 24.1, so the
    // total lines up under the prices with more room for its digits.
    Element sum = systemValue(ElementKind::Sum, 149.5, 1.3, 29.4, QString(), segoe(9).asBold(), Align::Right);
    sum.field = QStringLiteral("ar");
    sum.mask = QStringLiteral("### ### ##0");
    s.elements << label(21.2, 1.3, QStringLiteral("Tételek száma"), segoe(9))
               << systemValue(ElementKind::RowCount, 54.2, 1.3, 0, QString(), segoe(9).asBold())
               << label(115.1, 1.3, QStringLiteral("Beszerzési érték"), segoe(9)) << sum;
    r.bands << s;
    r.bands << pageFooter(6, standardFooterLeft(),
                          {{ElementKind::Title, QStringLiteral("nyomtatva: ")},
                           {ElementKind::Label, QString()},
                           {ElementKind::Label, QStringLiteral("Tov Zerodida")}});
    return r;
}

ReportLayout lentLayout()
{
    ReportLayout r;
    r.title = QStringLiteral("Kölcsönadott tételek");
    r.name = QStringLiteral("TqrLejart");
    r.bands << pageHeader(r.title, 20.9, 1.5);
    Band g;
    g.kind = BandKind::GroupHeader;
    g.height = 13.8;
    // Grouped by the type's key while the header shows its name, in step with the query's ORDER
    // BY.
    g.groupField = QStringLiteral("tipus");
    g.ruleBottom = true;
    g.ruleWidth = 0.4;
    // The column headings sit in the group header, under the type name, and not in the page header
    // as in the other two reports.
    g.elements << field(0, 2.6, 0, QStringLiteral("tipus_nev"), segoe(11).asBold())
               << caption(0, 7.9, 30.8, QStringLiteral("Azonosító"))
               << caption(31.8, 7.9, 58.5, QStringLiteral("Tétel megnevezés"))
               << caption(91.3, 7.9, 22.8, QStringLiteral("Kölcs.dátum"))
               << caption(115.1, 7.9, 49.3, QStringLiteral("Kinek"));
    r.bands << g;
    Band d = detailBand(4.5);
    d.elements << value(0, 0.3, 30.8, QStringLiteral("azonosito"))
               << value(31.8, 0.3, 58.5, QStringLiteral("cim"))
               << value(91.3, 0.3, 22.8, QStringLiteral("datum"))
               << value(115.1, 0.3, 49.3, QStringLiteral("kolcsonadva"));
    r.bands << d;
    r.bands << pageFooter(6, standardFooterLeft(),
                          {{ElementKind::Label, QStringLiteral("QrLejart")},
                           {ElementKind::Label, QString()},
                           {ElementKind::Label, QStringLiteral("Tov Zerodida")}});
    return r;
}

// Each detail row is already the total of one type; the summary adds those rows up, which gives
// the figures of the whole collection.
ReportLayout statisticsLayout()
{
    ReportLayout r;
    r.title = QStringLiteral("Tételek statisztika");
    r.name = QStringLiteral("TqrErtek");
    Band h = pageHeader(r.title, 19.8, 1.5);
    h.elements << caption(13.2, 14.0, 47.9, QStringLiteral("Típus"))
               << caption(63.5, 14.0, 30.7, QStringLiteral("Tételszám"), Align::Right)
               << caption(95.2, 14.0, 26.7, QStringLiteral("Össz érték"), Align::Right);
    r.bands << h;
    const QString mask = QStringLiteral("### ### ##0");
    Band d = detailBand(6.6);
    Element db = value(63.5, 1.3, 30.7, QStringLiteral("db"), Align::Right);
    db.mask = mask;
    Element ar = value(95.2, 1.3, 26.7, QStringLiteral("ar"), Align::Right);
    ar.mask = mask;
    ar.zeroWhenEmpty = true; // a type whose items have no price is worth 0
    d.elements << value(13.2, 1.3, 47.9, QStringLiteral("tipus_nev")) << db << ar;
    r.bands << d;
    Band s = summaryBand(6.6);
    s.ruleTop = true;
    Element sdb = systemValue(ElementKind::Sum, 63.5, 1.3, 30.7, QString(), segoe(9).asBold(), Align::Right);
    sdb.field = QStringLiteral("db");
    sdb.mask = mask;
    // Copied to take over font, alignment and mask. Position, width and field must then be
    // replaced, or the value column would repeat the sum of db.
    Element sar = sdb;
    sar.x = 95.2;
    sar.w = 26.7;
    sar.field = QStringLiteral("ar");
    s.elements << label(13.2, 1.3, QStringLiteral("Összesen"), segoe(9).asBold()) << sdb << sar;
    r.bands << s;
    r.bands << pageFooter(6, standardFooterLeft(),
                          {{ElementKind::Label, QStringLiteral("QrErtek")},
                           {ElementKind::Label, QString()},
                           {ElementKind::Label, QStringLiteral("Tov Zerodida")}});
    return r;
}

} // namespace tekavo::reports
