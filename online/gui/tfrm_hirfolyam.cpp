// The news window and the background news check.
#include "online/gui/tfrm_hirfolyam.h"

#include "base/basicservices.h"
#include "online/core/download.h"
#include "ui/shell.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace tekavo {

// Checks for news in the background and shows an item in its own window. StartNewsCheck sends the
// last dismissed number, parses the answer from a file and passes an item to showNews, which waits
// for modal windows to close before it creates the window. OK with the box ticked stores the
// item's number, which the next check then sends. The constructor only creates the controls;
// resizeEvent places them, and the window's bounds are restored on show and saved on close under
// the object name.
Tfrm_Hirfolyam::Tfrm_Hirfolyam(const NewsItem& item, QWidget* parent)
    : QWidget(parent, Qt::Window), m_number(item.number)
{
    setObjectName(QStringLiteral("frm_Hirfolyam"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Hírek"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(181, 210, 240));
    setPalette(pal);
    // The window is still hidden, so Qt holds back the resize event until it is shown. By then the
    // controls that resizeEvent uses exist.
    resize(420, 260);

    // The site's texts are shown as they are: never read as rich text, which could
    // load pictures or files named in them.
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(item.title);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWordWrap(true);
    QFont tf = m_title->font();
    tf.setBold(true);
    tf.setPointSize(14);
    m_title->setFont(tf);
    // Only the height of 30 lasts: resizeEvent sets the width and keeps the height.
    m_title->setGeometry(8, 8, 0, 30);

    m_body = new QLabel(this);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setText(item.body);
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_body->move(8, 44);

    m_details = new QLabel(QStringLiteral("Részletek:"), this);
    m_details->setTextFormat(Qt::PlainText);
    const QString url = NewsDetailsUrl(item.number);
    m_link = new QLabel(this);
    m_link->setTextFormat(Qt::RichText);
    m_link->setText(QStringLiteral("<a href=\"%1\" style=\"color:blue;text-decoration:underline\">%1</a>")
                        .arg(url.toHtmlEscaped()));
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connectCommand(m_link, &QLabel::linkActivated, this, QStringLiteral("LinkClick"), [url] {
        if (IsWebAddress(url))
            ShellOpen(url);
    });

    m_dontShow = new QCheckBox(QStringLiteral("Többet ne mutassa"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    connectCommand(m_ok, &QPushButton::clicked, this, QStringLiteral("OKClick"), [this] {
        // The number is stored only through this button; closing the window in another way leaves
        // the item to be offered again, even with the box ticked.
        if (m_dontShow->isChecked())
            SetLastDismissedNews(m_number);
        close();
    });
}

void Tfrm_Hirfolyam::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int w = width(), h = height();
    m_title->resize(qMax(0, w - 19), m_title->height());
    // At the starting size of 420 by 260 the body is 401 wide and 134 high, ending at 178, above
    // the link row at 193 and the buttons at 225. qMax keeps a very small window from giving
    // negative sizes.
    m_body->resize(qMax(0, w - 19), qMax(0, h - 126));
    const int dw = m_details->sizeHint().width();
    m_details->setGeometry(8, h - 67, dw, m_details->sizeHint().height());
    m_link->setGeometry(8 + dw + 6, h - 67, qMax(0, w - dw - 27), m_link->sizeHint().height());
    m_dontShow->setGeometry(8, h - 35, m_dontShow->sizeHint().width(), m_ok->sizeHint().height());
    m_ok->setGeometry(w - 128, h - 35, 120, m_ok->sizeHint().height());
}

void Tfrm_Hirfolyam::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    RestoreWindowBounds(this, objectName());
}

void Tfrm_Hirfolyam::closeEvent(QCloseEvent* e)
{
    SaveWindowBounds(this, objectName());
    QWidget::closeEvent(e);
}

namespace {
// Shows the news window once no modal window is open: over a modal window it could not
// be used until that closes.
void showNews(QPointer<QWidget> owner, const NewsItem& item,
              const std::function<void(Tfrm_Hirfolyam*)>& shown)
{
    if (!owner)
        return;
    if (QApplication::activeModalWidget()) {
        // Tries again every half second while a modal window is open. The owner is the timer's
        // context, so the waiting ends if it is destroyed.
        QTimer::singleShot(500, owner, [owner, item, shown] { showNews(owner, item, shown); });
        return;
    }
    auto* w = new Tfrm_Hirfolyam(item, owner);
    w->show();
    if (shown)
        shown(w);
}
} // namespace

void StartNewsCheck(QWidget* owner, std::function<void(Tfrm_Hirfolyam*)> shown)
{
    const QString file = SettingsFolder + QStringLiteral("/hirkov.txt");
    // Removed before the request, so after a failed download no answer from an earlier check
    // remains.
    QFile::remove(file);
    // The answer is kept in the file, for looking at what the site answered.
    DownloadFileAsync(
        NewsRequestUrl(LastDismissedNews()), file, owner,
        [owner, file, shown](const QString& error) {
            if (!error.isEmpty())
                return; // no network or a server error: nothing to show
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return;
            // Reads at most the number of bytes the download was allowed to keep.
            const std::optional<NewsItem> item = ParseNews(f.read(NewsDownloadLimit));
            if (item)
                showNews(owner, *item, shown);
        },
        NewsDownloadLimit);
}

} // namespace tekavo
