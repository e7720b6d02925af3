#pragma once

#include <QObject>

namespace tekavo {

// Installed on the application: a mouse-wheel notch over any grid or list becomes
// an Up (wheel turned away) or Down key for it, so the selection moves one row.
class WheelToKeys : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace tekavo
