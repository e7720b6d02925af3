/*
 * Runs the start-up steps of a windowed program in order, on an application object that already
 * exists.
 */
#include "ui/startup.h"

#include "base/basicservices.h"
#include "base/qttranslations.h"
#include "ui/accessnames.h"
#include "ui/messages.h"
#include "ui/windowplacement.h"

#include <QCoreApplication>

namespace tekavo {

void StartGuiProgram(const QString& name, const QString& title)
{
    // Comes before InitBasicServices, because the settings folder is named after it.
    QCoreApplication::setApplicationName(name);
    SetApplicationTitle(title);
    InitBasicServices();
    InitWorkArea();
    LoadQtTranslations();
    InstallControlNaming(QCoreApplication::instance());
}

} // namespace tekavo
