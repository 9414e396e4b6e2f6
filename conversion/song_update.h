#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_modes.h"
#include "conversion_record.h"
#include "conversion_run.h"
#include "language.h"

// Updating a song in place: the FM voices Tembrix wrote into a music text are
// rewritten from a new run over the same text, new waves get blocks of their
// own, and every other byte stays. Pure functions over bytes, shared by the
// command line, the dialogs, the page and the fuzz target.
namespace tembrix {

// How a song's bytes are read; the words Tembrix adds are written the same way.
enum class SongEncoding {
    kUtf8,
    kUtf8WithMark,  // a byte-order mark first, kept
    kCp932,         // Windows Shift-JIS, as MSX music files are usually kept
};

// UTF-8 when the bytes decode as UTF-8 (after a byte-order mark), else CP932
// when they decode as that; none for anything else, and for bytes with a NUL.
std::optional<SongEncoding> DetectSongEncoding(std::span<const std::uint8_t> song);

// The check Tembrix writes at the end of a block's name line: the low 16 bits
// of the CRC-32 (IEEE) of the block's lines after the name line up to the
// closing brace, each stripped of blanks and joined by LF, as four lowercase
// hexadecimal digits.
std::string BlockCheck(const std::vector<std::string_view>& bodyLines);

// CRC-32 as zlib and IEEE 802.3 compute it.
std::uint32_t Crc32(std::string_view bytes);

// The part of the update the run cannot give: the offset for new waves (none:
// chosen as --offset auto chooses it, over the song's own FM voices) and
// whether blocks edited by hand are replaced too. The built-ins' lines and the
// plan follow the run's modes, their words its language.
struct SongUpdateOptions {
    std::optional<std::int32_t> offset;
    bool force = false;
};

// One block of the song as the update leaves it.
struct UpdatedBlock {
    enum class Outcome {
        kReplaced,   // rewritten from this run
        kUnchanged,  // rewritten, and the same bytes came out
        kAdded,      // a new wave's block
        kEdited,     // kept: its numbers no longer match its check
        kDiffers,    // kept: no check, and numbers other than this run's
        kMarked,     // kept: marked " edited"
        kOrphaned,   // kept: its wave is no longer in the song
    };
    Outcome outcome = Outcome::kReplaced;
    int number = 0;
    std::string source;  // "@s1", as written
    int line = 0;        // 1-based line of its name line in the old song; 0 for an added one
    // An added block whose number was taken: the number it would have had.
    std::optional<int> wanted;
};

// A change to the old bytes: [begin, end) gives way to text.
struct SongEdit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

struct SongUpdate {
    enum class Refusal {
        kNone,
        kEncoding,         // neither UTF-8 nor CP932, or not text (a NUL byte)
        kTooLong,          // longer than a run reads
        kNoFreeOffset,     // auto found no offset
        kNumberOutOfRange  // a new block's number would leave 0..99
    };
    Refusal refusal = Refusal::kNone;
    std::string refusedSource;  // the wave whose number left the range
    std::int32_t refusedNumber = 0;
    SongEncoding encoding = SongEncoding::kUtf8;
    std::int32_t offset = 0;  // the offset new blocks were numbered with
    bool chosenOffset = false;
    std::vector<UpdatedBlock> blocks;  // in the order they stand in the new song
    bool planWritten = false;
    bool planRemoved = false;
    // In order, none overlapping; empty when nothing changed.
    std::vector<SongEdit> edits;
    std::string bytes;  // the new song; the old one after a refusal

    bool refused() const { return refusal != Refusal::kNone; }
    bool changed() const { return !edits.empty(); }
};

// The song with the blocks of run: run is a whole-text run over the same song
// (its voices named by source; their output numbers are not used).
SongUpdate UpdateSong(std::span<const std::uint8_t> song, const ConversionRecord& run,
                      const SongUpdateOptions& options);

// The status: what was replaced, added (with numbers), kept and orphaned, and
// why; the numbers that moved or that the music language cannot play. For a
// refusal, why, with name the song's file name.
std::string SongUpdateStatus(const SongUpdate& update, std::string_view name, Language language);

// A unified diff of the update (three lines of context), name on both sides;
// empty when nothing changed.
std::string SongUpdateDiff(std::span<const std::uint8_t> song, const SongUpdate& update,
                           std::string_view name);

// The 1-based lines of the new song that the update wrote.
std::vector<int> ChangedLines(const SongUpdate& update);

// A song's whole update as every face makes it: refused when longer than a
// run reads or in neither encoding; else converter runs over the song (the
// whole text with modes, the waves numbered from 0) and the blocks go in.
struct SongUpdateOutcome {
    SongUpdate update;
    // The run's status when the run itself failed (the update is then empty).
    std::string failure;
    // The status: the update's, and the definitions the run passed over.
    std::string status;
};
SongUpdateOutcome RunSongUpdate(VoiceConverter& converter, std::span<const std::uint8_t> song,
                                std::string_view name, bool half, ConversionModes modes,
                                const SongUpdateOptions& options, Language language);

// text, UTF-8, in CP932: ASCII and the characters of Tembrix's Japanese
// words; none when text holds another character.
std::optional<std::string> Cp932FromUtf8(std::string_view text);

}  // namespace tembrix
