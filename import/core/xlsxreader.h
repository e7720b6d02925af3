#pragma once

#include "import/core/importsource.h"

#include <QByteArray>

namespace tekavo {

// The first sheet of an Office Open XML workbook (a zip of XML parts): shared and inline
// strings as texts, numbers as numbers (a date is the serial number its style shows as a
// date), truth values as bool. The first non-empty row is the header.
class XlsxSource : public ImportSource
{
public:
    // Throws StoreError when the file is no workbook or its first sheet cannot be read.
    explicit XlsxSource(const QString& path);
    void forEachRow(const std::function<bool(int line, const QVariantList& cells)>& row) const override;
    int rowCount() const override { return m_rows; }
    QString description() const override;
    bool shortRowsAllowed() const override { return true; }

private:
    // Every row of the sheet, the header among them.
    void readSheet(const std::function<bool(int line, const QVariantList& cells)>& row) const;
    QByteArray m_sheet;
    QStringList m_shared;
    QString m_sheetName;
    int m_headerLine = 0;
    int m_rows = 0;
};

// "A" -> 0, "AB7" -> 27; -1 when the reference names no column.
int CellColumn(QStringView ref);
// A spreadsheet's day serial (1900 date system) as a date; invalid for a serial out of range.
QDate SerialDate(double serial);

} // namespace tekavo
