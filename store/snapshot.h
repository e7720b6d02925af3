#pragma once

#include <QString>

#include <atomic>

namespace tekavo {

// Copies the catalogue of a folder into a new database file as one consistent
// snapshot (SQLite's online backup), also while another program writes to it:
// the copy is taken inside one read transaction, so it never holds half of a
// write, and a rollback journal left beside the catalogue is never needed.
// Waits up to busyWaitMs for a writer to finish; a set cancel flag stops it.
// Throws StoreError with a Hungarian message that names the folder and the cause; the
// target file is removed on failure.
void SnapshotCatalogue(const QString& folder, const QString& targetFile, int busyWaitMs = 30000,
                       const std::atomic<bool>* cancel = nullptr);

// The files SQLite keeps beside a catalogue file while it writes ("-journal",
// "-wal", "-shm"): restored next to a snapshot they would corrupt it.
bool IsCatalogueSideFile(const QString& fileName);

} // namespace tekavo
