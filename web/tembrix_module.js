
// ---------------------------------------------------------------------------
// Tembrix's JavaScript interface, appended to the module Emscripten makes of
// the core (createTembrixCore above). It only wraps the C functions of
// tembrix_api.h: the conversion itself is all in the WebAssembly module.
//
//   import { loadTembrix } from "./tembrix.js";
//   const t = await loadTembrix();
//   const r = t.convert(text, { offset: "15", half: false, wholeText: false, precise: false,
//                               builtin: true, chip: "vrc7" });
//   // r: { ok, text, message, converted, hint }
//   const bytes = t.voiceBytes("@v1 = { ... }");         // Uint8Array(8), registers 00–07
//   const samples = await t.renderNotes(voice, notes, { sampleRate, seconds, chip });
//   // voice: an @v text, { builtin: n } (@0–@14) or a Uint8Array(8); notes: [{ note: "A4"
//   // (or fnum and block), start, end, volume, sustain }]; samples: a Float32Array

const TABLE_FILE = "fm_table1.dat";
const WIDE_FILE = "fm_wide1.dat";

// A table that could not be loaded: the message is the desktop programs'.
export class TembrixLoadError extends Error {
  constructor(message) {
    super(message);
    this.name = "TembrixLoadError";
  }
}

// "--whole-text" -> "wholeText"
function camelCase(option) {
  return option.replace(/^--/, "").replace(/-([a-z])/g, (_, c) => c.toUpperCase());
}

// A module of one function returning a 128-bit vector constant: valid only
// where WebAssembly has vectors (the core is built with them).
const VECTOR_PROBE = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // magic, version
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // type: () -> v128
  0x03, 0x02, 0x01, 0x00,                          // one function of that type
  0x0a, 0x16, 0x01, 0x14, 0x00, 0xfd, 0x0c,        // code: v128.const
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0b,
]);

// What the browser lacks for Tembrix, or null.
export function missingFeatures() {
  const missing = [];
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function")
    missing.push("WebAssembly");
  else if (!WebAssembly.validate(VECTOR_PROBE)) missing.push("WebAssembly SIMD");
  if (typeof fetch !== "function") missing.push("fetch");
  if (typeof TextEncoder !== "function" || typeof TextDecoder !== "function")
    missing.push("TextEncoder");
  return missing.length ? missing : null;
}

// The file's bytes, or null with the reason in problems (the page names the
// address: the loader only knows the file is missing).
async function fetchTable(url, progress, problems) {
  let response;
  try {
    response = await fetch(url);
  } catch (e) {
    problems.push(`${url}: ${e.message}`);
    return null;
  }
  if (!response.ok) {
    problems.push(`${url}: HTTP ${response.status} ${response.statusText}`.trim());
    return null;
  }
  const length = Number(response.headers.get("Content-Length")) || 0;
  progress.expect(length);
  if (!response.body || !response.body.getReader) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    progress.add(bytes.length, length);
    return bytes;
  }
  const reader = response.body.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    size += value.length;
    progress.add(value.length, 0);
  }
  progress.settle(size, length);
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// Sums the progress of both tables for onProgress({ loaded, total }).
function progressOf(onProgress) {
  let loaded = 0;
  let total = 0;
  const report = () => onProgress && onProgress({ loaded, total: Math.max(total, loaded) });
  return {
    expect(bytes) { total += bytes; report(); },
    add(bytes, expected) { loaded += bytes; total += expected; report(); },
    // A length the server did not announce (or announced wrongly).
    settle(bytes, expected) { total += bytes - expected; report(); },
  };
}

const LOAD_OPTIONS = new Set(["base", "onProgress"]);

