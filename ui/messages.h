#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tekavo {

// The program's message boxes. Tests answer them through TestSeam.
void ShowError(const QString& message, QWidget* owner = nullptr);
void ShowWarning(const QString& message, QWidget* owner = nullptr);
void ShowInfo(const QString& message, QWidget* owner = nullptr);
bool AskYesNo(const QString& message, const QString& caption, QWidget* owner = nullptr,
              QMessageBox::Icon icon = QMessageBox::Question);

// The application's default error box: the application title as caption
// (SetApplicationTitle), the error's message as text.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();
void ShowApplicationError(const QString& message, QWidget* owner = nullptr);

} // namespace tekavo
