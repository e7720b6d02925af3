#pragma once

#include <QString>
#include <QtGlobal>

namespace tekavo {

// The mark a running catalogue program leaves on its database folder, so that the
// maintenance tool can tell whether the catalogue is open anywhere, idle or not.
//
// Each program holds one byte ("slot") of the side file "tekavo.use" in the database
// folder with an operating-system byte-range lock: an open-file-description lock
// through fcntl where the system has it (Linux), a classic fcntl lock elsewhere on
// POSIX, LockFileEx on Windows. Like SQLite's own locks these reach the other
// computers through the file server, and they vanish with the process that holds
// them, so a program that crashed or was killed never leaves a stale mark behind.
// The side file itself stays: removing it while others hold locks on it would hide
// them from the next count.
class CatalogueUseMark
{
public:
    // Slots a folder offers; programs beyond that run unmarked.
    static constexpr int SlotCount = 128;

    CatalogueUseMark() = default;
    ~CatalogueUseMark();
    CatalogueUseMark(const CatalogueUseMark&) = delete;
    CatalogueUseMark& operator=(const CatalogueUseMark&) = delete;

    static QString fileName() { return QStringLiteral("tekavo.use"); }

    // Marks the folder as in use by this program, dropping any earlier mark. False
    // when no slot could be taken (a read-only folder, a file system without locks):
    // the program works on unmarked.
    bool take(const QString& folder);
    // Ends the mark; harmless when none is held.
    void release();
    bool isHeld() const { return m_slot >= 0; }
    int slot() const { return m_slot; }

    // How many programs hold a mark on the folder's catalogue now. Marks held through
    // another CatalogueUseMark object of the calling process count too, except with
    // classic fcntl locks, which never conflict within one process.
    static int countUsers(const QString& folder);

private:
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    int m_slot = -1;
};

} // namespace tekavo