// Loads the core and both tables; resolves once a conversion can run, or
// rejects with a TembrixLoadError that says why not.
//   base:       where the tables are (default: beside tembrix.js)
//   onProgress: called with { loaded, total } bytes while the tables arrive
// Marks the page's timeline (performance.mark): "tembrix-fetched" once the
// core and both tables have arrived, "tembrix-opened" once the tables are
// loaded and prepared.
export async function loadTembrix(options = {}) {
  for (const key of Object.keys(options)) {
    if (!LOAD_OPTIONS.has(key)) throw new TypeError(`loadTembrix: unknown option "${key}"`);
  }
  const missing = missingFeatures();
  if (missing) throw new TembrixLoadError(`This browser lacks ${missing.join(", ")}`);
  const base = new URL(options.base ?? ".", import.meta.url);
  const progress = progressOf(options.onProgress);
  const problems = [];
  const [core, table, wide] = await Promise.all([
    createTembrixCore(),
    fetchTable(new URL(TABLE_FILE, base).href, progress, problems),
    fetchTable(new URL(WIDE_FILE, base).href, progress, problems),
  ]);
  performance.mark("tembrix-fetched");
  // The loaders read the files as the desktop programs do; a file that did
  // not arrive is missing for them too.
  for (const [name, bytes] of [[TABLE_FILE, table], [WIDE_FILE, wide]]) {
    if (bytes) core.FS.writeFile(name, bytes);
  }
  const names = [TABLE_FILE, WIDE_FILE].map(putString.bind(null, core));
  const session = core._tembrix_open(names[0], names[1]);
  names.forEach((p) => core._free(p));
  // The session holds what it loaded: the files are no longer needed.
  for (const [name, bytes] of [[TABLE_FILE, table], [WIDE_FILE, wide]]) {
    if (bytes) core.FS.unlink(name);
  }
  performance.mark("tembrix-opened");
  const loadMessage = core.UTF8ToString(core._tembrix_load_message(session));
  if (loadMessage) {
    core._tembrix_close(session);
    throw new TembrixLoadError([loadMessage, ...problems].join("\n"));
  }
  return new Tembrix(core, session, problems);
}

function putString(core, text) {
  const bytes = new TextEncoder().encode(text);
  const at = core._malloc(bytes.length + 1);
  core.HEAPU8.set(bytes, at);
  core.HEAPU8[at + bytes.length] = 0;
  return at;
}

const decoder = new TextDecoder();
// Room for the reason a voice text could not be read.
const PROBLEM_SIZE = 512;

function readString(core, at) {
  let end = at;
  const heap = core.HEAPU8;
  while (heap[end] !== 0) end++;
  return decoder.decode(heap.subarray(at, end));
}

class Tembrix {
  constructor(core, session, problems) {
    this._core = core;
    this._session = session;
    // The modes by their option names, as the command line's long options.
    this._modes = new Map();
    // { name, option, label, englishLabel } of each mode, the labels in the
    // dialog's words (Japanese and English).
    this.modes = [];
    const count = core._tembrix_mode_count();
    for (let m = 0; m < count; m++) {
      const option = core.UTF8ToString(core._tembrix_mode_option(m));
      const label = core.UTF8ToString(core._tembrix_mode_label(m, 0));
      const englishLabel = core.UTF8ToString(core._tembrix_mode_label(m, 1));
      this._modes.set(camelCase(option), m);
      this.modes.push({ name: camelCase(option), option, label, englishLabel });
    }
    // { name, label, englishLabel } of each chip whose built-ins the
    // built-in mode can list, the YM2413 first (the default); name as
    // tembrix-convert --chip takes it, the labels the dialogs' chip submenu's.
    this.chips = [];
    const chips = core._tembrix_chip_count();
    for (let c = 0; c < chips; c++) {
      this.chips.push({
        name: core.UTF8ToString(core._tembrix_chip_option(c)),
        label: core.UTF8ToString(core._tembrix_chip_label(c, 0)),
        englishLabel: core.UTF8ToString(core._tembrix_chip_label(c, 1)),
      });
    }
    // Files that did not arrive but are needed only by some runs (the
    // precise mode's set): the precise runs say so themselves.
    this.loadProblems = problems;
  }

  // The option names this build knows.
  get optionNames() {
    return ["offset", "half", ...this._modes.keys(), "lang", "chip"];
  }

