#include "maint/core/maintenance.h"

#include "store/dialect.h"
#include "store/schema.h"
#include "store/servermaintenance.h"
#include "store/sqltokens.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "store/uselock.h"

#include <QDir>
#include <QStringList>

namespace tekavo {

namespace {

const char* const RebuildOrder[] = {"kiado",    "beallit", "konyv",   "megj",   "minoseg",  "mufaj", "polc",
                                    "prgtipus", "sorozat", "szakjel", "szerzo", "targykor", "tipus"};

QString tableFile(const QString& table)
{
    return table + QStringLiteral(".DB");
}

QStringList indexNames(Store& store, const QString& table)
{
    QStringList out;
    Statement q(store,
                QStringLiteral(
                    "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL"));
    q.bind(1, table);
    while (q.step())
        out << q.value(0).toString();
    return out;
}

// The maintenance's own attempts at the catalogue wait this long for a lock held
// elsewhere: a program's ordinary write lasts milliseconds, one that holds the
// catalogue longer is in use and is reported at once.
constexpr int ExclusiveWaitMs = 500;
// The store's usual wait, restored for everything else.
constexpr int UsualBusyTimeoutMs = 5000;

const QString HeldElsewhereText =
    QStringLiteral("Az adatbázist egy másik gép vagy program éppen használja; zárja be ott a Tov Tekavo "
                   "programot, majd próbálja újra.");

// Takes the whole catalogue for this connection; false when another connection holds it.
bool tryBeginExclusive(Store& store)
{
    store.setBusyTimeout(ExclusiveWaitMs);
    try {
        store.beginExclusive();
    } catch (const StoreError& e) {
        store.setBusyTimeout(UsualBusyTimeoutMs);
        if (e.kind() == StoreError::Busy)
            return false;
        throw;
    }
    store.setBusyTimeout(UsualBusyTimeoutMs);
    return true;
}

void rollbackQuietly(Store& store)
{
    try {
        store.rollback();
    } catch (const StoreError&) {
        // The connection has given up the transaction already.
    }
}

} // namespace

QString CatalogueInUseMessage(const QString& folder)
{
    return CatalogueInUseText(CatalogueUseMark::countUsers(folder));
}

QString CatalogueInUseText(int users)
{
    if (users <= 0)
        return QString();
    return QStringLiteral("Az adatbázist jelenleg %1 gépen / programban használják; zárja be ott a Tov "
                          "Tekavo programot, majd próbálja újra.")
        .arg(users);
}

bool RebuildIndexes(Store& store, MaintenanceReporter& reporter)
{
    // Held by another connection from the start: one message, nothing touched.
    if (!tryBeginExclusive(store)) {
        reporter.showError(HeldElsewhereText);
        return false;
    }
    bool allDone = true;
    reporter.setProgressMax(13);
    for (const char* name : RebuildOrder) {
        const QString table = QString::fromLatin1(name);
        reporter.stepProgress();
        reporter.setStatus(QStringLiteral("Index készítés: ") + tableFile(table));
        // A lock taken by another connection meanwhile keeps this table as it is.
        if (!store.inTransaction() && !tryBeginExclusive(store)) {
            reporter.showError(
                QStringLiteral("A következő file nem törölhető, valószínüleg használatban van:\r\n") +
                QDir::toNativeSeparators(store.databaseFile()) + QStringLiteral(" (") + table +
                QStringLiteral(")"));
            allDone = false;
            continue;
        }
        const TableDef* def = schemaTable(table);
        try {
            const QString actual = store.resolveTable(table);
            if (!actual.isEmpty())
                for (const QString& idx : indexNames(store, actual))
                    store.exec(QStringLiteral("DROP INDEX \"%1\"").arg(idx));
            if (actual.isEmpty())
                throw StoreError(QStringLiteral("no such table: %1").arg(table));
            // The primary index is part of the table; rebuilding it re-sorts its entries.
            store.exec(QStringLiteral("REINDEX \"%1\"").arg(actual));
            for (const IndexDef& idx : def->indexes)
                store.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                               .arg(physicalIndexName(table, idx.name), actual, idx.field));
        } catch (const StoreError& e) {
            reporter.showError(QStringLiteral("Ismeretlen hiba: ") + tableFile(table) +
                               QStringLiteral("\r\n") + e.message());
            allDone = false;
        }
        if (store.inTransaction())
            store.commit();
    }
    Statement check(store, QStringLiteral("PRAGMA integrity_check"));
    QStringList problems;
    while (check.step()) {
        const QString line = check.value(0).toString();
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (!problems.isEmpty()) {
        reporter.showError(
            QStringLiteral("Az adatbázis sérült, az indexek újraépítése nem javította ki:\r\n") +
            problems.mid(0, 5).join(QStringLiteral("\r\n")));
        return false;
    }
    store.ensureViewIndexes();
    reporter.showInfo(QStringLiteral("Indexek újraépítése kész."));
    return allDone;
}

bool RebuildServerIndexes(const ServerAddress& address, MaintenanceReporter& reporter)
{
    reporter.setProgressMax(int(catalogueSchema().size()));
    const ServerMaintenanceResult r = rebuildServerIndexes(address, [&](const QString& table) {
        reporter.stepProgress();
        reporter.setStatus(QStringLiteral("Index készítés: ") + table);
    });
    if (r.otherUsers > 0) {
        reporter.showError(CatalogueInUseText(r.otherUsers));
        return false;
    }
    reporter.showInfo(QStringLiteral("Indexek újraépítése kész."));
    return true;
}

bool UpgradeServerCatalogue(const ServerAddress& address, MaintenanceReporter& reporter)
{
    reporter.setProgressMax(2);
    const ServerMaintenanceResult r = upgradeServerCatalogue(address, [&](const QString& step) {
        reporter.stepProgress();
        reporter.setStatus(step);
    });
    if (r.otherUsers > 0) {
        reporter.showError(CatalogueInUseText(r.otherUsers));
        return false;
    }
    if (r.added.isEmpty()) {
        reporter.showInfo(QStringLiteral("A katalógus már a mostani változatú, nincs mit frissíteni."));
        return true;
    }
    for (const QString& a : r.added)
        reporter.setStatus(QStringLiteral("Pótolva: ") + a);
    reporter.showInfo(QStringLiteral("Verzióváltás kész"));
    return true;
}

void ChangeFieldType(Store& store, const QString& tableName, const QString& field, const QString& newType)
{
    ChangeFieldTypes(store, tableName, {{field, newType}});
}

void ChangeFieldTypes(Store& store, const QString& tableName, const QList<QPair<QString, QString>>& changes)
{
    const QString table = store.resolveTable(tableName);
    if (table.isEmpty())
        throw StoreError(QStringLiteral("no such table: %1").arg(tableName), StoreError::NotFound);
    for (const auto& c : changes)
        store.field(table, c.first); // throws when missing
    auto changedType = [&](const QString& name) {
        for (const auto& c : changes)
            if (c.first.compare(name, Qt::CaseInsensitive) == 0)
                return c.second;
        return QString();
    };
    QStringList defs, pk;
    {
        Statement q(store, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid"));
        q.bind(1, table);
        QList<QPair<int, QString>> keys;
        while (q.step()) {
            const QString name = q.value(0).toString();
            const QString changed = changedType(name);
            const QString type = !changed.isEmpty() ? changed
                                 : store.field(table, name).type == FieldType::AutoInc
                                     ? QStringLiteral("AUTOINC")
                                     : q.value(1).toString();
            defs << name + QLatin1Char(' ') + type;
            if (q.value(2).toInt() > 0)
                keys << qMakePair(q.value(2).toInt(), name);
        }
        std::sort(keys.begin(), keys.end());
        for (const auto& k : keys)
            pk << k.second;
    }
    QStringList indexSql;
    {
        Statement q(
            store,
            QStringLiteral(
                "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL"));
        q.bind(1, table);
        while (q.step())
            indexSql << q.value(0).toString();
    }
    const QString tmp = table + QStringLiteral("__neu");
    const bool own = !store.inTransaction();
    if (own)
        store.beginExclusive();
    try {
        QString create =
            QStringLiteral("CREATE TABLE ") + tmp + QStringLiteral(" (") + defs.join(QStringLiteral(", "));
        if (!pk.isEmpty())
            create += QStringLiteral(", PRIMARY KEY (") + pk.join(QLatin1Char(',')) + QLatin1Char(')');
        store.exec(create + QStringLiteral(");"));
        store.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(tmp, table));
        store.exec(QStringLiteral("DROP TABLE ") + table);
        store.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(tmp, table));
        for (const QString& sql : indexSql)
            store.exec(sql);
        if (own)
            store.commit();
    } catch (...) {
        if (own)
            store.rollback();
        throw;
    }
}

