#pragma once

#include "store/dialect.h"
#include "store/hungarian_sql.h"
#include "store/schema.h"
#include "store/store.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

// A catalogue of the shape an older version left (tests/data/old_catalogue.sql), in a
// temporary folder, opened as it is.
struct OldCatalogue
{
    QTemporaryDir dir;
    tekavo::Store store;
    OldCatalogue()
    {
        // Built through SQLite itself: the store opens only what is a catalogue already.
        sqlite3* db = nullptr;
        sqlite3_open(dir.filePath(tekavo::catalogueFileName()).toUtf8().constData(), &db);
        tekavo::registerHungarianSql(db);
        QFile sql(QStringLiteral(TEKAVO_TEST_DATA "/old_catalogue.sql"));
        sql.open(QIODevice::ReadOnly);
        for (const QString& statement : tekavo::splitStatements(QString::fromUtf8(sql.readAll())))
            sqlite3_exec(db, tekavo::translateSql(statement).toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        store.open(dir.path());
    }
};
