#pragma once

#include <QPixmap>
#include <QSize>

#include <functional>

class QPainter;

namespace tekavo {

// A picture of `size` logical pixels painted by `paint` in logical coordinates, with as many
// device pixels as the screen has for it, so that it stays sharp at 150 % or 200 % too.
QPixmap DrawnPixmap(QSize size, const std::function<void(QPainter&)>& paint);

} // namespace tekavo
