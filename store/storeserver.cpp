// The store's connection to a catalogue on a PostgreSQL server: what differs from a
// folder's SQLite file is kept here and in ServerCursor (serverstatement.cpp).
#include "store/store.h"

#include "store/serveraddress.h"
#include "store/serverdialect.h"
#include "store/serverstatement.h"
#include "store/serverstore.h"
#include "store/storeerror.h"

#include <QDir>

namespace tekavo {

void Store::openServer(const QString& address)
{
    QString mistake;
    const std::optional<ServerAddress> a = parseServerAddress(address, &mistake);
    if (!a)
        throw StoreError(mistake);
    auto server = std::make_unique<ServerStore>();
    server->open(*a);
    server->checkCatalogueServer();
    const QStringList present = server->tables();
    if (!present.contains(QStringLiteral("konyv")) || !present.contains(QStringLiteral("tipus")))
        throw StoreError(QStringLiteral("A kiszolgáló adatbázisában nincs katalógus: %1\nKatalógust a "
                                        "„tekavo copy --from MAPPA --to %1” parancs tesz oda.")
                             .arg(a->displayText()),
                         StoreError::NotFound);
    server->setLockTimeout(LockWaitMs);
    // Made once for a catalogue that was copied without them; a user who may not make
    // them still works on the catalogue, only without seeing others' changes at once.
    try {
        ensureServerCatalogueObjects(*server);
    } catch (const StoreError&) {
        server->rollback();
    }
    server->listen(serverChangeChannel());
    m_server = std::move(server);
    m_address = a->displayText();
    m_folder.clear();
    m_file.clear();
}

QString Store::location() const
{
    return m_server ? m_address : m_folder;
}

Store::ServerSchemaCache& Store::serverSchema()
{
    // A rolled-back transaction may have taken a change of the schema back with it: read anew.
    if (m_serverSchema.changes != m_server->schemaChanges()) {
        m_serverSchema = {};
        m_serverSchema.tables = m_server->tables();
        m_serverSchema.changes = m_server->schemaChanges();
    }
    return m_serverSchema;
}

QList<FieldDef> Store::serverFields(const QString& table)
{
    ServerSchemaCache& cache = serverSchema();
    if (const auto it = cache.fields.constFind(table); it != cache.fields.constEnd())
        return *it;
    const TableDef* known = schemaTable(table);
    QList<FieldDef> out;
    const QList<QStringList> rows = m_server->rows(
        QStringLiteral("SELECT a.attname, format_type(a.atttypid, NULL), CASE WHEN a.atttypid IN (1042, 1043) "
                       "AND a.atttypmod > 4 THEN a.atttypmod - 4 END, CASE WHEN a.attidentity <> '' THEN 'YES' "
                       "END FROM pg_attribute a WHERE a.attrelid = (quote_ident(current_schema()) || '.' || "
                       "quote_ident($1))::regclass AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
        {table});
    for (const QStringList& r : rows) {
        const QString name = r.value(0);
        // The server's own row number for a table without an integer key: the store's, not a field.
        if (name == QLatin1String("rowid"))
            continue;
        const QString type = r.value(1);
        FieldDef f;
        f.name = name;
        if (type == QLatin1String("integer") || type == QLatin1String("bigint"))
            f.type = FieldType::Int;
        else if (type == QLatin1String("smallint")) // the catalogue's flags: 0 or 1
            f.type = FieldType::Boolean;
        else if (type == QLatin1String("character varying") || type == QLatin1String("character")) {
            f.type = r.value(2).isEmpty() ? FieldType::Memo : FieldType::Char;
            f.size = r.value(2).toInt();
        } else if (type == QLatin1String("double precision") || type == QLatin1String("real") ||
                   type == QLatin1String("numeric"))
            f.type = FieldType::Float;
        else if (type == QLatin1String("date"))
            f.type = FieldType::Date;
        else if (type == QLatin1String("boolean"))
            f.type = FieldType::Boolean;
        else if (type == QLatin1String("bytea"))
            f.type = FieldType::Blob;
        else if (type == QLatin1String("text"))
            f.type = FieldType::Memo;
        else
            f.type = FieldType::Unknown;
        // A key the server hands out is an AUTOINC one; of the catalogue's own tables only
        // where the catalogue says so (the item key is an INT the server hands out too).
        if (r.value(3) == QLatin1String("YES")) {
            const FieldDef* k = known ? known->field(name) : nullptr;
            if (!k || k->type == FieldType::AutoInc)
                f.type = FieldType::AutoInc;
        }
        out << f;
    }
    cache.fields.insert(table, out);
    return out;
}

QStringList Store::primaryKey(const QString& tableName)
{
    const QString table = resolveTable(tableName);
    QStringList cols;
    if (table.isEmpty())
        return cols;
    if (m_server) {
        ServerSchemaCache& cache = serverSchema();
        if (const auto it = cache.keys.constFind(table); it != cache.keys.constEnd())
            return *it;
        for (const QStringList& r : m_server->rows(
                 QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                                "AND a.attnum = ANY(i.indkey) WHERE i.indisprimary AND i.indrelid = "
                                "(quote_ident(current_schema()) || '.' || quote_ident($1))::regclass "
                                "ORDER BY array_position(i.indkey, a.attnum)"),
                 {table}))
            cols << r.value(0);
        cache.keys.insert(table, cols);
        return cols;
    }
    Statement pk(*this, QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk>0 ORDER BY pk"));
    pk.bind(1, table);
    while (pk.step())
        cols << pk.value(0).toString();
    return cols;
}

qint64 Store::serverChangeStamp()
{
    // Every committed write of the catalogue, on any computer and through this connection
    // too, is told on the change channel; counting what came costs no round trip.
    return m_server->notificationsSeen();
}

void Store::beginServerExclusive()
{
    // As a folder's exclusive transaction: no other program writes to the catalogue until
    // it ends (reading goes on). A write waiting for its turn gives up after LockWaitMs
    // with the busy message, never waiting for ever.
    QStringList names;
    for (const QString& t : tables())
        names << ServerStore::quoteName(t);
    m_server->begin();
    try {
        m_server->exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(names.join(QStringLiteral(", "))));
    } catch (...) {
        m_server->rollback();
        throw;
    }
}

} // namespace tekavo
