#include "voice_analysis.h"

#include <vector>

namespace tembrix::report {

fmchip::ChannelPatch PatchForVoice(const FmVoiceFields& fields) {
    fmchip::ChannelPatch patch;
    patch.modulator.multipleCode = fields.modulatorMultiple;
    patch.modulator.halfSine = fields.modulatorHalfSine;
    patch.carrier.multipleCode = fields.carrierMultiple;
    patch.carrier.halfSine = fields.carrierHalfSine;
    patch.totalLevel = fields.totalLevel;
    patch.feedback = fields.feedback;
    patch.volume = 0;
    patch.fnumber = fmchip::kNoteFNumber;
    patch.block = fmchip::kNoteBlock;
    return patch;
}

WaveFit FitOverWave(const std::array<std::int8_t, SccVoice::kSampleCount>& samples,
                    const fmchip::DacWindow& window, int period) {
    constexpr int kSteps = SccVoice::kSampleCount;
    const int run = period / kSteps;  // window samples under one step of the wave

    double waveMean = 0.0;
    for (std::int8_t s : samples) {
        waveMean += s;
    }
    waveMean /= kSteps;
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
        for (int j = 0; j < kSteps; ++j) {
            const std::size_t begin = static_cast<std::size_t>(shift) +
                                      static_cast<std::size_t>(j) * static_cast<std::size_t>(run);
            const double runSum = prefix[begin + static_cast<std::size_t>(run)] - prefix[begin];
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
    a.window = fmchip::RenderWindow(PatchForVoice(voice.fields));
    a.bins = fmchip::SpectrumBins(a.window);
    a.period = voice.halfFrequency ? fmchip::kWindowSamples : fmchip::kWindowSamples / 2;
    a.wave = WaveHarmonics(voice.samples);
    a.voice = RecordHarmonics(a.bins, voice.halfFrequency);
    a.distance = MeasureDistance(a.wave, a.voice);
    a.waveDb = NormalisedLevelsDb(a.wave);
    a.voiceDb = NormalisedLevelsDb(a.voice);
    a.fit = FitOverWave(voice.samples, a.window, a.period);
    return a;
}

}  // namespace tembrix::report
