#include "reports/engine/reportpainter.h"

#include "base/memorypolicy.h"
#include "store/outputguard.h"

#include "reports/engine/textmetrics.h"

#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace tekavo::reports {

namespace {
// The few fonts of a report, made once.
const QFont& fontFor(const FontSpec& spec)
{
    static std::vector<std::pair<FontSpec, QFont>> fonts;
    for (const auto& f : fonts)
        if (f.first == spec)
            return f.second;
    fonts.emplace_back(spec, reportFont(spec));
    return fonts.back().second;
}

// A text as the PDF engine draws it: its width on the reference (mm), and its glyphs
// placed from the pen position on the baseline. No glyphs: the text is drawn as text (it
// has been seen only once, does not sit on one baseline, or runs right to left).
struct ShapedText
{
    double widthMm = 0;
    bool shaped = false;
    QList<QGlyphRun> runs;
};

// A report font as a PDF or printer device sees it, with the texts shaped in it so far.
// Reports print the same captions and names on every row and page; shaping them once and
// drawing the glyphs gives the same output as drawing the text, for a fraction of the work.
struct ShapedFont
{
    FontSpec spec;
    int dpiX = 0;
    int dpiY = 0;
    QFont font; // the report font resolved for the device
    QHash<QString, ShapedText> texts;
};

ShapedFont& shapedFont(const FontSpec& spec, QPaintDevice* device)
{
    static std::vector<std::unique_ptr<ShapedFont>> fonts;
    const int dx = device->logicalDpiX(), dy = device->logicalDpiY();
    for (const auto& f : fonts)
        if (f->dpiX == dx && f->dpiY == dy && f->spec == spec)
            return *f;
    if (fonts.size() >= 64)
        fonts.clear();
    auto f = std::make_unique<ShapedFont>();
    f->spec = spec;
    f->dpiX = dx;
    f->dpiY = dy;
    f->font = QFont(fontFor(spec), device);
    fonts.push_back(std::move(f));
    return *fonts.back();
}

QList<QGlyphRun> shape(const QFont& font, const QString& text, QPaintDevice* device)
{
    if (text.isRightToLeft())
        return {};
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    QList<QGlyphRun> runs = line.glyphRuns();
    bool oneBaseline = true;
    double base = 0;
    bool first = true;
    for (QGlyphRun& r : runs) {
        QList<QPointF> at = r.positions();
        for (QPointF& pos : at) {
            if (first) {
                base = pos.y();
                first = false;
            }
            oneBaseline = oneBaseline && pos.y() == base;
            pos.setY(0);
        }
        r.setPositions(at);
    }
    return oneBaseline ? runs : QList<QGlyphRun>();
}

// Draws the lines of the text items: as shaped glyphs on PDF and printer devices, as text
// elsewhere (the screen), and tells their widths.
class TextPen
{
public:
    explicit TextPen(QPainter& p)
        : m_p(p), m_glyphs(p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf)
    {
    }
    void setFont(const FontSpec& spec)
    {
        m_spec = &spec;
        m_p.setFont(fontFor(spec));
        m_shaped = m_glyphs && !spec.underline ? &shapedFont(spec, m_p.device()) : nullptr;
    }
    // What is known of a text in the current font; null where it is drawn as text.
    const ShapedText* look(const QString& text)
    {
        if (!m_shaped)
            return nullptr;
        auto it = m_shaped->texts.find(text);
        if (it == m_shaped->texts.end()) {
            // Kept bounded: a report of unique texts must not grow it without end. Texts
            // seen once are let go first; those that come again stay.
            if (m_shaped->texts.size() >= 20000) {
                m_shaped->texts.removeIf([](const auto& t) { return !t.value().shaped; });
                if (m_shaped->texts.size() >= 10000)
                    m_shaped->texts.clear();
            }
            // A text seen once (a title, say) is drawn as text: shaping it for later pays
            // only when it comes again.
            ShapedText first;
            first.widthMm = textWidthMm(text, *m_spec);
            return &m_shaped->texts.insert(text, first).value();
        }
        if (!it->shaped) {
            it->runs = shape(m_shaped->font, text, m_p.device());
            it->shaped = true;
        }
        return &it.value();
    }
    double widthMm(const QString& text, const ShapedText* s) const
    {
        return s ? s->widthMm : textWidthMm(text, *m_spec);
    }
    // One line with its baseline starting at `pos`.
    void draw(const QPointF& pos, const QString& text, const ShapedText* s)
    {
        if (!s || s->runs.isEmpty()) {
            m_p.drawText(pos, text);
            return;
        }
        // The pen position in the engine's fixed-point units, as drawing the text takes it.
        const QPointF at(std::trunc(pos.x() * 64) / 64, pos.y());
        for (const QGlyphRun& r : s->runs)
            m_p.drawGlyphRun(at, r);
    }

private:
    QPainter& m_p;
    const bool m_glyphs;
    const FontSpec* m_spec = nullptr;
    ShapedFont* m_shaped = nullptr;
};
} // namespace

