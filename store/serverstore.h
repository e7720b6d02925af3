#pragma once

#include "store/schema.h"
#include "store/serveraddress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tekavo {

// One connection to a catalogue's database on a PostgreSQL server (through libpq).
// Statements take their values as bound parameters, never inside the text; names are
// quoted with quoteName. Every failure is thrown as StoreError with a Hungarian message
// that says what went wrong (unreachable, login refused, no rights, no such database);
// no message ever holds a password.
class ServerStore
{
public:
    ServerStore() = default;
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    // Connects. Throws StoreError.
    void open(const ServerAddress& address);
    void close();
    bool isOpen() const { return m_conn != nullptr; }
    const ServerAddress& address() const { return m_address; }
    int serverVersion() const; // 150004 for 15.4

    // Refuses a server that cannot hold a catalogue (older than 15, built without ICU,
    // a database not in UTF-8). Throws StoreError.
    void checkCatalogueServer();
    // Makes the Hungarian collation "hu-HU-x-icu" when the database lacks it. Inside a
    // transaction it goes with that transaction.
    void ensureHungarianCollation();

    // Runs one statement; returns the rows it changed. Throws StoreError.
    qint64 exec(const QString& sql, const QVariantList& params = {});
    // Runs one statement with its values as text (a null pointer for NULL); the caller
    // owns the result (PQclear). Throws StoreError.
    pg_result* run(const QByteArray& sql, const std::vector<const char*>& values);
    // What a statement takes and returns, without running it: the caller owns the result.
    // Throws StoreError (a mistake in the statement, a name it does not know).
    pg_result* describe(const QByteArray& sql);
    // Counts the statements run through this connection that changed the schema (CREATE,
    // ALTER, DROP...): what was read of the schema is stale when it changed.
    int schemaChanges() const { return m_schemaChanges; }
    // Listens to a channel (also again after a lost connection is made anew).
    void listen(const QString& channel);
    // How many notifications have come on the channels listened to so far (read from the
    // connection without waiting); a connection made anew counts as one more.
    qint64 notificationsSeen();
    // Sets how long a statement waits for a lock held by another computer.
    void setLockTimeout(int ms);
    int lockTimeout() const { return m_lockTimeoutMs; } // -1: the server's own
    // The rows of a query as text (a null is a null QString). Throws StoreError.
    QList<QStringList> rows(const QString& sql, const QVariantList& params = {});
    // The first column of the first row; null when there is no row.
    QString scalar(const QString& sql, const QVariantList& params = {});

    void begin(const QString& mode = QString()); // e.g. "ISOLATION LEVEL REPEATABLE READ, READ ONLY"
    void commit();
    void rollback(); // never throws: a broken connection has nothing to roll back
    bool inTransaction() const;
    // The savepoint whose SAVEPOINT began the transaction, as SQLite begins one outside a
    // transaction (its RELEASE then commits); empty when the transaction began otherwise.
    QString transactionSavepoint() const { return m_transactionSavepoint; }
    void setTransactionSavepoint(const QString& name) { m_transactionSavepoint = name; }

    // The tables of the connection's current schema, lower case.
    QStringList tables();

    // COPY ... FROM STDIN: start, feed text-format lines (each ending with "\n"), finish.
    void beginCopyIn(const QString& sql);
    void putCopyData(const QByteArray& data);
    void endCopyIn();
    // COPY ... TO STDOUT: each line of text format (without its "\n") to `line`.
    void copyOut(const QString& sql, const std::function<void(const char* line, int size)>& line);

    static QString quoteName(const QString& name);

    // The name every connection of the catalogue's programs gives the server
    // (application_name): the prefix, a blank and the program's file name.
    static QString applicationNamePrefix();
    static QString connectionApplicationName();
    // How many other connections of the catalogue's programs the same database has now
    // (the server's pg_stat_activity; this connection not counted). Throws StoreError.
    int otherCatalogueConnections();
    // The server process of this connection (pg_backend_pid); 0 when closed.
    int backendPid() const;

private:
    void checkConnection();
    void applySessionSettings();
    // Counts a statement that changed the schema, or a rollback that may have taken a change back.
    void noteSchemaChange(pg_result* res);

    pg_conn* m_conn = nullptr;
    ServerAddress m_address;
    QByteArray m_copyBuffer;
    QString m_transactionSavepoint;
    int m_schemaChanges = 0;
    QStringList m_listening;
    qint64 m_notifications = 0;
    int m_lockTimeoutMs = -1; // set again when a lost connection is made anew
};

// The one check of a server's version and ICU: empty when it can hold a catalogue,
// else the Hungarian message that says why not.
QString serverRequirementsProblem(int serverVersion, bool hasIcu, const QString& encoding);

// The statements that make a catalogue table on the server (the schema's fields, widths
// and keys; text with the Hungarian collation; a lone integer key as an identity column
// so that new keys come from the server) and, apart, its secondary indexes.
QString serverCreateTable(const TableDef& t);
// One field's definition as serverCreateTable writes it ("name type [COLLATE ...]").
QString serverColumnDefinition(const TableDef& t, const FieldDef& f);
QStringList serverCreateIndexes(const TableDef& t);
// The field whose values the server gives (an identity column); empty when none.
QString serverIdentityField(const TableDef& t);

// The store's own objects in a server catalogue, made where missing (in the transaction
// open, if any): triggers that tell every write of a catalogue table, when it commits, on
// serverChangeChannel, so that the programs on every computer see that the catalogue
// changed without asking the server each time; a "rowid"
// column (handed out by the server) for each table without an integer key, by which
// the store finds a row again. A catalogue with all of them is only read.
// Throws StoreError.
void ensureServerCatalogueObjects(ServerStore& server);
// The channel on which every committed write of a catalogue table is told (NOTIFY).
QString serverChangeChannel();

} // namespace tekavo
