#include "voice_analysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "opll_voice.h"

namespace tembrix::report {
namespace {

// Points closer than this to the line through their neighbours are dropped.
constexpr double kLevelTolerance = 0.005;
// A4, as a music driver keys it: F-number 290 in block 4.
constexpr int kEnvelopeFNumber = 290;
constexpr int kEnvelopeBlock = 4;

// Keeps the first and last points and every point that a straight line from
// the last kept one to a later one would miss by more than the tolerance.
std::vector<LevelPoint> Simplify(const std::vector<LevelPoint>& points) {
    std::vector<LevelPoint> kept;
    if (points.empty()) {
        return kept;
    }
    kept.push_back(points.front());
    std::size_t anchor = 0;
    for (std::size_t end = 2; end < points.size(); ++end) {
        const LevelPoint& a = points[anchor];
        const LevelPoint& b = points[end];
        bool fits = true;
        for (std::size_t k = anchor + 1; k < end && fits; ++k) {
            const double t = static_cast<double>(points[k].sample - a.sample) /
                             static_cast<double>(b.sample - a.sample);
            fits = std::abs(a.level + t * (b.level - a.level) - points[k].level) <= kLevelTolerance;
        }
        if (!fits) {
            anchor = end - 1;
            kept.push_back(points[anchor]);
        }
    }
    if (points.size() > 1) {
        kept.push_back(points.back());
    }
    return kept;
}

}  // namespace

std::vector<LevelPoint> LevelOverTime(const fmchip::FmVoice& fields) {
    // The converter's voices keep one timbre while they sound (the modulator's
    // envelope holds), so the note is the held note's waveform at a level: the
    // ratio, frame by frame, of the played note to the same note never
    // released. Both come from a fresh chip, so they agree sample for sample
    // until the key-off.
    fmchip::NotePlay play;
    play.patch = fields.ToPatchBytes();
    play.fnumber = kEnvelopeFNumber;
    play.block = kEnvelopeBlock;
    play.heldSamples = kEnvelopeHeldSamples;
    play.releasedSamples = kEnvelopeReleasedSamples;
    const std::vector<std::int16_t> played = fmchip::RenderNote(play);
    play.heldSamples += play.releasedSamples;
    play.releasedSamples = 0;
    const std::vector<std::int16_t> held = fmchip::RenderNote(play);

    std::vector<LevelPoint> points;
    const int total = static_cast<int>(std::min(played.size(), held.size()));
    points.push_back({0, 1.0});
    double level = 1.0;
    for (int begin = 0; begin < total; begin += kEnvelopeFrameSamples) {
        const int end = std::min(total, begin + kEnvelopeFrameSamples);
        // The DAC level less the one step that a silent channel sends (a
        // steady +1), so that silence has no energy.
        const auto energy = [&](const std::vector<std::int16_t>& x) {
            double sum = 0.0;
            for (int n = begin; n < end; ++n) {
                const int d = x[static_cast<std::size_t>(n)];
                const double m = d > 0 ? d - 1 : d + 1;
                sum += m * m;
            }
            return sum;
        };
        const double p = energy(played);
        const double h = energy(held);
        // A silent stretch of the held note says nothing: the level stays.
        if (h > 0.0) {
            level = std::min(1.0, std::sqrt(p / h));
        }
        points.push_back({end, level});
    }
    return Simplify(points);
}

std::vector<LevelPoint> ConvertedVoiceLevel() {
    // The quietest modulator leaves the carrier's sine nearly alone.
    fmchip::FmVoice sine = fmchip::HeldVoice();
    sine.totalLevel = 63;
    return LevelOverTime(sine);
}

WaveFit FitOverWave(std::span<const std::int8_t> samples, const fmchip::DacWindow& window,
                    int period) {
    const int steps = static_cast<int>(samples.size());
    // The first window sample under step j of the wave: for a width that
    // divides the period (32 among them), every step covers the same run.
    const auto stepStart = [&](int j) {
        return static_cast<std::size_t>(static_cast<std::int64_t>(j) * period / steps);
    };

    double waveMean = 0.0;
    for (std::int8_t s : samples) {
        waveMean += s;
    }
    waveMean /= steps;
    double fmMean = 0.0;
    double fmSquares = 0.0;
    for (int n = 0; n < period; ++n) {
        fmMean += window[static_cast<std::size_t>(n)];
    }
    fmMean /= period;
    for (int n = 0; n < period; ++n) {
        const double d = window[static_cast<std::size_t>(n)] - fmMean;
        fmSquares += d * d;
    }

    // The wave is constant over each run of window samples, so the
    // correlation at a shift needs only each run's sum: prefix sums over two
    // periods give every run at every shift.
    std::vector<double> prefix(static_cast<std::size_t>(2 * period) + 1, 0.0);
    for (int n = 0; n < 2 * period; ++n) {
        prefix[static_cast<std::size_t>(n) + 1] =
            prefix[static_cast<std::size_t>(n)] + window[static_cast<std::size_t>(n % period)];
    }
    // Polarity is not heard, so an inverted waveform may be shown instead when
    // it fits clearly better; a symmetric one (a sine) stays upright.
    constexpr double kInvertedMargin = 1.05;
    int upright = 0;
    int inverted = 0;
    std::vector<double> correlation(static_cast<std::size_t>(period), 0.0);
    for (int shift = 0; shift < period; ++shift) {
        double c = 0.0;
        for (int j = 0; j < steps; ++j) {
            const std::size_t begin = static_cast<std::size_t>(shift) + stepStart(j);
            const std::size_t end = static_cast<std::size_t>(shift) + stepStart(j + 1);
            const double runSum = prefix[end] - prefix[begin];
            c += (samples[static_cast<std::size_t>(j)] - waveMean) * runSum;
        }
        correlation[static_cast<std::size_t>(shift)] = c;
        if (c > correlation[static_cast<std::size_t>(upright)]) {
            upright = shift;
        }
        if (c < correlation[static_cast<std::size_t>(inverted)]) {
            inverted = shift;
        }
    }
    const double up = correlation[static_cast<std::size_t>(upright)];
    const double down = correlation[static_cast<std::size_t>(inverted)];
    const int bestShift = -down > kInvertedMargin * up ? inverted : upright;
    const double bestCorrelation = correlation[static_cast<std::size_t>(bestShift)];

    WaveFit fit;
    fit.shift = bestShift;
    // The wave's mean drops out of the correlation, so it is the fitted
    // line's least-squares gain against the centred waveform.
    fit.gain = fmSquares > 0.0 ? bestCorrelation / fmSquares : 0.0;
    fit.offset = waveMean - fit.gain * fmMean;
    return fit;
}

VoiceAnalysis AnalyseVoice(const ConvertedVoice& voice) {
    VoiceAnalysis a;
    a.window = fmchip::RenderWindow(fmchip::PatchForVoice(voice.fields));
    a.bins = fmchip::SpectrumBins(a.window);
    a.period = voice.halfFrequency ? fmchip::kWindowSamples : fmchip::kWindowSamples / 2;
    a.wave = WaveHarmonics(voice.Steps());
    a.voice = RecordHarmonics(a.bins, voice.halfFrequency);
    a.distance = MeasureDistance(a.wave, a.voice);
    a.waveDb = NormalisedLevelsDb(a.wave);
    a.voiceDb = NormalisedLevelsDb(a.voice);
    a.fit = FitOverWave(voice.Steps(), a.window, a.period);
    a.energyAbove = EnergyAboveMatchedHarmonics(voice.Steps());
    return a;
}

}  // namespace tembrix::report
