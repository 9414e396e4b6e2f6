#pragma once

#include <string_view>

#include "language.h"

// The dialogs' context menu item that shows the last run's report: its words,
// one set per language, and the page's place in the user's cache folder, the
// same in every dialog.
namespace tembrix::report {

struct ReportItemTexts {
    std::string_view showReport;  // the menu item
    std::string_view noRun;
    std::string_view notWritten;
    std::string_view notOpened;
    // Said with the page's path after the page was handed to the browser,
    // which may open it out of sight or not at all.
    std::string_view written;
};

inline constexpr ReportItemTexts kJapaneseReportItemTexts{
    .showReport = "変換結果を見る・聴く",
    .noRun = "変換結果がありません。先に変換して下さい",
    .notWritten = "変換結果を書き込めませんでした",
    .notOpened = "ブラウザで開けませんでした",
    .written = "変換結果を書き込みました",
};

inline constexpr ReportItemTexts kEnglishReportItemTexts{
    .showReport = "See and hear the results",
    .noRun = "There are no results yet. Convert first.",
    .notWritten = "Could not write the results",
    .notOpened = "Could not open them in the browser",
    .written = "The results were written to",
};

constexpr const ReportItemTexts& ReportItemTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishReportItemTexts : kJapaneseReportItemTexts;
}

// The report of the last run that converted is rewritten each time.
inline constexpr std::string_view kReportFolder = "tembrix";
inline constexpr std::string_view kReportFileName = "report.html";

}  // namespace tembrix::report
