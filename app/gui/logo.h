#pragma once

#include <QPixmap>

namespace tekavo {

// The program's 600 x 200 logo: the product mark on a clean background.
QPixmap TekavoLogo();
// The product mark alone, square, for window and desktop icons.
QPixmap TekavoMark(int size);

} // namespace tekavo
