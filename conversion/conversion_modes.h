#pragma once

#include <array>
#include <string_view>

#include "language.h"
#include "opll_chip.h"

namespace tembrix {

// Ways of converting beyond the default one. Each is off unless the user turns
// it on, and lasts until the program ends: nothing is kept between runs of
// the program.
struct ConversionModes {
    // Every voice definition anywhere in the text, around comments and other
    // lines of a music source.
    bool wholeText = false;
    // The patch that sounds closest, from the wider patch set.
    bool precise = false;
    // Beside each converted voice, the chip's built-in instruments that sound
    // closest; with the whole text, a plan for the song's one custom voice.
    bool builtin = false;

    bool operator==(const ConversionModes&) const = default;
    bool any() const { return wholeText || precise || builtin; }
};

// How each face offers a mode: every face walks this one list, so a new mode
// shows up everywhere at once. The words are Japanese, the original, with an
// English twin; MenuText and TitleWord choose by language.
struct ModeDescription {
    bool ConversionModes::*flag;
    std::string_view option;     // command-line option of every program
    std::string_view menuText;   // checkable item of the dialog's context menu
    std::string_view titleWord;  // shown in the window title while the mode is on
    std::string_view englishMenuText;
    std::string_view englishTitleWord;
};

inline constexpr std::array kModeDescriptions = {
    ModeDescription{&ConversionModes::wholeText, "--whole-text", "ファイル全体から探す", "全体",
                    "Search the whole file", "Whole file"},
    ModeDescription{&ConversionModes::precise, "--precise", "高精度で変換", "高精度",
                    "Convert precisely", "Precise"},
    ModeDescription{&ConversionModes::builtin, "--builtin", "内蔵音色も探す", "内蔵",
                    "Find built-in instruments too", "Built-ins"},
};

constexpr std::string_view MenuText(const ModeDescription& mode, Language language) {
    return language == Language::kEnglish ? mode.englishMenuText : mode.menuText;
}

constexpr std::string_view TitleWord(const ModeDescription& mode, Language language) {
    return language == Language::kEnglish ? mode.englishTitleWord : mode.titleWord;
}

// The chip whose built-ins the built-in mode lists, as every face offers it:
// the dialogs' chip submenu, its title ("音源", "Chip") and each chip's item
// ("VRC7 (ファミコン)", "VRC7 (Famicom)"), also the page's choice.
struct ChipDescription {
    fmchip::OpllChip chip;
    std::string_view menuText;
    std::string_view englishMenuText;
};

inline constexpr std::array kChipDescriptions = {
    ChipDescription{fmchip::OpllChip::kYm2413, "YM2413 (MSX-MUSIC)", "YM2413 (MSX-MUSIC)"},
    ChipDescription{fmchip::OpllChip::kVrc7, "VRC7 (ファミコン)", "VRC7 (Famicom)"},
    ChipDescription{fmchip::OpllChip::kYmf281, "YMF281", "YMF281"},
    ChipDescription{fmchip::OpllChip::kYm2423, "YM2423", "YM2423"},
};

constexpr std::string_view ChipMenuTitle(Language language) {
    return language == Language::kEnglish ? "Chip" : "音源";
}

constexpr std::string_view ChipMenuText(fmchip::OpllChip chip, Language language) {
    for (const ChipDescription& item : kChipDescriptions) {
        if (item.chip == chip) {
            return language == Language::kEnglish ? item.englishMenuText : item.menuText;
        }
    }
    return {};
}

// Between the title words of the modes that are on: "全体・内蔵",
// "Whole file, Built-ins".
constexpr std::string_view TitleWordSeparator(Language language) {
    return language == Language::kEnglish ? ", " : "・";
}

}  // namespace tembrix
