#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tekavo {

// File and folder dialogs. Filters are written as the dialogs show them:
// "ZIP archívumok (*.zip)", several joined with ";;". Each returns the chosen
// path, or an empty text when the user cancels. Tests answer them through TestSeam.
QString OpenFileDialog(QWidget* owner, const QString& caption, const QString& folder, const QString& filters);
// Replaces an existing file without asking; adds defaultSuffix to a name without one.
QString SaveFileDialog(QWidget* owner, const QString& caption, const QString& proposedFile,
                       const QString& filters, const QString& defaultSuffix);
QString FolderDialog(QWidget* owner, const QString& caption, const QString& folder);

} // namespace tekavo
