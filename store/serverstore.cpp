/*
 * Keeps one libpq connection to a PostgreSQL server and stores the catalogue on it. Ordinary
 * statements first pass checkConnection(), which revives a lost connection and puts its session
 * settings back; they then go to libpq with their values as text, and a failure becomes a
 * StoreError chosen by SQLSTATE. The transaction and COPY methods share that one connection, so a
 * COPY must be ended before another statement is sent. Counters of schema changes and
 * notifications let callers notice that something has changed. The free functions at the end turn
 * table definitions into the server's SQL and add the triggers, row numbers and indexes to tables
 * that already exist.
 */
#include "store/serverstore.h"

#include "store/storeerror.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>

#include <libpq-fe.h>

#include <vector>

namespace tekavo {

namespace {

// The collation of every text field: ICU's Hungarian rules, as the folder catalogue's.
const char* const HungarianCollation = "hu-HU-x-icu";

// The state a COPY leaves the connection in until it is finished or drained.
enum CopyState
{
    NoCopy = 0,
    CopyingIn = 1,
    CopyingOut = 2
};

QString addressText(const ServerAddress& a)
{
    return a.displayText();
}

// What the user is told when the connection cannot be made. libpq's own text (which never
// holds a password) follows for whoever has to look into it.
StoreError connectionFailure(const ServerAddress& a, const QString& detail, bool needsPassword,
                             bool usedPassword)
{
    // With no user given, libpq picks the name itself, so the message can only say "default".
    const QString who = a.user.isEmpty() ? QStringLiteral("(alapértelmezett)") : a.user;
    QString message;
    StoreError::Kind kind = StoreError::General;
    // needsPassword comes from libpq's own state and is tested before any wording. The later
    // branches look for English fragments of the message; a text that matches none of them ends in
    // the general "not reachable" answer, with the detail still appended below.
    if (needsPassword) {
        message =
            QStringLiteral("A kiszolgáló jelszót kér a(z) %1 felhasználótól, de nincs megadva. A jelszót "
                           "a ~/.pgpass fájlba (vagy a pg_service.conf egy szolgáltatásába) kell "
                           "írni: %2")
                .arg(who, addressText(a));
    } else if (detail.contains(QLatin1String("password authentication failed")) || usedPassword) {
        message = QStringLiteral("A kiszolgáló nem fogadta el a bejelentkezést: hibás a(z) %1 felhasználó "
                                 "neve vagy jelszava (a jelszó a ~/.pgpass fájlban van): %2")
                      .arg(who, addressText(a));
    } else if (detail.contains(QLatin1String("database \"")) &&
               detail.contains(QLatin1String("does not exist"))) {
        message = QStringLiteral("Nincs %1 nevű adatbázis a kiszolgálón: %2").arg(a.database, addressText(a));
    } else if (detail.contains(QLatin1String("role \"")) &&
               detail.contains(QLatin1String("does not exist"))) {
        message = QStringLiteral("Nincs %1 nevű felhasználó a kiszolgálón: %2").arg(who, addressText(a));
    } else if (detail.contains(QLatin1String("pg_hba.conf")) ||
               detail.contains(QLatin1String("permission denied"))) {
        message = QStringLiteral("A kiszolgáló nem engedi be a(z) %1 felhasználót a(z) %2 adatbázisba (nincs "
                                 "hozzá joga): %3")
                      .arg(who, a.database, addressText(a));
    } else {
        message = QStringLiteral("Nem érhető el a kiszolgáló: %1\nFut a kiszolgáló, és jó a gép neve, a port "
                                 "és a socket mappa?")
                      .arg(addressText(a));
    }
    if (!detail.isEmpty())
        message += QStringLiteral("\n(") + detail + QLatin1Char(')');
    return StoreError(message, kind);
}

// Gives the text form PostgreSQL's input functions read, so that no parameter type has to be sent
// along. Null values do not come here: ParameterValues sorts them out first.
QByteArray parameterText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "t" : "f";
    case QMetaType::QDate:
        // Year first, as in 2024-03-05, which is read the same way under the datestyle that
        // applySessionSettings() sets.
        return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough to get the same double back: 0.1 goes out as
        // 0.10000000000000001.
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        // The hex form of bytea: the two bytes 01 and AB become \x01ab.
        return "\\x" + v.toByteArray().toHex();
    default:
        return v.toString().toUtf8();
    }
}

