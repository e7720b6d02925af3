#pragma once

// The command line's subcommands as a table: their usage lines, the shape of their
// arguments, and the help and wrong-use messages built from it.

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tekavo::cli {

QTextStream& out();
QTextStream& err();

// Each subcommand with its usage lines (after "tekavo [--db MAPPA] ") and the shape of its
// arguments: options that take a value, options alone, and how many other arguments.
struct CommandUsage
{
    const char* name;
    const char* text;
    const char* valueOptions = "";
    const char* flags = "";
    int minPositional = 0;
    int maxPositional = 0;    // -1: the command reads its arguments itself
    const char* missing = ""; // the mistake when a positional argument is missing
    bool freeText = false;    // the positional argument may look like an option (SQL: "-- ...")
};

const CommandUsage* findCommand(const QString& name);
QString usageLines(const CommandUsage& c);
// tekavo --help: every subcommand, on standard output.
int help();
// tekavo PARANCS --help: that subcommand's usage, on standard output.
int commandHelp(const CommandUsage& c);
// A wrong use: one line that names the mistake, then the subcommand's usage. Exit 64.
int wrongUse(const QString& command, const QString& mistake);

// Thrown by a subcommand's argument parsing: what is wrong, in one line.
struct WrongUse
{
    QString mistake;
};

[[noreturn]] void unknownArgument(const QString& arg);
// The value after the option at args[i]; i moves onto it.
QString optionValue(const QStringList& args, int& i);
int intOption(const QStringList& args, int& i);
// The arguments against the subcommand's shape, before any catalogue is opened: empty
// when they fit, else the mistake. What the values mean the command checks itself.
QString checkArguments(const CommandUsage& c, const QStringList& args);

} // namespace tekavo::cli
