#pragma once

#include <string_view>

#include "fill_in.h"
#include "language.h"

// The words of a run's status message, for every face that shows it: the
// outcome, what was passed over, and why a wave file or a definition was
// refused. One set per language; "{name}" stands for a value filled in
// where the text is used.
namespace tembrix {

// The offset box's word (or --offset's value) that lets whole-text mode
// choose the offset; any case, blanks around it allowed. The same in every
// language.
inline constexpr std::string_view kAutoOffsetWord = "auto";

struct ConversionTexts {
    // The outcome of a run.
    std::string_view clipboardReadFailed;
    std::string_view noVoice;
    std::string_view noVoiceNumber;
    std::string_view clipboardWriteFailed;
    std::string_view converted;     // "{count}" waves
    std::string_view convertedOne;  // the same for one wave
    // Whole-text mode, when the text filled the 1 MiB buffer.
    std::string_view textCut;
    // Files dropped onto a window that are not one text or only wave files.
    std::string_view textAndWavesDropped;
    // A precise run without its patch set; the reason follows on the next line.
    std::string_view preciseSetUnavailable;
    // "{source}" and its output number "{number}" outside 0 to 99.
    std::string_view outputNumberOutOfRange;

    // Whole-text mode: converted voices whose output number an earlier one
    // has ("{line}", "{source}", "{earlierLine}", "{earlierSource}", and
    // "{number}" as "@vNN").
    std::string_view sharedNumbersHeading;
    std::string_view sharedNumberLine;
    // Converted voices whose output number the text already defines with
    // "@v" ("{line}", "{source}", "{number}" as "@vNN" and "{defined}", the
    // line of that definition).
    std::string_view definedNumbersHeading;
    std::string_view definedNumberLine;
    // Whole-text mode: converted voices whose output number MGSDRV cannot
    // play as a user voice ("{line}", "{source}", "{number}" as "@vNN").
    std::string_view unplayableNumbersHeading;
    std::string_view unplayableNumberLine;
    // The offset the automatic choice took ("{offset}").
    std::string_view chosenOffset;
    // No offset from 15 on keeps every output number within 0 to 99 and
    // clear of the text's own "@v" numbers.
    std::string_view noFreeOffset;
    // The files that gave no wave.
    std::string_view refusedFilesHeading;
    // The default mode found nothing at the start of the text, though the
    // text holds voices further on ("{count}", "{line}" of the first).
    std::string_view wholeTextHintOne;
    std::string_view wholeTextHint;
};

inline constexpr ConversionTexts kJapaneseConversionTexts{
    .clipboardReadFailed = "クリップボードの取得に失敗しました",
    .noVoice = "データを取得できませんでした",
    .noVoiceNumber = "音色番号を取得できませんでした",
    .clipboardWriteFailed = "貼り付けに失敗しました",
    .converted = "{count} 波形変換しました",
    .convertedOne = "{count} 波形変換しました",
    .textCut = "テキストは 1 MiB で打ち切りました (その先は読んでいません)",
    .textAndWavesDropped =
        "音楽テキスト 1 つか、波形ファイル (.fuw .dmw .WA .WS) をドロップして下さい",
    .preciseSetUnavailable = "高精度変換のデータを読み込めませんでした",
    .outputNumberOutOfRange = "{source} の出力番号 {number} は範囲外です (0〜99)",
    .sharedNumbersHeading = "出力番号が重なる定義",
    .sharedNumberLine =
        "{line} 行目 {source}: {earlierLine} 行目 {earlierSource} と同じ {number} になります",
    .definedNumbersHeading = "テキストに既にある @v と重なる出力番号",
    .definedNumberLine = "{line} 行目 {source}: {number} は {defined} 行目で定義済みです",
    .unplayableNumbersHeading =
        "MGSDRV がユーザー音色として鳴らせない出力番号 (鳴らせるのは @15〜@31)",
    .unplayableNumberLine = "{line} 行目 {source}: {number}",
    .chosenOffset = "オフセット {offset} を選びました (どの @v とも重なりません)",
    .noFreeOffset =
        "重ならないオフセットがありません: 15 以上のどのオフセットでも、出力番号が "
        "0〜99 を超えるか、テキストに既にある @v と重なります",
    .refusedFilesHeading = "読めなかったファイル",
    .wholeTextHintOne =
        "テキストの先のほう ({line} 行目) に波形音色の定義があります。--whole-text で変換できます",
    .wholeTextHint =
        "テキストの先のほうに波形音色の定義が {count} 個あります (最初は {line} "
        "行目)。--whole-text で変換できます",
};

inline constexpr ConversionTexts kEnglishConversionTexts{
    .clipboardReadFailed = "Could not read the clipboard",
    .noVoice = "No wavetable voice found",
    .noVoiceNumber = "No voice number found",
    .clipboardWriteFailed = "Could not paste the converted voices",
    .converted = "{count} waves converted",
    .convertedOne = "{count} wave converted",
    .textCut = "The text was cut at 1 MiB (the rest was not read)",
    .textAndWavesDropped = "Drop one music text, or wave files (.fuw .dmw .WA .WS)",
    .preciseSetUnavailable = "Could not load the data for precise conversion",
    .outputNumberOutOfRange = "{source}: output number {number} is out of range (0 to 99)",
    .sharedNumbersHeading = "Definitions sharing an output number",
    .sharedNumberLine =
        "line {line} {source}: {number}, the same as line {earlierLine} {earlierSource}",
    .definedNumbersHeading = "Output numbers the text already defines with @v",
    .definedNumberLine = "line {line} {source}: {number} is already defined on line {defined}",
    .unplayableNumbersHeading =
        "Output numbers MGSDRV cannot play as a user voice (it plays @15 to @31)",
    .unplayableNumberLine = "line {line} {source}: {number}",
    .chosenOffset = "Chose offset {offset} (clashes with no @v)",
    .noFreeOffset =
        "No offset avoids a clash: from 15 on, every offset takes an output number "
        "outside 0 to 99 or onto an @v the text already defines",
    .refusedFilesHeading = "Files not read",
    .wholeTextHintOne =
        "the text defines a wavetable voice further on (on line {line}); --whole-text converts it",
    .wholeTextHint =
        "the text defines {count} wavetable voices further on (the first on line "
        "{line}); --whole-text converts them",
};

constexpr const ConversionTexts& ConversionTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishConversionTexts : kJapaneseConversionTexts;
}

}  // namespace tembrix