// A statement's values as libpq takes them: each as text, NULL as a null pointer.
struct ParameterValues
{
    // Owns the texts that the pointers in values refer to, so this object must live until the
    // libpq call has returned.
    std::vector<QByteArray> held;
    std::vector<const char*> values;
    explicit ParameterValues(const QVariantList& params)
    {
        held.reserve(size_t(params.size())); // so that the pointers into it stay valid
        for (const QVariant& p : params) {
            // A null takes a place in values but none in held. Position i of values therefore
            // stays parameter $i+1, while held may be shorter.
            if (!p.isValid() || p.isNull()) {
                values.push_back(nullptr);
                continue;
            }
            held.push_back(parameterText(p));
            values.push_back(held.back().constData());
        }
    }
};

// Owns one libpq result and clears it on each way out, exceptions included. A null result is fine,
// as PQclear() accepts it; copying is barred because two owners would clear the same result twice.
struct Result
{
    PGresult* r = nullptr;
    explicit Result(PGresult* res) : r(res) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
};

} // namespace

ServerStore::~ServerStore()
{
    close();
}

void ServerStore::open(const ServerAddress& address)
{
    // An object that is already open is closed first, so it holds one connection at most.
    close();
    // k owns the bytes that keys and values point to, so it has to outlive the connect call, and
    // nothing may be appended to it once the pointers are taken.
    QList<QPair<QByteArray, QByteArray>> k = address.connectionKeywords();
    // The server's list of connections (pg_stat_activity) tells the catalogue's programs
    // from other clients by this name: the maintenance counts them.
    k.append({"application_name", connectionApplicationName().toUtf8()});
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : k) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    // libpq finds the end of both arrays by the null pointer.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn)
        throw StoreError(QStringLiteral("Nem sikerült kapcsolatot kezdeni a kiszolgálóval (elfogyott a "
                                        "memória?): %1")
                             .arg(addressText(address)));
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message and both password flags are read before PQfinish(), which frees the
        // connection they belong to.
        const QString detail = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        const bool needsPassword = PQconnectionNeedsPassword(conn) != 0;
        const bool usedPassword = PQconnectionUsedPassword(conn) != 0;
        PQfinish(conn);
        throw connectionFailure(address, detail, needsPassword, usedPassword);
    }
    // The server's notices ("... already exists, skipping") are not the user's business.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // Set before the session settings are sent, since those go through exec(), which refuses to
    // work without m_conn.
    m_conn = conn;
    m_address = address;
    // What an earlier connection was told is forgotten: -1 means no lock timeout was ever set, and
    // with no channels listed applySessionSettings() sends no LISTEN.
    m_lockTimeoutMs = -1;
    m_listening.clear();
    // A connection whose settings failed would give dates and bytes in other forms, so it is
    // closed again and the caller gets the error.
    try {
        applySessionSettings();
    } catch (...) {
        close();
        throw;
    }
}

// May be called repeatedly. The address, lock timeout and channels are left as they were; open()
// replaces them.
void ServerStore::close()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_copyBuffer.clear();
}

QString ServerStore::applicationNamePrefix()
{
    return QStringLiteral("Tov_Tekavo");
}

QString ServerStore::connectionApplicationName()
{
    // The program's own file name after the common prefix ("Tov_Tekavo tekavo",
    // "Tov_Tekavo Tov_Tekavo_Upd"); only ASCII letters, digits and _ - . go to the server.
    QString program = QCoreApplication::instance()
                          ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                          : QString();
    QString clean;
    for (const QChar c : std::as_const(program))
        if (c.unicode() < 128 &&
            (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            clean += c;
    if (clean.isEmpty())
        clean = QStringLiteral("tekavo");
    // The server keeps at most 63 bytes of the name. What is left here is ASCII, so 63 characters
    // are 63 bytes.
    return (applicationNamePrefix() + QLatin1Char(' ') + clean).left(63);
}

// The name must be the bare prefix or the prefix followed by a space, so "Tov_Tekavo x" counts and
// "Tov_Tekavo2" does not. Connections are counted, not programs: one program with two of them
// counts twice.
int ServerStore::otherCatalogueConnections()
{
    // Client connections of the catalogue's programs to this same database, apart from
    // this one. Every role sees the database, the process and the name of every session;
    // the kind of another role's session it does not see (null then).
    return scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND coalesce(backend_type, 'client backend') = 'client backend' AND pid <> "
                                 "pg_backend_pid() AND "
                                 "(application_name = $1 OR starts_with(application_name, $2))"),
                  {applicationNamePrefix(), applicationNamePrefix() + QLatin1Char(' ')})
        .toInt();
}

int ServerStore::backendPid() const
{
    return m_conn ? PQbackendPID(m_conn) : 0;
}

int ServerStore::serverVersion() const
{
    return m_conn ? PQserverVersion(m_conn) : 0;
}

