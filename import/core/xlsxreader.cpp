/*
 * Reads the first sheet of a zipped XML workbook as rows of values, and chooses between this
 * reader and the delimited one by the file's extension. The XlsxSource constructor unpacks the
 * sheet and the shared strings into memory, then parses the sheet once to take the header and
 * count the data rows. forEachRow() parses the kept bytes again on each call, so it can be
 * repeated and no longer needs the file. Both go through readSheet(), which builds a row cell by
 * cell, drops blank rows and passes the others to a callback that stops the reading by returning
 * false.
 */
#include "import/core/xlsxreader.h"

#include "import/core/delimitedreader.h"
#include "store/storeerror.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <memory>

namespace tekavo {

namespace {

[[noreturn]] void notWorkbook(const QString& path, const QString& why)
{
    throw StoreError(
        QStringLiteral("A munkafüzet nem olvasható: %1\n%2").arg(QDir::toNativeSeparators(path), why));
}

// One part of the archive; empty `ok` false when it is missing.
QByteArray readEntry(zip_t* z, const char* name, bool* ok = nullptr)
{
    if (ok)
        *ok = false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, name, ZIP_FL_NOCASE, &st) != 0)
        return {};
    zip_file_t* f = zip_fopen(z, name, ZIP_FL_NOCASE);
    if (!f)
        return {};
    QByteArray out;
    // The recorded size is just a hint for the first reservation, held to 1 GiB; the loop below
    // reads until zip_fread() gives 0, whatever the size said.
    if (st.valid & ZIP_STAT_SIZE)
        out.reserve(qsizetype(std::min<zip_uint64_t>(st.size, 1u << 30)));
    char buf[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        // After a read error the bytes so far are dropped and `ok` stays false, so the caller sees
        // a damaged part as it sees a missing one.
        if (n < 0) {
            zip_fclose(f);
            return {};
        }
        if (n == 0)
            break;
        out.append(buf, qsizetype(n));
    }
    zip_fclose(f);
    if (ok)
        *ok = true;
    return out;
}

// A character a workbook's XML cannot hold is written "_xHHHH_" (a carriage return as
// "_x000D_"; an underscore that would look like the start of one as "_x005F_").
QString unescapeXString(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // In "a_x000D_b" the match at index 1 yields character 0x0D; i then moves to the closing
        // underscore at 7 and the loop goes on with "b". What was decoded is not looked at again,
        // so "_x005F_x000D_" comes out as the plain text "_x000D_".
        if (s.at(i) == QLatin1Char('_') && i + 6 < s.size() && s.at(i + 1) == QLatin1Char('x') &&
            s.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s.at(i);
    }
    return out;
}

// The text of an <si> or <is> element: its <t> parts, rich-text runs included.
QString stringItem(QXmlStreamReader& x)
{
    QString s;
    const QStringView end = x.name();
    // The name is copied because the view belongs to the reader's current token and does not
    // outlast the next readNext().
    const QString endName = end.toString();
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t"))
            s += unescapeXString(x.readElementText(QXmlStreamReader::IncludeChildElements));
        else if (x.isStartElement() && (x.name() == QLatin1String("rPh")))
            x.skipCurrentElement(); // phonetic hints are no part of the text
        else if (x.isEndElement() && x.name() == endName)
            break;
    }
    return s;
}

// The first sheet's part name: through the workbook's first <sheet> and its relation.
QString firstSheetPart(zip_t* z, QString* sheetName)
{
    const QByteArray wb = readEntry(z, "xl/workbook.xml");
    QString rid;
    QXmlStreamReader x(wb);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
            *sheetName = x.attributes().value(QLatin1String("name")).toString();
            // The relation id is matched by its local name, so the namespace prefix the workbook
            // chose does not matter.
            for (const QXmlStreamAttribute& a : x.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
            break;
        }
    }
    if (!rid.isEmpty()) {
        const QByteArray rels = readEntry(z, "xl/_rels/workbook.xml.rels");
        QXmlStreamReader r(rels);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("Relationship") &&
                r.attributes().value(QLatin1String("Id")) == rid) {
                // A relative target counts from "xl/": "worksheets/sheet2.xml" becomes
                // "xl/worksheets/sheet2.xml". One with a leading slash counts from the archive's
                // root, where entry names carry no slash.
                QString target = r.attributes().value(QLatin1String("Target")).toString();
                if (target.startsWith(QLatin1Char('/')))
                    return target.mid(1);
                return QStringLiteral("xl/") + target;
            }
        }
    }
    // Without a usable relation the customary name is tried; if that part is missing too, the
    // constructor refuses the file.
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

} // namespace

