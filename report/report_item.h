#pragma once

#include <string_view>

// The dialogs' context menu item that shows the last run's report: its words
// and the page's place in the user's cache folder, the same in every dialog.
namespace tembrix::report {

inline constexpr std::string_view kShowReportText = "変換結果を見る・聴く";
inline constexpr std::string_view kNoRunText = "変換結果がありません。先に変換して下さい";
inline constexpr std::string_view kReportNotWrittenText = "変換結果を書き込めませんでした";
inline constexpr std::string_view kReportNotOpenedText = "ブラウザで開けませんでした";
// The report of the last run is rewritten each time.
inline constexpr std::string_view kReportFolder = "tembrix";
inline constexpr std::string_view kReportFileName = "report.html";

}  // namespace tembrix::report