// Tests version, ICU and encoding in that order and returns the text of the first failing one, or
// an empty string when all three are met. The version is libpq's number, major times 10000 plus
// minor: 140011 is below 150000 and is shown as 14.11.
QString serverRequirementsProblem(int serverVersion, bool hasIcu, const QString& encoding)
{
    if (serverVersion < 150000)
        return QStringLiteral("A kiszolgáló túl régi (%1.%2): a katalógushoz legalább 15-ös PostgreSQL kell.")
            .arg(serverVersion / 10000)
            .arg(serverVersion % 10000);
    if (!hasIcu)
        return QStringLiteral(
            "A kiszolgáló ICU nélkül készült: a magyar ábécérend (hu-HU-x-icu rendezés) nem "
            "érhető el rajta, ezért katalógust nem tárolhat.");
    if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Az adatbázis kódolása %1, a katalógushoz UTF8 kódolású adatbázis kell "
                              "(createdb -E UTF8).")
            .arg(encoding);
    return QString();
}

void ServerStore::checkCatalogueServer()
{
    // Must come before serverVersion(), which gives 0 without a connection, and 0 would be
    // reported as a server that is too old.
    checkConnection();
    const int version = serverVersion();
    // The version alone is judged here, with good values passed for the other two. The catalogue
    // queries below are sent only to a server that is new enough.
    QString problem = serverRequirementsProblem(version, true, QStringLiteral("UTF8"));
    if (problem.isEmpty()) {
        const bool icu = scalar(QStringLiteral("SELECT count(*) FROM pg_collation WHERE collprovider = 'i'"))
                             .toLongLong() > 0;
        const QString encoding = scalar(QStringLiteral(
            "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = current_database()"));
        problem = serverRequirementsProblem(version, icu, encoding);
    }
    if (!problem.isEmpty())
        throw StoreError(problem + QStringLiteral("\n") + addressText(m_address));
}

// Has to be done before tables are created, because serverColumnDefinition() names this collation
// without a schema. For the same reason only one visible on the search path counts as found.
void ServerStore::ensureHungarianCollation()
{
    const QString found = scalar(QStringLiteral("SELECT count(*) FROM pg_collation WHERE collname = $1 AND "
                                                "collprovider = 'i' AND pg_collation_is_visible(oid)"),
                                 {QString::fromLatin1(HungarianCollation)});
    if (found.toLongLong() > 0)
        return;
    exec(QStringLiteral("CREATE COLLATION %1 (provider = icu, locale = 'hu-HU')")
             .arg(quoteName(QString::fromLatin1(HungarianCollation))));
}

