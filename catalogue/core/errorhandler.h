#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tekavo {

// What the application error handler does with one error text.
struct ErrorDecision
{
    QStringList boxes;           // error boxes to show, in order
    bool askReport = false;      // then the report question
    bool runMaintenance = false; // then the maintenance command
    // A catalogue server that cannot be reached or used: the settings may name another
    // (the boxes are then shown as the question of opening them).
    bool offerSettings = false;
};

// The rules, in order; the first that matches decides.
ErrorDecision ClassifyError(const QString& errorText, const QString& activeWindowName);
// One log line: date and time, " : ", window name, " - ", error text.
QString ErrorLogLine(const QDateTime& when, const QString& windowName, const QString& errorText);
// Appends the line in code page 1250 with CR LF; false when the file cannot be written.
bool AppendErrorLog(const QString& logFile, const QString& line);
// The log file: settings folder + program file name with ".log".
QString ErrorLogFile(const QString& settingsFolder, const QString& programFile);
// The question of the report.
QString ReportQuestion(const QString& errorText);
// The report address; every value percent-encoded so that it reaches the site intact.
QString ReportAddress(const QString& siteAddress, const QString& programFileName, const QString& windowName,
                      const QString& errorText);

} // namespace tekavo
