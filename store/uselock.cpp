#include "store/uselock.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tekavo {

namespace {

QString sideFile(const QString& folder)
{
    return QDir(folder).filePath(CatalogueUseMark::fileName());
}

#ifndef Q_OS_WIN

// Open-file-description locks belong to the open file, not to the process: closing
// another descriptor of the same file (a backup reading the folder, a count) does
// not drop them, as it would drop a classic fcntl lock.
#ifdef F_OFD_SETLK
constexpr int SetLock = F_OFD_SETLK;
constexpr int GetLock = F_OFD_GETLK;
#else
constexpr int SetLock = F_SETLK;
constexpr int GetLock = F_GETLK;
#endif

struct flock slotRange(short type, int slot)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = slot;
    fl.l_len = 1;
    fl.l_pid = 0; // required for open-file-description locks
    return fl;
}

// True when some other holder has the slot locked.
bool slotTaken(int fd, int slot)
{
    struct flock fl = slotRange(F_WRLCK, slot);
    return ::fcntl(fd, GetLock, &fl) == 0 && fl.l_type != F_UNLCK;
}

#endif

} // namespace

CatalogueUseMark::~CatalogueUseMark()
{
    release();
}

#ifdef Q_OS_WIN

bool CatalogueUseMark::take(const QString& folder)
{
    release();
    const QString path = QDir::toNativeSeparators(sideFile(folder));
    const auto name = reinterpret_cast<const wchar_t*>(path.utf16());
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        h = ::CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    for (int slot = 0; slot < SlotCount; ++slot) {
        OVERLAPPED ov = {};
        ov.Offset = DWORD(slot);
        if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
            m_handle = h;
            m_slot = slot;
            return true;
        }
        if (::GetLastError() != ERROR_LOCK_VIOLATION)
            break;
    }
    ::CloseHandle(h);
    return false;
}

void CatalogueUseMark::release()
{
    if (m_handle) {
        OVERLAPPED ov = {};
        ov.Offset = DWORD(m_slot);
        ::UnlockFileEx(static_cast<HANDLE>(m_handle), 0, 1, 0, &ov);
        ::CloseHandle(static_cast<HANDLE>(m_handle));
    }
    m_handle = nullptr;
    m_slot = -1;
}

int CatalogueUseMark::countUsers(const QString& folder)
{
    const QString path = QDir::toNativeSeparators(sideFile(folder));
    HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0; // no program has ever marked the folder
    int users = 0;
    for (int slot = 0; slot < SlotCount; ++slot) {
        OVERLAPPED ov = {};
        ov.Offset = DWORD(slot);
        // A slot that can be locked is free; give it back at once.
        if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov))
            ::UnlockFileEx(h, 0, 1, 0, &ov);
        else if (::GetLastError() == ERROR_LOCK_VIOLATION)
            ++users;
    }
    ::CloseHandle(h);
    return users;
}

#else

bool CatalogueUseMark::take(const QString& folder)
{
    release();
    const QByteArray path = QFile::encodeName(sideFile(folder));
    bool writable = true;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A folder the user may only read: a shared lock still marks the use.
        writable = false;
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (!writable && slotTaken(fd, slot))
            continue;
        struct flock fl = slotRange(writable ? F_WRLCK : F_RDLCK, slot);
        if (::fcntl(fd, SetLock, &fl) == 0) {
            m_fd = fd;
            m_slot = slot;
            return true;
        }
        if (errno != EAGAIN && errno != EACCES)
            break; // no locks on this file system
    }
    ::close(fd);
    return false;
}

void CatalogueUseMark::release()
{
    // Closing the descriptor ends its lock.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_slot = -1;
}

int CatalogueUseMark::countUsers(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(sideFile(folder)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0; // no program has ever marked the folder
    int users = 0;
    for (int slot = 0; slot < SlotCount; ++slot)
        if (slotTaken(fd, slot))
            ++users;
    ::close(fd);
    return users;
}

#endif

} // namespace tekavo
