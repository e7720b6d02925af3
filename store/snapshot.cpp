/*
 * Copies a live SQLite catalogue into a fresh file with the online backup interface and tells a
 * catalogue's side files by name. SnapshotCatalogue opens the source, then the target, copies
 * every page in one backup step, and repeats that step while a lock stands in the way. Each SQLite
 * failure passes through describe for its message and kindOf for its kind, and ends as a
 * StoreError. Once the target has been opened, an error must finish the backup, close the target
 * and remove the file, in that order.
 */
#include "store/snapshot.h"

#include "store/schema.h"
#include "store/storeerror.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>

namespace tekavo {

namespace {

// Owns one SQLite handle, so that a throw also closes it. SQLite takes closing a null handle as a
// no-op, and close() resets db, so the destructor may run after an explicit close().
struct Connection
{
    sqlite3* db = nullptr;
    ~Connection() { close(); }
    void close()
    {
        sqlite3_close_v2(db);
        db = nullptr;
    }
};

StoreError::Kind kindOf(int rc)
{
    // The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT is 517 = 2
    // * 256 + 5, and 5 is SQLITE_BUSY.
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return StoreError::Busy;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return StoreError::Corrupt;
    return StoreError::General;
}

} // namespace

bool IsCatalogueSideFile(const QString& fileName)
{
    // Whole names are compared, so a name with a folder in front does not match.
    const QString base = catalogueFileName();
    return fileName.compare(base + QStringLiteral("-journal"), Qt::CaseInsensitive) == 0 ||
           fileName.compare(base + QStringLiteral("-wal"), Qt::CaseInsensitive) == 0 ||
           fileName.compare(base + QStringLiteral("-shm"), Qt::CaseInsensitive) == 0;
}

void SnapshotCatalogue(const QString& folder, const QString& targetFile, int busyWaitMs,
                       const std::atomic<bool>* cancel)
{
    const QString sourceFile = QDir(folder).filePath(catalogueFileName());
    if (!QFileInfo::exists(sourceFile))
        throw StoreError(
            QStringLiteral("Nem található a katalógus: %1").arg(QDir::toNativeSeparators(sourceFile)),
            StoreError::NotFound);
    // The backup starts from an empty target. An earlier file of this name is gone from here on,
    // even if the catalogue then fails to open.
    QFile::remove(targetFile);

    // Read-write without create, so that a journal left by a crashed writer is rolled back
    // first; a read-only folder is read as it is.
    Connection src;
    const QByteArray srcPath = sourceFile.toUtf8();
    int rc = sqlite3_open_v2(srcPath.constData(), &src.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; it has to be closed before
        // the second open overwrites the pointer.
        sqlite3_close_v2(src.db);
        src.db = nullptr;
        rc = sqlite3_open_v2(srcPath.constData(), &src.db, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK)
            throw StoreError(
                QStringLiteral("A katalógus nem nyitható meg: %1 (%2)")
                    .arg(QDir::toNativeSeparators(sourceFile), QString::fromUtf8(sqlite3_errmsg(src.db))),
                kindOf(rc));
    }
    // SQLite itself waits up to about 200 ms for a lock on the source; the longer wait is made by
    // the loop below, which can look at the cancel flag between attempts.
    sqlite3_busy_timeout(src.db, 200);

    // Why the copy failed: a Hungarian sentence naming the folder it goes into and the
    // cause, SQLite's own text after it.
    const QString targetFolder = QDir::toNativeSeparators(QFileInfo(targetFile).absolutePath());
    auto describe = [&](sqlite3* db, int code) {
        const QString lib = QString::fromUtf8(sqlite3_errmsg(db));
        const int sys = sqlite3_system_errno(db);
        // A full disk or quota can reach us as a general I/O error, so the system's error number
        // decides the message. Only this lambda's copy of code changes; the kind thrown still
        // comes from the caller's code.
        if (sys == ENOSPC || sys == EFBIG || sys == EDQUOT)
            code = SQLITE_FULL;
        switch (code & 0xff) {
        case SQLITE_FULL:
            return QStringLiteral("Nincs elég szabad hely a(z) %1 mappában az adatbázis másolatának. (%2)")
                .arg(targetFolder, lib);
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QStringLiteral("A katalógus sérült, nem másolható: %1 (%2)")
                .arg(QDir::toNativeSeparators(sourceFile), lib);
        case SQLITE_NOMEM:
            return QStringLiteral("Nincs elég memória az adatbázis másolásához. (%1)").arg(lib);
        default:
            return QStringLiteral("Az adatbázis másolata nem írható a(z) %1 mappába. (%2)")
                .arg(targetFolder, lib);
        }
    };

    Connection dst;
    const QByteArray dstPath = targetFile.toUtf8();
    rc = sqlite3_open_v2(dstPath.constData(), &dst.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // The text has to be taken while the connection is open, since SQLite's message belongs to
        // it.
        const QString msg = describe(dst.db, rc);
        dst.close();
        QFile::remove(targetFile);
        throw StoreError(msg, kindOf(rc));
    }

    // Every failure from here on removes the unfinished copy.
    auto fail = [&](const QString& message, StoreError::Kind kind) {
        dst.close();
        QFile::remove(targetFile);
        throw StoreError(message, kind);
    };
    // describe is evaluated as an argument, so it reads the error before fail closes dst.
    auto failRc = [&](sqlite3* db, int code) { fail(describe(db, code), kindOf(code)); };

    sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!b)
        failRc(dst.db, sqlite3_errcode(dst.db));
    // All pages in one step: one read transaction, so the copy is one state of the catalogue.
    // A writer holding its lock is waited for, in short sleeps, up to busyWaitMs.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (cancel && cancel->load()) {
            sqlite3_backup_finish(b);
            fail(QStringLiteral("A mentés megszakítva."), StoreError::General);
        }
        // With -1 a single call copies all remaining pages, so a cancel is noticed only between
        // attempts, not during the copying. The time limit is checked after a failed attempt, so
        // busyWaitMs = 0 still allows one try.
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_DONE)
            break;
        const int primary = rc & 0xff;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && clock.elapsed() < busyWaitMs) {
            QThread::msleep(50);
            continue;
        }
        // An unfinished backup would keep the target connection alive after sqlite3_close_v2, so
        // it is finished before fail closes and removes the file.
        sqlite3_backup_finish(b);
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            fail(QStringLiteral("Az adatbázist egy másik program folyamatosan írja, most nem menthető."),
                 StoreError::Busy);
        failRc(dst.db, rc);
    }
    // Finishing also releases the backup object and can itself report an error, so the copy counts
    // as good only after this check.
    rc = sqlite3_backup_finish(b);
    if (rc != SQLITE_OK)
        failRc(dst.db, rc);
}

} // namespace tekavo
