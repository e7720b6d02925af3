#pragma once

// Which store a test program's catalogues live in. By default a folder; with
// TEKAVO_TEST_BACKEND=server every TestCatalogue is a database of a private PostgreSQL
// server that the program starts at its first fixture and stops at its end, so that the
// same table of cases runs against both. CMake registers such programs twice
// (tekavo_test_both).
#include "store/cataloguecopy.h"
#include "store/serverstore.h"
#include "tests/common/pgtestserver.h"

#include <QAtomicInt>
#include <QTest>

#include <cstdlib>
#include <memory>

inline bool testOnServer()
{
    static const bool on = qgetenv("TEKAVO_TEST_BACKEND") == "server";
    return on;
}

// The test program's server, started once. A server that cannot start ends the program
// with the reason: a run asked for the server must not pass without it.
inline PgTestServer& testServer()
{
    static std::unique_ptr<PgTestServer> server;
    if (!server) {
        server = std::make_unique<PgTestServer>();
        const QString why = server->start();
        if (!why.isEmpty())
            qFatal("a teszt PostgreSQL kiszolgálója nem indult el: %s", qPrintable(why));
        // Stopped at the program's end, also when a test failed.
        std::atexit([] { server.reset(); });
    }
    return *server;
}

// A new database on the test server holding a copy of the folder's catalogue; its address.
// A folder already copied once is copied again from a template database of the server
// (CREATE DATABASE ... TEMPLATE), which takes a fraction of the copy's time.
inline QString serverCopyOf(const QString& folder, const QString& templateKey = QString())
{
    PgTestServer& pg = testServer();
    static QStringList templates;
    static QAtomicInt counter;
    const QString name = QStringLiteral("katalogus_%1").arg(counter.fetchAndAddRelaxed(1));
    if (!templateKey.isEmpty()) {
        const QString templ = QStringLiteral("minta_%1").arg(templates.indexOf(templateKey));
        if (!templates.contains(templateKey)) {
            templates << templateKey;
            const QString made = QStringLiteral("minta_%1").arg(templates.size() - 1);
            pg.createDatabase(made);
            tekavo::copyCatalogue(folder, pg.socketAddress(made));
            return serverCopyOf(folder, templateKey);
        }
        pg.admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                     .arg(tekavo::ServerStore::quoteName(name), tekavo::ServerStore::quoteName(templ)));
        return pg.socketAddress(name);
    }
    pg.createDatabase(name);
    tekavo::copyCatalogue(folder, pg.socketAddress(name));
    return pg.socketAddress(name);
}

// Leaves a case out on the server, with the reason; for what only a folder has.
#define TEKAVO_FOLDER_ONLY(why)                                                                           \
    do {                                                                                                   \
        if (testOnServer())                                                                                \
            QSKIP(why);                                                                                    \
    } while (false)
