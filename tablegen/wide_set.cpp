#include "wide_set.h"
#include "record_voice.h"

namespace tembrix::tablegen {
namespace {

// A period of the note: every family's multiples are whole numbers.
constexpr int kNotePeriod = fmchip::kWindowSamples / 2;

fmchip::DacWindow NextWindow(fmchip::Channel& channel) {
    fmchip::DacWindow levels{};
    for (int& level : levels) {
        level = fmchip::DacLevel(channel.Step().carrier);
    }
    return levels;
}

}  // namespace

WideRecord RenderWideRecord(const WideFamily& family, int record) {
    fmchip::Channel channel(fmchip::PatchForVoice(VoiceForWideRecord(family, record)));
    for (int n = 0; n < fmchip::kSettleSamples; ++n) {
        channel.Step();
    }
    const fmchip::DacWindow window = NextWindow(channel);
    // Skip ahead to the same point of the note's period, 4096 samples on.
    for (int n = 0; n < fmchip::kSettleSamples - fmchip::kWindowSamples; ++n) {
        channel.Step();
    }
    const fmchip::DacWindow later = NextWindow(channel);

    WideRecord result;
    result.bins = fmchip::SpectrumBins(window);
    result.usable = window == later;
    for (int n = 0; n < kNotePeriod && result.usable; ++n) {
        result.usable = window[n] == window[n + kNotePeriod];
    }
    return result;
}

WidePatchSet BuildWideSet() {
    WidePatchSet set;
    set.families.assign(kWideFamilies.begin(), kWideFamilies.end());
    set.excluded.reserve(static_cast<std::size_t>(kWideRecordCount));
    set.bins.reserve(static_cast<std::size_t>(kWideRecordCount) * kWideBins);
    for (const WideFamily& family : kWideFamilies) {
        for (int r = 0; r < kWideRecordsPerFamily; ++r) {
            const WideRecord rendered = RenderWideRecord(family, r);
            set.excluded.push_back(rendered.usable ? 0 : 1);
            set.bins.insert(set.bins.end(), rendered.bins.begin(), rendered.bins.end());
        }
    }
    return set;
}

}  // namespace tembrix::tablegen
