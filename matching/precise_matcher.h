#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fm_table.h"
#include "fm_voice.h"
#include "harmonic_distance.h"
#include "language.h"
#include "precise_set_files.h"
#include "voice_types.h"
#include "wide_patch_file.h"

namespace tembrix {

// The patches precise matching chooses from: those of fm_table1.dat that play
// the note itself (modulator MT 1 … 15 but the repeated codes 11, 13 and 15,
// repeating with the note's period) and the usable ones of the wider set, in
// that order.
//
// Each is compared by its loudness profile: harmonic magnitudes normalised to
// unit energy (the energy above harmonic 32 included), raised to the power
// 21/32 = 0.65625, about how loudness grows with amplitude. The power is
// taken with square roots only, which IEEE arithmetic rounds the same
// everywhere.
class PrecisePatchSet {
  public:
    // Harmonics compared with a wave's (a 32-sample wave has no higher ones,
    // and a wider wave is matched on the same) and those where only the
    // patch has energy.
    static constexpr int kWaveHarmonics = 16;
    static constexpr int kComparedHarmonics = 32;
    // Harmonics a record holds: bins 2, 4, … 126.
    static constexpr int kRecordHarmonics = 63;
    static constexpr int kTableRecordBytes = kBinsPerRecord * 2;
    // Candidates are scored this many at a time; the count is padded to it.
    static constexpr int kLanes = 64;

    // tableBytes: fm_table1.dat's image (records beyond its end are left out).
    PrecisePatchSet(std::span<const std::uint8_t> tableBytes, const WidePatchView& wide);

    int size() const { return static_cast<int>(fields_.size()); }
    const fmchip::FmVoice& Fields(int candidate) const {
        return fields_[static_cast<std::size_t>(candidate)];
    }
    // Harmonics 1 … 63 of the candidate's record, on the harmonic grid.
    HarmonicSpectrum Harmonics(int candidate) const;

    int paddedSize() const { return static_cast<int>(tail_.size()); }
    // Level of harmonic h + 1 of every candidate, padded.
    const float* LevelRow(int h) const {
        return levels_.data() + static_cast<std::ptrdiff_t>(h) * paddedSize();
    }
    // Sum of the squared levels of harmonics 17 … 32; +inf for padding.
    const float* Tails() const { return tail_.data(); }

  private:
    std::vector<fmchip::FmVoice> fields_;
    // Per candidate: harmonics 1 … 32 as in the record, and the energy above.
    std::vector<std::array<std::uint16_t, HarmonicSpectrum::kHarmonics>> magnitudes_;
    std::vector<double> energyAbove_;
    std::vector<float> levels_;  // kWaveHarmonics rows
    std::vector<float> tail_;

    // bin(j) reads bin j of the candidate's record.
    template <typename BinReader>
    void Add(const fmchip::FmVoice& fields, const BinReader& bin);
    void Finish();
};

// The loudness profile of a spectrum: level[h] for harmonic h + 1.
std::array<double, PrecisePatchSet::kComparedHarmonics> LoudnessProfile(
    const HarmonicSpectrum& spectrum);

struct PreciseMatch {
    int candidate = 0;
    fmchip::FmVoice fields = fmchip::HeldVoice();
    // The two quality measures between the wave and the chosen patch.
    SpectralDistance distance;
};

// The candidate whose loudness profile lies closest to the wave's (sum of
// squared differences over harmonics 1 … 32); ties go to the lowest
// candidate. The same choice on every machine. The wave may be of any width
// (WaveHarmonics).
PreciseMatch MatchPrecisely(std::span<const std::int8_t> samples, const PrecisePatchSet& set);

// Builds the set from its files, read by table/'s loader. Returns "" on
// success, otherwise which file failed and why, the table first; a set
// without a single candidate is refused too. The reasons are in language.
std::string BuildPrecisePatchSet(const PreciseSetFiles& files,
                                 std::unique_ptr<PrecisePatchSet>& set,
                                 Language language = Language::kJapanese);

// The same, with each file's failure apart: tableWhy as the table's loader
// words it (as the default mode reports it), wideWhy named after its file;
// "" for a file without fault.
void BuildPrecisePatchSet(const PreciseSetFiles& files, std::unique_ptr<PrecisePatchSet>& set,
                          std::string& tableWhy, std::string& wideWhy,
                          Language language = Language::kJapanese);

}  // namespace tembrix
