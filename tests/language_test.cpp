/*
 * Checks how ChooseLanguage picks Japanese or English from four locale strings or a Windows
 * language number. Each table row pairs settings built by Env or Windows with the expected
 * language, and one loop compares them.
 */
#include <gtest/gtest.h>

#include "language.h"

namespace tembrix {
namespace {

struct LanguageCase {
    const char* what;
    LanguageSettings settings;
    Language expected;
};

constexpr Language kJa = Language::kJapanese;
constexpr Language kEn = Language::kEnglish;

// The braces fill LanguageSettings by position, and swapped arguments would still compile. The
// rows pass "" for a variable that is not set.
LanguageSettings Env(const char* language, const char* lcAll, const char* lcMessages,
                     const char* lang) {
    return {language, lcAll, lcMessages, lang};
}

// LANG is English here, so the 0x11 row gets Japanese only if the language number decides.
LanguageSettings Windows(int primaryLanguage) {
    LanguageSettings settings = Env("", "", "", "en_US.UTF-8");  // not read on Windows
    settings.windowsPrimaryLanguage = primaryLanguage;
    return settings;
}

TEST(ChooseLanguage, AsGettextChooses) {
    // "fr:de:en:ja" passes over fr and de and gives English despite a Japanese LANG; "fr:de" falls
    // back to the locale.
    const LanguageCase cases[] = {
        {"nothing set", Env("", "", "", ""), kJa},
        {"C", Env("", "", "", "C"), kJa},
        {"C.UTF-8", Env("", "", "", "C.UTF-8"), kJa},
        {"POSIX", Env("", "", "", "POSIX"), kJa},
        {"Japanese", Env("", "", "", "ja_JP.UTF-8"), kJa},
        {"English", Env("", "", "", "en_US.UTF-8"), kEn},
        {"another language", Env("", "", "", "fr_FR.UTF-8"), kEn},
        {"LC_MESSAGES over LANG", Env("", "", "en_GB.UTF-8", "ja_JP.UTF-8"), kEn},
        {"LC_ALL over both", Env("", "ja_JP.UTF-8", "en_GB.UTF-8", "en_US.UTF-8"), kJa},
        {"LC_ALL=C over LANG", Env("", "C", "", "en_US.UTF-8"), kJa},
        {"LANGUAGE over the locale", Env("ja", "", "", "en_US.UTF-8"), kJa},
        {"LANGUAGE's first spoken entry", Env("fr:de:en:ja", "", "", "ja_JP.UTF-8"), kEn},
        {"LANGUAGE without a spoken entry", Env("fr:de", "", "", "ja_JP.UTF-8"), kJa},
        {"LANGUAGE with regions", Env("ja_JP:en", "", "", "fr_FR.UTF-8"), kJa},
        {"LANGUAGE under the C locale", Env("en", "", "", "C.UTF-8"), kJa},
        {"an empty LANGUAGE entry", Env("::en", "", "", "ja_JP.UTF-8"), kEn},
        {"Windows in Japanese", Windows(0x11), kJa},
        {"Windows in English", Windows(0x09), kEn},
        {"Windows in German", Windows(0x07), kEn},
    };
    for (const LanguageCase& c : cases) {
        // EXPECT_EQ lets later rows run after a mismatch.
        EXPECT_EQ(ChooseLanguage(c.settings), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace tembrix