void ServerStore::checkConnection()
{
    if (!m_conn)
        throw StoreError(QStringLiteral("Nincs kapcsolat a kiszolgálóval."));
    // A connection lost between two statements (the server restarted, the network came
    // back) is made again once, when nothing of a transaction is lost by it: the failed
    // statement was told already, the next one simply runs.
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        PQreset(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw StoreError(QStringLiteral("Megszakadt a kapcsolat a kiszolgálóval, és újra sem sikerült "
                                            "felvenni: %1\n(%2)")
                                 .arg(addressText(m_address), QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        // The new session starts with the server's defaults. exec() calls checkConnection() again
        // from in here, but the status is good by now, so it passes straight through.
        applySessionSettings();
    }
}

void ServerStore::applySessionSettings()
{
    // Dates and bytes in the forms the store reads and writes.
    exec(QStringLiteral("SET datestyle = ISO, YMD"));
    // Bytes come back as \x and hex digits, the form parameterText() sends them in.
    exec(QStringLiteral("SET bytea_output = hex"));
    // Floating-point values are written with enough digits to be read back as the same double.
    exec(QStringLiteral("SET extra_float_digits = 3"));
    // A negative value means setLockTimeout() was never called, and the server's own setting is
    // left alone.
    if (m_lockTimeoutMs >= 0)
        exec(QStringLiteral("SET lock_timeout = %1").arg(m_lockTimeoutMs));
    // A LISTEN belongs to the session that sent it, so after a reconnection each channel has to be
    // asked for again. On a fresh open() the list is empty and the count stays as it is.
    if (!m_listening.isEmpty()) {
        // What was told while the connection was gone is lost: count it as a change.
        ++m_notifications;
        for (const QString& c : std::as_const(m_listening))
            exec(QStringLiteral("LISTEN %1").arg(quoteName(c)));
    }
}

namespace {

// A statement's failure in Hungarian, by its SQLSTATE; the server's own words follow.
[[noreturn]] void throwResultError(PGconn* conn, PGresult* res, const ServerAddress& a)
{
    // res may be null when libpq could not produce a result. The state is then empty, and the text
    // comes from the connection instead. The caller keeps ownership of res and frees it as the
    // exception passes.
    const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
    // The connection is gone (the network, the server's end, an administrator ended it):
    // whatever the transaction had done the server has rolled back.
    if (PQstatus(conn) == CONNECTION_BAD || state.startsWith("08") || state == "57P01" || state == "57P02" ||
        state == "57P03")
        throw StoreError(QStringLiteral("Megszakadt a kapcsolat a kiszolgálóval: %1\n(%2)")
                             .arg(addressText(a), QString::fromUtf8(PQerrorMessage(conn)).trimmed()));
    QString server = QString::fromUtf8(res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    if (server.isEmpty())
        server = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (res)
        if (const char* where = PQresultErrorField(res, PG_DIAG_CONTEXT))
            server += QStringLiteral("; ") + QString::fromUtf8(where);
    const QString who = a.user.isEmpty() ? QStringLiteral("(alapértelmezett)") : a.user;
    QString message;
    StoreError::Kind kind = StoreError::General;
    // The kind lets callers act on the cause without reading the text: ReadOnly for missing rights
    // or a server refusing writes, Busy for locks, General for the rest.
    if (state == "42501") {
        message = QStringLiteral("Nincs joga a(z) %1 felhasználónak ehhez a kiszolgálón (a(z) %2 "
                                 "adatbázisban):")
                      .arg(who, a.database);
        kind = StoreError::ReadOnly;
    } else if (state == "25006") {
        // The server, or this database, takes no writes now (a standby, read-only default).
        message =
            QStringLiteral("A kiszolgáló most csak olvasást enged a(z) %1 adatbázisban:").arg(a.database);
        kind = StoreError::ReadOnly;
    } else if (state == "22001") {
        message = QStringLiteral("Egy érték hosszabb, mint amennyit a mezője befogad:");
    } else if (state == "3D000") {
        message = QStringLiteral("Nincs %1 nevű adatbázis a kiszolgálón:").arg(a.database);
    } else if (state == "53100") {
        message = QStringLiteral("Megtelt a kiszolgáló lemeze:");
    } else if (state == "40P01" || state == "55P03") {
        message = QStringLiteral("A táblákat egy másik program foglalja; próbálja újra később:");
        // Covers a deadlock and a lock not obtained in time; the second is what the limit from
        // setLockTimeout() leads to.
        kind = StoreError::Busy;
    } else if (state == "0A000" && server.contains(QLatin1String("ICU"))) {
        // Version 150000 and UTF8 pass their tests, so the missing ICU is what the function
        // reports, in the same words as checkCatalogueServer().
        message = serverRequirementsProblem(150000, false, QStringLiteral("UTF8"));
    } else {
        message = QStringLiteral("A kiszolgáló hibát jelzett:");
    }
    throw StoreError(message + QLatin1Char('\n') + server, kind);
}

} // namespace

// Runs a statement and returns the number of rows it touched: 3 for "UPDATE 3", 0 for a command
// that reports no count, such as CREATE TABLE. Without values PQexec() is used, which also takes
// several statements in one string; with values the text must be a single statement with $1, $2
// and so on.
qint64 ServerStore::exec(const QString& sql, const QVariantList& params)
{
    checkConnection();
    const QByteArray text = sql.toUtf8();
    const ParameterValues bound(params);
    Result res(params.isEmpty() ? PQexec(m_conn, text.constData())
                                : PQexecParams(m_conn, text.constData(), int(bound.values.size()), nullptr,
                                               bound.values.data(), nullptr, nullptr, 0));
    const ExecStatusType st = res.r ? PQresultStatus(res.r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throwResultError(m_conn, res.r, m_address);
    noteSchemaChange(res.r);
    return QByteArray(PQcmdTuples(res.r)).toLongLong();
}

// Goes by the command tag of a finished command. ROLLBACK counts too, since it may undo schema
// changes made earlier, so the counter can rise though nothing differs. It tells a reader to look
// again, not what has changed.
void ServerStore::noteSchemaChange(pg_result* res)
{
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        return;
    const char* tag = PQcmdStatus(res);
    if (qstrncmp(tag, "CREATE", 6) == 0 || qstrncmp(tag, "ALTER", 5) == 0 || qstrncmp(tag, "DROP", 4) == 0 ||
        qstrncmp(tag, "ROLLBACK", 8) == 0)
        ++m_schemaChanges;
}

// Unlike exec(), hands the result to the caller, who must PQclear() it. A null pointer in values
// is a NULL.
pg_result* ServerStore::run(const QByteArray& sql, const std::vector<const char*>& values)
{
    checkConnection();
    PGresult* res = PQexecParams(m_conn, sql.constData(), int(values.size()), nullptr, values.data(), nullptr,
                                 nullptr, 0);
    // Idle means this statement ended the transaction or none was open, so the savepoint that
    // began one no longer stands for anything. It is done before the error check so that a failing
    // statement clears it as well.
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        m_transactionSavepoint.clear();
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    // A text holding nothing but blanks or comments gives PGRES_EMPTY_QUERY, which is accepted
    // here as a statement that does nothing.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
        // Frees the result while the exception leaves; throwResultError() still reads from it
        // before that.
        Result owned(res);
        throwResultError(m_conn, res, m_address);
    }
    noteSchemaChange(res);
    return res;
}

// Learns a statement's columns without running it: the server parses it as the unnamed statement,
// then describes that. Mistakes in the SQL show at the prepare step. The result has columns but no
// rows, and the caller must clear it.
pg_result* ServerStore::describe(const QByteArray& sql)
{
    checkConnection();
    {
        Result prepared(PQprepare(m_conn, "", sql.constData(), 0, nullptr));
        const ExecStatusType st = prepared.r ? PQresultStatus(prepared.r) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_EMPTY_QUERY)
            throwResultError(m_conn, prepared.r, m_address);
    }
    // Must follow the prepare directly, because the next PQprepare() or PQexecParams() replaces
    // the unnamed statement.
    PGresult* res = PQdescribePrepared(m_conn, "");
    if (!res || PQresultStatus(res) != PGRES_COMMAND_OK) {
        Result owned(res);
        throwResultError(m_conn, res, m_address);
    }
    return res;
}

void ServerStore::listen(const QString& channel)
{
    // The channel is remembered only once the server has accepted it; a repeated call sends LISTEN
    // again but does not list the channel twice.
    exec(QStringLiteral("LISTEN %1").arg(quoteName(channel)));
    if (!m_listening.contains(channel))
        m_listening << channel;
}

// Returns a running total that only grows: callers keep the last number and compare. The
// connection's own notifications are counted too if it listens on the channel. Without a
// connection the last total is returned.
qint64 ServerStore::notificationsSeen()
{
    if (!m_conn)
        return m_notifications;
    // Whatever the server sent meanwhile is read without waiting and without a round trip.
    PQconsumeInput(m_conn);
    while (PGnotify* n = PQnotifies(m_conn)) {
        ++m_notifications;
        PQfreemem(n);
    }
    return m_notifications;
}

void ServerStore::setLockTimeout(int ms)
{
    // The server's 0 is "wait for ever"; a folder's 0 is "do not wait": the shortest wait.
    exec(QStringLiteral("SET lock_timeout = %1").arg(std::max(1, ms)));
    // Stored after the server accepted it, for applySessionSettings() to send again on a new
    // session. A call with 0 stores 1, one with 250 stores 250.
    m_lockTimeoutMs = std::max(1, ms);
}

// For statements that return a row set; a command without one ends in the error branch, even if
// the server carried it out.
QList<QStringList> ServerStore::rows(const QString& sql, const QVariantList& params)
{
    checkConnection();
    const QByteArray text = sql.toUtf8();
    const ParameterValues bound(params);
    Result res(PQexecParams(m_conn, text.constData(), int(bound.values.size()), nullptr, bound.values.data(),
                            nullptr, nullptr, 0));
    if (!res.r || PQresultStatus(res.r) != PGRES_TUPLES_OK)
        throwResultError(m_conn, res.r, m_address);
    QList<QStringList> out;
    const int n = PQntuples(res.r), cols = PQnfields(res.r);
    out.reserve(n);
    for (int r = 0; r < n; ++r) {
        QStringList row;
        // NULL becomes a null QString and an empty text an empty one, so isNull() tells them
        // apart.
        for (int c = 0; c < cols; ++c)
            row << (PQgetisnull(res.r, r, c) ? QString() : QString::fromUtf8(PQgetvalue(res.r, r, c)));
        out << row;
    }
    return out;
}

// The first field of the first row. No row and a NULL both give a null QString, which toInt()
// turns into 0.
QString ServerStore::scalar(const QString& sql, const QVariantList& params)
{
    const QList<QStringList> r = rows(sql, params);
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

void ServerStore::begin(const QString& mode)
{
    // This transaction is not begun by a SAVEPOINT, so no RELEASE may be taken as its commit. The
    // mode is appended to BEGIN as it stands and must be words the server knows.
    m_transactionSavepoint.clear();
    exec(mode.isEmpty() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN ") + mode);
}

void ServerStore::commit()
{
    exec(QStringLiteral("COMMIT"));
}

// Reports no failure by exception, so it can be called from a catch block without hiding the first
// error. It therefore uses PQexec() directly: exec() would throw, and could open a new session
// first.
void ServerStore::rollback()
{
    if (!m_conn)
        return;
    // A COPY cut off by a failure is ended first; a connection that cannot be brought
    // back is closed, and the server then rolls back by itself.
    switch (PQtransactionStatus(m_conn)) {
    case PQTRANS_IDLE:
        return;
    case PQTRANS_ACTIVE: {
        ExecStatusType st = PGRES_COMMAND_OK;
        // During a COPY this returns at once with the direction of the copy, which decides how to
        // end it.
        if (PGresult* r = PQgetResult(m_conn)) {
            st = PQresultStatus(r);
            PQclear(r);
        }
        if (st == PGRES_COPY_IN) {
            // Ending with a message makes the server fail the COPY, so none of the rows sent so
            // far are kept.
            PQputCopyEnd(m_conn, "megszakítva");
        } else if (st == PGRES_COPY_OUT) {
            char* buf = nullptr;
            // Rows still under way must be read off and freed before the connection takes another
            // command.
            while (PQgetCopyData(m_conn, &buf, 0) > 0)
                PQfreemem(buf);
        }
        // libpq is ready for a new command only after PQgetResult() has returned null.
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
        break;
    }
    default:
        break;
    }
    // A COPY that ran outside a transaction is over now, and there is nothing left to roll back.
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return;
    PGresult* r = PQexec(m_conn, "ROLLBACK");
    ++m_schemaChanges; // whatever the transaction changed of the schema is gone again
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok)
        close();
    m_copyBuffer.clear();
}

// A failed transaction counts too, since it stays open until it is rolled back, and so does a
// statement or COPY still running. A broken connection gives false.
bool ServerStore::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

// Names come in lower case, from the first schema on the search path only, which is where
// unqualified CREATE TABLE statements put theirs.
QStringList ServerStore::tables()
{
    QStringList names;
    for (const QStringList& r :
         rows(QStringLiteral("SELECT lower(tablename) FROM pg_tables WHERE schemaname = current_schema() "
                             "ORDER BY 1")))
        names << r.value(0);
    return names;
}

// Starts a COPY ... FROM STDIN. After it come putCopyData() calls, then endCopyIn(); if anything
// fails in between, rollback() brings the connection out of the COPY.
void ServerStore::beginCopyIn(const QString& sql)
{
    checkConnection();
    m_copyBuffer.clear();
    Result res(PQexec(m_conn, sql.toUtf8().constData()));
    if (!res.r || PQresultStatus(res.r) != PGRES_COPY_IN)
        throwResultError(m_conn, res.r, m_address);
}

void ServerStore::putCopyData(const QByteArray& data)
{
    m_copyBuffer += data;
    // Data is gathered to 1 MiB (1048576 bytes) to avoid many small sends. Two pieces of 700000
    // bytes go out together as 1400000, and pieces need not end at a row's end.
    if (m_copyBuffer.size() < (1 << 20))
        return;
    if (PQputCopyData(m_conn, m_copyBuffer.constData(), int(m_copyBuffer.size())) != 1)
        throwResultError(m_conn, nullptr, m_address);
    m_copyBuffer.clear();
}

// Sends the rest and ends the COPY. Rows the server refuses are usually reported here rather than
// by putCopyData(), so the import is not known to have succeeded until this returns.
void ServerStore::endCopyIn()
{
    if (!m_copyBuffer.isEmpty() &&
        PQputCopyData(m_conn, m_copyBuffer.constData(), int(m_copyBuffer.size())) != 1)
        throwResultError(m_conn, nullptr, m_address);
    m_copyBuffer.clear();
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        throwResultError(m_conn, nullptr, m_address);
    // The first result tells how the COPY went. The remaining ones are drained before it is
    // judged, so that the connection is usable again even when an exception follows.
    Result res(PQgetResult(m_conn));
    while (PGresult* more = PQgetResult(m_conn))
        PQclear(more);
    if (!res.r || PQresultStatus(res.r) != PGRES_COMMAND_OK)
        throwResultError(m_conn, res.r, m_address);
}

// Calls line once for each row of a COPY ... TO STDOUT. The pointer is valid only during the call,
// so what is needed later must be copied. If line throws, the COPY is still open and rollback()
// drains it.
void ServerStore::copyOut(const QString& sql, const std::function<void(const char*, int)>& line)
{
    checkConnection();
    {
        Result res(PQexec(m_conn, sql.toUtf8().constData()));
        if (!res.r || PQresultStatus(res.r) != PGRES_COPY_OUT)
            throwResultError(m_conn, res.r, m_address);
    }
    for (;;) {
        char* buf = nullptr;
        const int n = PQgetCopyData(m_conn, &buf, 0);
        // Both the normal end (-1) and a failure (-2) leave the loop; the final result below tells
        // which it was.
        if (n < 0)
            break;
        // Frees the row even when line throws.
        struct Freed
        {
            char* p;
            ~Freed() { PQfreemem(p); }
        } freed{buf};
        // The newline ending a row is not passed on: for the four bytes a, tab, b, newline the
        // length given is 3.
        line(buf, n > 0 && buf[n - 1] == '\n' ? n - 1 : n);
    }
    Result res(PQgetResult(m_conn));
    while (PGresult* more = PQgetResult(m_conn))
        PQclear(more);
    if (!res.r || PQresultStatus(res.r) != PGRES_COMMAND_OK)
        throwResultError(m_conn, res.r, m_address);
}

// Makes a quoted identifier, doubling quotes inside it: a"b becomes "a""b". Quoted names keep
// their case, which the server would otherwise fold to lower case.
QString ServerStore::quoteName(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// ---------------------------------------------------------------- schema

QString serverIdentityField(const TableDef& t)
{
    // A single integer key field is the one the server numbers by itself, as SQLite does with an
    // INTEGER PRIMARY KEY. A key of several fields, or of another type, gives an empty name, and
    // ensureServerCatalogueObjects() then adds a rowid column to the table.
    if (t.primaryKey.size() != 1)
        return QString();
    const FieldDef* f = t.field(t.primaryKey.first());
    return f && (f->type == FieldType::AutoInc || f->type == FieldType::Int) ? f->name : QString();
}

QString serverColumnDefinition(const TableDef& t, const FieldDef& f)
{
    const QString identity = serverIdentityField(t);
    const QString collate =
        QStringLiteral(" COLLATE ") + ServerStore::quoteName(QString::fromLatin1(HungarianCollation));
    QString type;
    switch (f.type) {
    case FieldType::AutoInc:
    case FieldType::Int:
        type = QStringLiteral("integer");
        break;
    case FieldType::Char:
        // A field nev of size 30 becomes "nev" varchar(30) COLLATE "hu-HU-x-icu". The size counts
        // characters; a longer value is refused with the state 22001, which throwResultError() has
        // its own message for.
        type = QStringLiteral("varchar(%1)").arg(f.size) + collate;
        break;
    case FieldType::Float:
        type = QStringLiteral("double precision");
        break;
    case FieldType::Date:
        type = QStringLiteral("date");
        break;
    case FieldType::Boolean:
        // 0 or 1, as the folder's SQLite keeps a flag: the catalogue's statements compare
        // flags with numbers (and with TRUE and FALSE, which are 1 and 0 there).
        type = QStringLiteral("smallint CHECK (%1 IN (0, 1))").arg(ServerStore::quoteName(f.name));
        break;
    case FieldType::Blob:
        type = QStringLiteral("bytea");
        break;
    case FieldType::Memo:
    case FieldType::Unknown:
        type = QStringLiteral("text") + collate;
        break;
    }
    // BY DEFAULT, not ALWAYS, so that an insert may also bring its own number, as when existing
    // rows are copied over.
    if (f.name == identity)
        type += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
    return ServerStore::quoteName(f.name) + QLatin1Char(' ') + type;
}

// The table needs at least one primary key field, as an empty PRIMARY KEY () is not valid SQL. The
// collation named by the text columns has to exist already; see ensureHungarianCollation().
QString serverCreateTable(const TableDef& t)
{
    QStringList parts;
    for (const FieldDef& f : t.fields)
        parts << serverColumnDefinition(t, f);
    QStringList key;
    for (const QString& k : t.primaryKey)
        key << ServerStore::quoteName(k);
    parts << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral("CREATE TABLE ") + ServerStore::quoteName(t.name) + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList serverCreateIndexes(const TableDef& t)
{
    QStringList out;
    for (const IndexDef& i : t.indexes)
        // Empty values first, as SQLite orders them: the server reads an order from the index.
        out << QStringLiteral("CREATE INDEX %1 ON %2 (%3 NULLS FIRST)")
                   .arg(ServerStore::quoteName(physicalIndexName(t.name, i.name)),
                        ServerStore::quoteName(t.name), ServerStore::quoteName(i.field));
    return out;
}

// The trigger function notifies on this name and listeners must use the same one. It is put inside
// a quoted SQL literal, so it must not contain an apostrophe.
QString serverChangeChannel()
{
    return QStringLiteral("tekavo_change");
}

void ensureServerCatalogueObjects(ServerStore& server)
{
    // Only tables already on the server are handled, so they have to be created before this is
    // called. The names compared are lower case, as tables() gives them.
    const QStringList present = server.tables();
    QStringList catalogueTables;
    for (const TableDef& t : catalogueSchema())
        if (present.contains(t.name))
            catalogueTables << t.name;
    QStringList withoutKey;
    for (const QString& t : std::as_const(catalogueTables))
        if (serverIdentityField(*schemaTable(t)).isEmpty())
            withoutKey << t;
    // Everything there already: one look, nothing written.
    // The trigger function as this version writes it (an earlier one counted in a table).
    const QString function = server.scalar(
        QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'tekavo_changed' AND "
                       "pronamespace = current_schema()::regnamespace AND prosrc LIKE '%pg_notify%'"));
    const QString triggers = server.scalar(
        QStringLiteral("SELECT count(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid WHERE "
                       "g.tgname = 'tekavo_changed' AND c.relnamespace = current_schema()::regnamespace"));
    const QString rowids = server.scalar(
        QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = current_schema() "
                       "AND column_name = 'rowid'"));
    // Flags kept as boolean by an earlier version become 0/1.
    const QList<QStringList> booleans = server.rows(
        QStringLiteral("SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = "
                       "current_schema() AND data_type = 'boolean'"));
    // The store's own indexes for the item views' default orders (the folder has them too).
    static const char* const viewIndexes[][2] = {{"konyv_tk_tipus_sorszam_az", "tipus, sorszam, az"},
                                                 {"konyv_tk_szerzo_az_tipus", "szerzo, az, tipus"}};
    const bool items = catalogueTables.contains(QStringLiteral("konyv"));
    const QString viewIndexCount =
        server.scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname IN ($1, $2) AND relkind = 'i' AND "
                                     "relnamespace = current_schema()::regnamespace"),
                      {QString::fromLatin1(viewIndexes[0][0]), QString::fromLatin1(viewIndexes[1][0])});
    // With 10 tables, 3 of them without an integer key, this needs 1 function, 10 triggers, at
    // least 3 rowid columns, no boolean column and, if konyv is there, both indexes. Rowids are
    // compared with >= because other tables of the schema may have such a column too.
    if (function.toInt() == 1 && triggers.toInt() == catalogueTables.size() &&
        rowids.toInt() >= withoutKey.size() && booleans.isEmpty() && (!items || viewIndexCount.toInt() == 2))
        return;
    // Inside a caller's transaction the work joins it, and committing or rolling back stays with
    // the caller.
    const bool own = !server.inTransaction();
    if (own)
        server.begin();
    try {
        // Two programs making them at once: the second waits, then finds them made.
        server.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('tekavo-katalogus'))"));
        // Told to every connection listening, when the writing transaction commits.
        server.exec(QStringLiteral("CREATE OR REPLACE FUNCTION tekavo_changed() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $f$ BEGIN PERFORM pg_notify('%1', ''); RETURN NULL; END $f$")
                        .arg(serverChangeChannel()));
        // Fires once per statement, not per row: an UPDATE of 5000 rows calls the function one
        // time. TRUNCATE is named as well because it does not fire the DELETE trigger.
        for (const QString& t : std::as_const(catalogueTables))
            server.exec(QStringLiteral("CREATE OR REPLACE TRIGGER tekavo_changed AFTER INSERT OR UPDATE OR DELETE "
                                       "OR TRUNCATE ON %1 FOR EACH STATEMENT EXECUTE FUNCTION tekavo_changed()")
                            .arg(ServerStore::quoteName(t)));
        // The conversion goes through integer because PostgreSQL has no direct cast from boolean
        // to smallint. The added check matches the one serverColumnDefinition() writes for new
        // tables.
        for (const QStringList& b : booleans)
            if (catalogueTables.contains(b.value(0)))
                server.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE smallint USING %2::integer, ADD "
                                           "CHECK (%2 IN (0, 1))")
                                .arg(ServerStore::quoteName(b.value(0)), ServerStore::quoteName(b.value(1))));
        // Gives these tables the rowid that SQLite's have by themselves. Rows already present are
        // numbered when the column is added.
        for (const QString& t : std::as_const(withoutKey))
            server.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS rowid bigint GENERATED ALWAYS AS "
                                       "IDENTITY UNIQUE")
                            .arg(ServerStore::quoteName(t)));
        if (items)
            for (const auto& idx : viewIndexes) {
                // NULLS FIRST has to stand after each column: "tipus" NULLS FIRST, "sorszam" NULLS
                // FIRST, "az" NULLS FIRST. An index with another order of nulls could not supply
                // the sorted rows directly.
                QStringList cols;
                for (const QString& c : QString::fromLatin1(idx[1]).split(QStringLiteral(", ")))
                    cols << ServerStore::quoteName(c) + QStringLiteral(" NULLS FIRST");
                server.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON konyv (%2)")
                                .arg(QString::fromLatin1(idx[0]), cols.join(QStringLiteral(", "))));
            }
        if (own)
            server.commit();
    } catch (...) {
        // rollback() does not throw, so the error passed on is the one that stopped the work.
        if (own)
            server.rollback();
        throw;
    }
}

} // namespace tekavo
