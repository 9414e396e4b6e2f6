#pragma once

#include <string_view>

#include "language.h"

// Every word the report page shows, one set per language, so that a page is
// in one language throughout and another language is one more set. Names of
// things that are the same in every language (SCC, FM, TL, dB, the voices'
// own text) are not here.
namespace tembrix::report {

struct ReportTexts {
    std::string_view language;  // the page's lang attribute
    std::string_view title;     // the window's title and the page's heading
    std::string_view note;      // the note chooser
    std::string_view stop;
    // The legend of the distances: its heading, what the distance is, and
    // the three bands; "{low}" and "{high}" stand for the bands' limits.
    std::string_view legendHeading;
    std::string_view legendExplanation;
    std::string_view close;
    std::string_view fair;
    std::string_view far;
    std::string_view closeRange;
    std::string_view fairRange;
    std::string_view farRange;
    // The summary table.
    std::string_view summaryHeading;
    std::string_view voiceColumn;
    std::string_view resultColumn;
    std::string_view distanceColumn;
    std::string_view cosineColumn;
    std::string_view bandColumn;
    // A voice's section.
    std::string_view halfFrequency;
    std::string_view distance;  // before the log-spectral distance in dB
    std::string_view onePeriod;
    std::string_view inverted;
    // A wave not 32 steps wide: its width beside the picture ("{steps}"), and
    // the share of its energy above the harmonics it was matched on
    // ("{percent}").
    std::string_view waveSteps;
    std::string_view energyAbove;
    std::string_view harmonics;
    std::string_view onePeriodLabel;  // the pictures' names for screen readers
    std::string_view harmonicsLabel;
    std::string_view modulator;
    std::string_view carrier;
    std::string_view voiceText;  // above the @v text
    std::string_view copy;
    std::string_view copied;
    std::string_view notCopied;       // when the browser refuses: the text is selected instead
    std::string_view heldNote;        // the button that plays the note held and released
    std::string_view heldNoteTitle;   // and what it plays
    std::string_view instrumentFile;  // beside the link to the voice's instrument file
    // The built-in mode: a voice's closest built-ins ("{note}" stands for the
    // note they are heard at), its own custom voice beside them, and the
    // song's plan at the top.
    std::string_view builtinsHeading;
    std::string_view builtinsTitle;  // what a built-in's button plays
    std::string_view customVoice;
    std::string_view planHeading;
    std::string_view planColumn;  // what a wave plays in the plan
    std::string_view planCustom;  // the custom voice in the plan
    // The run's modes: the dialog's menu words joined by modeSeparator.
    std::string_view modesLead;
    std::string_view modeSeparator;
};

inline constexpr ReportTexts kJapaneseReportTexts{
    .language = "ja",
    .title = "Tembrix 変換結果",
    .note = "音程",
    .stop = "■ 停止",
    .legendHeading = "距離の目安",
    .legendExplanation = "波形と FM 音色の倍音の差 (対数スペクトル距離)。小さいほど近い音です。",
    .close = "近い",
    .fair = "まずまず",
    .far = "遠い",
    .closeRange = "{low} dB 未満",
    .fairRange = "{low}〜{high} dB",
    .farRange = "{high} dB 以上",
    .summaryHeading = "一覧 (遠い順)",
    .voiceColumn = "音色",
    .resultColumn = "結果",
    .distanceColumn = "距離 dB",
    .cosineColumn = "100(1−cos)",
    .bandColumn = "目安",
    .halfFrequency = "1/2 周波数",
    .distance = "対数スペクトル距離",
    .onePeriod = "1 周期",
    .inverted = "(FM 上下反転)",
    .waveSteps = "(波形 {steps} ステップ)",
    .energyAbove =
        "波形のエネルギーの {percent}% は倍音 16 より上にあり、FM 音色はそこまで合わせていません。",
    .harmonics = "倍音 1–32 (dB)",
    .onePeriodLabel = "1 周期の波形",
    .harmonicsLabel = "倍音",
    .modulator = "モジュレータ",
    .carrier = "キャリア",
    .voiceText = "FM 音色",
    .copy = "コピー",
    .copied = "コピーしました",
    .notCopied = "選択しました。Ctrl+C でコピーして下さい",
    .heldNote = "FM (0.5 秒)",
    .heldNoteTitle = "0.5 秒押して離した音 (チップのエンベロープ)",
    .instrumentFile = "Furnace の楽器 (OPLL)",
    .builtinsHeading = "近い内蔵音色 ({note})",
    .builtinsTitle = "{note} で 0.5 秒押して離した音",
    .customVoice = "カスタム音色",
    .planHeading = "曲の割り当て (カスタム音色は同時に 1 つ)",
    .planColumn = "割り当て",
    .planCustom = "カスタム音色",
    .modesLead = "",
    .modeSeparator = "・",
};

inline constexpr ReportTexts kEnglishReportTexts{
    .language = "en",
    .title = "Tembrix conversion",
    .note = "Note",
    .stop = "■ Stop",
    .legendHeading = "How close",
    .legendExplanation =
        "How far the FM voice's harmonics lie from the wave's (log-spectral "
        "distance). The smaller, the closer the sound.",
    .close = "close",
    .fair = "fair",
    .far = "far",
    .closeRange = "below {low} dB",
    .fairRange = "{low}–{high} dB",
    .farRange = "{high} dB and more",
    .summaryHeading = "All voices (farthest first)",
    .voiceColumn = "Voice",
    .resultColumn = "Result",
    .distanceColumn = "Distance dB",
    .cosineColumn = "100(1−cos)",
    .bandColumn = "How close",
    .halfFrequency = "half frequency",
    .distance = "log-spectral distance",
    .onePeriod = "One period",
    .inverted = "(FM upside down)",
    .waveSteps = "(wave of {steps} steps)",
    .energyAbove =
        "{percent}% of the wave's energy lies above harmonic 16, beyond what the FM voice is "
        "matched on.",
    .harmonics = "Harmonics 1–32 (dB)",
    .onePeriodLabel = "one period of the wave",
    .harmonicsLabel = "harmonics",
    .modulator = "Modulator",
    .carrier = "Carrier",
    .voiceText = "FM voice",
    .copy = "Copy",
    .copied = "Copied",
    .notCopied = "Selected: press Ctrl+C to copy",
    .heldNote = "FM (0.5 s)",
    .heldNoteTitle = "the note held for 0.5 s and released (the chip's envelope)",
    .instrumentFile = "Furnace instrument (OPLL)",
    .builtinsHeading = "Closest built-ins ({note})",
    .builtinsTitle = "{note} held for 0.5 s and released",
    .customVoice = "custom voice",
    .planHeading = "Song plan (one custom voice at a time)",
    .planColumn = "Plays",
    .planCustom = "custom voice",
    .modesLead = "Modes: ",
    .modeSeparator = ", ",
};

constexpr const ReportTexts& ReportTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishReportTexts : kJapaneseReportTexts;
}

}  // namespace tembrix::report
