#include "conversion_record.h"

namespace tembrix {

FmVoiceFields FmVoiceFields::FromIndex(FmPatchIndex index) {
    FmVoiceFields f;
    f.totalLevel = PatchTotalLevel(index);
    f.feedback = PatchFeedback(index);
    f.modulatorMultiple = PatchMultiple(index);
    f.modulatorHalfSine = PatchHalfSine(index) != 0;
    return f;
}

}  // namespace tembrix
