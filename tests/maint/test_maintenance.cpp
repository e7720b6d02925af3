// Index rebuild and version upgrade on copies of an older catalogue; the
// maintenance against a catalogue in use; an upgrade killed at random moments.
#include "maint/core/cataloguefolder.h"
#include "maint/core/maintenance.h"
#include "store/dataset.h"
#include "store/dialect.h"
#include "store/hungarian_sql.h"
#include "store/queryhelpers.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/storeerror.h"
#include "store/uselock.h"
#include "tests/common/oldcatalogue.h"
#include "tests/maint/usemarkholder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#include <sqlite3.h>

using namespace tekavo;

namespace {

// Keeps what a maintenance run reports so that a test can compare it afterwards: the texts in the
// order they came, the last announced maximum and the number of steps.
struct Recorder : MaintenanceReporter
{
    QStringList statuses, errors, infos;
    int max = 0, steps = 0;
    // Runs inside setStatus(), so a test can act at an exact point of a run;
    // lockTakenMidRunSkipsThatTable takes and drops a lock this way. It is empty by default, and
    // calling an empty std::function throws, hence the check before the call.
    std::function<void(const QString&)> onStatus;
    void setStatus(const QString& t) override
    {
        statuses << t;
        if (onStatus)
            onStatus(t);
    }
    void setProgressMax(int m) override { max = m; }
    void stepProgress() override { ++steps; }
    void showError(const QString& t) override { errors << t; }
    void showInfo(const QString& t) override { infos << t; }
};

// Records what opening a folder asks and tells, and answers as told.
struct OpeningRecorder : CatalogueOpening
{
    // Both questions are answered with yes unless a test says otherwise; refusedOpeningSaysWhy
    // relies on this to get as far as the upgrade itself.
    bool importAnswer = true;
    UpgradeAnswer upgradeAnswer = UpgradeAnswer::Upgrade;
    // `steps` holds "+n" for a started and "-n" for an ended step n, so one list shows both which
    // steps ran and in what order. A failed step goes to `failures` as "n: message".
    QStringList asked, statuses, errors, infos, failures, steps;
    bool wasOpened = false;
    void setStatus(const QString& t) override { statuses << t; }
    void setProgressMax(int) override {}
    void stepProgress() override {}
    void showError(const QString& t) override { errors << t; }
    void showInfo(const QString& t) override { infos << t; }
    bool askImport(const QString&) override
    {
        asked << QStringLiteral("import");
        return importAnswer;
    }
    UpgradeAnswer askUpgrade(const QString&) override
    {
        asked << QStringLiteral("upgrade");
        return upgradeAnswer;
    }
    void stepStarted(OpeningStep s) override { steps << QStringLiteral("+%1").arg(int(s)); }
    void stepEnded(OpeningStep s) override { steps << QStringLiteral("-%1").arg(int(s)); }
    void stepFailed(OpeningStep s, const StoreError& e) override
    {
        // The message is put in last, so a percent sign inside it is not taken for a place marker.
        failures << QStringLiteral("%1: %2").arg(int(s)).arg(e.message());
    }
    void opened(Store&) override { wasOpened = true; }
};

// A catalogue built from the SQL of an older version.

QString schemaText(Store& s)
{
    // Joins "name:sql" of each entry, sorted by name, so two calls can be compared as plain texts.
    // The indexes SQLite makes itself have a NULL sql; without IFNULL the whole entry would become
    // NULL and group_concat would skip it.
    Query q(&s);
    return QueryStr(q,
                    QStringLiteral("SELECT group_concat(name || ':' || IFNULL(sql, ''), '\n') FROM (SELECT * "
                                   "FROM sqlite_master ORDER BY name)"),
                    QString());
}

// One "az|cim|sorszam|kiado_nev" entry per item, in az order, joined by semicolons. NULL and an
// empty text look the same here. The query names sorszam, so it fails on a table without that
// field; the tests call it only after an upgrade.
QString dataText(Store& s)
{
    Query q(&s);
    return QueryStr(
        q,
        QStringLiteral("SELECT group_concat(az || '|' || IFNULL(cim,'') || '|' || IFNULL(sorszam,'') || '|' "
                       "|| IFNULL(kiado_nev,''), ';') FROM (SELECT * FROM konyv ORDER BY az)"),
        QString());
}

// The table's indexes that follow the naming pattern, with the table name cut off: "konyv_idx_cim"
// gives mid(6), that is "idx_cim". An index such as konyv_tk_szerzo_az_tipus does not match and is
// left out. The order is that of the entries in sqlite_master, so a test can also see in which
// order a rebuild made them.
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

// The text expected when another connection holds the database lock. It names no number of users,
// unlike the message built from the use marks.
const QString HeldElsewhere =
    QStringLiteral("Az adatbázist egy másik gép vagy program éppen használja; zárja be ott a Tov Tekavo "
                   "programot, majd próbálja újra.");

// Everything a catalogue holds, table by table: its definition and its rows in
// storage order (hashed), and every index and trigger.
QStringList catalogueContents(const QString& folder)
{
    // Opens a connection of its own, so it sees only what has been committed. After a killed run
    // this opening has a side effect: SQLite finds the leftover journal and rolls the unfinished
    // transaction back when the file is first read.
    Store s;
    s.open(folder);
    // The list is complete and its statement gone before the tables are read one by one.
    QList<QStringList> objects;
    {
        Statement m(
            s, QStringLiteral("SELECT type, name, IFNULL(sql, '') FROM sqlite_master ORDER BY type, name"));
        while (m.step())
            objects << QStringList{m.value(0).toString(), m.value(1).toString(), m.value(2).toString()};
    }
    QStringList out;
    for (const QStringList& o : objects) {
        QString line = o.join(QLatin1Char('|'));
        if (o.at(0) == QLatin1String("table")) {
            QStringList cols;
            {
                Statement c(s, QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
                c.bind(1, o.at(1));
                // quote() writes a value as an SQL literal, so NULL, '' and '1' as against 1 stay
                // different. It also turns NULL into the text NULL; a bare NULL would make the
                // joined row NULL and drop it from group_concat.
                while (c.step())
                    cols << QStringLiteral("quote(\"%1\")").arg(c.value(0).toString());
            }
            // Ordering by rowid makes the storage order part of the comparison, so a table rebuild
            // that kept the rows but shuffled them would show. Both arguments go in with one arg()
            // call, so a percent sign in a column name is not expanded again.
            Statement r(s, QStringLiteral("SELECT count(*), group_concat(r, char(10)) FROM (SELECT %1 AS r "
                                          "FROM \"%2\" ORDER BY rowid)")
                               .arg(cols.join(QStringLiteral(" || '|' || ")), o.at(1)));
            // An aggregate without GROUP BY gives exactly one row, for an empty table too, so the
            // result of step() needs no check.
            r.step();
            const int rows = r.value(0).toInt();
            // The hash keeps the entry to one line even for thousands of rows. When two lists
            // differ, the entry tells which table changed, and the row count beside it whether
            // rows were lost or only altered.
            const QByteArray h =
                QCryptographicHash::hash(r.value(1).toString().toUtf8(), QCryptographicHash::Sha1);
            line += QStringLiteral("|%1 rows|").arg(rows) + QString::fromLatin1(h.toHex());
        }
        out << line;
    }
    return out;
}

// An exit code of -1 stands for a run without a usable result, so comparing with 0 or 1 fails for
// a crash and a timeout alike.
struct CliRun
{
    int exitCode = -1;
    QString out, err;
};

// Runs the command line tool and waits up to a minute for its end. TEKAVO_BIN_DIR has to be
// defined by the build as a string literal, since it is joined with the program name at compile
// time.
CliRun runTekavo(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), args);
    CliRun r;
    // False both when the program could not be started and when it is still running after 60
    // seconds. In the second case the destructor of QProcess kills it.
    if (!p.waitForFinished(60000))
        return r;
    // After a crash exitCode() has no meaning, so it is read only after a normal exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The whole file, or an empty array when it cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test builds its own folder, either an OldCatalogue or one made by Store::createCatalogue(),
// so the tests do not depend on their order. A slot ending in _data supplies the rows for the slot
// named like it.
class TestMaintenance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Points QStandardPaths at test locations before the first test runs, so this process does not
    // touch the user's own settings folders. It is a setting of this process and does not reach
    // the tools started by runTekavo().
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // One upgrade is checked from its messages down to single values, then a second run over the
    // result has to leave schema and data unchanged.
    void upgradeBringsOldCatalogueUpToDate()
    {
        OldCatalogue c;
        Recorder r;
        UpgradeDatabase(c.store, r);
        QCOMPARE(r.infos, QStringList{QStringLiteral("Verzióváltás kész")});
        // The announced maximum is fixed, while the steps really taken may be fewer.
        QCOMPARE(r.max, 33);
        QVERIFY(r.steps <= 33);
        QCOMPARE(r.statuses, QStringList({QStringLiteral("Táblák létrehozása"),
                                          QStringLiteral("Mezők ellenőrzése, létrehozása")}));
        Query q(&c.store);
        // Two fields in one check: together they have to give eight zeros. If either were NULL,
        // the concatenation would be NULL and the comparison would fail.
        QCOMPARE(QueryStr(q, QStringLiteral("SELECT leltszam || leltszammaszk FROM beallit"), QString()),
                 QStringLiteral("00000000"));
        // A row the upgrade inserts; the trigger in failedUpgradeLeavesTheCatalogueAsItWas makes
        // exactly this insert fail.
        QCOMPARE(QueryStr(q, QStringLiteral("SELECT tipus_nev FROM tipus WHERE tipus = 9"), QString()),
                 QStringLiteral("Kotta"));
        // Three of the tables the old catalogue lacks; rebuildOnOldCatalogueStopsPerTable meets
        // them as missing.
        for (const char* t : {"polc", "sorozat", "szakjel"})
            QVERIFY(!c.store.resolveTable(QString::fromLatin1(t)).isEmpty());
        // az: a plain integer keeping its values; memo fields now CHAR(255) keeping their text
        QCOMPARE(c.store.field(QStringLiteral("konyv"), QStringLiteral("az")).type, FieldType::Int);
        // The gap at 3 has to stay: az identifies an item, so the change of type must not renumber
        // the rows.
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
        // sorszam is numbered without gaps in az order, so az 1, 2, 4 get sorszam 1, 2, 3.
        QCOMPARE(dataText(c.store),
                 QStringLiteral("1|Egri csillagok|1|Magvető;2|Add már, uramisten|2|Hungaroton;4|A kőszívű "
                                "ember fiai|3|Magvető"));
        // The fields that are new to old rows: a mark, numbers and a name. All three items have to
        // match every condition; the fallback of -1 cannot be mistaken for a count.
        QCOMPARE(QueryInt(q,
                          QStringLiteral("SELECT COUNT(*) FROM konyv WHERE torolve = 'N' AND ar = 0 AND "
                                         "sorozat = 0 AND polc_nev IS NULL"),
                          -1),
                 3);
        // One of the three items ends without a mufaj_nev, so the other two do carry a name after
        // the run.
        QCOMPARE(QueryInt(q, QStringLiteral("SELECT COUNT(*) FROM konyv WHERE mufaj_nev IS NULL"), -1), 1);
        // Changing a field's type goes through a new table, and SQLite drops a table's indexes
        // together with the table, so the rebuild has to make them again.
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
        // Comparing the whole schema text also catches a table that was rebuilt needlessly with a
        // different definition.
        QCOMPARE(schemaText(c.store), schema);
        QCOMPARE(dataText(c.store), data);
        // Still nine types: the second run did not insert the "Kotta" row again.
        QCOMPARE(QueryInt(q, QStringLiteral("SELECT COUNT(*) FROM tipus"), -1), 9);
    }

