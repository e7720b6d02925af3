/*
 * Keeps exports and other output from being written over the files of a catalogue. An output path
 * and the catalogue's own file names are brought to their real locations and compared, by path and
 * by file identity. The answer is a message for the user, empty when there is no objection, or a
 * StoreError from the Check forms. The forms without a folder go through the folders registered as
 * open, a list shared under one mutex, so a catalogue counts only between its registration and its
 * removal.
 */
#include "store/outputguard.h"

#include "store/schema.h"
#include "store/storeerror.h"
#include "store/uselock.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sys/stat.h>

namespace tekavo {

namespace {

// The absolute path the name ends up writing to: symlinks of the file and of its
// folders followed, also for a file that does not exist yet.
QString resolvedPath(const QString& path)
{
    QFileInfo fi(path);
    if (fi.isSymLink()) {
        // A dangling link is written through as well: judge its target.
        const QString target = fi.symLinkTarget();
        if (!target.isEmpty() && target != fi.absoluteFilePath())
            fi = QFileInfo(target);
    }
    if (fi.exists()) {
        const QString c = fi.canonicalFilePath();
        if (!c.isEmpty())
            return c;
    }
    // A missing file has no canonical path, so its folder is resolved and the name put back: with
    // "link" pointing to /data, link/new.csv becomes /data/new.csv.
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((dir.isEmpty() ? fi.absolutePath() : dir) + QLatin1Char('/') + fi.fileName());
}

// Catches what a comparison of paths cannot, such as two hard links to one file. It needs both
// files to exist; otherwise the paths alone decide.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa{}, sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    // Inode numbers are unique only within one device, so both must agree.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

QString OutputPathProblem(const QString& outputPath, const QString& databaseFolder)
{
    if (outputPath.isEmpty() || databaseFolder.isEmpty())
        return {};
    const QString target = resolvedPath(outputPath);
    const QString cat = catalogueFileName();
    // SQLite's side files come and go, so their names are refused even while no such file exists.
    const QString own[] = {cat,
                           cat + QStringLiteral("-journal"),
                           cat + QStringLiteral("-wal"),
                           cat + QStringLiteral("-shm"),
                           CatalogueUseMark::fileName()};
    for (const QString& name : own) {
        const QString file = resolvedPath(QDir(databaseFolder).filePath(name));
        if (target == file || sameFile(outputPath, file))
            return QStringLiteral("A(z) %1 a katalógus saját fájlja (%2), ide nem lehet menteni. "
                                  "Kérem, válasszon másik fájlnevet!")
                .arg(QDir::toNativeSeparators(outputPath), name);
    }
    return {};
}

void CheckOutputPath(const QString& outputPath, const QString& databaseFolder)
{
    const QString problem = OutputPathProblem(outputPath, databaseFolder);
    if (!problem.isEmpty())
        throw StoreError(problem);
}

namespace {
QMutex openMutex;
// Callers must hold openMutex for as long as they use the returned table.
QHash<const void*, QString>& openFolders()
{
    static QHash<const void*, QString> folders;
    return folders;
}
} // namespace

// The owner is only a key and is never dereferenced. Registering it again replaces its folder.
void RegisterOpenCatalogue(const void* owner, const QString& databaseFolder)
{
    const QMutexLocker lock(&openMutex);
    openFolders().insert(owner, databaseFolder);
}

void UnregisterOpenCatalogue(const void* owner)
{
    const QMutexLocker lock(&openMutex);
    openFolders().remove(owner);
}

QString OutputPathProblem(const QString& outputPath)
{
    QStringList folders;
    {
        const QMutexLocker lock(&openMutex);
        // The folders are copied out so that the file system checks below run without the lock.
        folders = openFolders().values();
    }
    folders.removeDuplicates();
    for (const QString& folder : folders)
        if (QString problem = OutputPathProblem(outputPath, folder); !problem.isEmpty())
            return problem;
    return {};
}

void CheckOutputPath(const QString& outputPath)
{
    const QString problem = OutputPathProblem(outputPath);
    if (!problem.isEmpty())
        throw StoreError(problem);
}

} // namespace tekavo
