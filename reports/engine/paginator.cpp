/*
 * Lays the rows of a source out on pages by the bands of a layout, and holds the helpers that
 * build layout elements and format numbers. step() takes rows in order; each band is measured,
 * moved to a new page if it does not fit, and then turned into text and line items with absolute
 * positions. A finished page gets its footer and goes to the sink. The position on the page, the
 * printed count and the running sums are shared state, so the order of these steps decides what is
 * printed.
 */
#include "reports/engine/paginator.h"

#include "reports/engine/rowsource.h"
#include "reports/engine/textmetrics.h"

#include <QBuffer>
#include <QDataStream>
#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace tekavo::reports {

namespace {
bool sameGroup(const QVariant& a, const QVariant& b)
{
    // Two nulls belong to one group, while a null next to a value starts a new one.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// A horizontal line from x1 to x2 at y.
PageItem lineItem(double x1, double x2, double y, double width, const QColor& color, BandKind band)
{
    PageItem l;
    l.kind = PageItem::Line;
    l.rect = QRectF(QPointF(x1, y), QPointF(x2, y));
    l.lineWidth = width;
    l.color = color;
    l.band = band;
    return l;
}

QString oneLine(QString s)
{
    // The pair goes first, so that a Windows line end becomes one blank and not two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.replace(QLatin1Char('\r'), QLatin1Char(' '));
}
} // namespace

QStringList Page::texts() const
{
    QStringList out;
    for (const PageItem& i : items)
        if (i.kind == PageItem::Text)
            out << i.text();
    return out;
}

Paginator::Paginator(const ReportLayout& layout, const RowSource& source, ReportContext ctx)
    : m_layout(layout), m_source(source), m_ctx(std::move(ctx))
{
    // These point into the layout's own band list, so the layout must outlive the paginator and
    // its bands must not change meanwhile. The row source is held by reference too.
    m_header = layout.band(BandKind::PageHeader);
    m_group = layout.band(BandKind::GroupHeader);
    m_detail = layout.band(BandKind::Detail);
    m_summary = layout.band(BandKind::Summary);
    m_footer = layout.band(BandKind::PageFooter);
    // Sums are kept by field name: two Sum elements on the same field share one total, and each
    // row is added to it once.
    for (const Band& b : layout.bands)
        for (const Element& e : b.elements)
            if (e.kind == ElementKind::Sum)
                m_sums.insert(e.field, 0.0);
}

double Paginator::bottomLimit() const
{
    // The footer is drawn from exactly this height down. With a 10 mm margin and a 12 mm footer on
    // a 297 mm page, rows end at 275.
    return m_layout.pageHeight - m_layout.margin - (m_footer ? m_footer->height : 0.0);
}

bool Paginator::step(int rows)
{
    if (m_finished)
        return true;
    // The page opens before any row is read, so an empty source still gives one page with its
    // header, summary and footer. The row count is read just once, so the source must keep its
    // size during the run.
    if (!m_started) {
        m_started = true;
        m_rowCount = m_source.rowCount();
        openPage();
    }
    for (int n = 0; m_row < m_rowCount && n < rows; ++n, ++m_row) {
        if (m_group) {
            const QVariant g = m_source.value(m_row, m_group->groupField);
            if (!m_hasGroup || !sameGroup(g, m_lastGroup)) {
                // A group header never stands alone at the bottom of a page.
                const double need =
                    measure(*m_group, m_row).height + (m_detail ? measure(*m_detail, m_row).height : 0.0);
                // An empty page is never closed here: a group too tall for a fresh page would gain
                // nothing from another one.
                if (m_contentOnPage && m_y + need > bottomLimit()) {
                    closePage();
                    openPage();
                }
                placeBand(*m_group, m_row);
                m_lastGroup = g;
                m_hasGroup = true;
            }
        }
        // Totals grow as rows are laid out, so a Sum is complete once the last row is in, as it is
        // for the summary band. A value that does not convert to a number adds 0.
        for (auto it = m_sums.begin(); it != m_sums.end(); ++it)
            it.value() += m_source.value(m_row, it.key()).toDouble();
        // placeBand counts the row itself, after any page change; without a detail band the row
        // has to be counted here.
        if (m_detail)
            placeBand(*m_detail, m_row, true);
        else
            ++m_printed;
    }
    if (m_row < m_rowCount)
        return false;
    // Row -1 means no current row, so Field elements in this band stay empty.
    if (m_summary)
        placeBand(*m_summary, -1);
    closePage();
    m_finished = true;
    return true;
}

void Paginator::openPage()
{
    m_page = Page();
    m_page.number = ++m_pageNo;
    m_open = true;
    // The header does not count as content. If it did, a band taller than the page would be moved
    // on to a fresh page for no gain instead of being split.
    m_contentOnPage = false;
    m_y = m_layout.margin;
    if (m_header) {
        const Placed p = measure(*m_header, -1);
        emitBand(*m_header, -1, p, m_y, 0, -1, false, p.height);
        m_y += p.height;
    }
}

void Paginator::closePage()
{
    // The footer is made last because only now is it known how many rows started on this page. It
    // gets its declared height, the one bottomLimit() keeps free.
    if (m_footer) {
        const Placed p = measure(*m_footer, -1);
        emitBand(*m_footer, -1, p, bottomLimit(), 0, -1, false, m_footer->height);
    }
    // Cleared before the sink runs, so that pagesDone() already includes the page being handed
    // over.
    m_open = false;
    if (sink)
        sink(std::move(m_page));
    m_page = Page();
}

// Breaks the text of wrap and grow elements once, for both the height and the drawing. Only grow
// elements raise the height: one at y 0.5 with four lines of 4 mm needs 0.5 + 16 + 0.5 = 17 mm,
// even in a 5 mm band.
Paginator::Placed Paginator::measure(const Band& b, int row) const
{
    Placed p{b.height, {}};
    for (const Element& e : b.elements) {
        if (!e.wrap && !e.grow)
            continue;
        QStringList lines = wrapText(elementText(e, row), e.font, e.w);
        if (e.grow)
            p.height = std::max(p.height, e.y + lines.size() * lineHeightMm(e.font) + 0.5);
        p.wrapped.append({&e, std::move(lines)});
    }
    return p;
}

void Paginator::placeBand(const Band& b, int row, bool countsRow)
{
    const Placed p = measure(b, row);
    double avail = bottomLimit() - m_y;
    // The tiny tolerance keeps rounding in the added heights from pushing out a band that fits
    // exactly.
    if (p.height > avail + 1e-9 && m_contentOnPage) {
        closePage();
        openPage();
        avail = bottomLimit() - m_y;
    }
    // A row counts from the page it starts on, so that the pages its text flows over
    // count it as well; a row that moves to a new page does not count on the one before.
    if (countsRow)
        ++m_printed;
    m_contentOnPage = true;
    if (p.height <= avail + 1e-9) {
        emitBand(b, row, p, m_y, 0, -1, false, p.height);
        m_y += p.height;
        return;
    }
    // Taller than a whole page: the growing text flows onto the following pages.
    const Element* g = nullptr;
    int total = 0;
    for (const auto& w : p.wrapped)
        if (w.first->grow) {
            g = w.first;
            total = int(w.second.size());
            break;
        }
    // With nothing to flow, the band is placed once and takes all the room left, so the next band
    // starts a new page.
    if (!g) {
        emitBand(b, row, p, m_y, 0, -1, false, avail);
        m_y += avail;
        return;
    }
    const double lh = lineHeightMm(g->font);
    // Whole lines that fit on this page. With 250 mm free, the text at y 1 and lines of 4 mm, that
    // is 62; 0 if the text starts below the room left.
    int done = std::max(0, int(std::floor((avail - g->y) / lh)));
    emitBand(b, row, p, m_y, 0, done, false, avail);
    m_y += avail;
    // The rest goes on below the next pages' headers, as far from them as on the first page.
    while (done < total) {
        closePage();
        openPage();
        avail = bottomLimit() - m_y;
        // At least one line goes on each page, so the loop ends even where there is hardly any
        // room. In the example above, 130 lines split into 62, 62 and 6.
        const int fit = std::max(1, int(std::floor((avail - g->y - 0.5) / lh)));
        const int n = std::min(fit, total - done);
        // The last piece takes only the height it needs, here 1 + 24 + 0.5 = 25.5 mm, and the next
        // band follows right below it.
        const double h = std::min(avail, g->y + n * lh + 0.5);
        emitBand(b, row, p, m_y, done, n, true, h);
        m_y += h;
        m_contentOnPage = true;
        done += n;
    }
}

// Draws one band, or one piece of a split band, at `top`. `firstLine` and `lineCount` choose the
// lines of growing text, where -1 means all the rest. `p` must come from measuring this same band,
// as its broken text is found by the element's address.
void Paginator::emitBand(const Band& b, int row, const Placed& p, double top, int firstLine, int lineCount,
                         bool continued, double height)
{
    m_page.bands.push_back(BandPlacement{b.kind, top, height, row, continued});
    const double left = m_layout.margin;
    const double right = m_layout.pageWidth - m_layout.margin;
    for (const Element& e : b.elements) {
        // Fixed elements are printed with the first piece and not repeated on the following pages.
        if (continued && !e.grow)
            continue;
        const double x = left + e.x;
        const double y = top + e.y;
        if (e.kind == ElementKind::TopBottomBox) {
            for (double ly : {y, y + e.h})
                m_page.items.push_back(lineItem(x, x + e.w, ly, 0.2, e.color, b.kind));
            continue;
        }
        PageItem t;
        t.kind = PageItem::Text;
        t.font = e.font;
        t.align = e.align;
        t.color = e.color;
        t.band = b.kind;
        t.lineHeight = lineHeightMm(e.font);
        if (e.wrap || e.grow) {
            QStringList lines;
            for (const auto& w : p.wrapped)
                if (w.first == &e) {
                    lines = w.second;
                    break;
                }
            if (e.wrap) {
                // Only whole lines that fit the box are kept, but at least one: a 13 mm box with 4
                // mm lines shows three. The small addition makes up for rounding when the height
                // is an exact multiple.
                const int max = std::max(1, int(std::floor(e.h / t.lineHeight + 1e-6)));
                if (lines.size() > max)
                    lines = lines.mid(0, max);
                t.rect = QRectF(x, y, e.w, e.h);
            } else {
                lines = lines.mid(firstLine, lineCount < 0 ? -1 : lineCount);
                t.rect = QRectF(x, y, e.w, std::max(e.h, lines.size() * t.lineHeight));
            }
            if (lines.isEmpty())
                continue;
            t.lines = lines;
        } else {
            const QString s = oneLine(elementText(e, row));
            if (s.isEmpty())
                continue;
            // Text is clipped to its box, so a box sized from the text gets 0.2 mm to spare.
            const double w = e.autoSize || e.w <= 0 ? textWidthMm(s, e.font) + 0.2 : e.w;
            t.rect = QRectF(x, y, w, std::max(e.h, t.lineHeight));
            t.lines = QStringList{s};
        }
        m_page.items.push_back(std::move(t));
    }
    if (b.ruleTop && !continued)
        m_page.items.push_back(lineItem(left, right, top, b.ruleWidth, b.ruleColor, b.kind));
    // Each piece of a split band gets its own bottom rule, while the top rule is drawn on the
    // first piece alone.
    if (b.ruleBottom)
        m_page.items.push_back(lineItem(left, right, top + height, b.ruleWidth, b.ruleColor, b.kind));
}

QString Paginator::elementText(const Element& e, int row) const
{
    switch (e.kind) {
    case ElementKind::Label:
        return e.text;
    case ElementKind::Field: {
        if (row < 0)
            return QString();
        if (!e.mask.isEmpty()) {
            const QVariant v = m_source.value(row, e.field);
            // Tested before the conversion, which would turn a missing value into 0. Without
            // zeroWhenEmpty the prefix is left out as well.
            if (v.isNull() || !v.isValid() || v.toString().isEmpty())
                return e.zeroWhenEmpty ? e.text + formatNumeric(e.mask, 0) : QString();
            if (e.mask.contains(QLatin1Char('#')))
                return e.text + formatNumeric(e.mask, v.toDouble());
            const double d = v.toDouble();
            // A mask without '#' sets a minimum number of digits: "00000" prints 42 as 00042 and
            // -42 as -00042. Longer numbers are not cut.
            return e.text + QString::number(std::llround(std::abs(d)))
                                .rightJustified(e.mask.size(), QLatin1Char('0'))
                                .prepend(d < 0 ? QStringLiteral("-") : QString());
        }
        return e.text + m_source.text(row, e.field);
    }
    case ElementKind::DateTime:
        return e.text + m_ctx.printed.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    case ElementKind::PageNumber:
        return e.text + QString::number(m_page.number);
    case ElementKind::RowsPrinted:
        return e.text + QString::number(m_printed);
    case ElementKind::Title:
        return e.text + m_layout.title;
    case ElementKind::Sum:
        return e.text + formatNumeric(e.mask.isEmpty() ? QStringLiteral("### ### ##0") : e.mask,
                                      m_sums.value(e.field));
    case ElementKind::RowCount:
        return e.text + QString::number(m_rowCount);
    case ElementKind::TopBottomBox:
        break;
    }
    return QString();
}

QByteArray packPage(const Page& page)
{
    QByteArray raw;
    QDataStream out(&raw, QIODevice::WriteOnly);
    // unpackPage() reads these values back in the same order and with the same types, and nothing
    // in the data marks the fields, so the two functions must change together.
    out << qint32(page.number) << quint32(page.bands.size());
    for (const BandPlacement& b : page.bands)
        out << qint8(b.kind) << b.top << b.height << qint32(b.row) << b.continued;
    out << quint32(page.items.size());
    for (const PageItem& i : page.items) {
        out << qint8(i.kind) << qint8(i.band) << i.rect << i.lines << i.lineHeight << i.font.family
            << i.font.size << i.font.bold << i.font.italic << i.font.underline << qint8(i.align)
            << i.color.rgba() << i.lineWidth;
    }
    // The compressor's buffer is sized for the worst case; a preview keeps thousands of
    // these, so only what is used is kept.
    QByteArray packed = qCompress(raw, 1);
    packed.squeeze();
    return packed;
}

Page unpackPage(const QByteArray& packed)
{
    const QByteArray raw = qUncompress(packed);
    QDataStream in(raw);
    Page p;
    qint32 number = 0;
    quint32 n = 0;
    in >> number >> n;
    p.number = number;
    p.bands.reserve(n);
    // The stream's status ends the loop when the data runs out before the stated count.
    for (quint32 k = 0; k < n && in.status() == QDataStream::Ok; ++k) {
        qint8 kind = 0;
        qint32 row = 0;
        BandPlacement b{};
        in >> kind >> b.top >> b.height >> row >> b.continued;
        b.kind = BandKind(kind);
        b.row = row;
        p.bands.push_back(b);
    }
    in >> n;
    p.items.reserve(n);
    for (quint32 k = 0; k < n && in.status() == QDataStream::Ok; ++k) {
        PageItem i;
        qint8 kind = 0, band = 0, align = 0;
        QRgb rgba = 0;
        in >> kind >> band >> i.rect >> i.lines >> i.lineHeight >> i.font.family >> i.font.size >>
            i.font.bold >> i.font.italic >> i.font.underline >> align >> rgba >> i.lineWidth;
        i.kind = PageItem::Kind(kind);
        i.band = BandKind(band);
        i.align = Align(align);
        i.color = QColor::fromRgba(rgba);
        p.items.push_back(std::move(i));
    }
    return p;
}

std::vector<Page> paginate(const ReportLayout& layout, const RowSource& source, ReportContext ctx)
{
    std::vector<Page> pages;
    Paginator p(layout, source, std::move(ctx));
    // Has to be set before run(), since finished pages are not kept by the paginator.
    p.sink = [&pages](Page&& page) { pages.push_back(std::move(page)); };
    p.run();
    return pages;
}

// ------------------------------------------------------------------ layout helpers

namespace {
// The common part of the layout helpers below: a control at a place, in a font; without a
// width it takes the width of its text.
Element element(ElementKind kind, double x, double y, double w, const FontSpec& font, Align align)
{
    Element e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.w = w;
    e.font = font;
    e.align = align;
    e.autoSize = w <= 0;
    return e;
}
} // namespace

Element label(double x, double y, const QString& text, const FontSpec& font, double w, Align align)
{
    Element e = element(ElementKind::Label, x, y, w, font, align);
    e.text = text;
    return e;
}

Element field(double x, double y, double w, const QString& name, const FontSpec& font, Align align)
{
    Element e = element(ElementKind::Field, x, y, w, font, align);
    e.field = name;
    return e;
}

Element systemValue(ElementKind kind, double x, double y, double w, const QString& prefix,
                    const FontSpec& font, Align align)
{
    Element e = element(kind, x, y, w, font, align);
    e.text = prefix;
    return e;
}

// The mask gives the number of decimals and the group separator, not a minimum of digits. By "###
// ### ##0.00", 1234567.5 becomes "1 234 567,50": the mask's point prints as a comma.
QString formatNumeric(const QString& mask, double value)
{
    const int dot = int(mask.indexOf(QLatin1Char('.')));
    const int decimals = dot < 0 ? 0 : int(mask.size()) - dot - 1;
    const QString intMask = dot < 0 ? mask : mask.left(dot);
    QChar sep;
    for (QChar c : intMask)
        if (c != QLatin1Char('#') && c != QLatin1Char('0')) {
            sep = c;
            break;
        }
    QString s = QString::number(std::abs(value), 'f', decimals);
    QString intPart = s.section(QLatin1Char('.'), 0, 0);
    const QString frac = decimals > 0 ? s.section(QLatin1Char('.'), 1) : QString();
    if (!sep.isNull())
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, sep);
    QString out = intPart;
    if (decimals > 0)
        out += QLatin1Char(',');
    out += frac;
    // A value that rounds to zero loses its sign: -0.004 with two decimals prints as 0,00.
    const bool negative = value < 0 && out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QStringLiteral("-") + out : out;
}

} // namespace tekavo::reports
