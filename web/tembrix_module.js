
// ---------------------------------------------------------------------------
// Tembrix's JavaScript interface, appended to the module Emscripten makes of
// the core (createTembrixCore above). It only wraps the C functions of
// tembrix_api.h: the conversion itself is all in the WebAssembly module.
//
//   import { loadTembrix } from "./tembrix.js";
//   const t = await loadTembrix();
//   const r = t.convert(text, { offset: "15", half: false, wholeText: false, precise: false });
//   // r: { ok, text, message, converted, hint }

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
    // Files that did not arrive but are needed only by some runs (the
    // precise mode's set): the precise runs say so themselves.
    this.loadProblems = problems;
  }

  // The option names this build knows.
  get optionNames() {
    return ["offset", "half", ...this._modes.keys(), "lang"];
  }

  // One conversion, at once: { ok, text, message, converted, hint }; hint is
  // "" unless a default-mode conversion found no voice although the text
  // holds some further on, which the whole-text mode would find (the words
  // tembrix-convert adds on standard error).
  //   text:    a string, or a Uint8Array of the bytes tembrix-convert would read
  //   options: offset (string or number, default "15"), half, and one
  //            switch per mode (wholeText, precise), each a boolean; lang
  //            "ja" or "en"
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
      } else {
        throw new TypeError(`convert: unknown option "${key}"`);
      }
    }
    const core = this._core;
    const at = core._malloc(input.length + 1);
    core.HEAPU8.set(input, at);
    const offsetAt = putString(core, offset);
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
}
