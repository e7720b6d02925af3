#pragma once

#include "reports/engine/paginator.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QTimer;
class QToolButton;

namespace tekavo::reports {

class RowSource;

// Shows a report in the modal preview window and returns when the user closes it.
// The pages are laid out while the window is open; the first one shows at once.
void PreviewReport(const ReportLayout& layout, const RowSource& source, QWidget* owner = nullptr);

// What a report printed when the preview is scripted: TestSeam records it (Kind::Preview,
// the detail) instead of showing the window. The printer dialog and the PDF file name are
// scripted through TestSeam as well.
struct PreviewedReport
{
    QString title;
    QString layoutName;
    std::vector<Page> pages;
};

class PageView;

// The preview window: pages, zoom, page navigation, print, save as PDF.
class Tfrm_Preview : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Preview(const ReportLayout& layout, const RowSource& source, QWidget* owner = nullptr);
    ~Tfrm_Preview() override;

    int pageCount() const { return int(m_pages.size()); }
    int currentPage() const { return m_current + 1; } // 1-based, 0 before the first page is ready
    bool layingOut() const;
    const Page* page(int n) const; // 1-based; valid until the next call
    Page pageAt(int n) const;
    void showPage(int n); // 1-based
    // Zoom: 0 whole page, -1 page width, otherwise percent.
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    double dotsPerMm() const;
    QString statusText() const;
    // Lays out the rest at once (print and save need every page).
    bool finishLayout();
    bool printReport();
    bool savePdf();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    void layoutSome();
    void updateControls();

    ReportLayout m_layout;
    std::unique_ptr<Paginator> m_paginator;
    std::vector<QByteArray> m_pages; // packed: a long report keeps thousands of pages
    mutable Page m_shown;
    mutable int m_shownNo = 0;
    QTimer* m_timer = nullptr;
    int m_current = -1;
    int m_zoom = -1;
    bool m_failed = false;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QToolButton* m_first = nullptr;
    QToolButton* m_prev = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    QToolButton* m_print = nullptr;
    QToolButton* m_pdf = nullptr;
};

} // namespace tekavo::reports
