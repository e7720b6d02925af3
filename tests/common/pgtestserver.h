#pragma once

// A private PostgreSQL server for one test program: a cluster made by initdb in a
// temporary folder (ICU as its collation provider, so "hu-HU-x-icu" is there), started by
// pg_ctl on a Unix socket in that folder and on a free TCP port of 127.0.0.1, stopped and
// its folder removed when the object goes (also after a failed test). The server programs
// refuse to run as root: a test run by root runs them as the user "nobody", who gets the
// folder. Socket connections are trusted; TCP ones need a password (SCRAM), which the
// tests give through a ~/.pgpass-like file of their own (PGPASSFILE).
#include "store/serverstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

class PgTestServer
{
public:
    PgTestServer() = default;
    ~PgTestServer() { stop(); }
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    // Starts the server; empty when it runs, else why it cannot (the reason to skip).
    QString start()
    {
        m_bin = serverBinaries();
        if (m_bin.isEmpty())
            return QStringLiteral("a PostgreSQL kiszolgáló programjai (initdb, pg_ctl) nincsenek telepítve "
                                  "(Debian: postgresql-15); a scripts/setup.sh telepíti őket");
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tekavo-pg-XXXXXX"));
        if (!m_dir->isValid())
            return QStringLiteral("nem hozható létre ideiglenes mappa a kiszolgálónak");
        if (::geteuid() == 0) {
            // initdb and postgres refuse root: an unprivileged user runs them.
            const struct passwd* pw = ::getpwnam("nobody");
            m_runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
            if (!pw || m_runuser.isEmpty())
                return QStringLiteral("rootként a kiszolgálóhoz a nobody felhasználó és a runuser kell");
            if (::chown(QFile::encodeName(m_dir->path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return QStringLiteral("az ideiglenes mappa nem adható át a nobody felhasználónak");
        }
        m_port = freePort();
        const QString data = m_dir->filePath(QStringLiteral("data"));
        QString output;
        if (!runServerProgram(QStringLiteral("initdb"),
                              {QStringLiteral("-D"), data, QStringLiteral("-U"), superuser(),
                               QStringLiteral("-E"), QStringLiteral("UTF8"),
                               QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--locale-provider=icu"),
                               QStringLiteral("--icu-locale=hu-HU"), QStringLiteral("--auth-local=trust"),
                               QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("--no-sync")},
                              &output))
            return QStringLiteral("az initdb nem futott le: ") + output;
        const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off")
                                    .arg(m_dir->path())
                                    .arg(m_port);
        if (!runServerProgram(QStringLiteral("pg_ctl"),
                              {QStringLiteral("-D"), data, QStringLiteral("-l"),
                               m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                               QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), options,
                               QStringLiteral("start")},
                              &output))
            return QStringLiteral("a kiszolgáló nem indult el: ") + output + log();
        m_running = true;
        startWatchdog(data);
        return QString();
    }

    void stop()
    {
        if (m_running) {
            QString output;
            runServerProgram(QStringLiteral("pg_ctl"),
                             {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")),
                              QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                              QStringLiteral("stop")},
                             &output);
            m_running = false;
        }
        m_dir.reset(); // the folder goes with it
    }

    static QString superuser() { return QStringLiteral("tekavo_admin"); }
    QString socketFolder() const { return m_dir ? m_dir->path() : QString(); }
    int port() const { return m_port; }
    QString folder() const { return m_dir ? m_dir->path() : QString(); }

    // The address of a database through the socket (trusted) or over TCP (password).
    QString socketAddress(const QString& database, const QString& user = superuser()) const
    {
        return QStringLiteral("postgresql://%1@:%2/%3?host=%4")
            .arg(user)
            .arg(m_port)
            .arg(database, socketFolder());
    }
    QString tcpAddress(const QString& database, const QString& user) const
    {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3?sslmode=disable")
            .arg(user)
            .arg(m_port)
            .arg(database);
    }

    // Runs a statement as the superuser in a database ("postgres" for the cluster's own).
    void admin(const QString& sql, const QString& database = QStringLiteral("postgres")) const
    {
        tekavo::ServerStore s;
        s.open(*tekavo::parseServerAddress(socketAddress(database), nullptr));
        s.exec(sql);
    }

    // A new, empty database owned by the superuser.
    void createDatabase(const QString& name) const
    {
        admin(QStringLiteral("CREATE DATABASE %1").arg(tekavo::ServerStore::quoteName(name)));
    }

    // The end of the server's log, for a failure's message.
    QString log() const
    {
        QFile f(m_dir ? m_dir->filePath(QStringLiteral("server.log")) : QString());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QStringLiteral("\n") + QString::fromUtf8(f.readAll().right(2000));
    }

private:
    static QString serverBinaries()
    {
        QStringList candidates;
        if (const QByteArray own = qgetenv("TEKAVO_PG_BINDIR"); !own.isEmpty())
            candidates << QString::fromLocal8Bit(own);
        for (int v = 17; v >= 15; --v)
            candidates << QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
        for (const QString& c : candidates)
            if (QFileInfo(c + QStringLiteral("/initdb")).isExecutable() &&
                QFileInfo(c + QStringLiteral("/pg_ctl")).isExecutable())
                return c;
        return QString();
    }

    // Stops the server and removes its folder once this process is gone, however it ended
    // (a crash, an uncaught exception, a timeout's kill); after a normal end there is
    // nothing left for it to do.
    void startWatchdog(const QString& data) const
    {
        // Everything reaches the script as its own argument, never inside its text.
        const QString script = QStringLiteral(
            "while [ -d /proc/$1 ]; do sleep 1; done; "
            "if [ -d \"$2\" ]; then "
            "  if [ -n \"$4\" ]; then \"$4\" -u nobody -- \"$5\" -D \"$2\" -m immediate -w stop; "
            "  else \"$5\" -D \"$2\" -m immediate -w stop; fi; "
            "fi; rm -rf \"$3\"");
        QProcess watchdog;
        watchdog.setProgram(QStringLiteral("/bin/sh"));
        watchdog.setArguments({QStringLiteral("-c"), script, QStringLiteral("watchdog"),
                               QString::number(::getpid()), data, m_dir->path(), m_runuser,
                               m_bin + QStringLiteral("/pg_ctl")});
        watchdog.setStandardInputFile(QProcess::nullDevice());
        watchdog.setStandardOutputFile(QProcess::nullDevice());
        watchdog.setStandardErrorFile(QProcess::nullDevice());
        watchdog.setWorkingDirectory(QStringLiteral("/"));
        watchdog.startDetached();
    }

    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    bool runServerProgram(const QString& name, const QStringList& args, QString* output) const
    {
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = m_bin + QLatin1Char('/') + name;
        if (m_runuser.isEmpty())
            p.start(program, args);
        else
            p.start(m_runuser, QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                           QStringLiteral("--"), program} +
                                   args);
        const bool finished = p.waitForFinished(120000);
        *output = QString::fromLocal8Bit(p.readAll());
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_bin;
    QString m_runuser;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_port = 0;
    bool m_running = false;
};
