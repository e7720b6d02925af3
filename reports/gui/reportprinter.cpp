/*
 * Paints the requested pages one by one with a single painter, fetching each from the callback
 * only when its turn comes.
 */
#include "reports/gui/reportprinter.h"

#include "base/memorypolicy.h"

#include "reports/engine/reportpainter.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace tekavo::reports {

bool printPages(QPrinter& printer, int count, const std::function<Page(int)>& pageAt, int fromPage,
                int toPage)
{
    printer.setFullPage(true);
    const KeepFreedMemory keep; // the same buffers for every page, see PdfSink
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // Dots per millimetre, the scale paintPage gets: 600 dpi gives about 23.6. Pages are placed in
    // millimetres from the paper's edge.
    const double k = printer.resolution() / 25.4;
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
