// The page model: where bands land, page breaks, groups, totals, growing and cut text,
// an empty row source, the footer's values.
#include "reports/engine/furniture.h"
#include "reports/engine/paginator.h"
#include "reports/engine/rowsource.h"
#include "reports/engine/textmetrics.h"

#include <QStandardPaths>
#include <QTest>

using namespace tekavo::reports;

namespace {

// Checks the paginator by laying out small reports and comparing positions in millimetres. The
// tests start from simpleLayout, some add a band or an element to it, then feed in rows from a
// MemorySource and look at the finished pages through bandsOf and textsOf. The expected numbers
// rest on a 297 mm page with 10 mm margins: the header takes 10 to 30, the footer 277 to 287, and
// the other bands share the 247 mm between. A change to the heights in simpleLayout therefore
// shifts the row counts and page counts in nearly all the tests.
Band band(BandKind kind, double h)
{
    Band b;
    b.kind = kind;
    b.height = h;
    return b;
}

// Header 20 mm, detail 10 mm, footer 10 mm: 247 mm between them, 24 rows a page.
ReportLayout simpleLayout()
{
    ReportLayout r;
    r.title = QStringLiteral("Próba lista");
    Band h = band(BandKind::PageHeader, 20);
    h.elements << label(0, 2, QStringLiteral("Fejléc"), arial(16));
    Band d = band(BandKind::Detail, 10);
    d.elements << field(0, 1, 50, QStringLiteral("cim"), arial(9));
    // Its 8 mm are more than the 7 mm left under 24 rows (247 - 240), which the test of the
    // summary on a new page relies on.
    Band s = band(BandKind::Summary, 8);
    Element sum =
        systemValue(ElementKind::Sum, 100, 1, 30, QStringLiteral("Összesen: "), arial(9), Align::Right);
    // The sum adds up this field over the rows, and the mask sets how the total is printed.
    sum.field = QStringLiteral("ar");
    sum.mask = QStringLiteral("### ### ##0");
    s.elements << sum;
    Band f = band(BandKind::PageFooter, 10);
    f.elements << systemValue(ElementKind::RowsPrinted, 0, 1, 60, QStringLiteral("sorok száma: "), courier(6))
               << systemValue(ElementKind::PageNumber, 0, 4, 60, QStringLiteral("oldal: "), courier(6))
               << systemValue(ElementKind::Title, 100, 1, 60, QString(), courier(6));
    // The header is at index 0 and the detail at 1; tests that need a group header insert it at
    // index 1, between the two.
    r.bands << h << d << s << f;
    return r;
}

// Row i is worth i * 1000, so the total of n rows is 1000 * n * (n + 1) / 2, for example 1 275 000
// for 50 rows. With n = 0 the source is empty.
MemorySource rows(int n)
{
    MemorySource m;
    for (int i = 1; i <= n; ++i)
        m.rows << QVariantMap{{QStringLiteral("cim"), QStringLiteral("Tétel %1").arg(i)},
                              {QStringLiteral("ar"), i * 1000}};
    return m;
}

// The pointers refer into the page's own list of bands, so they are valid only while that page
// exists unchanged. They keep the order in which the page holds the bands.
QList<const BandPlacement*> bandsOf(const Page& p, BandKind k)
{
    QList<const BandPlacement*> out;
    for (const BandPlacement& b : p.bands)
        if (b.kind == k)
            out << &b;
    return out;
}

// Only text items count; an empty field that yields no item is missing from the result and does
// not appear as an empty string.
QStringList textsOf(const Page& p, BandKind k)
{
    QStringList out;
    for (const PageItem& i : p.items)
        if (i.kind == PageItem::Text && i.band == k)
            out << i.text();
    return out;
}

} // namespace

