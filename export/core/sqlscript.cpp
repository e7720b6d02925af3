/*
 * Cuts SQL scripts into statements and loads and saves them as text files. Inside the program a
 * text has LF line ends, and in the file CR LF. The encoding found by ReadSqlFile is meant to be
 * handed back to WriteSqlFile, which may change it and returns the one it used.
 */
#include "export/core/sqlscript.h"

#include "export/core/textfile.h"
#include "store/dialect.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace tekavo {

QStringList ScriptStatements(const QString& text)
{
    QStringList s = splitStatements(text);
    // Only the last piece can lack its ";", so one check is enough.
    if (!s.isEmpty() && !s.last().trimmed().endsWith(QLatin1Char(';')))
        s.removeLast();
    return s;
}

namespace {
const QByteArray Bom("\xEF\xBB\xBF");

QStringList textLines(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // "a" with a line end splits into "a" and an empty piece, which is dropped. An empty text
    // keeps its single empty line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

SqlFile ReadSqlFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("A file nem olvasható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    QByteArray bytes = f.readAll();
    SqlFile out;
    QString text;
    if (bytes.startsWith(Bom)) {
        out.encoding = SqlFileEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.constData() + Bom.size(), bytes.size() - Bom.size());
    } else {
        // Stateless, as the whole file is decoded in one call and nothing follows that could
        // complete a cut-off sequence.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8(bytes);
        // Plain ASCII and an empty file decode without error and so count as UTF-8. On an error
        // the encoding stays at the struct's default, Cp1250.
        if (utf8.hasError()) {
            text = FromCp1250(bytes);
        } else {
            out.encoding = SqlFileEncoding::Utf8;
        }
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Only one line end is taken off, the one WriteSqlFile puts back, so blank lines at the end
    // survive.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    out.text = text;
    return out;
}

SqlFileEncoding WriteSqlFile(const QString& path, const QString& text, SqlFileEncoding encoding)
{
    const QStringList lines = textLines(text);
    // Encoded in memory first, so the file is not touched before it is known whether the code page
    // holds everything.
    if (encoding == SqlFileEncoding::Cp1250) {
        Cp1250Lines cp;
        for (const QString& l : lines)
            cp.add(l);
        if (cp.missing() == 0) {
            WriteFileBytes(path, cp.bytes());
            return encoding;
        }
        encoding = SqlFileEncoding::Utf8;
    }
    QByteArray bytes = encoding == SqlFileEncoding::Utf8Bom ? Bom : QByteArray();
    for (const QString& l : lines)
        bytes += l.toUtf8() + "\r\n";
    WriteFileBytes(path, bytes);
    return encoding;
}

} // namespace tekavo
