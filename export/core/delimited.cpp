/*
 * Turns the checked fields of a dataset into lines of text for a delimited file or the clipboard.
 * The constructor fixes the columns and options, valueText makes each value fit its target, and
 * appendCell adds the qualifier and separator. Both the list and the file version go through the
 * same build loop, which hands over one line at a time. The dataset is held by reference and must
 * outlive the object.
 */
#include "export/core/delimited.h"

#include "export/core/textfile.h"
#include "store/dataset.h"
#include "store/helpers.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

namespace tekavo {

// An index outside 0..3 falls back to the semicolon, so -1 and 4 both give ";".
QChar SeparatorOption(int index)
{
    static const char seps[] = {';', '\t', ',', '|'};
    return QLatin1Char(index >= 0 && index < 4 ? seps[index] : ';');
}

QString QualifierOption(int index)
{
    if (index == 0)
        return QStringLiteral("\"");
    if (index == 1)
        return QStringLiteral("'");
    return QString();
}

bool IsWorkbookName(const QString& path)
{
    // Only the part after the last dot counts: "a.xls.txt" is not a workbook name.
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("xls") || ext == QLatin1String("xlsx");
}

QString WorkbookPath(const QString& path)
{
    const QString ext = QFileInfo(path).suffix();
    // The added letter follows the case of the last one: "LISTA.XLS" becomes "LISTA.XLSX" and
    // "lista.xls" becomes "lista.xlsx". Other names come back unchanged.
    if (ext.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return path + (ext.at(ext.size() - 1).isUpper() ? QLatin1Char('X') : QLatin1Char('x'));
    return path;
}

QString ValueAsText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 is written as "0,3".
    case QMetaType::Double: {
        // The Hungarian decimal comma, as a spreadsheet set to Hungarian reads it.
        QString s = QString::number(v.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

DelimitedLines::DelimitedLines(const Dataset& data, const QList<bool>& checked,
                               const DelimitedOptions& options, Target target)
    : m_data(data), m_opt(options), m_target(target)
{
    // Fields beyond the end of the checked list count as checked: four fields with the list {true,
    // false} give columns 0, 2 and 3.
    for (int i = 0; i < data.fields().size(); ++i)
        if (i >= checked.size() || checked.at(i))
            m_cols << i;
    // The clipboard's fixed format overrides the caller's choices, but only in this object's own
    // copy of the options.
    if (m_target == Target::Clipboard) {
        m_opt.separator = QLatin1Char('\t');
        m_opt.qualifier.clear();
    }
}

void DelimitedLines::appendCell(QString& line, const QString& text) const
{
    if (m_opt.qualifier.isEmpty()) {
        line += text;
        line += m_opt.separator;
        return;
    }
    // A qualifier inside the value is doubled, so that the file reads back into the same fields.
    line += m_opt.qualifier;
    // With the qualifier " the value 5" disk is written as "5"" disk", followed by the separator.
    // Each cell ends with a separator, so header and file lines do too.
    if (text.contains(m_opt.qualifier))
        line += QString(text).replace(m_opt.qualifier, m_opt.qualifier + m_opt.qualifier);
    else
        line += text;
    line += m_opt.qualifier;
    line += m_opt.separator;
}

QString DelimitedLines::headerLine() const
{
    QString line;
    for (int c : m_cols) {
        const DatasetField& f = m_data.fields().at(c);
        appendCell(line, m_opt.fieldNames ? f.name : f.displayLabel());
    }
    return line;
}

namespace {
// Line breaks as CR LF, so that a break stored as a bare LF is kept as a break too.
QString crlf(QString s)
{
    // The order matters: CR LF pairs are reduced to LF first, otherwise the CR and the LF of one
    // pair would become two breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}
} // namespace

namespace {
bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}
} // namespace

QString DelimitedLines::valueText(const QVariantList& row, int col) const
{
    const DatasetField& f = m_data.fields().at(col);
    const bool clip = m_target == Target::Clipboard;
    if (f.type == FieldType::Blob)
        return QStringLiteral("BLOB");
    // A row shorter than the field list gives an invalid value here, which becomes an empty text.
    const QString s = ValueAsText(row.value(col));
    // A memo, and in a file any text that holds a line break (the catalogue keeps
    // multi-line texts in text columns too): one line joined with "|" when asked
    // for, else "BLOB", so that every row stays one line of the file.
    const bool memo = f.type == FieldType::Memo || (!clip && hasLineBreak(s));
    if (!memo)
        return clip ? EscapeText(crlf(s)) : s;
    // This applies to both targets, and to an empty memo as well.
    if (!m_opt.multiLine)
        return QStringLiteral("BLOB");
    if (clip) {
        QString one = EscapeText(crlf(s));
        one.replace(QLatin1Char('\t'), QLatin1Char(','));
        return one;
    }
    // Joining comes before replacing, so the added bars are covered too. With ";" as separator,
    // "a;b" and "c" on two lines become "a,b|c"; with "|" as separator, "a" and "b" become "a,b".
    return ReplaceChar(JoinLines(crlf(s), QStringLiteral("|")), m_opt.separator, QStringLiteral(","));
}

void DelimitedLines::appendRow(QString& line, const QVariantList& row) const
{
    for (int c : m_cols)
        appendCell(line, valueText(row, c));
    // One character is enough because the clipboard separator is a single TAB with no qualifier.
    // The line is empty when no field is checked. The header doesn't pass through here and keeps
    // its last TAB.
    if (m_target == Target::Clipboard && !line.isEmpty())
        line.chop(1);
}

QString DelimitedLines::rowLine(const QVariantList& row) const
{
    QString line;
    appendRow(line, row);
    return line;
}

void DelimitedLines::build(const std::function<void(const QString&)>& sink,
                           const std::function<bool(int)>& step) const
{
    if (!m_opt.noHeader)
        sink(headerLine());
    // One line buffer for every row.
    QString line;
    int r = 0;
    m_data.forEachRow([&](const QVariantList& row) {
        // The step is asked before the row is built, with row numbers from 0, so a refused row
        // adds no line. An empty function lets all rows through.
        if (step && !step(r))
            return false;
        // The buffer is reused, but a sink may keep a QString copy: changing a shared string
        // detaches it first.
        line.resize(0);
        appendRow(line, row);
        sink(line);
        ++r;
        return true;
    });
}

QStringList DelimitedLines::build(const std::function<bool(int)>& step) const
{
    QStringList lines;
    lines.reserve(m_data.recordCount() + 1);
    build([&lines](const QString& l) { lines << l; }, step);
    return lines;
}

qint64 DelimitedLines::write(const QString& path, const std::function<bool(int)>& step) const
{
    // If building the lines throws, commit is not reached. A stop by the step function is no
    // error, and the lines made so far are committed.
    Cp1250File file(path);
    build([&file](const QString& l) { file.add(l); }, step);
    file.commit();
    return file.missing();
}

} // namespace tekavo
