// The voice studio: plays converted voices from the computer's keys, an
// on-screen keyboard and MIDI, lets every field of a voice be changed while
// it sounds, measures it against its source wave as the built-ins are
// measured, and keeps the edits in the browser's storage. Loaded only when
// the studio is opened; the converter view knows nothing of it.
import { createStudioAudio } from "./studio_audio.js";

const TEXTS = {
  ja: {
    title: "試奏と音色づくり",
    voice: "音色",
    close: "閉じる",
    modulator: "モジュレータ",
    carrier: "キャリア",
    envelope: "キャリアのエンベロープ",
    presets: ["持続", "減衰", "撥弦", "スウェル"],
    asBuiltin: "内蔵音色のように",
    undo: "元に戻す",
    redo: "やり直す",
    revert: "変換した音色に戻す",
    octave: "オクターブ",
    play: "鍵盤で鳴らす音",
    soundA: "A: FM 音色",
    soundB: "B:",
    sourceWave: "元の波形",
    holdShift: "Shift を押している間はもう一方の音",
    note: "測る音",
    distance: "対数スペクトル距離",
    cosine: "コサイン尺度",
    asConverted: "変換時",
    noWave: "元の波形がないため距離は測れません",
    waveform: "FM 波形 (元の波形と重ねて)",
    harmonics: "倍音 (棒: FM 音色、点: 元の波形)",
    level: "音量の変化 (0.5 秒でキーオフ)",
    copy: "音色をコピー",
    furnace: "Furnace 音色 (.fui) を保存",
    copyAll: "全部の音色をコピー",
    copied: "クリップボードにコピーしました",
    notCopied: "クリップボードに書き込めませんでした",
    sounding: "発音中",
    midiInputs: (n) => `MIDI 入力 ${n} 個`,
    keysHelp: "Z〜M・Q〜I の段で演奏、- と = でオクターブを移動",
    edited: "(編集済み)",
  },
  en: {
    title: "Play and shape",
    voice: "Voice",
    close: "Close",
    modulator: "Modulator",
    carrier: "Carrier",
    envelope: "Carrier envelope",
    presets: ["Held", "Fading", "Plucked", "Swell"],
    asBuiltin: "As a built-in",
    undo: "Undo",
    redo: "Redo",
    revert: "Back to the converted voice",
    octave: "Octave",
    play: "The keys play",
    soundA: "A: FM voice",
    soundB: "B:",
    sourceWave: "Source wave",
    holdShift: "hold Shift for the other sound",
    note: "Measured at",
    distance: "Log-spectral distance",
    cosine: "Cosine measure",
    asConverted: "as converted",
    noWave: "No source wave, so no distance",
    waveform: "FM waveform over the source wave",
    harmonics: "Harmonics (bars: FM voice, dots: source wave)",
    level: "Level over time (key-off at 0.5 s)",
    copy: "Copy voice",
    furnace: "Save Furnace instrument (.fui)",
    copyAll: "Copy all voices",
    copied: "Copied to the clipboard",
    notCopied: "The clipboard could not be written",
    sounding: "Sounding",
    midiInputs: (n) => `${n} MIDI input${n === 1 ? "" : "s"}`,
    keysHelp: "Rows Z…M and Q…I play, - and = move the octave",
    edited: "(edited)",
  },
};

// The voice text's columns: TL FB, then each operator's.
const OPERATOR_COLUMNS = ["AR", "DR", "SL", "RR", "KL", "MT", "AM", "VB", "EG", "KR", "DT"];
const OPERATOR_MAX = [15, 15, 15, 15, 3, 15, 1, 1, 1, 1, 1];
const FIELD_MAX = [63, 7, ...OPERATOR_MAX, ...OPERATOR_MAX];
const FIELD_COUNT = FIELD_MAX.length;
const MODULATOR = 2;
const CARRIER = 2 + OPERATOR_COLUMNS.length;
// The carrier's AR DR SL RR and EG: what an envelope preset sets.
const ENVELOPE_FIELDS = [CARRIER, CARRIER + 1, CARRIER + 2, CARRIER + 3, CARRIER + 8];
// AR DR SL RR EG of each preset.
const PRESETS = [[15, 0, 0, 15, 1], [15, 3, 15, 7, 1], [15, 6, 15, 8, 0], [5, 0, 0, 6, 1]];

// Keys by position (KeyboardEvent.code), in semitones above C of the octave.
const LOWER_ROW = ["KeyZ", "KeyS", "KeyX", "KeyD", "KeyC", "KeyV", "KeyG", "KeyB", "KeyH", "KeyN",
                   "KeyJ", "KeyM"];
