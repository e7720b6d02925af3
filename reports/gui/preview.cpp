/*
 * Shows a report in a modal window, where it can be paged, zoomed, printed and saved as PDF. A
 * zero-interval timer drives layoutSome(), which steps the paginator; finished pages arrive
 * through the paginator's sink and are kept packed in m_pages. PageView asks the window for the
 * current page and scale and paints from a cached image, while print and PDF unpack their own
 * copies. Both outputs call finishLayout() first, so they work on the complete report. After a
 * layout error m_failed stays set: the pages made so far can still be viewed, but not printed or
 * saved.
 */
#include "reports/gui/preview.h"

#include "reports/engine/reportpainter.h"
#include "reports/gui/reportprinter.h"
#include "store/outputguard.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/messages.h"
#include "ui/slots.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tekavo::reports {

namespace {
// The settings key of the window bounds; the constructor restores under it and done() saves under
// it.
const QString Section = QStringLiteral("frm_Preview");

// The printer dialog; tests set the printer up through TestSeam instead.
bool askPrinter(QPrinter& printer, QWidget* owner)
{
    if (const auto a =
            TestSeam::ask(TestSeam::Kind::Print, {QStringLiteral("Nyomtatás"), printer.docName()})) {
        // An answer without a print function counts as cancelling the dialog.
        if (!a->print)
            return false;
        a->print(printer);
        return true;
    }
    QPrintDialog dlg(&printer, owner);
    dlg.setWindowTitle(QStringLiteral("Nyomtatás"));
    return dlg.exec() == QDialog::Accepted;
}

// The "save as PDF" file name; empty when cancelled.
QString askPdfName(QWidget* owner, const QString& proposed)
{
    const QString caption = QStringLiteral("Mentés PDF fájlba");
    const QString filter = QStringLiteral("PDF dokumentum (*.pdf)");
    if (const auto a =
            TestSeam::ask(TestSeam::Kind::FileName, {caption, proposed + QLatin1Char('|') + filter}))
        return a->text;
    QString name = QFileDialog::getSaveFileName(owner, caption, proposed, filter);
    // The suffix is added to names from the dialog, whatever other extension they have:
    // "lista.txt" becomes "lista.txt.pdf", while "lista.PDF" stays. A scripted name is returned as
    // given.
    if (!name.isEmpty() && !name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    return name;
}
} // namespace

void PreviewReport(const ReportLayout& layout, const RowSource& source, QWidget* owner)
{
    // Tests get the report laid out in full, recorded with its title and layout name.
    if (TestSeam::scripted(TestSeam::Kind::Preview)) {
        const PreviewedReport r{layout.title, layout.name, paginate(layout, source)};
        TestSeam::tell(TestSeam::Kind::Preview,
                       {layout.title, layout.name, QMessageBox::NoIcon, QVariant::fromValue(r)});
        return;
    }
    // exec() blocks until the window closes, so the caller's row source must stay usable until
    // this function returns: rows are still being read while the window is open.
    Tfrm_Preview w(layout, source, owner);
    w.exec();
}

// The current page drawn at the zoom of the window, on a grey desk.
class PageView : public QWidget
{
public:
    // Created without a parent; QScrollArea::setWidget() takes ownership of it in the window's
    // constructor.
    explicit PageView(Tfrm_Preview* owner) : QWidget(nullptr), m_owner(owner)
    {
        // Qt does not clear the background of an opaque widget, so paintEvent() must fill the
        // whole rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Called after a change of page, zoom or visible area. Sizes the widget to an A4 sheet plus
    // the desk on both sides: at 96 dpi and 100% k is about 3.78, which gives 793 + 24 by 1122 +
    // 24 pixels.
    void refresh()
    {
        m_cacheKey.clear();
        const double k = m_owner->dotsPerMm();
        const QSize s(int(210 * k) + 2 * Desk, int(297 * k) + 2 * Desk);
        if (size() != s)
            resize(s);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        // The pointer refers to the window's single unpacked page, so it is used within this paint
        // and not kept.
        const Page* page = m_owner->page(m_owner->currentPage());
        const double k = m_owner->dotsPerMm();
        const QRect paper(Desk, Desk, int(210 * k), int(297 * k));
        p.fillRect(paper.translated(3, 3), QColor(80, 80, 80));
        p.fillRect(paper, Qt::white);
        // Before the first page is ready just the empty sheet is shown.
        if (!page)
            return;
        const qreal dpr = devicePixelRatioF();
        // The image depends on these three values; while they stay the same, repaints caused by
        // scrolling reuse it instead of drawing the page again.
        const QString key = QStringLiteral("%1/%2/%3").arg(page->number).arg(k).arg(dpr);
        if (key != m_cacheKey) {
            // Fonts follow the image's resolution, so the page scales as a whole.
            m_image = QImage(QSize(int(210 * k * dpr), int(297 * k * dpr)), QImage::Format_RGB32);
            m_image.fill(Qt::white);
            // Dots per metre, rounded: 3.7795 dots per mm gives 3780. It must be set before the
            // painter is opened, as font sizes in points are resolved through it.
            const int dpm = int(k * dpr * 1000 + 0.5);
            m_image.setDotsPerMeterX(dpm);
            m_image.setDotsPerMeterY(dpm);
            QPainter ip(&m_image);
            paintPage(ip, *page, k * dpr);
            ip.end();
            // Set only after painting, which works in real pixels. From here on drawImage() takes
            // the image in logical pixels, so it fits the paper rectangle on scaled screens too.
            m_image.setDevicePixelRatio(dpr);
            m_cacheKey = key;
        }
        p.drawImage(paper.topLeft(), m_image);
    }

private:
    // Desk around the sheet in pixels; it also leaves room for the shadow, which is offset by 3.
    static constexpr int Desk = 12;
    Tfrm_Preview* m_owner;
    // Holds the page described by m_cacheKey; an empty key marks it as stale.
    QImage m_image;
    QString m_cacheKey;
};

Tfrm_Preview::Tfrm_Preview(const ReportLayout& layout, const RowSource& source, QWidget* owner)
    : QDialog(owner), m_layout(layout)
{
    setObjectName(QStringLiteral("frm_Preview"));
    setWindowTitle(QStringLiteral("Nyomtatási kép - ") + layout.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Built on the window's own copy of the layout, not on the caller's.
    m_paginator = std::make_unique<Paginator>(m_layout, source);
    // Runs inside Paginator::step() for each finished page. The first one also becomes the current
    // page, and showPage() needs the view and the controls, so no step may be made before they are
    // created.
    m_paginator->sink = [this](Page&& p) {
        m_pages.push_back(packPage(p));
        if (m_current < 0)
            showPage(1);
    };

    auto* bar = new QHBoxLayout;
    auto button = [this, bar](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    m_first =
        button(QStringLiteral("btnElso"), QStringLiteral("|◀"), QStringLiteral("Első oldal (Ctrl+Home)"));
    m_prev = button(QStringLiteral("btnElozo"), QStringLiteral("◀"), QStringLiteral("Előző oldal (PgUp)"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblOldal"));
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    m_next =
        button(QStringLiteral("btnKovetkezo"), QStringLiteral("▶"), QStringLiteral("Következő oldal (PgDn)"));
    m_last =
        button(QStringLiteral("btnUtolso"), QStringLiteral("▶|"), QStringLiteral("Utolsó oldal (Ctrl+End)"));
    bar->addSpacing(12);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbNagyitas"));
    m_zoomBox->addItem(QStringLiteral("Egész oldal"), 0);
    m_zoomBox->addItem(QStringLiteral("Oldalszélesség"), -1);
    for (int z : {50, 75, 100, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z);
    // Page width, in accord with the initial m_zoom of -1.
    m_zoomBox->setCurrentIndex(1);
    bar->addWidget(m_zoomBox);
    bar->addSpacing(12);
    m_print = button(QStringLiteral("btnNyomtat"), QStringLiteral("Nyomtatás..."),
                     QStringLiteral("Nyomtatás (Ctrl+P)"));
    m_pdf = button(QStringLiteral("btnPdf"), QStringLiteral("Mentés PDF-be..."),
                   QStringLiteral("Mentés PDF fájlba"));
    bar->addStretch(1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblAllapot"));
    bar->addWidget(m_status);
    auto* close = button(QStringLiteral("btnBezar"), QStringLiteral("Bezár"), QStringLiteral("Bezár (Esc)"));

    m_view = new PageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Without this the scroll area could take the paging and arrow keys before keyPressEvent() of
    // the window sees them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The fitted zooms follow the visible area, which is known only once it is laid out.
    m_scroll->viewport()->installEventFilter(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addLayout(bar);
    root->addWidget(m_scroll, 1);

    connectCommand(m_first, &QToolButton::clicked, this, QStringLiteral("FirstPageClick"),
                   [this] { showPage(1); });
    connectCommand(m_prev, &QToolButton::clicked, this, QStringLiteral("PrevPageClick"),
                   [this] { showPage(currentPage() - 1); });
    connectCommand(m_next, &QToolButton::clicked, this, QStringLiteral("NextPageClick"),
                   [this] { showPage(currentPage() + 1); });
    connectCommand(m_last, &QToolButton::clicked, this, QStringLiteral("LastPageClick"),
                   [this] { showPage(pageCount()); });
    // activated() is emitted for the user's choice and not for setCurrentIndex(), so setZoom() can
    // update the box without being called again.
    connectCommand(m_zoomBox, &QComboBox::activated, this, QStringLiteral("ZoomChange"),
                   [this](int i) { setZoom(m_zoomBox->itemData(i).toInt()); });
    connectCommand(m_print, &QToolButton::clicked, this, QStringLiteral("PrintClick"),
                   [this] { printReport(); });
    connectCommand(m_pdf, &QToolButton::clicked, this, QStringLiteral("PdfClick"), [this] { savePdf(); });
    // reject() ends in done(), which stops the timer and saves the bounds.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    ApplyWindowFont(this);
    // The default size comes first, so that restored bounds can replace it.
    resize(900, 1000);
    RestoreWindowBounds(this, Section);

    m_timer = new QTimer(this);
    // Zero fires whenever the event loop has nothing else to do, so the window answers input
    // between two portions of rows. The timer must exist before the first layoutSome(), which may
    // stop it.
    m_timer->setInterval(0);
    connectCommand(m_timer, &QTimer::timeout, this, QStringLiteral("LayoutTimer"), [this] { layoutSome(); });
    // The first page is laid out before the window shows; the rest while it is open.
    layoutSome();
    // A short report may be complete after the first call, and then the timer is never started.
    if (!m_paginator->finished() && !m_failed)
        m_timer->start();
    updateControls();
}

Tfrm_Preview::~Tfrm_Preview() = default;

// A failed layout counts as ended, which is what lets finishLayout() leave its loop.
bool Tfrm_Preview::layingOut() const
{
    return !m_failed && !m_paginator->finished();
}

// Keeps one unpacked page in m_shown, so repeated paints of the same page do not unpack it again.
// Asking for another number overwrites the page that an earlier pointer refers to. Numbers out of
// range give null.
const Page* Tfrm_Preview::page(int n) const
{
    if (n < 1 || n > int(m_pages.size()))
        return nullptr;
    if (m_shownNo != n) {
        m_shown = unpackPage(m_pages.at(size_t(n - 1)));
        m_shownNo = n;
    }
    return &m_shown;
}

// Returns an independent copy and leaves m_shown alone, so printing does not disturb the page on
// screen. A number out of range gives an empty page.
Page Tfrm_Preview::pageAt(int n) const
{
    return n >= 1 && n <= int(m_pages.size()) ? unpackPage(m_pages.at(size_t(n - 1))) : Page();
}

// Does one portion of the layout; called by the constructor, the timer and finishLayout(). Errors
// are caught here and end the layout for good.
void Tfrm_Preview::layoutSome()
{
    if (m_failed || m_paginator->finished()) {
        m_timer->stop();
        return;
    }
    const int before = pageCount();
    try {
        // Until the first page is there, lay out in small steps; then in bigger ones.
        const int rows = before == 0 ? 8 : 200;
        // Without a page yet, the loop goes on in steps of 8 rows until one appears or step()
        // returns true. Later calls find pages present and make a single step of 200 rows.
        do {
            if (m_paginator->step(rows))
                break;
        } while (pageCount() == 0);
    } catch (const StoreError& e) {
        // The state is settled before the error is reported, so nothing that runs during the
        // message can continue the layout.
        m_failed = true;
        m_timer->stop();
        updateControls();
        ReportAppError(e.message());
        return;
    } catch (const std::exception& e) {
        m_failed = true;
        m_timer->stop();
        updateControls();
        ReportAppError(QString::fromLocal8Bit(e.what()));
        return;
    }
    if (m_paginator->finished())
        m_timer->stop();
    // A step may use up its rows without completing a page; then there is nothing new to show.
    if (pageCount() != before || m_paginator->finished())
        updateControls();
}

// Runs the remaining layout without returning to the event loop. The result is false if the layout
// failed, now or earlier.
bool Tfrm_Preview::finishLayout()
{
    if (!layingOut())
        return !m_failed;
    // An error caught in layoutSome() sets m_failed, so the loop ends and the cursor is restored
    // in that case too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    while (layingOut())
        layoutSome();
    QApplication::restoreOverrideCursor();
    return !m_failed;
}

// Out of range numbers are clamped, so callers may pass currentPage() + 1 on the last page: with 5
// pages, 6 gives page 5 again. If the page does not change, the scroll position is kept.
void Tfrm_Preview::showPage(int n)
{
    if (pageCount() == 0)
        return;
    const int target = std::clamp(n, 1, pageCount()) - 1;
    if (target == m_current)
        return;
    m_current = target;
    m_view->refresh();
    if (m_scroll)
        m_scroll->verticalScrollBar()->setValue(0);
    updateControls();
}

// Pixels per millimetre for the current zoom. The margin of 24 is the desk on both sides of
// PageView. Page width in a viewport 880 wide gives (880 - 24 - 16) / 210 = 4; whole page takes
// the smaller of the two ratios. The floor of 0.5 keeps the scale positive in a very small window.
// Percentages follow the screen's logical resolution instead of the window size.
double Tfrm_Preview::dotsPerMm() const
{
    const QSize vp = m_scroll ? m_scroll->viewport()->size() : QSize(800, 1000);
    const double margin = 24;
    const double screen = logicalDpiX() / 25.4;
    if (m_zoom == 0)
        return std::max(0.5, std::min((vp.width() - margin) / 210.0, (vp.height() - margin) / 297.0));
    if (m_zoom < 0)
        return std::max(0.5, (vp.width() - margin - 16) / 210.0);
    return screen * m_zoom / 100.0;
}

void Tfrm_Preview::setZoom(int zoom)
{
    m_zoom = zoom;
    const int i = m_zoomBox->findData(zoom);
    // A zoom that is not in the list leaves the box as it was.
    if (i >= 0)
        m_zoomBox->setCurrentIndex(i);
    m_view->refresh();
}

QString Tfrm_Preview::statusText() const
{
    return m_status->text();
}

void Tfrm_Preview::updateControls()
{
    const int n = pageCount();
    const bool more = layingOut();
    // The plus sign tells that more pages are coming, as in "3 / 12+"; without any page the label
    // is a dash.
    m_pageLabel->setText(n == 0 ? QStringLiteral("-")
                                : QStringLiteral("%1 / %2%3")
                                      .arg(currentPage())
                                      .arg(n)
                                      .arg(more ? QStringLiteral("+") : QString()));
    m_first->setEnabled(m_current > 0);
    m_prev->setEnabled(m_current > 0);
    // Before the first page m_current is -1 and n is 0, so this is false as well.
    m_next->setEnabled(m_current + 1 < n);
    m_last->setEnabled(m_current + 1 < n);
    // Enabled while pages are still being made, since printing and saving complete the layout
    // themselves.
    m_print->setEnabled(n > 0 && !m_failed);
    m_pdf->setEnabled(n > 0 && !m_failed);
    if (m_failed)
        m_status->setText(QStringLiteral("A lista összeállítása megszakadt."));
    else if (more)
        m_status->setText(QStringLiteral("Oldalak készítése... %1 oldal").arg(n));
    else
        m_status->setText(QStringLiteral("%1 oldal, %2 sor").arg(n).arg(m_paginator->rowsDone()));
}

bool Tfrm_Preview::printReport()
{
    // Must come before the dialog, as the page range offered there needs the final page count.
    if (!finishLayout())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_layout.title);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFromTo(1, pageCount());
    if (!askPrinter(printer, this))
        return false;
    // Printing into a file is writing a file: never over the catalogue.
    if (const QString problem = OutputPathProblem(printer.outputFileName()); !problem.isEmpty()) {
        ShowError(problem, this);
        return false;
    }
    int from = printer.fromPage(), to = printer.toPage();
    // Unless a page range was chosen, 0 and 0 are passed on in place of page numbers.
    if (printer.printRange() != QPrinter::PageRange)
        from = to = 0;
    // Pages are unpacked one by one as they are asked for, not all at once.
    if (!printPages(
            printer, pageCount(), [this](int n) { return pageAt(n); }, from, to)) {
        ShowError(QStringLiteral("A nyomtatás nem sikerült. Ellenőrizze a nyomtatót!"), this);
        return false;
    }
    return true;
}

bool Tfrm_Preview::savePdf()
{
    if (!finishLayout())
        return false;
    QString proposed = m_layout.title;
    // Characters not allowed in Windows file names are replaced, so the title "A/B: lista"
    // proposes "A_B_ lista.pdf".
    proposed.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    const QString name = askPdfName(this, proposed + QStringLiteral(".pdf"));
    if (name.isEmpty())
        return false;
    // Checked before PdfSink is created, so a refused path is not opened for writing.
    if (const QString problem = OutputPathProblem(name); !problem.isEmpty()) {
        ShowError(problem, this);
        return false;
    }
    PdfSink pdf(name, m_layout.title, m_layout.pageWidth, m_layout.pageHeight);
    if (!pdf.isOpen()) {
        ShowError(QStringLiteral("A fájl nem írható: %1").arg(QDir::toNativeSeparators(name)), this);
        return false;
    }
    for (int n = 1; n <= pageCount(); ++n)
        pdf.add(pageAt(n));
    // isOpen() reports a file that could not be started; errors that show up later are reported
    // here.
    if (!pdf.finish()) {
        ShowError(QStringLiteral("A fájl nem írható: %1").arg(QDir::toNativeSeparators(name)), this);
        return false;
    }
    return true;
}

// Handled keys return at once; the others, such as Esc and Home or End without Ctrl, go on to
// QDialog.
void Tfrm_Preview::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        showPage(currentPage() + 1);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        showPage(currentPage() - 1);
        return;
    case Qt::Key_Home:
        if (ctrl) {
            showPage(1);
            return;
        }
        break;
    case Qt::Key_End:
        if (ctrl) {
            showPage(pageCount());
            return;
        }
        break;
    case Qt::Key_P:
        if (ctrl) {
            // The key does not pass through connectCommand() as the button does, so the call is
            // wrapped here.
            RunGuarded([this] { printReport(); });
            return;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus: {
        static const int steps[] = {50, 75, 100, 150, 200};
        // A fitted zoom counts as 100. From page width, plus therefore goes to 150 and minus to
        // 75; at 50 and 200 the clamp stops further steps.
        int cur = m_zoom > 0 ? m_zoom : 100;
        int i = 0;
        while (i < 4 && steps[i] < cur)
            ++i;
        i = std::clamp(i + (e->key() == Qt::Key_Plus ? 1 : -1), 0, 4);
        setZoom(steps[i]);
        return;
    }
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

bool Tfrm_Preview::eventFilter(QObject* o, QEvent* e)
{
    // Percentage zooms do not depend on the visible area and need no refresh. The event is still
    // passed on.
    if (m_scroll && o == m_scroll->viewport() && e->type() == QEvent::Resize && m_zoom <= 0)
        m_view->refresh();
    return QDialog::eventFilter(o, e);
}

void Tfrm_Preview::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // A resize can arrive during construction, before the view exists.
    if (m_view && m_zoom <= 0)
        m_view->refresh();
}

// QDialog::closeEvent() calls reject() for a visible dialog, so this way of closing reaches done()
// too.
void Tfrm_Preview::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
}

// The common end of the close button, Esc and the title bar. The timer is stopped first, so no
// further rows are laid out.
void Tfrm_Preview::done(int r)
{
    m_timer->stop();
    SaveWindowBounds(this, Section);
    QDialog::done(r);
}

} // namespace tekavo::reports
