#pragma once

#include <memory>

class QProgressDialog;
class QWidget;

namespace tekavo {

// The progress window of the backup, not shown yet: its bar counts to 1000 and its "Mégsem"
// cancels the archive.
std::unique_ptr<QProgressDialog> NewBackupProgress(QWidget* owner);

} // namespace tekavo
