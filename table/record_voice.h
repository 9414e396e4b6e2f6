#pragma once

#include "fm_patch_index.h"
#include "fm_table.h"
#include "fm_voice.h"
#include "patch_render.h"
#include "wide_patch_file.h"

// The voices the tables' records stand for, and a record rendered as the
// table generator renders it.
namespace tembrix {

static_assert(kBinsPerRecord == fmchip::kWindowBins, "a record holds one rendered window's bins");

using RecordBins = fmchip::WindowBins;

// The patch of a record of fm_table1.dat: the modulator's MT, TL and DT and
// FB from the index, the carrier at MT 1 with the full sine; fmchip::HeldVoice()'s
// envelope.
fmchip::FmVoice VoiceForRecord(FmPatchIndex index);

// The patch of record r of a family of fm_wide1.dat, in the same envelope.
fmchip::FmVoice VoiceForWideRecord(const WideFamily& family, int record);

// The DAC levels of the record's window.
fmchip::DacWindow RenderRecordWindow(FmPatchIndex index);

// RenderRecordWindow then fmchip::SpectrumBins (every bin, or with binStep 2
// only the even ones).
RecordBins RenderRecord(FmPatchIndex index, int binStep = 1);

}  // namespace tembrix
