// tembrix_plain_convert: the whole conversion of tembrix-convert with the
// plain reference matcher on one thread, as the yardstick for whole-process
// timings. Writes the same FM voices; no checks beyond what a timing needs.
//
// Usage: tembrix_plain_convert TABLE INPUT [OFFSET] [--half]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "fm_voice_writer.h"
#include "loaded_table.h"
#include "reference_matcher.h"
#include "voice_parser.h"

int main(int argc, char** argv) {
    using namespace tembrix;
    if (argc < 3) {
        std::fprintf(stderr, "usage: tembrix_plain_convert TABLE INPUT [OFFSET] [--half]\n");
        return 2;
    }
    const std::int32_t offset = argc > 3 ? ParseOffsetText(argv[3]) : 15;
    const bool half = argc > 4 && std::strcmp(argv[4], "--half") == 0;

    AllocationRegistry registry;
    LoadedTable table(registry);
    if (const std::string why = table.Load(argv[1]); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 3;
    }
    std::FILE* in = std::fopen(argv[2], "rb");
    if (in == nullptr) {
        return 1;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(TextBuffer::kSize));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);

    auto text = std::make_unique<TextBuffer>();
    auto voices = std::make_unique<VoiceList>();
    ParseVoiceText(*text, text->Load(bytes), *voices);
    std::int64_t pos = 0;
    for (int v = 0; v < voices->count; ++v) {
        const SccVoice& voice = voices->voices[static_cast<std::size_t>(v)];
        const int number =
            ParseOffsetText(reinterpret_cast<const char*>(voice.header.data()) + 2) + offset;
        const MatchResult match =
            testing::MatchWaveformReference(voice.samples, half, table.view());
        pos = WriteFmVoiceBlock(*text, pos, number, match.index, match.halfFrequency);
    }
    const std::int64_t size = TerminateOutputText(*text, pos);
    std::fwrite(text->data(), 1, static_cast<std::size_t>(size - 1), stdout);
    std::fprintf(stderr, "%d 波形変換しました\n", voices->count);
    return 0;
}
