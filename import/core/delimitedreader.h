#pragma once

#include "import/core/importsource.h"

#include <QByteArray>

namespace tekavo {

// The encodings a text file may come in.
enum class TextEncoding
{
    Utf8,
    Utf8Bom,
    Cp1250
};

// A byte order mark: UTF-8; bytes that are valid UTF-8: UTF-8; anything else: code page 1250.
TextEncoding DetectEncoding(const QByteArray& bytes);
QString DecodeText(const QByteArray& bytes, TextEncoding encoding);
// The separator of the first line: the most frequent of ";", TAB, ",", "|" outside
// qualified cells (";" when there is none).
QChar DetectSeparator(QStringView firstLine, const QString& qualifier);
// A first line that starts with ' is qualified by '; otherwise ", which also reads
// cells that are not qualified at all.
QString DetectQualifier(QStringView firstLine);

// Delimited text read from memory: records cut by line ends outside qualified cells,
// a doubled qualifier inside one read as one; a cell that only starts with the
// qualifier but does not end with it before the separator is taken as it stands.
// The empty cell after a line's last separator (our own export ends every line with one)
// is dropped when the header ends the same way.
class DelimitedSource : public ImportSource
{
public:
    // Throws StoreError for an empty or binary content.
    DelimitedSource(const QByteArray& bytes, const DelimitedReadOptions& options);
    void forEachRow(const std::function<bool(int line, const QVariantList& cells)>& row) const override;
    // Counted when first asked for (a pass over the file).
    int rowCount() const override;
    int roughRowCount() const override;
    QString description() const override;
    QChar separator() const { return m_sep; }
    QString qualifier() const { return m_qual; }
    TextEncoding encoding() const { return m_encoding; }

private:
    // One record from `pos`; pos moves past its line end. `line` counts line ends passed.
    bool readRecord(qsizetype& pos, int& line, QStringList& cells) const;
    QString m_text;
    QChar m_sep;
    QString m_qual;
    TextEncoding m_encoding = TextEncoding::Utf8;
    bool m_trailingSep = false;
    qsizetype m_dataStart = 0;
    int m_dataLine = 2;
    mutable int m_rows = -1;
};

} // namespace tekavo
