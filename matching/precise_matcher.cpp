/*
 * Turns patch records into loudness profiles and finds the one nearest to a wave's profile. The
 * set's constructor filters the records and passes each usable one to Add, which stores its raw
 * harmonics; Finish then derives the padded level rows and tails in one pass. MatchPrecisely puts
 * the wave through the same LoudnessProfile, scans those rows in blocks of lanes, and returns to
 * the stored harmonics only for the winner's quality measures. BuildPrecisePatchSet guards the way
 * in by handing out only a set with at least one candidate.
 */
#include "precise_matcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fm_table.h"
#include "record_voice.h"
#include "table_texts.h"

namespace tembrix {
namespace {

using Levels = std::array<double, PrecisePatchSet::kComparedHarmonics>;

// x^0.65625 = x^(1/2) · x^(1/8) · x^(1/32) for 0 ≤ x ≤ 1: square roots
// only, multiplied in this order.
double Loudness(double x) {
    const double half = std::sqrt(x);
    // Two square roots divide the exponent by four. For x = 2^-32 the factors are 2^-16, 2^-4 and
    // 2^-1, and their product 2^-21 is x^(21/32).
    const double eighth = std::sqrt(std::sqrt(half));
    const double thirtySecond = std::sqrt(std::sqrt(eighth));
    return half * eighth * thirtySecond;
}

// A record repeats with the note's period exactly when its odd bins (between
// the harmonics) are 0; one that does not never settles and sounds other
// than measured. A record without harmonics has nothing to compare.
template <typename BinReader>
bool PlaysTheNote(const BinReader& bin) {
    bool sounds = false;
    // Bin 0 is skipped, so its value neither rejects a record nor counts as sound.
    for (int j = 1; j < kBinsPerRecord; ++j) {
        if (j % 2 == 1 && bin(j) != 0) {
            return false;
        }
        sounds = sounds || (j % 2 == 0 && bin(j) != 0);
    }
    return sounds;
}

}  // namespace

// Dividing by the root of the total energy cancels overall scale, so a wave and a patch compare by
// shape alone. Energy above the compared harmonics gets no level of its own but lowers all the
// others.
Levels LoudnessProfile(const HarmonicSpectrum& spectrum) {
    double energy = 0.0;
    for (double m : spectrum.magnitude) {
        energy += m * m;
    }
    energy += spectrum.energyAbove;
    Levels levels{};
    // A silent spectrum gets all-zero levels; going on would divide 0 by 0 and spread NaN into the
    // scores.
    if (energy <= 0.0) {
        return levels;
    }
    const double norm = std::sqrt(energy);
    for (std::size_t h = 0; h < levels.size(); ++h) {
        levels[h] = Loudness(spectrum.magnitude[h] / norm);
    }
    return levels;
}

PrecisePatchSet::PrecisePatchSet(std::span<const std::uint8_t> tableBytes,
                                 const WidePatchView& wide) {
    // The integer division drops an incomplete record at the end of the image.
    const auto tableRecords =
        static_cast<int>(std::min<std::size_t>(kPatchCount, tableBytes.size() / kTableRecordBytes));
    for (int r = 0; r < tableRecords; ++r) {
        const auto index = static_cast<FmPatchIndex>(r);
        const std::uint8_t* record =
            tableBytes.data() + static_cast<std::ptrdiff_t>(r) * kTableRecordBytes;
        const auto bin = [record](int j) {
            // Values are stored low byte first: bytes 0x34, 0x12 read as 0x1234.
            return static_cast<std::uint16_t>(record[2 * j] | (record[2 * j + 1] << 8));
        };
        // MT 0 patches sound an octave low; the wider set plays them at pitch.
        // MT 11, 13 and 15 repeat 10, 12 and 14: the lower code would win
        // every tie with them anyway.
        const int mt = PatchMultiple(index);
        if (mt != 0 && mt != 11 && mt != 13 && mt != 15 && PlaysTheNote(bin)) {
            Add(VoiceForRecord(index), bin);
        }
    }
    // Wide records are added after the table's, so on equal scores a table patch wins.
    for (int i = 0; i < wide.recordCount(); ++i) {
        if (wide.excluded[static_cast<std::size_t>(i)] == 0) {
            const WideFamily& family =
                wide.families[static_cast<std::size_t>(i / kWideRecordsPerFamily)];
            Add(VoiceForWideRecord(family, i % kWideRecordsPerFamily),
                [&wide, i](int j) { return wide.Bin(i, j); });
        }
    }
    // Must follow the last Add: the row stride depends on the final candidate count.
    Finish();
}

// Appends to three vectors in step, so one candidate number indexes them all.
template <typename BinReader>
void PrecisePatchSet::Add(const fmchip::FmVoice& fields, const BinReader& bin) {
    fields_.push_back(fields);
    std::array<std::uint16_t, HarmonicSpectrum::kHarmonics> magnitudes{};
    double above = 0.0;  // a sum of integers below 2^53: exact
    for (int h = 1; h <= kRecordHarmonics; ++h) {
        const std::uint16_t m = bin(2 * h);
        if (h <= HarmonicSpectrum::kHarmonics) {
            magnitudes[static_cast<std::size_t>(h - 1)] = m;
        } else {
            // The cast makes the product a double; as int, 65535 · 65535 would overflow.
            above += static_cast<double>(m) * m;
        }
    }
    magnitudes_.push_back(magnitudes);
    energyAbove_.push_back(above);
}

// Gives back the record's own magnitudes, not normalised, as LoudnessProfile and MeasureDistance
// take them.
HarmonicSpectrum PrecisePatchSet::Harmonics(int candidate) const {
    HarmonicSpectrum spectrum;
    const auto& magnitudes = magnitudes_[static_cast<std::size_t>(candidate)];
    for (std::size_t h = 0; h < magnitudes.size(); ++h) {
        spectrum.magnitude[h] = magnitudes[h];
    }
    spectrum.energyAbove = energyAbove_[static_cast<std::size_t>(candidate)];
    return spectrum;
}

void PrecisePatchSet::Finish() {
    const int count = size();
    // Rounds up to whole blocks: 65 candidates give (65 + 63) / 64 · 64 = 128, and 0 stays 0.
    const int padded = (count + kLanes - 1) / kLanes * kLanes;
    levels_.assign(static_cast<std::size_t>(padded) * kWaveHarmonics, 0.0f);
    // Padding lanes keep this infinity, so their scores stay infinite and can never pass the
    // strict comparison in MatchPrecisely.
    tail_.assign(static_cast<std::size_t>(padded), std::numeric_limits<float>::infinity());
    for (int c = 0; c < count; ++c) {
        const Levels levels = LoudnessProfile(Harmonics(c));
        for (int h = 0; h < kWaveHarmonics; ++h) {
            // One row per harmonic with the candidates side by side, so a block reads adjacent
            // floats.
            levels_[static_cast<std::size_t>(h) * padded + c] =
                static_cast<float>(levels[static_cast<std::size_t>(h)]);
        }
        // The wave has nothing above harmonic 16: there the difference is the
        // patch's own level.
        float tail = 0.0f;
        for (int h = kWaveHarmonics; h < kComparedHarmonics; ++h) {
            const auto level = static_cast<float>(levels[static_cast<std::size_t>(h)]);
            tail += level * level;
        }
        tail_[static_cast<std::size_t>(c)] = tail;
    }
}

// The set must not be empty: candidate 0 is read at the end even if no block was scanned.
PreciseMatch MatchPrecisely(std::span<const std::int8_t> samples, const PrecisePatchSet& set) {
    constexpr int kLanes = PrecisePatchSet::kLanes;
    const HarmonicSpectrum wave = WaveHarmonics(samples);
    const Levels waveLevels = LoudnessProfile(wave);
    std::array<float, PrecisePatchSet::kWaveHarmonics> target{};
    for (std::size_t h = 0; h < target.size(); ++h) {
        target[h] = static_cast<float>(waveLevels[h]);
    }

    // Every lane sums its own terms in harmonic order: the scores do not
    // depend on how the compiler vectorises the lanes.
    float best = std::numeric_limits<float>::infinity();
    int bestCandidate = 0;
    const int padded = set.paddedSize();
    for (int first = 0; first < padded; first += kLanes) {
        std::array<float, kLanes> score{};
        const float* tails = set.Tails() + first;
        for (int l = 0; l < kLanes; ++l) {
            // Scores start from the precomputed tail, which doesn't depend on the wave, leaving
            // only 16 harmonics to add.
            score[static_cast<std::size_t>(l)] = tails[l];
        }
        for (int h = 0; h < PrecisePatchSet::kWaveHarmonics; ++h) {
            const float* row = set.LevelRow(h) + first;
            const float t = target[static_cast<std::size_t>(h)];
            for (int l = 0; l < kLanes; ++l) {
                const float d = row[l] - t;
                score[static_cast<std::size_t>(l)] += d * d;
            }
        }
        for (int l = 0; l < kLanes; ++l) {
            // Strictly less, with lanes visited in rising order, keeps the lowest candidate on a
            // tie.
            if (score[static_cast<std::size_t>(l)] < best) {
                best = score[static_cast<std::size_t>(l)];
                bestCandidate = first + l;
            }
        }
    }

    PreciseMatch match;
    match.candidate = bestCandidate;
    match.fields = set.Fields(bestCandidate);
    // Computed for the winner alone, from full spectra; it plays no part in the choice.
    match.distance = MeasureDistance(wave, set.Harmonics(bestCandidate));
    return match;
}

std::string BuildPrecisePatchSet(const PreciseSetFiles& files,
                                 std::unique_ptr<PrecisePatchSet>& set, Language language) {
    std::string tableWhy;
    std::string wideWhy;
    BuildPrecisePatchSet(files, set, tableWhy, wideWhy, language);
    return PreciseSetFailure(files.tableFile(), tableWhy, wideWhy);
}

void BuildPrecisePatchSet(const PreciseSetFiles& files, std::unique_ptr<PrecisePatchSet>& set,
                          std::string& tableWhy, std::string& wideWhy, Language language) {
    // Clears the caller's set first, so every failure below leaves it null rather than holding an
    // earlier one.
    set.reset();
    // Copied before the soundness check so that the early return still reports both reasons.
    tableWhy = files.tableWhy();
    wideWhy = files.wideWhy();
    if (!files.sound()) {
        return;
    }
    // Built in a local pointer and moved out only once it is known to hold a candidate.
    auto built = std::make_unique<PrecisePatchSet>(files.table(), files.wide());
    if (built->size() == 0) {
        tableWhy = TableTextsFor(language).tableWithoutCandidates;
        return;
    }
    set = std::move(built);
}

}  // namespace tembrix
