#pragma once

#include <string_view>

#include "fill_in.h"
#include "language.h"

// The words of the readers of voice texts and wave files: why a definition
// or a file gave no wave, and the lists they are shown in. One set per
// language; "{name}" stands for a value filled in where the text is used.
namespace tembrix {

struct FormatTexts {
    // A list of lines after the outcome: "{heading}" and "{count}", then at
    // most a few lines and how many more there were ("{count}").
    std::string_view listHeading;
    std::string_view listMore;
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
    std::string_view wrongWidth;       // "{width}", and the widths read: "{min}" to "{max}"
    std::string_view wrongMax;         // "{max}"
    std::string_view valueOutOfRange;  // "{step}" (from 1), "{value}", "{max}"
    std::string_view notFurnaceStart;
    std::string_view notFurnaceWave;
    std::string_view notDefleMask;
    std::string_view notTrilo;  // "{letter}": A or S
    std::string_view notWaveFile;
};

inline constexpr FormatTexts kJapaneseFormatTexts{
    .listHeading = "{heading} {count} 件:",
    .listMore = "…ほか {count} 件",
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
    .wrongWidth = "波形の幅が {width} です ({min}〜{max} を変換できます)",
    .wrongMax = "値の最大 {max} は読めません (1 以上)",
    .valueOutOfRange = "{step} 番目の値 {value} が 0〜{max} の外です",
    .notFurnaceStart = "Furnace の波形ファイルではありません (先頭が違います)",
    .notFurnaceWave = "Furnace の波形ファイルではありません (WAVE がありません)",
    .notDefleMask = "DefleMask の波形ファイルとして読めません (5 バイト目が FF ではありません)",
    .notTrilo = "TriloTracker の波形ファイルではありません (先頭が W{letter} ではありません)",
    .notWaveFile = "波形ファイルではありません (.fuw .dmw .WA .WS を読めます)",
};

inline constexpr FormatTexts kEnglishFormatTexts{
    .listHeading = "{heading} ({count}):",
    .listMore = "... and {count} more",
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
    .wrongWidth = "the wave's width is {width} (widths {min} to {max} can be converted)",
    .wrongMax = "a maximum value of {max} cannot be read (1 or more)",
    .valueOutOfRange = "value {step} is {value}, outside 0 to {max}",
    .notFurnaceStart = "not a Furnace wave file (wrong start)",
    .notFurnaceWave = "not a Furnace wave file (no WAVE block)",
    .notDefleMask = "cannot be read as a DefleMask wave file (byte 5 is not FF)",
    .notTrilo = "not a TriloTracker wave file (does not start with W{letter})",
    .notWaveFile = "not a wave file (.fuw .dmw .WA .WS can be read)",
};

constexpr const FormatTexts& FormatTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishFormatTexts : kJapaneseFormatTexts;
}

}  // namespace tembrix
