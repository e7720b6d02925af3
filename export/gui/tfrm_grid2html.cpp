/*
 * Exports what a grid shows, in its current column order and widths, to an HTML page and can pass
 * that page to the mail program. GridHtmlColumns turns the grid's header into a list of dataset
 * fields, and writePage feeds this list and the dataset to the page writer. OK and E-Mail both go
 * through writePage, but only OK closes the window. The grid and the dataset are borrowed and must
 * outlive the window.
 */
#include "export/gui/tfrm_grid2html.h"

#include "base/basicservices.h"
#include "export/core/textfile.h"
#include "store/dataset.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/filedialogs.h"
#include "ui/shell.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tekavo {

namespace {
const char* const Section = "Tfrm_Grid2Html";
}

// Walks the header in the order seen on the screen and maps each position to the model's column.
// If the user has dragged column 2 to the front, v = 0 gives c = 2 and that field comes first in
// the page. A grid without a model gives an empty list.
QList<HtmlColumn> GridHtmlColumns(const QTableView* grid, const Dataset& data)
{
    QList<HtmlColumn> out;
    const QAbstractItemModel* m = grid->model();
    if (!m)
        return out;
    const QHeaderView* h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (grid->isColumnHidden(c))
            continue;
        // The field is looked up by name, not by column number, so the model's columns need not be
        // in the dataset's order.
        const QString field = m->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        const int fi = field.isEmpty() ? -1 : data.fieldIndex(field);
        if (fi < 0)
            continue; // a column without a field is not exported
        HtmlColumn col;
        col.field = fi;
        col.title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        col.width = grid->columnWidth(c);
        col.align = FieldAlignment(data, fi);
        out << col;
    }
    return out;
}

// The result tells only whether the program was started, not whether a message was sent.
int MapiSendMail(const QString& subject, const QString& body, const QString& file,
                 const QString& recipientAddress, const QString& recipientName)
{
    // No mail program: nothing is reported, as with a missing mail interface.
    return StartProgram(QStringLiteral("xdg-email"),
                        MailArguments(subject, body, file, recipientAddress, recipientName))
               ? 0
               : -1;
}

Tfrm_Grid2Html::Tfrm_Grid2Html(QTableView* grid, Dataset& data, const QString& listTitle, QWidget* parent)
    : QDialog(parent), m_grid(grid), m_data(data), m_title(listTitle)
{
    setWindowTitle(QStringLiteral("HTML export"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Mentés helye"), this));
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setMinimumWidth(360);
    InstallFocusColour(m_path);
    row->addWidget(m_path, 1);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Tallózás"));
    row->addWidget(browse);
    top->addLayout(row);
    m_openAfter = new QCheckBox(QStringLiteral("Mentés után megnyitás"), this);
    m_openAfter->setChecked(true);
    top->addWidget(m_openAfter);
    auto* buttons = new QHBoxLayout;
    m_mail = new QPushButton(QStringLiteral("E-Mail"), this);
    m_mail->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(m_mail);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    top->addWidget(m_progress);
    // The layout fixes the window's size, so only its position is saved and restored.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connectCommand(browse, &QToolButton::clicked, this, QStringLiteral("BrowseClick"), [this] {
        const QString chosen =
            SaveFileDialog(this, QString(), m_path->text(), QStringLiteral("HTML dokumentum (*.htm *.html)"),
                           QStringLiteral("htm"));
        if (!chosen.isEmpty())
            m_path->setText(QDir::toNativeSeparators(chosen));
    });
    connectCommand(m_ok, &QPushButton::clicked, this, QStringLiteral("OkClick"), [this] { okClicked(); });
    connectCommand(m_mail, &QPushButton::clicked, this, QStringLiteral("MailClick"),
                   [this] { mailClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// `htmlPath` goes in as the base for the proposed file and comes back as a folder alone:
// /tmp/out/list.htm in the box gives /tmp/out. After Cancel it is unchanged, even if a page was
// mailed meanwhile.
void Tfrm_Grid2Html::Execute(QTableView* grid, Dataset& data, const QString& listTitle, QString& htmlPath,
                             QWidget* parent)
{
    Tfrm_Grid2Html w(grid, data, listTitle, parent);
    w.m_path->setText(QDir::toNativeSeparators(HtmlProposedPath(htmlPath, SettingsFolder, listTitle)));
    if (w.exec() == QDialog::Accepted)
        htmlPath = QDir::toNativeSeparators(QFileInfo(w.m_path->text()).absolutePath());
}

void Tfrm_Grid2Html::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_placed)
        return;
    m_placed = true;
    RestoreWindowPos(this, QString::fromLatin1(Section));
    ApplyWindowFont(this);
}

void Tfrm_Grid2Html::done(int r)
{
    // Runs for OK and Cancel alike, so the position is kept in both cases.
    SaveWindowPos(this, QString::fromLatin1(Section));
    QDialog::done(r);
}

void Tfrm_Grid2Html::writePage()
{
    // mailClicked derives its path from the box in the same way; the two must stay alike, or the
    // mail would carry another file than the one written.
    const QString path = QDir::fromNativeSeparators(m_path->text().trimmed());
    // With a maximum of 0 Qt would show a busy bar, so an empty dataset counts as one row.
    m_progress->setMaximum(std::max(1, m_data.recordCount()));
    m_progress->setValue(0);
    HtmlPageInfo info;
    info.title = m_title;
    info.gridWidth = m_grid->width();
    info.stamp = now();
    try {
        WriteHtmlPage(m_data, GridHtmlColumns(m_grid, m_data), info, path, [this](int row) {
            m_progress->setValue(row);
            // Events are handled at rows 0, 500, 1000 and so on to keep the bar painted. User
            // input is held back, so a click cannot start a second export or close the window
            // while the page is being written.
            if (row % 500 == 0)
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (...) {
        // The bar is cleared before the error goes on to the caller; the page is then not opened.
        m_progress->setValue(0);
        throw;
    }
    m_progress->setValue(0);
    if (m_openAfter->isChecked())
        ShellOpen(QFileInfo(path).absoluteFilePath());
}

void Tfrm_Grid2Html::okClicked()
{
    // If writing throws, accept() is not reached and the window stays open with its path.
    writePage();
    accept();
}

void Tfrm_Grid2Html::mailClicked()
{
    // The page is going to the mail program, so it is not opened as well. The box stays unchecked
    // for a later OK unless the user checks it again.
    m_openAfter->setChecked(false);
    // An exception here skips the mail, so a page that failed to be written is not attached.
    writePage();
    MapiSendMail(QStringLiteral("Html küldés"), QStringLiteral("Html küldés"),
                 QFileInfo(QDir::fromNativeSeparators(m_path->text().trimmed())).absoluteFilePath());
}

} // namespace tekavo
