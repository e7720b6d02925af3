#pragma once

#include <QString>

#include <functional>

namespace tekavo {

// Every error that no window handles ends in one application error handler, which the
// main window installs. Windows of other libraries (pickers, editors, reports) reach it
// through these functions.
void SetAppErrorHandler(std::function<void(const QString& errorText)> handler);
// Builds the error text (LastAction + "-" + message) and hands it to the handler; without
// a handler the application's default error box shows it.
void ReportAppError(const QString& message);
// Runs a command; whatever it throws goes to ReportAppError and stops there. False on error.
bool RunGuarded(const std::function<void()>& command);

} // namespace tekavo
