#pragma once

#include <string_view>

#include "language.h"

// What tembrix-convert says on standard error beyond a run's status, one set
// per language. "{name}" stands for a value filled in where the text is used.
namespace tembrix::cli {

inline constexpr std::string_view kProgramPrefix = "tembrix-convert: ";

struct CliTexts {
    // Usage errors: each names the argument and what is wrong with it.
    std::string_view notANote;
    std::string_view noteWithoutUser;  // "{users}": the options that play the note
    std::string_view notAnOffset;      // "{offset}": the value as given
    std::string_view autoOffsetNeedsWholeText;
    std::string_view textAndWaves;
    std::string_view oneTextOnly;
    std::string_view notAChip;  // "{chip}": the value as given
    std::string_view chipNeedsBuiltin;
    // Between the options of a list, and between its last two ("--wav,
    // --report or --builtin").
    std::string_view listSeparator;
    std::string_view orWord;
    // Standard output could not take the voices ("{why}": the system's reason).
    std::string_view voicesNotWritten;
    // Files beside the voices that could not be written ("{why}").
    std::string_view reportNotWritten;
    std::string_view instrumentsNotWritten;
    std::string_view wavsNotWritten;
    // --update: what may not go with it, and the song that was not written.
    std::string_view updateAlone;  // "{song}"
    std::string_view updateOnly;
    std::string_view songNotWritten;    // "{why}"
    std::string_view backupNotWritten;  // "{why}"
};

inline constexpr CliTexts kEnglishCliTexts{
    .notANote = "--note {note}: not a note from C1 to C7 (such as A4, C#5, Eb3)",
    .noteWithoutUser = "--note {note}: only with {users}, which play the note",
    .notAnOffset = "--offset {offset}: not a whole number (digits, with a sign or without) or auto",
    .autoOffsetNeedsWholeText =
        "--offset auto: only with --whole-text, which knows the text's own @v numbers",
    .textAndWaves = "give one music text or wave files (.fuw .dmw .WA .WS), not both",
    .oneTextOnly = "{argument}: one music text at a time (or any number of wave files)",
    .notAChip = "--chip {chip}: not a chip: give ym2413, vrc7, ymf281 or ym2423",
    .chipNeedsBuiltin = "--chip needs --builtin",
    .listSeparator = ", ",
    .orWord = " or ",
    .voicesNotWritten = "standard output: voices not written: {why}",
    .reportNotWritten = "report not written: {why}",
    .instrumentsNotWritten = "instrument files not written: {why}",
    .wavsNotWritten = "WAV files not written: {why}",
    .updateAlone =
        "--update {song}: the song is the only input, without --report, --wav, --fui or --fti",
    .updateOnly = "--force, --backup and --diff: only with --update",
    .songNotWritten = "song not updated (the file is as it was): {why}",
    .backupNotWritten = "backup not written, so the song was not updated: {why}",
};

inline constexpr CliTexts kJapaneseCliTexts{
    .notANote = "--note {note}: C1〜C7 の音名ではありません (A4、C#5、Eb3 など)",
    .noteWithoutUser = "--note {note}: 音を鳴らす {users} と一緒にだけ使えます",
    .notAnOffset = "--offset {offset}: 整数 (符号を付けてもよい半角数字) か auto ではありません",
    .autoOffsetNeedsWholeText =
        "--offset auto: テキストの @v 番号を調べる --whole-text と一緒にだけ使えます",
    .textAndWaves =
        "音楽テキスト 1 つか、波形ファイル (.fuw .dmw .WA .WS) のどちらかを指定して下さい",
    .oneTextOnly = "{argument}: 音楽テキストは一度に 1 つです (波形ファイルはいくつでも)",
    .notAChip =
        "--chip {chip}: 音源ではありません: ym2413、vrc7、ymf281、ym2423 のどれかを指定して下さい",
    .chipNeedsBuiltin = "--chip は --builtin と一緒に指定して下さい",
    .listSeparator = "、",
    .orWord = " か ",
    .voicesNotWritten = "標準出力に音色を書き込めませんでした: {why}",
    .reportNotWritten = "変換結果のページを書き込めませんでした: {why}",
    .instrumentsNotWritten = "楽器ファイルを書き込めませんでした: {why}",
    .wavsNotWritten = "WAV ファイルを書き込めませんでした: {why}",
    .updateAlone =
        "--update {song}: 入力は曲ファイルだけで、--report、--wav、--fui、--fti "
        "とは一緒に使えません",
    .updateOnly = "--force、--backup、--diff: --update と一緒にだけ使えます",
    .songNotWritten = "曲ファイルを更新できませんでした (ファイルは元のままです): {why}",
    .backupNotWritten = "控えを書き込めなかったので、曲ファイルは更新しませんでした: {why}",
};

constexpr const CliTexts& CliTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishCliTexts : kJapaneseCliTexts;
}

}  // namespace tembrix::cli
