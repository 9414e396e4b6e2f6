#pragma once

#include "language_settings.h"

namespace tembrix {

// The languages Tembrix speaks. Japanese is the original; English serves
// every other language.
enum class Language { kJapanese, kEnglish };

// As gettext chooses: the locale of messages is LC_ALL, else LC_MESSAGES,
// else LANG. Under the C and POSIX locales (C.UTF-8 too) or none, no
// language is chosen and the original texts stay. Otherwise LANGUAGE, when
// set, lists languages in order of preference (the first one Tembrix speaks
// wins), and then the locale's own language decides. On Windows the user's
// interface language decides.
Language ChooseLanguage(const LanguageSettings& settings);

}  // namespace tembrix
