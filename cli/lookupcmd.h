#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace tekavo {

class Store;

// The arguments of "tekavo lookup": "list TÁBLA [--scope N] [--search SZÖVEG]",
// "add TÁBLA NÉV [--scope N]", "rename TÁBLA KULCS NÉV [--was RÉGI]",
// "delete TÁBLA KULCS [--was NÉV]".
struct LookupArgs
{
    QString verb, table, name, search, was;
    int key = 0;
    int scope = -1;
    bool scopeGiven = false;
    bool wasGiven = false;
};

// Reads the arguments after "lookup" without a catalogue; empty when they are a right
// use, otherwise the mistake in one line.
QString ParseLookupArgs(const QStringList& args, LookupArgs& parsed);

// Runs a parsed lookup command; returns the exit code. Throws StoreError.
int LookupCommand(Store& store, const LookupArgs& args, QTextStream& out, QTextStream& err);

} // namespace tekavo
