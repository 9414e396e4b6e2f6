/*
 * Picks Japanese or English from settings already gathered into a struct; nothing here reads the
 * environment itself. The Windows value is tried first, then the locale, and the preference list
 * counts when the locale is not neutral. LanguagePart strips territory and encoding for both the
 * neutral check and Spoken.
 */
#include "language.h"

#include <optional>
#include <string_view>

namespace tembrix {
namespace {

constexpr int kWindowsJapanese = 0x11;  // LANG_JAPANESE

// The language part of a locale or list entry: "ja_JP.UTF-8" → "ja".
std::string_view LanguagePart(std::string_view name) {
    return name.substr(0, name.find_first_of("_.@"));
}

bool IsNeutralLocale(std::string_view locale) {
    return locale.empty() || locale == "POSIX" || LanguagePart(locale) == "C";
}

std::optional<Language> Spoken(std::string_view name) {
    const std::string_view language = LanguagePart(name);
    if (language == "ja") {
        return Language::kJapanese;
    }
    if (language == "en") {
        return Language::kEnglish;
    }
    return std::nullopt;
}

}  // namespace

Language ChooseLanguage(const LanguageSettings& settings) {
    // A negative value means no Windows language was given, so the locale settings decide.
    if (settings.windowsPrimaryLanguage >= 0) {
        return settings.windowsPrimaryLanguage == kWindowsJapanese ? Language::kJapanese
                                                                   : Language::kEnglish;
    }
    const std::string& locale = !settings.lcAll.empty()        ? settings.lcAll
                                : !settings.lcMessages.empty() ? settings.lcMessages
                                                               : settings.lang;
    // Tested before the list is read: LANG=C with LANGUAGE=en still gives Japanese.
    if (IsNeutralLocale(locale)) {
        return Language::kJapanese;
    }
    std::string_view list = settings.language;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        if (const auto spoken = Spoken(list.substr(0, colon))) {
            return *spoken;
        }
        // Unspoken entries are skipped: "fr:ja_JP:en" drops fr, then ja_JP gives Japanese.
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    return Spoken(locale) == Language::kJapanese ? Language::kJapanese : Language::kEnglish;
}

}  // namespace tembrix
