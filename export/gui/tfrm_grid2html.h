#pragma once

#include "export/core/htmlpage.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace tekavo {

class Dataset;

// The bound columns of a grid, in the order it shows them, with their widths.
QList<HtmlColumn> GridHtmlColumns(const QTableView* grid, const Dataset& data);

// Writes the rows of a grid into a stand-alone HTML page; can hand it to the mail program.
class Tfrm_Grid2Html : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Grid2Html(QTableView* grid, Dataset& data, const QString& listTitle, QWidget* parent = nullptr);

    // Shows the window modally; `HtmlPath` (the folder) is updated when it closes with OK.
    static void Execute(QTableView* grid, Dataset& data, const QString& listTitle, QString& htmlPath,
                        QWidget* parent = nullptr);

    QLineEdit* pathBox() const { return m_path; }
    QCheckBox* openAfterBox() const { return m_openAfter; }
    QPushButton* mailButton() const { return m_mail; }
    QPushButton* okButton() const { return m_ok; }
    QProgressBar* progress() const { return m_progress; }
    // The time printed under the table (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Writes the page to the path in the box. Throws StoreError.
    void writePage();
    void okClicked();
    void mailClicked();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    QTableView* m_grid;
    Dataset& m_data;
    QString m_title;
    QLineEdit* m_path = nullptr;
    QCheckBox* m_openAfter = nullptr;
    QPushButton* m_mail = nullptr;
    QPushButton* m_ok = nullptr;
    QProgressBar* m_progress = nullptr;
    bool m_placed = false;
};

// Hands a file to the user's mail program ("xdg-email"), started without a shell.
// Returns 0 when the mail program was started, -1 when it could not be.
int MapiSendMail(const QString& subject, const QString& body, const QString& file,
                 const QString& recipientAddress = QString(), const QString& recipientName = QString());

} // namespace tekavo
