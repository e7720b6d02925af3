/*
 * Works out where the program keeps its settings and data, and reads and writes window positions
 * and other values in the one settings file. InitBasicServices has to run first: it fills the
 * shared folder and file names that the other functions use at each call. Reads load the ini file
 * afresh each time, and writes load it, change it and save it whole, so no settings are cached
 * here between calls. Window bounds read back are fitted to WorkArea before the caller gets them.
 */
#include "base/basicservices.h"

#include "base/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

namespace tekavo {

QString ProgramFolder;
QString SettingsFolder;
QString SettingsFile;
QRect WorkArea(0, 0, 1920, 1080);
QString LastAction;

namespace {
// Replaces the platform's application-data folder when not empty; InitBasicServices sets it at
// each call, so a call without the argument clears it.
QString g_commonAppDataOverride;

} // namespace

QString WithoutTrailingSeparator(QString p)
{
    // Stops at one character so that the root "/" survives; "/opt/x//" becomes "/opt/x".
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    return p;
}

// Needs the application object to exist, because Qt derives the folder from it.
QString GetProgramFolder()
{
    // Kept in its own case: on this platform folder names are case-sensitive.
    return WithoutTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString ShellFolder(SpecialFolder folder)
{
    QString p;
    switch (folder) {
    case SpecialFolder::CommonAppData:
        p = g_commonAppDataOverride.isEmpty()
                ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                : g_commonAppDataOverride;
        break;
    case SpecialFolder::Documents:
        p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    }
    p = WithoutTrailingSeparator(p);
    // A path of more than 260 characters counts as no folder; InitBasicServices then falls back to
    // ProgramFolder.
    return p.size() > 260 ? QString() : p;
}

QString CommonAppDataFolder()
{
    return ShellFolder(SpecialFolder::CommonAppData);
}

QString DocumentsFolder()
{
    return ShellFolder(SpecialFolder::Documents);
}

void InitBasicServices(const QString& programFolder, const QString& commonAppDataFolder)
{
    // Set before CommonAppDataFolder is called below, which reads it through ShellFolder.
    g_commonAppDataOverride = commonAppDataFolder;
    ProgramFolder = programFolder.isEmpty() ? GetProgramFolder() : WithoutTrailingSeparator(programFolder);
    // An ini file beside the program makes that folder the settings folder, ahead of the
    // application-data folder.
    if (QFileInfo::exists(QDir(ProgramFolder).filePath(QStringLiteral("Tov_Tekavo.ini")))) {
        SettingsFolder = ProgramFolder;
    } else {
        const QString common = CommonAppDataFolder();
        SettingsFolder = common.isEmpty() ? QString() : QDir(common).filePath(QStringLiteral("Tov_Tekavo"));
    }
    if (SettingsFolder.isEmpty())
        SettingsFolder = ProgramFolder;
    SettingsFile = QDir(SettingsFolder).filePath(QStringLiteral("Tov_Tekavo.ini"));
}

QString DefaultDatabaseFolder()
{
    return QDir(SettingsFolder).filePath(QStringLiteral("Data"));
}

QString FolderBesideProgram(const QString& name)
{
    const QString beside = QDir(ProgramFolder).filePath(name);
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir(SettingsFolder).filePath(name);
}

QString IniReadStr(const QString& section, const QString& key, const QString& def)
{
    return IniFile(SettingsFile).readString(section, key, def);
}

namespace {
// Loads, changes and saves in one go, so keys that the change does not touch are kept. False means
// that the save failed.
bool writeSettings(const std::function<void(IniFile&)>& change)
{
    IniFile ini(SettingsFile);
    change(ini);
    // QSaveFile does not create missing folders, so the first write on a new computer needs this.
    QDir().mkpath(QFileInfo(SettingsFile).absolutePath());
    return ini.save(SettingsFile);
}
} // namespace

bool IniWriteStr(const QString& section, const QString& key, const QString& value)
{
    return writeSettings([&](IniFile& ini) { ini.setValue(section, key, value); });
}

void RestorePos(const QString& section, int& left, int& top)
{
    const IniFile ini(SettingsFile);
    left = ini.readInt(section, QStringLiteral("Left"), 10);
    top = ini.readInt(section, QStringLiteral("Top"), 10);
}

// Height comes before width in the parameters, here and in RestoreBounds and SaveBounds; all are
// int, so the compiler does not notice a swap.
void PullIntoWorkArea(const QRect& workArea, int& left, int& top, int& height, int& width)
{
    // Summed by hand because QRect::right() and bottom() give one less than position plus size.
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    // A window wholly past the edge goes to 0, not to the edge: with right 1920, left 5000 and
    // width 400 end as 0 and 400.
    if (left > right)
        left = 0;
    if (top > bottom)
        top = 0;
    // With right 1920, left 1800 and width 400 give left 1520; a width of 2500 gives left 0 and
    // width 1920.
    if (left + width > right) {
        if (width < right) {
            left = right - width;
        } else {
            left = 0;
            width = right;
        }
    }
    if (top + height > bottom) {
        if (height < bottom) {
            top = bottom - height;
        } else {
            top = 0;
            height = bottom;
        }
    }
}

void RestoreBounds(const QString& section, int& left, int& top, int& height, int& width)
{
    const IniFile ini(SettingsFile);
    left = ini.readInt(section, QStringLiteral("Left"), 10);
    top = ini.readInt(section, QStringLiteral("Top"), 10);
    // The caller's own width and height are the defaults, so they must be set before the call.
    width = ini.readInt(section, QStringLiteral("Width"), width);
    height = ini.readInt(section, QStringLiteral("Height"), height);
    PullIntoWorkArea(WorkArea, left, top, height, width);
}

bool SavePos(const QString& section, int left, int top)
{
    // Both numbers go into one save, so the file is written once.
    return writeSettings([&](IniFile& ini) {
        ini.writeInt(section, QStringLiteral("Left"), left);
        ini.writeInt(section, QStringLiteral("Top"), top);
    });
}

bool SaveBounds(const QString& section, int left, int top, int height, int width)
{
    return writeSettings([&](IniFile& ini) {
        ini.writeInt(section, QStringLiteral("Left"), left);
        ini.writeInt(section, QStringLiteral("Top"), top);
        ini.writeInt(section, QStringLiteral("Width"), width);
        ini.writeInt(section, QStringLiteral("Height"), height);
    });
}

QString WithoutTrailingSlashes(QString address)
{
    // Unlike WithoutTrailingSeparator this may leave nothing: "/" becomes an empty string.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString WebBaseAddress()
{
    return WithoutTrailingSlashes(
        IniReadStr(QStringLiteral("Web"), QStringLiteral("BaseUrl"), QStringLiteral("https://www.tovzerodida.hu")));
}

} // namespace tekavo
