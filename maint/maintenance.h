#pragma once

#include <QString>

namespace tekavo {

class Store;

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

// Drops and re-creates the indexes of the thirteen catalogue tables, one table
// after the other; a table in use or an index that cannot be made is reported
// and the next table follows. Ends with SQLite's integrity check.
// Returns false when any table failed or the catalogue is damaged.
bool RebuildIndexes(Store& store, MaintenanceReporter& reporter);

// Brings an older catalogue up to the current tables and fields. Every step checks
// first whether it is needed. Throws StoreError where a step is not guarded.
void UpgradeDatabase(Store& store, MaintenanceReporter& reporter);

// Changes one field's declared type by rebuilding the table in one transaction,
// keeping every row, the key, the other fields, their order and the indexes.
void ChangeFieldType(Store& store, const QString& table, const QString& field, const QString& newType);

} // namespace tekavo
