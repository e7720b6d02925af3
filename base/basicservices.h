#pragma once

#include <QRect>
#include <QString>

namespace tekavo {

// Folders and the settings file, computed once when a program loads.
extern QString ProgramFolder;
extern QString SettingsFolder;
extern QString SettingsFile;
// The desktop work area; set by the GUI half at load, read by RestoreBounds.
extern QRect WorkArea;
// The name of the last action run, which the application error handler logs.
extern QString LastAction;
// Sort column colour in grids: red 255, green 255, blue 185.
constexpr unsigned HighlightColorRgb = 0xFFFFB9;

enum class SpecialFolder
{
    CommonAppData,
    Documents
};

QString GetProgramFolder();
// A folder name without its last "/" or "\\".
QString WithoutTrailingSeparator(QString path);
QString ShellFolder(SpecialFolder folder);
QString CommonAppDataFolder();
QString DocumentsFolder();

// The load-time set-up. Tests pass their own program and application-data folders.
void InitBasicServices(const QString& programFolder = QString(),
                       const QString& commonAppDataFolder = QString());
// The default database folder: the settings folder + "Data".
QString DefaultDatabaseFolder();
// A folder that belongs beside the programs ("Data", "SQL"): there when it exists (a copy
// of the programs kept together with its data), else in the settings folder, because the
// folder of programs installed for the whole machine (/usr/bin) is not the user's to write.
QString FolderBesideProgram(const QString& name);

QString IniReadStr(const QString& section, const QString& key, const QString& def);
bool IniWriteStr(const QString& section, const QString& key, const QString& value);

void RestorePos(const QString& section, int& left, int& top);
void RestoreBounds(const QString& section, int& left, int& top, int& height, int& width);
bool SavePos(const QString& section, int left, int top);
bool SaveBounds(const QString& section, int left, int top, int height, int width);
// Pulls a rectangle into the work area by its right and bottom edges.
void PullIntoWorkArea(const QRect& workArea, int& left, int& top, int& height, int& width);

// A web address without the "/" at its end, so that paths can be added with one "/".
QString WithoutTrailingSlashes(QString address);
// The maker's site, a setting ("Web"/"BaseUrl"), without a trailing "/".
QString WebBaseAddress();

} // namespace tekavo
