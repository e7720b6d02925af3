#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tekavo {

// Pictures of the item types, the header and the actions, drawn so that none is
// ever an empty square; a desktop theme icon is used where the theme has one.
namespace Icons {
QIcon icon(const QString& name);
QPixmap pixmap(const QString& name, int size);
QString typeIconName(int type); // 1..9, 0: search
} // namespace Icons

} // namespace tekavo
