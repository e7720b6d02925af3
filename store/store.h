#pragma once

#include "store/schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <unordered_set>

struct sqlite3;
struct sqlite3_stmt;

namespace tekavo {

class Statement;
class ServerStore;
struct ServerCursor;

// One connection to a catalogue: a database folder, or a database on a PostgreSQL
// server (open() with a "postgresql://" address). A folder's connection gets the
// Hungarian collation, Unicode UPPER/LOWER, a busy timeout and the rollback journal
// (not WAL), so that a folder shared between computers stays safe. Statements are
// written for the folder's SQLite; on a server each is translated (serverSql) when it
// is prepared, so that callers write one statement for both.
class Store
{
public:
    enum class FolderState
    {
        Missing,
        Empty,
        Catalogue,
        Foreign
    };

    explicit Store(const QString& databaseName = QStringLiteral("Vevururu"));
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // By the folder's entries only: Catalogue when the catalogue file is there; whether
    // it is a sound catalogue (and not another program's database) open() finds out.
    // The store's own leftovers (removeLeftovers) are taken away first and never count.
    static FolderState folderState(const QString& folder);
    // Creates a complete empty catalogue in a missing or empty folder. Throws StoreError;
    // a folder it created for the catalogue is taken away again then.
    static void createCatalogue(const QString& folder);

    // The files the store builds a new catalogue in beside its final name ("tekavo.db.new",
    // "tekavo.db.import") and their journals, as a program killed while building leaves
    // them. Removes those that no program is building right now; false when one is
    // being built at this moment (by another program, maybe on another computer).
    static bool removeLeftovers(const QString& folder);
    static bool isLeftoverName(const QString& fileName);

    // Closes what is open and opens the catalogue of the folder. Throws StoreError.
    // Before anything is written the file is looked at read-only: another program's
    // database (Foreign) and an empty or non-database file (Corrupt) are refused
    // exactly as they were found. A catalogue that needs no change is not written to.
    // A server address (isServerAddress) opens the catalogue in that database instead:
    // one that holds no catalogue is refused (NotFound), as is a server that cannot hold
    // one; the change counter other computers' programs watch is made when missing.
    void open(const QString& folderOrAddress);
    bool isServer() const { return m_server != nullptr; }
    // The server's connection; null for a folder.
    ServerStore* server() const { return m_server.get(); }
    // Where the catalogue is: its folder, or the server address's own text.
    QString location() const;
    // The key fields of a table, in order.
    QStringList primaryKey(const QString& table);
    // The same for a catalogue file under another name: one that is being built and
    // takes the catalogue's name only when complete.
    void openFile(const QString& file);
    // Makes a new catalogue file under a build name ("tekavo.db.new"): the schema's
    // tables and indexes, no rows, in an exclusive transaction left open, so that another
    // program sees the file being built. The caller fills it, commits, closes it and
    // gives it the catalogue's name only then. Throws StoreError; the file is gone then.
    void buildNew(const QString& file);
    // Ends the connection. The statements still alive on it are finalized first (else
    // SQLite would refuse to close and keep the file, and any read lock, held); they stay
    // harmless afterwards and refuse to run.
    void close();
    bool isOpen() const;
    QString folder() const { return m_folder; } // empty for a server catalogue
    QString databaseName() const { return m_databaseName; }
    QString databaseFile() const;
    sqlite3* handle() const { return m_handle; }
    QSqlDatabase database() const;
    void setBusyTimeout(int ms);
    // Creates the store's own covering indexes for the item views when missing: a new
    // catalogue has them; the programs' opening (OpenCatalogueFolder), the upgrade and
    // the index rebuild make them for the others. Never throws.
    void ensureViewIndexes();

    // Runs a statement of the catalogue's dialect, or a script of them (cut where
    // SQLite sees a statement end, each translated on its own and run in turn);
    // returns the number of rows the statements changed. A lone statement that
    // returns rows is run and its rows dropped; in a script such a statement is
    // refused (StoreError) rather than its rows silently lost: up front when it
    // can be recognised before the script runs, else when it is reached, the
    // statements before it staying done. A statement that would change the journal
    // mode is refused on every path (see authorize), in a script before anything runs.
    int exec(const QString& sql, const QVariantMap& params = {});
    // Whether the one statement returns rows (it is prepared, not run). Throws StoreError.
    bool returnsRows(const QString& statement);
    // Changes whenever the catalogue's data may have changed, by this connection or another.
    qint64 changeStamp();
    // Runs a script of statements, as exec.
    void execScript(const QString& script);