class TestPaginator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void bandsStackUnderTheHeaderAndTheFooterSitsAtTheBottom()
    {
        const MemorySource src = rows(3);
        const auto pages = paginate(simpleLayout(), src);
        QCOMPARE(pages.size(), size_t(1));
        const Page& p = pages[0];
        // The header begins at the top margin of 10 mm.
        QCOMPARE(bandsOf(p, BandKind::PageHeader).first()->top, 10.0);
        const auto details = bandsOf(p, BandKind::Detail);
        QCOMPARE(int(details.size()), 3);
        for (int i = 0; i < 3; ++i) {
            // Header bottom at 30, then 10 mm a row: 30, 40, 50. The summary follows directly at
            // 60.
            QCOMPARE(details[i]->top, 30.0 + 10 * i);
            QCOMPARE(details[i]->row, i);
        }
        QCOMPARE(bandsOf(p, BandKind::Summary).first()->top, 60.0);
        // Page height less the bottom margin and the footer's own height gives 277, however few
        // rows there are above it.
        QCOMPARE(bandsOf(p, BandKind::PageFooter).first()->top, 297.0 - 10 - 10);
        // The field's text lands in its band: x from the left margin, y from the band's top.
        for (const PageItem& i : p.items)
            if (i.band == BandKind::Detail && i.text() == QStringLiteral("Tétel 2")) {
                QCOMPARE(i.rect.left(), 10.0);
                // The second row's band starts at 40 and the field lies 1 mm lower. Its x of 0
                // becomes 10 through the left margin.
                QCOMPARE(i.rect.top(), 41.0);
            }
    }

    // 50 rows split into 24, 24 and 2. The footer counts the rows printed up to the end of its
    // page, so it runs 24, 48, 50 and does not start again on each page.
    void rowsBreakOntoNewPagesWithRunningFooterValues()
    {
        const MemorySource src = rows(50);
        ReportContext ctx;
        const auto pages = paginate(simpleLayout(), src, ctx);
        QCOMPARE(pages.size(), size_t(3));
        QCOMPARE(int(bandsOf(pages[0], BandKind::Detail).size()), 24);
        QCOMPARE(int(bandsOf(pages[1], BandKind::Detail).size()), 24);
        QCOMPARE(int(bandsOf(pages[2], BandKind::Detail).size()), 2);
        const QStringList counts = {QStringLiteral("sorok száma: 24"), QStringLiteral("sorok száma: 48"),
                                    QStringLiteral("sorok száma: 50")};
        for (int i = 0; i < 3; ++i) {
            const QStringList f = textsOf(pages[size_t(i)], BandKind::PageFooter);
            QVERIFY2(f.contains(counts[i]), qPrintable(f.join(QLatin1Char('|'))));
            QVERIFY(f.contains(QStringLiteral("oldal: %1").arg(i + 1)));
            QVERIFY(f.contains(QStringLiteral("Próba lista")));
            QCOMPARE(int(bandsOf(pages[size_t(i)], BandKind::PageHeader).size()), 1);
        }
        // No band crosses into the footer.
        for (const Page& p : pages)
            for (const BandPlacement& b : p.bands)
                if (b.kind != BandKind::PageFooter)
                    QVERIFY(b.top + b.height <= 277.0 + 1e-9);
        QCOMPARE(int(bandsOf(pages[2], BandKind::Summary).size()), 1);
        // The total covers the rows of all three pages, though the summary is printed only on the
        // last.
        QVERIFY(textsOf(pages[2], BandKind::Summary).contains(QStringLiteral("Összesen: 1 275 000")));
    }

    // Without rows the report still gets a full page, and the count and the total print as 0
    // instead of being left out.
    void emptySourceGivesOnePageWithHeaderSummaryAndFooter()
    {
        const MemorySource src;
        const auto pages = paginate(simpleLayout(), src);
        QCOMPARE(pages.size(), size_t(1));
        QCOMPARE(int(bandsOf(pages[0], BandKind::PageHeader).size()), 1);
        QCOMPARE(int(bandsOf(pages[0], BandKind::Detail).size()), 0);
        QCOMPARE(int(bandsOf(pages[0], BandKind::Summary).size()), 1);
        QVERIFY(textsOf(pages[0], BandKind::PageFooter).contains(QStringLiteral("sorok száma: 0")));
        QVERIFY(textsOf(pages[0], BandKind::Summary).contains(QStringLiteral("Összesen: 0")));
    }

    void summaryThatDoesNotFitGoesToANewPage()
    {
        const MemorySource src = rows(24); // fills the first page exactly
        const auto pages = paginate(simpleLayout(), src);
        QCOMPARE(pages.size(), size_t(2));
        QCOMPARE(int(bandsOf(pages[1], BandKind::Detail).size()), 0);
        // The second page exists for the summary alone: 24 rows use 240 of the 247 mm and the 8 mm
        // band does not fit in the rest.
        QCOMPARE(int(bandsOf(pages[1], BandKind::Summary).size()), 1);
    }

    void groupHeadersStartWheneverTheKeyChanges()
    {
        ReportLayout r = simpleLayout();
        Band g = band(BandKind::GroupHeader, 6.6);
        // Groups are told apart by the key in this field, while the header prints the name from
        // another one.
        g.groupField = QStringLiteral("mufaj");
        g.elements << field(0, 1, 0, QStringLiteral("mufaj_nev"), segoe(10).asBold());
        r.bands.insert(1, g);
        MemorySource src;
        auto add = [&](const QVariant& key, const QString& name, const QString& cim) {
            src.rows << QVariantMap{{QStringLiteral("mufaj"), key},
                                    {QStringLiteral("mufaj_nev"), name},
                                    {QStringLiteral("cim"), cim}};
        };
        // A null key on the first row still opens a group. Its name is empty, so that header
        // prints no text: four headers below, but only three texts.
        add(QVariant(), QString(), QStringLiteral("Névtelen"));
        add(1, QStringLiteral("Regény"), QStringLiteral("A"));
        add(1, QStringLiteral("Regény"), QStringLiteral("B"));
        add(2, QStringLiteral("Regény"), QStringLiteral("C")); // same name, another key: a new group
        add(3, QStringLiteral("Vers"), QStringLiteral("D"));
        const auto pages = paginate(r, src);
        QCOMPARE(pages.size(), size_t(1));
        const auto groups = bandsOf(pages[0], BandKind::GroupHeader);
        QCOMPARE(int(groups.size()), 4);
        // The row of a header is the index of the first row in its group. Rows 1 and 2 share key
        // 1, so there is no header at row 2.
        QCOMPARE(groups[0]->row, 0);
        QCOMPARE(groups[1]->row, 1);
        QCOMPARE(groups[2]->row, 3);
        QCOMPARE(groups[3]->row, 4);
        QCOMPARE(textsOf(pages[0], BandKind::GroupHeader),
                 QStringList({QStringLiteral("Regény"), QStringLiteral("Regény"), QStringLiteral("Vers")}));
        // Each group header stands right above its first row.
        const auto details = bandsOf(pages[0], BandKind::Detail);
        // The second group's header starts at 30 + 6.6 + 10 = 46.6 and ends at 53.2, where its
        // first row must begin.
        QCOMPARE(details[1]->top, groups[1]->top + groups[1]->height);
    }

    void groupHeaderNeverStandsAloneAtThePageBottom()
    {
        ReportLayout r = simpleLayout();
        Band g = band(BandKind::GroupHeader, 6.6);
        g.groupField = QStringLiteral("g");
        r.bands.insert(1, g);
        MemorySource src;
        // 23 rows of one group (6.6 + 230 mm), then a new group with 10.4 mm left on the page.
        for (int i = 0; i < 23; ++i)
            src.rows << QVariantMap{{QStringLiteral("g"), 1}, {QStringLiteral("cim"), QStringLiteral("x")}};
        // The header's 6.6 mm would fit into the 10.4 mm left, but together with its 10 mm row it
        // needs 16.6. Both must therefore move to the next page.
        src.rows << QVariantMap{{QStringLiteral("g"), 2}, {QStringLiteral("cim"), QStringLiteral("y")}};
        const auto pages = paginate(r, src);
        QCOMPARE(pages.size(), size_t(2));
        QCOMPARE(int(bandsOf(pages[0], BandKind::GroupHeader).size()), 1);
        QCOMPARE(int(bandsOf(pages[1], BandKind::GroupHeader).size()), 1);
        QCOMPARE(bandsOf(pages[1], BandKind::GroupHeader).first()->top, 30.0);
    }

    // Three rows cover the cases of a growing field: no text, a text that stretches the band
    // within a page, and one longer than a page. The test then checks heights, the lines printed,
    // the continuation marks and the footer counts.
    void growingTextStretchesItsBandAndFlowsOntoTheNextPage()
    {
        ReportLayout r = simpleLayout();
        Element t = field(60, 1, 80, QStringLiteral("tartalom"), arial(9));
        // A growing field has no height of its own; its wrapped lines decide how tall the band
        // becomes.
        t.grow = true;
        r.band(BandKind::Detail)->elements << t;
        QStringList words;
        for (int i = 0; i < 60; ++i)
            words << QStringLiteral("Árvíztűrő tükörfúrógép %1.").arg(i);
        const QString shortText = words.mid(0, 12).join(QLatin1Char(' '));
        // 40 paragraphs of 60 phrases each, enough to run over several pages.
        QString longText;
        for (int i = 0; i < 40; ++i)
            longText += words.join(QLatin1Char(' ')) + QLatin1Char('\n');
        MemorySource src;
        // This row has no "tartalom" at all, so its band must keep the designed 10 mm.
        src.rows << QVariantMap{{QStringLiteral("cim"), QStringLiteral("rövid")}}
                 << QVariantMap{{QStringLiteral("cim"), QStringLiteral("közepes")},
                                {QStringLiteral("tartalom"), shortText}}
                 << QVariantMap{{QStringLiteral("cim"), QStringLiteral("hosszú")},
                                {QStringLiteral("tartalom"), longText}};
        const auto pages = paginate(r, src);
        const auto d0 = bandsOf(pages[0], BandKind::Detail);
        QCOMPARE(d0[0]->height, 10.0);
        const int shortLines = int(wrapText(shortText, arial(9), 80).size());
        QVERIFY(shortLines > 2);
        // The 1 mm offset of the field, the wrapped lines, then 0.5 mm of space below them. The
        // line count comes from the same wrapText, so the test does not depend on the font metrics
        // of the machine.
        QCOMPARE(d0[1]->height, 1 + shortLines * lineHeightMm(arial(9)) + 0.5);
        // The long text goes on over several pages; every line is printed once, in order.
        QVERIFY(pages.size() >= 4);
        QStringList printed;
        for (const Page& p : pages)
            for (const PageItem& i : p.items)
                if (i.band == BandKind::Detail && i.rect.left() == 70.0 && i.kind == PageItem::Text &&
                    i.lines.join(QLatin1Char(' ')).contains(QStringLiteral("tükörfúrógép")) &&
                    !i.lines.isEmpty())
                    printed << i.lines;
        // Comparing with the full wrapped texts finds a line lost, doubled or out of order at a
        // page break.
        const QStringList all = wrapText(shortText, arial(9), 80) + wrapText(longText, arial(9), 80);
        QCOMPARE(printed, all);
        // The long row starts on a page of its own and goes on over the following ones.
        QCOMPARE(bandsOf(pages[1], BandKind::Detail).first()->row, 2);
        // Only the later pieces of a row are marked as continued; the first piece is not, even
        // though it opens a page.
        QVERIFY(!bandsOf(pages[1], BandKind::Detail).first()->continued);
        for (size_t i = 2; i < pages.size(); ++i) {
            const auto ds = bandsOf(pages[i], BandKind::Detail);
            QVERIFY(!ds.isEmpty());
            QVERIFY(ds.first()->continued);
            QCOMPARE(ds.first()->row, 2);
        }
        // The other fields of the row are not repeated on the continuation pages.
        QVERIFY(textsOf(pages[1], BandKind::Detail).contains(QStringLiteral("hosszú")));
        QVERIFY(!textsOf(pages[2], BandKind::Detail).contains(QStringLiteral("hosszú")));
        // On every page the text keeps its distance from the header (its band starts right under
        // the 20 mm header, the text 1 mm lower) and stays above the footer.
        for (size_t i = 1; i < pages.size(); ++i) {
            QCOMPARE(bandsOf(pages[i], BandKind::Detail).first()->top, 30.0);
            bool seen = false;
            for (const PageItem& it : pages[i].items)
                if (it.band == BandKind::Detail && it.kind == PageItem::Text && it.rect.left() == 70.0) {
                    QCOMPARE(it.rect.top(), 31.0);
                    // The last line's bottom is worked out from the number of lines on this page,
                    // so a page given one line too many fails here.
                    QVERIFY(it.rect.top() + it.lines.size() * it.lineHeight <= 277.0 + 1e-9);
                    seen = true;
                }
            // Without this a page lacking the text would pass, as the loop would have checked
            // nothing.
            QVERIFY(seen);
        }
        // The row is counted from the page it starts on, on all the pages it fills; the page
        // before it counts only its own rows.
        QVERIFY(textsOf(pages[0], BandKind::PageFooter).contains(QStringLiteral("sorok száma: 2")));
        for (size_t i = 1; i < pages.size(); ++i)
            QVERIFY2(textsOf(pages[i], BandKind::PageFooter).contains(QStringLiteral("sorok száma: 3")),
                     qPrintable(textsOf(pages[i], BandKind::PageFooter).join(QLatin1Char('|'))));
    }

    // The counterpart of the growing field: with wrapping on and a height set, the text is cut to
    // the box and the row stays at its designed height.
    void fixedBoxCutsWhatDoesNotFit()
    {
        ReportLayout r = simpleLayout();
        Element t = field(60, 1, 50, QStringLiteral("tartalom"), times(9));
        t.wrap = true;
        t.h = 8.0;
        r.band(BandKind::Detail)->elements << t;
        MemorySource src;
        src.rows << QVariantMap{
            {QStringLiteral("tartalom"), QString(QStringLiteral("hosszú szöveg ")).repeated(40)}};
        const auto pages = paginate(r, src);
        // Only whole lines are kept, so the quotient is rounded down and a line that would fit in
        // part is left out.
        const int fit = int(8.0 / lineHeightMm(times(9)));
        QVERIFY(fit >= 1);
        bool found = false;
        for (const PageItem& i : pages[0].items)
            if (i.kind == PageItem::Text && i.rect.left() == 70.0) {
                QCOMPARE(i.lines.size(), fit);
                // The item keeps the height of the box, not that of the lines that remained.
                QCOMPARE(i.rect.height(), 8.0);
                found = true;
            }
        QVERIFY(found);
        QCOMPARE(bandsOf(pages[0], BandKind::Detail).first()->height, 10.0); // the band does not grow
    }

    // The mask groups digits by threes with blanks. Unused places print nothing, so 42 gives "42"
    // without leading blanks, while the final 0 of the mask makes zero print as "0".
    void formatNumeric_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("groups of three") << "### ### ##0" << 1234567.0 << "1 234 567";
        QTest::newRow("zero") << "### ### ##0" << 0.0 << "0";
        // Rounding comes before the grouping: 999.6 becomes 1000 and so gains a separator.
        QTest::newRow("rounded") << "### ### ##0" << 999.6 << "1 000";
        // The minus sign stands directly before the first digit, not at the left edge of the mask.
        QTest::newRow("negative") << "### ### ##0" << -1500.0 << "-1 500";
        QTest::newRow("small") << "### ### ##0" << 42.0 << "42";
    }
    void formatNumeric()
    {
        QFETCH(QString, mask);
        QFETCH(double, value);
        QFETCH(QString, text);
        // The full qualification is needed: inside the class the bare name means this test method,
        // which hides the function under test.
        QCOMPARE(tekavo::reports::formatNumeric(mask, value), text);
    }

    // Pages are delivered to a callback as they fill up, so a caller can use the first ones before
    // the whole source has been laid out.
    void pagesAreHandedOnWhileTheRestIsLaidOut()
    {
        const MemorySource src = rows(100);
        const ReportLayout layout = simpleLayout();
        Paginator p(layout, src);
        int pages = 0;
        // Set before the first step, so no finished page is missed. The pages are only counted
        // here.
        p.sink = [&pages](Page&&) { ++pages; };
        // False means there is more to do. 30 rows fill the first page with 24 and put 6 on the
        // second, which is still open and not delivered.
        QVERIFY(!p.step(30));
        QCOMPARE(pages, 1); // the first page is complete before the 31st row
        p.run();
        // Four pages of 24 take 96 rows; the last 4 rows and the summary share the fifth. run()
        // goes on from where step() stopped, or the count would be higher.
        QCOMPARE(pages, 5);
        QVERIFY(p.finished());
    }
};

QTEST_MAIN(TestPaginator)
#include "test_paginator.moc"