    // What the program and the tool take for an older shape: what the upgrade would
    // change, not what the program adds itself at start (isbn, altipus).
    void needsUpgradeTellsOldFromCurrent()
    {
        OldCatalogue c;
        QVERIFY(NeedsUpgrade(c.store));
        Recorder r;
        QVERIFY(UpgradeDatabase(c.store, r));
        QVERIFY(!NeedsUpgrade(c.store));

        // The second half goes the other way: it starts from a current catalogue and takes fields
        // away one at a time.
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store s;
        s.open(dir.path());
        QVERIFY(!NeedsUpgrade(s));
        // isbn is a field that TouchUpSchema() adds on opening, so its absence alone does not call
        // for an upgrade.
        s.exec(QStringLiteral("ALTER TABLE konyv DROP COLUMN isbn"));
        QVERIFY(!NeedsUpgrade(s));
        // isbn is still missing here, but the check just before showed that this does not count,
        // so the changed answer comes from szoveg alone.
        s.exec(QStringLiteral("ALTER TABLE konyv DROP COLUMN szoveg"));
        QVERIFY(NeedsUpgrade(s));
    }

    // An old catalogue without lista gets the character field the catalogue program reads.
    void upgradeAddsMissingLista()
    {
        OldCatalogue c;
        // Elsewhere lista is an existing memo field that gets converted; without the column the
        // upgrade has to take the other path and add it, with the same type and width as the
        // result.
        c.store.exec(QStringLiteral("ALTER TABLE konyv DROP COLUMN lista"));
        Recorder r;
        UpgradeDatabase(c.store, r);
        const FieldDef lista = c.store.field(QStringLiteral("konyv"), QStringLiteral("lista"));
        QCOMPARE(lista.type, FieldType::Char);
        QCOMPARE(lista.size, 255);
        QCOMPARE(r.infos, QStringList{QStringLiteral("Verzióváltás kész")});
    }

