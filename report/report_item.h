#pragma once

#include <string_view>

// The dialogs' context menu item that shows the last run's report: its words
// and the page's place in the user's cache folder, the same in every dialog.
namespace tembrix::report {

inline constexpr std::string_view kShowReportText = "変換結果を見る・聴く";
inline constexpr std::string_view kNoRunText = "変換結果がありません。先に変換して下さい";
inline constexpr std::string_view kReportNotWrittenText = "変換結果を書き込めませんでした";
inline constexpr std::string_view kReportNotOpenedText = "ブラウザで開けませんでした";
// Said with the page's path after the page was handed to the browser, which
// may open it out of sight or not at all.
inline constexpr std::string_view kReportWrittenText = "変換結果を書き込みました";
// The report of the last run that converted is rewritten each time.
inline constexpr std::string_view kReportFolder = "tembrix";
inline constexpr std::string_view kReportFileName = "report.html";

}  // namespace tembrix::report
