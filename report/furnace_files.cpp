#include "furnace_files.h"

#include <vector>

#include "converted_voice_output.h"
#include "file_output.h"
#include "furnace_instrument.h"

namespace tembrix::report {

std::string WriteFurnaceInstruments(const ConversionRecord& record,
                                    const std::filesystem::path& dir, std::size_t& written) {
    written = 0;
    if (std::string why = EnsureFolder(dir); !why.empty()) {
        return why;
    }
    std::vector<std::string> seen;
    for (const ConvertedVoice& voice : record.voices) {
        const std::string name =
            NumberedFileName(FurnaceInstrumentFileName(voice.outputNumber), seen);
        if (std::string why = WriteFileBytes(dir / name, FurnaceInstrumentBytes(voice));
            !why.empty()) {
            return why;
        }
        ++written;
    }
    return "";
}

}  // namespace tembrix::report
