// Tov_Tekavo: the home media library catalogue.
#include "basicservices.h"
#include "errorhandler.h"
#include "messages.h"
#include "storeerror.h"
#include "tfrm_main.h"
#include "windowplacement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>

namespace {

QPointer<tekavo::Tfrm_Main> g_main;

// Every error that no window catches ends in the application error handler.
class TekavoApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override
    {
        try {
            return QApplication::notify(receiver, e);
        } catch (const tekavo::StoreError& err) {
            report(err.message());
        } catch (const std::exception& err) {
            report(QString::fromLocal8Bit(err.what()));
        }
        return false;
    }

private:
    static void report(const QString& message)
    {
        const QString text = tekavo::LastAction + QStringLiteral("-") + message;
        if (g_main)
            g_main->HandleAppError(text);
        else
            tekavo::ShowApplicationError(text);
    }
};

// A wheel notch moves the selection one row in every grid and list.
class WheelToKeys : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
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
};

} // namespace

int main(int argc, char** argv)
{
    TekavoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tov_Tekavo"));
    tekavo::SetApplicationTitle(QStringLiteral("Tov Tekavo - otthoni célra"));
    tekavo::InitBasicServices();
    tekavo::InitWorkArea();
    app.installEventFilter(new WheelToKeys(&app));
    tekavo::Tfrm_Main w;
    g_main = &w;
    w.show();
    return app.exec();
}
