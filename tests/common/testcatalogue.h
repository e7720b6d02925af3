#pragma once

#include "store/schema.h"
#include "store/store.h"
#include "tests/common/testbackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

// A fresh empty catalogue in a temporary folder, opened, with the few writes tests
// need to set up their rows. On a test run against the server (testOnServer) the
// catalogue is a database of the test's server instead, and `folder` an empty folder.
struct TestCatalogue
{
    QTemporaryDir dir;
    QString folder;
    QString location; // the folder, or the server address the store is open on
    tekavo::Store store;

    TestCatalogue()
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
        if (testOnServer()) {
            location = serverCopyOf(templateFolder, QStringLiteral("empty"));
            store.open(location);
            return;
        }
        QFile::copy(QDir(templateFolder).filePath(tekavo::catalogueFileName()),
                    QDir(folder).filePath(tekavo::catalogueFileName()));
        location = folder;
        store.open(folder);
        store.exec(QStringLiteral("PRAGMA synchronous = OFF")); // a test need not wait for the disk
    }

    // Inserts an item with the given fields (others default), on the shelf.
    // `sorszam` < 0: the running number is `az`.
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

    // Inserts a row of a lookup table (`<table>_nev` the name, null when `name` is) and
    // returns its key. `scope` < 0: the scope column `tip` is left empty.
    int addLookup(const QString& table, const QVariant& name, int scope = -1)
    {
        tekavo::Statement s(
            store,
            scope < 0
                ? QStringLiteral("INSERT INTO %1 (%1_nev) VALUES (?1) RETURNING %1").arg(table)
                : QStringLiteral("INSERT INTO %1 (%1_nev, tip) VALUES (?1, ?2) RETURNING %1").arg(table));
        s.bind(1, name);
        if (scope >= 0)
            s.bind(2, scope);
        s.step();
        return int(s.int64(0));
    }

    // A lookup row as stored now: {name, scope}; empty when there is no such row.
    QVariantList lookupRow(const QString& table, int key)
    {
        tekavo::Statement s(store, QStringLiteral("SELECT %1_nev, tip FROM %1 WHERE %1 = ?1").arg(table));
        s.bind(1, key);
        if (!s.step())
            return {};
        return {s.value(0), s.value(1)};
    }

    int count(const QString& table)
    {
        tekavo::Statement s(store, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        s.step();
        return int(s.int64(0));
    }
};
