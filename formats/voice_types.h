#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fm_patch_index.h"

namespace tembrix {

// The one text buffer of a conversion: the input text is copied in, parsed,
// and then overwritten from position 0 by the output text. A new buffer holds
// only NUL.
class TextBuffer {
  public:
    static constexpr std::int64_t kSize = 1048576;

    TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer();

    // Reads at or beyond the end yield NUL, so scans may run past the text.
    std::uint8_t At(std::int64_t pos) const {
        return pos >= 0 && pos < kSize ? bytes_[static_cast<std::size_t>(pos)] : 0;
    }
    // Writing through it may leave any byte set: the next Load clears them all.
    std::uint8_t* data() {
        unclearedEnd_ = kSize;
        return bytes_;
    }
    const std::uint8_t* data() const { return bytes_; }

    // Clears the buffer to NUL, then copies text up to and including its first
    // NUL, at most kSize bytes and never past text's end. Returns the length:
    // the number of bytes before the NUL (kSize when none was copied).
    std::int64_t Load(std::span<const std::uint8_t> text);

  private:
    // A megabyte that lives as long as its converter, taken zeroed as a large
    // block (large_block.h): a short text touches a few of its pages, an
    // empty one none, so a short run does not pay for the rest.
    std::uint8_t* bytes_;
    // Every byte from here on is NUL; Load clears no further.
    std::int64_t unclearedEnd_ = 0;
};

// A UTF-8 byte-order mark, which some editors put before a text file.
inline constexpr int kByteOrderMarkSize = 3;

// text without the byte-order mark it starts with, if any. The command-line
// programs and the page read texts so; the dialog's clipboard text is read
// as it comes.
std::span<const std::uint8_t> WithoutByteOrderMark(std::span<const std::uint8_t> text);

// One wavetable voice as read from the text.
struct SccVoice {
    static constexpr int kHeaderSize = 256;
    static constexpr int kSampleCount = 32;
    // "@" through the first "{", at most 256 bytes, NUL-padded.
    std::array<std::uint8_t, kHeaderSize> header{};
    std::array<std::int8_t, kSampleCount> samples{};
    // 1-based line of its "@" in whole-text mode; 0 where lines are not counted.
    int line = 0;
};

struct VoiceList {
    static constexpr int kCapacity = 256;
    int count = 0;
    std::array<SccVoice, kCapacity> voices{};
};

struct MatchResult {
    FmPatchIndex index = 0;
    // 1 when the patch was chosen by the half-frequency search (its MT is 0).
    int halfFrequency = 0;

    bool operator==(const MatchResult&) const = default;
};

}  // namespace tembrix
