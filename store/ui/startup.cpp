#include "startup.h"

#include "basicservices.h"
#include "messages.h"
#include "qttranslations.h"
#include "windowplacement.h"

#include <QCoreApplication>

namespace tekavo {

void StartGuiProgram(const QString& name, const QString& title)
{
    QCoreApplication::setApplicationName(name);
    SetApplicationTitle(title);
    InitBasicServices();
    InitWorkArea();
    LoadQtTranslations();
}

} // namespace tekavo
