#include "builtin_matcher.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "builtin_harmonics.h"
#include "opll_tables.h"
#include "precise_matcher.h"
#include "side_by_side.h"

namespace tembrix {
namespace {

// The operators' phase runs over 2^19 steps a cycle; a ×1 operator steps by
// F-number · 2^block, so twice that is the doubled multiples' unit.
constexpr double kDoubledPhaseCycle = 1048576.0;
// Whole periods in a frame: harmonics then lie 8 frame bins apart, where the
// Hann window's leakage is below -60 dB.
constexpr int kPeriodsPerFrame = 8;
// Harmonics measured: those a table record holds.
constexpr int kMeasuredHarmonics = PrecisePatchSet::kRecordHarmonics;

}  // namespace

std::vector<std::int16_t> RenderBuiltinNote(int number, const BuiltinPitch& pitch,
                                            int releasedSamples) {
    fmchip::NotePlay play;
    play.instrument = number;
    play.patch = fmchip::BuiltinPatch(number);
    play.fnumber = pitch.fnumber;
    play.block = pitch.block;
    play.heldSamples = kBuiltinHeldSamples;
    play.releasedSamples = releasedSamples;
    return fmchip::RenderNote(play);
}

double RepeatPeriodSamples(const fmchip::PatchBytes& patch, int fnumber, int block) {
    const int modulator = fmchip::kDoubledMultiple[patch[0] & 0xF];
    const int carrier = fmchip::kDoubledMultiple[patch[1] & 0xF];
    const int common = std::gcd(modulator, carrier);
    const double step = static_cast<double>(fnumber) * std::exp2(block) * common;
    return step > 0.0 ? kDoubledPhaseCycle / step : 0.0;
}

HarmonicSpectrum HeldNoteHarmonics(std::span<const std::int16_t> levels, double period) {
    HarmonicSpectrum spectrum;
    const auto total = static_cast<int>(levels.size());
    if (period <= 0.0 || total == 0) {
        return spectrum;
    }
    const int length =
        std::min(total, std::max(2, static_cast<int>(std::lround(kPeriodsPerFrame * period))));
    const int hop = std::max(1, length / 2);
    const int harmonics =
        std::min(kMeasuredHarmonics, static_cast<int>(std::ceil(period / 2.0)) - 1);

    std::vector<double> window(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        window[static_cast<std::size_t>(n)] =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / length);
    }
    std::vector<double> coefficient(static_cast<std::size_t>(std::max(0, harmonics)));
    for (int k = 1; k <= harmonics; ++k) {
        coefficient[static_cast<std::size_t>(k - 1)] =
            2.0 * std::cos(2.0 * std::numbers::pi * k / period);
    }

    std::vector<double> power(coefficient.size(), 0.0);
    std::vector<double> frame(static_cast<std::size_t>(length));
    std::vector<double> s1(coefficient.size());
    std::vector<double> s2(coefficient.size());
    int frames = 0;
    for (int start = 0; start + length <= total; start += hop) {
        for (int n = 0; n < length; ++n) {
            // A silent channel's DAC sends a steady +1 (and -1 for -0): one
            // step less in magnitude is the sound.
            const int d = levels[static_cast<std::size_t>(start) + static_cast<std::size_t>(n)];
            const int sound = d > 0 ? d - 1 : d + 1;
            frame[static_cast<std::size_t>(n)] = sound * window[static_cast<std::size_t>(n)];
        }
        // Goertzel's recurrence per harmonic gives |X(k/period)|² of the
        // frame. The harmonics step side by side, sample by sample: each
        // one's steps wait on its previous step, the harmonics on nothing.
        std::fill(s1.begin(), s1.end(), 0.0);
        std::fill(s2.begin(), s2.end(), 0.0);
        for (const double x : frame) {
            for (std::size_t k = 0; k < coefficient.size(); ++k) {
                const double s0 = x + coefficient[k] * s1[k] - s2[k];
                s2[k] = s1[k];
                s1[k] = s0;
            }
        }
        for (std::size_t k = 0; k < coefficient.size(); ++k) {
            const double c = coefficient[k];
            power[k] += std::max(0.0, s1[k] * s1[k] + s2[k] * s2[k] - c * s1[k] * s2[k]);
        }
        ++frames;
    }
    for (std::size_t k = 0; k < power.size(); ++k) {
        const double mean = power[k] / frames;
        if (k < spectrum.magnitude.size()) {
            spectrum.magnitude[k] = std::sqrt(mean);
        } else {
            spectrum.energyAbove += mean;
        }
    }
    return spectrum;
}

BuiltinSpectra MeasureBuiltinSpectra(const BuiltinPitch& pitch) {
    BuiltinSpectra spectra{};
    // Each note is independent: two renders at once where the build has threads.
    const int workers = std::min(ConcurrentTasks(), fmchip::kBuiltinCount);
    RunSideBySide(workers, [&](int first) {
        for (int number = first + 1; number <= fmchip::kBuiltinCount; number += workers) {
            spectra[static_cast<std::size_t>(number - 1)] = HeldNoteHarmonics(
                RenderBuiltinNote(number, pitch, 0),
                RepeatPeriodSamples(fmchip::BuiltinPatch(number), pitch.fnumber, pitch.block));
        }
    });
    return spectra;
}

bool IsStoredBuiltinPitch(const BuiltinPitch& pitch) {
    return pitch.fnumber == builtin_harmonics::kFNumber && pitch.block == builtin_harmonics::kBlock;
}

const BuiltinSpectra& StoredBuiltinSpectra() {
    return builtin_harmonics::kSpectra;
}

BuiltinTimbres::BuiltinTimbres(const BuiltinPitch& pitch)
    : BuiltinTimbres(pitch, IsStoredBuiltinPitch(pitch) ? StoredBuiltinSpectra()
                                                        : MeasureBuiltinSpectra(pitch)) {}

BuiltinTimbres::BuiltinTimbres(const BuiltinPitch& pitch, const BuiltinSpectra& spectra)
    : pitch_(pitch), spectra_(spectra) {
    for (std::size_t i = 0; i < spectra_.size(); ++i) {
        levels_[i] = NormalisedLevelsDb(spectra_[i]);
    }
}

std::array<BuiltinChoice, kListedBuiltins> BuiltinTimbres::Closest(
    std::span<const std::int8_t> samples) const {
    const LevelsDb waveLevels = NormalisedLevelsDb(WaveHarmonics(samples));
    // Ranked by the figure each choice shows, so a listing never puts a
    // farther built-in before a closer one.
    std::array<std::pair<double, int>, fmchip::kBuiltinCount> scores{};
    for (int number = 1; number <= fmchip::kBuiltinCount; ++number) {
        scores[static_cast<std::size_t>(number - 1)] = {
            LogSpectralDistance(waveLevels, levels_[static_cast<std::size_t>(number - 1)]), number};
    }
    // Pairs order by distance, then by number: the lower instrument wins a tie.
    std::partial_sort(scores.begin(), scores.begin() + kListedBuiltins, scores.end());
    std::array<BuiltinChoice, kListedBuiltins> closest{};
    for (std::size_t r = 0; r < closest.size(); ++r) {
        closest[r] = {scores[r].second, scores[r].first};
    }
    return closest;
}

}  // namespace tembrix
