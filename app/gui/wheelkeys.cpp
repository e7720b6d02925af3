/*
 * Turns a vertical wheel movement over an item view into one arrow key press, whatever its size,
 * and consumes the wheel event.
 */
#include "app/gui/wheelkeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

namespace tekavo {

bool WheelToKeys::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::Wheel)
        return false;
    // The wheel can arrive at a child of the view, such as its viewport, so the parents are
    // searched.
    for (QObject* p = o; p; p = p->parent()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(p)) {
            const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
            if (delta == 0)
                return false;
            QKeyEvent key(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(view, &key);
            return true;
        }
    }
    return false;
}

} // namespace tekavo
