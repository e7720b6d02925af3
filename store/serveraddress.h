#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QSqlDatabase;

namespace tekavo {

// Where a catalogue on a PostgreSQL server is:
//   postgresql://user@host:port/dbname?sslmode=require
//   postgresql://user@/dbname?host=/run/postgresql        (a Unix socket folder)
// A password never belongs in the address: libpq finds it in ~/.pgpass (or in the
// file PGPASSFILE names), or in a service of pg_service.conf (?service=NAME).
struct ServerAddress
{
    QString user;         // empty: libpq's default (the login name)
    QString host;         // a host name or address; empty with a socket folder
    QString socketFolder; // ?host=/path
    int port = 0;         // 0: libpq's default (5432)
    QString database;
    QString sslMode; // disable, allow, prefer, require, verify-ca, verify-full; empty: libpq's default
    QString service; // ?service=NAME of pg_service.conf
    int connectTimeout = 10; // seconds, so that an unreachable server never holds the program long

    // The address written back in its own form (never with a password: it holds none).
    QString displayText() const;
    // The keywords and values for libpq's PQconnectdbParams.
    QList<QPair<QByteArray, QByteArray>> connectionKeywords() const;
    // The same for a connection through Qt's PostgreSQL driver (QPSQL).
    void applyTo(QSqlDatabase& db) const;
};

// Whether the text names a server ("postgresql://..." or "postgres://...") rather than a folder.
bool isServerAddress(const QString& text);

// Reads a server address. On a mistake: nothing, and `error` says what is wrong in Hungarian
// (a password in the address is refused, and never repeated in the message).
std::optional<ServerAddress> parseServerAddress(const QString& text, QString* error);

} // namespace tekavo
