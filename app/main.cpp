// Tov_Tekavo: the home media library catalogue.
#include "apperror.h"
#include "basicservices.h"
#include "memorypolicy.h"
#include "messages.h"
#include "tfrm_main.h"
#include "wheelkeys.h"
#include "windowplacement.h"

#include <QApplication>

namespace {

// Every error that no window catches ends in the application error handler.
class TekavoApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override
    {
        bool result = false;
        tekavo::RunGuarded([&] { result = QApplication::notify(receiver, e); });
        return result;
    }
};

} // namespace

int main(int argc, char** argv)
{
    tekavo::ReturnLargeBlocksToSystem();
    TekavoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tov_Tekavo"));
    tekavo::SetApplicationTitle(QStringLiteral("Tov Tekavo - otthoni célra"));
    tekavo::InitBasicServices();
    tekavo::InitWorkArea();
    app.installEventFilter(new tekavo::WheelToKeys(&app));
    tekavo::Tfrm_Main w;
    w.show();
    return app.exec();
}
