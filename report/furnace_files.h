#pragma once

#include <filesystem>
#include <string>

#include "conversion_record.h"

namespace tembrix::report {

// The dialogs' context menu item that saves the last run's instruments, and
// what it answers.
inline constexpr char kSaveForFurnaceText[] = "Furnace 用に保存…";
inline constexpr char kInstrumentsNotWrittenText[] = "楽器ファイルを書き込めませんでした";
inline constexpr char kInstrumentsSavedSuffix[] = " 個の楽器ファイルを保存しました";

// Writes every voice of the run as a Furnace instrument file (v15.fui, ...)
// into dir, which is created when missing (its parent must exist). Returns ""
// on success, else a text naming the file or folder and the reason.
std::string WriteFurnaceInstruments(const ConversionRecord& record,
                                    const std::filesystem::path& dir);

}  // namespace tembrix::report
