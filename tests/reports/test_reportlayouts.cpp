// The catalogue's report layouts over small catalogues: the nine detailed lists, the grid
// print's columns, grouped lists, the period, lent-items and statistics reports, and the
// Hungarian letters of a written PDF.
#include "tests/store/testutil.h"

#include "store/dataset.h"

#include "reports/engine/paginator.h"
#include "reports/engine/reportpainter.h"
#include "reports/engine/rowsource.h"
#include "reports/gui/tfrm_idoszak.h"
#include "reports/layouts/detailedlists.h"
#include "reports/layouts/gridprint.h"
#include "reports/layouts/groupedlists.h"
#include "reports/layouts/periodreports.h"

#include <QDateEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

using namespace tekavo;
using namespace tekavo::reports;

namespace {

// Texts come in page order and, within a page, in the order of its items, so positions in the list
// can be compared to check the order of rows. Bands that repeat give their texts once for each
// page.
QStringList allTexts(const std::vector<Page>& pages, BandKind kind)
{
    QStringList out;
    for (const Page& p : pages)
        for (const PageItem& i : p.items)
            if (i.kind == PageItem::Text && i.band == kind)
                out << i.text();
    return out;
}

// Counts placements, including the pieces of a band carried over to another page. That equals the
// number of rows only while each row fits on one page, as in the short reports it is used for.
int count(const std::vector<Page>& pages, BandKind kind)
{
    int n = 0;
    for (const Page& p : pages)
        for (const BandPlacement& b : p.bands)
            n += b.kind == kind;
    return n;
}

// The layout must have a band of kind k, as only the field is allowed to be missing. The result
// points into the layout's own list, so it is good only while the layout lives and is unchanged;
// with several matches the first one is returned.
const Element* elementWithField(const ReportLayout& r, BandKind k, const QString& f)
{
    for (const Element& e : r.band(k)->elements)
        if (e.field == f)
            return &e;
    return nullptr;
}

// The view query of an item type in the view's order.
void openView(Query& q, int type)
{
    // The query must already be tied to a store. The inner join brings in the type's name, and an
    // item whose type is missing from tipus would be dropped. The query is left open, ready for a
    // DatasetSource.
    q.setSql(QStringLiteral(
                 "SELECT konyv.*, tipus.tipus_nev FROM konyv JOIN tipus ON (konyv.tipus = tipus.tipus)\n"
                 "WHERE (konyv.tipus = %1)\nORDER BY sorszam;")
                 .arg(type));
    q.open();
}

} // namespace

