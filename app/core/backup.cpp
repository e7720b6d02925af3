/*
 * Packs a database folder into one zip file. WriteBackupArchive refuses a target that would hit
 * the catalogue, lists the folder's files, has SnapshotCatalogue put a consistent copy of the
 * catalogue into a scratch folder, and queues the list in libzip; zip_close then does the reading,
 * compressing and writing. Its failures leave as BackupError, with the Archive guard dropping the
 * unfinished zip on the way out. The default folder and dated name of an archive are built here
 * too.
 */
#include "backup.h"

#include "basicservices.h"
#include "schema.h"
#include "snapshot.h"
#include "storeerror.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

namespace tekavo {

QString BackupFolder()
{
    return QDir(SettingsFolder).filePath(QStringLiteral("Archiv"));
}

// 5 March 2024 gives "20240305.zip": names sort by date, and a second proposal on the same day is
// the same path.
QString ProposedArchiveName(const QDate& today)
{
    return QDir(BackupFolder()).filePath(today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip"));
}

namespace {

// Owns the zip handle until zip_close succeeds. A throw before that ends in zip_discard, which
// frees the handle and leaves the target as it was.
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

// Makes two spellings of one file comparable, links resolved. canonicalFilePath is empty for a
// file that does not exist, as a new archive does not yet, so the cleaned absolute path stands in.
QString samePathKey(const QString& path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

struct ProgressState
{
    const BackupOptions* options;
};

void onProgress(zip_t*, double share, void* state)
{
    const auto* s = static_cast<ProgressState*>(state);
    if (s->options->progress)
        s->options->progress(share);
}

// A nonzero return makes zip_close give up; without a cancel flag in the options the answer stays
// 0.
int onCancel(zip_t*, void* state)
{
    const auto* s = static_cast<ProgressState*>(state);
    return s->options->cancel && s->options->cancel->load() ? 1 : 0;
}

} // namespace

BackupResult WriteBackupArchive(const QString& databaseFolder, const QString& archivePath,
                                const BackupOptions& options)
{
    const QFileInfo folderInfo(databaseFolder);
    if (!folderInfo.isDir())
        throw BackupError(
            QStringLiteral("Nem létező adatbázis mappa: %1").arg(QDir::toNativeSeparators(databaseFolder)));
    const QDir base(folderInfo.absoluteFilePath());
    const QString archiveKey = samePathKey(archivePath);
    const QString catalogueKey = samePathKey(base.filePath(catalogueFileName()));
    // Side files count only directly in the database folder; the same name in a subfolder is an
    // ordinary file, here and in the listing below.
    if (archiveKey == catalogueKey || (QFileInfo(archivePath).absoluteDir() == base &&
                                       IsCatalogueSideFile(QFileInfo(archivePath).fileName())))
        throw BackupError(QStringLiteral("Az archívum nem írhatja felül a katalógus fájlját."));

    // The files, in a stable order, before anything is written.
    QStringList files;
    // Hidden and system files are taken too. Directories are not listed, so an empty one leaves no
    // entry.
    QDirIterator it(base.absolutePath(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = base.relativeFilePath(path);
        if (samePathKey(path) == archiveKey)
            continue; // never the archive itself
        if (fi.absoluteDir() == base && IsCatalogueSideFile(fi.fileName()))
            continue; // a journal beside the snapshot would spoil it
        files << rel;
    }
    files.sort();

    // The catalogue as one consistent state, taken while other programs may write.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw BackupError(QStringLiteral("Nem hozható létre átmeneti mappa: %1").arg(scratch.errorString()));
    QString snapshot;
    // A folder without a catalogue is still archived; snapshot then stays empty.
    if (files.contains(catalogueFileName())) {
        snapshot = scratch.filePath(catalogueFileName());
        try {
            SnapshotCatalogue(base.absolutePath(), snapshot, options.busyWaitMs, options.cancel);
        } catch (const StoreError& e) {
            throw BackupError(e.message());
        }
    }

    int err = 0;
    Archive a;
    const QByteArray target = QFile::encodeName(archivePath);
    // ZIP_TRUNCATE ignores what an existing archive holds, but the old file stays on disk until
    // zip_close replaces it.
    a.za = zip_open(target.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!a.za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString msg = zipErrorText(&ze);
        zip_error_fini(&ze);
        throw BackupError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(archivePath), msg));
    }
    for (const QString& rel : std::as_const(files)) {
        // The catalogue's bytes come from the snapshot, while its entry keeps the name rel.
        const QString source =
            rel == catalogueFileName() && !snapshot.isEmpty() ? snapshot : base.filePath(rel);
        const QByteArray sourcePath = QFile::encodeName(source);
        zip_error_t ze;
        zip_error_init(&ze);
        // Start 0 and length -1 mean the whole file. The data is read during zip_close, so scratch
        // must outlive that call.
        zip_source_t* src = zip_source_file_create(sourcePath.constData(), 0, -1, &ze);
        if (!src) {
            const QString msg = zipErrorText(&ze);
            zip_error_fini(&ze);
            throw BackupError(
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(base.filePath(rel)), msg));
        }
        zip_error_fini(&ze);
        const QByteArray name = rel.toUtf8();
        // From a successful add on, the archive owns src; after a failed one it is still ours and
        // must be freed.
        const zip_int64_t idx =
            zip_file_add(a.za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            throw BackupError(QStringLiteral("%1: %2").arg(rel, QString::fromLocal8Bit(zip_strerror(a.za))));
        }
        if (zip_set_file_compression(a.za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9) < 0)
            throw BackupError(QString::fromLocal8Bit(zip_strerror(a.za)));
    }
    // libzip keeps this address for its callbacks, so state has to live until zip_close returns.
    ProgressState state{&options};
    // The step of 0.005 limits the reports to about one per half percent.
    zip_register_progress_callback_with_state(a.za, 0.005, onProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(a.za, onCancel, nullptr, &state);
    if (options.cancel && options.cancel->load())
        throw BackupError(QStringLiteral("A mentés megszakítva."));
    // libzip writes into a temporary file beside the target and renames it only when complete.
    if (zip_close(a.za) < 0) {
        const QString msg = options.cancel && options.cancel->load()
                                ? QStringLiteral("A mentés megszakítva.")
                                : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(archivePath),
                                                               QString::fromLocal8Bit(zip_strerror(a.za)));
        throw BackupError(msg);
    }
    // The successful zip_close has freed the handle; left set, it would be discarded a second time
    // by the destructor.
    a.za = nullptr;
    BackupResult r;
    r.files = int(files.size());
    r.bytes = QFileInfo(archivePath).size();
    return r;
}

} // namespace tekavo
