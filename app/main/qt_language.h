#pragma once
// Qt's own texts (the standard buttons, the file and print dialogs, the edit menus) in the
// program's language, whatever the system's locale.

// Installs Qt's Russian translations into the running application; made once, before the first
// window or box, since Qt translates its standard texts as each widget is made. False when the
// translations are not installed: Qt's own texts then stay English.
bool LoadQtTranslations();
