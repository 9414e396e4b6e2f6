/*
 * Keeps the wording of tembrix-render's messages in two constant tables of one type, English and
 * Japanese, and picks the table for a language. A caller fetches the table with RenderTextsFor,
 * reads a field and replaces the "{name}" placeholders itself, since nothing here fills them in.
 * The fields are views of string literals, so they stay valid for the whole run and need no owner.
 */
#pragma once

#include <string_view>

#include "language.h"

// What tembrix-render says beyond its help, one set per language; "{name}"
// stands for a value filled in where the text is used. The reasons a voice
// definition is malformed are the reader's, in English.
namespace tembrix::render {

struct RenderTexts {
    // Why an option's value was not taken ("{lowest}", "{highest}").
    std::string_view notAnFnumber;
    std::string_view notABlock;
    std::string_view notAVolume;
    std::string_view notABuiltin;
    // Kept apart from notABuiltin because a bare 4 is ambiguous: the command's code counts the
    // built-ins 1–15, the music language @0–@14.
    std::string_view bareBuiltinNumber;
    // The limit is written out in both languages, so a change of kMaxSeconds must be made in these
    // texts too.
    std::string_view notSeconds;
    // The range is fixed in the text as well. B7 is note 107, above the kHighestNote (96) where
    // the one-argument ParseNoteName stops.
    std::string_view notANote;
    std::string_view notAChip;
    // Options that do not go together.
    std::string_view onlyOneInput;  // "{argument}"
    std::string_view fnumWithBlock;
    std::string_view noteOrFnum;
    std::string_view builtinOrInput;
    // Despite the name, the text accepts --vgm as well as --builtin beside --chip.
    std::string_view chipNeedsBuiltin;
    // The run.
    std::string_view standardInput;
    std::string_view standardOutput;
    // The "{ ... }" in this text is literal; only "{input}" is a placeholder.
    std::string_view noDefinition;   // "{input}"
    std::string_view wavNotWritten;  // "{why}"
    std::string_view vgmNotWritten;  // "{why}"
};

// Designated initializers must follow the order of the fields, and a field left out here compiles
// as an empty text.
inline constexpr RenderTexts kEnglishRenderTexts{
    .notAnFnumber = "not an F-number from {lowest} to {highest}",
    .notABlock = "not a block from {lowest} to {highest}",
    .notAVolume = "not a volume from {lowest} to {highest}",
    .notABuiltin =
        "not a built-in instrument: give @0 to @14 or a name such as Clarinet or "
        "acoustic-bass",
    .bareBuiltinNumber =
        "a bare number is not taken: give the built-in as the music language "
        "selects it, @0 to @14, or by its name (@4 or Clarinet)",
    .notSeconds = "not a number of seconds from 0 to 600",
    .notANote = "not a note from C1 to B7 (such as A4, C#5, Eb3)",
    .notAChip = "not a chip: give ym2413, vrc7, ymf281 or ym2423",
    .onlyOneInput = "{argument}: only one input file",
    .fnumWithBlock = "--fnum and --block go together",
    .noteOrFnum = "--note or --fnum and --block, not both",
    .builtinOrInput = "--builtin or an input file, not both",
    .chipNeedsBuiltin = "--chip needs --builtin or --vgm",
    .standardInput = "standard input",
    .standardOutput = "standard output",
    .noDefinition = "{input}: no FM voice definition (@vN = { ... })",
    .wavNotWritten = "WAV file not written: {why}",
    .vgmNotWritten = "VGM file not written: {why}",
};

// The placeholders must be spelled as in the English table, though they may stand elsewhere in the
// sentence.
inline constexpr RenderTexts kJapaneseRenderTexts{
    .notAnFnumber = "{lowest}〜{highest} の F ナンバーではありません",
    .notABlock = "{lowest}〜{highest} のブロックではありません",
    .notAVolume = "{lowest}〜{highest} の音量ではありません",
    .notABuiltin =
        "内蔵音色ではありません: @0〜@14 か、Clarinet や acoustic-bass "
        "のような名前で指定して下さい",
    .bareBuiltinNumber =
        "番号だけでは指定できません: 内蔵音色は MML で選ぶときの番号 "
        "@0〜@14 か名前で指定して下さい (@4 や Clarinet)",
    .notSeconds = "0〜600 の秒数ではありません",
    .notANote = "C1〜B7 の音名ではありません (A4、C#5、Eb3 など)",
    .notAChip = "音源ではありません: ym2413、vrc7、ymf281、ym2423 のどれかを指定して下さい",
    .onlyOneInput = "{argument}: 入力ファイルは 1 つだけです",
    .fnumWithBlock = "--fnum と --block は一緒に指定して下さい",
    .noteOrFnum = "--note か、--fnum と --block のどちらかにして下さい",
    .builtinOrInput = "--builtin か入力ファイルのどちらかにして下さい",
    .chipNeedsBuiltin = "--chip は --builtin か --vgm と一緒に指定して下さい",
    .standardInput = "標準入力",
    .standardOutput = "標準出力",
    .noDefinition = "{input}: FM 音色の定義 (@vN = { ... }) がありません",
    .wavNotWritten = "WAV ファイルを書き込めませんでした: {why}",
    .vgmNotWritten = "VGM ファイルを書き込めませんでした: {why}",
};

// Any language but English gets the Japanese table, so a further Language value needs a case here.
constexpr const RenderTexts& RenderTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishRenderTexts : kJapaneseRenderTexts;
}

}  // namespace tembrix::render
