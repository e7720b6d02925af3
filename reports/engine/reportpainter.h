#pragma once

#include "reports/engine/paginator.h"

#include <QString>

class QPainter;

namespace tekavo::reports {

// Paints a page with its top-left corner at the painter's origin, `dotsPerMm` device
// dots to a millimetre. The one painter for the screen, the printer and PDF.
void paintPage(QPainter& p, const Page& page, double dotsPerMm);

// Writes pages to a PDF file as they come: nothing but the current page is kept. The
// pages go to a new file beside the target, which replaces it only on finish(); a sink
// left unfinished leaves the old file as it was. A name that is, or leads to, a file of
// a catalogue this process has open is never written (isOpen() is false).
class PdfSink
{
public:
    PdfSink(const QString& fileName, const QString& title, double pageWidthMm = 210,
            double pageHeightMm = 297);
    ~PdfSink();
    bool isOpen() const; // false when the file cannot be written at all
    void add(const Page& page);
    bool finish(); // false when the file could not be written

private:
    struct Impl;
    Impl* d;
};

// Lays a report out and writes it straight into a PDF file. Throws StoreError when the
// row source cannot be read or the name is a catalogue's own file; false when the file
// cannot be written.
bool writeReportPdf(const ReportLayout& layout, const RowSource& source, const QString& fileName,
                    ReportContext ctx = {});

} // namespace tekavo::reports
