#include <cstddef>
#include <string>
#include <string_view>

#include "fm_voice_reader.h"
#include "tembrix_api.h"

// Kept apart from the conversion's session: reading a voice needs none.
int tembrix_voice_bytes(const uint8_t* text, size_t length, uint8_t* bytes_out, char* problem_out,
                        size_t problem_size) {
    const tembrix::FmVoiceText read =
        tembrix::ReadFmVoices(std::string_view(reinterpret_cast<const char*>(text), length));
    std::string problem;
    if (!read.problems.empty()) {
        const tembrix::FmVoiceProblem& first = read.problems.front();
        problem =
            "line " + std::to_string(first.line) + ": @v" + first.number + ": " + first.reason;
    } else if (read.voices.empty()) {
        problem = "no FM voice definition (@vN = { ... })";
    }
    if (!problem.empty()) {
        if (problem_size > 0) {
            const std::size_t kept = problem.copy(problem_out, problem_size - 1);
            problem_out[kept] = '\0';
        }
        return 0;
    }
    const auto bytes = read.voices.front().voice.ToPatchBytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes_out[i] = bytes[i];
    }
    return 1;
}
