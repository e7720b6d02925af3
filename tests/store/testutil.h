#pragma once

#include "schema.h"
#include "store.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

// A fresh empty catalogue in a temporary folder, opened.
struct CatalogueFixture
{
    QTemporaryDir dir;
    QString folder;
    tekavo::Store store;

    CatalogueFixture()
    {
        // One new catalogue per test program, copied for every fixture: fast tests.
        static QTemporaryDir templateDir;
        static const QString templateFolder = [] {
            const QString f = templateDir.filePath(QStringLiteral("Data"));
            tekavo::Store::createCatalogue(f);
            tekavo::Store s;
            s.open(f); // with the store's own indexes
            return f;
        }();
        folder = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(folder);
        QFile::copy(QDir(templateFolder).filePath(tekavo::catalogueFileName()),
                    QDir(folder).filePath(tekavo::catalogueFileName()));
        store.open(folder);
        store.exec(QStringLiteral("PRAGMA synchronous = OFF")); // a test need not wait for the disk
    }

    // Inserts an item with the given fields (others default).
    void addItem(int az, int tipus, const QString& cim, const QString& szerzo = QString(), int sorszam = -1)
    {
        tekavo::Statement s(store,
                            QStringLiteral("INSERT INTO konyv (az, tipus, cim, szerzo, sorszam, polcon) "
                                           "VALUES (?1, ?2, ?3, ?4, ?5, 1)"));
        s.bind(1, az);
        s.bind(2, tipus);
        s.bind(3, cim);
        s.bind(4, szerzo.isEmpty() ? QVariant() : QVariant(szerzo));
        s.bind(5, sorszam < 0 ? az : sorszam);
        s.step();
    }
};

// Another program's SQLite database: tables of its own (one of them named like
// ours when `konyvTable`), in WAL mode when `wal`. Written through the plain
// sqlite3 API, as that program would.
inline void makeForeignDatabase(const QString& file, bool wal, bool konyvTable = false)
{
    sqlite3* db = nullptr;
    QVERIFY(sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK);
    QByteArray sql = wal ? "PRAGMA journal_mode=WAL;" : "";
    sql += "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);"
           "INSERT INTO notes (text) VALUES ('egy'), ('kettő');";
    if (konyvTable)
        sql += "CREATE TABLE konyv (isbn TEXT, price REAL); INSERT INTO konyv VALUES ('x', 1.5);";
    QVERIFY(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK);
    QVERIFY(sqlite3_close(db) == SQLITE_OK);
}

// Every file of a folder with its bytes.
inline QMap<QString, QByteArray> folderBytes(const QString& folder)
{
    QMap<QString, QByteArray> out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.insert(name, f.readAll());
    }
    return out;
}
