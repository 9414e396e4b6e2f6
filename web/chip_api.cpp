/*
 * Runs single notes of the chip model for a caller that holds them by pointer. A note is created
 * keyed on, adds its levels into a shared mix block by block, may change voice or be keyed off
 * between blocks, and stays allocated until it is freed.
 */
#include "chip_api.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "keyed_note.h"
#include "opll_chip.h"
#include "opll_operator.h"
#include "opll_voice.h"

struct TembrixChipNote {
    tembrix::fmchip::KeyedNote note;
    bool custom;  // the registers are the caller's, not a built-in's
};

namespace {

tembrix::fmchip::PatchBytes Bytes(const uint8_t* bytes) {
    // Reads patch.size() bytes, so the pointer must reach that far.
    tembrix::fmchip::PatchBytes patch{};
    std::copy(bytes, bytes + patch.size(), patch.begin());
    return patch;
}

}  // namespace

extern "C" {

TembrixChipNote* tembrix_chip_note_on(int chip, int instrument, const uint8_t* bytes, int fnumber,
                                      int block, int volume, int sustain) {
    using tembrix::fmchip::kBuiltinCount;
    using tembrix::fmchip::kOpllChips;
    // The range checks must come before kOpllChips is indexed. Instrument 0 alone needs the
    // caller's bytes; a built-in may come with null.
    if (chip < 0 || chip >= static_cast<int>(kOpllChips.size()) || instrument < 0 ||
        instrument > kBuiltinCount || (instrument == 0 && bytes == nullptr)) {
        return nullptr;
    }
    const tembrix::fmchip::PatchBytes patch =
        instrument == 0
            ? Bytes(bytes)
            : tembrix::fmchip::BuiltinPatch(instrument, kOpllChips[static_cast<std::size_t>(chip)]);
    return new (std::nothrow) TembrixChipNote{
        tembrix::fmchip::KeyedNote(patch, fnumber, block, volume, sustain != 0), instrument == 0};
}

void tembrix_chip_note_free(TembrixChipNote* note) {
    delete note;
}

void tembrix_chip_note_off(TembrixChipNote* note) {
    // A repeated key-off writes nothing.
    if (note->note.KeyOn()) {
        note->note.SetKey(false);
    }
}

void tembrix_chip_set_voice(TembrixChipNote* note, const uint8_t* bytes) {
    if (note->custom) {
        note->note.SetPatch(Bytes(bytes));
    }
}

int tembrix_chip_add(TembrixChipNote* note, int32_t* mix, int count) {
    if (note->note.Finished()) {
        // Nothing changes any more: the chip need not run.
        constexpr int kSilence = tembrix::fmchip::DacLevel(0);
        for (int i = 0; i < count; ++i) {
            // Silence is a nonzero level, so it is still added; leaving it out would make the mix
            // jump when a note ends.
            mix[i] += kSilence;
        }
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        mix[i] += note->note.Next();
    }
    return note->note.Finished() ? 0 : 1;
}

void* tembrix_chip_alloc(int bytes) {
    return std::malloc(static_cast<std::size_t>(std::max(bytes, 1)));
}

void tembrix_chip_free(void* block) {
    std::free(block);
}

}  // extern "C"
