#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace tekavo {

class Dataset;

// The choices of the delimited export: separator, text qualifier and the three options.
struct DelimitedOptions
{
    QChar separator = QLatin1Char(';');
    QString qualifier;       // empty: none
    bool multiLine = false;  // memo fields (and multi-line texts) joined into one line with "|"
    bool fieldNames = false; // header by field name instead of display label
    bool noHeader = false;
};

// The separator and qualifier options in the order the window lists them.
QChar SeparatorOption(int index);   // ";", TAB, ",", "|"
QString QualifierOption(int index); // "\"", "'", ""
// A name ending in ".xls" or ".xlsx", in any letter case, is written as a workbook.
bool IsWorkbookName(const QString& path);
// The file a workbook is written to: an ".xls" name gets the ".xlsx" ending that its
// contents (an Office Open XML workbook) need, so that spreadsheets open it without a warning.
QString WorkbookPath(const QString& path);

// Builds the lines of the delimited and the clipboard export from a dataset: the
// checked fields in field order, values as text (not as displayed).
class DelimitedLines
{
public:
    enum class Target
    {
        File,
        Clipboard // TAB, no qualifier, one-line values, no separator at the end of data lines
    };
    DelimitedLines(const Dataset& data, const QList<bool>& checked, const DelimitedOptions& options,
                   Target target = Target::File);

    QString headerLine() const;
    QString rowLine(const QVariantList& row) const;
    // Every line: the header (unless it is switched off) and one line a row while
    // `step(row)` agrees; a false answer stops and keeps the lines built so far.
    QStringList build(const std::function<bool(int)>& step = {}) const;
    // The same lines, each handed to `line` as it is made (the text is valid for that call).
    void build(const std::function<void(const QString&)>& line, const std::function<bool(int)>& step) const;
    // The lines written to a file in code page 1250 with CR LF; an existing file is
    // replaced once the lines are all written (also when `step` stopped them). Returns
    // the number of characters the code page lacks, written as "?". Throws StoreError.
    qint64 write(const QString& path, const std::function<bool(int)>& step = {}) const;

private:
    void appendCell(QString& line, const QString& text) const;
    void appendRow(QString& line, const QVariantList& row) const;
    QString valueText(const QVariantList& row, int col) const;
    const Dataset& m_data;
    QList<int> m_cols;
    DelimitedOptions m_opt;
    Target m_target;
};

// A field's value as text, as the delimited export and the workbook write it.
QString ValueAsText(const QVariant& v);

} // namespace tekavo