void paintPage(QPainter& p, const Page& page, double k)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    TextPen text(p);
    const FontSpec* current = nullptr;
    QColor pen;
    for (const PageItem& i : page.items) {
        if (i.kind == PageItem::Line) {
            QPen linePen(i.color);
            linePen.setWidthF(std::max(1.0, i.lineWidth * k));
            linePen.setCapStyle(Qt::FlatCap);
            p.setPen(linePen);
            pen = QColor();
            p.drawLine(QPointF(i.rect.left() * k, i.rect.top() * k),
                       QPointF(i.rect.right() * k, i.rect.bottom() * k));
            continue;
        }
        if (!current || !(*current == i.font)) {
            current = &i.font;
            text.setFont(i.font);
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
        const ShapedText* single = nullptr;
        double singleWidth = -1;
        if (i.lines.size() == 1) {
            single = text.look(i.lines.first());
            singleWidth = text.widthMm(i.lines.first(), single) * k;
            clip = singleWidth > box.width() + 0.5;
        }
        if (clip) {
            p.save();
            p.setClipRect(box.adjusted(0, 0, 0.5, 0.5));
        }
        double y = box.top() + ascent;
        for (const QString& line : i.lines) {
            const ShapedText* s = singleWidth >= 0 ? single : text.look(line);
            double x = box.left();
            if (i.align != Align::Left) {
                const double w = singleWidth >= 0 ? singleWidth : text.widthMm(line, s) * k;
                x = i.align == Align::Right ? box.right() - w : box.left() + (box.width() - w) / 2;
            }
            text.draw(QPointF(x, y), line, s);
            y += i.lineHeight * k;
        }
        if (clip)
            p.restore();
    }
    p.restore();
}

struct PdfSink::Impl
{
    // Qt's PDF engine takes two scratch buffers of 10 MB and a fresh compressor for every
    // page it writes: kept while the file is written, they are not faulted in again per page.
    KeepFreedMemory keep;
    // The pages go to a new file beside the target, which takes its place on finish().
    QSaveFile file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    bool ok = true;
    bool finished = false;
};

PdfSink::PdfSink(const QString& fileName, const QString& title, double w, double h) : d(new Impl)
{
    d->file.setFileName(fileName);
    d->file.setDirectWriteFallback(true);
    d->ok = OutputPathProblem(fileName).isEmpty() && d->file.open(QIODevice::WriteOnly);
    d->writer = std::make_unique<QPdfWriter>(&d->file);
    d->writer->setTitle(title);
    d->writer->setCreator(QStringLiteral("Tov Tekavo"));
    d->writer->setResolution(600);
    d->writer->setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

PdfSink::~PdfSink()
{
    // Not finished: an abandoned file, the old one stays.
    if (d->painter)
        d->painter->end();
    d->painter.reset();
    d->writer.reset();
    d->file.cancelWriting();
    delete d;
}

bool PdfSink::isOpen() const
{
    return d->ok;
}

void PdfSink::add(const Page& page)
{
    if (!d->ok || d->finished)
        return;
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

bool PdfSink::finish()
{
    if (d->finished)
        return d->ok;
    d->finished = true;
    if (!d->ok)
        return false;
    if (!d->painter) {
        // No page came: an empty document all the same.
        QPainter p;
        if (!p.begin(d->writer.get()))
            return d->ok = false;
        p.end();
    } else {
        d->painter->end();
        d->painter.reset();
    }
    d->writer.reset();
    return d->ok = d->file.commit();
}

bool writeReportPdf(const ReportLayout& layout, const RowSource& source, const QString& fileName,
                    ReportContext ctx)
{
    CheckOutputPath(fileName);
    PdfSink pdf(fileName, layout.title, layout.pageWidth, layout.pageHeight);
    if (!pdf.isOpen())
        return false;
    Paginator pg(layout, source, std::move(ctx));
    pg.sink = [&pdf](Page&& page) { pdf.add(page); };
    pg.run();
    return pdf.finish();
}

} // namespace tekavo::reports
