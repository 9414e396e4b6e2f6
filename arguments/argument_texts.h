#pragma once

#include <string_view>

// The words of the command-line programs' usage errors, shared by all of
// them so that each names a wrong argument the same way; "{name}" stands for
// a value filled in where the text is used.
namespace tembrix::arguments {

inline constexpr std::string_view kNoSuchOptionText = "{argument}: no such option";
inline constexpr std::string_view kNeedsValueText = "{option} needs a value ({value})";
inline constexpr std::string_view kTakesNoValueText = "{option} takes no value";

}  // namespace tembrix::arguments
