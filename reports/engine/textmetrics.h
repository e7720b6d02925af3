#pragma once

#include "reports/engine/reportlayout.h"

#include <QFont>
#include <QStringList>

namespace tekavo::reports {

// The installed font that stands for a layout's font: Arial, Courier New and Times New
// Roman map onto their metric-compatible Liberation fonts, Segoe UI onto Liberation Sans.
QString mappedFamily(const QString& family);
QFont reportFont(const FontSpec& spec);

// Text measured on a fixed high-resolution reference, in millimetres, so that the
// page model does not depend on the screen or printer it is shown on.
double textWidthMm(const QString& text, const FontSpec& font);
double lineHeightMm(const FontSpec& font);
double ascentMm(const FontSpec& font);
// Breaks text into lines no wider than widthMm (words longer than a line are broken
// inside); line breaks of the text are kept.
QStringList wrapText(const QString& text, const FontSpec& font, double widthMm);

} // namespace tekavo::reports
