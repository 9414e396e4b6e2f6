// The AudioWorklet processor "tembrix-chip": our chip model (tembrix_chip.wasm,
// instantiated here from the bytes the page hands over in processorOptions,
// with no emscripten JavaScript) playing notes at the chip's rate. Every note
// keys its own freshly reset chip; the processor sums their DAC levels,
// scaled as tembrix-render's WAV samples over 32,768. At a context rate of
// 49,716 Hz the sum is the output; at any other rate a Kaiser-windowed sinc
// brings it to the context's rate.
//
// processorOptions:
//   wasm   the bytes of tembrix_chip.wasm (ArrayBuffer or Uint8Array)
//   notes  optional, for a render: [{ id, at, off, chip, instrument, bytes,
//          fnumber, block, volume, sustain }], at and off in chip samples
// Messages in: { type: "on", id, at, chip, instrument, bytes, fnumber, block,
//   volume, sustain }, { type: "off", id, at }, { type: "voice", bytes, at },
//   { type: "flush", ticket }, { type: "close" }; at in chip samples, null
//   or past: at once.
// Messages out: { type: "ended", id } when a note has fallen silent after its
//   key-off, or was cut; { type: "flushed", ticket } once every message
//   before the flush is taken; { type: "error", message }.

// The chip's samples a second, as the page counts them (a note starts at
// sample round(start × 49,716)).
const CHIP_RATE = 49716;
// Notes sounding at once: the chip's nine channels.
const MAX_NOTES = 9;
// A DAC level (±1 … ±256) times 127 is tembrix-render's 16-bit sample.
const LEVEL_SCALE = 127 / 32768;
// Chip samples rendered at a time between events.
const CHUNK = 1024;

// The resampler: a Kaiser-windowed sinc whose stop band starts at the lower
// of the two Nyquist frequencies and whose transition takes the 10 % below
// it, 80 dB down in the stop band.
const STOP_BAND_DB = 80;
const TRANSITION = 0.1;
// The kernel is tabulated at this many fractions of an input sample (its
// phases) and read between two of them linearly: an error far below the
// stop band.
const PHASES = 512;

// I0, the modified Bessel function of the first kind, for the window.
function besselI0(x) {
  let sum = 1;
  let term = 1;
  const q = (x * x) / 4;
  for (let k = 1; k < 64 && term > sum * 1e-17; k++) {
    term *= q / (k * k);
    sum += term;
  }
  return sum;
}

// The kernel as rows of taps, one row per phase p = 0 … PHASES: tap k of
// row p weighs the input sample (half − 1 − k) + p / PHASES samples before
// the output's time; slopes holds each row's difference to the next.
function makeKernel(inRate, outRate) {
  const nyquist = Math.min(inRate, outRate) / 2;
  const width = TRANSITION * nyquist;
  const cutoff = nyquist - width / 2;
  // Kaiser's estimates of the taps and the window's shape for the stop band.
  const estimate = (STOP_BAND_DB - 7.95) / (2.285 * 2 * Math.PI * (width / inRate));
  const half = Math.ceil(estimate / 2);
  const taps = 2 * half;
  const beta = 0.1102 * (STOP_BAND_DB - 8.7);
  const gain = (2 * cutoff) / inRate;
  const i0beta = besselI0(beta);
  const kernel = (t) => {
    const r = Math.abs(t) / half;
    if (r >= 1) return 0;
    const x = Math.PI * gain * t;
    return (gain * (x === 0 ? 1 : Math.sin(x) / x) * besselI0(beta * Math.sqrt(1 - r * r))) / i0beta;
  };
  const rows = new Float32Array((PHASES + 1) * taps);
  for (let p = 0; p <= PHASES; p++) {
    for (let k = 0; k < taps; k++) rows[p * taps + k] = kernel(half - 1 - k + p / PHASES);
  }
  const slopes = new Float32Array(PHASES * taps);
  for (let i = 0; i < slopes.length; i++) slopes[i] = rows[i + taps] - rows[i];
  return { rows, slopes, half };
}

class ChipProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const settings = options.processorOptions || {};
    const instance = new WebAssembly.Instance(new WebAssembly.Module(settings.wasm), {
      wasi_snapshot_preview1: {
        proc_exit(code) {
          throw new Error(`tembrix_chip.wasm exited (${code})`);
        },
      },
    });
    this.chip = instance.exports;
    if (this.chip._initialize) this.chip._initialize();
    this.memory = this.chip.memory;
    this.mixAt = this.chip.tembrix_chip_alloc(CHUNK * 4);
    this.bytesAt = this.chip.tembrix_chip_alloc(8);
    this.mix = new Int32Array(this.memory.buffer, this.mixAt, CHUNK);

    // Notes in the order they started: { id, ptr, finished }.
    this.notes = [];
    // Events not yet applied, in time order: { at, ...message }.
    this.events = [];
    // Chip samples made so far.
    this.position = 0;
    this.closed = false;

    this.resampled = sampleRate !== CHIP_RATE;
    if (this.resampled) {
      Object.assign(this, makeKernel(CHIP_RATE, sampleRate));
      // The chip's samples still needed: history[i] is sample historyStart + i.
      this.history = new Float32Array(4 * CHUNK + 4 * this.half);
      this.historyStart = -this.half;
      this.historyLength = 0;
      this.frame = 0;  // output frames made so far
      this.position = -this.half;
    }

    for (const note of settings.notes || []) {
      this.schedule({ type: "on", ...note });
      if (note.off !== undefined && note.off !== null) {
        this.schedule({ type: "off", id: note.id, at: note.off });
      }
    }
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === "flush") {
      this.port.postMessage({ type: "flushed", ticket: message.ticket });
      return;
    }
    if (message.type === "close") {
      for (const note of this.notes) this.chip.tembrix_chip_note_free(note.ptr);
      this.notes = [];
      this.events = [];
      this.closed = true;
      return;
    }
    this.schedule(message);
  }

  // Keeps the events in time order, those of one time in their order of
  // arrival; one whose time has passed happens on the next sample made. A
  // key-off never comes before its note's key-on.
  schedule(message) {
    let at = message.at === undefined || message.at === null ? -Infinity : Math.round(message.at);
    if (message.type === "off") {
      const on = this.events.find((e) => e.type === "on" && e.id === message.id);
      if (on && on.at > at) at = on.at;
    }
    const event = { ...message, at };
    let i = this.events.length;
    while (i > 0 && this.events[i - 1].at > at) i--;
    this.events.splice(i, 0, event);
  }

  putBytes(bytes) {
    new Uint8Array(this.memory.buffer, this.bytesAt, 8).set(bytes.subarray(0, 8));
  }

  apply(event) {
    const chip = this.chip;
    if (event.type === "on") {
      const custom = !event.instrument;
      if (custom) this.putBytes(event.bytes);
      const ptr = chip.tembrix_chip_note_on(
        event.chip | 0, event.instrument | 0, custom ? this.bytesAt : 0, event.fnumber | 0,
        event.block | 0, event.volume | 0, event.sustain ? 1 : 0);
      if (!ptr) {
        this.port.postMessage({ type: "error", message: `the chip cannot play note ${event.id}` });
        return;
      }
      if (this.notes.length >= MAX_NOTES) {
        // A tenth note cuts the oldest: one that has fallen silent if any.
        let cut = this.notes.findIndex((note) => note.finished);
        if (cut < 0) cut = 0;
        this.end(this.notes[cut]);
        this.notes.splice(cut, 1);
      }
      this.notes.push({ id: event.id, ptr, finished: false });
    } else if (event.type === "off") {
      const note = this.notes.find((n) => n.id === event.id);
      if (note) chip.tembrix_chip_note_off(note.ptr);
    } else if (event.type === "voice") {
      this.putBytes(event.bytes);
      for (const note of this.notes) chip.tembrix_chip_set_voice(note.ptr, this.bytesAt);
    }
  }

  end(note) {
    this.chip.tembrix_chip_note_free(note.ptr);
    if (!note.finished) this.port.postMessage({ type: "ended", id: note.id });
  }

  // The chip's next `count` samples (count ≤ CHUNK) into mix, as DAC level
  // sums, events applied on the samples they fall on.
  make(count) {
    const mix = this.mix;
    mix.fill(0, 0, count);
    let done = 0;
    while (done < count) {
      const now = this.position + done;
      while (this.events.length && this.events[0].at <= now) this.apply(this.events.shift());
      const until = this.events.length ? Math.min(count, this.events[0].at - this.position) : count;
      const length = until - done;
      for (const note of this.notes) {
        const sounding = this.chip.tembrix_chip_add(note.ptr, this.mixAt + 4 * done, length);
        if (!sounding && !note.finished) {
          note.finished = true;
          this.port.postMessage({ type: "ended", id: note.id });
        }
      }
      done = until;
    }
    this.position += count;
  }

  process(inputs, outputs) {
    const output = outputs[0][0];
    if (this.closed) {
      if (output) output.fill(0);
      return false;
    }
    const frames = output ? output.length : 128;
    if (!this.resampled) {
      this.make(frames);
      if (output) {
        for (let i = 0; i < frames; i++) output[i] = this.mix[i] * LEVEL_SCALE;
      }
      return true;
    }
    this.resample(output, frames);
    return true;
  }

  resample(output, frames) {
    const half = this.half;
    // The chip samples the block reads: from the first frame's lowest tap to
    // the last frame's highest.
    const lastFrame = this.frame + frames - 1;
    const first = Math.floor((this.frame * CHIP_RATE) / sampleRate) - half + 1;
    const last = Math.floor((lastFrame * CHIP_RATE) / sampleRate) + half;
    // Drop what no frame reads any more.
    const drop = Math.min(Math.max(0, first - this.historyStart), this.historyLength);
    if (drop > 0) {
      this.history.copyWithin(0, drop, this.historyLength);
      this.historyLength -= drop;
      this.historyStart += drop;
    }
    const needed = last + 1 - (this.historyStart + this.historyLength);
    if (this.historyLength + needed > this.history.length) {
      const grown = new Float32Array(2 * (this.historyLength + needed));
      grown.set(this.history.subarray(0, this.historyLength));
      this.history = grown;
    }
    for (let made = 0; made < needed;) {
      const count = Math.min(CHUNK, needed - made);
      this.make(count);
      const at = this.historyLength;
      for (let i = 0; i < count; i++) this.history[at + i] = this.mix[i] * LEVEL_SCALE;
      this.historyLength += count;
      made += count;
    }
    const history = this.history;
    const start = this.historyStart;
    const rows = this.rows;
    const slopes = this.slopes;
    const taps = 2 * half;
    for (let f = 0; f < frames; f++) {
      const x = ((this.frame + f) * CHIP_RATE) / sampleRate;
      const whole = Math.floor(x);
      const u = (x - whole) * PHASES;
      const phase = u | 0;
      const between = u - phase;
      const row = phase * taps;
      let sum = 0;
      let slope = 0;
      for (let k = 0, i = whole - half + 1 - start; k < taps; k++, i++) {
        const sample = history[i];
        sum += sample * rows[row + k];
        slope += sample * slopes[row + k];
      }
      if (output) output[f] = sum + between * slope;
    }
    this.frame += frames;
  }
}

registerProcessor("tembrix-chip", ChipProcessor);
