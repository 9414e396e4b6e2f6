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
//                 context's destination; null: not connected, use .node);
//                 notes: notes to play at set chip samples, as
//                 renderChipNotes hands them over (noteMessage's objects
//                 with id, at and off)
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
//     a tenth cuts the oldest. The id is a whole number > 0. The output is
//     the notes' sum as tembrix-render scales one note (a full-level note
//     peaks near ±1): give a GainNode as destination to play chords.
//   noteOff(id, time)  key off (the release sounds on); an unknown or
//                      finished id is ignored
//   setVoice(bytes, time)  Uint8Array(8): every held or releasing note
//                      keyed with a custom voice takes these registers (at
//                      once, or at time), and so does every later noteOn
//                      without voice/builtin
//   flush() -> Promise  resolves once the processor has taken every call
//                      made so far (for an OfflineAudioContext: before
//                      startRendering)
//   close() -> Promise  stops every note and disconnects the node
//   node               the AudioWorkletNode (mono output)
//   onended            set to a function(id) to hear when a note has fallen
//                      silent after its key-off (or was cut)
// notePitch(note) -> { fnum, block }: the registers tembrix-render --note
//   keys a note with; note a MIDI number (A4 = 69) or a name ("A4", "C#5",
//   "Eb3"): block = the octave, the nearest F-number. Throws a RangeError
//   for a name it cannot read or a note outside C1–B7.
// parseNoteName(name) -> the MIDI number of "A4" …, as tembrix-render --note reads it.
// loadChipWasm(base) -> Promise<ArrayBuffer> of tembrix_chip.wasm.
// renderChipNotes(wasmBytes, notes, { sampleRate, seconds }) -> Promise<Float32Array>:
//   what t.renderNotes of tembrix.js plays (see there).
// CHIP_RATE = 3579545 / 72 (49,715.9… Hz; the processor counts 49,716 Hz
//   as "the chip's rate"); CHIPS = ["ym2413", "vrc7", "ymf281", "ym2423"].

export const CHIP_RATE = 3579545 / 72;
export const CHIPS = ["ym2413", "vrc7", "ymf281", "ym2423"];

// Samples a second the processor counts note times in.
const PROCESSOR_RATE = 49716;
const WORKLET = "chip_worklet.js";
const WASM = "tembrix_chip.wasm";

