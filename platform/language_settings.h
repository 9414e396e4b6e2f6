#pragma once

#include <string>

namespace tembrix {

// What the system says about the language the user reads, as it stands:
// choosing from it is the core's business (ChooseLanguage).
struct LanguageSettings {
    // The environment variables that gettext consults, "" when unset.
    std::string language;    // LANGUAGE: a list of languages, "ja:en"
    std::string lcAll;       // LC_ALL
    std::string lcMessages;  // LC_MESSAGES
    std::string lang;        // LANG
    // On Windows, the primary language of the user's interface language
    // (PRIMARYLANGID of GetUserDefaultUILanguage); -1 elsewhere.
    int windowsPrimaryLanguage = -1;
};

LanguageSettings ReadLanguageSettings();

}  // namespace tembrix
