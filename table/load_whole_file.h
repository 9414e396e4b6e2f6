#pragma once

#include <cstdint>
#include <string>

#include "allocation_registry.h"
#include "language.h"
#include "read_only_file.h"
#include "table_texts.h"

namespace tembrix {

// Reads the whole file into one block from the registry, followed by
// extraBytes zero bytes. Returns "" on success, otherwise the reason in
// language (TableTexts):
//   missing file           -> fileNotFound, naming fileName
//   any other open failure -> cannotOpen
//   no block               -> noMemory (*length stored, *block null)
//   short or failed read   -> readError (both stored, block stays recorded)
// *length is the file size cut to its low 32 bits.
std::string LoadWholeFile(const std::string& fileName, AllocationRegistry& registry,
                          std::uint8_t** block, std::int32_t* length, std::int32_t extraBytes,
                          Language language = Language::kJapanese);

// As LoadWholeFile, but reads no more than the file's first maxBytes bytes:
// *length is then at most maxBytes.
std::string LoadFileStart(const std::string& fileName, std::int64_t maxBytes,
                          AllocationRegistry& registry, std::uint8_t** block, std::int32_t* length,
                          std::int32_t extraBytes, Language language = Language::kJapanese);

// Opens fileName for one of the loaders: "" when it is open, otherwise the
// missing-file or open-failure text above.
std::string OpenForLoading(ReadOnlyFile& file, const std::string& fileName,
                           Language language = Language::kJapanese);

// The same from the length on, for a file already opened.
std::string LoadWholeOpenFile(ReadOnlyFile& file, AllocationRegistry& registry,
                              std::uint8_t** block, std::int32_t* length, std::int32_t extraBytes,
                              Language language = Language::kJapanese);

}  // namespace tembrix
