#include "ui/appfont.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace tekavo {

namespace {
int (*g_fontSource)() = nullptr;
} // namespace

void SetWindowFontSizeSource(int (*source)())
{
    g_fontSource = source;
}

int WindowFontSize()
{
    return g_fontSource ? g_fontSource() : 10;
}

void ApplyWindowFont(QWidget* w)
{
    QFont f = w->font();
    f.setPointSize(WindowFontSize());
    w->setFont(f);
}

namespace {
class FocusColour : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut)
            return false;
        // Only input boxes are coloured. A box being destroyed is no longer one (its
        // QLineEdit part is gone when QWidget's destructor takes the focus away) and is left alone.
        auto* edit = qobject_cast<QLineEdit*>(o);
        if (!edit)
            return false;
        if (e->type() == QEvent::FocusIn) {
            QPalette p = edit->palette();
            p.setColor(QPalette::Base, QColor(166, 202, 240));
            edit->setPalette(p);
        } else if (e->type() == QEvent::FocusOut) {
            edit->setPalette(QPalette());
        }
        return false;
    }
};
} // namespace

void InstallFocusColour(QLineEdit* edit)
{
    edit->installEventFilter(new FocusColour(edit));
}

} // namespace tekavo
