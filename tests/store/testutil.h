#pragma once

#include "tests/common/testcatalogue.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

// The name most tests know the catalogue fixture by.
using CatalogueFixture = TestCatalogue;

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
