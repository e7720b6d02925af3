#pragma once

#include "base/basicservices.h"
#include "store/store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Program and settings folders of a test's own in a temporary folder, with a new
// catalogue in it, for tests of the windows and services that read the settings file.
struct TestHome
{
    QTemporaryDir dir;
    // The catalogue the settings file names; a test may point it elsewhere before writing them.
    QString db;

    explicit TestHome(const QString& catalogueFolder = QStringLiteral("katalogus"))
    {
        tekavo::InitBasicServices(dir.filePath(QStringLiteral("prog")),
                                  dir.filePath(QStringLiteral("common")));
        db = dir.filePath(catalogueFolder);
        tekavo::Store::createCatalogue(db);
    }

    // Runs setup statements on the catalogue, through a store opened only for them.
    void exec(const QString& sql) const
    {
        tekavo::Store s;
        s.open(db);
        s.exec(sql);
    }

    // Writes the settings file: the catalogue `db`, full screen off, `defaults` as more lines
    // of the [Defaults] section, then `extra` sections. The web addresses point at a closed port
    // on this machine: no test reaches the internet (the news check 10 s after the main window
    // shows, the ISBN button). False when the file cannot be written.
    [[nodiscard]] bool writeSettings(const QByteArray& defaults = {}, const QByteArray& extra = {}) const
    {
        QDir().mkpath(tekavo::SettingsFolder);
        QFile f(tekavo::SettingsFile);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("[Database]\r\nPath=" + db.toLocal8Bit() + "\r\n[Defaults]\r\nFullScreen=0\r\n" + defaults +
                "[Web]\r\nBaseUrl=http://127.0.0.1:1\r\nOpenLibraryUrl=http://127.0.0.1:1\r\n" + extra);
        return true;
    }
};
