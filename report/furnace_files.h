#pragma once

#include <filesystem>
#include <string>

#include "conversion_record.h"

namespace tembrix::report {

// Writes every voice of the run as a Furnace instrument file (v15.fui, ...)
// into dir, which is created when missing (its parent must exist). Returns ""
// on success, else a text naming the file or folder and the reason.
std::string WriteFurnaceInstruments(const ConversionRecord& record,
                                    const std::filesystem::path& dir);

}  // namespace tembrix::report
