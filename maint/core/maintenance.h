#pragma once

#include "maint/core/paradoximport.h"

#include <QList>
#include <QPair>
#include <QString>

namespace tekavo {

class Store;
struct ServerAddress;

// What an operation tells its window (or the command line) while it runs.
class MaintenanceReporter
{
public:
    virtual ~MaintenanceReporter() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setProgressMax(int max) = 0;
    virtual void stepProgress() = 0;
    virtual void showError(const QString& text) = 0;
    virtual void showInfo(const QString& text) = 0;
};

// Checked before the store is opened: empty when no catalogue program marks the
// folder as in use (CatalogueUseMark), otherwise the refusal to show; the
// operation then changes nothing.
QString CatalogueInUseMessage(const QString& folder);
// The same refusal for `users` computers or programs that use the catalogue.
QString CatalogueInUseText(int users);

// Drops and re-creates the indexes of the thirteen catalogue tables, one table
// after the other; a table in use or an index that cannot be made is reported
// and the next table follows. Ends with SQLite's integrity check. A catalogue
// that another connection holds at the start is reported once and left alone.
// Returns false when any table failed, the catalogue is damaged or was held.
bool RebuildIndexes(Store& store, MaintenanceReporter& reporter);

// Brings an older catalogue up to the current tables and fields. Every step checks
// first whether it is needed. The whole upgrade is one exclusive transaction: it
// completes, or leaves the catalogue exactly as it was (an interrupted run, a
// failed step). Throws StoreError where a step is not guarded. Returns false,
// having changed nothing, when another connection holds the catalogue.
bool UpgradeDatabase(Store& store, MaintenanceReporter& reporter);

// The index rebuild and the version upgrade of a catalogue on a PostgreSQL server, each in
// one transaction (rebuildServerIndexes, upgradeServerCatalogue), told as the folder's are.
// While another program of the catalogue is connected to the database the refusal of
// CatalogueInUseText is shown and false returned, nothing changed. An upgrade that finds
// the catalogue current says so. Throws StoreError (NotFound: no catalogue there).
bool RebuildServerIndexes(const ServerAddress& address, MaintenanceReporter& reporter);
bool UpgradeServerCatalogue(const ServerAddress& address, MaintenanceReporter& reporter);

// Whether the catalogue has an older shape that the version upgrade brings up to date:
// a table or a field of the item table missing, a field of the old type. What the
// catalogue program adds itself when it starts (konyv.isbn, tipus.altipus and the
// altipus table) does not count.
bool NeedsUpgrade(Store& store);

// Brings the Paradox catalogue of `from` into a new catalogue in `to` and runs the
// version upgrade on it before it takes the catalogue's name (importParadoxCatalogue):
// afterwards `to` holds a complete current catalogue, or none when anything failed or
// the program was stopped half-way. The upgrade reports through `reporter`. Throws
// StoreError.
QList<ParadoxTableResult> ImportParadoxCatalogue(const QString& from, const QString& to,
                                                 MaintenanceReporter& reporter,
                                                 const ParadoxProgress& progress = {});

// Changes one field's declared type by rebuilding the table in one transaction,
// keeping every row, the key, the other fields, their order and the indexes.
void ChangeFieldType(Store& store, const QString& table, const QString& field, const QString& newType);
// The same for several fields at once, in one rebuild.
void ChangeFieldTypes(Store& store, const QString& table, const QList<QPair<QString, QString>>& changes);

} // namespace tekavo
