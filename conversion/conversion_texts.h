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

    // A list of lines after the outcome: "{heading}" and "{count}", then at
    // most a few lines and how many more there were ("{count}").
    std::string_view listHeading;
    std::string_view listMore;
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
    // The offset the automatic choice took ("{offset}").
    std::string_view chosenOffset;
    // No offset from 15 on keeps every output number within 0 to 99 and
    // clear of the text's own "@v" numbers.
    std::string_view noFreeOffset;
    // The files that gave no wave.
    std::string_view refusedFilesHeading;

    // Definitions the whole-text mode did not convert: the heading, one
    // line ("{line}", "{source}", "{reason}"), and the reasons ("{detail}":
    // the offending pair, or the number of samples found).
    std::string_view skippedHeading;
    std::string_view skippedLine;
    std::string_view noNumber;
    std::string_view longHeader;
    std::string_view noOpeningBrace;
    std::string_view notHexPair;
    std::string_view tooFewSamples;
    std::string_view tooManySamples;
    std::string_view noClosingBrace;
    std::string_view overCapacity;
    std::string_view cutAtLimit;

    // Why a wave file gave no wave; the file's name and ": " go before it.
    std::string_view fileEndsEarly;    // "{size}" bytes
    std::string_view wrongWidth;       // "{width}", and "{expected}" steps
    std::string_view wrongMax;         // "{max}"
    std::string_view valueOutOfRange;  // "{step}" (from 1), "{value}", "{max}"
    std::string_view notFurnaceStart;
    std::string_view notFurnaceWave;
    std::string_view notDefleMask;
    std::string_view notTrilo;  // "{letter}": A or S
    std::string_view notWaveFile;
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
    .listHeading = "{heading} {count} 件:",
    .listMore = "…ほか {count} 件",
    .sharedNumbersHeading = "出力番号が重なる定義",
    .sharedNumberLine =
        "{line} 行目 {source}: {earlierLine} 行目 {earlierSource} と同じ {number} になります",
    .definedNumbersHeading = "テキストに既にある @v と重なる出力番号",
    .definedNumberLine = "{line} 行目 {source}: {number} は {defined} 行目で定義済みです",
    .chosenOffset = "オフセット {offset} を選びました (どの @v とも重なりません)",
    .noFreeOffset =
        "重ならないオフセットがありません: 15 以上のどのオフセットでも、出力番号が "
        "0〜99 を超えるか、テキストに既にある @v と重なります",
    .refusedFilesHeading = "読めなかったファイル",
    .skippedHeading = "変換しなかった定義",
    .skippedLine = "{line} 行目 {source}: {reason}",
    .noNumber = "音色番号がありません",
    .longHeader = "音色番号が長すぎます",
    .noOpeningBrace = "{ がありません",
    .notHexPair = "16 進 2 桁でないデータ「{detail}」があります",
    .tooFewSamples = "波形データが {detail} 個しかありません (32 個必要)",
    .tooManySamples = "波形データが {detail} 個あります (32 個まで)",
    .noClosingBrace = "} がありません",
    .overCapacity = "一度に変換できる 256 波形を超えています",
    .cutAtLimit = "テキストの 1 MiB の上限で途切れています (定義の誤りではありません)",
    .fileEndsEarly = "ファイルが途中で終わっています ({size} バイト)",
    .wrongWidth = "波形の幅が {width} です ({expected} のみ変換できます)",
    .wrongMax = "値の最大 {max} は読めません (1 以上)",
    .valueOutOfRange = "{step} 番目の値 {value} が 0〜{max} の外です",
    .notFurnaceStart = "Furnace の波形ファイルではありません (先頭が違います)",
    .notFurnaceWave = "Furnace の波形ファイルではありません (WAVE がありません)",
    .notDefleMask = "DefleMask の波形ファイルとして読めません (5 バイト目が FF ではありません)",
    .notTrilo = "TriloTracker の波形ファイルではありません (先頭が W{letter} ではありません)",
    .notWaveFile = "波形ファイルではありません (.fuw .dmw .WA .WS を読めます)",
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
    .listHeading = "{heading} ({count}):",
    .listMore = "... and {count} more",
    .sharedNumbersHeading = "Definitions sharing an output number",
    .sharedNumberLine =
        "line {line} {source}: {number}, the same as line {earlierLine} {earlierSource}",
    .definedNumbersHeading = "Output numbers the text already defines with @v",
    .definedNumberLine = "line {line} {source}: {number} is already defined on line {defined}",
    .chosenOffset = "Chose offset {offset} (clashes with no @v)",
    .noFreeOffset =
        "No offset avoids a clash: from 15 on, every offset takes an output number "
        "outside 0 to 99 or onto an @v the text already defines",
    .refusedFilesHeading = "Files not read",
    .skippedHeading = "Definitions not converted",
    .skippedLine = "line {line} {source}: {reason}",
    .noNumber = "no voice number",
    .longHeader = "voice number too long",
    .noOpeningBrace = "no {",
    .notHexPair = "\"{detail}\" is not a two-digit hex value",
    .tooFewSamples = "only {detail} samples (32 needed)",
    .tooManySamples = "{detail} samples (32 at most)",
    .noClosingBrace = "no }",
    .overCapacity = "beyond the 256 waves one run converts",
    .cutAtLimit = "cut off by the text's 1 MiB limit (not a fault of the definition)",
    .fileEndsEarly = "the file ends early ({size} bytes)",
    .wrongWidth = "the wave is {width} steps wide (only {expected} can be converted)",
    .wrongMax = "a maximum value of {max} cannot be read (1 or more)",
    .valueOutOfRange = "value {step} is {value}, outside 0 to {max}",
    .notFurnaceStart = "not a Furnace wave file (wrong start)",
    .notFurnaceWave = "not a Furnace wave file (no WAVE block)",
    .notDefleMask = "cannot be read as a DefleMask wave file (byte 5 is not FF)",
    .notTrilo = "not a TriloTracker wave file (does not start with W{letter})",
    .notWaveFile = "not a wave file (.fuw .dmw .WA .WS can be read)",
};

constexpr const ConversionTexts& ConversionTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishConversionTexts : kJapaneseConversionTexts;
}

}  // namespace tembrix
