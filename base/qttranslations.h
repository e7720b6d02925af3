#pragma once

namespace tekavo {

// Qt's own texts (standard buttons, file and print dialogs, the context menus of text
// boxes, the messages of Qt's drivers) in Hungarian, like the rest of the program: installs
// Qt's Hungarian catalogue into the running application. Call once the application object
// exists; a second call does nothing. False when the catalogue is not installed on this
// computer (Qt's texts then stay English).
bool LoadQtTranslations();

} // namespace tekavo
