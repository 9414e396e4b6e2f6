#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "language.h"

// fm_table1.dat as bytes: the 16384 records in index order, each 128 unsigned
// 16-bit little-endian bins, no header.
namespace tembrix::tablegen {

std::vector<std::uint8_t> BuildTableBytes();

// Builds the bytes first, then writes them to path (UTF-8) as a fresh file
// (WriteFreshFile): a file already there stays whole until the new one
// replaces it, so that an interrupted run or a program reading it meanwhile
// finds the old table or the new one. Returns "" on success, otherwise
// "cannot write PATH: reason" in language.
std::string WriteBuiltFile(const std::string& path,
                           const std::function<std::vector<std::uint8_t>()>& build,
                           Language language = Language::kEnglish);

// Writes the table to path, as WriteBuiltFile does.
std::string WriteTableFile(const std::string& path, Language language = Language::kEnglish);

// Writes fm_wide1.dat, the precise mode's wider patch set, in the same way.
std::string WriteWideSetFile(const std::string& path, Language language = Language::kEnglish);

}  // namespace tembrix::tablegen
