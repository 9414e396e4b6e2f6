#pragma once

// The chip model for the page's audio processor: plain C functions over one
// note at a time, so that tembrix_chip.wasm runs inside an AudioWorklet with
// no emscripten JavaScript around it. chip_worklet.js is its only caller.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TembrixChipNote TembrixChipNote;

// Chips whose built-ins `instrument` names, in the chip model's order.
enum { TEMBRIX_CHIP_YM2413 = 0, TEMBRIX_CHIP_VRC7, TEMBRIX_CHIP_YMF281, TEMBRIX_CHIP_YM2423 };

// A note on its own freshly reset chip, keyed on as tembrix-render keys it:
// instrument 0 plays the eight patch registers at `bytes`, 1–15 a built-in
// of `chip`. Null for a chip or instrument this build does not know (or
// when memory runs out).
TembrixChipNote* tembrix_chip_note_on(int chip, int instrument, const uint8_t* bytes, int fnumber,
                                      int block, int volume, int sustain);
void tembrix_chip_note_free(TembrixChipNote* note);

// The key-off write; the release follows.
void tembrix_chip_note_off(TembrixChipNote* note);

// Writes the eight registers at `bytes` while the note sounds (a note of a
// built-in keeps its instrument).
void tembrix_chip_set_voice(TembrixChipNote* note, const uint8_t* bytes);

// Adds the note's next `count` DAC levels (±1 … ±256) to mix. Returns 0 once
// the note has been released and fallen silent (every later level is the
// DAC's level for silence, which it keeps adding), else 1.
int tembrix_chip_add(TembrixChipNote* note, int32_t* mix, int count);

// Memory for the caller's voice bytes and mix buffer.
void* tembrix_chip_alloc(int bytes);
void tembrix_chip_free(void* block);

#ifdef __cplusplus
}
#endif
