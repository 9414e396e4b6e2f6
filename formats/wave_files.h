#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "language.h"
#include "voice_types.h"

namespace tembrix {

// The wave files of trackers that this program reads, known by their
// extension in any letter case.
enum class WaveFileKind {
    kFurnace,       // .fuw: one wavetable of Furnace
    kDefleMask,     // .dmw: one wave of DefleMask
    kTriloWave,     // .WA: one wave of TriloTracker
    kTriloWaveSet,  // .WS: TriloTracker's 32 waves
};

// The kind that name's extension stands for; nothing for any other file.
std::optional<WaveFileKind> WaveFileKindOf(std::string_view name);

// The widths of the .fuw and .dmw waves that are read. A wave of another
// width than 32 keeps its own samples: its spectrum is its own, not that of
// the wave squeezed into 32 steps.
inline constexpr int kNarrowestWave = 2;
inline constexpr int kWidestWave = 256;

// One wave taken from a file, named for the voice's header comment: the
// file's name ("saw.fuw"), for a wave set the wave's place ("bank.WS #3"),
// and for a wave not 32 steps wide its width too ("fds.fuw (64 steps)"), so
// that the output says which voices were matched from a wave of another
// width.
struct NamedWave {
    std::string source;
    std::array<std::int8_t, SccVoice::kSampleCount> samples{};
    // A wave not 32 steps wide, at its own width; empty for a 32-step wave,
    // whose samples are the ones above.
    std::vector<std::int8_t> anyWidth{};

    // The wave's samples at its own width, whatever it is.
    std::span<const std::int8_t> Steps() const {
        return anyWidth.empty() ? std::span<const std::int8_t>(samples)
                                : std::span<const std::int8_t>(anyWidth);
    }

    bool operator==(const NamedWave&) const = default;
};

// What follows a source's name for a wave `width` steps wide: nothing for 32,
// else " (64 steps)" (the output's comments are the same in every language).
std::string WidthSuffix(int width);

// What one file gave: its waves, or why it gave none.
struct WaveFileContents {
    std::vector<NamedWave> waves;
    std::string refusal;  // "" when the file was read; else "NAME: what is wrong"
};

// Reads the waves of the file called name (a path; its last part names the
// waves) from its bytes. The kind comes from the extension; a file of no
// known kind, a short or damaged one, or a wave narrower than kNarrowestWave
// or wider than kWidestWave is refused, with the reason in language.
WaveFileContents ReadWaveFile(std::string_view name, std::span<const std::uint8_t> bytes,
                              Language language = Language::kJapanese);

// A wave's step on a 0…max scale as an SCC sample: value × 255 / max rounded
// to the nearest whole number (halves up), less 128. 0 becomes −128, max
// becomes 127, and for max 255 the sample is value − 128. Needs max ≥ 1 and
// value in 0…max.
std::int8_t ScaleWaveValue(std::int64_t value, std::int64_t max);

// The waves of a run's files in the order given, and the files refused.
struct WaveFileSet {
    std::vector<NamedWave> waves;
    std::vector<std::string> refusals;

    void Add(WaveFileContents contents);
};

// Reads the files called names (readFile fills the bytes and returns "" or
// "NAME: reason") and their waves in the order given; a file that cannot be
// read is refused like a damaged one.
WaveFileSet ReadWaveFiles(
    const std::vector<std::string>& names,
    const std::function<std::string(const std::string&, std::vector<std::uint8_t>&)>& readFile,
    Language language = Language::kJapanese);

}  // namespace tembrix
