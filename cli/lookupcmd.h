#pragma once

#include <QStringList>

class QTextStream;

namespace tekavo {

class Store;

// "list TÁBLA [--scope N] [--search SZÖVEG]", "add TÁBLA NÉV [--scope N]",
// "rename TÁBLA KULCS NÉV [--was RÉGI]", "delete TÁBLA KULCS [--was NÉV]".
// Returns the exit code; 64 for a wrong use. Throws StoreError.
int LookupCommand(Store& store, QStringList args, QTextStream& out, QTextStream& err);

} // namespace tekavo
