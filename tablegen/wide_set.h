#pragma once

#include <array>

#include "opll_channel.h"
#include "patch_render.h"
#include "record_voice.h"
#include "wide_patch_file.h"

// fm_wide1.dat: the patches precise matching adds to fm_table1.dat, rendered
// on the chip model exactly like the table's records.
namespace tembrix::tablegen {

inline constexpr char kDefaultWideSetFile[] = "fm_wide1.dat";

// Chosen on waves made like musicians' (the first half of the musicians' wave
// set, and our own set so that it is not made worse): among every modulator
// and carrier multiple with either carrier waveform, one family at a time,
// each time the one that lowered log-spectral/4.5 + cosine/4.3 most
// (tembrix_family_search; docs/precise.md has the numbers). Earlier families
// win ties. Carrier MT 2 over modulator MT 1 is the half-frequency patch an
// octave up; 2 over 2 and 4 over 2 serve waves that repeat twice in 32 samples.
inline constexpr std::array<WideFamily, 14> kWideFamilies = {{
    {2, 2, false},
    {1, 2, false},
    {1, 6, false},
    {1, 5, false},
    {1, 8, true},
    {1, 1, true},
    {1, 7, false},
    {4, 2, false},
    {2, 8, false},
    {2, 1, true},
    {1, 4, false},
    {1, 2, true},
    {4, 3, false},
    {3, 4, false},
}};

inline constexpr int kWideRecordCount =
    static_cast<int>(kWideFamilies.size()) * kWideRecordsPerFamily;

// One rendered record and whether it may be chosen: only when the window
// repeats with the note's period and a window 4096 samples later is the same,
// so that what is measured is what plays. Strong feedback (FB 6-7) on a loud
// modulator can keep the loop chaotic; such records are excluded.
struct WideRecord {
    RecordBins bins{};
    bool usable = false;
};
WideRecord RenderWideRecord(const WideFamily& family, int record);

// All families' records; record i of the set is family i / 1024, record i % 1024.
WidePatchSet BuildWideSet();

}  // namespace tembrix::tablegen
