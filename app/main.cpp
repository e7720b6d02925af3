// Tov_Tekavo: the home media library catalogue.
#include "app/gui/tfrm_main.h"
#include "app/gui/wheelkeys.h"
#include "base/memorypolicy.h"
#include "ui/apperror.h"
#include "ui/startup.h"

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
    tekavo::StartGuiProgram(QStringLiteral("Tov_Tekavo"), QStringLiteral("Tov Tekavo - otthoni célra"));
    app.installEventFilter(new tekavo::WheelToKeys(&app));
    tekavo::Tfrm_Main w;
    w.show();
    return app.exec();
}
