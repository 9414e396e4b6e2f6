#include "record_voice.h"

namespace tembrix {

fmchip::FmVoice VoiceForRecord(FmPatchIndex index) {
    fmchip::FmVoice voice = fmchip::HeldVoice();
    voice.totalLevel = PatchTotalLevel(index);
    voice.feedback = PatchFeedback(index);
    voice.modulator.multiple = PatchMultiple(index);
    voice.modulator.halfSine = PatchHalfSine(index);
    return voice;
}

fmchip::FmVoice VoiceForWideRecord(const WideFamily& family, int record) {
    fmchip::FmVoice voice = fmchip::HeldVoice();
    voice.totalLevel = WideTotalLevel(record);
    voice.feedback = WideFeedback(record);
    voice.modulator.multiple = family.modulatorMultiple;
    voice.modulator.halfSine = WideModulatorHalfSine(record);
    voice.carrier.multiple = family.carrierMultiple;
    voice.carrier.halfSine = family.carrierHalfSine ? 1 : 0;
    return voice;
}

fmchip::DacWindow RenderRecordWindow(FmPatchIndex index) {
    return fmchip::RenderWindow(fmchip::PatchForVoice(VoiceForRecord(index)));
}

RecordBins RenderRecord(FmPatchIndex index, int binStep) {
    return fmchip::SpectrumBins(RenderRecordWindow(index), binStep);
}

}  // namespace tembrix