namespace {

// A statement whose failure the upgrade passes over. An error after which SQLite
// has rolled the transaction back (a full disk, an I/O error) ends the run instead:
// the steps after it must not go on outside the transaction.
void runGuarded(Store& store, const QString& sql)
{
    try {
        store.exec(sql);
    } catch (const StoreError&) {
        if (!store.inTransaction())
            throw;
    }
}

void upgradeSteps(Store& store, MaintenanceReporter& reporter)
{
    reporter.setProgressMax(33);
    QStringList tables;
    for (const QString& t : store.tables())
        tables << t.toUpper();
    reporter.setStatus(QStringLiteral("Táblák létrehozása"));

    reporter.stepProgress();
    if (!tables.contains(QLatin1String("BEALLIT"))) {
        runGuarded(store, QStringLiteral("CREATE TABLE beallit(\n beallit AUTOINC,\n leltszam INT,\n "
                                         "leltszammaszk CHAR(15),\nPRIMARY KEY (beallit));"));
        runGuarded(store,
                   QStringLiteral("INSERT INTO beallit (leltszam,leltszammaszk)\nVALUES (0,'0000000');"));
        store.exec(QStringLiteral("INSERT INTO tipus (tipus_nev) VALUES ('Kotta');"));
    }
    reporter.stepProgress();
    if (!tables.contains(QLatin1String("POLC")))
        runGuarded(
            store,
            QStringLiteral("CREATE TABLE polc(\n polc AUTOINC,\n polc_nev CHAR(25),\nPRIMARY KEY (polc));"));
    reporter.stepProgress();
    if (!tables.contains(QLatin1String("SOROZAT")))
        runGuarded(
            store,
            QStringLiteral(
                "CREATE TABLE sorozat (\n sorozat AUTOINC,\n sorozat_nev CHAR(50),\nPRIMARY KEY(sorozat));"));
    reporter.stepProgress();
    if (!tables.contains(QLatin1String("SZAKJEL")))
        runGuarded(store, QStringLiteral("CREATE TABLE szakjel (\n szakjel CHAR(10),\n szakjel_nev "
                                         "CHAR(50),\nPRIMARY KEY(szakjel));"));

    reporter.setStatus(QStringLiteral("Mezők ellenőrzése, létrehozása"));
    reporter.stepProgress();
    // The field list is read once: every later check asks about the fields as they were.
    QStringList fields;
    for (const QString& f : store.fieldNames(QStringLiteral("konyv.DB")))
        fields << f.toUpper();
    // The type changes of az, tartalom and lista are made in one rebuild of the
    // table: each rebuild copies every row and re-creates every index.
    QList<QPair<QString, QString>> changes;
    if (store.field(QStringLiteral("konyv"), QStringLiteral("az")).type == FieldType::AutoInc)
        changes.append({QStringLiteral("az"), QStringLiteral("INT")});
    // A catalogue older than the contents field gets it as the catalogue program reads it.
    if (!fields.contains(QLatin1String("TARTALOM")))
        runGuarded(store, QStringLiteral("ALTER TABLE konyv ADD tartalom CHAR(255);"));
    else if (store.field(QStringLiteral("konyv"), QStringLiteral("tartalom")).type == FieldType::Memo)
        changes.append({QStringLiteral("tartalom"), QStringLiteral("CHAR(255)")});

    reporter.stepProgress();
    // A catalogue without lista gets the character field the catalogue program reads.
    if (!fields.contains(QLatin1String("LISTA")))
        runGuarded(store, QStringLiteral("ALTER TABLE konyv ADD lista CHAR(255);"));
    else if (store.field(QStringLiteral("konyv"), QStringLiteral("lista")).type == FieldType::Memo)
        changes.append({QStringLiteral("lista"), QStringLiteral("CHAR(255)")});
    if (!changes.isEmpty())
        ChangeFieldTypes(store, QStringLiteral("konyv.DB"), changes);

    reporter.stepProgress();
    if (!fields.contains(QLatin1String("SORSZAM"))) {
        runGuarded(store, QStringLiteral("ALTER TABLE konyv ADD sorszam INT;"));
        // Every item of every type in one sequence, in key order.
        Statement keys(store, QStringLiteral("SELECT rowid FROM konyv ORDER BY az"));
        QList<qint64> rows;
        while (keys.step())
            rows << keys.int64(0);
        Statement upd(store, QStringLiteral("UPDATE konyv SET sorszam=?1 WHERE rowid=?2"));
        for (int i = 0; i < rows.size(); ++i) {
            upd.reset();
            upd.bind(1, i + 1);
            upd.bind(2, rows.at(i));
            upd.step();
        }
    }

    static const char* const copies[] = {"kiado", "polc",    "targykor", "prgtipus",
                                         "mufaj", "minoseg", "sorozat"};
    for (const char* c : copies) {
        reporter.stepProgress();
        const QString n = QString::fromLatin1(c);
        if (fields.contains(n.toUpper() + QStringLiteral("_NEV")))
            continue;
        runGuarded(store, QStringLiteral("ALTER TABLE konyv ADD %1_nev CHAR(50);").arg(n));
        runGuarded(store,
                   QStringLiteral("UPDATE konyv SET %1_nev = (SELECT %1_nev FROM %1 WHERE %1.%1 = konyv.%1);")
                       .arg(n));
    }

    static const char* const others[][3] = {
        {"DAT_SELEJT", "ALTER TABLE konyv ADD dat_selejt DATE;", ""},
        {"TOROLVE", "ALTER TABLE konyv ADD torolve CHAR(1);", "UPDATE konyv SET torolve = 'N';"},
        {"DAT_BESZERZES", "ALTER TABLE konyv ADD dat_beszerzes DATE;", ""},
        {"SZAKJEL", "ALTER TABLE konyv ADD szakjel CHAR(10);", ""},
        {"KOLCSONZES", "ALTER TABLE konyv ADD kolcsonzes INT;", ""},
        {"POLC", "ALTER TABLE konyv ADD polc INT;", ""},
        {"DAT_KIADVA", "ALTER TABLE konyv ADD dat_kiadva DATE;", ""},
        {"DAT_VISSZAKELL", "ALTER TABLE konyv ADD dat_visszakell DATE;", ""},
        {"DAT_VISSZA", "ALTER TABLE konyv ADD dat_vissza DATE;", ""},
        {"UGYFEL", "ALTER TABLE konyv ADD ugyfel INT;", ""},
        {"ISBN", "ALTER TABLE konyv ADD isbn CHAR(20);", ""},
        {"ALCIM", "ALTER TABLE konyv ADD alcim CHAR(128);", ""},
        {"SZERKESZTO", "ALTER TABLE konyv ADD szerkeszto CHAR(255);", ""},
        {"AR", "ALTER TABLE konyv ADD ar FLOAT;", "UPDATE konyv SET ar=0;"},
        {"SOROZAT", "ALTER TABLE konyv ADD sorozat INT;", "UPDATE konyv SET sorozat=0;"},
        {"SZOVEG", "ALTER TABLE konyv ADD szoveg CHAR(255);", ""},
    };
    for (const auto& row : others) {
        reporter.stepProgress();
        if (fields.contains(QString::fromLatin1(row[0])))
            continue;
        runGuarded(store, QString::fromLatin1(row[1]));
        if (row[2][0] != '\0')
            runGuarded(store, QString::fromLatin1(row[2]));
    }

    // Fields of the oldest catalogues that no step above adds (the item views read
    // every one of them): added empty, with the current type.
    QStringList now;
    for (const QString& f : store.fieldNames(QStringLiteral("konyv.DB")))
        now << f.toUpper();
    for (const FieldDef& f : schemaTable(QStringLiteral("konyv"))->fields)
        if (!now.contains(f.name.toUpper()))
            runGuarded(store, QStringLiteral("ALTER TABLE konyv ADD %1 %2;").arg(f.name, fieldTypeText(f)));

    // Lookup tables that the oldest catalogues (and Paradox folders missing a file) lack:
    // made empty, with their indexes, so that the item views and the index rebuild
    // find every table they name.
    for (const char* name : RebuildOrder) {
        const QString table = QString::fromLatin1(name);
        if (tables.contains(table.toUpper()) || !store.resolveTable(table).isEmpty())
            continue;
        const TableDef* def = schemaTable(table);
        runGuarded(store, createTableStatement(*def));
        for (const IndexDef& idx : def->indexes)
            runGuarded(store, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                  .arg(physicalIndexName(table, idx.name), table, idx.field));
    }
}

} // namespace