  // One conversion, at once: { ok, text, message, converted, hint }; hint is
  // "" unless a default-mode conversion found no voice although the text
  // holds some further on, which the whole-text mode would find (the words
  // tembrix-convert adds on standard error).
  //   text:    a string, or a Uint8Array of the bytes tembrix-convert would read
  //   options: offset (string or number, default "15"), half, and one
  //            switch per mode (wholeText, precise, builtin), each a
  //            boolean; lang "ja" or "en"; chip, whose built-ins the
  //            built-in mode lists: "ym2413" (default), "vrc7", "ymf281" or
  //            "ym2423" (the names of this.chips)
  convert(text, options = {}) {
    const input = typeof text === "string" ? new TextEncoder().encode(text) : text;
    if (!(input instanceof Uint8Array)) {
      throw new TypeError("convert: the text must be a string or a Uint8Array");
    }
    if (options === null || typeof options !== "object") {
      throw new TypeError("convert: the options must be an object");
    }
    let offset = "15";
    let half = false;
    let mask = 0;
    let english = false;
    let chip = 0;
    for (const [key, value] of Object.entries(options)) {
      if (key === "offset") {
        if (typeof value !== "string" && typeof value !== "number") {
          throw new TypeError('convert: option "offset" must be a string or a number');
        }
        offset = String(value);
      } else if (key === "half" || this._modes.has(key)) {
        if (typeof value !== "boolean") {
          throw new TypeError(`convert: option "${key}" must be true or false`);
        }
        if (key === "half") half = value;
        else if (value) mask |= 1 << this._modes.get(key);
      } else if (key === "lang") {
        // The message, the output's comments and the report in this
        // language; Japanese unless asked.
        if (value !== "ja" && value !== "en") {
          throw new TypeError('convert: option "lang" must be "ja" or "en"');
        }
        english = value === "en";
      } else if (key === "chip") {
        chip = this.chips.findIndex((c) => c.name === value);
        if (chip < 0) {
          const names = this.chips.map((c) => `"${c.name}"`).join(", ");
          throw new TypeError(`convert: option "chip" must be one of ${names}`);
        }
      } else {
        throw new TypeError(`convert: unknown option "${key}"`);
      }
    }
    const core = this._core;
    const at = core._malloc(input.length + 1);
    core.HEAPU8.set(input, at);
    const offsetAt = putString(core, offset);
    core._tembrix_set_chip(this._session, chip);
    const ok = core._tembrix_convert(
      this._session, at, input.length, offsetAt, half ? 1 : 0, mask, english ? 1 : 0);
    core._free(offsetAt);
    core._free(at);
    return {
      ok: ok !== 0,
      text: readString(core, core._tembrix_output(this._session)),
      message: readString(core, core._tembrix_message(this._session)),
      converted: core._tembrix_converted_count(this._session),
      hint: readString(core, core._tembrix_hint(this._session)),
    };
  }

  // ---- The voice studio's measures and writers. A voice is its 24 fields in
  // the voice text's order: TL, FB, then AR DR SL RR KL MT AM VB EG KR DT of
  // the modulator and of the carrier.

  // The last conversion's voices: [{ number, source, half, fields, wave,
  // figures: { logSpectralDb, cosine }, builtins: [{ number, name,
  // logSpectralDb }] }].
  studioVoices() {
    return JSON.parse(readString(this._core, this._core._tembrix_studio_voices(this._session)));
  }

  // The FM voice definitions (@vN = { ... }) in a text: [{ number, fields }].
  readFmVoices(text) {
    const core = this._core;
    const bytes = new TextEncoder().encode(text);
    const at = core._malloc(bytes.length + 1);
    core.HEAPU8.set(bytes, at);
    const json = readString(core, core._tembrix_read_fm_voices(this._session, at, bytes.length));
    core._free(at);
    return JSON.parse(json);
  }

  // The 15 built-in instruments: [{ number, name, fields }].
  builtinVoices() {
    return JSON.parse(readString(this._core, this._core._tembrix_builtin_voices(this._session)));
  }

  // The F-number and block tembrix-render --note keys a note with (A4 = 69).
  notePitch(note) {
    const packed = this._core._tembrix_note_pitch(note);
    return { fnumber: packed & 511, block: packed >> 9 };
  }

  _withFields(fields, work) {
    const core = this._core;
    const at = core._malloc(24 * 4);
    core.HEAP32.set(Int32Array.from(fields), at >> 2);
    try {
      return work(at);
    } finally {
      core._free(at);
    }
  }

