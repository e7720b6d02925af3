#pragma once

class QWidget;
class QLineEdit;

namespace tekavo {

// Every window opened from the main window takes the font size of the settings record.
// The program tells once where that size is read from (it changes while the program runs).
void SetWindowFontSizeSource(int (*source)());
int WindowFontSize();
void ApplyWindowFont(QWidget* w);
// A focused input box is painted light blue (166, 202, 240).
void InstallFocusColour(QLineEdit* edit);

} // namespace tekavo