bool NeedsUpgrade(Store& store)
{
    QStringList tables;
    for (const QString& t : store.tables())
        tables << t.toUpper();
    for (const char* t : RebuildOrder)
        if (!tables.contains(QString::fromLatin1(t).toUpper()))
            return true;
    QStringList have;
    for (const FieldDef& f : store.fields(QStringLiteral("konyv"))) {
        const QString name = f.name.toLower();
        if (name == QLatin1String("az") && f.type == FieldType::AutoInc)
            return true;
        if ((name == QLatin1String("tartalom") || name == QLatin1String("lista")) &&
            f.type == FieldType::Memo)
            return true;
        have << name;
    }
    for (const FieldDef& f : schemaTable(QStringLiteral("konyv"))->fields)
        if (f.name != QLatin1String("isbn") && !have.contains(f.name.toLower()))
            return true;
    return false;
}

QList<ParadoxTableResult> ImportParadoxCatalogue(const QString& from, const QString& to,
                                                 MaintenanceReporter& reporter,
                                                 const ParadoxProgress& progress)
{
    return importParadoxCatalogue(from, to, progress, [&reporter](const QString& built) {
        Store store(QStringLiteral("Atvetel"));
        bool done = false;
        try {
            store.openFile(built);
            done = UpgradeDatabase(store, reporter);
        } catch (const StoreError& e) {
            throw StoreError(QStringLiteral("Az átvett katalógus verzióváltása nem sikerült: ") + e.message(),
                             e.kind());
        }
        if (!done)
            throw StoreError(QStringLiteral("Az átvett katalógus verzióváltása nem sikerült."),
                             StoreError::Busy);
    });
}

bool UpgradeDatabase(Store& store, MaintenanceReporter& reporter)
{
    // SQLite's schema changes are transactional: the whole upgrade is one
    // transaction, so that a run that is killed, loses its computer or fails in an
    // unguarded step leaves the catalogue exactly as it was, and the next run
    // does all of it.
    if (!tryBeginExclusive(store)) {
        reporter.showError(HeldElsewhereText);
        return false;
    }
    // The upgrade rewrites the item table several times: with its pages kept in
    // memory (up to 128 MB) they are written once, at the commit.
    store.exec(QStringLiteral("PRAGMA cache_size=-131072"));
    auto usualCache = [&store] {
        try {
            store.exec(QStringLiteral("PRAGMA cache_size=-2000"));
        } catch (const StoreError&) {
        }
    };
    try {
        upgradeSteps(store, reporter);
        // The store's own indexes for the item views, now that sorszam is there: made
        // here, before any window reads the views, and with the rest of the upgrade.
        store.ensureViewIndexes();
        store.commit();
    } catch (...) {
        rollbackQuietly(store);
        usualCache();
        throw;
    }
    usualCache();
    reporter.showInfo(QStringLiteral("Verzióváltás kész"));
    return true;
}

} // namespace tekavo
