#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tekavo {

// The program's message boxes. Tests replace what the user would do through
// MessageSeam: queued answers, and a record of what was shown.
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

struct ShownMessage
{
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

class MessageSeam
{
public:
    // From now on boxes are not shown: they are recorded and answered from the queue
    // (an empty queue answers No).
    static void enableTestMode();
    static void disableTestMode(); // real boxes again
    static void setNextAnswer(bool yes);
    static QList<ShownMessage> takeShown();
    static bool testMode();
};

} // namespace tekavo
