#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace tekavo {

// The backup folder: the settings folder + "Archiv".
QString BackupFolder();
// The proposed archive: the backup folder + "yyyymmdd.zip".
QString ProposedArchiveName(const QDate& today);

class BackupError : public std::runtime_error
{
public:
    explicit BackupError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct BackupOptions
{
    // Called from the thread that writes, with the share done (0..1).
    std::function<void(double)> progress;
    // Set from any thread to stop; the archive is then not written.
    const std::atomic<bool>* cancel = nullptr;
    // How long to wait for another program's write to finish before giving up.
    int busyWaitMs = 30000;
};

struct BackupResult
{
    int files = 0;
    qint64 bytes = 0; // size of the archive
    // What the folder holds besides regular files and was therefore not archived
    // (links, FIFOs, sockets, devices, unreadable folders): its relative path and why.
    QStringList leftOut;
};

// The name of the folder beside the archive where a backup is put together: the
// archive's file name + ".mentes-folyamatban". A backup that was killed leaves it behind;
// the next backup to the same name removes it.
QString BackupStagingFolder(const QString& archivePath);

// Packs every regular file of the folder and its subfolders into a zip archive, each
// under its path relative to the folder, deflated at the strongest level, Zip64 only
// where sizes need it. Links are not followed and, like FIFOs and devices, not archived:
// they are listed in the result. The catalogue goes in as a consistent snapshot under its
// own name; its journal and the archive itself never go in. The folder must hold a
// catalogue; the archive may not be one of its own files; a missing archive folder is
// created. Everything is put together beside the archive, which appears only when
// complete: on failure or cancel no new file is left behind (an older archive of the same
// name stays as it was). Throws BackupError with a Hungarian message.
BackupResult WriteBackupArchive(const QString& databaseFolder, const QString& archivePath,
                                const BackupOptions& options = {});

// The same archive for a catalogue on a PostgreSQL server (`address` as isServerAddress
// reads it). Its one file, the catalogue file of a database folder, is built from one
// consistent state of the server's tables (copyCatalogue reads them all in one read-only
// REPEATABLE READ transaction, counting the rows of both sides), so the archive unpacked
// into an empty folder is that catalogue. What only a folder holds (attached documents,
// Html, Archiv) is not on the server and not in the archive. Put together beside the
// archive like the folder's; on failure, cancel or a lost connection no new file is left.
// Throws BackupError with a Hungarian message.
BackupResult WriteServerBackupArchive(const QString& address, const QString& archivePath,
                                      const BackupOptions& options = {});

} // namespace tekavo
