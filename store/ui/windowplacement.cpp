#include "windowplacement.h"

#include "basicservices.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTableView>
#include <QWidget>

namespace tekavo {

QColor HighlightColor()
{
    return QColor::fromRgb(HighlightColorRgb);
}

void InitWorkArea()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        WorkArea = s->availableGeometry();
}

void RestoreWindowPos(QWidget* w, const QString& section)
{
    int left = 10, top = 10;
    RestorePos(section, left, top);
    w->move(left, top);
}

// "Left" and "Top" are the outer corner of the window, frame included (x(), y(), move());
// "Width" and "Height" its inner size (width(), height(), resize()). Saving and restoring
// the same pair leaves a window where it was, however thick the window manager's frame.
void RestoreWindowBounds(QWidget* w, const QString& section)
{
    int left = 10, top = 10, height = w->height(), width = w->width();
    RestoreBounds(section, left, top, height, width);
    // Left and top are the frame's, as SaveWindowBounds stores them; the size is the client's.
    w->resize(width, height);
    w->move(left, top);
}

void SaveWindowPos(const QWidget* w, const QString& section)
{
    SavePos(section, w->x(), w->y());
}

void SaveWindowBounds(const QWidget* w, const QString& section)
{
    SaveBounds(section, w->x(), w->y(), w->height(), w->width());
}

namespace {
const char* ColorsProperty = "tekavoColumnColors";

void setColors(QTableView* grid, const QList<QColor>& colors)
{
    QVariantList v;
    for (const QColor& c : colors)
        v << c;
    grid->setProperty(ColorsProperty, v);
    grid->viewport()->update();
}
} // namespace

QColor ColumnColor(const QTableView* grid, int column)
{
    const QVariantList v = grid->property(ColorsProperty).toList();
    if (column >= 0 && column < v.size())
        return v.at(column).value<QColor>();
    return grid->palette().color(QPalette::Base);
}

void HighlightColumn(QTableView* grid, int column)
{
    const int n = grid->model() ? grid->model()->columnCount() : 0;
    QList<QColor> colors(n, grid->palette().color(QPalette::Base));
    if (column >= 0 && column < n)
        colors[column] = HighlightColor();
    setColors(grid, colors);
}

void HighlightFieldColumn(QTableView* grid, const QString& fieldName)
{
    const int n = grid->model() ? grid->model()->columnCount() : 0;
    QList<QColor> colors(n, grid->palette().color(QPalette::Base));
    for (int c = 0; c < n; ++c)
        if (grid->model()->headerData(c, Qt::Horizontal, FieldNameRole).toString() == fieldName)
            colors[c] = HighlightColor();
    setColors(grid, colors);
}

} // namespace tekavo
