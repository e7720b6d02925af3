#include "store/servermaintenance.h"

#include "store/schema.h"
#include "store/serverstore.h"
#include "store/storeerror.h"

namespace tekavo {

namespace {

// How long a maintenance statement waits for a table another client holds.
const char* const LockWait = "5s";

QString q(const QString& name)
{
    return ServerStore::quoteName(name);
}

// Opens the database for a maintenance run and begins its transaction. False (rolled back,
// nothing changed) when other programs of the catalogue are connected: their number goes
// into `result`. Throws StoreError when the database holds no complete catalogue.
bool beginMaintenance(ServerStore& s, const ServerAddress& address, ServerMaintenanceResult& result,
                      bool needsEveryTable)
{
    s.open(address);
    s.begin();
    s.exec(QStringLiteral("SET LOCAL lock_timeout = '%1'").arg(QLatin1String(LockWait)));
    // One maintenance at a time; the other one is a connected program all the same.
    const bool alone =
        s.scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtext('tekavo-karbantartas'))")) ==
        QLatin1String("t");
    result.otherUsers = s.otherCatalogueConnections();
    if (result.otherUsers > 0) {
        // A program that has just closed may still be leaving the list: once more, a moment later.
        s.exec(QStringLiteral("SELECT pg_sleep(0.5), pg_stat_clear_snapshot()"));
        result.otherUsers = s.otherCatalogueConnections();
    }
    if (!alone && result.otherUsers == 0)
        result.otherUsers = 1;
    if (result.otherUsers > 0) {
        s.rollback();
        return false;
    }
    const QStringList tables = s.tables();
    QStringList missing;
    for (const TableDef& t : catalogueSchema())
        if (!tables.contains(t.name.toLower()))
            missing << t.name;
    if (missing.size() == catalogueSchema().size())
        throw StoreError(
            QStringLiteral("A kiszolgáló adatbázisa nem tartalmaz katalógust: %1").arg(address.displayText()),
            StoreError::NotFound);
    if (needsEveryTable && !missing.isEmpty())
        throw StoreError(QStringLiteral("A kiszolgálón levő katalógus hiányos (nincs meg: %1): %2\nA "
                                        "verzióváltás („tekavo upgrade”) pótolja a hiányzó táblákat.")
                             .arg(missing.join(QStringLiteral(", ")), address.displayText()));
    return true;
}

QStringList serverColumns(ServerStore& s, const QString& table)
{
    QStringList out;
    for (const QStringList& r :
         s.rows(QStringLiteral("SELECT lower(column_name) FROM information_schema.columns "
                               "WHERE table_schema = current_schema() AND "
                               "lower(table_name) = lower($1)"),
                {table}))
        out << r.value(0);
    return out;
}

} // namespace

ServerMaintenanceResult rebuildServerIndexes(const ServerAddress& address, const ServerMaintenanceStep& step)
{
    ServerStore s;
    ServerMaintenanceResult result;
    if (!beginMaintenance(s, address, result, true))
        return result;
    try {
        for (const TableDef& t : catalogueSchema()) {
            if (step)
                step(t.name);
            // Every index of the table but those of its constraints (the key), each named
            // with its schema as the server writes it.
            const QList<QStringList> indexes = s.rows(
                QStringLiteral("SELECT format('%I.%I', n.nspname, c.relname) FROM pg_index i "
                               "JOIN pg_class c ON c.oid = i.indexrelid "
                               "JOIN pg_namespace n ON n.oid = c.relnamespace "
                               "WHERE i.indrelid = to_regclass($1) AND NOT EXISTS "
                               "(SELECT 1 FROM pg_constraint k WHERE k.conindid = i.indexrelid) ORDER BY 1"),
                {q(t.name)});
            for (const QStringList& index : indexes)
                s.exec(QStringLiteral("DROP INDEX ") + index.value(0));
            // The key's index, rebuilt in place.
            s.exec(QStringLiteral("REINDEX TABLE ") + q(t.name));
            for (const QString& create : serverCreateIndexes(t))
                s.exec(create);
        }
        // The store's own ones (the views' indexes, the change triggers) again.
        ensureServerCatalogueObjects(s);
        s.commit();
    } catch (...) {
        s.rollback();
        throw;
    }
    return result;
}

