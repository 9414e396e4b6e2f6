#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "conversion_record.h"

// A self-contained HTML page about one run: every voice's wave next to its FM
// voice as pictures, harmonic levels, distances and sound, and a summary with
// the worst matches first. It loads nothing: the styles, the script and the
// data are inside the page.
namespace tembrix::report {

// The legend's bands, by log-spectral distance in dB: close below
// kCloseBelowDb, far from kFarFromDb on (chosen from measurements on the
// wave set, see docs/report.md).
inline constexpr double kCloseBelowDb = 4.0;
inline constexpr double kFarFromDb = 8.0;

enum class DistanceBand { kClose, kFair, kFar };

DistanceBand BandOf(double logSpectralDb);

// The page for a run; a run that converted nothing gives a page without voices.
std::string ReportHtml(const ConversionRecord& record);

// Writes the page to file. Returns "" on success, else a text that names the
// file and the reason; a partly written file is removed.
std::string WriteReport(const ConversionRecord& record, const std::filesystem::path& file);

// text with &, <, >, " and ' as character references and control characters
// other than tab and line feed as U+FFFD, for element text and attribute values.
std::string EscapeHtml(std::string_view text);

}  // namespace tembrix::report