  // The voice played as the built-ins are measured (held 0.5 s on a fresh
  // chip, then released for releasedSamples) and its figures against the
  // wave (32 samples, or null): { logSpectralDb, cosine, voiceDb, waveDb,
  // period, levels } with levels the DAC levels of the whole note (valid
  // until the next call).
  measureVoice(fields, wave, { fnumber, block }, releasedSamples) {
    const core = this._core;
    return this._withFields(fields, (fieldsAt) => {
      const figuresAt = core._malloc(67 * 8);
      const waveAt = wave ? core._malloc(32) : 0;
      if (wave) core.HEAP8.set(Int8Array.from(wave), waveAt);
      const count = core._tembrix_measure_voice(
        this._session, fieldsAt, waveAt, fnumber, block, releasedSamples, figuresAt);
      const figures = core.HEAPF64.slice(figuresAt >> 3, (figuresAt >> 3) + 67);
      core._free(figuresAt);
      if (waveAt) core._free(waveAt);
      const levelsAt = core._tembrix_measured_levels(this._session);
      return {
        logSpectralDb: figures[0], cosine: figures[1],
        voiceDb: figures.slice(2, 34), waveDb: figures.slice(34, 66), period: figures[66],
        levels: core.HEAP16.subarray(levelsAt >> 1, (levelsAt >> 1) + count),
      };
    });
  }

  // The eight patch registers 00-07 of a voice.
  patchBytes(fields) {
    const core = this._core;
    return this._withFields(fields, (fieldsAt) => {
      const at = core._malloc(8);
      core._tembrix_patch_bytes(fieldsAt, at);
      const bytes = core.HEAPU8.slice(at, at + 8);
      core._free(at);
      return bytes;
    });
  }

  // The voice's definition in the converter's layout, comment after the
  // name line's ";".
  voiceText(fields, number, comment = "") {
    const core = this._core;
    return this._withFields(fields, (fieldsAt) => {
      const commentAt = putString(core, comment);
      const text = readString(core, core._tembrix_voice_text(this._session, fieldsAt, number, commentAt));
      core._free(commentAt);
      return text;
    });
  }

  // The voice as a Furnace instrument file (bytes), as --fui writes it.
  furnaceInstrument(fields, number, source) {
    const core = this._core;
    return this._withFields(fields, (fieldsAt) => {
      const sourceAt = putString(core, source);
      const sizeAt = core._malloc(4);
      const at = core._tembrix_furnace_instrument(this._session, fieldsAt, number, sourceAt, sizeAt);
      const bytes = core.HEAPU8.slice(at, at + core.HEAP32[sizeAt >> 2]);
      core._free(sizeAt);
      core._free(sourceAt);
      return bytes;
    });
  }

  // A song file updated as tembrix-convert --update updates it:
  // { ok, bytes, message, changedLines }. bytes is the new song in the
  // song's encoding (the song as it was when !ok), changedLines the 1-based
  // lines of bytes that the update wrote.
  //   song:    a Uint8Array of the file's bytes; name: the file's name
  //   options: as convert's, but the offset is "auto" unless given
  updateSong(song, name, options = {}) {
    if (!(song instanceof Uint8Array)) {
      throw new TypeError("updateSong: the song must be a Uint8Array");
    }
    if (typeof name !== "string") {
      throw new TypeError("updateSong: the name must be a string");
    }
    if (options === null || typeof options !== "object") {
      throw new TypeError("updateSong: the options must be an object");
    }
    let offset = "auto";
    let half = false;
    let mask = 0;
    let english = false;
    for (const [key, value] of Object.entries(options)) {
      if (key === "offset") {
        if (typeof value !== "string" && typeof value !== "number") {
          throw new TypeError('updateSong: option "offset" must be a string or a number');
        }
        offset = String(value);
      } else if (key === "half" || this._modes.has(key)) {
        if (typeof value !== "boolean") {
          throw new TypeError(`updateSong: option "${key}" must be true or false`);
        }
        if (key === "half") half = value;
        else if (value) mask |= 1 << this._modes.get(key);
      } else if (key === "lang") {
        if (value !== "ja" && value !== "en") {
          throw new TypeError('updateSong: option "lang" must be "ja" or "en"');
        }
        english = value === "en";
      } else {
        throw new TypeError(`updateSong: unknown option "${key}"`);
      }
    }
    const core = this._core;
    const at = core._malloc(song.length + 1);
    core.HEAPU8.set(song, at);
    const nameAt = putString(core, name);
    const offsetAt = putString(core, offset);
    const ok = core._tembrix_update_song(
      this._session, at, song.length, nameAt, offsetAt, half ? 1 : 0, mask, english ? 1 : 0);
    core._free(offsetAt);
    core._free(nameAt);
    core._free(at);
    const bytesAt = core._tembrix_updated_song(this._session);
    const length = core._tembrix_updated_song_length(this._session);
    const lines = readString(core, core._tembrix_updated_lines(this._session));
    return {
      ok: ok !== 0,
      bytes: core.HEAPU8.slice(bytesAt, bytesAt + length),
      message: readString(core, core._tembrix_message(this._session)),
      changedLines: lines ? lines.split(",").map(Number) : [],
    };
  }