ServerMaintenanceResult upgradeServerCatalogue(const ServerAddress& address,
                                               const ServerMaintenanceStep& step)
{
    ServerStore s;
    ServerMaintenanceResult result;
    if (!beginMaintenance(s, address, result, false))
        return result;
    try {
        if (step)
            step(QStringLiteral("Táblák létrehozása"));
        const QStringList tables = s.tables();
        for (const TableDef& t : catalogueSchema()) {
            if (tables.contains(t.name.toLower()))
                continue;
            s.ensureHungarianCollation();
            s.exec(serverCreateTable(t));
            for (const QString& create : serverCreateIndexes(t))
                s.exec(create);
            result.added << QStringLiteral("tábla ") + t.name;
        }
        if (!tables.contains(QLatin1String("beallit"))) {
            // The settings row the folder upgrade starts the table with, and the item type
            // that came with it.
            s.exec(QStringLiteral("INSERT INTO beallit (leltszam, leltszammaszk) VALUES (0, '0000000')"));
            s.exec(QStringLiteral("INSERT INTO tipus (tipus_nev) VALUES ('Kotta')"));
        }
        if (step)
            step(QStringLiteral("Mezők ellenőrzése, létrehozása"));
        QStringList addedItemFields;
        for (const TableDef& t : catalogueSchema()) {
            if (!tables.contains(t.name.toLower()))
                continue;
            const QStringList have = serverColumns(s, t.name);
            for (const FieldDef& f : t.fields) {
                if (have.contains(f.name.toLower()))
                    continue;
                if (t.primaryKey.contains(f.name))
                    throw StoreError(
                        QStringLiteral("A kiszolgálón levő %1 tábla kulcsmezője (%2) hiányzik: a "
                                       "táblát a verzióváltás nem tudja helyreállítani.")
                            .arg(t.name, f.name));
                s.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                           .arg(q(t.name), serverColumnDefinition(t, f)));
                result.added << QStringLiteral("mező %1.%2").arg(t.name, f.name);
                if (t.name == QLatin1String("konyv"))
                    addedItemFields << f.name.toLower();
            }
        }
        // The indexes of the schema a table lacks (those of the fields just added).
        for (const TableDef& t : catalogueSchema()) {
            const QStringList creates = serverCreateIndexes(t);
            for (int i = 0; i < t.indexes.size(); ++i) {
                const QString name = physicalIndexName(t.name, t.indexes.at(i).name);
                if (s.scalar(QStringLiteral("SELECT to_regclass($1) IS NULL"), {q(name)}) ==
                    QLatin1String("t"))
                    s.exec(creates.at(i));
            }
        }
        // The values the folder upgrade gives the item fields it adds.
        const auto added = [&](const char* field) { return addedItemFields.contains(QLatin1String(field)); };
        if (added("sorszam"))
            // Every item of every type in one sequence, in key order.
            s.exec(QStringLiteral("UPDATE konyv k SET sorszam = n.sorszam FROM (SELECT az, row_number() OVER "
                                  "(ORDER BY az) AS sorszam FROM konyv) n WHERE k.az = n.az"));
        if (added("torolve"))
            s.exec(QStringLiteral("UPDATE konyv SET torolve = 'N'"));
        if (added("ar"))
            s.exec(QStringLiteral("UPDATE konyv SET ar = 0"));
        if (added("sorozat"))
            s.exec(QStringLiteral("UPDATE konyv SET sorozat = 0"));
        for (const char* lookup : {"kiado", "polc", "targykor", "prgtipus", "mufaj", "minoseg", "sorozat"}) {
            const QString table = QString::fromLatin1(lookup);
            if (!added((table + QStringLiteral("_nev")).toLatin1().constData()))
                continue;
            s.exec(QStringLiteral("UPDATE konyv SET %1 = (SELECT l.%1 FROM %2 l WHERE l.%2 = konyv.%2)")
                       .arg(q(table + QStringLiteral("_nev")), q(table)));
        }
        // The store's own objects for the tables and fields just added.
        ensureServerCatalogueObjects(s);
        s.commit();
    } catch (...) {
        s.rollback();
        throw;
    }
    return result;
}

} // namespace tekavo
