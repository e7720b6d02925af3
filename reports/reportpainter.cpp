/*
 * Paints finished report pages, whose measures are in millimetres, onto a PDF file or a printer.
 * Both ways go through paintPage, which multiplies every measure by the device's dots per
 * millimetre. For a PDF, writeReportPdf lets the Paginator hand each page to a PdfSink as soon as
 * it is made; for a printer, printPages asks its caller for one page after another.
 */
#include "reportpainter.h"

#include "textmetrics.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <memory>

namespace tekavo::reports {

namespace {
// The few fonts of a report, made once.
const QFont& fontFor(const FontSpec& spec)
{
    // The returned reference is good only until a new font is added, as the vector may then move
    // its elements. paintPage hands it straight to setFont, which keeps its own copy.
    static std::vector<std::pair<FontSpec, QFont>> fonts;
    for (const auto& f : fonts)
        if (f.first == spec)
            return f.second;
    fonts.emplace_back(spec, reportFont(spec));
    return fonts.back().second;
}
} // namespace

// `k` is dots per millimetre: at 600 dpi it is 600 / 25.4, about 23.6, so 10 mm become 236 dots.
// Font and pen are set only when they differ from the previous item's.
void paintPage(QPainter& p, const Page& page, double k)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const FontSpec* current = nullptr;
    QColor pen;
    for (const PageItem& i : page.items) {
        if (i.kind == PageItem::Line) {
            QPen linePen(i.color);
            // At least one dot wide, so that a thin rule does not fade: 0.01 mm at 600 dpi would
            // be 0.24 dots.
            linePen.setWidthF(std::max(1.0, i.lineWidth * k));
            linePen.setCapStyle(Qt::FlatCap);
            p.setPen(linePen);
            // The painter now holds the line's pen, so the remembered colour is dropped and the
            // next text sets its own.
            pen = QColor();
            p.drawLine(QPointF(i.rect.left() * k, i.rect.top() * k),
                       QPointF(i.rect.right() * k, i.rect.bottom() * k));
            continue;
        }
        if (!current || !(*current == i.font)) {
            current = &i.font;
            p.setFont(fontFor(i.font));
        }
        if (pen != i.color) {
            p.setPen(i.color);
            pen = i.color;
        }
        const QRectF box(i.rect.left() * k, i.rect.top() * k, i.rect.width() * k, i.rect.height() * k);
        const double ascent = ascentMm(i.font) * k;
        // Wrapped text is already broken to its box; a single line is cut at the box's
        // edge only when it is wider (clipping costs in PDF).
        bool clip = false;
        // Stays -1 unless the item has exactly one line; the alignment below then reuses the width
        // instead of measuring again.
        double singleWidth = -1;
        if (i.lines.size() == 1) {
            singleWidth = textWidthMm(i.lines.first(), i.font) * k;
            clip = singleWidth > box.width() + 0.5;
        }
        if (clip) {
            // Font and pen were set before this save, so the restore after the text brings back
            // the same ones and `current` and `pen` stay true.
            p.save();
            p.setClipRect(box.adjusted(0, 0, 0.5, 0.5));
        }
        // drawText takes the baseline, not the top of the text, hence the ascent.
        double y = box.top() + ascent;
        for (const QString& line : i.lines) {
            double x = box.left();
            if (i.align != Align::Left) {
                const double w = singleWidth >= 0 ? singleWidth : textWidthMm(line, i.font) * k;
                x = i.align == Align::Right ? box.right() - w : box.left() + (box.width() - w) / 2;
            }
            p.drawText(QPointF(x, y), line);
            y += i.lineHeight * k;
        }
        if (clip)
            p.restore();
    }
    p.restore();
}

struct PdfSink::Impl
{
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    bool first = true;
    bool ok = true;
};

PdfSink::PdfSink(const QString& fileName, const QString& title, double w, double h) : d(new Impl)
{
    d->writer = std::make_unique<QPdfWriter>(fileName);
    d->writer->setTitle(title);
    d->writer->setCreator(QStringLiteral("Tov Tekavo"));
    d->writer->setResolution(600);
    // Without margins the origin is the corner of the paper, as setFullPage does for the printer.
    d->writer->setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

PdfSink::~PdfSink()
{
    finish();
    delete d;
}

void PdfSink::add(const Page& page)
{
    if (!d->ok)
        return;
    // The painter is started by the first page, which the writer already has open; newPage is for
    // later pages only. If begin fails, `ok` stays false, further pages are ignored and finish
    // reports it.
    if (!d->painter) {
        d->painter = std::make_unique<QPainter>();
        if (!d->painter->begin(d->writer.get())) {
            d->ok = false;
            return;
        }
    } else {
        d->writer->newPage();
    }
    paintPage(*d->painter, page, d->writer->resolution() / 25.4);
}

// Ends the painter while its writer still exists. It may be called twice, as the destructor calls
// it again.
bool PdfSink::finish()
{
    if (d->painter) {
        d->painter->end();
        d->painter.reset();
    }
    return d->ok;
}

bool writeReportPdf(const ReportLayout& layout, const RowSource& source, const QString& fileName,
                    ReportContext ctx)
{
    {
        // Tests whether the file can be written, which also empties an existing one. The block
        // closes it before the PDF writer opens the same name.
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly))
            return false;
    }
    PdfSink pdf(fileName, layout.title, layout.pageWidth, layout.pageHeight);
    Paginator pg(layout, source, std::move(ctx));
    pg.sink = [&pdf](Page&& page) { pdf.add(page); };
    pg.run();
    return pdf.finish();
}

bool printPages(QPrinter& printer, int count, const std::function<Page(int)>& pageAt, int fromPage,
                int toPage)
{
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const double k = printer.resolution() / 25.4;
    // Pages count from 1, and zero or less means no limit: of 10 pages, from 3 and to 0 prints 3
    // to 10.
    const int from = fromPage > 0 ? fromPage : 1;
    const int to = toPage > 0 ? std::min(toPage, count) : count;
    for (int n = from; n <= to; ++n) {
        if (n > from)
            printer.newPage();
        paintPage(p, pageAt(n), k);
    }
    return p.end();
}

} // namespace tekavo::reports
