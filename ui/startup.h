#pragma once

#include <QString>

namespace tekavo {

// The load-time set-up of a windowed program, once its application object exists: the
// program's name (which names its settings folder) and title, the folders and the settings
// file, the desktop work area, Qt's own texts in Hungarian, and the accessible names of the
// windows' controls.
void StartGuiProgram(const QString& name, const QString& title);

} // namespace tekavo
