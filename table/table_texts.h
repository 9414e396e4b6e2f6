#pragma once

#include <string_view>

#include "language.h"

// What loading the spectrum table and the wide patch set can say, one set
// per language. "{name}" stands for a value filled in where the text is used.
namespace tembrix {

struct TableTexts {
    // The loader's outcomes (LoadWholeFile).
    std::string_view fileNotFound;  // "{file}": the name as given
    std::string_view cannotOpen;
    std::string_view noMemory;
    std::string_view readError;
    // A table that loaded but cannot serve the matcher.
    std::string_view tableTooShort;
    std::string_view tableWithoutCandidates;
    // A wide patch set that was read but is not sound.
    std::string_view wideSize;
    std::string_view wideFormat;
    std::string_view wideDamaged;
    std::string_view wideValues;
    // The warning when no table could be loaded: its first line ("{file}"),
    // and when none was found, the places searched and how to make one.
    std::string_view notLoaded;
    std::string_view lookedIn;
    std::string_view makeIt;
    // Beneath a wide patch set that was not found ("{file}").
    std::string_view makeWide;
};

inline constexpr TableTexts kJapaneseTableTexts{
    .fileNotFound = "{file}ファイルが見つかりません",
    .cannotOpen = "ファイルをオープンできません",
    .noMemory = "メモリを確保できませんでした",
    .readError = "読込エラー",
    .tableTooShort = "ファイルのサイズが足りません",
    .tableWithoutCandidates = "選択できる音色がありません",
    .wideSize = "ファイルのサイズが合いません",
    .wideFormat = "ファイルの形式が違います",
    .wideDamaged = "ファイルが壊れています",
    .wideValues = "ファイルの内容が不正です",
    .notLoaded = "{file} ファイルを読み込めませんでした",
    .lookedIn = "Looked for it in:",
    .makeIt =
        "Make it with tembrix-make-table, which writes {file} into the current directory, "
        "or with tembrix-make-table FILE.",
    .makeWide =
        "tembrix-make-table --wide で作れます (今のフォルダーに {file} を書きます。"
        "tembrix-make-table --wide FILE でその名前に)",
};

inline constexpr TableTexts kEnglishTableTexts{
    .fileNotFound = "{file}: file not found",
    .cannotOpen = "cannot open the file",
    .noMemory = "not enough memory",
    .readError = "could not read the file",
    .tableTooShort = "the file is too short",
    .tableWithoutCandidates = "the table holds no voice to choose",
    .wideSize = "the file has the wrong size",
    .wideFormat = "the file is not in the right format",
    .wideDamaged = "the file is damaged",
    .wideValues = "the file holds invalid values",
    .notLoaded = "Could not load {file}",
    .lookedIn = "Looked for it in:",
    .makeIt =
        "Make it with tembrix-make-table, which writes {file} into the current directory, "
        "or with tembrix-make-table FILE.",
    .makeWide =
        "Make it with tembrix-make-table --wide, which writes {file} into the current "
        "directory, or with tembrix-make-table --wide FILE.",
};

constexpr const TableTexts& TableTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishTableTexts : kJapaneseTableTexts;
}

}  // namespace tembrix