const UPPER_ROW = ["KeyQ", "Digit2", "KeyW", "Digit3", "KeyE", "KeyR", "Digit5", "KeyT", "Digit6",
                   "KeyY", "Digit7", "KeyU", "KeyI"];
const KEY_SEMITONES = new Map([...LOWER_ROW.map((code, i) => [code, i]),
                               ...UPPER_ROW.map((code, i) => [code, 12 + i])]);
const KEY_LABELS = new Map([...KEY_SEMITONES.keys()].map((code) => [code, code.slice(-1)]));
// The notes the chip is keyed with here, as tembrix-render --note takes them.
const LOWEST_NOTE = 24;   // C1
const HIGHEST_NOTE = 107;  // B7
const LOWEST_OCTAVE = 1;
const HIGHEST_OCTAVE = 6;
const NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
const noteName = (note) => `${NOTE_NAMES[note % 12]}${Math.floor(note / 12) - 1}`;
const noteFrequency = (note) => 440 * 2 ** ((note - 69) / 12);
const MEASURE_NOTES = [45, 57, 69, 81];  // A2 … A5

const CHIP_RATE = 3579545 / 72;
// The note over time: held 0.5 s (as measured), then released 0.5 s.
const HELD_SAMPLES = 24858;
const RELEASED_SAMPLES = 24858;
const LEVEL_FRAME = 256;
const LEVEL_FLOOR_DB = -48;

const STORAGE_KEY = "tembrix-studio";
const HISTORY_STEPS = 500;

// Where typing goes to text, the keys do not play.
function isTextBox(element) {
  if (!element) return false;
  if (element.isContentEditable) return true;
  const tag = element.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  return tag === "INPUT" &&
    !["checkbox", "radio", "button", "range", "submit", "reset", "color", "file"].includes(element.type);
}

const sameFields = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

// The stored studio, or null.
export function storedStudio() {
  try {
    const state = JSON.parse(localStorage.getItem(STORAGE_KEY));
    return state && Array.isArray(state.voices) && state.voices.length ? state : null;
  } catch (e) {
    return null;
  }
}

// The pasted text's @v definitions as studio voices: a definition whose
// name line names a wave (`; @s1`) that the text also defines is measured
// against it.
export function pastedVoices(t, text) {
  const waves = new Map();
  for (const m of text.matchAll(/@s(\d+)\s*=\s*\{([^}]*)\}/gi)) {
    const bytes = m[2].trim().split(/[\s,]+/).map((h) => parseInt(h, 16));
    if (bytes.length === 32 && bytes.every((b) => b >= 0 && b <= 255)) {
      waves.set(`@s${Number(m[1])}`, bytes.map((b) => (b << 24) >> 24));
    }
  }
  const sources = new Map();
  for (const m of text.matchAll(/@v(\d+)\s*=\s*\{[ \t]*;[ \t]*(@s\d+)/gi)) {
    sources.set(m[1], `@s${Number(m[2].slice(2))}`);
  }
  return t.readFmVoices(text).map((v) => {
    const source = sources.get(v.number) ?? "";
    return {
      number: Math.min(99, Number(v.number)), source, half: false,
      fields: v.fields, wave: waves.get(source) ?? null, figures: null, builtins: [],
    };
  });
}

export class Studio {
  constructor(t, lang, host) {
    this.t = t;
    this.text = TEXTS[lang] ?? TEXTS.en;
    this.host = host;
    this.builtins = t.builtinVoices();
    this.audio = createStudioAudio();
    this.state = { voices: [], current: 0, octave: 4, measureNote: 69, play: "A", compare: "wave" };
    // Who holds which note: "key:KeyZ", "midi:0:60", "pointer:1".
    this.held = new Map();
    this.shiftHeld = false;
    this.redrawMs = [];
    this.build();
    this.listen();
    this.startMidi();
  }

  builtinOptions() {
    return this.builtins.map((b) =>
      this.element("option", { value: String(b.number), text: `@${b.number - 1} ${b.name}` }));
  }

  // ---- state

  get voice() {
    return this.state.voices[this.state.current];
  }

  // Opens voices, each with its stored edit when the same voice was edited
  // before.
  open(voices) {
    // The page's chip may have changed since the studio was made.
    this.builtins = this.t.builtinVoices();
    this.builtinSelect.replaceChildren(...this.builtinOptions());
    const stored = storedStudio();
    const previous = stored ? stored.voices : [];
    this.state.voices = voices.map((v) => {
      const original = v.original ?? v.fields;
      const kept = previous.find((p) => p.number === v.number && p.source === v.source &&
        sameFields(p.original, original) && JSON.stringify(p.wave) === JSON.stringify(v.wave));
      return {
        number: v.number, source: v.source, half: !!v.half, wave: v.wave, original,
        figures: v.figures, builtins: v.builtins,
        fields: kept ? kept.fields : [...original],
        undo: kept ? kept.undo : [], redo: kept ? kept.redo : [],
      };
    });
    if (stored) {
      for (const key of ["octave", "measureNote", "play", "compare"]) {
        if (stored[key] !== undefined) this.state[key] = stored[key];
      }
    }
    this.state.current = 0;
    this.state.open = true;
    this.showVoices();
    this.host.hidden = false;
    this.save();
  }

