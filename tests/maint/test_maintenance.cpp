// Index rebuild and version upgrade on copies of an older catalogue.
#include "dataset.h"
#include "dialect.h"
#include "hungarian_sql.h"
#include "maintenance.h"
#include "queryhelpers.h"
#include "schema.h"
#include "store.h"
#include "storeerror.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace tekavo;

namespace {

struct Recorder : MaintenanceReporter
{
    QStringList statuses, errors, infos;
    int max = 0, steps = 0;
    void setStatus(const QString& t) override { statuses << t; }
    void setProgressMax(int m) override { max = m; }
    void stepProgress() override { ++steps; }
    void showError(const QString& t) override { errors << t; }
    void showInfo(const QString& t) override { infos << t; }
};

// A catalogue built from the SQL of an older version.
struct OldCatalogue
{
    QTemporaryDir dir;
    Store store;
    OldCatalogue()
    {
        // Built through SQLite itself: the store opens only what is a catalogue already.
        sqlite3* db = nullptr;
        sqlite3_open(dir.filePath(catalogueFileName()).toUtf8().constData(), &db);
        registerHungarianSql(db);
        QFile sql(QStringLiteral(TEKAVO_TEST_DATA "/old_catalogue.sql"));
        sql.open(QIODevice::ReadOnly);
        for (const QString& statement : splitStatements(QString::fromUtf8(sql.readAll())))
            sqlite3_exec(db, translateSql(statement).toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        store.open(dir.path());
    }
};

QString schemaText(Store& s)
{
    Query q(&s);
    return QueryStr(q,
                    QStringLiteral("SELECT group_concat(name || ':' || IFNULL(sql, ''), '\n') FROM (SELECT * "
                                   "FROM sqlite_master ORDER BY name)"),
                    QString());
}

QString dataText(Store& s)
{
    Query q(&s);
    return QueryStr(
        q,
        QStringLiteral("SELECT group_concat(az || '|' || IFNULL(cim,'') || '|' || IFNULL(sorszam,'') || '|' "
                       "|| IFNULL(kiado_nev,''), ';') FROM (SELECT * FROM konyv ORDER BY az)"),
        QString());
}

QStringList indexesOf(Store& s, const QString& table)
{
    Query q(&s);
    q.setSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='%1' AND name "
                            "LIKE '%1_idx_%' ORDER BY rowid")
                 .arg(table));
    q.open();
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.valueAt(r, 0).toString().mid(table.size() + 1);
    return out;
}

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void upgradeBringsOldCatalogueUpToDate()
    {
        OldCatalogue c;
        Recorder r;
        UpgradeDatabase(c.store, r);
        QCOMPARE(r.infos, QStringList{QStringLiteral("Verzióváltás kész")});
        QCOMPARE(r.max, 33);
        QVERIFY(r.steps <= 33);
        QCOMPARE(r.statuses, QStringList({QStringLiteral("Táblák létrehozása"),
                                          QStringLiteral("Mezők ellenőrzése, létrehozása")}));
        Query q(&c.store);
        QCOMPARE(QueryStr(q, QStringLiteral("SELECT leltszam || leltszammaszk FROM beallit"), QString()),
                 QStringLiteral("00000000"));
        QCOMPARE(QueryStr(q, QStringLiteral("SELECT tipus_nev FROM tipus WHERE tipus = 9"), QString()),
                 QStringLiteral("Kotta"));
        for (const char* t : {"polc", "sorozat", "szakjel"})
            QVERIFY(!c.store.resolveTable(QString::fromLatin1(t)).isEmpty());
        // az: a plain integer keeping its values; memo fields now CHAR(255) keeping their text
        QCOMPARE(c.store.field(QStringLiteral("konyv"), QStringLiteral("az")).type, FieldType::Int);
        QCOMPARE(QueryStr(q,
                          QStringLiteral("SELECT group_concat(az) FROM (SELECT az FROM konyv ORDER BY az)"),
                          QString()),
                 QStringLiteral("1,2,4"));
        for (const char* f : {"tartalom", "lista"}) {
            const FieldDef fd = c.store.field(QStringLiteral("konyv"), QString::fromLatin1(f));
            QCOMPARE(fd.type, FieldType::Char);
            QCOMPARE(fd.size, 255);
        }
        QCOMPARE(QueryStr(q, QStringLiteral("SELECT tartalom FROM konyv WHERE az = 1"), QString()),
                 QStringLiteral("Regény az ostromról"));
        QVERIFY(QueryStr(q, QStringLiteral("SELECT lista FROM konyv WHERE az = 2"), QString())
                    .contains(QStringLiteral("Úgy szeretnék")));
        QCOMPARE(c.store.field(QStringLiteral("konyv"), QStringLiteral("isbn")).size, 15); // kept
        QCOMPARE(dataText(c.store),
                 QStringLiteral("1|Egri csillagok|1|Magvető;2|Add már, uramisten|2|Hungaroton;4|A kőszívű "
                                "ember fiai|3|Magvető"));
        QCOMPARE(QueryInt(q,
                          QStringLiteral("SELECT COUNT(*) FROM konyv WHERE torolve = 'N' AND ar = 0 AND "
                                         "sorozat = 0 AND polc_nev IS NULL"),
                          -1),
                 3);
        QCOMPARE(QueryInt(q, QStringLiteral("SELECT COUNT(*) FROM konyv WHERE mufaj_nev IS NULL"), -1), 1);
        QVERIFY(indexesOf(c.store, QStringLiteral("konyv"))
                    .contains(QStringLiteral("idx_cim"))); // indexes survive
        // every field of the current schema is there
        for (const FieldDef& f : schemaTable(QStringLiteral("konyv"))->fields)
            QVERIFY2(c.store.fieldNames(QStringLiteral("konyv")).contains(f.name), qPrintable(f.name));
        // New items continue from the largest az.
        QCOMPARE(QueryInt(q, QStringLiteral("SELECT MAX(az) FROM konyv;"), 0) + 1, 5);

        // A second run changes nothing.
        const QString schema = schemaText(c.store), data = dataText(c.store);
        Recorder again;
        UpgradeDatabase(c.store, again);
        QCOMPARE(schemaText(c.store), schema);
        QCOMPARE(dataText(c.store), data);
        QCOMPARE(QueryInt(q, QStringLiteral("SELECT COUNT(*) FROM tipus"), -1), 9);
    }

    // An old catalogue without lista gets the character field the catalogue program reads.
    void upgradeAddsMissingLista()
    {
        OldCatalogue c;
        c.store.exec(QStringLiteral("ALTER TABLE konyv DROP COLUMN lista"));
        Recorder r;
        UpgradeDatabase(c.store, r);
        const FieldDef lista = c.store.field(QStringLiteral("konyv"), QStringLiteral("lista"));
        QCOMPARE(lista.type, FieldType::Char);
        QCOMPARE(lista.size, 255);
        QCOMPARE(r.infos, QStringList{QStringLiteral("Verzióváltás kész")});
    }

    void upgradeLeavesCurrentCatalogueAlone()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store s;
        s.open(dir.path());
        const QString schema = schemaText(s);
        Recorder r;
        UpgradeDatabase(s, r);
        QCOMPARE(schemaText(s), schema);
        QCOMPARE(r.infos, QStringList{QStringLiteral("Verzióváltás kész")});
    }

    void failedTableRebuildChangesNothing()
    {
        OldCatalogue c;
        c.store.exec(
            QStringLiteral("CREATE TABLE konyv__neu (x INT)")); // the rebuild cannot create its table
        Query q(&c.store);
        const QString sql = QStringLiteral("SELECT group_concat(az || cim) FROM konyv");
        const QString data = QueryStr(q, sql, QString());
        QVERIFY_THROWS_EXCEPTION(StoreError, ChangeFieldType(c.store, QStringLiteral("konyv.DB"),
                                                             QStringLiteral("az"), QStringLiteral("INT")));
        QCOMPARE(c.store.field(QStringLiteral("konyv"), QStringLiteral("az")).type, FieldType::AutoInc);
        QCOMPARE(QueryStr(q, sql, QString()), data);
        QVERIFY(!c.store.inTransaction());
    }

    void rebuildCreatesTheIndexSet()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store s;
        s.open(dir.path());
        s.exec(QStringLiteral("DROP INDEX konyv_idx_cim"));
        s.exec(QStringLiteral("DROP INDEX kiado_idx_kiado_nev"));
        for (int run = 0; run < 2; ++run) {
            Recorder r;
            QVERIFY(RebuildIndexes(s, r));
            QCOMPARE(r.errors, QStringList());
            QCOMPARE(r.infos, QStringList{QStringLiteral("Indexek újraépítése kész.")});
            QCOMPARE(r.steps, 13);
            QCOMPARE(r.statuses.first(), QStringLiteral("Index készítés: kiado.DB"));
            QCOMPARE(r.statuses.last(), QStringLiteral("Index készítés: tipus.DB"));
            for (const TableDef& t : catalogueSchema()) {
                QStringList expected;
                for (const IndexDef& i : t.indexes)
                    expected << i.name;
                QCOMPARE(indexesOf(s, t.name), expected);
            }
        }
    }

    void rebuildOnOldCatalogueStopsPerTable()
    {
        OldCatalogue c;
        Recorder r;
        QVERIFY(!RebuildIndexes(c.store, r));
        // beallit, polc, sorozat, szakjel are missing; konyv stops at its first missing field.
        QCOMPARE(r.errors.size(), 5);
        QVERIFY(r.errors.at(0).startsWith(QStringLiteral("Ismeretlen hiba: beallit.DB\r\n")));
        QVERIFY(r.errors.at(1).startsWith(QStringLiteral("Ismeretlen hiba: konyv.DB\r\n")));
        QVERIFY(r.errors.at(1).contains(QStringLiteral("targykor_nev")));
        QCOMPARE(indexesOf(c.store, QStringLiteral("konyv")),
                 QStringList({"idx_azonosito", "idx_szerzo", "idx_cim"}));
        QCOMPARE(indexesOf(c.store, QStringLiteral("mufaj")),
                 QStringList({"idx_mufaj_nev"})); // others still processed
        QCOMPARE(r.infos, QStringList{QStringLiteral("Indexek újraépítése kész.")});
    }

    void rebuildSkipsTablesInUse()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store s, other;
        s.open(dir.path());
        other.open(dir.path());
        s.setBusyTimeout(20);
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        Recorder r;
        QVERIFY(!RebuildIndexes(s, r));
        QCOMPARE(r.errors.size(), 13);
        QVERIFY(r.errors.first().startsWith(
            QStringLiteral("A következő file nem törölhető, valószínüleg használatban van:\r\n")));
        QVERIFY(r.errors.first().contains(QStringLiteral("(kiado)")));
        other.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(indexesOf(s, QStringLiteral("konyv")).size(), 13); // nothing was dropped
    }

    void damagedCatalogueIsNotCalledDone()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        {
            Store s;
            s.open(dir.path());
            s.exec(QStringLiteral("BEGIN"));
            for (int i = 1; i <= 3000; ++i)
                s.exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, sorszam) VALUES (%1, 1, 'cím %1 "
                                      "hosszabb szöveggel a lapokért', %1)")
                           .arg(i));
            s.exec(QStringLiteral("COMMIT"));
        }
        // Overwrite pages in the middle of the file.
        QFile f(dir.filePath(catalogueFileName()));
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.write(QByteArray(8192, '\x5a'));
        f.close();
        Store s;
        try {
            s.open(dir.path());
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Corrupt);
            return;
        }
        Recorder r;
        bool ok = true;
        try {
            ok = RebuildIndexes(s, r);
        } catch (const StoreError&) {
            ok = false;
        }
        QVERIFY(!ok);
        QVERIFY(r.infos.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "test_maintenance.moc"
