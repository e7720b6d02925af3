#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace tekavo {

// A file to be brought into the catalogue, read as a header row and data rows. Cells of
// a delimited text are texts; those of a workbook are texts, numbers (dates as serials)
// or truth values.
class ImportSource
{
public:
    virtual ~ImportSource() = default;
    // The header row's cells.
    QStringList header() const { return m_header; }
    // Every data row in order with its line in the file (the sheet's row number of a
    // workbook); `row` returns false to stop. Blank lines are left out. Throws StoreError.
    virtual void forEachRow(const std::function<bool(int line, const QVariantList& cells)>& row) const = 0;
    // The number of data rows (for the progress bar); it may take a pass over the file.
    virtual int rowCount() const = 0;
    // About how many data rows there are, found without reading them: to choose how the
    // rows are written. Never fewer than rowCount() by more than the blank lines.
    virtual int roughRowCount() const { return rowCount(); }
    // What was found out about the file, for the window and the dry run ("UTF-8, „;” elválasztó").
    virtual QString description() const = 0;
    // A row shorter than the header: a workbook leaves empty cells at the end out, in a
    // delimited text it means a broken row.
    virtual bool shortRowsAllowed() const { return false; }

protected:
    QStringList m_header;
};

// How a delimited text is read; empty / unset fields are found out from the file.
struct DelimitedReadOptions
{
    QChar separator;   // null: detected
    QString qualifier; // used when qualifierSet; empty: none
    bool qualifierSet = false;
    QString encoding; // "", "utf8", "cp1250"
};

// Opens a file by its ending: ".xlsx" (and ".xls" written by our own export) as a workbook,
// anything else as delimited text. Throws StoreError with a Hungarian message: a missing,
// empty or binary file, a workbook that cannot be read.
std::unique_ptr<ImportSource> OpenImportSource(const QString& path, const DelimitedReadOptions& options = {});

} // namespace tekavo
