#include "store/store.h"

#include "store/dialect.h"
#include "store/hungarian_sql.h"
#include "store/outputguard.h"
#include "store/serveraddress.h"
#include "store/serverstatement.h"
#include "store/serverstore.h"
#include "store/sqltokens.h"
#include "store/sqlvalue.h"
#include "store/storeerror.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <memory>
#include <utility>
#include <tuple>

namespace tekavo {

namespace {

StoreError::Kind kindOf(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreError::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreError::Corrupt;
    case SQLITE_READONLY:
        return StoreError::ReadOnly;
    default:
        return StoreError::General;
    }
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Reads, and only reads, whether the file is a catalogue: an SQLite database
// with the item table and the type table. Nothing is written, no journal mode
// is changed and no side file is made, so that another program's database is
// refused exactly as it was found. Throws StoreError when it is not a catalogue.
void inspectCatalogueFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("A katalógus fájlja nem olvasható (nincs hozzá olvasási jog?): %1")
                             .arg(nativePath(file)));
    const QByteArray head = f.read(100);
    const qint64 size = f.size();
    f.close();
    if (size == 0)
        throw StoreError(
            QStringLiteral("A katalógus sérült: a fájlja üres (0 bájt): %1").arg(nativePath(file)),
            StoreError::Corrupt);
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        throw StoreError(QStringLiteral("A katalógus sérült: a fájlja nem olvasható adatbázisként: %1")
                             .arg(nativePath(file)),
                         StoreError::Corrupt);
    // A file in WAL mode is read as it lies on disk ("immutable"): no -wal or -shm
    // file is made beside it. The catalogue's own files never use WAL.
    const bool wal = head.at(18) == 2 || head.at(19) == 2;
    auto read = [&](bool readOnly, QSet<QString>* found) {
        QByteArray uri = "file:" + QUrl::toPercentEncoding(file, "/");
        if (readOnly)
            uri += wal ? "?mode=ro&immutable=1" : "?mode=ro";
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(uri.constData(), &db,
                                 (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI,
                                 nullptr);
        sqlite3_stmt* st = nullptr;
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            rc = sqlite3_prepare_v2(db,
                                    "SELECT lower(m.name) || '.' || lower(p.name) FROM sqlite_master m, "
                                    "pragma_table_info(m.name) p WHERE m.type = 'table' AND lower(m.name) IN "
                                    "('konyv', 'tipus')",
                                    -1, &st, nullptr);
            if (rc == SQLITE_OK) {
                while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                    found->insert(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
                if (rc == SQLITE_DONE)
                    rc = SQLITE_OK;
            }
        }
        const int ext = db ? sqlite3_extended_errcode(db) : rc;
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return std::make_tuple(rc, ext, msg);
    };
    QSet<QString> found;
    auto [rc, ext, msg] = read(true, &found);
    if (ext == SQLITE_READONLY_ROLLBACK || ext == SQLITE_READONLY_RECOVERY) {
        // A write was cut off (a crash, a power cut): SQLite has to put the file
        // back as it was before that write, as any program opening it would.
        found.clear();
        std::tie(rc, ext, msg) = read(false, &found);
    }
    if (rc != SQLITE_OK) {
        const StoreError::Kind kind = kindOf(ext);
        if (kind == StoreError::Corrupt)
            throw StoreError(
                QStringLiteral("A katalógus sérült, nem olvasható: %1\n%2").arg(nativePath(file), msg), kind);
        throw StoreError(msg, kind);
    }
    static const char* const required[] = {"konyv.az", "konyv.tipus", "konyv.cim", "tipus.tipus",
                                           "tipus.tipus_nev"};
    for (const char* r : required)
        if (!found.contains(QLatin1String(r)))
            throw StoreError(QStringLiteral("A(z) %1 fájl nem Tov Tekavo katalógus, hanem egy másik program "
                                            "adatbázisa. A program nem nyitja meg, és nem változtat rajta.")
                                 .arg(nativePath(file)),
                             StoreError::Foreign);
}

QString nowConnectionName()
{
    return QStringLiteral("tekavo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

void throwSqliteError(sqlite3* db, int rc, const QString& context)
{
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (!context.isEmpty())
        msg += QStringLiteral("\n") + context;
    throw StoreError(msg, kindOf(db ? sqlite3_extended_errcode(db) : rc));
}

QVariant toStorage(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().date().toString(Qt::ISODate);
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

// ---------------------------------------------------------------- Store

Store::Store(const QString& databaseName)
    : m_databaseName(databaseName), m_connectionName(nowConnectionName())
{
}

Store::~Store()
{
    close();
}

namespace {

// The names a catalogue is built under before it takes its own.
const char* const BuildSuffixes[] = {".new", ".import"};

// Whether another process holds a lock on the file: SQLite locks the file it writes
// for as long as it writes, and the lock vanishes with a process that was killed.
// Not for a file this process has open through SQLite: closing the descriptor opened
// here would drop SQLite's own locks on it (POSIX locks belong to the process).
bool lockedElsewhere(const QString& file)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lk = {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 0; // the whole file, SQLite's lock bytes included
    const bool held = ::fcntl(fd, F_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
    ::close(fd);
    return held;
#else
    Q_UNUSED(file);
    return false;
#endif
}

} // namespace

bool Store::isLeftoverName(const QString& fileName)
{
    for (const char* suffix : BuildSuffixes) {
        const QString base = catalogueFileName() + QLatin1String(suffix);
        if (fileName == base || fileName == base + QStringLiteral("-journal"))
            return true;
    }
    return false;
}

bool Store::removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    bool free = true;
    for (const char* suffix : BuildSuffixes) {
        const QString base = dir.filePath(catalogueFileName() + QLatin1String(suffix));
        const QString journal = base + QStringLiteral("-journal");
        if (!QFileInfo::exists(base) && !QFileInfo::exists(journal))
            continue;
        if (QFileInfo::exists(base) && lockedElsewhere(base)) {
            free = false;
            continue;
        }
        // The file first: a journal without its file is nothing to roll back.
        QFile::remove(base);
        QFile::remove(journal);
    }
    return free;
}

QStringList makeFolders(const QString& folder)
{
    QStringList created;
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        created.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    if (!QDir().mkpath(folder)) {
        removeCreatedFolders(created);
        throw StoreError(
            QStringLiteral("A mappa nem hozható létre: %1").arg(QDir::toNativeSeparators(folder)));
    }
    return created;
}

void removeCreatedFolders(const QStringList& created)
{
    for (auto it = created.crbegin(); it != created.crend(); ++it)
        QDir().rmdir(*it); // only an empty folder goes
}

Store::FolderState Store::folderState(const QString& folder)
{
    QFileInfo fi(folder);
    if (!fi.exists())
        return FolderState::Missing;
    if (!fi.isDir())
        return FolderState::Foreign;
    removeLeftovers(folder);
    QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(catalogueFileName())))
        return FolderState::Catalogue;
    QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // One that is being built right now does not make the folder another program's.
    entries.removeIf([](const QString& e) { return isLeftoverName(e); });
    return entries.isEmpty() ? FolderState::Empty : FolderState::Foreign;
}

void Store::createCatalogue(const QString& folder)
{
    const FolderState state = folderState(folder);
    if (state == FolderState::Catalogue)
        throw StoreError(
            QStringLiteral("A mappában már van katalógus: %1").arg(QDir::toNativeSeparators(folder)));
    if (state == FolderState::Foreign)
        throw StoreError(QStringLiteral("A mappa nem üres, és nem tartalmaz katalógust: %1")
                             .arg(QDir::toNativeSeparators(folder)));
    if (!removeLeftovers(folder))
        throw StoreError(QStringLiteral("Egy másik program éppen most hoz létre katalógust ebben a mappában: "
                                        "%1\nVárjon egy kicsit, majd próbálja újra.")
                             .arg(QDir::toNativeSeparators(folder)),
                         StoreError::Busy);
    const QStringList created = makeFolders(folder);

    // Build into a temporary file and move it into place, so that a failure
    // never leaves a half-made catalogue behind.
    const QString tmpName = QDir(folder).filePath(catalogueFileName() + QStringLiteral(".new"));
    try {
        {
            Store s(QStringLiteral("create"));
            s.buildNew(tmpName);
            try {
                static const char* kinds[] = {"Könyv", "Zene", "Film", "Szoftver", "Kotta"};
                for (int k = 0; k < 5; ++k)
                    s.exec(QStringLiteral("INSERT INTO altipus VALUES (%1, '%2');")
                               .arg(k + 1)
                               .arg(QString::fromUtf8(kinds[k])));
                static const char* types[] = {"Könyv",     "CD-program",  "CD-zene", "CD-video", "Bakelit",
                                              "VHS-video", "Hangkazetta", "DVD",     "Kotta"};
                static const int typeKind[] = {1, 4, 2, 3, 2, 3, 2, 3, 5};
                for (int t = 0; t < 9; ++t)
                    s.exec(
                        QStringLiteral("INSERT INTO tipus (tipus, tipus_nev, altipus) VALUES (%1, '%2', %3);")
                            .arg(t + 1)
                            .arg(QString::fromUtf8(types[t]))
                            .arg(typeKind[t]));
                s.exec(
                    QStringLiteral("INSERT INTO beallit (leltszam, leltszammaszk) VALUES (0, '0000000');"));
                s.exec(QStringLiteral("COMMIT"));
            } catch (...) {
                s.close();
                throw;
            }
            s.close();
        }
        if (!QFile::rename(tmpName, QDir(folder).filePath(catalogueFileName())))
            throw StoreError(QStringLiteral("A katalógus fájl nem hozható létre a mappában: %1")
                                 .arg(QDir::toNativeSeparators(folder)));
    } catch (...) {
        QFile::remove(tmpName);
        QFile::remove(tmpName + QStringLiteral("-journal"));
        removeCreatedFolders(created);
        throw;
    }
}

void Store::buildNew(const QString& file)
{
    close();
    m_folder = QFileInfo(file).absolutePath();
    m_file = file;
    const QByteArray path = QFile::encodeName(file);
    int rc =
        sqlite3_open_v2(path.constData(), &m_handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (rc != SQLITE_OK)
            throwSqliteError(m_handle, rc);
        registerHungarianSql(m_handle);
        // Locked from the start: another program sees that it is being built.
        exec(QStringLiteral("BEGIN EXCLUSIVE"));
        for (const TableDef& t : catalogueSchema()) {
            exec(createTableStatement(t));
            for (const IndexDef& i : t.indexes)
                exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                         .arg(physicalIndexName(t.name, i.name), t.name, i.field));
        }
        ensureViewIndexes(); // born with the store's own indexes
    } catch (...) {
        close();
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-journal"));
        throw;
    }
}

void Store::open(const QString& folder)
{
    close();
    if (isServerAddress(folder)) {
        openServer(folder);
        return;
    }
    QFileInfo fi(folder);
    if (!fi.isDir())
        throw StoreError(
            QStringLiteral("Nem létező adatbázis mappa: %1").arg(QDir::toNativeSeparators(folder)),
            StoreError::NotFound);
    if (!fi.isReadable() || !fi.isExecutable())
        throw StoreError(QStringLiteral("Az adatbázis mappa nem olvasható (nincs hozzá jogosultság): %1")
                             .arg(QDir::toNativeSeparators(folder)));
    const QString file = QDir(folder).filePath(catalogueFileName());
    if (!QFileInfo::exists(file))
        throw StoreError(
            QStringLiteral("A mappa nem tartalmaz katalógust: %1").arg(QDir::toNativeSeparators(folder)),
            StoreError::NotFound);
    openFile(file);
    m_folder = QDir::cleanPath(folder);
    m_file.clear();
}

void Store::openFile(const QString& file)
{
    close();
    if (!QFileInfo::exists(file))
        throw StoreError(
            QStringLiteral("A katalógus fájlja nem található: %1").arg(QDir::toNativeSeparators(file)),
            StoreError::NotFound);
    // Nothing is written before the file is known to be a catalogue.
    inspectCatalogueFile(file);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QString error;
        if (db.open()) {
            const QVariant h = db.driver()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                m_handle = *static_cast<sqlite3* const*>(h.data());
            else
                error = QStringLiteral("Az SQLite kapcsolat nem érhető el.");
        } else {
            error = db.lastError().text();
        }
        if (!error.isEmpty()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw StoreError(error);
        }
    }
    m_folder = QFileInfo(file).absolutePath();
    m_file = file;
    RegisterOpenCatalogue(this, m_folder);
    registerHungarianSql(m_handle);
    sqlite3_busy_timeout(m_handle, 5000);
    sqlite3_set_authorizer(m_handle, &Store::authorize, this);
    try {
        restoreRollbackJournal();
        Statement q(*this, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        q.step(); // a damaged file fails here
    } catch (...) {
        close();
        throw;
    }
}

int Store::authorize(void* store, int action, const char* a1, const char* a2, const char*, const char*)
{
    // Asking the mode is fine, and so is naming the mode the catalogue keeps.
    if (action != SQLITE_PRAGMA || !a1 || !a2 || sqlite3_stricmp(a1, "journal_mode") != 0 ||
        sqlite3_stricmp(a2, "delete") == 0)
        return SQLITE_OK;
    static_cast<Store*>(store)->m_refusal =
        QStringLiteral("A katalógus naplózási módja (journal_mode) nem változtatható meg: a katalógus "
                       "visszagörgető naplót használ, hogy több gép közös mappájában is biztonságos "
                       "maradjon. Az utasítás nem futott le.");
    return SQLITE_DENY;
}

void Store::restoreRollbackJournal()
{
    // Rollback journal, never WAL: WAL does not work in a folder shared over the network.
    // Asked first, so that a catalogue already in that mode is not written to.
    auto mode = [this] {
        Statement m(*this, QStringLiteral("PRAGMA journal_mode"));
        m.step();
        return m.value(0).toString();
    };
    if (mode().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
        return;
    // The change needs the file to itself and a writable folder. While another program
    // has it open in WAL mode (SQLite says "locked" at once), or where it cannot be
    // written, the catalogue is used as it is: the next open tries again.
    try {
        Statement j(*this, QStringLiteral("PRAGMA journal_mode=DELETE"));
        j.step();
    } catch (const StoreError& e) {
        if (e.kind() != StoreError::Busy && e.kind() != StoreError::ReadOnly)
            throw;
    }
}

void Store::ensureViewIndexes()
{
    // A server plans its own reads; the catalogue's indexes serve it there.
    if (m_server)
        return;
    // Covering indexes for the views' default orders (the field, then the item key),
    // so that their key lists are read in order without touching the rows. They are
    // the store's own, not part of the catalogue's index set; a catalogue that cannot
    // take them (read-only, busy, older fields) simply works without. Each replaces
    // the index of an earlier version named beside it, which ordered by the field alone.
    static const char* const indexes[][3] = {
        {"tk_tipus_sorszam_az", "tipus, sorszam, az", "tk_tipus_sorszam"},
        {"tk_szerzo_az_tipus", "szerzo, az, tipus", "tk_szerzo_tipus"}};
    try {
        const QStringList names = fieldNames(QStringLiteral("konyv"));
        auto has = [&](const char* f) { return names.contains(QString::fromLatin1(f), Qt::CaseInsensitive); };
        QSet<QString> present;
        {
            Statement q(*this, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'"));
            while (q.step())
                present.insert(q.value(0).toString());
        }
        for (const auto& idx : indexes) {
            // Only a missing index is written: a catalogue that has them is only read.
            if (present.contains(QStringLiteral("konyv_") + QString::fromLatin1(idx[0])))
                continue;
            bool ok = true;
            for (const QString& f : QString::fromLatin1(idx[1]).split(QStringLiteral(", ")))
                ok = ok && has(f.toLatin1().constData());
            if (!ok)
                continue;
            exec(QStringLiteral("CREATE INDEX IF NOT EXISTS konyv_%1 ON konyv (%2)")
                     .arg(QString::fromLatin1(idx[0]), QString::fromLatin1(idx[1])));
            if (present.contains(QStringLiteral("konyv_") + QString::fromLatin1(idx[2])))
                exec(QStringLiteral("DROP INDEX IF EXISTS konyv_%1").arg(QString::fromLatin1(idx[2])));
        }
    } catch (const StoreError&) {
    }
}

void Store::finalizeStatements()
{
    const auto live = std::exchange(m_statements, {});
    for (Statement* s : live)
        s->detach();
}

void Store::close()
{
    UnregisterOpenCatalogue(this);
    // SQLite closes no connection that still has statements; the driver would leave it
    // open, with its file, its locks and its collator.
    finalizeStatements();
    if (m_server) {
        m_server.reset();
        m_address.clear();
        m_serverSchema = {};
    }
    if (m_handle || QSqlDatabase::contains(m_connectionName)) {
        if (QSqlDatabase::contains(m_connectionName)) {
            {
                QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(m_connectionName);
        } else if (m_handle) {
            sqlite3_close_v2(m_handle);
        }
        m_handle = nullptr;
    }
}

bool Store::isOpen() const
{
    return m_handle != nullptr || (m_server && m_server->isOpen());
}

QString Store::databaseFile() const
{
    if (m_server)
        return QString();
    if (!m_file.isEmpty())
        return m_file;
    return QDir(m_folder).filePath(catalogueFileName());
}

QSqlDatabase Store::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void Store::setBusyTimeout(int ms)
{
    if (m_server) {
        // On a server a read never waits for another program's writes (each reads the
        // rows as last committed), so "do not wait" needs nothing; a read held up by a
        // change of the tables' shape is bounded by the wait set for writes. A longer or
        // shorter wait for writes goes to the server only when it is a new one: windows
        // switch between the two around every read.
        if (ms > 0 && ms != m_server->lockTimeout())
            m_server->setLockTimeout(ms);
        return;
    }
    if (m_handle)
        sqlite3_busy_timeout(m_handle, ms);
}

int Store::exec(const QString& sql, const QVariantMap& params)
{
    if (!isOpen())
        throw StoreError(QStringLiteral("Az adatbázis nincs megnyitva."));
    const QStringList statements = splitStatements(sql);
    const bool script = statements.size() > 1;
    auto refuseRows = [&](int i, bool before) {
        throw StoreError(
            QStringLiteral("A(z) %1. utasítás sorokat ad vissza, ezek több utasítás között nem jeleníthetők "
                           "meg; külön utasításként futtassa. %2\n%3")
                .arg(i + 1)
                .arg(before ? QStringLiteral("Egyik utasítás sem futott le.")
                            : QStringLiteral("Az előtte álló utasítások lefutottak."))
                .arg(statements.at(i).trimmed()));
    };
    if (script) {
        // Refuse before anything runs whatever can be recognised now; a statement
        // that names what an earlier one creates is checked when it is reached.
        for (int i = 0; i < statements.size(); ++i) {
            std::unique_ptr<Statement> st;
            bool rows = false;
            try {
                st = std::make_unique<Statement>(*this, translateSql(statements.at(i)));
                // A server learns it only now, by looking at the statement; inside a
                // transaction a look that fails would end the transaction there, so the
                // statement is looked at when it is reached instead.
                if (m_server && m_server->inTransaction())
                    continue;
                rows = st->columnCount() > 0;
            } catch (const StoreError&) {
                if (!m_refusal.isEmpty())
                    throw; // never allowed, whatever runs before it
                continue;
            }
            if (rows)
                refuseRows(i, true);
        }
    }
    int changes = 0;
    for (int i = 0; i < statements.size(); ++i) {
        Statement st(*this, translateSql(statements.at(i)));
        if (st.isEmpty())
            continue;
        if (script && st.columnCount() > 0)
            refuseRows(i, false);
        st.bind(params);
        if (m_server) {
            while (st.step()) {
            }
            changes += int(st.changes());
            continue;
        }
        const qint64 before = sqlite3_total_changes64(m_handle);
        while (st.step()) {
        }
        // sqlite3_changes() keeps the count of the last INSERT, UPDATE or DELETE:
        // only a statement that changed rows adds it.
        if (sqlite3_total_changes64(m_handle) != before)
            changes += sqlite3_changes(m_handle);
    }
    return changes;
}

bool Store::returnsRows(const QString& statement)
{
    return Statement(*this, translateSql(statement)).columnCount() > 0;
}

qint64 Store::changeStamp()
{
    if (m_server)
        return serverChangeStamp();
    Statement q(*this, QStringLiteral("PRAGMA data_version"));
    q.step();
    return (q.int64(0) << 32) ^ sqlite3_total_changes64(m_handle);
}

void Store::execScript(const QString& script)
{
    exec(script);
}

QStringList Store::tables()
{
    if (m_server)
        return serverSchema().tables;
    QStringList out;
    Statement q(
        *this,
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (q.step())
        out << q.value(0).toString();
    return out;
}

QString Store::resolveTable(const QString& name)
{
    QString n = name.trimmed();
    if (n.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        n.chop(3);
    const QStringList all = tables();
    for (const QString& t : all)
        if (t.compare(n, Qt::CaseInsensitive) == 0)
            return t;
    return QString();
}

QList<FieldDef> Store::fields(const QString& tableName)
{
    const QString table = resolveTable(tableName);
    if (table.isEmpty())
        throw StoreError(QStringLiteral("Nem létező tábla: %1").arg(tableName), StoreError::NotFound);
    if (m_server)
        return serverFields(table);
    bool autoIncTable = false;
    {
        Statement m(*this, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?1"));
        m.bind(1, table);
        if (m.step())
            autoIncTable =
                m.value(0).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    }
    QList<FieldDef> out;
    Statement q(*this, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid"));
    q.bind(1, table);
    while (q.step()) {
        FieldDef f = parseDeclaredType(q.value(0).toString(), q.value(1).toString());
        if (autoIncTable && q.value(2).toInt() > 0 &&
            q.value(1).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            f.type = FieldType::AutoInc;
        out << f;
    }
    return out;
}

QStringList Store::fieldNames(const QString& table)
{
    QStringList out;
    for (const FieldDef& f : fields(table))
        out << f.name;
    return out;
}

FieldDef Store::field(const QString& table, const QString& fieldName)
{
    for (const FieldDef& f : fields(table))
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return f;
    throw StoreError(QStringLiteral("Nem létező mező: %1.%2").arg(table, fieldName), StoreError::NotFound);
}

void Store::beginExclusive()
{
    if (m_server) {
        beginServerExclusive();
        return;
    }
    exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

void Store::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Store::rollback()
{
    if (m_server) {
        m_server->rollback();
        return;
    }
    if (inTransaction())
        exec(QStringLiteral("ROLLBACK"));
}

bool Store::inTransaction() const
{
    if (m_server)
        return m_server->inTransaction();
    return m_handle && sqlite3_get_autocommit(m_handle) == 0;
}

QString Store::endUserSql(bool wasInTransaction)
{
    if (wasInTransaction || !inTransaction())
        return QString();
    if (m_server)
        m_server->rollback();
    else
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    return QStringLiteral("Az SQL utasítások nyitva hagytak egy tranzakciót (BEGIN után nem jött COMMIT): "
                          "a tranzakcióban végzett változtatásokat a program visszavonta, nem maradtak meg.");
}

} // namespace tekavo
