#include "voice_analysis.h"

#include <cmath>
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
    patch.fnumber = tablegen::kNoteFNumber;
    patch.block = tablegen::kNoteBlock;
    return patch;
}

WaveFit FitOverWave(const std::array<std::int8_t, SccVoice::kSampleCount>& samples,
                    const tablegen::DacWindow& window, int period) {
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
    int bestShift = 0;
    double bestCorrelation = 0.0;
    for (int shift = 0; shift < period; ++shift) {
        double correlation = 0.0;
        for (int j = 0; j < kSteps; ++j) {
            const auto begin = static_cast<std::size_t>(shift + j * run);
            const double runSum = prefix[begin + static_cast<std::size_t>(run)] - prefix[begin];
            correlation += (samples[static_cast<std::size_t>(j)] - waveMean) * runSum;
        }
        // Polarity is not heard: an inverted waveform that fits better is shown inverted.
        if (std::abs(correlation) > std::abs(bestCorrelation)) {
            bestCorrelation = correlation;
            bestShift = shift;
        }
    }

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
    a.window = tablegen::RenderWindow(PatchForVoice(voice.fields));
    a.bins = tablegen::SpectrumBins(a.window);
    a.period = voice.halfFrequency ? tablegen::kWindowSamples : tablegen::kWindowSamples / 2;
    a.wave = WaveHarmonics(voice.samples);
    a.voice = RecordHarmonics(a.bins, voice.halfFrequency);
    a.distance = MeasureDistance(a.wave, a.voice);
    a.waveDb = NormalisedLevelsDb(a.wave);
    a.voiceDb = NormalisedLevelsDb(a.voice);
    a.fit = FitOverWave(voice.samples, a.window, a.period);
    return a;
}

}  // namespace tembrix::report