int CellColumn(QStringView ref)
{
    int col = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        // Letters are base 26 digits from 1 to 26: "BC" gives 2 * 26 + 3 = 55, so index 54. The
        // limit of 16384 is column XFD, and testing it inside the loop keeps a long run of letters
        // from overflowing.
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (col > 16384)
            return -1;
        ++i;
    }
    return i == 0 ? -1 : col - 1;
}

QDate SerialDate(double serial)
{
    // Not-a-number and infinity must be turned away before the cast to an integer, which is
    // undefined for them. The upper limit is 31 December 9999.
    if (!std::isfinite(serial) || serial < 1 || serial > 2958465)
        return QDate();
    // 1900 is taken for a leap year by the 1900 date system: day 60 is its 29 February.
    const qint64 days = qint64(std::floor(serial));
    // The fraction, the time of day, has been floored away: 45292.75 gives 1 January 2024.
    return QDate(1899, 12, 30).addDays(days);
}

XlsxSource::XlsxSource(const QString& path)
{
    QFile probe(path);
    if (!probe.exists())
        throw StoreError(QStringLiteral("Nem található a fájl: %1").arg(QDir::toNativeSeparators(path)));
    if (probe.size() == 0)
        throw StoreError(QStringLiteral("A fájl üres."));
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z)
        notWorkbook(path, QStringLiteral("A fájl nem Office Open XML munkafüzet (nem zip archívum)."));
    // The guard closes the archive on each way out, the exceptions thrown below included.
    std::unique_ptr<zip_t, int (*)(zip_t*)> guard(z, zip_close);
    const QString part = firstSheetPart(z, &m_sheetName);
    bool ok = false;
    m_sheet = readEntry(z, part.toUtf8().constData(), &ok);
    if (!ok)
        notWorkbook(path, QStringLiteral("Nincs benne munkalap."));
    // A workbook may have no shared strings; the part then reads as empty and the list stays
    // empty. Cells refer to entries by position, so empty strings must be appended too.
    const QByteArray shared = readEntry(z, "xl/sharedStrings.xml");
    QXmlStreamReader x(shared);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si"))
            m_shared << stringItem(x);
    }
    bool headerRead = false;
    QString problem;
    try {
        readSheet([&](int line, const QVariantList& cells) {
            // Blank rows do not reach this callback, so the first call is the header even when
            // empty rows stand above it.
            if (!headerRead) {
                headerRead = true;
                m_headerLine = line;
                for (const QVariant& c : cells)
                    m_header << c.toString().trimmed();
                // Only empty titles at the end are cut. One in the middle stays, since a title's
                // position is the column index of the cells below it.
                while (!m_header.isEmpty() && m_header.last().isEmpty())
                    m_header.removeLast();
            } else {
                ++m_rows;
            }
            return true;
        });
    } catch (const StoreError& e) {
        // readSheet() does not know the path, so its error is thrown again with the file named.
        notWorkbook(path, e.message());
    }
    if (!headerRead)
        throw StoreError(QStringLiteral("A munkafüzet első munkalapja üres."));
}