// Most tests run a layout and a row source through paginate() and read the texts and positions of
// the resulting pages, with no window involved. Rows come from a MemorySource where only the
// layout matters, and from a DatasetSource over a small real catalogue where the SQL is tested
// too. A DatasetSource reads from its Query, so the query is opened first and kept alive beside
// it.
class TestReportLayouts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void detailedLists_data()
    {
        // The nine lists differ in small ways that look like slips but are expected as they stand.
        // Books, video, vinyl and sheet music carry a general title that differs from their
        // heading; books and sheet music share an identifier but not a footer size. Making them
        // uniform in the layouts would fail here.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("brand");
        // The values streamed into a row must have exactly the column's type: 45.0 is right for
        // this column, while a plain 45 is an int and stops the test program.
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("footerSize");
        // A value alone in its row takes the whole left half.
        QTest::addColumn<QString>("aloneField");
        QTest::addColumn<double>("aloneX");
        QTest::addColumn<double>("aloneW");
        QTest::newRow("books") << 1 << "Könyvek listája (részletes)"
                               << "Egyszerű lista nyomtatás"
                               << "QrKonyv2"
                               << "Tov Zerodida" << 45.0 << 6.0 << "szerzo" << 22.5 << 82.4;
        // Here the field alone in its row is the title; in the other eight lists it is the author.
        QTest::newRow("programs") << 2 << "Programok listája (részletes)"
                                  << "Programok listája (részletes)"
                                  << "QrCDProgi2"
                                  << "Tov Zerodida" << 29.1 << 8.0 << "cim" << 18.5 << 77.1;
        QTest::newRow("music") << 3 << "Zenei CD-k (részletes)"
                               << "Zenei CD-k (részletes)"
                               << "QrCDZene2"
                               << "Tov Zerodida" << 33.1 << 8.0 << "szerzo" << 18.5 << 77.1;
        QTest::newRow("video") << 4 << "CD - Filmek (részletes)"
                               << "Egyszerű lista nyomtatás"
                               << "QrCDVideo2"
                               << "Tov Zerodida" << 45.0 << 8.0 << "szerzo" << 18.5 << 77.1;
        QTest::newRow("vinyl") << 5 << "Bakelit (részletes)"
                               << "Egyszerű lista nyomtatás"
                               << "QrBakelit2"
                               << "Zerodida" << 34.4 << 8.0 << "szerzo" << 18.5 << 77.1;
        QTest::newRow("vhs") << 6 << "Videokazetták (részletes)"
                             << "Videokazetták (részletes)"
                             << "QrVHS2"
                             << "Tov Zerodida" << 33.1 << 6.0 << "szerzo" << 22.8 << 77.1;
        QTest::newRow("cassettes") << 7 << "Hangkazetta (részletes)"
                                   << "Hangkazetta (részletes)"
                                   << "QrHang2"
                                   << "Zerodida" << 34.4 << 8.0 << "szerzo" << 18.5 << 77.1;
        QTest::newRow("dvd") << 8 << "DVD - Filmek (részletes)"
                             << "DVD - Filmek (részletes)"
                             << "QrDVD2"
                             << "Tov Zerodida" << 45.0 << 8.0 << "szerzo" << 18.5 << 77.1;
        QTest::newRow("sheet music") << 9 << "Kották listája (részletes)"
                                     << "Egyszerű lista nyomtatás"
                                     << "QrKonyv2"
                                     << "Tov Zerodida" << 45.0 << 8.0 << "szerzo" << 22.5 << 82.4;
    }
    void detailedLists()
    {
        QFETCH(int, type);
        QFETCH(QString, heading);
        QFETCH(QString, title);
        QFETCH(QString, identifier);
        QFETCH(QString, brand);
        QFETCH(double, height);
        QFETCH(double, footerSize);
        QFETCH(QString, aloneField);
        QFETCH(double, aloneX);
        QFETCH(double, aloneW);
        const ReportLayout r = detailedLayout(type, QStringLiteral("Sorrend: Cím"));
        const Element* alone = elementWithField(r, BandKind::Detail, aloneField);
        // Ends the test if the field is missing, before the pointer is used.
        QVERIFY(alone);
        QCOMPARE(alone->x, aloneX);
        QCOMPARE(alone->w, aloneW);
        QCOMPARE(r.title, title);
        QCOMPARE(r.band(BandKind::Detail)->height, height);
        const MemorySource empty;
        // An empty source still gives one page with header and footer, which is enough to read the
        // fixed texts without making up any rows.
        const auto pages = paginate(r, empty);
        QCOMPARE(pages.size(), size_t(1));
        const QStringList head = allTexts(pages, BandKind::PageHeader);
        // Compares the whole list, so an extra text in the header or a changed order fails as
        // well.
        QCOMPARE(head, QStringList({heading, QStringLiteral("Sorrend: Cím")}));
        const QStringList foot = allTexts(pages, BandKind::PageFooter);
        QVERIFY(foot.contains(title));
        QVERIFY(foot.contains(identifier));
        QVERIFY(foot.contains(brand));
        QVERIFY(foot.contains(QStringLiteral("sorok száma: 0")));
        QVERIFY(foot.contains(QStringLiteral("oldal: 1")));
        // Goes over the elements of the layout instead of the printed page, because the font has
        // to be the same in each of them.
        for (const Element& e : r.band(BandKind::PageFooter)->elements) {
            QCOMPARE(e.font.size, footerSize);
            QCOMPARE(e.font.family, QStringLiteral("Courier New"));
        }
        // No two controls of a detail row overlap.
        const QList<Element>& els = r.band(BandKind::Detail)->elements;
        // Compares each pair once, as j starts after i.
        for (int i = 0; i < els.size(); ++i)
            for (int j = i + 1; j < els.size(); ++j) {
                const QRectF a(els[i].x, els[i].y, els[i].w, els[i].h),
                    b(els[j].x, els[j].y, els[j].w, els[j].h);
                // One rectangle is shrunk by 0.01 on each side, so neighbours that touch, or
                // overlap by a rounding error, pass. If one control ends at 10, another may start
                // at 9.995 but not at 9.98. The message names both controls by text and field.
                QVERIFY2(
                    !a.adjusted(0.01, 0.01, -0.01, -0.01).intersects(b),
                    qPrintable(els[i].text + els[i].field + QLatin1Char('/') + els[j].text + els[j].field));
            }
    }

    void detailedListPrintsTheViewsRowsWithTheirFormats()
    {
        CatalogueFixture c;
        // The two films are inserted against their order, number 42 before number 7, so the order
        // check below can't pass by insertion order alone. The third item is a book and must not
        // be listed.
        c.store.exec(QStringLiteral(
            "INSERT INTO konyv (az, tipus, cim, szerzo, sorszam, dat_beszerzes, polcon, tartalom) VALUES "
            "(1, 4, 'Film egy', 'Színész Ödön', 42, '2024-03-05', 1, NULL),"
            "(2, 4, 'Film kettő', NULL, 7, NULL, 1, NULL),"
            "(3, 1, 'Könyv', NULL, 1, NULL, 1, NULL)"));
        Query q(&c.store);
        openView(q, 4);
        DatasetSource rows(q);
        const auto pages = paginate(detailedLayout(4, QStringLiteral("Sorrend: Sorszám")), rows);
        const QStringList d = allTexts(pages, BandKind::Detail);
        // Numbers are filled up to five digits, so 42 prints as 00042, and the stored date
        // 2024-03-05 prints with dots.
        QVERIFY(d.contains(QStringLiteral("00042")));
        QVERIFY(d.contains(QStringLiteral("00007")));
        QVERIFY(d.contains(QStringLiteral("2024.03.05")));
        QVERIFY(d.contains(QStringLiteral("Színész Ödön")));
        // QStringList looks for a whole text, not a part of one, so this can match only the book's
        // title.
        QVERIFY(!d.contains(QStringLiteral("Könyv")));
        QVERIFY(d.indexOf(QStringLiteral("00007")) < d.indexOf(QStringLiteral("00042"))); // the view's order
        QVERIFY(allTexts(pages, BandKind::PageFooter).contains(QStringLiteral("sorok száma: 2")));

        // The data sheet: only the current row.
        QVERIFY(q.locate(QStringLiteral("az"), 1));
        // recNo() counts from 1 and the source's rows from 0. Item 1 has number 42 and so comes
        // second: recNo() is 2, and row 1 is printed.
        SingleRowSource one(rows, q.recNo() - 1);
        const auto sheet = paginate(detailedLayout(4, QString()), one);
        QCOMPARE(count(sheet, BandKind::Detail), 1);
        QVERIFY(allTexts(sheet, BandKind::Detail).contains(QStringLiteral("Film egy")));
        // The single row is chosen by the wrapping source; the query itself isn't filtered and
        // keeps both films.
        QCOMPARE(q.recordCount(), 2);
    }

    void contentsGrowInRichLayoutsAndAreCutInBooks()
    {
        // Eighty sentences are far more than the contents field holds at its designed height, so
        // the two layouts must show what they do with the excess: grow or cut.
        QString text;
        for (int i = 0; i < 80; ++i)
            text += QStringLiteral("Ez a tartalom %1. sora, hosszú szöveggel. ").arg(i);
        MemorySource src;
        src.rows << QVariantMap{{QStringLiteral("tartalom"), text},
                                {QStringLiteral("cim"), QStringLiteral("Cím")}};
        const auto music = paginate(detailedLayout(3, QString()), src);
        // Stays 0 if the page has no detail band, and then the check below fails instead of
        // passing unnoticed.
        double h = 0;
        for (const BandPlacement& b : music[0].bands)
            if (b.kind == BandKind::Detail)
                h = b.height;
        QVERIFY(h > 33.1);
        const auto books = paginate(detailedLayout(1, QString()), src);
        for (const BandPlacement& b : books[0].bands)
            if (b.kind == BandKind::Detail)
                QCOMPARE(b.height, 45.0);
        // The contents are recognised by a word that stands in each generated sentence.
        for (const PageItem& i : books[0].items)
            if (i.lines.join(QString()).contains(QLatin1String("tartalom"))) {
                QCOMPARE(i.rect.height(), 36.0);
                // Only whole lines are kept: their total height must fit in the field's 36 mm. The
                // small allowance is for rounding in the multiplication.
                QVERIFY(i.lines.size() * i.lineHeight <= 36.0 + 1e-6);
                QCOMPARE(i.font.family, QStringLiteral("Times New Roman"));
            }
    }

    void contentsFlowOverPagesBelowTheHeader_data()
    {
        // Books are not listed here: their contents are cut at a fixed height, as the test above
        // shows, so they have nothing to carry over.
        QTest::addColumn<int>("type");
        QTest::newRow("programs") << 2;
        QTest::newRow("music") << 3;
        QTest::newRow("video") << 4;
        QTest::newRow("vinyl") << 5;
        QTest::newRow("vhs") << 6;
        QTest::newRow("cassettes") << 7;
        QTest::newRow("dvd") << 8;
    }
    void contentsFlowOverPagesBelowTheHeader()
    {
        QFETCH(int, type);
        QString text;
        // Each sentence ends in a line break, so a page can only break the text between sentences
        // and each page's part begins with "A tartalom".
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("A tartalom %1. sora.\n").arg(i);
        MemorySource src;
        src.rows << QVariantMap{{QStringLiteral("tartalom"), text},
                                {QStringLiteral("cim"), QStringLiteral("Cím")}};
        const auto pages = paginate(detailedLayout(type, QStringLiteral("Sorrend: Cím")), src);
        QVERIFY(pages.size() >= 3);
        // Every page starts its part of the text as far below the header rule as the first page.
        double headerBottom = 0;
        // Measured on the first page only and used for the others, since the same header is
        // printed at the same place on each page.
        for (const BandPlacement& b : pages[0].bands)
            if (b.kind == BandKind::PageHeader)
                headerBottom = b.top + b.height;
        QVERIFY(headerBottom > 0);
        for (const Page& p : pages) {
            // Points into the items of the current page and is set anew for each page, so a page
            // without contents is found and reported by its number.
            const PageItem* contents = nullptr;
            for (const PageItem& i : p.items)
                if (i.band == BandKind::Detail && i.kind == PageItem::Text &&
                    i.text().startsWith(QLatin1String("A tartalom")))
                    contents = &i;
            QVERIFY2(contents, qPrintable(QStringLiteral("oldal %1").arg(p.number)));
            // A continued piece must keep the gap of 1.3 mm that the first piece has. If it began
            // right at the top of the band, the text would touch the header rule from the second
            // page on.
            QCOMPARE(contents->rect.top(), headerBottom + 1.3);
            // One item, on every page it fills.
            QVERIFY2(p.texts().contains(QStringLiteral("sorok száma: 1")),
                     qPrintable(QStringLiteral("oldal %1").arg(p.number)));
        }
    }

    void pdfKeepsHungarianLetters()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The check needs an outside program, so a machine without it skips the test instead of
        // failing it.
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        MemorySource src;
        // The texts are full of ő and ű, which are not in Latin-1, unlike á or ö, and so are the
        // first to be lost when a font or its character map is wrong.
        src.rows << QVariantMap{{QStringLiteral("cim"), QStringLiteral("Őszi űrhajó")},
                                {QStringLiteral("szerzo"), QStringLiteral("Árvíztűrő Tükörfúrógép")},
                                {QStringLiteral("sorszam"), 42},
                                {QStringLiteral("tartalom"), QStringLiteral("Gyönyörű, hűvös ősz.")}};
        const QString file = dir.filePath(QStringLiteral("lista.pdf"));
        QVERIFY(writeReportPdf(detailedLayout(1, QStringLiteral("Sorrend: Cím")), src, file));
        QProcess p;
        // The last "-" sends the text to standard output. The encoding is given outright, so the
        // result doesn't depend on the machine's locale.
        p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(20000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const char* s : {"Könyvek listája (részletes)", "Őszi űrhajó", "Árvíztűrő Tükörfúrógép",
                              "Gyönyörű, hűvös ősz.", "00042", "sorok száma: 1", "QrKonyv2"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // The folder doesn't exist, so the writer has to report failure by its return value.
        QVERIFY(!writeReportPdf(detailedLayout(1, QString()), src,
                                dir.filePath(QStringLiteral("nincs/mappa.pdf"))));
    }

    void gridColumns_data()
    {
        // Widths are scaled so that the whole grid becomes 575 units, each column then starts 4
        // units after the end of the one before, and halves are rounded to the even number. Two
        // columns of 100 in a grid of 200 give 287.5 each, so 288, and the second starts at 288 +
        // 4 = 292.
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<QList<int>>("xs");
        QTest::addColumn<QList<int>>("ws");
        QTest::newRow("halves up to even")
            << QList<int>{100, 100} << 200 << QList<int>{0, 292} << QList<int>{288, 288};
        // 575 * 1 / 230 = 2.5 goes down to 2, where ordinary rounding would give 3.
        QTest::newRow("halves down to even")
            << QList<int>{1, 1} << 230 << QList<int>{0, 6} << QList<int>{2, 2};
        // The scale comes from the grid's width, not from the sum of the columns: 100 of 500 gives
        // 115 and 50 of 500 gives 57.5, so 58. The rest of the line stays empty.
        QTest::newRow("narrower than the grid")
            << QList<int>{100, 50} << 500 << QList<int>{0, 119} << QList<int>{115, 58};
        // A column of no width still moves the next one by the 4 units of the gap, so the third
        // starts at 8.
        QTest::newRow("zero width is a gap")
            << QList<int>{0, 0, 115} << 575 << QList<int>{0, 4, 8} << QList<int>{0, 0, 115};
        // Columns beyond the grid's edge are not squeezed in: the first takes all 575 units and
        // the second starts at 579.
        QTest::newRow("wider than the grid")
            << QList<int>{600, 300} << 600 << QList<int>{0, 579} << QList<int>{575, 288};
    }
    void gridColumns()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, gridWidth);
        QFETCH(QList<int>, xs);
        QFETCH(QList<int>, ws);
        const QList<PlacedColumn> p = gridPrintColumns(widths, gridWidth);
        // Checked before the loop, which uses one index for the placed and the expected columns.
        QCOMPARE(p.size(), widths.size());
        for (int i = 0; i < p.size(); ++i) {
            QCOMPARE(p[i].x, xs[i]);
            QCOMPARE(p[i].w, ws[i]);
        }
    }

    void gridPrintCopiesTheGrid()
    {
        // The hidden column stands between the two visible ones on purpose, so that its gap shows
        // in the position of the last one.
        const QList<GridPrintColumn> cols = {
            {QStringLiteral("cim"), QStringLiteral("Cím"), 300, Align::Left},
            {QStringLiteral("rejtett"), QStringLiteral("Rejtett"), 0, Align::Left},
            {QStringLiteral("ar"), QStringLiteral("Ár"), 100, Align::Right}};
        const ReportLayout r = gridPrintLayout(cols, 500, QStringLiteral("Könyvek"));
        QCOMPARE(r.title, QStringLiteral("Könyvek"));
        const Element* ar = elementWithField(r, BandKind::Detail, QStringLiteral("ar"));
        QVERIFY(ar);
        QCOMPARE(ar->align, Align::Right);
        // 575 * 300/500 = 345, then the hidden column's gap: x = 345 + 4 + 0 + 4.
        QCOMPARE(ar->x, 353 * MmPerUnit);
        // 575 * 100/500 = 115 units. The layout holds millimetres, so expected values in units are
        // multiplied by MmPerUnit.
        QCOMPARE(ar->w, 115 * MmPerUnit);
        // The hidden column takes up its gap but must leave no element behind in the detail band.
        QVERIFY(!elementWithField(r, BandKind::Detail, QStringLiteral("rejtett")));
        for (const Element& e : r.band(BandKind::PageHeader)->elements)
            if (e.text == QStringLiteral("Ár")) {
                QCOMPARE(e.align, Align::Right);
                QVERIFY(e.font.italic);
                QCOMPARE(e.y, 63 * MmPerUnit);
            }
        MemorySource empty;
        auto pages = paginate(r, empty);
        QCOMPARE(pages.size(), size_t(1));
        QVERIFY(allTexts(pages, BandKind::Summary).contains(QStringLiteral("Sorok száma: 0")));
        QVERIFY(allTexts(pages, BandKind::PageFooter).contains(QStringLiteral("QrGridPrint")));
        QVERIFY(allTexts(pages, BandKind::PageFooter).contains(QStringLiteral("Tov Tekavo - otthoni célra")));
        // A hundred rows don't fit on one page, so this shows that the closing count covers the
        // whole report and not just the last page.
        MemorySource src;
        for (int i = 0; i < 100; ++i)
            src.rows << QVariantMap{{QStringLiteral("cim"), QStringLiteral("Cím %1").arg(i)},
                                    {QStringLiteral("ar"), i}};
        pages = paginate(r, src);
        QVERIFY(pages.size() >= 2);
        QVERIFY(allTexts(pages, BandKind::Summary).contains(QStringLiteral("Sorok száma: 100")));
    }

    void groupedConditions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("condition");
        // The key -1 means all groups, so the condition names only the type. Any other key in
        // these rows adds a second condition on the group's column. The texts are compared
        // exactly, with \r\n between the lines.
        QTest::newRow("books by genre")
            << 1 << 0 << -1 << "WHERE (konyv.tipus=1)\r\nORDER BY mufaj.mufaj_nev, konyv.cim";
        QTest::newRow("one genre")
            << 1 << 0 << 7
            << "WHERE (konyv.tipus=1) and (konyv.mufaj = 7)\r\nORDER BY mufaj.mufaj_nev, konyv.cim";
        QTest::newRow("sheet music by series")
            << 9 << 3 << 2
            << "WHERE (konyv.tipus=9) and (konyv.sorozat = 2)\r\nORDER BY sorozat.sorozat_nev, konyv.cim";
        // Option 1 of the cassettes must filter on the mufaj column and sort by its name, although
        // the window offers it as quality.
        QTest::newRow("cassettes' quality is the genre")
            << 7 << 1 << 3
            << "WHERE (konyv.tipus=7) and (konyv.mufaj = 3)\r\nORDER BY mufaj.mufaj_nev, konyv.cim";
    }
    void groupedConditions()
    {
        QFETCH(int, type);
        QFETCH(int, option);
        QFETCH(int, key);
        QFETCH(QString, condition);
        const GroupedInfo info = groupedInfo(type);
        // The option is an index into the type's own list, so the data rows must stay within the
        // options that the type has.
        QCOMPARE(groupedCondition(type, info.options.at(option), key), condition);
    }

    void groupedListReadsItsOwnQuery()
    {
        CatalogueFixture c;
        // Genres 1 and 2 share the name "Regény" to show that groups go by key. Item 1 also
        // carries an outdated genre name of its own, item 4 has no genre, and item 5 is of another
        // type.
        c.store.exec(QStringLiteral(
            "INSERT INTO mufaj (mufaj, mufaj_nev, tip) VALUES (1, 'Regény', 1), (2, 'Regény', 1), "
            "(3, 'Vers', 1)"));
        c.store.exec(
            QStringLiteral("INSERT INTO konyv (az, tipus, cim, sorszam, mufaj, mufaj_nev, polcon, ar) VALUES "
                           "(1, 1, 'Bé', 1, 1, 'régi név', 1, 1500), (2, 1, 'Á', 2, 2, NULL, 1, NULL), (3, "
                           "1, 'Cé', 3, 1, NULL, 1, NULL),"
                           "(4, 1, 'Dé', 4, NULL, NULL, 1, NULL), (5, 3, 'Zene', 5, 1, NULL, 1, NULL), (6, "
                           "1, 'Vers', 6, 3, NULL, 1, NULL)"));
        const GroupOption genre = groupedInfo(1).options.at(0);
        Query q(&c.store);
        q.setSql(groupedSql(1, genre, -1));
        q.open();
        DatasetSource rows(q);
        const auto pages = paginate(groupedLayout(1, genre), rows);
        // Names from the lookup table; two keys of one name are two groups; no other types.
        QCOMPARE(allTexts(pages, BandKind::GroupHeader),
                 QStringList({QStringLiteral("Regény"), QStringLiteral("Regény"), QStringLiteral("Vers")}));
        // Counted by bands, since a header without a genre has no text to find. The fourth header
        // also shows that the SQL keeps an item whose genre is missing.
        QCOMPARE(count(pages, BandKind::GroupHeader), 4); // the item without a genre: an empty header
        const QStringList d = allTexts(pages, BandKind::Detail);
        QVERIFY(!d.contains(QStringLiteral("Zene")));
        QVERIFY(d.contains(QStringLiteral("00001")));
        // In the rows a price is printed plainly, without the space between thousands that the
        // summaries of other reports use.
        QVERIFY(d.contains(QStringLiteral("1500")));
        QVERIFY(allTexts(pages, BandKind::PageFooter).contains(QStringLiteral("QrKonyv3")));
        QVERIFY(!allTexts(pages, BandKind::PageFooter).contains(QStringLiteral("Egyszerű lista nyomtatás")));

        // One group that has no items: one page, headers and footer, 0 rows.
        Query one(&c.store);
        // No genre has the key 99, so the query opens well but returns nothing.
        one.setSql(groupedSql(1, genre, 99));
        one.open();
        DatasetSource none(one);
        const auto empty = paginate(groupedLayout(1, genre), none);
        QCOMPARE(empty.size(), size_t(1));
        QVERIFY(allTexts(empty, BandKind::PageFooter).contains(QStringLiteral("sorok száma: 0")));
        QVERIFY(allTexts(empty, BandKind::PageHeader).contains(QStringLiteral("Könyvek listája")));
    }

    void quickPeriods_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Both ends belong to the period, so a single day has the same date twice.
        QTest::newRow("today") << int(QuickPeriod::Today) << QDate(2026, 5, 6) << QDate(2026, 5, 6)
                               << QDate(2026, 5, 6);
        // Weeks run from Monday to Sunday. The 13th is a Sunday and must close the week begun on
        // the 7th, not open a new one.
        QTest::newRow("week on a Sunday")
            << int(QuickPeriod::ThisWeek) << QDate(2026, 12, 13) << QDate(2026, 12, 7) << QDate(2026, 12, 13);
        // The 2nd is a Saturday. Its week starts in the old year and ends on the day after today,
        // so the period isn't cut off at the current day.
        QTest::newRow("week begun in December")
            << int(QuickPeriod::ThisWeek) << QDate(2027, 1, 2) << QDate(2026, 12, 28) << QDate(2027, 1, 3);
        // A leap year, so February ends on the 29th.
        QTest::newRow("month") << int(QuickPeriod::ThisMonth) << QDate(2024, 2, 10) << QDate(2024, 2, 1)
                               << QDate(2024, 2, 29);
        QTest::newRow("last month in January")
            << int(QuickPeriod::LastMonth) << QDate(2026, 1, 15) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        // Started from the 31st, a day that February doesn't have; the result must still be the
        // whole of February, from the 1st to the 28th.
        QTest::newRow("last month in March")
            << int(QuickPeriod::LastMonth) << QDate(2026, 3, 31) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("year") << int(QuickPeriod::ThisYear) << QDate(2026, 7, 1) << QDate(2026, 1, 1)
                              << QDate(2026, 12, 31);
    }
    void quickPeriods()
    {
        QFETCH(int, which);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const auto p = quickPeriod(QuickPeriod(which), today);
        QCOMPARE(p.first, from);
        QCOMPARE(p.second, to);
    }

    void periodWindowButtonsSetBothDays()
    {
        // The window asks this replaceable function for the current day. It is set before the
        // window is made, so that last month is known: December 2025.
        Tfrm_Idoszak::today = [] { return QDate(2026, 1, 15); };
        Tfrm_Idoszak w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Időszak megadása"));
        // Starts from two days that differ from the expected ones, so only the button can have
        // produced the result.
        w.setDays(QDate(2026, 1, 1), QDate(2026, 1, 2));
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Múlt hónap"))
                b->click();
        QCOMPARE(w.eAlso->date(), QDate(2025, 12, 1));
        QCOMPARE(w.eFelso->date(), QDate(2025, 12, 31));
        // The function is static and shared by all windows of the class, so the real clock is put
        // back for whatever runs later.
        Tfrm_Idoszak::today = [] { return QDate::currentDate(); };
    }

    void acquisitionsIncludeBothEnds()
    {
        CatalogueFixture c;
        // One item falls on each end of March, one in the middle, one a day before, and one has no
        // date. The two that must stay out have prices of 99 and 5, so either would show in the
        // total if it got in.
        c.store.exec(QStringLiteral(
            "INSERT INTO konyv (az, tipus, cim, sorszam, azonosito, dat_beszerzes, polcon, ar) VALUES "
            "(1, 1, 'Első nap', 1, 'A1', '2026-03-01', 1, 1000), (2, 3, 'Utolsó nap', 2, 'A2', '2026-03-31', "
            "1, 2500),"
            "(3, 1, 'Előtte', 3, 'A3', '2026-02-28', 1, 99), (4, 1, 'Dátum nélkül', 4, 'A4', NULL, 1, 5),"
            "(5, 1, 'Közben', 5, 'A5', '2026-03-15', 1, NULL)"));
        Query q(&c.store);
        q.setSql(acquisitionsQueryLines());
        // Both parameters are set before open(), which runs the query with them.
        q.setParam(QStringLiteral("d1"), QDate(2026, 3, 1));
        q.setParam(QStringLiteral("d2"), QDate(2026, 3, 31));
        q.open();
        DatasetSource rows(q);
        // The layout gets the two days only for its heading; the rows are chosen by the query's
        // parameters, so the same days have to be given to both.
        const auto pages = paginate(acquisitionsLayout(QDate(2026, 3, 1), QDate(2026, 3, 31)), rows);
        const QStringList d = allTexts(pages, BandKind::Detail);
        QVERIFY(d.contains(QStringLiteral("Első nap")));
        QVERIFY(d.contains(QStringLiteral("Utolsó nap")));
        QVERIFY(d.contains(QStringLiteral("Közben")));
        QVERIFY(!d.contains(QStringLiteral("Előtte")));
        QVERIFY(!d.contains(QStringLiteral("Dátum nélkül")));
        const QStringList s = allTexts(pages, BandKind::Summary);
        // Three items, and 1000 + 2500 = 3500; the item without a price counts as an item but adds
        // nothing.
        QVERIFY2(s.contains(QStringLiteral("3")) && s.contains(QStringLiteral("3 500")),
                 qPrintable(s.join('|')));
        QVERIFY(allTexts(pages, BandKind::PageHeader).contains(QStringLiteral("2026.03.01 - 2026.03.31")));
        QVERIFY(allTexts(pages, BandKind::PageFooter)
                    .contains(QStringLiteral("nyomtatva: Beszerzések időszakra")));

        // A first day after the last: one page, nothing listed, 0 and 0.
        Query r(&c.store);
        r.setSql(acquisitionsQueryLines());
        r.setParam(QStringLiteral("d1"), QDate(2026, 4, 1));
        r.setParam(QStringLiteral("d2"), QDate(2026, 3, 1));
        r.open();
        DatasetSource none(r);
        const auto empty = paginate(acquisitionsLayout(QDate(2026, 4, 1), QDate(2026, 3, 1)), none);
        QCOMPARE(empty.size(), size_t(1));
        // The number of items and the total must both be printed as 0, not left blank.
        QCOMPARE(int(allTexts(empty, BandKind::Summary).count(QStringLiteral("0"))), 2);
    }

    void lentItemsAndStatistics()
    {
        CatalogueFixture c;
        // Three items are off the shelf: two of type 1 and one of type 3. Hence two groups and
        // three rows in the lent list, while "Bent" is on the shelf and left out.
        c.store.exec(QStringLiteral(
            "INSERT INTO konyv (az, tipus, cim, sorszam, azonosito, polcon, kolcsonadva, ar) VALUES "
            "(1, 1, 'Kint egy', 1, 'K1', 0, 'Péter', 1000), (2, 1, 'Bent', 2, 'K2', 1, NULL, 2000),"
            "(3, 3, 'Kint zene', 3, 'Z1', 0, 'Anna', NULL), (4, 1, 'Kint kettő', 4, 'K3', 0, 'Éva', "
            "1234567)"));
        Query q(&c.store);
        q.setSql(lentQueryLines());
        q.open();
        DatasetSource rows(q);
        const auto lent = paginate(lentLayout(), rows);
        QCOMPARE(count(lent, BandKind::GroupHeader), 2);
        QCOMPARE(count(lent, BandKind::Detail), 3);
        QVERIFY(!allTexts(lent, BandKind::Detail).contains(QStringLiteral("Bent")));
        // The column heading belongs to the group header, so it is repeated for each group.
        QCOMPARE(int(allTexts(lent, BandKind::GroupHeader).count(QStringLiteral("Kinek"))), 2);
        QVERIFY(allTexts(lent, BandKind::PageFooter).contains(QStringLiteral("QrLejart")));

        Query s(&c.store);
        s.setSql(statisticsQueryLines());
        s.open();
        DatasetSource srows(s);
        const auto stat = paginate(statisticsLayout(), srows);
        QCOMPARE(count(stat, BandKind::Detail), 2); // types without items have no line
        const QStringList d = allTexts(stat, BandKind::Detail);
        // The line of type 1: 1000 + 2000 + 1234567. Statistics take in the item on the shelf too.
        QVERIFY2(d.contains(QStringLiteral("1 237 567")), qPrintable(d.join('|')));
        // A type whose items have no price is worth 0, under "Össz érték".
        QVERIFY2(d.endsWith(QStringLiteral("0")), qPrintable(d.join('|')));
        for (const PageItem& i : stat[0].items)
            if (i.band == BandKind::Detail && i.text() == QStringLiteral("0")) {
                QCOMPARE(i.rect.left(), 10 + 95.2);
                QCOMPARE(i.align, Align::Right);
            }
        const QStringList sum = allTexts(stat, BandKind::Summary);
        // Four items in all. The total equals the value of type 1, since type 3 adds 0.
        QVERIFY2(sum.contains(QStringLiteral("4")) && sum.contains(QStringLiteral("1 237 567")),
                 qPrintable(sum.join('|')));

        // Nothing lent: the heading and the footer only.
        c.store.exec(QStringLiteral("UPDATE konyv SET polcon = 1"));
        Query none(&c.store);
        none.setSql(lentQueryLines());
        none.open();
        DatasetSource nrows(none);
        const auto empty = paginate(lentLayout(), nrows);
        QCOMPARE(empty.size(), size_t(1));
        // Unlike the item without a genre in the grouped list, which gets an empty header, no rows
        // at all must give no group header.
        QCOMPARE(count(empty, BandKind::GroupHeader), 0);
    }
};

QTEST_MAIN(TestReportLayouts)
#include "test_reportlayouts.moc"
