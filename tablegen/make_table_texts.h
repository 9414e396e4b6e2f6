#pragma once

#include <string_view>

#include "language.h"

// What tembrix-make-table says beyond its help, one set per language;
// "{name}" stands for a value filled in where the text is used.
namespace tembrix::tablegen {

struct MakeTableTexts {
    std::string_view badRecord;  // "{highest}" and the "{record}" given
    std::string_view moreThanOneOutput;
    std::string_view recordTakesNoOutput;
    std::string_view badWideRecord;  // the same with --wide
    std::string_view cannotWrite;    // "{file}", "{why}": the system's reason
};

inline constexpr MakeTableTexts kEnglishMakeTableTexts{
    .badRecord = "record must be a number from 0 to {highest}, not '{record}'",
    .moreThanOneOutput = "more than one OUTPUT",
    .recordTakesNoOutput = "--record prints to standard output and takes no OUTPUT",
    .badWideRecord = "with --wide, record must be a number from 0 to {highest}, not '{record}'",
    .cannotWrite = "cannot write {file}: {why}",
};

inline constexpr MakeTableTexts kJapaneseMakeTableTexts{
    .badRecord = "レコードは 0〜{highest} の数で指定して下さい ('{record}' ではなく)",
    .moreThanOneOutput = "OUTPUT は 1 つだけです",
    .recordTakesNoOutput = "--record は標準出力に書くので OUTPUT は取りません",
    .badWideRecord =
        "--wide では、レコードは 0〜{highest} の数で指定して下さい ('{record}' ではなく)",
    .cannotWrite = "{file} を書き込めません: {why}",
};

constexpr const MakeTableTexts& MakeTableTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishMakeTableTexts : kJapaneseMakeTableTexts;
}

}  // namespace tembrix::tablegen
