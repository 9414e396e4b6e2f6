#pragma once

#include <string_view>

#include "fill_in.h"

// The words of the status lines that tell about output numbers and the
// automatic offset, for every face that shows a run's status. One place, so
// that another language is one more set.
namespace tembrix {

// The offset box's word (or --offset's value) that lets whole-text mode
// choose the offset; any case, blanks around it allowed.
inline constexpr std::string_view kAutoOffsetWord = "auto";

// Whole-text mode: the heading of the converted voices whose output number the
// text already defines with "@v", and one such voice ("{line}", "{source}",
// "{number}" as "@vNN" and "{defined}", the line of that definition).
inline constexpr std::string_view kDefinedNumbersHeading = "テキストに既にある @v と重なる出力番号";
inline constexpr std::string_view kDefinedNumberLine =
    "{line} 行目 {source}: {number} は {defined} 行目で定義済みです";
// The offset the automatic choice took ("{offset}").
inline constexpr std::string_view kChosenOffsetText =
    "オフセット {offset} を選びました (どの @v とも重なりません)";
// No offset from 15 on keeps every output number within 0 to 99 and clear
// of the text's own "@v" numbers.
inline constexpr std::string_view kNoFreeOffsetText =
    "重ならないオフセットがありません: 15 以上のどのオフセットでも、出力番号が 0〜99 "
    "を超えるか、テキストに既にある @v と重なります";

}  // namespace tembrix
