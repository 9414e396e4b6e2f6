// The chip's own sound in the page: our YM2413 model (fmchip/, the same C++
// as tembrix-render) compiled into tembrix_chip.wasm and run by an
// AudioWorklet processor (chip_worklet.js) at the chip's rate.
//
//   import { createChipAudio, loadChipWasm, CHIP_RATE, CHIPS } from "./chip_audio.js";
//   const wasmBytes = await loadChipWasm();            // tembrix_chip.wasm beside this file
//   const audio = await createChipAudio(audioContext, wasmBytes, { destination });
//   const id = audio.noteOn({ voice, fnum: 290, block: 4, volume: 0, sustain: false });
//   audio.setVoice(bytes);  // held notes of a custom voice, and the next notes, take it
//   audio.noteOff(id);
//   await audio.close();
//
// createChipAudio(audioContext, wasmBytes, options) -> Promise<ChipAudio>
//   audioContext  an AudioContext or OfflineAudioContext, at any sample rate
//                 (49,716 Hz plays the chip's samples as they are; at any
//                 other rate a windowed-sinc resampler converts them)
//   wasmBytes     an ArrayBuffer or Uint8Array of tembrix_chip.wasm
//   options       destination: an AudioNode to connect to (default the
//                 context's destination; null: not connected, use .node)
// ChipAudio:
//   noteOn({ voice, builtin, chip, fnum, block, volume, sustain, time }) -> id
//     voice    Uint8Array(8): the patch registers 00–07, or
//     builtin  0–14: a built-in instrument by the music language's number
//              (@0 Violin …); neither given: the voice of the last setVoice
//     chip     "ym2413" (default), "vrc7", "ymf281" or "ym2423": whose
//              built-ins `builtin` names
//     fnum     F-number 0–511; block 0–7 (notePitch below gives them for a note)
//     volume   0 (loudest) – 15, default 0; sustain: the channel's sustain bit
//     time     when, in the context's seconds (default: at once)
//     Each note keys its own freshly reset chip; up to 9 sound at once and
//     a tenth cuts the oldest. The id is a whole number > 0.
//   noteOff(id, time)  key off (the release sounds on); an unknown or
//                      finished id is ignored
//   setVoice(bytes)    Uint8Array(8): every held or releasing note keyed
//                      with a custom voice takes these registers at once,
//                      and so does every later noteOn without voice/builtin
//   close() -> Promise  stops every note and disconnects the node
//   node               the AudioWorkletNode (mono output)
//   onended            set to a function(id) to hear when a note has fallen
//                      silent after its key-off (or was cut)
// notePitch(note) -> { fnum, block }: the registers tembrix-render --note
//   keys a note with; note a MIDI number (A4 = 69) or a name ("A4", "C#5",
//   "Eb3"): block = the octave, the nearest F-number. Throws a RangeError
//   for a name it cannot read or a note outside C1–B7.
// CHIP_RATE = 3579545 / 72 (49,715.9… Hz; the processor counts 49,716 Hz
//   as "the chip's rate"); CHIPS = ["ym2413", "vrc7", "ymf281", "ym2423"].

export const CHIP_RATE = 3579545 / 72;
export const CHIPS = ["ym2413", "vrc7", "ymf281", "ym2423"];
