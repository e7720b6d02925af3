#pragma once

#include <QString>
#include <QStringList>

namespace tekavo {

class Store;

// Where a catalogue is: a folder (the SQLite catalogue file in it) or a PostgreSQL server's
// address (postgresql://...). Everything that is a file on this computer (attached
// documents' and covers' files, the Html and Archiv folders, the kept search index) stays
// on this computer even when the rows live on a server.

// The folder on this computer that the catalogue's own local files belong in: the
// catalogue's folder, or, for a catalogue on a server, a folder of its own in the settings
// folder (ServerCatalogueFolder).
QString LocalCatalogueFolder(const QString& location);
// "<settings folder>/Kiszolgalo/<host>_<port>_<database>" of a server's catalogue.
QString ServerCatalogueFolder(const QString& address);
QString LocalCatalogueFolder(const Store& store);

// What is wrong with the text of the database path (the settings file's [Database] Path,
// the settings dialog's path box, --db): empty for a folder's name or a sound server
// address, else the Hungarian mistake of the address (which never repeats a password).
// Whether a folder exists is the opening's business.
QString DatabasePathProblem(const QString& text);

// The database path as the settings keep it: a server's address as typed (trimmed), a
// folder with the program's separators.
QString DatabasePathFromText(const QString& text);

// The programs' --db FOLDER|ADDRESS option among their arguments (the program's name
// left out). `given` false when there is none; `mistake` set when its value is missing
// or a server address is wrong; `rest` holds the other arguments in order.
struct DatabaseArgument
{
    bool given = false;
    QString location;
    QString mistake;
    QStringList rest;
};
DatabaseArgument ParseDatabaseArgument(const QStringList& args);

} // namespace tekavo
