#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace tekavo {

// A catalogue table kept as a Paradox table (konyv.DB with its konyv.MB memo file).
struct ParadoxTableFile
{
    QString table;    // the catalogue's name of the table
    QString dataFile; // the .DB file
};

struct ParadoxTableResult
{
    QString table;
    qint64 rowsRead = 0;
    qint64 rowsWritten = 0;
};

// The catalogue tables present in a folder as Paradox tables (names matched
// without regard to case); tables the catalogue does not know are left out.
QList<ParadoxTableFile> paradoxCatalogueTables(const QString& folder);

// Whether a folder holds the Paradox tables of a catalogue (at least konyv and tipus).
bool holdsParadoxCatalogue(const QString& folder);

// Number of items (records of konyv.DB) in the folder's Paradox tables; -1 when unreadable.
qint64 paradoxItemCount(const QString& folder);

// The question put to the user when a folder holds such tables and no catalogue.
QString paradoxImportQuestion(const QString& folder, qint64 items);

// Progress of the import: table being read, rows done, rows of that table.
using ParadoxProgress = std::function<void(const QString& table, qint64 done, qint64 total)>;

// Called with the complete new catalogue file, still under its temporary name, before
// it takes the catalogue's name; throws StoreError to refuse it.
using ParadoxFinish = std::function<void(const QString& builtFile)>;

// Reads every catalogue table of the Paradox folder `from` into a new catalogue
// file in `to` (which must not hold one yet; a missing folder is created). The
// tables keep the shape the Paradox tables have, so that the version upgrade brings
// them to the current one: `finish` does that (see ImportParadoxCatalogue of the
// maintenance). The new file is built beside the target under a temporary name
// ("tekavo.db.import"; one left by an import that was cut off is removed first) and
// put in place only when every table came across and `finish` succeeded; the
// Paradox files are only read. Every header figure is checked against the file
// before it is used, and a field name that a catalogue table cannot have is refused.
// Throws StoreError naming the table and the reason (damaged file, unknown
// field type, a value that cannot be converted); nothing is left behind then, not
// even the folder when it was created here.
QList<ParadoxTableResult> importParadoxCatalogue(const QString& from, const QString& to,
                                                 const ParadoxProgress& progress = {},
                                                 const ParadoxFinish& finish = {});

} // namespace tekavo
