// Tov_Tekavo_Upd: rebuilds the catalogue's indexes and upgrades older catalogues.
#include "basicservices.h"
#include "messages.h"
#include "tfrm_upd_main.h"
#include "windowplacement.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tov_Tekavo_Upd"));
    tekavo::SetApplicationTitle(QStringLiteral("Tov Tekavo - adatbázis karbantartás"));
    tekavo::InitBasicServices();
    tekavo::InitWorkArea();
    tekavo::Tfrm_Upd_Main w;
    w.show();
    return app.exec();
}
