#include "store/contentversion.h"

#include "store/store.h"

#include <QDateTime>
#include <QFileInfo>

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uversion.h>

namespace tekavo {

QByteArray catalogueContentVersion(Store& store)
{
    sqlite3* db = store.handle();
    if (!db || store.inTransaction())
        return {};
    {
        // The rollback journal writes the count of changes into the header at every commit.
        Statement mode(store, QStringLiteral("PRAGMA journal_mode"));
        const QString m = mode.step() ? mode.value(0).toString().toLower() : QString();
        if (m != QLatin1String("delete") && m != QLatin1String("truncate") && m != QLatin1String("persist"))
            return {};
    }
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return {};
    QByteArray version(100, '\0');
    bool read = false;
    Statement(store, QStringLiteral("BEGIN")).step();
    try {
        // The first read takes the shared lock, which the transaction holds until its end:
        // no one writes the file meanwhile. The header is read through SQLite's own file
        // (closing another descriptor of it would drop SQLite's locks).
        Statement(store, QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).step();
        read = file->pMethods->xRead(file, version.data(), 100, 0) == SQLITE_OK;
        const QFileInfo info(store.databaseFile());
        version += QByteArray::number(info.size()) + ' ' +
                   QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
                   QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch()) + ' ' +
                   info.canonicalFilePath().toUtf8();
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return read ? version : QByteArray();
}

QByteArray textRulesVersion()
{
    UVersionInfo v{};
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_getVersion(v);
    u_versionToString(v, text);
    QByteArray out(text);
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open("hu", &status);
    if (U_SUCCESS(status)) {
        ucol_getVersion(coll, v);
        u_versionToString(v, text);
        out += '/';
        out += text;
    }
    if (coll)
        ucol_close(coll);
    return out;
}

} // namespace tekavo
