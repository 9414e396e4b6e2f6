/*
 * Writes and reads a single VRC7 instrument file: magic, version, type byte, length-prefixed name,
 * patch number and eight register bytes. FamiTrackerInstrumentBytes reduces the name to printable
 * ASCII before measuring it, so the stored length matches the bytes that follow.
 * ReadFamiTrackerInstrument checks the same layout field by field and reports the first mismatch
 * in why.
 */
#include "famitracker_instrument.h"

#include <algorithm>

namespace tembrix {
namespace {

constexpr std::string_view kMagic = "FTI";
constexpr std::string_view kVersion = "2.4";
// Magic, version, type byte and name length take 11 bytes. With the 12-byte tail of patch number
// and registers, a 5-byte name makes a 28-byte file.
constexpr std::size_t kHeader = 3 + 3 + 1 + 4;
constexpr std::size_t kTail = 4 + 8;
constexpr std::uint32_t kLongestNameRead = 128;
constexpr int kLastPatch = 15;

void PutU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>(value >> shift & 0xFF));
    }
}

// Little-endian, matching PutU32; the caller must already know that four bytes exist from this
// offset.
std::uint32_t U32At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The bytes a UTF-8 sequence that starts with lead takes; 1 for a byte that
// starts none, so that it alone becomes the "?".
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF8   ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 1;
    // A sequence cut off by the end of the text, or broken below by a wrong continuation byte,
    // counts as one byte so that the characters after it survive: C3 followed by "a" becomes "?a".
    if (at + length > text.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

}  // namespace

std::string FamiTrackerInstrumentName(std::string_view name) {
    std::string ascii;
    // The limit counts output characters, not input bytes, so a valid multi-byte character uses
    // one place as a single "?".
    for (std::size_t at = 0; at < name.size() && ascii.size() < kFamiTrackerNameLimit;) {
        const auto c = static_cast<unsigned char>(name[at]);
        if (c >= 0x20 && c < 0x7F) {
            ascii.push_back(static_cast<char>(c));
            ++at;
        } else {
            ascii.push_back('?');
            at += SequenceLength(name, at);
        }
    }
    return ascii;
}

std::string FamiTrackerInstrumentFileName(int outputNumber) {
    // Two digits exactly, so the number must be 0 to 99: 7 gives v07.fti.
    const char number[] = {static_cast<char>('0' + outputNumber / 10),
                           static_cast<char>('0' + outputNumber % 10)};
    return "v" + std::string(number, sizeof number) + ".fti";
}

std::string FamiTrackerInstrumentBytes(const fmchip::PatchBytes& registers, std::string_view name) {
    const std::string ascii = FamiTrackerInstrumentName(name);
    std::string out(kMagic);
    out.append(kVersion);
    out.push_back(static_cast<char>(kFamiTrackerVrc7Type));
    PutU32(out, static_cast<std::uint32_t>(ascii.size()));
    out.append(ascii);
    PutU32(out, 0);
    for (const std::uint8_t b : registers) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

FamiTrackerInstrumentFile ReadFamiTrackerInstrument(std::span<const std::uint8_t> bytes) {
    FamiTrackerInstrumentFile file;
    const auto text = [&](std::size_t at, std::size_t length) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data() + at), length);
    };
    // The size test comes first because the reads up to byte 10, here and below, depend on it.
    if (bytes.size() < kHeader || text(0, 3) != kMagic) {
        file.why = "not a FamiTracker instrument file";
        return file;
    }
    if (text(3, 3) != kVersion || bytes[6] != kFamiTrackerVrc7Type) {
        file.why = "version " + std::string(text(3, 3)) + ", type " + std::to_string(bytes[6]) +
                   ": not a VRC7 instrument of version 2.4";
        return file;
    }
    const std::uint32_t nameLength = U32At(bytes, 7);
    if (nameLength > kLongestNameRead) {
        file.why = "a name of " + std::to_string(nameLength) + " bytes";
        return file;
    }
    // The size must match exactly, which also keeps the patch and register reads below inside the
    // buffer.
    if (bytes.size() != kHeader + nameLength + kTail) {
        file.why = std::to_string(bytes.size()) + " bytes where the name leaves " +
                   std::to_string(kHeader + nameLength + kTail);
        return file;
    }
    // The name is already set if the patch check then fails, so success shows in why, not in name.
    file.name = text(kHeader, nameLength);
    const std::uint32_t patch = U32At(bytes, kHeader + nameLength);
    if (patch > kLastPatch) {
        file.why = "patch " + std::to_string(patch);
        return file;
    }
    file.patch = static_cast<int>(patch);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(kHeader + nameLength + 4),
                file.registers.size(), file.registers.begin());
    return file;
}

}  // namespace tembrix
