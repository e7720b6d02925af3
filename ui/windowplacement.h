#pragma once

#include <QColor>
#include <QPoint>
#include <QString>

class QWidget;
class QTableView;

namespace tekavo {

// The sort column colour of grids (pale yellow).
QColor HighlightColor();

// Reads the desktop work area into WorkArea (call once at load, after the application exists).
void InitWorkArea();

// The outer corner of a window, its frame included: where the window manager shows it.
QPoint WindowCorner(const QWidget* w);

// Makes the window, its frame included, fill the desktop work area.
void FillWorkArea(QWidget* w);

// Window placement in the settings file, under the window's component name: "Left" and "Top"
// are the outer corner, "Width" and "Height" the inner size.
void RestoreWindowPos(QWidget* w, const QString& section);
void RestoreWindowBounds(QWidget* w, const QString& section);
void SaveWindowPos(const QWidget* w, const QString& section);
void SaveWindowBounds(const QWidget* w, const QString& section);

// Grid column colouring: every column in the window colour, then the given one
// (or each column of the given field) in HighlightColor.
void HighlightColumn(QTableView* grid, int column);
void HighlightFieldColumn(QTableView* grid, const QString& fieldName);
// The colour a grid's column is painted with (for delegates and tests).
QColor ColumnColor(const QTableView* grid, int column);

// Role under which grid models report a column's field name in their horizontal header.
constexpr int FieldNameRole = Qt::UserRole + 100;

} // namespace tekavo
