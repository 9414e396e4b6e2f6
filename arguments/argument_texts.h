#pragma once

#include <string_view>

#include "language.h"

// The words of the command-line programs' usage errors, shared by all of
// them so that each names a wrong argument the same way, one set per
// language; "{name}" stands for a value filled in where the text is used.
namespace tembrix::arguments {

struct ArgumentTexts {
    std::string_view noSuchOption;
    std::string_view needsValue;
    std::string_view takesNoValue;
};

inline constexpr ArgumentTexts kEnglishArgumentTexts{
    .noSuchOption = "{argument}: no such option",
    .needsValue = "{option} needs a value ({value})",
    .takesNoValue = "{option} takes no value",
};

inline constexpr ArgumentTexts kJapaneseArgumentTexts{
    .noSuchOption = "{argument}: そのようなオプションはありません",
    .needsValue = "{option} には値 ({value}) が必要です",
    .takesNoValue = "{option} には値を付けられません",
};

constexpr const ArgumentTexts& ArgumentTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishArgumentTexts : kJapaneseArgumentTexts;
}

}  // namespace tembrix::arguments