// The bytes of tembrix_chip.wasm from beside this file (or from base).
export async function loadChipWasm(base = import.meta.url) {
  const url = new URL(WASM, base);
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status} ${response.statusText}`.trim());
  return response.arrayBuffer();
}

// Semitones of the letters A–G above C.
const LETTERS = { c: 0, d: 2, e: 4, f: 5, g: 7, a: 9, b: 11 };
// tembrix-render --note's range: C1 to B7.
const LOWEST_NOTE = 24;
const HIGHEST_NOTE = 107;

// "A4", "C#5", "Eb3" (any letter case) -> the MIDI note number, as
// tembrix-render --note reads it.
export function parseNoteName(name) {
  const match = /^([A-Ga-g])([#b]?)([0-9]{1,2})$/.exec(String(name));
  const note = match
    ? 12 * Number(match[3]) + 12 + LETTERS[match[1].toLowerCase()] +
      (match[2] === "#" ? 1 : match[2] === "b" ? -1 : 0)
    : NaN;
  if (!(note >= LOWEST_NOTE && note <= HIGHEST_NOTE)) {
    throw new RangeError(`not a note from C1 to B7: ${name}`);
  }
  return note;
}

// The F-number and block tembrix-render keys a note with: block = the
// octave, the F-number nearest the note's frequency in it.
export function notePitch(note) {
  const number = typeof note === "number" ? note : parseNoteName(note);
  if (!Number.isInteger(number) || number < LOWEST_NOTE || number > HIGHEST_NOTE) {
    throw new RangeError(`not a note from C1 to B7: ${note}`);
  }
  const block = Math.min(Math.max(Math.floor(number / 12) - 1, 0), 7);
  const frequency = 440 * 2 ** ((number - 69) / 12);
  const fnum = Math.min(Math.max(Math.round((frequency * 524288) / (CHIP_RATE * 2 ** block)), 0), 511);
  return { fnum, block };
}

// The patch bytes as a fresh Uint8Array of 8.
function voiceBytes(bytes, what) {
  if (!(bytes instanceof Uint8Array) || bytes.length !== 8) {
    throw new TypeError(`${what}: the voice must be a Uint8Array of 8 bytes`);
  }
  return Uint8Array.from(bytes);
}

function wholeNumber(value, lowest, highest, what) {
  if (!Number.isInteger(value) || value < lowest || value > highest) {
    throw new RangeError(`${what} must be a whole number from ${lowest} to ${highest}`);
  }
  return value;
}

// The processor's note message for noteOn's arguments (without id and at).
export function noteMessage(note, defaultVoice) {
  if (note === null || typeof note !== "object") throw new TypeError("noteOn: a note is an object");
  const chip = CHIPS.indexOf(note.chip ?? "ym2413");
  if (chip < 0) throw new RangeError(`noteOn: chip must be one of ${CHIPS.join(", ")}`);
  let instrument = 0;
  let bytes = null;
  if (note.builtin !== undefined && note.builtin !== null) {
    instrument = wholeNumber(note.builtin, 0, 14, "noteOn: builtin") + 1;
  } else if (note.voice !== undefined && note.voice !== null) {
    bytes = voiceBytes(note.voice, "noteOn");
  } else if (defaultVoice) {
    bytes = Uint8Array.from(defaultVoice);
  } else {
    throw new TypeError("noteOn: give a voice or a builtin (no setVoice yet)");
  }
  return {
    type: "on",
    chip,
    instrument,
    bytes,
    fnumber: wholeNumber(note.fnum, 0, 511, "noteOn: fnum"),
    block: wholeNumber(note.block, 0, 7, "noteOn: block"),
    volume: wholeNumber(note.volume ?? 0, 0, 15, "noteOn: volume"),
    sustain: Boolean(note.sustain),
  };
}

// The processor's module, added once per context.
const added = new WeakMap();

export async function addChipWorklet(audioContext) {
  if (!added.has(audioContext)) {
    added.set(audioContext, audioContext.audioWorklet.addModule(new URL(WORKLET, import.meta.url)));
  }
  return added.get(audioContext);
}

class ChipAudio {
  constructor(audioContext, node) {
    this._context = audioContext;
    this.node = node;
    this._nextId = 1;
    this._voice = null;
    this.onended = null;
    this._flushed = new Map();
    this._nextTicket = 0;
    node.port.onmessage = (event) => {
      const message = event.data;
      if (message.type === "ended" && typeof this.onended === "function") this.onended(message.id);
      else if (message.type === "flushed") {
        this._flushed.get(message.ticket)?.();
        this._flushed.delete(message.ticket);
      }
      else if (message.type === "error") console.error(`tembrix-chip: ${message.message}`);
    };
  }

  _at(time) {
    if (time === undefined || time === null) return null;
    if (typeof time !== "number" || !Number.isFinite(time)) {
      throw new TypeError("the time must be a number of seconds");
    }
    return time * PROCESSOR_RATE;
  }

  noteOn(note) {
    const message = noteMessage(note, this._voice);
    const id = this._nextId++;
    this.node.port.postMessage({ ...message, id, at: this._at(note.time) });
    return id;
  }

  noteOff(id, time) {
    this.node.port.postMessage({ type: "off", id, at: this._at(time) });
  }

  setVoice(bytes, time) {
    this._voice = voiceBytes(bytes, "setVoice");
    this.node.port.postMessage({ type: "voice", bytes: Uint8Array.from(this._voice), at: this._at(time) });
  }

  flush() {
    const ticket = ++this._nextTicket;
    return new Promise((resolve) => {
      this._flushed.set(ticket, resolve);
      this.node.port.postMessage({ type: "flush", ticket });
    });
  }

  async close() {
    this.node.port.postMessage({ type: "close" });
    this.node.disconnect();
  }
}

export async function createChipAudio(audioContext, wasmBytes, options = {}) {
  await addChipWorklet(audioContext);
  const bytes = wasmBytes instanceof Uint8Array ? wasmBytes : new Uint8Array(wasmBytes);
  const node = new AudioWorkletNode(audioContext, "tembrix-chip", {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [1],
    processorOptions: { wasm: bytes, notes: options.notes },
  });
  const destination = options.destination === undefined ? audioContext.destination : options.destination;
  if (destination) node.connect(destination);
  return new ChipAudio(audioContext, node);
}

// Notes rendered through the processor in an OfflineAudioContext (what
// renderNotes of tembrix.js does once it has read the voice and the notes):
//   notes    [{ voice | builtin, chip, fnum, block, volume, sustain, start, end }],
//            start and end in seconds: the note sounds from sample
//            round(start × 49,716), its key held round((end − start) × 3579545 / 72)
//            chip samples as tembrix-render --hold holds it
//   options  { sampleRate (default 49,716), seconds }
// Resolves to the Float32Array of round(seconds × sampleRate) samples.
export async function renderChipNotes(wasmBytes, notes, { sampleRate = PROCESSOR_RATE, seconds }) {
  const schedule = notes.map((note, i) => {
    const start = note.start;
    const end = note.end;
    if (typeof start !== "number" || !(start >= 0) || typeof end !== "number" || !(end >= start)) {
      throw new RangeError(`note ${i + 1}: start and end must be seconds, 0 ≤ start ≤ end`);
    }
    const at = Math.round(start * PROCESSOR_RATE);
    return { ...noteMessage(note, null), id: i + 1, at, off: at + Math.round((end - start) * CHIP_RATE) };
  });
  const frames = Math.round(seconds * sampleRate);
  if (!(frames > 0)) throw new RangeError("nothing to render: seconds must be more than 0");
  // A chip or instrument the model does not have would render silence.
  const chip = await WebAssembly.instantiate(wasmBytes, {
    wasi_snapshot_preview1: { proc_exit() {} },
  });
  const check = chip.instance.exports;
  if (check._initialize) check._initialize();
  const bytesAt = check.tembrix_chip_alloc(8);
  for (const note of schedule) {
    if (note.bytes) new Uint8Array(check.memory.buffer, bytesAt, 8).set(note.bytes);
    const ptr = check.tembrix_chip_note_on(note.chip, note.instrument, bytesAt, note.fnumber,
      note.block, note.volume, note.sustain ? 1 : 0);
    if (!ptr) throw new RangeError(`the chip model has no built-in ${note.instrument - 1} of ${CHIPS[note.chip]}`);
    check.tembrix_chip_note_free(ptr);
  }
  const context = new OfflineAudioContext({ numberOfChannels: 1, length: frames, sampleRate });
  const chipAudio = await createChipAudio(context, wasmBytes, { notes: schedule });
  // A processor that failed renders silence: that is no render.
  let failed = null;
  chipAudio.node.onprocessorerror = (event) => {
    failed = new Error(`the chip's processor failed: ${event.message || "processorerror"}`);
  };
  const buffer = await context.startRendering();
  if (failed) throw failed;
  return buffer.getChannelData(0);
}
