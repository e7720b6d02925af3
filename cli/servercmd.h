#pragma once

#include <QStringList>

class QTextStream;

namespace tekavo {

// The commands that work on a catalogue on a PostgreSQL server as on a folder, given the
// server's address with --db: whether `command` is one of them.
bool AcceptsServerAddress(const QString& command);

// tekavo --db ADDRESS backup [--to FILE] | reindex | upgrade. Exit 0 done, 1 failure
// (nothing written, the server's transaction rolled back), 2 no catalogue in the database
// (reindex, upgrade), 64 a wrong use (an unknown option, a wrong address).
int ServerCommand(const QString& command, const QString& address, const QStringList& args, QTextStream& out,
                  QTextStream& err);

} // namespace tekavo
