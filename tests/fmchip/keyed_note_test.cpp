// A note played one sample at a time: the same samples as the render, a
// voice written anew while it sounds, and the end of its release.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "keyed_note.h"
#include "opll_operator.h"
#include "opll_voice.h"

namespace tembrix::fmchip {
namespace {

// A held voice with a slow decay: modulator MT 1 TL 20 FB 3, carrier MT 1;
// every field the cases below change sits in one byte.
constexpr PatchBytes kVoice = {0x21, 0x21, 0x14, 0x03, 0xF2, 0xF4, 0x24, 0x14};

std::vector<int> Play(KeyedNote& note, int samples) {
    std::vector<int> out;
    for (int i = 0; i < samples; ++i) {
        out.push_back(note.Next());
    }
    return out;
}

std::vector<int> Rendered(const PatchBytes& bytes, int volume, int held, int released) {
    NotePlay play;
    play.patch = bytes;
    play.volume = volume;
    play.fnumber = 345;
    play.block = 3;
    play.heldSamples = held;
    play.releasedSamples = released;
    const std::vector<std::int16_t> levels = RenderNote(play);
    return {levels.begin(), levels.end()};
}

TEST(KeyedNote, PlaysTheRendersSamplesThroughKeyOff) {
    for (const int number : {0, 3, 12}) {
        const PatchBytes bytes = number == 0 ? kVoice : BuiltinPatch(number);
        KeyedNote note(bytes, 345, 3, 2, false);
        std::vector<int> played = Play(note, 3000);
        note.SetKey(false);
        const std::vector<int> released = Play(note, 2000);
        played.insert(played.end(), released.begin(), released.end());
        EXPECT_EQ(played, Rendered(bytes, 2, 3000, 2000)) << "built-in " << number;
    }
}

// A write that changes neither the envelopes nor the phases: from the write
// on (a few samples later where the feedback still remembers the old
// modulator's output), the note plays as one keyed with the new voice.
struct PatchChange {
    const char* what;
    std::size_t byte;
    std::uint8_t value;
    int volume;
    int settle;  // samples after the write that may still differ
};

class KeyedNotePatch : public ::testing::TestWithParam<PatchChange> {};

TEST_P(KeyedNotePatch, PlaysTheNewVoiceFromTheWriteOn) {
    const PatchChange& c = GetParam();
    PatchBytes changed = kVoice;
    changed[c.byte] = c.value;
    ASSERT_NE(changed, kVoice);
    constexpr int kBefore = 1500;
    constexpr int kAfter = 3000;
    KeyedNote note(kVoice, 345, 3, c.volume, false);
    const std::vector<int> before = Play(note, kBefore);
    note.SetPatch(changed);
    const std::vector<int> after = Play(note, kAfter);

    const std::vector<int> old = Rendered(kVoice, c.volume, kBefore + kAfter, 0);
    const std::vector<int> fresh = Rendered(changed, c.volume, kBefore + kAfter, 0);
    EXPECT_EQ(before, std::vector<int>(old.begin(), old.begin() + kBefore));
    EXPECT_EQ(std::vector<int>(after.begin() + c.settle, after.end()),
              std::vector<int>(fresh.begin() + kBefore + c.settle, fresh.end()));
    EXPECT_NE(after, std::vector<int>(old.begin() + kBefore, old.end()));
}

INSTANTIATE_TEST_SUITE_P(Writes, KeyedNotePatch,
                         ::testing::Values(PatchChange{"modulator TL 40", 2, 0x28, 0, 16},
                                           PatchChange{"modulator TL 0 at volume 6", 2, 0x00, 6,
                                                       16},
                                           PatchChange{"modulator KSL 3", 2, 0xD4, 0, 16},
                                           PatchChange{"carrier KSL 2 at volume 4", 3, 0x83, 4, 0},
                                           PatchChange{"feedback 5", 3, 0x05, 0, 16},
                                           PatchChange{"half-sine carrier", 3, 0x13, 0, 0},
                                           PatchChange{"half-sine modulator", 3, 0x0B, 0, 16}),
                         [](const ::testing::TestParamInfo<PatchChange>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

TEST(KeyedNote, AChangedMultipleRetunesTheHeldNote) {
    // Both operators from MT 1 to MT 2: the note an octave up, at once. At
    // F-number 256, block 3 the wave repeats every 256 samples at MT 1, every
    // 128 at MT 2 (SL 0: the levels hold from the attack on).
    PatchBytes plain = kVoice;
    plain[6] = 0x04;
    plain[7] = 0x04;
    PatchBytes octave = plain;
    octave[0] = 0x22;
    octave[1] = 0x22;
    KeyedNote note(plain, 256, 3, 0, false);
    Play(note, 2000);
    note.SetPatch(octave);
    Play(note, 4);
    const std::vector<int> after = Play(note, 512);
    for (std::size_t i = 0; i + 128 < after.size(); ++i) {
        EXPECT_EQ(after[i], after[i + 128]) << i;
    }
    EXPECT_NE(after[0], after[64]);
}

TEST(KeyedNote, FinishesOnlyWhenReleasedToSilence) {
    KeyedNote note(kVoice, 345, 3, 0, false);
    Play(note, 4000);
    EXPECT_FALSE(note.Finished());
    note.SetKey(false);
    int samples = 0;
    while (!note.Finished() && samples < 5 * 49716) {
        note.Next();
        ++samples;
    }
    ASSERT_TRUE(note.Finished());
    // Carrier RR 4 takes a while; from then on the DAC stays at its level
    // for silence.
    EXPECT_GT(samples, 100);
    for (int level : Play(note, 20000)) {
        ASSERT_EQ(level, DacLevel(0));
    }
}

}  // namespace
}  // namespace tembrix::fmchip