void XlsxSource::readSheet(const std::function<bool(int line, const QVariantList& cells)>& row) const
{
    QXmlStreamReader x(m_sheet);
    QVariantList cells;
    int line = 0;
    bool inRow = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QStringView name = x.name();
            if (name == QLatin1String("row")) {
                inRow = true;
                cells.clear();
                bool okLine = false;
                const int r = x.attributes().value(QLatin1String("r")).toInt(&okLine);
                // A row without a number of its own follows the one before it: after row 7 it is
                // row 8.
                line = okLine ? r : line + 1;
            } else if (inRow && name == QLatin1String("c")) {
                const QXmlStreamAttributes a = x.attributes();
                const QStringView type = a.value(QLatin1String("t"));
                const QString typeText = type.toString();
                // Empty cells may be left out of the XML, so the reference decides the place:
                // after A1 a cell D1 goes to index 3, and the padding below fills 1 and 2 with
                // empty texts. Without a usable reference the cell goes after the last one.
                int col = CellColumn(a.value(QLatin1String("r")));
                if (col < 0)
                    col = int(cells.size());
                QString v;
                QString inlineText;
                bool hasInline = false;
                while (!x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement() && x.name() == QLatin1String("v"))
                        v = x.readElementText();
                    else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                        inlineText = stringItem(x);
                        hasInline = true;
                    } else if (x.isEndElement() && x.name() == QLatin1String("c"))
                        break;
                }
                QVariant value;
                // For type "s" the value is an index into m_shared; a bad or out-of-range index
                // gives an empty text.
                if (typeText == QLatin1String("s")) {
                    bool okIndex = false;
                    const int i = v.toInt(&okIndex);
                    value = okIndex && i >= 0 && i < m_shared.size() ? m_shared.at(i) : QString();
                } else if (typeText == QLatin1String("inlineStr") || hasInline) {
                    value = inlineText;
                } else if (typeText == QLatin1String("b")) {
                    value = v.trimmed() == QLatin1String("1");
                } else if (typeText == QLatin1String("str") || typeText == QLatin1String("e")) {
                    value = v;
                } else if (!v.isEmpty()) {
                    bool okNumber = false;
                    const double d = v.toDouble(&okNumber);
                    value = okNumber ? QVariant(d) : QVariant(v);
                }
                if (col >= 16384)
                    continue;
                while (cells.size() <= col)
                    cells << QVariant(QString());
                // A cell with formatting but no content leaves `value` invalid, and the empty text
                // from the padding stays in its place.
                if (value.isValid())
                    cells[col] = value;
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("row")) {
            inRow = false;
            // A number or a truth value makes a row count as filled, even 0 or false; texts do so
            // only when more than spaces.
            bool blank = true;
            for (const QVariant& c : std::as_const(cells))
                if (c.typeId() != QMetaType::QString || !c.toString().trimmed().isEmpty())
                    blank = false;
            // Stopping here skips the XML error check after the loop. The constructor has already
            // read the sheet to its end, so such an error shows when the file is opened.
            if (!blank && !row(line, cells))
                return;
        }
    }
    if (x.hasError())
        throw StoreError(
            QStringLiteral("A munkalap XML hibás (%1. sor): %2").arg(x.lineNumber()).arg(x.errorString()));
}

void XlsxSource::forEachRow(const std::function<bool(int line, const QVariantList& cells)>& row) const
{
    // The flag is local, so each call skips the header anew and starts at the first data row.
    bool header = true;
    readSheet([&](int line, const QVariantList& cells) {
        if (header) {
            header = false;
            return true;
        }
        return row(line, cells);
    });
}

QString XlsxSource::description() const
{
    return QStringLiteral("munkafüzet, első munkalap: %1").arg(m_sheetName);
}

std::unique_ptr<ImportSource> OpenImportSource(const QString& path, const DelimitedReadOptions& options)
{
    const QString lower = path.toLower();
    // ".xls" is sent to the workbook reader as well: a file that is no zip archive is then refused
    // as a workbook instead of being read as delimited text.
    if (lower.endsWith(QLatin1String(".xlsx")) || lower.endsWith(QLatin1String(".xls")))
        return std::make_unique<XlsxSource>(path);
    QFile f(path);
    if (!f.exists())
        throw StoreError(QStringLiteral("Nem található a fájl: %1").arg(QDir::toNativeSeparators(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("A fájl nem olvasható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    return std::make_unique<DelimitedSource>(f.readAll(), options);
}

} // namespace tekavo
