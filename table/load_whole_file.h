#pragma once

#include <cstdint>
#include <string>

#include "allocation_registry.h"
#include "read_only_file.h"

namespace tembrix {

// Result texts of LoadWholeFile (empty on success).
inline constexpr char kFileNotFoundSuffix[] = "ファイルが見つかりません";
inline constexpr char kCannotOpenText[] = "ファイルをオープンできません";
inline constexpr char kNoMemoryText[] = "メモリを確保できませんでした";
inline constexpr char kReadErrorText[] = "読込エラー";

// Reads the whole file into one block from the registry, followed by
// extraBytes zero bytes. Returns "" on success, otherwise the reason:
//   missing file           -> fileName + "ファイルが見つかりません"
//   any other open failure -> "ファイルをオープンできません"
//   no block               -> "メモリを確保できませんでした" (*length stored, *block null)
//   short or failed read   -> "読込エラー" (both stored, block stays recorded)
// *length is the file size cut to its low 32 bits.
std::string LoadWholeFile(const std::string& fileName, AllocationRegistry& registry,
                          std::uint8_t** block, std::int32_t* length, std::int32_t extraBytes);

// As LoadWholeFile, but reads no more than the file's first maxBytes bytes:
// *length is then at most maxBytes.
std::string LoadFileStart(const std::string& fileName, std::int64_t maxBytes,
                          AllocationRegistry& registry, std::uint8_t** block, std::int32_t* length,
                          std::int32_t extraBytes);

// Opens fileName for one of the loaders: "" when it is open, otherwise the
// missing-file or open-failure text above.
std::string OpenForLoading(ReadOnlyFile& file, const std::string& fileName);

// The same from the length on, for a file already opened.
std::string LoadWholeOpenFile(ReadOnlyFile& file, AllocationRegistry& registry,
                              std::uint8_t** block, std::int32_t* length, std::int32_t extraBytes);

}  // namespace tembrix
