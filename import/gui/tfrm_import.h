#pragma once

#include "import/core/importsource.h"
#include "import/core/itemimport.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tekavo {

class Store;

// "Importálás": a delimited text or a workbook brought in as items of a type. The user
// picks the file, sees its first rows and the column mapping (changed with the drop-downs
// above the columns) and what a dry run found, then imports with a progress bar; "Mégsem"
// on the way leaves the catalogue as it was.
class Tfrm_Import : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Import(Store& store, int type, QWidget* parent = nullptr);
    ~Tfrm_Import() override;

    // Shows the window; the first new item's key and its type after an import, 0 otherwise.
    static int Execute(Store& store, int& type, QWidget* parent);

    // For the window's tests: the file is read as when it is picked.
    void setFile(const QString& path);
    int firstNewItem() const { return m_firstAz; }
    int type() const;
    // While the import runs, closing the window cancels it (nothing is written).
    void reject() override;

private:
    void browse();
    void readFile();
    void fillPreview();
    void mappingChanged();
    void dryRun();
    void runImport();
    ImportMapping currentMapping() const;
    DelimitedReadOptions readOptions() const;

    Store& m_store;
    std::unique_ptr<ImportSource> m_source;
    ImportMapping m_mapping;
    QList<ImportField> m_fields;
    QComboBox* m_type;
    QLineEdit* m_file;
    QComboBox* m_sep;
    QComboBox* m_qual;
    QComboBox* m_enc;
    QLabel* m_about;
    QTableWidget* m_preview;
    QList<QComboBox*> m_columnBoxes;
    QPlainTextEdit* m_summary;
    QProgressBar* m_progress;
    QPushButton* m_import;
    QPushButton* m_cancel;
    bool m_running = false;
    bool m_cancelled = false;
    int m_firstAz = 0;
};

} // namespace tekavo
