#include "harmonic_distance.h"

#include <algorithm>
#include <cmath>

#include "turn_fraction.h"

namespace tembrix {
namespace {

// cos(m·π/16) for m = 0..8, correctly rounded: every other angle of a
// 32-point transform follows by symmetry, so the spectrum is the same with
// any maths library.
constexpr std::array<double, 9> kQuarterCosines = {
    0x1.0000000000000p+0, 0x1.f6297cff75cb0p-1, 0x1.d906bcf328d46p-1,
    0x1.a9b66290ea1a3p-1, 0x1.6a09e667f3bcdp-1, 0x1.1c73b39ae68c8p-1,
    0x1.87de2a6aea963p-2, 0x1.8f8b83c69a60bp-3, 0.0,
};

// cos(m·2π/32) for any m.
double Cosine32(int m) {
    m &= 31;
    if (m <= 8) {
        return kQuarterCosines[static_cast<std::size_t>(m)];
    }
    if (m <= 16) {
        return -kQuarterCosines[static_cast<std::size_t>(16 - m)];
    }
    return Cosine32(32 - m);
}

double Sine32(int m) {
    return Cosine32(8 - m);
}

constexpr double kFloorDb = -40.0;

double Energy(const HarmonicSpectrum& s) {
    double e = s.energyAbove;
    for (double m : s.magnitude) {
        e += m * m;
    }
    return e;
}

// |X_k| of the wave's N-point transform, N its width; values as small as
// the sums' rounding count as 0, as for a 32-sample wave.
double WaveHarmonic(std::span<const std::int8_t> samples, int k) {
    const auto width = static_cast<std::int64_t>(samples.size());
    double re = 0.0;
    double im = 0.0;
    for (std::int64_t n = 0; n < width; ++n) {
        const double x = samples[static_cast<std::size_t>(n)];
        const TurnCosSin turn = TurnFraction(k * n, width);
        re += x * turn.cos;
        im -= x * turn.sin;
    }
    const double magnitude = std::sqrt(re * re + im * im);
    return magnitude < 1e-9 ? 0.0 : magnitude;
}

double LevelDb(double magnitude, double norm) {
    if (norm <= 0.0 || magnitude <= 0.0) {
        return kFloorDb;
    }
    return std::max(kFloorDb, 20.0 * std::log10(magnitude / norm));
}

}  // namespace

HarmonicSpectrum WaveHarmonics(const std::array<std::int8_t, SccVoice::kSampleCount>& samples) {
    HarmonicSpectrum spectrum;
    for (int k = 1; k <= SccVoice::kSampleCount / 2; ++k) {
        double re = 0.0;
        double im = 0.0;
        for (int n = 0; n < SccVoice::kSampleCount; ++n) {
            const double x = samples[static_cast<std::size_t>(n)];
            re += x * Cosine32(k * n);
            im -= x * Sine32(k * n);
        }
        // Whole-number samples leave nothing this small but the sums' rounding:
        // a flat wave, whatever its level, has no harmonics at all.
        const double magnitude = std::sqrt(re * re + im * im);
        spectrum.magnitude[static_cast<std::size_t>(k - 1)] = magnitude < 1e-9 ? 0.0 : magnitude;
    }
    return spectrum;
}

HarmonicSpectrum WaveHarmonics(std::span<const std::int8_t> samples) {
    if (samples.size() == SccVoice::kSampleCount) {
        std::array<std::int8_t, SccVoice::kSampleCount> fixed{};
        std::copy(samples.begin(), samples.end(), fixed.begin());
        return WaveHarmonics(fixed);
    }
    HarmonicSpectrum spectrum;
    const int width = static_cast<int>(samples.size());
    const int highest = std::min(kMatchedHarmonics, width / 2);
    for (int k = 1; k <= highest; ++k) {
        spectrum.magnitude[static_cast<std::size_t>(k - 1)] = WaveHarmonic(samples, k);
    }
    return spectrum;
}

double EnergyAboveMatchedHarmonics(std::span<const std::int8_t> samples) {
    const int width = static_cast<int>(samples.size());
    if (width / 2 <= kMatchedHarmonics) {
        return 0.0;
    }
    double matched = 0.0;
    double above = 0.0;
    for (int k = 1; 2 * k <= width; ++k) {
        const double m = WaveHarmonic(samples, k);
        // Harmonic k stands for bins k and N − k of the transform, but the
        // one at half the sample rate (k = N/2) is a single bin.
        const double energy = (2 * k == width ? 1.0 : 2.0) * m * m;
        (k <= kMatchedHarmonics ? matched : above) += energy;
    }
    const double total = matched + above;
    return total > 0.0 ? above / total : 0.0;
}

HarmonicSpectrum RecordHarmonics(std::span<const std::uint16_t> record, bool halfFrequency) {
    HarmonicSpectrum spectrum;
    const std::size_t step = halfFrequency ? 1 : 2;
    for (std::size_t h = 1; h * step < record.size(); ++h) {
        const double m = record[h * step];
        if (h <= HarmonicSpectrum::kHarmonics) {
            spectrum.magnitude[h - 1] = m;
        } else {
            spectrum.energyAbove += m * m;
        }
    }
    return spectrum;
}

SpectralDistance MeasureDistance(const HarmonicSpectrum& wave, const HarmonicSpectrum& voice) {
    const double waveNorm = std::sqrt(Energy(wave));
    const double voiceNorm = std::sqrt(Energy(voice));
    double dot = 0.0;
    for (std::size_t h = 0; h < HarmonicSpectrum::kHarmonics; ++h) {
        dot += wave.magnitude[h] * voice.magnitude[h];
    }
    SpectralDistance distance;
    distance.logSpectralDb =
        LogSpectralDistance(NormalisedLevelsDb(wave), NormalisedLevelsDb(voice));
    const double similarity =
        waveNorm > 0.0 && voiceNorm > 0.0 ? dot / (waveNorm * voiceNorm) : 0.0;
    distance.cosine = 100.0 * (1.0 - similarity);
    return distance;
}

LevelsDb NormalisedLevelsDb(const HarmonicSpectrum& s) {
    const double norm = std::sqrt(Energy(s));
    LevelsDb levels{};
    for (std::size_t h = 0; h < levels.size(); ++h) {
        levels[h] = LevelDb(s.magnitude[h], norm);
    }
    return levels;
}

double LogSpectralDistance(const LevelsDb& a, const LevelsDb& b) {
    double squares = 0.0;
    for (std::size_t h = 0; h < a.size(); ++h) {
        const double d = a[h] - b[h];
        squares += d * d;
    }
    return std::sqrt(squares / HarmonicSpectrum::kHarmonics);
}

}  // namespace tembrix
