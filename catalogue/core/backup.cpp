#include "catalogue/core/backup.h"

#include "base/basicservices.h"
#include "store/cataloguecopy.h"
#include "store/outputguard.h"
#include "store/schema.h"
#include "store/snapshot.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace tekavo {

QString BackupFolder()
{
    return QDir(SettingsFolder).filePath(QStringLiteral("Archiv"));
}

QString ProposedArchiveName(const QDate& today)
{
    return QDir(BackupFolder()).filePath(today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip"));
}

namespace {

const QString StagingSuffix = QStringLiteral(".mentes-folyamatban");

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

struct Archive
{
    zip_t* za = nullptr;
    ~Archive()
    {
        if (za)
            zip_discard(za);
    }
};

QString zipErrorText(zip_error_t* e)
{
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

bool isOutOfSpace(int sysError)
{
    return sysError == ENOSPC || sysError == EFBIG || sysError == EDQUOT;
}

// Why the archive could not be written into the folder: a Hungarian sentence that names
// the folder and the cause, libzip's own text after it.
QString zipWriteFailure(zip_error_t* e, const QString& folder)
{
    const QString lib = zipErrorText(e);
    if (zip_error_system_type(e) == ZIP_ET_SYS && isOutOfSpace(zip_error_code_system(e)))
        return QStringLiteral("Nincs elég szabad hely a(z) %1 mappában az archívum számára. (%2)")
            .arg(native(folder), lib);
    switch (zip_error_code_zip(e)) {
    case ZIP_ER_READ:
    case ZIP_ER_OPEN:
    case ZIP_ER_CHANGED:
        return QStringLiteral("Egy mentendő fájl nem olvasható, vagy mentés közben megváltozott. (%1)")
            .arg(lib);
    case ZIP_ER_MEMORY:
        return QStringLiteral("Nincs elég memória az archiváláshoz. (%1)").arg(lib);
    default:
        return QStringLiteral("Az archívum nem írható a(z) %1 mappába. (%2)").arg(native(folder), lib);
    }
}

QString samePathKey(const QString& path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

// What a directory entry that is not a regular file is, for the list of what was left out.
QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("szimbolikus link");
    if (S_ISFIFO(mode))
        return QStringLiteral("névvel ellátott csővezeték (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("eszközfájl");
    return QStringLiteral("nem közönséges fájl");
}

// The folder's regular files, relative to the base, found without following a link and
// without opening anything that is not a regular file: a FIFO or a link to a device
// would make the archiving wait for ever. Everything else goes into leftOut. The folders
// where backups are put together are never archived.
void collectFiles(const QDir& base, const QString& dirPath, QStringList& files, QStringList& leftOut)
{
    const QFileInfoList entries =
        QDir(dirPath).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        const QString path = fi.absoluteFilePath();
        const QString rel = base.relativeFilePath(path);
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(st.st_mode)) {
            if (fi.fileName().endsWith(StagingSuffix))
                continue;
            if (!fi.isReadable() || !fi.isExecutable()) {
                leftOut << QStringLiteral("%1 (a mappa nem olvasható)").arg(native(rel));
                continue;
            }
            collectFiles(base, path, files, leftOut);
        } else if (S_ISREG(st.st_mode)) {
            files << rel;
        } else {
            leftOut << QStringLiteral("%1 (%2)").arg(native(rel), kindOf(st.st_mode));
        }
    }
}

// The folder beside the archive where the snapshot and the unfinished archive are kept,
// held by a lock while a backup uses it. What an earlier, killed backup to the same name
// left there is removed; the folder goes when the backup ends, whatever the outcome.
class Staging
{
public:
    explicit Staging(const QString& archivePath) : m_path(BackupStagingFolder(archivePath)) {}
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging()
    {
        if (!m_owned)
            return;
        m_lock->unlock();
        QDir(m_path).removeRecursively();
    }

    void open()
    {
        const QString parent = QFileInfo(m_path).absolutePath();
        if (!QFileInfo(m_path).isDir() && !QDir().mkdir(m_path))
            throw BackupError(QStringLiteral("A(z) %1 mappába nem lehet írni, az archívum nem hozható létre "
                                             "(%2).")
                                  .arg(native(parent), QString::fromLocal8Bit(std::strerror(errno))));
        m_lock = std::make_unique<QLockFile>(QDir(m_path).filePath(QStringLiteral("zarolas")));
        // A backup killed on this computer is noticed at once; one on another computer
        // after this long.
        m_lock->setStaleLockTime(2 * 60 * 60 * 1000);
        if (!m_lock->tryLock(0)) {
            if (m_lock->error() == QLockFile::LockFailedError)
                throw BackupError(
                    QStringLiteral("Ugyanebbe az archívumba épp egy másik mentés ír (%1). Kérem, várja meg, "
                                   "amíg befejeződik!")
                        .arg(native(m_path)));
            throw BackupError(QStringLiteral("A(z) %1 mappába nem lehet írni, az archívum nem hozható létre.")
                                  .arg(native(parent)));
        }
        m_owned = true;
        // Whatever else is here was left by a backup that did not finish.
        const QFileInfoList left =
            QDir(m_path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& fi : left) {
            if (fi.fileName() == QLatin1String("zarolas"))
                continue;
            if (fi.isDir() && !fi.isSymLink())
                QDir(fi.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(fi.absoluteFilePath());
        }
    }

    QString filePath(const QString& name) const { return QDir(m_path).filePath(name); }
    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_owned = false;
};

struct ProgressState
{
    const BackupOptions* options;
    // The archive's own share of the whole backup, after what came before it.
    double offset = 0;
    double scale = 1;
};

void onProgress(zip_t*, double share, void* state)
{
    const auto* s = static_cast<ProgressState*>(state);
    if (s->options->progress)
        s->options->progress(s->offset + s->scale * share);
}

int onCancel(zip_t*, void* state)
{
    const auto* s = static_cast<ProgressState*>(state);
    return s->options->cancel && s->options->cancel->load() ? 1 : 0;
}

bool cancelled(const BackupOptions& options)
{
    return options.cancel && options.cancel->load();
}

// Packs the files (name in the archive -> file on disk) into the archive, put together in
// the staging folder and moved to its place only when complete.
void writeArchive(const Staging& staging, const QList<QPair<QString, QString>>& files,
                  const QString& archivePath, const BackupOptions& options, double progressOffset = 0)
{
    const QFileInfo archiveInfo(archivePath);
    const QString targetFolder = archiveInfo.absolutePath();
    int err = 0;
    Archive a;
    // libzip writes into a temporary file beside the one it is given and renames it only
    // when complete: both stay inside the staging folder.
    const QString unfinished = staging.filePath(archiveInfo.fileName());
    const QByteArray target = QFile::encodeName(unfinished);
    a.za = zip_open(target.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!a.za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString msg = zipWriteFailure(&ze, targetFolder);
        zip_error_fini(&ze);
        throw BackupError(msg);
    }
    for (const auto& [rel, source] : files) {
        const QByteArray sourcePath = QFile::encodeName(source);
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* src = zip_source_file_create(sourcePath.constData(), 0, -1, &ze);
        if (!src) {
            const QString msg = zipErrorText(&ze);
            zip_error_fini(&ze);
            throw BackupError(QStringLiteral("A(z) %1 fájl nem olvasható. (%2)").arg(native(source), msg));
        }
        zip_error_fini(&ze);
        const QByteArray name = rel.toUtf8();
        const zip_int64_t idx =
            zip_file_add(a.za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            throw BackupError(QStringLiteral("A(z) %1 fájl nem vehető fel az archívumba. (%2)")
                                  .arg(native(rel), QString::fromLocal8Bit(zip_strerror(a.za))));
        }
        if (zip_set_file_compression(a.za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9) < 0)
            throw BackupError(QStringLiteral("A tömörítés nem állítható be. (%1)")
                                  .arg(QString::fromLocal8Bit(zip_strerror(a.za))));
    }
    ProgressState state{&options, progressOffset, 1 - progressOffset};
    zip_register_progress_callback_with_state(a.za, 0.005, onProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(a.za, onCancel, nullptr, &state);
    if (cancelled(options))
        throw BackupError(QStringLiteral("A mentés megszakítva."));
    if (zip_close(a.za) < 0) {
        const QString msg = cancelled(options) ? QStringLiteral("A mentés megszakítva.")
                                               : zipWriteFailure(zip_get_error(a.za), targetFolder);
        throw BackupError(msg);
    }
    a.za = nullptr;
    // The finished archive takes the place of an older one of the same name in one step.
    if (std::rename(QFile::encodeName(unfinished).constData(), QFile::encodeName(archivePath).constData()) !=
        0)
        throw BackupError(QStringLiteral("Az elkészült archívum nem tehető a helyére: %1 (%2)")
                              .arg(native(archivePath), QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

QString BackupStagingFolder(const QString& archivePath)
{
    const QFileInfo fi(archivePath);
    return QDir(fi.absolutePath()).filePath(fi.fileName() + StagingSuffix);
}

namespace {

// The folder the archive goes in, made when missing. A folder's name for the archive is refused.
QString archiveFolder(const QString& archivePath)
{
    const QFileInfo archiveInfo(archivePath);
    if (archiveInfo.isDir())
        throw BackupError(
            QStringLiteral("A(z) %1 egy mappa neve, archívum nem lehet. Kérem, válasszon fájlnevet!")
                .arg(native(archivePath)));
    const QString targetFolder = archiveInfo.absolutePath();
    if (!QFileInfo(targetFolder).isDir() && !QDir().mkpath(targetFolder))
        throw BackupError(
            QStringLiteral("Az archívum mappája nem hozható létre: %1").arg(native(targetFolder)));
    return targetFolder;
}

} // namespace

BackupResult WriteBackupArchive(const QString& databaseFolder, const QString& archivePath,
                                const BackupOptions& options)
{
    const QFileInfo folderInfo(databaseFolder);
    if (!folderInfo.isDir())
        throw BackupError(QStringLiteral("Nem létező adatbázis mappa: %1").arg(native(databaseFolder)));
    const QDir base(folderInfo.absoluteFilePath());
    // Nothing is created for a folder that holds no catalogue.
    struct stat catalogueStat
    {
    };
    const QString catalogue = base.filePath(catalogueFileName());
    if (::stat(QFile::encodeName(catalogue).constData(), &catalogueStat) != 0 ||
        !S_ISREG(catalogueStat.st_mode))
        throw BackupError(
            QStringLiteral("A mappa nem tartalmaz katalógust: %1").arg(native(base.absolutePath())));
    try {
        CheckOutputPath(archivePath, base.absolutePath());
    } catch (const StoreError& e) {
        throw BackupError(e.message());
    }
    const QString targetFolder = archiveFolder(archivePath);
    const QString archiveKey = samePathKey(archivePath);

    Staging staging(archivePath);
    staging.open();

    // The files, in a stable order, before anything is written.
    QStringList files, leftOut;
    collectFiles(base, base.absolutePath(), files, leftOut);
    files.removeIf([&](const QString& rel) {
        const QFileInfo fi(base.filePath(rel));
        // Never the archive itself; never a journal, which beside the snapshot would spoil it.
        return samePathKey(fi.absoluteFilePath()) == archiveKey ||
               (fi.absoluteDir() == base && IsCatalogueSideFile(fi.fileName()));
    });
    if (!files.contains(catalogueFileName()))
        files << catalogueFileName(); // a link to the catalogue: its snapshot goes in all the same
    files.sort();
    // An unreadable file fails the backup by name, before the long part begins.
    for (const QString& rel : std::as_const(files)) {
        if (rel == catalogueFileName())
            continue;
        QFile f(base.filePath(rel));
        if (!f.open(QIODevice::ReadOnly))
            throw BackupError(QStringLiteral("A(z) %1 fájl nem olvasható. (%2)")
                                  .arg(native(base.filePath(rel)), f.errorString()));
    }

    // The catalogue as one consistent state, taken while other programs may write.
    const QString snapshot = staging.filePath(catalogueFileName());
    try {
        SnapshotCatalogue(base.absolutePath(), snapshot, options.busyWaitMs, options.cancel);
    } catch (const StoreError& e) {
        // The user chose the archive's folder: a message names that one, not the staging.
        QString message = e.message();
        message.replace(native(staging.path()), native(targetFolder));
        throw BackupError(message);
    }
    leftOut.removeIf(
        [](const QString& entry) { return entry.startsWith(catalogueFileName() + QStringLiteral(" (")); });

    QList<QPair<QString, QString>> entries;
    for (const QString& rel : std::as_const(files))
        entries.append({rel, rel == catalogueFileName() ? snapshot : base.filePath(rel)});
    writeArchive(staging, entries, archivePath, options);
    BackupResult r;
    r.files = int(files.size());
    r.bytes = QFileInfo(archivePath).size();
    r.leftOut = leftOut;
    return r;
}

BackupResult WriteServerBackupArchive(const QString& address, const QString& archivePath,
                                      const BackupOptions& options)
{
    const QString targetFolder = archiveFolder(archivePath);

    Staging staging(archivePath);
    staging.open();
    // The server's catalogue as a folder catalogue inside the staging folder.
    const QString folder = staging.filePath(QStringLiteral("katalogus"));
    // Reading the server is the first half of the work, packing the second.
    const double tables = double(catalogueSchema().size());
    int copied = 0;
    try {
        copyCatalogue(address, folder, [&](const QString&, qint64) {
            if (options.progress)
                options.progress(0.5 * ++copied / tables);
            if (cancelled(options))
                throw StoreError(QStringLiteral("A mentés megszakítva."));
        });
    } catch (const StoreError& e) {
        QString message = e.message();
        message.replace(native(folder), native(targetFolder));
        throw BackupError(message);
    }
    const QString catalogue = QDir(folder).filePath(catalogueFileName());
    writeArchive(staging, {{catalogueFileName(), catalogue}}, archivePath, options, 0.5);
    BackupResult r;
    r.files = 1;
    r.bytes = QFileInfo(archivePath).size();
    return r;
}

} // namespace tekavo
