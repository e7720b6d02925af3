#pragma once

#include <QStringList>

namespace tekavo {

// The statements of a script that are run: cut where SQLite sees a statement end
// (a ";" outside strings and comments); text after the last ";" is not run.
QStringList ScriptStatements(const QString& text);

} // namespace tekavo
