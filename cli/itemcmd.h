#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

namespace tekavo {

class Store;

// A FIELD=VALUE argument as written: the field's name (or its label) and the value's text.
struct FieldAssignment
{
    QString field;
    QString value;
};

// The arguments of "tekavo item add --type T MEZŐ=ÉRTÉK ...", "item edit AZ [--was MEZŐ=ÉRTÉK]
// MEZŐ=ÉRTÉK ...", "item delete AZ", "lend AZ --to NÉV" and "return AZ".
struct ItemArgs
{
    QString verb; // add, edit, delete, lend, return
    int type = 0; // add
    int az = 0;   // the others
    QString borrower;
    QList<FieldAssignment> values;
    QList<FieldAssignment> expected; // --was: the stored values the edit goes on from
};

// Reads the arguments after the command ("item", "lend" or "return") without a catalogue;
// empty when they are a right use, otherwise the mistake in one line.
QString ParseItemArgs(const QString& command, const QStringList& args, ItemArgs& parsed);

// Runs a parsed item command through the main window's item commands; returns the exit
// code (0 done, 1 refused or failed, the reason on `err`). Throws cli::WrongUse for a field
// the item table does not have or a value its field cannot take (nothing written), and
// StoreError.
int ItemCommand(Store& store, const ItemArgs& args, QTextStream& out, QTextStream& err);

} // namespace tekavo
