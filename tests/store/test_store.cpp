// The catalogue store: new catalogues, folder rules, collation, UPPER, declared types.
#include "dataset.h"
#include "schema.h"
#include "storeerror.h"
#include "testutil.h"

#include <QFile>
#include <QProcess>

using namespace tekavo;

class TestStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void newCatalogueIsComplete()
    {
        CatalogueFixture f;
        QStringList tables = f.store.tables();
        for (const TableDef& t : catalogueSchema())
            QVERIFY2(tables.contains(t.name), qPrintable(t.name));
        // Secondary indexes of konyv, in their order of creation.
        Query idx(&f.store);
        idx.setSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='konyv' "
                                  "AND name LIKE 'konyv_idx_%' ORDER BY rowid"));
        idx.open();
        QStringList names;
        for (int r = 0; r < idx.recordCount(); ++r)
            names << idx.valueAt(r, 0).toString().mid(6);
        QCOMPARE(names,
                 QStringList({"idx_azonosito", "idx_szerzo", "idx_cim", "idx_targykor_nev", "idx_mufaj_nev",
                              "idx_szakjel", "idx_prgtipus_nev", "idx_kiado_nev", "idx_prgkod",
                              "idx_kotetszam", "idx_hossz", "idx_minoseg_nev", "idx_sorszam"}));
        Query q(&f.store);
        q.setSql(QStringLiteral("SELECT tipus, altipus FROM tipus ORDER BY tipus"));
        q.open();
        QCOMPARE(q.recordCount(), 9);
        const int kinds[] = {1, 4, 2, 3, 2, 3, 2, 3, 5};
        for (int r = 0; r < 9; ++r)
            QCOMPARE(q.valueAt(r, 1).toInt(), kinds[r]);
        q.close();
        q.setSql(QStringLiteral("SELECT leltszam, leltszammaszk FROM beallit"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toString(), QStringLiteral("0000000"));
        q.close();
        q.setSql(QStringLiteral("SELECT altipus_nev FROM altipus ORDER BY altipus"));
        q.open();
        QCOMPARE(q.recordCount(), 5);
        QCOMPARE(q.valueAt(4, 0).toString(), QStringLiteral("Kotta"));
    }

    void declaredTypesReadBack()
    {
        CatalogueFixture f;
        QCOMPARE(f.store.field(QStringLiteral("Konyv.DB"), QStringLiteral("cim")).size, 75);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("isbn")).size, 20);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("az")).type, FieldType::Int);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("datum")).type, FieldType::Date);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("polcon")).type, FieldType::Boolean);
        QCOMPARE(f.store.field(QStringLiteral("konyv"), QStringLiteral("ar")).type, FieldType::Float);
        QCOMPARE(f.store.field(QStringLiteral("kiado"), QStringLiteral("kiado")).type, FieldType::AutoInc);
        QCOMPARE(f.store.field(QStringLiteral("BEALLIT.db"), QStringLiteral("beallit")).type,
                 FieldType::AutoInc);
        QCOMPARE(f.store.resolveTable(QStringLiteral("Konyv.DB")), QStringLiteral("konyv"));
        QCOMPARE(f.store.resolveTable(QStringLiteral("beallit.db")), QStringLiteral("beallit"));
        QVERIFY(f.store.resolveTable(QStringLiteral("nincs.DB")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(StoreError, f.store.field(QStringLiteral("konyv"), QStringLiteral("nincs")));
    }

    void folderRules()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("a/b/Data"));
        QCOMPARE(Store::folderState(missing), Store::FolderState::Missing);
        Store::createCatalogue(missing);
        QCOMPARE(Store::folderState(missing), Store::FolderState::Catalogue);

        const QString empty = dir.filePath(QStringLiteral("Empty"));
        QDir().mkpath(empty);
        QCOMPARE(Store::folderState(empty), Store::FolderState::Empty);
        Store::createCatalogue(empty);
        Store s;
        s.open(empty);
        QVERIFY(s.isOpen());

        const QString foreign = dir.filePath(QStringLiteral("Foreign"));
        QDir().mkpath(foreign);
        QFile other(foreign + QStringLiteral("/level.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("x");
        other.close();
        QCOMPARE(Store::folderState(foreign), Store::FolderState::Foreign);
        QVERIFY_THROWS_EXCEPTION(StoreError, Store::createCatalogue(foreign));
        QCOMPARE(QDir(foreign).entryList(QDir::Files), QStringList{QStringLiteral("level.txt")}); // untouched
        Store s2;
        QVERIFY_THROWS_EXCEPTION(StoreError, s2.open(foreign));
        QVERIFY_THROWS_EXCEPTION(StoreError, s2.open(dir.filePath(QStringLiteral("nowhere"))));
        // An existing catalogue is never overwritten.
        QVERIFY_THROWS_EXCEPTION(StoreError, Store::createCatalogue(missing));
    }

    void damagedFileIsReportedAsCorrupt()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(catalogueFileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        Store s;
        try {
            s.open(dir.path());
            QFAIL("opened a damaged file");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Corrupt);
        }
    }

    void hungarianOrdering()
    {
        CatalogueFixture f;
        const QStringList words = {"zs", "z", "b", "á",  "cs",  "a", "c",  "ö", "o",
                                   "ő",  "ü", "u", "dz", "dzs", "d", "gy", "g"};
        int az = 1;
        for (const QString& w : words)
            f.addItem(az++, 1, w);
        Query q(&f.store);
        q.setSql(QStringLiteral("SELECT cim FROM konyv ORDER BY cim"));
        q.open();
        QStringList got;
        for (int r = 0; r < q.recordCount(); ++r)
            got << q.valueAt(r, 0).toString();
        QCOMPARE(got, QStringList({"a", "á", "b", "c", "cs", "d", "dz", "dzs", "g", "gy", "o", "ö", "ő", "u",
                                   "ü", "z", "zs"}));
    }

    void unicodeUpperAndLower()
    {
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("árvíztűrő tükörfúrógép"));
        Query q(&f.store);
        q.setSql(QStringLiteral(
            "SELECT UPPER(cim), LOWER('ÁRVÍZTŰRŐ'), COUNT(*) FROM konyv WHERE UPPER(cim) LIKE '%TÜKÖR%'"));
        q.open();
        QCOMPARE(q.value(0).toString(), QStringLiteral("ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("árvíztűrő"));
        QCOMPARE(q.value(2).toInt(), 1);
    }

    // The sqlite3 shell reads the catalogue, and with the extension also sorts it.
    void readableBySqliteShell()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("sqlite3 not installed");
        CatalogueFixture f;
        f.addItem(1, 1, QStringLiteral("b"));
        f.addItem(2, 1, QStringLiteral("á"));
        f.store.close();
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {f.folder + QStringLiteral("/") + catalogueFileName(),
                                            QStringLiteral("SELECT count(*) FROM konyv;")});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("2"));
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-cmd"), QStringLiteral(".load " TEKAVO_LIB_DIR "/libtekavo_hu"),
                 f.folder + QStringLiteral("/") + catalogueFileName(),
                 QStringLiteral("SELECT group_concat(cim) FROM (SELECT cim FROM konyv ORDER BY cim);")});
        QVERIFY(p.waitForFinished());
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput().trimmed()), QStringLiteral("á,b"));
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
