/*
 * Turns a log of chip register writes into the bytes of a VGM file, built in one growing string.
 * The header goes in first, zeroed but for the fields already known; then come the commands with
 * their waits, the end command and the GD3 tag. The GD3 and end-of-file offsets are patched in
 * last, because they depend on how long the earlier parts became. One time conversion serves both
 * the header's total and the waits, so the two agree.
 */
#include "vgm_file.h"

#include <algorithm>

namespace tembrix {
namespace {

constexpr std::int64_t kChipClock = kVgmYm2413Clock;
constexpr std::int64_t kClocksPerSample = 72;
constexpr std::uint8_t kWriteYm2413 = 0x51;
constexpr std::uint8_t kWaitLong = 0x61;
constexpr std::uint8_t kWaitShort = 0x70;  // + n: n + 1 samples
constexpr int kLongestShortWait = 16;
constexpr int kLongestWait = 0xFFFF;
constexpr std::uint8_t kEnd = 0x66;
constexpr std::uint32_t kGd3Version = 0x100;
// Relative offsets count from the field's own place.
constexpr std::size_t kEndOfFileField = 0x04;
constexpr std::size_t kGd3Field = 0x14;
constexpr std::size_t kDataField = 0x34;

// Low byte first. It overwrites in place, so the four bytes from at on must already exist in out.
void PutU32At(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

void PutU32(std::string& out, std::uint32_t value) {
    out.append(4, '\0');
    PutU32At(out, out.size() - 4, value);
}

// Uses as many commands as the wait needs: 16 samples fit the one byte 7F, 17 become 61 11 00, and
// 70000 become 61 FF FF, then 61 71 11 for the remaining 4465. Zero or a negative wait writes
// nothing.
void PutWait(std::string& out, std::int64_t samples) {
    while (samples > 0) {
        if (samples <= kLongestShortWait) {
            out.push_back(static_cast<char>(kWaitShort + samples - 1));
            return;
        }
        const auto wait = static_cast<int>(std::min<std::int64_t>(samples, kLongestWait));
        out.push_back(static_cast<char>(kWaitLong));
        out.push_back(static_cast<char>(wait & 0xFF));
        out.push_back(static_cast<char>(wait >> 8));
        samples -= wait;
    }
}

// UTF-8 as UTF-16LE with a terminating zero; a byte that begins no character
// becomes U+FFFD.
void PutUtf16(std::string& out, std::string_view text) {
    const auto unit = [&out](std::uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8 & 0xFF));
    };
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool good = length != 0 && at + length <= text.size();
        for (std::size_t i = 1; good && i < length; ++i) {
            const auto c = static_cast<unsigned char>(text[at + i]);
            good = (c & 0xC0) == 0x80;
            code = code << 6 | (c & 0x3F);
        }
        // Indexed by length: the least code that needs that many bytes. E0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong.
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        good = good && code >= kSmallest[length] && code <= 0x10FFFF &&
               !(code >= 0xD800 && code < 0xE000);
        if (!good) {
            unit(0xFFFD);
            // Passes one byte only, so that a good character right after a broken sequence is
            // still read; a cut-off E2 82 gives two U+FFFD.
            ++at;
            continue;
        }
        // A code past 16 bits becomes a surrogate pair: U+1F3B5 leaves 0xF3B5, split into D83C and
        // DFB5.
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
        at += length;
    }
    unit(0);
}

}  // namespace

std::int64_t VgmSampleForChipSample(std::int64_t chipSample) {
    // Multiplies before dividing, so only the final result is rounded: chip sample 2 gives 1, and
    // 49716, about a second, gives 44100.
    return chipSample * kVgmRate * kClocksPerSample / kChipClock;
}

std::string VgmFileBytes(const fmchip::NoteWrites& log, bool vrc7, const VgmTag& tag) {
    std::string out(kVgmHeaderBytes, '\0');
    out.replace(0, 4, "Vgm ");
    PutU32At(out, 0x08, kVgmVersion);
    PutU32At(out, 0x10, kVgmYm2413Clock | (vrc7 ? kVgmVrc7Flag : 0));
    PutU32At(out, 0x18, static_cast<std::uint32_t>(VgmSampleForChipSample(log.totalSamples)));
    PutU32At(out, kDataField, static_cast<std::uint32_t>(kVgmHeaderBytes - kDataField));

    std::int64_t now = 0;
    for (const fmchip::RegisterWrite& write : log.writes) {
        const std::int64_t at = VgmSampleForChipSample(write.sample);
        PutWait(out, at - now);
        // Never steps back: a write logged earlier than its predecessor follows it without a wait,
        // and later waits do not grow to make up for it.
        now = std::max(now, at);
        out.push_back(static_cast<char>(kWriteYm2413));
        out.push_back(static_cast<char>(write.address));
        out.push_back(static_cast<char>(write.data));
    }
    PutWait(out, VgmSampleForChipSample(log.totalSamples) - now);
    out.push_back(static_cast<char>(kEnd));

    const std::size_t gd3 = out.size();
    std::string strings;
    // GD3 tells its strings apart by position alone, so their order and number must stay.
    const std::string_view fields[] = {tag.track,  tag.track,       "",       "",
                                       tag.system, tag.system,      "",       "",
                                       "",         tag.convertedBy, tag.notes};
    for (const std::string_view field : fields) {
        PutUtf16(strings, field);
    }
    out.append("Gd3 ");
    PutU32(out, kGd3Version);
    PutU32(out, static_cast<std::uint32_t>(strings.size()));
    out.append(strings);
    PutU32At(out, kGd3Field, static_cast<std::uint32_t>(gd3 - kGd3Field));
    PutU32At(out, kEndOfFileField, static_cast<std::uint32_t>(out.size() - kEndOfFileField));
    return out;
}

std::string NoteVgmBytes(const fmchip::NotePlay& play, std::string_view voiceName, bool vrc7) {
    const std::string notes = "F-number " + std::to_string(play.fnumber) + ", block " +
                              std::to_string(play.block) + ", volume " +
                              std::to_string(play.volume) + (play.sustain ? ", sustain" : "");
    return VgmFileBytes(fmchip::NoteProtocolWrites(play), vrc7,
                        {.track = std::string(voiceName),
                         .system = vrc7 ? "VRC7" : "YM2413",
                         .convertedBy = "Tembrix",
                         .notes = notes});
}

// Only a lower-case ".wav" is taken off; "a.WAV" becomes "a.WAV.vgm".
std::string VgmNameForWav(std::string_view wavName) {
    constexpr std::string_view kWav = ".wav";
    if (wavName.ends_with(kWav)) {
        wavName.remove_suffix(kWav.size());
    }
    return std::string(wavName) + ".vgm";
}

}  // namespace tembrix
