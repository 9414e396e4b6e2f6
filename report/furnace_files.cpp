#include "furnace_files.h"

#include "converted_voice_output.h"
#include "file_output.h"
#include "furnace_instrument.h"

namespace tembrix::report {

std::string WriteFurnaceInstruments(const ConversionRecord& record,
                                    const std::filesystem::path& dir) {
    if (std::string why = EnsureFolder(dir); !why.empty()) {
        return why;
    }
    for (const ConvertedVoice& voice : record.voices) {
        if (std::string why = WriteFileBytes(dir / FurnaceInstrumentFileName(voice.outputNumber),
                                             FurnaceInstrumentBytes(voice));
            !why.empty()) {
            return why;
        }
    }
    return "";
}

}  // namespace tembrix::report
