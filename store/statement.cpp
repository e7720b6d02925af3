/*
 * Runs one SQL statement for a Store, on a local sqlite3_stmt or, when the store is a server,
 * through a ServerCursor that each call is passed on to. The order is construct, bind, step, then
 * read the columns of the row that step reached. Live statements register themselves in the
 * store's m_statements, so that Store::close can detach them before the connection goes. A
 * detached statement throws when it is stepped or bound by index.
 */
#include "store/store.h"

#include "store/serverstatement.h"
#include "store/serverstore.h"
#include "store/sqlvalue.h"
#include "store/storeerror.h"

#include <QDate>

#include <sqlite3.h>

namespace tekavo {

// ---------------------------------------------------------------- Statement

Statement::Statement(Store& store, const QString& sqliteSql) : m_store(&store)
{
    if (store.isServer()) {
        m_server = std::make_unique<ServerCursor>(*store.server(), sqliteSql);
        attach();
        return;
    }
    if (!store.handle())
        throw StoreError(QStringLiteral("Az adatbázis nincs megnyitva."));
    const QByteArray utf8 = sqliteSql.toUtf8();
    // The authorizer writes m_refusal while the statement is being prepared; a text left by an
    // earlier one would be reported as this one's.
    store.m_refusal.clear();
    const int rc = sqlite3_prepare_v2(store.handle(), utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The low byte is the primary code, whatever extended code came with it. A denial by the
        // authorizer is reported in the store's own words, not SQLite's.
        if ((rc & 0xff) == SQLITE_AUTH && !store.m_refusal.isEmpty())
            throw StoreError(store.m_refusal);
        throwSqliteError(store.handle(), rc);
    }
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i) {
        // SQLite gives a declared type only for a plain table column; an expression such as
        // count(*) has none and stays Unknown.
        const char* d = sqlite3_column_decltype(m_stmt, i);
        m_types << (d ? parseDeclaredType(QString(), QString::fromUtf8(d)).type : FieldType::Unknown);
    }
    // Last, because the destructor does not run for a constructor that throws: registered earlier,
    // a dead pointer would stay in the store's set.
    attach();
}

// Takes ownership of a prepared statement: the destructor or detach() finalizes it, so the caller
// must not.
Statement::Statement(Store& store, sqlite3_stmt* adopted) : m_store(&store), m_stmt(adopted)
{
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i) {
        const char* d = sqlite3_column_decltype(m_stmt, i);
        m_types << (d ? parseDeclaredType(QString(), QString::fromUtf8(d)).type : FieldType::Unknown);
    }
    attach();
}

Statement::~Statement()
{
    if (m_store)
        m_store->m_statements.erase(this);
    sqlite3_finalize(m_stmt);
}

void Statement::attach()
{
    m_store->m_statements.insert(this);
}

void Statement::refuseWhenClosed() const
{
    if (m_closed)
        throw StoreError(QStringLiteral("Az adatbázis kapcsolata lezárult, az utasítás nem futtatható."));
}

// Called from Store::finalizeStatements, which has already emptied m_statements; clearing m_store
// and m_stmt keeps the destructor from touching the store or finalizing twice.
void Statement::detach()
{
    m_server.reset();
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_store = nullptr;
    m_closed = true;
}

void Statement::bind(int index1, const QVariant& value)
{
    refuseWhenClosed();
    if (m_server) {
        m_server->bind(index1, value);
        return;
    }
    // Dates are ISO text and flags 1 or 0 from here on, so the switch needs no case for them: true
    // is bound as the integer 1, a QDate as text.
    const QVariant v = toStorage(value);
    int rc;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index1);
    } else {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(m_stmt, index1, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index1, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as the local array is gone before
            // step() runs.
            rc = sqlite3_bind_blob(m_stmt, index1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray s = v.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        throwSqliteError(m_store ? m_store->handle() : nullptr, rc);
}

// Walks the statement's parameters, not the map: one map can serve a whole script in Store::exec,
// extra keys are ignored, and a parameter never bound reads as NULL.
void Statement::bind(const QVariantMap& params)
{
    if (m_server) {
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            m_server->bindNamed(it.key(), it.value());
        return;
    }
    if (!m_stmt)
        return;
    const int n = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= n; ++i) {
        const char* name = sqlite3_bind_parameter_name(m_stmt, i);
        if (!name)
            continue;
        // Drops the prefix character, so ":Az" is matched by the key "az"; of keys differing only
        // in case, the first in map order wins.
        const QString key = QString::fromUtf8(name + 1);
        for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
            if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
                bind(i, it.value());
                break;
            }
        }
    }
}

bool Statement::step()
{
    refuseWhenClosed();
    if (m_server)
        return m_server->step();
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwSqliteError(m_store->handle(), rc);
}

void Statement::reset()
{
    if (m_server)
        m_server->reset();
    // Bindings survive a reset. The result is dropped because it only repeats an error that step()
    // has already thrown.
    sqlite3_reset(m_stmt);
}

bool Statement::isEmpty() const
{
    if (m_server)
        return m_server->isEmpty();
    // Text holding only blanks or comments prepares to a null statement without error; a closed
    // one is null too, so m_closed tells them apart.
    return m_stmt == nullptr && !m_closed;
}

qint64 Statement::changes() const
{
    if (m_server)
        return m_server->changes();
    // The count belongs to the connection's last INSERT, UPDATE or DELETE, so after a SELECT it is
    // still the earlier one's.
    return m_store && m_store->handle() ? sqlite3_changes64(m_store->handle()) : 0;
}

bool Statement::readOnly() const
{
    if (m_server)
        return m_server->readOnly();
    return !m_stmt || sqlite3_stmt_readonly(m_stmt) != 0;
}

int Statement::columnCount() const
{
    if (m_server)
        return m_server->columnCount();
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int i) const
{
    if (m_server)
        return m_server->columnName(i);
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

FieldDef Statement::columnDef(int i) const
{
    if (m_server)
        return m_server->columnDef(i);
    const char* d = sqlite3_column_decltype(m_stmt, i);
    FieldDef f = parseDeclaredType(columnName(i), d ? QString::fromUtf8(d) : QString());
    if (!d)
        f.type = FieldType::Unknown;
    return f;
}

qint64 Statement::int64(int i) const
{
    if (m_server)
        return m_server->int64(i);
    // SQLite converts as it reads: NULL comes back as 0, and the text "12abc" as 12.
    return sqlite3_column_int64(m_stmt, i);
}

QVariant Statement::rawValue(int i) const
{
    if (m_server)
        return m_server->rawValue(i);
    return storedValue(m_stmt, i);
}

QVariant Statement::value(int i) const
{
    if (m_server)
        return m_server->value(i);
    return columnValue(m_stmt, i, m_types.value(i, FieldType::Unknown));
}

} // namespace tekavo
