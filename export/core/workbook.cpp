/*
 * Streams a dataset record by record into a one-sheet workbook and puts the finished file in the
 * target's place in one step. WriteWorkbook settles the columns and the real target, makes a
 * temporary file beside it, writes the header and records, closes the workbook, sets the
 * permissions and renames. Two scope guards clean up when something throws: one closes the
 * workbook, the other deletes the temporary file. They are declared so that the workbook is closed
 * before its file is deleted.
 */
#include "export/core/workbook.h"

#include "export/core/delimited.h"
#include "export/core/textfile.h"
#include "store/dataset.h"
#include "store/storeerror.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace tekavo {

namespace {
[[noreturn]] void fail(const QString& path, lxw_error e)
{
    throw StoreError(QStringLiteral("A munkafüzet nem írható: %1 (%2)")
                         .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(e))));
}

// What a newly made file may be: read and write for all, less the process's file mode
// mask (read from the process status, so that the mask is never changed meanwhile).
QFileDevice::Permissions newFilePermissions()
{
    // This default stands when the status file cannot be read or its mask does not parse. 0666
    // less 022 is 0644: the owner reads and writes, the others read.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The six characters of the label are cut off and the rest is read as octal, so
                // "0022" becomes 18 decimal, the bits of 022.
                const uint m = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(m);
            }
    const mode_t m = 0666 & ~mask;
    QFileDevice::Permissions p;
    if (m & S_IRUSR)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (m & S_IWUSR)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (m & S_IRGRP)
        p |= QFileDevice::ReadGroup;
    if (m & S_IWGRP)
        p |= QFileDevice::WriteGroup;
    if (m & S_IROTH)
        p |= QFileDevice::ReadOther;
    if (m & S_IWOTH)
        p |= QFileDevice::WriteOther;
    return p;
}

// A spreadsheet cell holds at most 32,767 characters: the text as UTF-8 into `out`.
void cellText(const QString& s, QByteArray& out)
{
    // The cut comes before the conversion because it counts UTF-16 units, not UTF-8 bytes: 20,000
    // accented letters of two bytes each stay whole.
    out = (s.size() > 32767 ? QStringView(s).left(32767) : QStringView(s)).toUtf8();
}
} // namespace

