#pragma once

#include <array>

#include "opll_channel.h"
#include "patch_render.h"
#include "wide_patch_file.h"

// fm_wide1.dat: the patches precise matching adds to fm_table1.dat, rendered
// on the chip model exactly like the table's records.
namespace tembrix::tablegen {

inline constexpr char kDefaultWideSetFile[] = "fm_wide1.dat";

// Chosen by measuring the closest patch for a set of typical and untypical
// wavetable voices, one family at a time, each time the one that helped most.
// Carrier MT 2 over modulator MT 1 is the half-frequency patch an octave up.
inline constexpr std::array<WideFamily, 10> kWideFamilies = {{
    {1, 2, false},
    {1, 8, false},
    {1, 1, true},
    {1, 6, false},
    {1, 7, false},
    {4, 2, false},
    {4, 1, true},
    {1, 2, true},
    {2, 8, false},
    {2, 1, true},
}};

inline constexpr int kWideRecordCount =
    static_cast<int>(kWideFamilies.size()) * kWideRecordsPerFamily;

fmchip::ChannelPatch PatchForWideRecord(const WideFamily& family, int record);

// One rendered record and whether it may be chosen: only when the window
// repeats with the note's period and a window 4096 samples later is the same,
// so that what is measured is what plays. Strong feedback (FB 6-7) on a loud
// modulator can keep the loop chaotic; such records are excluded.
struct WideRecord {
    fmchip::RecordBins bins{};
    bool usable = false;
};
WideRecord RenderWideRecord(const WideFamily& family, int record);

// All families' records; record i of the set is family i / 1024, record i % 1024.
WidePatchSet BuildWideSet();

}  // namespace tembrix::tablegen
