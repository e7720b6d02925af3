#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace tekavo {

// The settings record: read from the settings file at start, written at exit;
// a few values that several windows share.
struct TBeall
{
    int TypeTab[10] = {99, 99, 99, 99, 99,
                       99, 99, 99, 99, 99}; // index 1..9: tab position of the type, 99: none
    int SearchTab = 99;
    bool ItemCreated = false;
    int Leltszam = 0;
    QString LeltszamMaszk;
    bool VisibleTab[9] = {true, true, true, true, true, true, true, true, true};
    bool FullScreen = true;
    QString DatabasePath;
    int FontSize = 10;
    QString HtmlPath;

    // The item type whose tab is at the position; 0 when none (the search tab).
    int typeAtTab(int tab) const
    {
        for (int t = 1; t <= 9; ++t)
            if (TypeTab[t] == tab)
                return t;
        return 0;
    }
};

extern TBeall Beall;

QString DefaultHtmlFolder();

// A run's --db in place of the settings' database path.
struct DatabaseOverride
{
    QString commandLine; // the path --db gave; empty without one
    QString settings;    // what the settings named before it
};
// --db FOLDER|ADDRESS among the program's arguments (its name left out) replaces
// b.DatabasePath for this run. A wrong value leaves it as it was: the mistake is returned.
QString OverrideDatabasePath(TBeall& b, const QStringList& args, DatabaseOverride& o);
// The database path the settings file keeps at exit: the settings' own while the run's
// --db one is still the current one (not chosen in the settings dialog meanwhile).
QString DatabasePathToSave(const QString& current, const DatabaseOverride& o);

// Reads the settings file into the record; problems go to showError.
void LoadSettings(TBeall& b, const std::function<void(const QString&)>& showError);
// Writes the record and the main window's bounds; false when the file could not be written.
bool SaveSettings(const TBeall& b, const QRect& bounds);

} // namespace tekavo
