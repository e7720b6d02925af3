// Tov_Tekavo_Upd: rebuilds the catalogue's indexes and upgrades older catalogues.
#include "maint/gui/tfrm_upd_main.h"
#include "ui/startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tekavo::StartGuiProgram(QStringLiteral("Tov_Tekavo_Upd"),
                            QStringLiteral("Tov Tekavo - adatbázis karbantartás"));
    tekavo::Tfrm_Upd_Main w;
    w.show();
    return app.exec();
}