  // Opens the voices at one of them.
  openAt(voices, index) {
    this.open(voices);
    this.state.current = Math.max(0, Math.min(index, voices.length - 1));
    this.showVoices();
    this.save();
    this.host.scrollIntoView({ block: "start" });
  }

  // Back as it was stored, when it was left open (after a reload).
  restore() {
    const stored = storedStudio();
    if (!stored || !stored.open) return;
    this.state = { ...this.state, ...stored, open: true };
    if (!this.voice) this.state.current = 0;
    this.showVoices();
    this.host.hidden = false;
  }

  save() {
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify(this.state));
    } catch (e) {
      // Storage full or refused: the edits last until the page closes.
    }
  }

  close() {
    this.releaseAll();
    this.host.hidden = true;
    this.state.open = false;
    this.save();
    this.audio.close();
  }

  edit(fields) {
    const voice = this.voice;
    if (sameFields(fields, voice.fields)) return;
    voice.undo.push(voice.fields);
    // The oldest steps go first: the history is stored with every change.
    if (voice.undo.length > HISTORY_STEPS) voice.undo.shift();
    voice.redo = [];
    voice.fields = fields;
    this.changed();
  }

  setField(index, value) {
    const fields = [...this.voice.fields];
    fields[index] = Math.max(0, Math.min(FIELD_MAX[index], value));
    this.edit(fields);
  }

  applyEnvelope(values) {
    const fields = [...this.voice.fields];
    ENVELOPE_FIELDS.forEach((f, i) => { fields[f] = values[i]; });
    this.edit(fields);
  }

  undo() {
    const voice = this.voice;
    if (!voice.undo.length) return;
    voice.redo.push(voice.fields);
    voice.fields = voice.undo.pop();
    this.changed();
  }

  redo() {
    const voice = this.voice;
    if (!voice.redo.length) return;
    voice.undo.push(voice.fields);
    voice.fields = voice.redo.pop();
    this.changed();
  }

  revert() {
    this.edit([...this.voice.original]);
  }

  changed() {
    this.save();
    this.audio.setPatch(this.t.patchBytes(this.voice.fields));
    this.showVoice();
  }

  edited(voice = this.voice) {
    return !sameFields(voice.fields, voice.original);
  }

  // The voice's text as the converter lays it out; an edited voice's name
  // line says so after its source.
  voiceText(voice = this.voice) {
    const source = voice.source ? ` ${voice.source}` : "";
    return this.t.voiceText(voice.fields, voice.number, this.edited(voice) ? `${source} edited` : source);
  }

  // ---- the page

  element(tag, attributes = {}, ...children) {
    const e = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
      if (key === "text") e.textContent = value;
      else if (key.startsWith("on")) e.addEventListener(key.slice(2), value);
      else e.setAttribute(key, value);
    }
    e.append(...children);
    return e;
  }

  button(text, onclick, attributes = {}) {
    return this.element("button", { type: "button", text, onclick, ...attributes });
  }

  build() {
    const x = this.text;
    const e = this.element.bind(this);
    this.host.replaceChildren();
    this.host.classList.add("studio");

    this.voiceSelect = e("select", { id: "studio-voice", onchange: () => {
      this.releaseAll();
      this.state.current = Number(this.voiceSelect.value);
      this.voiceSelect.blur();
      this.chooseBuiltinEnvelope();
      this.showComparisons();
      this.save();
      this.audio.setPatch(this.t.patchBytes(this.voice.fields));
      this.showVoice();
    } });
    this.host.append(e("div", { class: "row" },
      e("h2", { text: x.title }), e("label", {}, `${x.voice} `, this.voiceSelect),
      this.editedMark = e("span", { class: "muted", id: "studio-edited" }),
      this.button(x.close, () => this.close(), { id: "studio-close" })));

    // The fields, as the voice text lays them out.
    this.inputs = [];
    const field = (index) => {
      const input = e("input", { type: "number", min: "0", max: String(FIELD_MAX[index]), step: "1",
                                  "data-field": String(index), class: "field" });
      input.addEventListener("input", () => {
        const value = Number(input.value);
        if (input.value !== "" && Number.isInteger(value)) this.setField(index, value);
      });
      // Enter gives the keys back to playing.
      input.addEventListener("keydown", (event) => { if (event.key === "Enter") input.blur(); });
      this.inputs[index] = input;
      return e("td", {}, input);
    };
    const table = e("table", { class: "fields" });
    table.append(e("tr", {}, e("th"), e("th", { text: "TL" }), e("th", { text: "FB" })),
                 e("tr", {}, e("th"), field(0), field(1)),
                 e("tr", {}, e("th"), ...OPERATOR_COLUMNS.map((c) => e("th", { text: c }))),
                 e("tr", {}, e("th", { text: x.modulator }),
                   ...OPERATOR_COLUMNS.map((_, i) => field(MODULATOR + i))),
                 e("tr", {}, e("th", { text: x.carrier }),
                   ...OPERATOR_COLUMNS.map((_, i) => field(CARRIER + i))));

    this.builtinSelect = e("select", { id: "studio-builtin-envelope", onchange: () => this.builtinSelect.blur() },
      ...this.builtinOptions());
    const presets = e("div", { class: "row presets" }, e("span", { text: x.envelope }),
      ...PRESETS.map((values, i) => this.button(x.presets[i], () => this.applyEnvelope(values),
                                                 { "data-preset": String(i) })),
      this.button(x.asBuiltin, () => {
        const b = this.builtins[Number(this.builtinSelect.value) - 1];
        this.applyEnvelope(ENVELOPE_FIELDS.map((f) => b.fields[f]));
      }, { "data-preset": "builtin" }), this.builtinSelect);
    const history = e("div", { class: "row" },
      this.undoButton = this.button(x.undo, () => this.undo(), { id: "studio-undo" }),
      this.redoButton = this.button(x.redo, () => this.redo(), { id: "studio-redo" }),
      this.revertButton = this.button(x.revert, () => this.revert(), { id: "studio-revert" }));

    const canvas = (id, caption) => e("figure", {}, e("canvas", { id, width: "300", height: "120" }),
                                       e("figcaption", { class: "muted", text: caption }));
    this.figures = e("p", { id: "studio-figures", class: "figures" });
    this.measureSelect = e("select", { id: "studio-note", onchange: () => {
      this.state.measureNote = Number(this.measureSelect.value);
      this.measureSelect.blur();
      this.save();
      this.showVoice();
    } }, ...MEASURE_NOTES.map((n) => e("option", { value: String(n), text: noteName(n) })));
    this.host.append(e("div", { class: "studio-grid" },
      e("div", {}, e("div", { class: "fields-box" }, table), presets, history),
      e("div", {}, this.figures, e("label", { class: "muted" }, `${x.note} `, this.measureSelect))),
    e("div", { class: "plots" }, canvas("studio-wave", x.waveform),
      canvas("studio-harmonics", x.harmonics), canvas("studio-level", x.level)));

    // What the keys play, and the keyboard.
    this.compareSelect = e("select", { id: "studio-compare", onchange: () => {
      this.state.compare = this.compareSelect.value;
      this.compareSelect.blur();
      this.save();
    } });
    const radio = (value, label) => {
      const input = e("input", { type: "radio", name: "studio-play", value, id: `studio-play-${value}` });
      input.addEventListener("change", () => { this.setPlay(value); input.blur(); });
      return e("label", {}, input, ` ${label}`);
    };
    this.octaveShown = e("output", { id: "studio-octave" });
    this.host.append(e("div", { class: "row" },
      e("span", { text: x.play }), radio("A", x.soundA), radio("B", x.soundB), this.compareSelect,
      e("span", { class: "muted", text: `(${x.holdShift})` })));
    this.host.append(e("div", { class: "row" },
      e("span", {}, `${x.octave} `, this.button("−", () => this.moveOctave(-1), { id: "studio-octave-down" }),
        " ", this.octaveShown, " ", this.button("+", () => this.moveOctave(1), { id: "studio-octave-up" })),
      e("span", { class: "muted", text: x.keysHelp }),
      this.midiShown = e("span", { class: "muted", id: "studio-midi" })));
    this.keyboard = e("div", { class: "keyboard", id: "studio-keys" });
    this.host.append(this.keyboard);
    this.soundingShown = e("p", { id: "studio-sounding", class: "muted", "aria-live": "polite" });
    this.host.append(this.soundingShown);

    // The voice text and what to keep of it.
    this.textShown = e("pre", { id: "studio-text", class: "output", tabindex: "0" });
    this.keepStatus = e("span", { class: "muted", id: "studio-kept", "aria-live": "polite" });
    this.host.append(this.textShown, e("div", { class: "row" },
      this.button(x.copy, () => this.copy(this.voiceText()), { id: "studio-copy" }),
      this.button(x.furnace, () => this.download(), { id: "studio-fui" }),
      this.button(x.copyAll, () => this.copy(this.state.voices.map((v) => this.voiceText(v)).join("")),
                  { id: "studio-copy-all" }),
      this.keepStatus));
  }

  // The built-in whose envelope "as a built-in" takes: the closest one the
  // listing names, until another is chosen.
  chooseBuiltinEnvelope() {
    this.builtinSelect.value = String(this.voice.builtins[0]?.number ?? 1);
  }

  showVoices() {
    this.chooseBuiltinEnvelope();
    this.showComparisons();
    this.voiceSelect.replaceChildren(...this.state.voices.map((v, i) => this.element("option", {
      value: String(i), text: `@v${v.number}${v.source ? ` ${v.source}` : ""}` })));
    this.voiceSelect.value = String(this.state.current);
    this.audio.setPatch(this.t.patchBytes(this.voice.fields));
    this.showVoice();
  }

  showVoice() {
    const started = performance.now();
    const voice = this.voice;
    const x = this.text;
    voice.fields.forEach((value, i) => {
      if (this.inputs[i] !== document.activeElement || Number(this.inputs[i].value) !== value) {
        this.inputs[i].value = String(value);
      }
    });
    this.editedMark.textContent = this.edited() ? x.edited : "";
    this.undoButton.disabled = !voice.undo.length;
    this.redoButton.disabled = !voice.redo.length;
    this.revertButton.disabled = !this.edited();
    this.textShown.textContent = this.voiceText();
    this.measureSelect.value = String(this.state.measureNote);
    this.octaveShown.textContent = String(this.state.octave);
    this.host.querySelector(`#studio-play-${this.state.play}`).checked = true;
    this.drawKeyboard();
    this.measure();
    const ms = performance.now() - started;
    this.redrawMs.push(ms);
    this.host.dataset.redrawMs = ms.toFixed(2);
  }

  // What B can be for this voice: its wave, the built-ins the listing names
  // with their distance, then the others.
  showComparisons() {
    const voice = this.voice;
    const x = this.text;
    this.compareSelect.replaceChildren(
      ...(voice.wave ? [this.element("option", { value: "wave", text: x.sourceWave })] : []),
      ...voice.builtins.map((b) => this.element("option", { value: String(b.number),
        text: `@${b.number - 1} ${b.name} ${b.logSpectralDb.toFixed(1)} dB` })),
      ...this.builtins.filter((b) => !voice.builtins.some((c) => c.number === b.number))
        .map((b) => this.element("option", { value: String(b.number), text: `@${b.number - 1} ${b.name}` })));
    if (![...this.compareSelect.options].some((o) => o.value === this.state.compare)) {
      this.state.compare = this.compareSelect.options[0].value;
    }
    this.compareSelect.value = this.state.compare;
  }

  // ---- the figures

  measure() {
    const voice = this.voice;
    const x = this.text;
    const note = this.state.measureNote + (voice.half ? 12 : 0);
    const m = this.t.measureVoice(voice.fields, voice.wave, this.t.notePitch(note), RELEASED_SAMPLES);
    const figure = (lsd, cosine) => `${x.distance} ${lsd.toFixed(1)} dB · ${x.cosine} ${cosine.toFixed(1)}`;
    let words = voice.wave ? figure(m.logSpectralDb, m.cosine) : x.noWave;
    if (voice.figures && !this.edited()) {
      words += ` (${x.asConverted}: ${figure(voice.figures.logSpectralDb, voice.figures.cosine)})`;
    }
    this.figures.textContent = words;
    this.figures.dataset.logSpectralDb = voice.wave ? m.logSpectralDb.toFixed(4) : "";
    this.figures.dataset.cosine = voice.wave ? m.cosine.toFixed(4) : "";
    this.lastMeasure = m;

    // The level frame by frame, less the step a silent channel sends.
    const levels = m.levels;
    const frames = Math.floor(levels.length / LEVEL_FRAME);
    const rms = new Float64Array(frames);
    let loudest = 0;
    for (let f = 0; f < frames; f++) {
      let sum = 0;
      for (let n = f * LEVEL_FRAME; n < (f + 1) * LEVEL_FRAME; n++) {
        const d = levels[n];
        const s = d > 0 ? d - 1 : d + 1;
        sum += s * s;
      }
      rms[f] = Math.sqrt(sum / LEVEL_FRAME);
      if (rms[f] > rms[loudest] && (f + 1) * LEVEL_FRAME <= HELD_SAMPLES) loudest = f;
    }
    const colour = this.colours();
    this.drawLevel(rms, colour);
    this.drawHarmonics(m.voiceDb, voice.wave ? m.waveDb : null, colour);
    this.drawWaveform(levels, loudest * LEVEL_FRAME, m.period, voice.wave,
                      noteFrequency(this.state.measureNote), colour);
  }

  colours() {
    const style = getComputedStyle(this.host);
    return { fg: style.getPropertyValue("--fg") || "#000", accent: style.getPropertyValue("--accent") || "#15c",
             muted: style.getPropertyValue("--muted") || "#888", line: style.getPropertyValue("--line") || "#ddd" };
  }

  canvas(id) {
    const c = this.host.querySelector(`#${id}`);
    const g = c.getContext("2d");
    g.clearRect(0, 0, c.width, c.height);
    return { g, w: c.width, h: c.height };
  }

  drawLevel(rms, colour) {
    const { g, w, h } = this.canvas("studio-level");
    const peak = Math.max(...rms, 1e-9);
    const total = rms.length;
    const x = (f) => (f / Math.max(1, total - 1)) * (w - 1);
    const y = (v) => {
      const db = v > 0 ? Math.max(LEVEL_FLOOR_DB, 20 * Math.log10(v / peak)) : LEVEL_FLOOR_DB;
      return 4 + ((h - 8) * db) / LEVEL_FLOOR_DB;
    };
    g.strokeStyle = colour.line;
    const keyOff = x(HELD_SAMPLES / LEVEL_FRAME);
    g.beginPath(); g.moveTo(keyOff, 0); g.lineTo(keyOff, h); g.stroke();
    g.strokeStyle = colour.accent;
    g.lineWidth = 2;
    g.beginPath();
    for (let f = 0; f < total; f++) g[f ? "lineTo" : "moveTo"](x(f), y(rms[f]));
    g.stroke();
    g.lineWidth = 1;
  }

  drawHarmonics(voiceDb, waveDb, colour) {
    const { g, w, h } = this.canvas("studio-harmonics");
    const count = voiceDb.length;
    const step = w / count;
    const y = (db) => 4 + ((h - 8) * Math.max(-40, Math.min(0, db))) / -40;
    g.fillStyle = colour.accent;
    for (let k = 0; k < count; k++) {
      g.fillRect(k * step + 1, y(voiceDb[k]), Math.max(1, step - 2), h - 4 - y(voiceDb[k]));
    }
    if (waveDb) {
      g.fillStyle = colour.fg;
      for (let k = 0; k < count; k++) {
        if (waveDb[k] > -40) g.fillRect(k * step + step / 2 - 2, y(waveDb[k]) - 2, 4, 4);
      }
    }
  }

  drawWaveform(levels, start, period, wave, frequency, colour) {
    const { g, w, h } = this.canvas("studio-wave");
    const length = Math.max(2, Math.round(period));
    const segment = Array.from(levels.subarray(start, start + length), (d) => (d > 0 ? d - 1 : d + 1));
    const biggest = Math.max(1, ...segment.map(Math.abs));
    // The source wave stepped over the note's period, at the shift that
    // matches the FM waveform best (the sound does not start at a fixed
    // point of the wave).
    const notePeriod = CHIP_RATE / frequency;
    let shift = 0;
    if (wave) {
      let best = -Infinity;
      for (let s = 0; s < Math.round(notePeriod); s++) {
        let c = 0;
        for (let n = 0; n < segment.length; n++) {
          c += segment[n] * wave[Math.floor(((n + s) % notePeriod) / notePeriod * 32) % 32];
        }
        if (c > best) { best = c; shift = s; }
      }
    }
    const x = (n) => (n / (segment.length - 1)) * (w - 1);
    g.strokeStyle = colour.line;
    g.beginPath(); g.moveTo(0, h / 2); g.lineTo(w, h / 2); g.stroke();
    if (wave) {
      g.strokeStyle = colour.muted;
      g.beginPath();
      for (let n = 0; n < segment.length; n++) {
        const v = wave[Math.floor(((n + shift) % notePeriod) / notePeriod * 32) % 32] / 128;
        g[n ? "lineTo" : "moveTo"](x(n), h / 2 - v * (h / 2 - 4));
      }
      g.stroke();
    }
    g.strokeStyle = colour.accent;
    g.lineWidth = 2;
    g.beginPath();
    segment.forEach((v, n) => g[n ? "lineTo" : "moveTo"](x(n), h / 2 - (v / biggest) * (h / 2 - 4)));
    g.stroke();
    g.lineWidth = 1;
  }

  // ---- playing

  setPlay(which) {
    this.state.play = which;
    this.save();
    this.resound();
  }

  // What a note sounds as now: A the FM voice, B the chosen comparison; Shift
  // held turns it over.
  currentSound() {
    const which = (this.state.play === "B") !== this.shiftHeld ? "B" : "A";
    return which === "A" ? "fm" : this.state.compare;
  }

  startSound(entry) {
    const voice = this.voice;
    const sound = this.currentSound();
    entry.sound = sound;
    if (sound === "fm") {
      const pitch = this.t.notePitch(Math.min(HIGHEST_NOTE, entry.note + (voice.half ? 12 : 0)));
      entry.id = this.audio.fmOn({ patch: this.t.patchBytes(voice.fields), ...pitch, volume: entry.volume });
    } else if (sound === "wave" && voice.wave) {
      entry.id = this.audio.waveOn({ wave: voice.wave, frequency: noteFrequency(entry.note), volume: entry.volume });
    } else {
      entry.id = this.audio.builtinOn({ number: Number(sound), chip: this.builtins[0]?.chip,
                                        ...this.t.notePitch(entry.note), volume: entry.volume });
    }
  }

  stopSound(entry) {
    this.audio.off(entry.id);
  }

  // Held notes change over to the sound the keys now play.
  resound() {
    for (const entry of this.held.values()) {
      if (entry.sound !== this.currentSound()) {
        this.stopSound(entry);
        this.startSound(entry);
      }
    }
    this.showSounding();
  }

  noteOn(holder, note, volume = 0) {
    if (note < LOWEST_NOTE || note > HIGHEST_NOTE) return;
    if (this.held.has(holder)) this.noteOff(holder);
    const entry = { note, volume };
    this.held.set(holder, entry);
    this.startSound(entry);
    this.showSounding();
  }

  noteOff(holder) {
    const entry = this.held.get(holder);
    if (!entry) return;
    this.held.delete(holder);
    this.stopSound(entry);
    this.showSounding();
  }

  releaseAll() {
    for (const holder of [...this.held.keys()]) this.noteOff(holder);
  }

  moveOctave(by) {
    const octave = Math.max(LOWEST_OCTAVE, Math.min(HIGHEST_OCTAVE, this.state.octave + by));
    if (octave === this.state.octave) return;
    this.state.octave = octave;
    this.octaveShown.textContent = String(octave);
    this.save();
    this.drawKeyboard();
  }

  // Notes sounding, lowest first: "C4 E4 G4" (with the volume where not 0).
  showSounding() {
    const notes = [...this.held.values()].sort((a, b) => a.note - b.note);
    const words = notes.map((e) => `${noteName(e.note)}${e.volume ? ` V${e.volume}` : ""}` +
                                   (e.sound === "fm" ? "" : ` (${e.sound === "wave" ? this.text.sourceWave : `@${Number(e.sound) - 1}`})`));
    this.soundingShown.textContent = `${this.text.sounding}: ${words.join(" ") || "—"}`;
    this.host.dataset.sounding = notes.map((e) => noteName(e.note)).join(" ");
    const down = new Set(notes.map((e) => e.note));
    for (const key of this.keyboard.children) {
      key.classList.toggle("down", down.has(Number(key.dataset.note)));
    }
  }

  // Two octaves and a C from the lower row's C, each key labelled with the
  // computer key that plays it.
  drawKeyboard() {
    const first = 12 * (this.state.octave + 1);
    if (this.keyboard.dataset.first === String(first)) return;
    this.keyboard.dataset.first = String(first);
    const labels = new Map([...KEY_SEMITONES].map(([code, s]) => [first + s, KEY_LABELS.get(code)]));
    const keys = [];
    let white = 0;
    for (let note = first; note <= first + 24; note++) {
      const black = [1, 3, 6, 8, 10].includes(note % 12);
      const key = this.element("div", { class: black ? "key black" : "key white", "data-note": String(note) },
        this.element("span", { text: labels.get(note) ?? "" }));
      if (note % 12 === 0) key.append(this.element("small", { text: noteName(note) }));
      key.style.setProperty("--at", String(black ? white - 0.3 : white));
      if (!black) white++;
      keys.push(key);
    }
    this.keyboard.style.setProperty("--whites", String(white));
    this.keyboard.replaceChildren(...keys);
    this.showSounding();
  }

  // ---- input

  listen() {
    this.onKeyDown = (event) => {
      if (this.host.hidden || isTextBox(event.target) || isTextBox(document.activeElement)) return;
      if (event.ctrlKey || event.metaKey || event.altKey) {
        const undo = event.code === "KeyZ" && !event.shiftKey;
        const redo = event.code === "KeyY" || (event.code === "KeyZ" && event.shiftKey);
        if (undo || redo) {
          event.preventDefault();
          if (undo) this.undo(); else this.redo();
        }
        return;
      }
      const code = event.code;
      const semitone = KEY_SEMITONES.get(code);
      const ours = semitone !== undefined || code === "Minus" || code === "Equal" ||
                   code === "ShiftLeft" || code === "ShiftRight";
      if (!ours) return;
      event.preventDefault();
      if (event.repeat) return;
      if (code === "Minus") this.moveOctave(-1);
      else if (code === "Equal") this.moveOctave(1);
      else if (code.startsWith("Shift")) {
        this.shiftHeld = true;
        this.resound();
      } else this.noteOn(`key:${code}`, 12 * (this.state.octave + 1) + semitone, 0);
    };
    this.onKeyUp = (event) => {
      if (event.code.startsWith("Shift")) {
        if (this.shiftHeld) {
          this.shiftHeld = false;
          this.resound();
        }
        return;
      }
      // Released even from a text box: a note keyed before the focus moved.
      if (this.held.has(`key:${event.code}`)) this.noteOff(`key:${event.code}`);
    };
    this.onBlur = () => {
      this.shiftHeld = false;
      this.releaseAll();
    };
    window.addEventListener("keydown", this.onKeyDown);
    window.addEventListener("keyup", this.onKeyUp);
    window.addEventListener("blur", this.onBlur);

    // Mouse and touch: a pressed pointer plays the key under it.
    const keyAt = (event) => event.target.closest?.(".key");
    this.keyboard.addEventListener("pointerdown", (event) => {
      const key = keyAt(event);
      if (!key) return;
      event.preventDefault();
      // Slides from key to key: the key under the pointer plays, not the first.
      if (key.hasPointerCapture?.(event.pointerId)) key.releasePointerCapture(event.pointerId);
      this.noteOn(`pointer:${event.pointerId}`, Number(key.dataset.note), 0);
    });
    this.keyboard.addEventListener("pointerover", (event) => {
      const key = keyAt(event);
      const entry = this.held.get(`pointer:${event.pointerId}`);
      if (key && entry && entry.note !== Number(key.dataset.note)) {
        this.noteOn(`pointer:${event.pointerId}`, Number(key.dataset.note), 0);
      }
    });
    const up = (event) => this.noteOff(`pointer:${event.pointerId}`);
    for (const type of ["pointerup", "pointercancel"]) window.addEventListener(type, up);
    this.keyboard.addEventListener("pointerleave", up);
  }

  // One MIDI message: note on and off on any channel, the velocity as the
  // channel's volume (V = 15 − ⌊velocity / 8⌋), velocity 0 a note-off.
  midiMessage(data) {
    const [status, note, velocity] = data;
    const kind = status & 0xf0;
    const holder = `midi:${status & 0x0f}:${note}`;
    if (kind === 0x90 && velocity > 0) this.noteOn(holder, note, 15 - Math.floor(velocity / 8));
    else if (kind === 0x80 || kind === 0x90) this.noteOff(holder);
  }

  async startMidi() {
    if (!navigator.requestMIDIAccess) return;
    try {
      const access = await navigator.requestMIDIAccess();
      const attach = () => {
        let count = 0;
        for (const input of access.inputs.values()) {
          input.onmidimessage = (event) => this.midiMessage(event.data);
          count++;
        }
        this.midiShown.textContent = count ? this.text.midiInputs(count) : "";
      };
      access.onstatechange = attach;
      attach();
    } catch (e) {
      // No MIDI allowed: the computer's keys still play.
    }
  }

  // ---- keeping

  async copy(text) {
    try {
      await navigator.clipboard.writeText(text);
      this.keepStatus.textContent = this.text.copied;
    } catch (e) {
      this.keepStatus.textContent = this.text.notCopied;
    }
  }

  download() {
    const voice = this.voice;
    const bytes = this.t.furnaceInstrument(voice.fields, voice.number, voice.source);
    const a = this.element("a", { download: `v${String(voice.number).padStart(2, "0")}.fui`,
                                  href: URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" })) });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
}

// The studio in a section of its own after the converter, closed until a
// voice is opened in it.
export function makeStudio(t, lang) {
  const host = document.createElement("section");
  host.id = "studio";
  host.hidden = true;
  document.getElementById("converter").after(host);
  const studio = new Studio(t, lang, host);
  // For tests and other tools: the studio takes MIDI messages as a MIDI
  // input hands them (window.tembrixStudio.midiMessage([0x90, 60, 100])).
  window.tembrixStudio = studio;
  return studio;
}
