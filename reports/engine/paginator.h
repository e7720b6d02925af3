#pragma once

#include "reports/engine/reportlayout.h"

#include <QDateTime>
#include <QHash>
#include <QRectF>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace tekavo::reports {

class RowSource;

// One thing drawn on a page; positions in millimetres from the page's top-left corner.
struct PageItem
{
    enum Kind
    {
        Text,
        Line
    };
    Kind kind = Text;
    QRectF rect;       // text: its box (text is clipped to it); line: from top-left to bottom-right
    QStringList lines; // text lines, already broken; one line per entry
    double lineHeight = 0;
    FontSpec font;
    Align align = Align::Left;
    QColor color = Qt::black;
    double lineWidth = 0; // lines, mm
    BandKind band = BandKind::Detail;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

// Where a band was placed on a page.
struct BandPlacement
{
    BandKind kind;
    double top;             // mm from the page's top
    double height;          // mm
    int row;                // row of the source for detail and group bands, -1 otherwise
    bool continued = false; // the rest of a band that did not fit on the previous page
};

struct Page
{
    int number = 0;
    std::vector<PageItem> items;
    std::vector<BandPlacement> bands;

    QStringList texts() const; // every text item, in drawing order (tests)
};

// Values fixed for one run of a report.
struct ReportContext
{
    QDateTime printed = QDateTime::currentDateTime();
    QString webAddress;
};

// Walks a row source from its first row to its end and lays the bands out on pages.
// Pages are handed to the sink as soon as they are complete, so that a preview can show
// the first page while the rest is being laid out, and a PDF can be written without
// keeping every page.
class Paginator
{
public:
    Paginator(const ReportLayout& layout, const RowSource& source, ReportContext ctx = {});

    std::function<void(Page&&)> sink;

    // Lays out up to `rows` more rows; true when the report is finished (the last page
    // has gone to the sink).
    bool step(int rows);
    void run()
    {
        while (!step(1000)) {
        }
    }
    bool finished() const { return m_finished; }
    int rowsDone() const { return m_row; }
    int pagesDone() const { return m_pageNo - (m_open ? 1 : 0); }

private:
    struct Placed
    {
        double height;
        QList<QPair<const Element*, QStringList>> wrapped; // pre-broken text of wrap and grow elements
    };
    void openPage();
    void closePage();
    Placed measure(const Band& b, int row) const;
    void placeBand(const Band& b, int row, bool countsRow = false);
    void emitBand(const Band& b, int row, const Placed& p, double top, int firstLine, int lineCount,
                  bool continued, double height);
    QString elementText(const Element& e, int row) const;
    double bottomLimit() const;

    const ReportLayout& m_layout;
    const RowSource& m_source;
    ReportContext m_ctx;
    const Band* m_header = nullptr;
    const Band* m_group = nullptr;
    const Band* m_detail = nullptr;
    const Band* m_summary = nullptr;
    const Band* m_footer = nullptr;
    Page m_page;
    bool m_open = false;
    bool m_contentOnPage = false;
    bool m_finished = false;
    bool m_started = false;
    int m_pageNo = 0;
    int m_row = 0;
    int m_rowCount = 0;
    int m_printed = 0;
    double m_y = 0;
    QVariant m_lastGroup;
    bool m_hasGroup = false;
    QHash<QString, double> m_sums;
};

// A page packed small (compressed), for windows that keep thousands of pages.
QByteArray packPage(const Page& page);
Page unpackPage(const QByteArray& packed);

// Lays the whole report out in memory (tests, small reports).
std::vector<Page> paginate(const ReportLayout& layout, const RowSource& source, ReportContext ctx = {});

} // namespace tekavo::reports
