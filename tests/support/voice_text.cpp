#include "voice_text.h"

namespace tembrix::testing {

const std::vector<std::string>& TrianglePairs() {
    static const std::vector<std::string> pairs = {"00", "10", "20", "30", "40", "50", "60", "70",
                                                   "7F", "70", "60", "50", "40", "30", "20", "10",
                                                   "00", "F0", "E0", "D0", "C0", "B0", "A0", "90",
                                                   "80", "90", "A0", "B0", "C0", "D0", "E0", "F0"};
    return pairs;
}

std::vector<std::string> Pairs(std::size_t count) {
    const std::vector<std::string>& triangle = TrianglePairs();
    std::vector<std::string> pairs;
    while (pairs.size() < count) {
        pairs.push_back(triangle[pairs.size() % triangle.size()]);
    }
    return pairs;
}

std::string VoiceText(const std::string& header, const std::vector<std::string>& pairs,
                      const std::string& separator, const std::string& closing) {
    std::string text = header;
    for (const std::string& pair : pairs) {
        text += separator + pair;
    }
    return text + closing;
}

std::string SampleVoiceText(int number, std::span<const std::int8_t> samples) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "@s" + std::to_string(number) + " = {";
    for (const std::int8_t s : samples) {
        const auto b = static_cast<std::uint8_t>(s);
        text += std::string{' ', kHex[b >> 4], kHex[b & 0xF]};
    }
    return text + " }\r\n";
}

}  // namespace tembrix::testing
