// Tov_Tekavo: the home media library catalogue.
#include "basicservices.h"
#include "errorhandler.h"
#include "messages.h"
#include "storeerror.h"
#include "tfrm_main.h"
#include "wheelkeys.h"
#include "windowplacement.h"

#include <QApplication>
#include <QPointer>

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

} // namespace

int main(int argc, char** argv)
{
    TekavoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tov_Tekavo"));
    tekavo::SetApplicationTitle(QStringLiteral("Tov Tekavo - otthoni célra"));
    tekavo::InitBasicServices();
    tekavo::InitWorkArea();
    app.installEventFilter(new tekavo::WheelToKeys(&app));
    tekavo::Tfrm_Main w;
    g_main = &w;
    w.show();
    return app.exec();
}
