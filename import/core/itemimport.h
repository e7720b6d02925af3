#pragma once

#include "store/schema.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace tekavo {

class ImportSource;
class Store;

// Bringing items of one type in from a file: the header row matched to the item fields,
// every row turned into a new item as the editor's OK would store it (lookup names
// resolved, running and inventory numbers given as for a new item), all in one
// transaction.

// What a header cell becomes.
struct ImportColumn
{
    QString header;
    QString field;        // the item column it fills; empty: left out
    bool ignored = false; // a known column that is not taken over (keys, numbers, calculated)
};

struct ImportMapping
{
    QList<ImportColumn> columns; // one per header cell
    QStringList problems;        // unknown or doubled headers: nothing can be imported
};

// The fields a column may be mapped to, in the item table's order, with the label the
// view shows for them ("cim" -> "Cím").
struct ImportField
{
    QString name;
    QString label;
};
QList<ImportField> ImportFields(Store& store, int type);

// Reads "--map" text: "Fejléc=mező,Másik=mező"; an empty field leaves the column out.
// Empty `error` when it is right.
QHash<QString, QString> ParseColumnMap(const QString& text, QString* error);

// Matches each header cell, without regard to case, to a field: by `userMap` first, then
// by field name, by the view's display label and by the type's grid column title.
// Columns the export writes but an import gives anew (key, type, running and inventory
// number, lookup keys, calculated texts) are known but left out.
ImportMapping MapImportHeader(Store& store, int type, const QStringList& header,
                              const QHash<QString, QString>& userMap = {});

// A cell as its field takes it: empty texts are no value; numbers with a decimal comma,
// dates as yyyy.mm.dd, yyyy-mm-dd or dd.mm.yyyy (or a workbook's day serial), truth
// values as Igen/Nem, True/False, 1/0. `error` says why the cell cannot be taken.
QVariant ImportCellValue(const QVariant& cell, FieldType type, QString* error);

struct ImportRefusal
{
    int line = 0;
    QString reason;
};

struct ImportOptions
{
    int type = 1;
    bool dryRun = false;
    bool skipBad = false; // refused rows are left out; otherwise they stop the whole import
    QDate today = QDate::currentDate();
    // After each row (done, total); a false answer cancels: nothing is written.
    std::function<bool(int done, int total)> progress;
};

struct ImportSummary
{
    int items = 0;                    // items written (or, in a dry run, that would be)
    QMap<QString, int> newLookupRows; // by lookup table
    QList<ImportRefusal> refused;
    QStringList leftOutColumns;
    bool written = false;   // the transaction was committed
    bool cancelled = false; // the progress callback said stop
    int firstAz = 0;        // the first new item's key (0: none)
};

// Runs the import in one exclusive transaction: a dry run, refused rows without
// skipBad, a cancel or an error roll it back. Throws StoreError (the transaction rolled
// back) and ItemCommandError (a mask that gives no new inventory number).
ImportSummary ImportItems(Store& store, const ImportSource& source, const ImportMapping& mapping,
                          const ImportOptions& options);

// The summary as lines of text, as the command line and the window show it.
QStringList ImportSummaryLines(const ImportSummary& summary, bool dryRun);

} // namespace tekavo
