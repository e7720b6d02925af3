#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tekavo {

class Dataset;

// Export of a dataset to a delimited text file, a workbook or the clipboard.
class Tfrm_Hatarolt : public QDialog
{
    Q_OBJECT
public:
    // An empty proposed name proposes "File001.csv" in the documents folder.
    Tfrm_Hatarolt(Dataset& data, const QString& proposedName, QWidget* parent = nullptr);

    // Shows the window modally for the dataset.
    static void Execute(Dataset& data, const QString& proposedName, QWidget* parent = nullptr);

    // For tests and the keyboard: the controls by their captions.
    QLineEdit* fileNameBox() const { return m_file; }
    QListWidget* fieldList() const { return m_fields; }
    QRadioButton* separatorOption(int i) const { return m_sep[i]; }
    QRadioButton* qualifierOption(int i) const { return m_qual[i]; }
    QCheckBox* multiLineBox() const { return m_multi; }
    QCheckBox* fieldNamesBox() const { return m_names; }
    QCheckBox* noHeaderBox() const { return m_noHeader; }
    QCheckBox* openAfterBox() const { return m_openAfter; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* clipboardButton() const { return m_clip; }
    QProgressBar* progress() const { return m_progress; }
    bool running() const { return m_running; }

    void startExport();
    void stopExport() { m_running = false; }
    void copyToClipboard();
    // Runs after every row of a running export (tests press "Megállít" from here).
    std::function<void(int)> onRow;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool browse();
    QList<bool> checkedFields() const;
    struct DelimitedOptions options() const;
    bool step(int row);
    void exportWorkbook(const QString& name);
    void exportDelimited(const QString& name);

    Dataset& m_data;
    QLineEdit* m_file = nullptr;
    QListWidget* m_fields = nullptr;
    QRadioButton* m_sep[4] = {};
    QRadioButton* m_qual[3] = {};
    QCheckBox* m_multi = nullptr;
    QCheckBox* m_names = nullptr;
    QCheckBox* m_noHeader = nullptr;
    QCheckBox* m_openAfter = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_clip = nullptr;
    QProgressBar* m_progress = nullptr;
    bool m_running = false;
    bool m_placed = false;
    qint64 m_lastEvents = 0;
};

} // namespace tekavo
