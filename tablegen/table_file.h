#pragma once

#include <cstdint>
#include <string>
#include <vector>

// fm_table1.dat as bytes: the 16384 records in index order, each 128 unsigned
// 16-bit little-endian bins, no header.
namespace tembrix::tablegen {

std::vector<std::uint8_t> BuildTableBytes();

// Writes the table to path. Returns "" on success, otherwise why it failed;
// a partly written file is removed.
std::string WriteTableFile(const std::string& path);

// Writes fm_wide1.dat, the precise mode's wider patch set, in the same way.
std::string WriteWideSetFile(const std::string& path);

}  // namespace tembrix::tablegen
