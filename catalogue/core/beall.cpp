/*
 * Moves the program's settings between the ini file and one shared record, and keeps a run's --db
 * path apart from the stored one. LoadSettings replaces unusable values with defaults as it reads;
 * OverrideDatabasePath may then swap the database path for this run, remembering both paths.
 * SaveSettings writes the record's path as it stands, so the path meant for the file has to be
 * worked out with DatabasePathToSave first.
 */
#include "catalogue/core/beall.h"

#include "base/basicservices.h"
#include "base/inifile.h"
#include "catalogue/core/cataloguelocation.h"
#include "store/serveraddress.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tekavo {

TBeall Beall;

QString DefaultHtmlFolder()
{
    return QDir(SettingsFolder).filePath(QStringLiteral("Html"));
}

void LoadSettings(TBeall& b, const std::function<void(const QString&)>& showError)
{
    for (int& t : b.TypeTab)
        t = 99;
    const IniFile ini(SettingsFile);
    b.FullScreen = ini.readBool(QStringLiteral("Defaults"), QStringLiteral("FullScreen"), true);
    for (int i = 0; i < 9; ++i)
        b.VisibleTab[i] = ini.readBool(QStringLiteral("VisibleTabs"), QStringLiteral("Tab%1").arg(i), true);
    b.DatabasePath =
        ini.readString(QStringLiteral("Database"), QStringLiteral("Path"), DefaultDatabaseFolder());
    // A server's address is taken when it is sound; whether the server answers the opening
    // finds out. A wrong address is named with its mistake.
    if (isServerAddress(b.DatabasePath)) {
        b.DatabasePath = b.DatabasePath.trimmed();
        if (const QString problem = DatabasePathProblem(b.DatabasePath); !problem.isEmpty()) {
            showError(QStringLiteral("Hibás kiszolgáló cím a beállításokban, alapértelmezés beállítva.\n") +
                      problem);
            b.DatabasePath = DefaultDatabaseFolder();
        }
    } else if (!QFileInfo(b.DatabasePath).isDir() && b.DatabasePath != DefaultDatabaseFolder()) {
        // Reached only for a path other than the default: a default folder that does not exist yet
        // raises no message and is kept.
        showError(QStringLiteral("Nem létező adatbázis útvonal, alapértelmezés beállítva."));
        b.DatabasePath = DefaultDatabaseFolder();
    }
    // The font commands keep the size within 8 to 11; a value outside (a hand-edited file)
    // is read into that range rather than making windows of absurd sizes.
    b.FontSize = std::clamp(ini.readInt(QStringLiteral("Defaults"), QStringLiteral("FontSize"), 10), 8, 11);
    b.HtmlPath = ini.readString(QStringLiteral("Defaults"), QStringLiteral("HtmlPath"), DefaultHtmlFolder());
    // A missing folder is replaced without a showError call, unlike the database path, and the
    // default itself is not checked for existence.
    if (b.HtmlPath.isEmpty() || !QFileInfo(b.HtmlPath).isDir())
        b.HtmlPath = DefaultHtmlFolder();
}

QString OverrideDatabasePath(TBeall& b, const QStringList& args, DatabaseOverride& o)
{
    const DatabaseArgument db = ParseDatabaseArgument(args);
    // Tested before db.given, which is set for a wrong value too; returning here leaves both b and
    // o untouched.
    if (!db.mistake.isEmpty())
        return db.mistake;
    if (db.given) {
        // The old path has to be taken before b.DatabasePath is overwritten, as DatabasePathToSave
        // hands it back.
        o.settings = b.DatabasePath;
        o.commandLine = DatabasePathFromText(db.location);
        b.DatabasePath = o.commandLine;
    }
    return QString();
}

QString DatabasePathToSave(const QString& current, const DatabaseOverride& o)
{
    // With C:/A in the settings and --db D:/B, a current D:/B gives C:/A, while E:/C chosen
    // meanwhile gives E:/C. Without --db commandLine is empty and current passes through.
    return !o.commandLine.isEmpty() && current == o.commandLine ? o.settings : current;
}

bool SaveSettings(const TBeall& b, const QRect& bounds)
{
    IniFile ini(SettingsFile);
    ini.writeBool(QStringLiteral("Defaults"), QStringLiteral("FullScreen"), b.FullScreen);
    for (int i = 0; i < 9; ++i)
        ini.writeBool(QStringLiteral("VisibleTabs"), QStringLiteral("Tab%1").arg(i), b.VisibleTab[i]);
    ini.writeInt(QStringLiteral("Defaults"), QStringLiteral("Left"), bounds.x());
    ini.writeInt(QStringLiteral("Defaults"), QStringLiteral("Top"), bounds.y());
    ini.writeInt(QStringLiteral("Defaults"), QStringLiteral("Width"), bounds.width());
    ini.writeInt(QStringLiteral("Defaults"), QStringLiteral("Height"), bounds.height());
    ini.setValue(QStringLiteral("Database"), QStringLiteral("Path"), b.DatabasePath);
    ini.writeInt(QStringLiteral("Defaults"), QStringLiteral("FontSize"), b.FontSize);
    ini.setValue(QStringLiteral("Defaults"), QStringLiteral("HtmlPath"), b.HtmlPath);
    QDir().mkpath(QFileInfo(SettingsFile).absolutePath());
    return ini.save(SettingsFile);
}

} // namespace tekavo
