#include <windows.h>

#include "language_settings.h"

namespace tembrix {

// Windows programs follow the interface language the user chose, not the
// environment.
LanguageSettings ReadLanguageSettings() {
    LanguageSettings settings;
    settings.windowsPrimaryLanguage = PRIMARYLANGID(::GetUserDefaultUILanguage());
    return settings;
}

}  // namespace tembrix
