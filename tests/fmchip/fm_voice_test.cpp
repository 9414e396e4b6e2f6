// The voice text's fields of the table's patches.
#include <gtest/gtest.h>

#include "fm_patch_index.h"
#include "fm_voice.h"
#include "record_voice.h"

namespace tembrix {
namespace {

TEST(VoiceForRecord, TakesEachFieldFromTheIndex) {
    const fmchip::FmVoice f = VoiceForRecord(MakePatchIndex(5, 42, 6, 1));
    EXPECT_EQ(f.modulator.multiple, 5);
    EXPECT_EQ(f.totalLevel, 42);
    EXPECT_EQ(f.feedback, 6);
    EXPECT_EQ(f.modulator.halfSine, 1);
    EXPECT_EQ(f.carrier.multiple, 1);
    EXPECT_EQ(f.carrier.halfSine, 0);
}

}  // namespace
}  // namespace tembrix
