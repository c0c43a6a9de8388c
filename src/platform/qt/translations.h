#pragma once
// Qt's own texts (file dialogs, standard buttons, the context menus of edit fields) in German,
// like the rest of the program.

namespace platform::detail {

// Installs Qt's German catalogue once and makes German Qt's locale, whatever the locale of the
// session; false when the catalogue is not installed on this machine (Qt's texts then stay
// English).
bool LoadQtTranslations();

} // namespace platform::detail
