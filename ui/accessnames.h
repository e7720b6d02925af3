#pragma once

#include <QString>

class QCoreApplication;
class QWidget;

namespace tekavo {

// Screen readers read a control's accessible name when it gets the focus. The windows are
// built in code, so the names come from what a sighted user reads next to each control:
//  - the label whose buddy the control is, or the label placed just left of it or above it
//    in its layout (without the "&" of the mnemonic and the closing ":");
//  - a button's own text; for a button that shows only an icon or a sign ("…", "+"), its
//    tool tip; for a tool button, its action's text;
//  - the drop-down box or spin box around a text box;
//  - a text box's grey hint text, or the control's tool tip, when nothing else names it.
// A name given explicitly (setAccessibleName) is kept. Grids and lists that no label
// names get their names explicitly where they are built.

// Names the controls under `root` (a window or a part of it) that have no name yet;
// names given by an earlier call are brought up to date with their labels.
void NameControls(QWidget* root);

// Names every window's controls when the window shows, and a part's controls when a part
// of a shown window shows later (a page, a row built afterwards). Installed once by a program.
void InstallControlNaming(QCoreApplication* app);

// The name a label's text gives: plain text without the mnemonic "&", the line breaks and a
// closing ":".
QString LabelName(const QString& text);

} // namespace tekavo