    // A memo longer than the CHAR(255) it becomes is kept whole: the upgrade loses
    // no text; only later writes through a cursor cut to the width.
    void upgradeKeepsLongMemoTextWhole()
    {
        OldCatalogue c;
        // This letter takes two bytes in UTF-8, so the text is 300 characters or 600 bytes long
        // and exceeds 255 whichever way the width is counted.
        const QString longText = QString(300, QChar(0x151)); // "ő" × 300
        {
            // ?1 stands in both assignments, so the single bind fills both fields. The block ends
            // the statement's life before the upgrade works on the same table.
            Statement st(c.store, QStringLiteral("UPDATE konyv SET tartalom = ?1, lista = ?1 WHERE az = 4"));
            st.bind(1, longText);
            st.step();
        }
        Recorder r;
        QVERIFY(UpgradeDatabase(c.store, r));
        Query q(&c.store);
        QCOMPARE(QueryStr(q, QStringLiteral("SELECT tartalom FROM konyv WHERE az = 4"), QString()), longText);
        QCOMPARE(QueryStr(q, QStringLiteral("SELECT lista FROM konyv WHERE az = 4"), QString()), longText);
    }

    // A catalogue with nothing to change still gets the closing message, so that message does not
    // tell whether anything was altered.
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
        // The table is named here with its .DB ending, while field() below is given the bare name.
        QVERIFY_THROWS_EXCEPTION(StoreError, ChangeFieldType(c.store, QStringLiteral("konyv.DB"),
                                                             QStringLiteral("az"), QStringLiteral("INT")));
        QCOMPARE(c.store.field(QStringLiteral("konyv"), QStringLiteral("az")).type, FieldType::AutoInc);
        QCOMPARE(QueryStr(q, sql, QString()), data);
        // A transaction left open by the exception would swallow the next statements on this
        // connection and keep the catalogue locked for others.
        QVERIFY(!c.store.inTransaction());
    }

    void rebuildCreatesTheIndexSet()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store s;
        s.open(dir.path());
        // The first pass has two indexes to bring back, the second finds the set complete;
        // messages, steps and result have to be the same in both.
        s.exec(QStringLiteral("DROP INDEX konyv_idx_cim"));
        s.exec(QStringLiteral("DROP INDEX kiado_idx_kiado_nev"));
        for (int run = 0; run < 2; ++run) {
            Recorder r;
            QVERIFY(RebuildIndexes(s, r));
            QCOMPARE(r.errors, QStringList());
            QCOMPARE(r.infos, QStringList{QStringLiteral("Indexek újraépítése kész.")});
            // The number of steps does not depend on how much had to be made;
            // lockTakenMidRunSkipsThatTable expects 13 as well, with one table skipped.
            QCOMPARE(r.steps, 13);
            QCOMPARE(r.statuses.first(), QStringLiteral("Index készítés: kiado.DB"));
            QCOMPARE(r.statuses.last(), QStringLiteral("Index készítés: tipus.DB"));
            for (const TableDef& t : catalogueSchema()) {
                QStringList expected;
                for (const IndexDef& i : t.indexes)
                    expected << i.name;
                // Names and order are both compared. If only the missing idx_cim were created, it
                // would be listed after the indexes that were already there, so this also requires
                // the whole set of a table to be made anew in schema order.
                QCOMPARE(indexesOf(s, t.name), expected);
            }
        }
    }

    void rebuildOnOldCatalogueStopsPerTable()
    {
        OldCatalogue c;
        Recorder r;
        // False tells that at least one table failed, but the run goes on to the tables after it.
        QVERIFY(!RebuildIndexes(c.store, r));
        // beallit, polc, sorozat, szakjel are missing; konyv stops at its first missing field.
        QCOMPARE(r.errors.size(), 5);
        QVERIFY(r.errors.at(0).startsWith(QStringLiteral("Ismeretlen hiba: beallit.DB\r\n")));
        QVERIFY(r.errors.at(1).startsWith(QStringLiteral("Ismeretlen hiba: konyv.DB\r\n")));
        QVERIFY(r.errors.at(1).contains(QStringLiteral("targykor_nev")));
        // konyv keeps the indexes that were made before the first one on a missing field,
        // targykor_nev; those after it are not attempted.
        QCOMPARE(indexesOf(c.store, QStringLiteral("konyv")),
                 QStringList({"idx_azonosito", "idx_szerzo", "idx_cim"}));
        QCOMPARE(indexesOf(c.store, QStringLiteral("mufaj")),
                 QStringList({"idx_mufaj_nev"})); // others still processed
        // The closing message comes in spite of the five errors, so a caller has to look at the
        // return value or the errors to know whether all went well.
        QCOMPARE(r.infos, QStringList{QStringLiteral("Indexek újraépítése kész.")});
    }

    // Another connection holding the catalogue is found at once and reported once,
    // not once per table after a long wait each; nothing is changed.
    void heldCatalogueIsReportedOnce_data()
    {
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("index rebuild") << false;
        QTest::newRow("version upgrade") << true;
    }
    void heldCatalogueIsReportedOnce()
    {
        QFETCH(bool, upgrade);
        OldCatalogue c;
        Store other;
        // A second connection to the same folder plays the other program.
        other.open(c.dir.path());
        const QStringList before = catalogueContents(c.dir.path());
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without anything having been written,
        // so from here on the maintenance cannot start a write of its own.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        Recorder r;
        QElapsedTimer t;
        t.start();
        const bool done = upgrade ? UpgradeDatabase(c.store, r) : RebuildIndexes(c.store, r);
        // The limit leaves room for one short wait; waits repeated for table after table would add
        // up beyond it.
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!done);
        QCOMPARE(r.errors, QStringList{HeldElsewhere});
        QCOMPARE(r.infos, QStringList());
        QVERIFY(!c.store.inTransaction());
        // The lock has to go before the contents are read again. The transaction wrote nothing, so
        // rolling it back cannot hide a change made by the maintenance.
        other.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(catalogueContents(c.dir.path()), before);
    }

    // A lock that another program takes during the rebuild keeps that table as it
    // is, with the message naming it; the tables before and after are rebuilt.
    void lockTakenMidRunSkipsThatTable()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store s, other;
        s.open(dir.path());
        other.open(dir.path());
        // One index is missing on the table that will be locked and one on a table handled later.
        // The first has to stay missing, which shows the table was skipped; the second has to come
        // back, which shows the run went on.
        s.exec(QStringLiteral("DROP INDEX konyv_idx_cim"));
        s.exec(QStringLiteral("DROP INDEX mufaj_idx_mufaj_nev"));
        Recorder r;
        // The hook runs within RebuildIndexes(), after a table is announced and before it is
        // worked on. The lock is thus held from the konyv status to the megj status. The single
        // expected error depends on megj being announced straight after konyv, so a change in the
        // table order breaks this test.
        r.onStatus = [&](const QString& status) {
            if (status == QStringLiteral("Index készítés: konyv.DB"))
                other.exec(QStringLiteral("BEGIN IMMEDIATE"));
            else if (status == QStringLiteral("Index készítés: megj.DB"))
                other.exec(QStringLiteral("ROLLBACK"));
        };
        QElapsedTimer t;
        t.start();
        QVERIFY(!RebuildIndexes(s, r));
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(r.errors.size(), 1);
        QVERIFY(r.errors.first().startsWith(
            QStringLiteral("A következő file nem törölhető, valószínüleg használatban van:\r\n")));
        QVERIFY(r.errors.first().endsWith(QStringLiteral("(konyv)")));
        // A rebuild that had dropped or created anything before meeting the lock would show here.
        QVERIFY(!indexesOf(s, QStringLiteral("konyv")).contains(QStringLiteral("idx_cim")));
        QCOMPARE(indexesOf(s, QStringLiteral("mufaj")), QStringList{QStringLiteral("idx_mufaj_nev")});
        QCOMPARE(r.steps, 13);
        QCOMPARE(r.infos, QStringList{QStringLiteral("Indexek újraépítése kész.")});
    }

    // An unguarded step that fails ends the upgrade with the catalogue as it was:
    // no beallit, no new tables, no new fields.
    void failedUpgradeLeavesTheCatalogueAsItWas()
    {
        OldCatalogue c;
        // The "Kotta" row cannot be added (the table stays, so the folder is still a catalogue).
        c.store.exec(QStringLiteral("CREATE TRIGGER no_kotta BEFORE INSERT ON tipus "
                                    "BEGIN SELECT RAISE(ABORT, 'no new type'); END"));
        // Taken after the trigger was created, because the trigger is itself an entry of
        // sqlite_master and so part of the contents compared below.
        const QStringList before = catalogueContents(c.dir.path());
        Recorder r;
        // The error leaves the function as an exception instead of going to the reporter, unlike
        // the held catalogue, which is reported through showError() and a false result.
        QVERIFY_THROWS_EXCEPTION(StoreError, UpgradeDatabase(c.store, r));
        QVERIFY(!c.store.inTransaction());
        QCOMPARE(r.infos, QStringList());
        QCOMPARE(catalogueContents(c.dir.path()), before);
    }

    // The use marks of running catalogue programs, as the maintenance counts them:
    // one per program, gone with the program however it ends.
    void useMarksAreCountedAndVanishWithTheirHolder()
    {
        QTemporaryDir dir;
        QCOMPARE(CatalogueInUseMessage(dir.path()), QString()); // never marked: no side file
        // Two holders on one folder have to get different slots; with a shared one they could not
        // be counted apart.
        UseMarkHolder first(dir.path()), second(dir.path());
        QVERIFY(first.held() && second.held());
        QVERIFY(first.slot() != second.slot());
        QCOMPARE(CatalogueUseMark::countUsers(dir.path()), 2);
        QCOMPARE(CatalogueInUseMessage(dir.path()),
                 QStringLiteral("Az adatbázist jelenleg 2 gépen / programban használják; zárja be ott a "
                                "Tov Tekavo programot, majd próbálja újra."));
        // An orderly end and, further down, a kill: the count has to fall by one in both cases.
        first.stop();
        QCOMPARE(CatalogueUseMark::countUsers(dir.path()), 1);
        second.kill(); // a crash leaves no stale mark
        QCOMPARE(CatalogueUseMark::countUsers(dir.path()), 0);
        QCOMPARE(CatalogueInUseMessage(dir.path()), QString());
        // The side file stays behind when the last mark is gone, so its presence does not mean
        // that the catalogue is in use; only countUsers() tells that.
        QVERIFY(QFileInfo::exists(dir.filePath(CatalogueUseMark::fileName())));
#ifdef Q_OS_LINUX
        // A mark survives another descriptor of the side file being opened and
        // closed in the same program (a backup reading the folder).
        CatalogueUseMark own;
        // With classic POSIX record locks, closing any descriptor of a file drops all locks the
        // process has on it. Opening and closing the side file here shows that the mark is not
        // lost that way.
        QVERIFY(own.take(dir.path()));
        {
            QFile f(dir.filePath(CatalogueUseMark::fileName()));
            QVERIFY(f.open(QIODevice::ReadOnly));
        }
        // The mark of the asking process itself is counted too.
        QCOMPARE(CatalogueUseMark::countUsers(dir.path()), 1);
        own.release();
        QCOMPARE(CatalogueUseMark::countUsers(dir.path()), 0);
#endif
    }

    // `tekavo reindex|upgrade` against a catalogue that a program has open somewhere:
    // refused with the count, the folder untouched; once it is closed, they run.
    void commandsRefuseACatalogueInUse_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("done");
        QTest::newRow("reindex") << "reindex"
                                 << "Indexek újraépítése kész.";
        QTest::newRow("upgrade") << "upgrade"
                                 << "Verzióváltás kész";
    }
    void commandsRefuseACatalogueInUse()
    {
        QFETCH(QString, command);
        QFETCH(QString, done);
        OldCatalogue c;
        c.store.exec(QStringLiteral("DROP INDEX konyv_idx_cim"));
        // The test's own connection has to be gone before the tool works on the file and its bytes
        // are compared.
        c.store.close();
        if (command == QLatin1String("reindex"))
            QVERIFY(runTekavo({"--db", c.dir.path(), "upgrade"}).exitCode == 0); // reindex wants it current
        const QString file = c.dir.filePath(catalogueFileName());
        const QByteArray before = fileBytes(file);
        {
            // The block sets how long the catalogue is in use: the holder goes at its end, and the
            // same command has to succeed right after it.
            UseMarkHolder holder(c.dir.path());
            QVERIFY(holder.held());
            // Listed only once the holder has its mark, because taking a mark creates the side
            // file. An earlier list would lack that file and the comparison below would fail.
            const QStringList entries = QDir(c.dir.path()).entryList(QDir::Files);
            const CliRun refused = runTekavo({"--db", c.dir.path(), command});
            QCOMPARE(refused.exitCode, 1);
            // A refusal goes to the error output with exit code 1 and leaves the standard output
            // empty.
            QCOMPARE(refused.err.trimmed(),
                     QStringLiteral("Az adatbázist jelenleg 1 gépen / programban használják; zárja be ott "
                                    "a Tov Tekavo programot, majd próbálja újra."));
            QCOMPARE(refused.out, QString());
            QCOMPARE(fileBytes(file), before);
            QCOMPARE(QDir(c.dir.path()).entryList(QDir::Files), entries);
        }
        const CliRun ran = runTekavo({"--db", c.dir.path(), command});
        QCOMPARE(ran.err, QString());
        QCOMPARE(ran.exitCode, 0);
        // Only the end of the output is compared, since the tool may print progress lines before
        // it.
        QVERIFY(ran.out.endsWith(done + QLatin1Char('\n')));
        QVERIFY(fileBytes(file) != before);
    }

    // Killed at random moments, the upgrade leaves either the old catalogue or the
    // finished one, and a rerun always ends exactly where an uninterrupted run ends.
    void interruptedUpgradeEndsLikeAWholeOne()
    {
        // Holds the untouched source, one copy that is upgraded without interruption, and a fresh
        // copy for each kill.
        QTemporaryDir work;
        QString source;
        {
            // The query below counts i from 1 to 8000 and derives the fields from it: i = 8000
            // gives tipus 8000 % 8 + 1 = 1, kiado 8000 % 3 = 2 and mufaj 0.
            OldCatalogue c;
            // Many items, so that the kills land inside the upgrade.
            c.store.exec(QStringLiteral(
                "INSERT INTO konyv (tipus, szerzo, cim, kiado, mufaj, polcon, tartalom, lista) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
                "SELECT i % 8 + 1, 'Szerző ' || i, 'Cím ' || i, i % 3, i % 2, i % 2, 'Tartalom ' || i, "
                "'Lista ' || i FROM n"));
            // Closed before copying, so the single catalogue file holds everything and no journal
            // belongs to it.
            c.store.close();
            source = work.filePath(QStringLiteral("old"));
            QDir().mkpath(source);
            QVERIFY(
                QFile::copy(c.dir.filePath(catalogueFileName()), QDir(source).filePath(catalogueFileName())));
        }
        // Copies the catalogue file alone, so each run starts from the same bytes.
        auto copyOf = [&](const QString& name) {
            const QString folder = work.filePath(name);
            QDir().mkpath(folder);
            QFile::copy(QDir(source).filePath(catalogueFileName()),
                        QDir(folder).filePath(catalogueFileName()));
            return folder;
        };
        const QStringList old = catalogueContents(source);

        // The uninterrupted run gives two references: the contents an upgrade has to end with, and
        // the time it takes, which bounds the delays before the kills.
        const QString whole = copyOf(QStringLiteral("whole"));
        QElapsedTimer t;
        t.start();
        QCOMPARE(runTekavo({"--db", whole, "upgrade"}).exitCode, 0);
        const int wholeMs = int(t.elapsed());
        const QStringList upgraded = catalogueContents(whole);
        // If old and new contents were equal, the either-or check in the loop could not tell
        // anything.
        QVERIFY(upgraded != old);

        // The seed is fixed, but the delays are scaled by the measured time, so the kills still
        // fall differently from run to run.
        QRandomGenerator rng(20261213);
        int midRun = 0;
        for (int trial = 0; trial < 6; ++trial) {
            const QString folder = copyOf(QStringLiteral("killed%1").arg(trial));
            // bounded() excludes its limit: a whole run of 900 ms gives delays from 0 to 899.
            // std::max keeps the range from being empty if the clock shows 0.
            const int delayMs = int(rng.bounded(quint32(std::max(wholeMs, 1))));
            QProcess p;
            p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"), {"--db", folder, "upgrade"});
            // The delay counts from the running process, not from the request to start it.
            QVERIFY(p.waitForStarted());
            QThread::msleep(delayMs);
            // kill() gives the program no chance to clean up or roll back, which is the point of
            // the trial. Waiting for its end makes sure its locks on the file are gone before the
            // folder is read.
            p.kill();
            p.waitForFinished();
            // A journal that is still there and not empty shows that the kill fell inside a
            // transaction; a missing file has size 0. This has to be looked at before
            // catalogueContents(), whose opening makes SQLite roll the journal back and clear it.
            if (QFileInfo(QDir(folder).filePath(catalogueFileName() + QStringLiteral("-journal"))).size() > 0)
                ++midRun;
            const QStringList after = catalogueContents(folder);
            QVERIFY2(after == old || after == upgraded,
                     qPrintable(QStringLiteral("trial %1, killed after %2 ms").arg(trial).arg(delayMs)));
            // The rerun may start from the old or from the finished state; either way it has to
            // succeed and arrive at the reference contents.
            const CliRun rerun = runTekavo({"--db", folder, "upgrade"});
            QCOMPARE(rerun.exitCode, 0);
            QVERIFY(rerun.out.endsWith(QStringLiteral("Verzióváltás kész\n")));
            QCOMPARE(catalogueContents(folder), upgraded);
            QDir(folder).removeRecursively();
        }
        // Without one kill in the middle of a transaction, the trials would have shown only
        // untouched and finished catalogues.
        QVERIFY2(midRun > 0, "no kill landed inside the upgrade");
    }

    // Opening a folder for a program: what the folder holds decides what is asked and
    // what is made; every opened catalogue has the touched-up fields and the view
    // indexes, and one that stays closed is left exactly as it was.
    void openingAFolder_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("oldShapeAfter");
        // The answers travel as int, which a data column takes without further registration, and
        // are cast back in the test.
        const int upgrade = int(UpgradeAnswer::Upgrade), asIs = int(UpgradeAnswer::OpenAsIs),
                  stop = int(UpgradeAnswer::Stop);
        const QStringList none, askedUpgrade{QStringLiteral("upgrade")};
        // In the first three rows no question is expected, and the prepared answer is Stop: an
        // unexpected question would leave the catalogue closed and fail the row.
        QTest::newRow("missing folder: created") << "missing" << stop << true << none << false;
        QTest::newRow("empty folder: created") << "empty" << stop << true << none << false;
        QTest::newRow("current catalogue: opened") << "current" << stop << true << none << false;
        QTest::newRow("old shape: upgraded") << "old" << upgrade << true << askedUpgrade << false;
        QTest::newRow("old shape: kept as it is") << "old" << asIs << true << askedUpgrade << true;
        QTest::newRow("old shape: declined") << "old" << stop << false << askedUpgrade << true;
    }
    void openingAFolder()
    {
        QFETCH(QString, held);
        QFETCH(int, answer);
        QFETCH(bool, ready);
        QFETCH(QStringList, asked);
        QFETCH(bool, oldShapeAfter);
        // Built for every row, though only the "old" ones use it, and closed at once so that no
        // connection of the test's own stands in the way.
        OldCatalogue old;
        old.store.close();
        QTemporaryDir work;
        // Only a path so far; the row "missing" leaves it that way, so opening has to make the
        // folder as well.
        QString folder = work.filePath(QStringLiteral("Data"));
        if (held == QLatin1String("old"))
            folder = old.dir.path();
        else if (held == QLatin1String("empty"))
            QDir().mkpath(folder);
        else if (held == QLatin1String("current"))
            Store::createCatalogue(folder);
        // The state is asked first because catalogueContents() opens the folder as a catalogue,
        // which the missing and the empty one are not.
        const QStringList before = Store::folderState(folder) == Store::FolderState::Catalogue
                                       ? catalogueContents(folder)
                                       : QStringList();

        OpeningRecorder r;
        r.upgradeAnswer = UpgradeAnswer(answer);
        Store store;
        QCOMPARE(OpenCatalogueFolder(store, folder, r), ready);
        QCOMPARE(r.asked, asked);
        QCOMPARE(r.failures, QStringList());
        QCOMPARE(r.errors, QStringList());
        QCOMPARE(store.isOpen(), ready);
        QCOMPARE(r.wasOpened, ready);
        // A declined upgrade ends here: the catalogue may not even have received the fields that
        // are added on opening.
        if (!ready) {
            QCOMPARE(catalogueContents(folder), before);
            return;
        }
        // A catalogue opened as it is still counts as old afterwards: the fields added on opening
        // do not replace the upgrade.
        QCOMPARE(NeedsUpgrade(store), oldShapeAfter);
        QVERIFY(
            store.fieldNames(QStringLiteral("konyv")).contains(QStringLiteral("isbn"), Qt::CaseInsensitive));
        QVERIFY(store.fieldNames(QStringLiteral("tipus"))
                    .contains(QStringLiteral("altipus"), Qt::CaseInsensitive));
        Query q(&store);
        QCOMPARE(QueryInt(q,
                          QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                         "'konyv_tk_szerzo_az_tipus'"),
                          -1),
                 1);
        // The whole list is compared, so making a new catalogue has to run the Create step and no
        // other.
        if (held == QLatin1String("missing") || held == QLatin1String("empty"))
            QCOMPARE(r.steps, QStringList({QStringLiteral("+%1").arg(int(OpeningStep::Create)),
                                           QStringLiteral("-%1").arg(int(OpeningStep::Create))}));
        if (asked == QStringList{QStringLiteral("upgrade")} && !oldShapeAfter)
            QCOMPARE(r.steps, QStringList({QStringLiteral("+%1").arg(int(OpeningStep::Upgrade)),
                                           QStringLiteral("-%1").arg(int(OpeningStep::Upgrade))}));
        // Opened again, a catalogue in the current shape asks nothing.
        if (!oldShapeAfter) {
            // Closed first, so that the second opening starts like that of a newly started
            // program.
            store.close();
            OpeningRecorder again;
            QVERIFY(OpenCatalogueFolder(store, folder, again));
            QCOMPARE(again.asked, QStringList());
        }
    }

    // Paradox tables that are not brought across leave the folder exactly as it was,
    // and no catalogue is opened: declined, or tables that cannot be read.
    void paradoxFolderNotImportedStaysAsItWas_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("failed");
        // Declining is the user's choice and not counted as a failure; tables that cannot be read
        // are reported as one.
        QTest::newRow("declined") << false << false;
        QTest::newRow("unreadable tables") << true << true;
    }
    void paradoxFolderNotImportedStaysAsItWas()
    {
        QFETCH(bool, answer);
        QFETCH(bool, failed);
        QTemporaryDir dir;
        // The two table names make the folder look like one with Paradox tables, while their
        // content has no valid header. The text file stands for whatever else a user keeps there.
        for (const char* name : {"konyv.DB", "tipus.DB", "olvass.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        // Folders are listed along with files, so a half-made catalogue or a leftover work folder
        // would show as an extra entry.
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        OpeningRecorder r;
        r.importAnswer = answer;
        Store store;
        QVERIFY(!OpenCatalogueFolder(store, dir.path(), r));
        QCOMPARE(r.asked, QStringList{QStringLiteral("import")});
        QVERIFY(!store.isOpen());
        QVERIFY(!r.wasOpened);
        QCOMPARE(r.failures.size(), failed ? 1 : 0);
        if (failed)
            QVERIFY(r.failures.first().startsWith(QStringLiteral("%1: ").arg(int(OpeningStep::Import))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
        for (const QString& e : entries)
            QCOMPARE(fileBytes(dir.filePath(e)), QByteArray(4096, 'x'));
    }

    // A catalogue that cannot be opened or upgraded now is refused with a Hungarian
    // message that says why, the catalogue closed and left as it was.
    void refusedOpeningSaysWhy_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        const QString inUse =
            QStringLiteral("Az adatbázist jelenleg 1 gépen / programban használják; zárja be ott "
                           "a Tov Tekavo programot, majd próbálja újra.");
        // The first two rows differ in when the refusal comes: up front, before any question, or
        // only after the user has agreed to the upgrade.
        QTest::newRow("in use, refused up front") << "in use" << inUse;
        QTest::newRow("in use, at the upgrade") << "in use at upgrade" << inUse;
        QTest::newRow("busy, at the upgrade") << "busy" << HeldElsewhere;
        QTest::newRow("not a catalogue") << "foreign"
                                         << "A mappa nem tartalmaz katalógust: ";
    }
    void refusedOpeningSaysWhy()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        OldCatalogue c;
        QString folder = c.dir.path();
        QTemporaryDir foreign;
        if (situation == QLatin1String("foreign")) {
            folder = foreign.path();
            // One foreign file is enough, and it is needed: in an empty folder a new catalogue
            // would be created instead of a refusal.
            QFile f(foreign.filePath(QStringLiteral("mas.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The folder differs in each run, so the data row holds only the beginning of the
            // message and the path is added here.
            message += QDir::toNativeSeparators(folder);
        }
        // Taken before the mark or the lock exists, as the state that the refusal has to leave
        // behind.
        const QStringList before =
            situation == QLatin1String("foreign") ? QStringList() : catalogueContents(folder);
        // A pointer, because only the two "in use" rows need a holder, and it has to live until
        // the end of the test.
        std::unique_ptr<UseMarkHolder> holder;
        if (situation.startsWith(QLatin1String("in use"))) {
            holder = std::make_unique<UseMarkHolder>(folder);
            QVERIFY(holder->held());
        }
        if (situation == QLatin1String("busy"))
            c.store.exec(QStringLiteral("BEGIN IMMEDIATE"));
        OpeningRecorder r;
        OpeningOptions options;
        // Compared as a whole, unlike the startsWith() above, so only the first row refuses up
        // front; the row "in use at upgrade" keeps the default and gets as far as the question.
        options.refuseWhileInUse = situation == QLatin1String("in use");
        Store store;
        QElapsedTimer t;
        t.start();
        QVERIFY(!OpenCatalogueFolder(store, folder, r, options));
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!store.isOpen());
        QVERIFY(!r.wasOpened);
        // A foreign folder is reported as a failure of the Folder step, while the other refusals
        // below arrive through showError() and leave no failed step.
        if (situation == QLatin1String("foreign")) {
            QCOMPARE(r.failures, QStringList{QStringLiteral("%1: ").arg(int(OpeningStep::Folder)) + message});
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("mas.txt")});
            return;
        }
        QCOMPARE(r.errors, QStringList{message});
        QCOMPARE(r.failures, QStringList());
        QCOMPARE(r.asked, situation == QLatin1String("in use") ? QStringList()
                                                               : QStringList{QStringLiteral("upgrade")});
        // The test's own transaction has to end before the contents are compared.
        if (situation == QLatin1String("busy"))
            c.store.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(catalogueContents(folder), before);
    }

    // The fields the catalogue program adds itself to an older catalogue at start;
    // a current catalogue is left as it is.
    void touchUp()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        Store store;
        store.open(dir.path());
        // Shape it like an older catalogue: no isbn, no kinds, ten types.
        store.exec(QStringLiteral("ALTER TABLE konyv DROP COLUMN isbn"));
        store.exec(QStringLiteral("ALTER TABLE tipus DROP COLUMN altipus"));
        store.exec(QStringLiteral("DROP TABLE altipus"));
        store.exec(QStringLiteral("INSERT INTO tipus (tipus, tipus_nev) VALUES (10, 'Egyéb')"));
        Query tmp(&store);
        TouchUpSchema(store);
        const FieldDef isbn = store.field(QStringLiteral("konyv"), QStringLiteral("isbn"));
        QCOMPARE(isbn.type, FieldType::Char);
        QCOMPARE(isbn.size, 15);
        // Type 10 was added here and is not one of the nine built-in ones; it gets kind 1. The
        // built-in types get kinds of their own, such as 4 for type 2 and 5 for type 9.
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT altipus FROM tipus WHERE tipus = 10"), -1), 1);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT altipus FROM tipus WHERE tipus = 2"), -1), 4);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT altipus FROM tipus WHERE tipus = 9"), -1), 5);
        QCOMPARE(QueryInt(tmp, QStringLiteral("SELECT COUNT(*) FROM altipus"), -1), 5);
        // A current catalogue is left as it is.
        const QString schemaBefore =
            QueryStr(tmp, QStringLiteral("SELECT group_concat(sql) FROM sqlite_master"), QString());
        TouchUpSchema(store);
        QCOMPARE(QueryStr(tmp, QStringLiteral("SELECT group_concat(sql) FROM sqlite_master"), QString()),
                 schemaBefore);
    }

    // The damage may come to light on opening or during the rebuild. Either is accepted, as long
    // as the run does not end with success or the closing message.
    void damagedCatalogueIsNotCalledDone()
    {
        QTemporaryDir dir;
        Store::createCatalogue(dir.path());
        {
            Store s;
            s.open(dir.path());
            // One transaction for all 3000 rows; otherwise each INSERT would be committed, and
            // synced to disk, on its own. The rows make the file long enough for its middle to
            // hold table or index pages.
            s.exec(QStringLiteral("BEGIN"));
            for (int i = 1; i <= 3000; ++i)
                s.exec(QStringLiteral("INSERT INTO konyv (az, tipus, cim, sorszam) VALUES (%1, 1, 'cím %1 "
                                      "hosszabb szöveggel a lapokért', %1)")
                           .arg(i));
            s.exec(QStringLiteral("COMMIT"));
        }
        // Overwrite pages in the middle of the file.
        QFile f(dir.filePath(catalogueFileName()));
        // ReadWrite keeps the existing content, whereas WriteOnly alone would empty the file. The
        // store was closed at the end of the block above, so no connection still holds old pages.
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The start of the file stays intact, so SQLite still recognises it as a database and
        // meets the damage only when it reads the pages in the middle.
        f.seek(f.size() / 2);
        f.write(QByteArray(8192, '\x5a'));
        f.close();
        Store s;
        try {
            s.open(dir.path());
        } catch (const StoreError& e) {
            // If the damage is already found on opening, it has to be reported as this kind and
            // not as some other error, and there is nothing left to rebuild.
            QCOMPARE(e.kind(), StoreError::Corrupt);
            return;
        }
        Recorder r;
        bool ok = true;
        try {
            // A false result and an exception count the same here.
            ok = RebuildIndexes(s, r);
        } catch (const StoreError&) {
            ok = false;
        }
        QVERIFY(!ok);
        // An ordinary failure of single tables still ends with the closing message, as
        // rebuildOnOldCatalogueStopsPerTable shows; for a damaged file it has to be missing.
        QVERIFY(r.infos.isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMaintenance)
#include "test_maintenance.moc"