    QStringList tables();                      // names as stored
    QString resolveTable(const QString& name); // "Konyv.DB" -> "konyv"; empty when there is none
    QList<FieldDef> fields(const QString& table);
    QStringList fieldNames(const QString& table);
    FieldDef field(const QString& table, const QString& fieldName); // throws NotFound

    // Transactions, for the maintenance operations and exclusive cursors.
    void beginExclusive();
    void commit();
    void rollback();
    bool inTransaction() const;
    // How long a write waits for another computer's lock before it is refused as busy.
    static constexpr int LockWaitMs = 5000;

    // The end of a user's SQL (the SQL console's script, `tekavo sql`): a transaction
    // that the statements began and did not end would otherwise hold the catalogue
    // locked, or be dropped silently when the connection closes. It is rolled back
    // here; the result is then the message that says so, else empty.
    // `wasInTransaction` is inTransaction() from before the user's statements ran.
    [[nodiscard]] QString endUserSql(bool wasInTransaction);

private:
    friend class Statement;
    // Refuses, when a statement is prepared, what would take the catalogue out of its
    // rollback journal (WAL does not work in a folder shared between computers).
    static int authorize(void* store, int action, const char* a1, const char* a2, const char* a3,
                         const char* a4);
    // Switches a catalogue found in another journal mode back to the rollback journal.
    void restoreRollbackJournal();
    // Detaches and finalizes every statement still alive on the connection.
    void finalizeStatements();
    void openServer(const QString& address);
    QList<FieldDef> serverFields(const QString& table);
    qint64 serverChangeStamp();
    void beginServerExclusive();

    QString m_databaseName;
    QString m_connectionName;
    QString m_folder;
    QString m_file; // set when opened by openFile()
    sqlite3* m_handle = nullptr;
    QString m_refusal; // why the authorizer refused the statement last prepared
    std::unordered_set<Statement*> m_statements; // alive on this connection
    std::unique_ptr<ServerStore> m_server;        // set for a catalogue on a server
    QString m_address;                            // the server address's text
    // What the server's catalogue looks like (its tables, their fields and keys), read once:
    // each look is a round trip to the server. Read again after the schema changed through
    // this connection (ServerStore::schemaChanges).
    struct ServerSchemaCache
    {
        int changes = -1;
        QStringList tables;
        QHash<QString, QList<FieldDef>> fields;
        QHash<QString, QStringList> keys;
    };
    ServerSchemaCache m_serverSchema;
    ServerSchemaCache& serverSchema();
};

// Creates a folder with its missing parents; returns the folders it created, outermost
// first. Empty when the folder was there already. Throws StoreError when it cannot.
QStringList makeFolders(const QString& folder);
// Takes away, innermost first, those of `created` that are still empty: a command that
// failed leaves no folder it made itself.
void removeCreatedFolders(const QStringList& created);

// A prepared statement on the raw connection; converts values by declared type.
class Statement
{
public:
    Statement(Store& store, const QString& sqliteSql);
    Statement(Store& store, sqlite3_stmt* adopted); // takes ownership
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const QVariantMap& params);
    void bind(int index1, const QVariant& v);
    // True while a row is there. Throws StoreError, also when the store was closed meanwhile.
    bool step();
    void reset();
    bool isEmpty() const; // the text held no statement
    bool readOnly() const;                             // runs without writing anything
    int columnCount() const;
    QString columnName(int i) const;
    FieldDef columnDef(int i) const;
    QVariant value(int i) const;    // converted by the declared type
    QVariant rawValue(int i) const; // as stored: integer, real, text, blob or null
    qint64 int64(int i) const;
    // The rows the statement changed (INSERT, UPDATE, DELETE) when it last ran.
    qint64 changes() const;
    sqlite3_stmt* raw() const { return m_stmt; }  // null on a server
    ServerCursor* serverCursor() const { return m_server.get(); } // null on a folder

private:
    friend class Store;
    void attach();
    // The store closes: the statement is finalized and does nothing from now on.
    void detach();
    void refuseWhenClosed() const; // throws StoreError

    Store* m_store; // null once the store has closed
    sqlite3_stmt* m_stmt = nullptr;
    bool m_closed = false; // finalized by the store's close()
    QList<FieldType> m_types;
    std::unique_ptr<ServerCursor> m_server; // the statement on a server
};

// Throws the connection's last error as StoreError.
[[noreturn]] void throwSqliteError(sqlite3* db, int rc, const QString& context = {});
QVariant fromStorage(FieldType type, const QVariant& raw);
QVariant toStorage(const QVariant& v);

} // namespace tekavo