  // The report page of the last conversion (HTML with its plots and
  // playback, as tembrix-convert --report writes it).
  reportHtml() {
    return readString(this._core, this._core._tembrix_report_html(this._session));
  }

  // The eight patch registers of the FM voice definition in text (a
  // string), read as tembrix-render reads it; throws an Error saying why
  // when the text holds none or a malformed one.
  voiceBytes(text) {
    if (typeof text !== "string") throw new TypeError("voiceBytes: the text must be a string");
    const core = this._core;
    const input = new TextEncoder().encode(text);
    const at = core._malloc(input.length + 1);
    core.HEAPU8.set(input, at);
    const out = core._malloc(8 + PROBLEM_SIZE);
    const ok = core._tembrix_voice_bytes(at, input.length, out, out + 8, PROBLEM_SIZE);
    const bytes = core.HEAPU8.slice(out, out + 8);
    const problem = ok ? "" : readString(core, out + 8);
    core._free(out);
    core._free(at);
    if (!ok) throw new Error(problem);
    return bytes;
  }

  // Notes played by the chip model through the page's audio processor in an
  // OfflineAudioContext: a Promise of a Float32Array of the sound.
  //   voice    an @v text, { builtin: n } (the music language's @0–@14) or a
  //            Uint8Array of the eight patch registers
  //   notes    [{ note: "A4", start, end, volume, sustain }], seconds, volume
  //            0 (loudest)–15 (default 0); fnum and block in place of note
  //   options  sampleRate (default 49,716), seconds (default: the last end
  //            plus 0.2), chip ("ym2413" by default, "vrc7", "ymf281" or
  //            "ym2423": whose built-ins builtin names)
  // At 49,716 Hz a note's samples are tembrix-render's WAV for the same
  // voice, note, volume, sustain and hold (end − start) over 32,768.
  async renderNotes(voice, notes, options = {}) {
    if (options === null || typeof options !== "object") {
      throw new TypeError("renderNotes: the options must be an object");
    }
    for (const key of Object.keys(options)) {
      if (!["sampleRate", "seconds", "chip"].includes(key)) {
        throw new TypeError(`renderNotes: unknown option "${key}"`);
      }
    }
    const audio = await import(new URL("chip_audio.js", import.meta.url).href);
    let sound;
    if (typeof voice === "string") sound = { voice: this.voiceBytes(voice) };
    else if (voice instanceof Uint8Array) sound = { voice };
    else if (voice && typeof voice === "object" && "builtin" in voice) sound = { builtin: voice.builtin };
    else throw new TypeError("renderNotes: the voice must be an @v text, { builtin: n } or a Uint8Array");
    if (!Array.isArray(notes) || notes.length === 0) {
      throw new TypeError("renderNotes: notes must be a list of at least one note");
    }
    const played = notes.map((note, i) => {
      if (note === null || typeof note !== "object") {
        throw new TypeError(`renderNotes: note ${i + 1} must be an object`);
      }
      const pitch = note.note !== undefined ? audio.notePitch(note.note) : { fnum: note.fnum, block: note.block };
      return { ...sound, chip: options.chip, fnum: pitch.fnum, block: pitch.block,
               volume: note.volume, sustain: note.sustain, start: note.start, end: note.end };
    });
    const sampleRate = options.sampleRate ?? 49716;
    const seconds = options.seconds ?? Math.max(...notes.map((note) => note.end)) + 0.2;
    if (!this._chipWasm) this._chipWasm = audio.loadChipWasm(import.meta.url);
    return audio.renderChipNotes(await this._chipWasm, played, { sampleRate, seconds });
  }
}
