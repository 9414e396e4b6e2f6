#pragma once

#include <cstdint>

namespace tembrix {

// One FM patch of the table, and the number of its record:
//
//   bit  13 | 12 11 10 | 9 8 7 6 5 4 | 3 2 1 0
//        DT |    FB    |      TL     |   MT
//
// MT, TL and DT belong to the modulator; FB is the channel's feedback.
// The carrier is the same for every patch.
using FmPatchIndex = std::uint16_t;

inline constexpr int kPatchCount = 16384;

constexpr int PatchMultiple(FmPatchIndex i) {
    return i & 0xF;
}
constexpr int PatchTotalLevel(FmPatchIndex i) {
    return (i >> 4) & 0x3F;
}
constexpr int PatchFeedback(FmPatchIndex i) {
    return (i >> 10) & 0x7;
}
constexpr int PatchHalfSine(FmPatchIndex i) {
    return (i >> 13) & 0x1;
}

constexpr FmPatchIndex MakePatchIndex(int mt, int tl, int fb, int dt) {
    return static_cast<FmPatchIndex>(mt | (tl << 4) | (fb << 10) | (dt << 13));
}

}  // namespace tembrix
