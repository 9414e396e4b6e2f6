// The generated table files stay byte for byte what they were before the
// chip model learned envelopes: the steady-state path is the table's.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// 64-bit FNV-1a of a file's bytes.
std::uint64_t FileChecksum(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return bytes.empty() ? 0 : hash;
}

TEST(GeneratedTables, AreByteForByteTheKnownGoodFiles) {
    struct Case {
        const char* path;
        std::uint64_t checksum;
    };
    const Case kCases[] = {
        // The table as generated before the whole-voice model: the default
        // mode's choices rest on it.
        {TEMBRIX_GENERATED_TABLE, 0x7dbabc28d1de4ea6ULL},
        // The wide set with the families chosen on the musicians' waves.
        {TEMBRIX_GENERATED_WIDE_SET, 0x54eecda29f672075ULL},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(FileChecksum(c.path), c.checksum) << c.path;
    }
}

}  // namespace
