/*
 * Writes one instrument file per converted voice into a folder, for Furnace and for FamiTracker.
 * Both public functions hand the same template a function that names a file from the voice's
 * output number and one that makes its bytes.
 */
#include "furnace_files.h"

#include <vector>

#include "converted_voice_output.h"
#include "famitracker_instrument.h"
#include "file_output.h"
#include "furnace_instrument.h"

namespace tembrix::report {

namespace {

// Writes every voice of the run into dir as fileName and bytes make it.
template <typename FileName, typename Bytes>
std::string WriteInstruments(const ConversionRecord& record, const std::filesystem::path& dir,
                             std::size_t& written, FileName fileName, Bytes bytes) {
    // Reset first, so a folder that cannot be made reports 0 files and not the caller's old value.
    written = 0;
    if (std::string why = EnsureFolder(dir); !why.empty()) {
        return why;
    }
    std::vector<std::string> seen;
    for (const ConvertedVoice& voice : record.voices) {
        const std::string name = NumberedFileName(fileName(voice.outputNumber), seen);
        // The first failure ends the run of files; those already written stay, and written tells
        // how many there are.
        if (std::string why = WriteFileBytes(dir / name, bytes(voice)); !why.empty()) {
            return why;
        }
        ++written;
    }
    return "";
}

}  // namespace

std::string WriteFurnaceInstruments(const ConversionRecord& record,
                                    const std::filesystem::path& dir, std::size_t& written) {
    return WriteInstruments(
        record, dir, written, FurnaceInstrumentFileName,
        [](const ConvertedVoice& voice) { return FurnaceInstrumentBytes(voice); });
}

std::string WriteFamiTrackerInstruments(const ConversionRecord& record,
                                        const std::filesystem::path& dir, std::size_t& written) {
    return WriteInstruments(
        record, dir, written, FamiTrackerInstrumentFileName,
        [](const ConvertedVoice& voice) { return FamiTrackerInstrumentBytes(voice); });
}

}  // namespace tembrix::report
