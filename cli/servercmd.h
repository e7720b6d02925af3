#pragma once

#include <QStringList>

class QTextStream;

namespace tekavo {

// The commands that a catalogue on a PostgreSQL server runs in its own way (ServerCommand),
// given the server's address with --db: whether `command` is one of them. The other
// commands open the server's catalogue through the store as a folder's.
bool AcceptsServerAddress(const QString& command);

// What only a folder can have done to it (a new empty catalogue, the Paradox import):
// the Hungarian refusal for a server's address, else empty.
QString FolderOnlyCommandRefusal(const QString& command);

// tekavo --db ADDRESS backup [--to FILE] | reindex | upgrade. Exit 0 done, 1 failure
// (nothing written, the server's transaction rolled back), 2 no catalogue in the database
// (reindex, upgrade), 64 a wrong use (an unknown option, a wrong address).
int ServerCommand(const QString& command, const QString& address, const QStringList& args, QTextStream& out,
                  QTextStream& err);

} // namespace tekavo
