#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "conversion_record.h"
#include "language.h"

namespace tembrix::report {

// The dialogs' context menu item that saves the last run's instruments, and
// what it answers, one set per language.
struct FurnaceItemTexts {
    std::string_view saveForFurnace;  // the menu item, and the folder chooser's title
    std::string_view notWritten;
    std::string_view saved;  // "{count}" stands for the number of files
};

inline constexpr FurnaceItemTexts kJapaneseFurnaceItemTexts{
    .saveForFurnace = "Furnace 用に保存…",
    .notWritten = "楽器ファイルを書き込めませんでした",
    .saved = "{count} 個の楽器ファイルを保存しました",
};

inline constexpr FurnaceItemTexts kEnglishFurnaceItemTexts{
    .saveForFurnace = "Save for Furnace…",
    .notWritten = "Could not write the instrument files",
    .saved = "Instrument files saved: {count}",
};

constexpr const FurnaceItemTexts& FurnaceItemTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishFurnaceItemTexts : kJapaneseFurnaceItemTexts;
}

// The context menu item that saves the last run's FamiTracker instruments;
// it answers in the Furnace item's words.
struct FamiTrackerItemTexts {
    std::string_view saveForFamiTracker;  // the menu item, and the folder chooser's title
};

inline constexpr FamiTrackerItemTexts kJapaneseFamiTrackerItemTexts{
    .saveForFamiTracker = "FamiTracker 用に保存…",
};

inline constexpr FamiTrackerItemTexts kEnglishFamiTrackerItemTexts{
    .saveForFamiTracker = "Save for FamiTracker…",
};

constexpr const FamiTrackerItemTexts& FamiTrackerItemTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishFamiTrackerItemTexts
                                          : kJapaneseFamiTrackerItemTexts;
}

// Writes every voice of the run as a Furnace instrument file (v15.fui, ...)
// into dir, which is created when missing (its parent must exist); voices
// that share an output number get names of their own (v16.fui, v16-2.fui).
// written counts the files written. Returns "" on success, else a text
// naming the file or folder and the reason.
std::string WriteFurnaceInstruments(const ConversionRecord& record,
                                    const std::filesystem::path& dir, std::size_t& written);

// The same for FamiTracker's VRC7 instruments (v15.fti, ...), named as the
// Furnace instrument files are.
std::string WriteFamiTrackerInstruments(const ConversionRecord& record,
                                        const std::filesystem::path& dir, std::size_t& written);

}  // namespace tembrix::report
