#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace tekavo {

// The four values a shelf label shows.
struct LabelValues
{
    QVariant shelf;  // polc_nev
    QVariant author; // szerzo
    QVariant title;  // cim
    QVariant number; // sorszam
};

// The command line of the label tool as the batch file holds it (without the line end):
// the values converted to the command line's code page 852, the rest in code page 1250;
// every piece quoted as the command interpreter reads it, so that the line run by hand
// gives the tool the same one argument a piece and runs nothing else. A character the
// code pages lack is written as "?"; `missing` gets how many.
QByteArray LabelCommandLine(const QString& printer, const LabelValues& v, const QString& layoutFile,
                            qint64* missing = nullptr);
// The same command as the tool's arguments, one argument a piece, whatever a value holds.
QList<QByteArray> LabelArguments(const QString& printer, const LabelValues& v, const QString& layoutFile);
// The running number as the preview shows it: eight digits with leading zeros.
QString LabelNumberText(const QVariant& number);
// Writes "Dymo.bat" (the command line and CR LF) into the folder, as any file written
// for the user (never over a catalogue's file). Throws StoreError.
QString WriteLabelBatch(const QString& folder, const QByteArray& commandLine);
// Starts the program (found on PATH) with the arguments as bytes, directly, without a shell,
// in the given working folder, and returns at once; false when it could not be started.
bool StartDetachedBytes(const QByteArray& program, const QList<QByteArray>& args,
                        const QString& workingFolder);

} // namespace tekavo