void WriteWorkbook(const Dataset& data, const QList<bool>& checked, const QString& path,
                   const std::function<bool(int)>& step)
{
    QList<int> cols;
    // A field past the end of `checked` counts as checked, so an empty list exports all fields.
    // Three fields with {true, false} give columns 0 and 2.
    for (int i = 0; i < data.fields().size(); ++i)
        if (i >= checked.size() || checked.at(i))
            cols << i;
    // A sheet has 16,384 columns; fields beyond that are left out.
    if (cols.size() > 16384)
        cols = cols.mid(0, 16384);

    // The workbook is built in a new file beside the target, which takes the target's
    // place only when it is complete: a run that fails or is killed on the way leaves
    // the old file as it was.
    CheckOutputFile(path);
    QString target = path;
    if (const QFileInfo fi(path); fi.isSymLink() && !fi.canonicalFilePath().isEmpty())
        target = fi.canonicalFilePath(); // the link stays, its file is replaced
    // The temporary file must be in the target's own folder, since rename() cannot move a file to
    // another file system.
    QTemporaryFile tmpFile(target + QStringLiteral(".XXXXXX"));
    // Removal is left to RemoveTmp below, which can be disarmed once the file has its final name.
    tmpFile.setAutoRemove(false);
    if (!tmpFile.open())
        throw StoreError(QStringLiteral("A file nem írható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), tmpFile.errorString()));
    const QString tmpName = tmpFile.fileName();
    tmpFile.close();
    struct RemoveTmp
    {
        QString name;
        ~RemoveTmp()
        {
            if (!name.isEmpty())
                QFile::remove(name);
        }
    } removeTmp{tmpName};

    lxw_workbook_options options{};
    // In this mode the library keeps just the current row and flushes it when a later one begins.
    // Rows must therefore be written in rising order, the header first; an earlier row can no
    // longer be changed.
    options.constant_memory = LXW_TRUE;
    const QByteArray tmp = QDir::tempPath().toUtf8();
    options.tmpdir = const_cast<char*>(tmp.constData());
    const QByteArray file = QFile::encodeName(tmpName);
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        throw StoreError(
            QStringLiteral("A munkafüzet nem hozható létre: %1").arg(QDir::toNativeSeparators(path)));
    bool closed = false;
    // This runs when an exception leaves the code below. Being declared after `removeTmp`, it is
    // destroyed first, so the library lets go of the file before it is deleted.
    auto guard =
        std::unique_ptr<lxw_workbook, std::function<void(lxw_workbook*)>>(wb, [&closed](lxw_workbook* w) {
            if (!closed)
                workbook_close(w);
        });
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Export");
    lxw_format* head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_font_name(head, "Arial");
    format_set_bg_color(head, 0xC0C0C0);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy.mm.dd");

    QByteArray title;
    for (int c = 0; c < cols.size(); ++c) {
        cellText(data.fields().at(cols.at(c)).displayLabel(), title);
        worksheet_write_string(ws, 0, lxw_col_t(c), title.constData(), head);
    }
    worksheet_freeze_panes(ws, 1, 0);

    // A sheet holds 1,048,576 rows, the header one of them.
    constexpr int MaxRows = 1048575;
    // `r` is both the number of records written and the index of the next one; record r goes to
    // sheet row r + 1, below the header.
    int r = 0;
    QByteArray text;
    data.forEachRow([&](const Dataset::Row& values) {
        if (r >= MaxRows)
            return false;
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < cols.size(); ++c) {
            const int col = cols.at(c);
            const DatasetField& f = data.fields().at(col);
            const lxw_col_t x = lxw_col_t(c);
            // Tested before the null check, so a null blob also shows the word.
            if (f.type == FieldType::Blob) {
                worksheet_write_string(ws, row, x, "BLOB", nullptr);
                continue;
            }
            // A row shorter than the field list gives an invalid value here, and its cell stays
            // empty like a null one.
            const QVariant& v = col < values.size() ? values.at(col) : QVariant();
            if (!v.isValid() || v.isNull())
                continue;
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Double:
                // A numeric cell is a double, so integers are exact up to 2^53.
                worksheet_write_number(ws, row, x, v.toDouble(), nullptr);
                break;
            case QMetaType::Bool:
                worksheet_write_boolean(ws, row, x, v.toBool(), nullptr);
                break;
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
                worksheet_write_datetime(ws, row, x, &dt, date);
                break;
            }
            case QMetaType::QString:
                cellText(v.toString(), text);
                worksheet_write_string(ws, row, x, text.constData(), nullptr);
                break;
            default:
                cellText(ValueAsText(v), text);
                worksheet_write_string(ws, row, x, text.constData(), nullptr);
            }
        }
        // `step` is asked after the record is written, so a false answer at r = 4 leaves the
        // header and five records.
        const bool go = !step || step(r);
        ++r;
        return go;
    });
    // workbook_close frees the workbook even when it reports an error, so the guard must give it
    // up first or it would be closed twice.
    closed = true;
    guard.release();
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR)
        fail(path, e);
    // The permissions a new file gets (or the old file had), not the temporary file's.
    const QFileDevice::Permissions perms =
        QFileInfo::exists(target) ? QFile::permissions(target) : newFilePermissions();
    QFile::setPermissions(tmpName, perms);
    // Within one file system the rename replaces the old file in a single step: a reader finds
    // either the old workbook or the complete new one.
    if (::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(target).constData()) != 0)
        throw StoreError(
            QStringLiteral("A file nem írható: %1 (%2)")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
    removeTmp.name.clear();
}

} // namespace tekavo
