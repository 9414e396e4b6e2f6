// The chip's sound in the page: renderNotes against tembrix-render sample for
// sample, chords against the sum of their notes, the tenth note, a voice
// changed under a held note, and the resampler at 48,000 Hz.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const CHIP_RATE = 3579545 / 72;
const LOAD = `window.__t ??= await (await import("./tembrix.js")).loadTembrix()`;

// Custom voices in the converter's layout: one of each envelope type, with
// vibrato, tremolo, key scaling, feedback and the half-sine waveforms.
const HELD_VOICE = `@v1 = { ; held
;TL FB
 30, 5,
;AR DR SL RR KL MT AM VB EG KR DT
 15, 4, 3, 5, 1, 2, 0, 1, 1, 0, 0,
 12, 3, 2, 6, 0, 1, 1, 0, 1, 1, 1 }
`;
const DECAYING_VOICE = `@v2 = { ; decaying
;TL FB
 18, 3,
;AR DR SL RR KL MT AM VB EG KR DT
 15, 6, 8, 7, 2, 1, 1, 0, 0, 1, 1,
 14, 5, 4, 8, 3, 3, 0, 1, 0, 0, 0 }
`;

// The voices of the table: the texts above and built-ins by the music
// language's number, as tembrix-render --builtin takes them.
const VOICES = [
  { name: "held custom voice", text: HELD_VOICE },
  { name: "decaying custom voice", text: DECAYING_VOICE },
  { name: "@0 Violin", builtin: 0 },
  { name: "@2 Piano", builtin: 2 },
  { name: "@11 Vibraphone", builtin: 11 },
  { name: "the VRC7's @0 Bell", builtin: 0, chip: "vrc7" },
  { name: "the YM2423's @13 Synth Bass", builtin: 13, chip: "ym2423" },
];
// Notes by name and by F-number and block, at the start and later.
const NOTES = [
  { name: "A4 from 0 s, held 0.5 s", note: "A4", start: 0, end: 0.5, args: ["--note", "A4"] },
  { name: "F-number 300 block 2 from 0.0123 s, held 0.2 s", fnum: 300, block: 2, start: 0.0123,
    end: 0.2123, args: ["--fnum", "300", "--block", "2"] },
  { name: "C7 from 0.3 s, held 0.05 s", note: "C7", start: 0.3, end: 0.35, args: ["--note", "C7"] },
];
const VOLUMES = [0, 9];
const SUSTAINS = [false, true];

function wavSamples(file) {
  const bytes = readFileSync(file);
  // tembrix-render's WAV: a 44-byte header, then 16-bit mono samples.
  return new Int16Array(bytes.buffer.slice(bytes.byteOffset + 44, bytes.byteOffset + bytes.length));
}

function base64(array) {
  return Buffer.from(array.buffer, array.byteOffset, array.byteLength).toString("base64");
}

// In the page: the Float32Array of a renderNotes call (its arguments as
// JavaScript source) compared with expected 16-bit samples placed at `at`:
// the mismatches, the first, and whether everything before `at` is 0.
function compareInPage(browser, call, expected, at) {
  return browser.eval(`(async () => {
    ${LOAD};
    const got = await ${call};
    const bytes = Uint8Array.from(atob(${JSON.stringify(base64(expected))}), (c) => c.charCodeAt(0));
    const want = new Int16Array(bytes.buffer);
    let mismatches = 0, first = -1;
    for (let i = 0; i < want.length; i++) {
      if (got[${at} + i] !== want[i] / 32768) {
        mismatches++;
        if (first < 0) first = i;
      }
    }
    const before = got.subarray(0, ${at}).every((x) => x === 0);
    return { length: got.length, mismatches, first, before };
  })()`);
}

async function testAgainstRender(browser, freshPage, renderProgram, check) {
  const folder = mkdtempSync(join(tmpdir(), "tembrix-chip-sound-"));
  try {
    let cases = 0;
    const failed = [];
    for (const voice of VOICES) {
      await freshPage();
      const input = join(folder, "voice.txt");
      if (voice.text) writeFileSync(input, voice.text);
      for (const note of NOTES) {
        for (const volume of VOLUMES) {
          for (const sustain of SUSTAINS) {
            const hold = note.end - note.start;
            const args = [...note.args, "--volume", String(volume), "--hold", String(hold),
              "--out", folder, ...(sustain ? ["--sustain"] : []),
              ...(voice.text ? [input] : ["--builtin", `@${voice.builtin}`]),
              ...(voice.chip ? ["--chip", voice.chip] : [])];
            const run = spawnSync(renderProgram, args);
            const wav = wavSamples(run.stdout.toString("utf8").trim());
            const at = Math.round(note.start * 49716);
            const played = { start: note.start, end: note.end, volume, sustain };
            if (note.note) played.note = note.note;
            else Object.assign(played, { fnum: note.fnum, block: note.block });
            const voiceSource = voice.text ? JSON.stringify(voice.text) : `{ builtin: ${voice.builtin} }`;
            const r = await compareInPage(
              browser, `__t.renderNotes(${voiceSource}, [${JSON.stringify(played)}]` +
                       (voice.chip ? `, { chip: "${voice.chip}" })` : ")"), wav, at);
            // The default length: the note's end plus the render's 0.2 s release.
            const length = Math.round((note.end + 0.2) * 49716);
            cases++;
            if (run.status !== 0 || r.mismatches || !r.before || r.length !== length ||
                at + wav.length > length + 1) {
              failed.push(`${voice.name}, ${note.name}, volume ${volume}${sustain ? ", sustain" : ""}: ` +
                          `${JSON.stringify(r)} (render status ${run.status}, ${wav.length} samples)`);
            }
          }
        }
      }
    }
    check(`renderNotes at 49,716 Hz equals tembrix-render's WAV / 32768 sample for sample (${cases} ` +
          "voices × notes × volumes × sustain)", failed.length === 0 &&
          cases === VOICES.length * NOTES.length * VOLUMES.length * SUSTAINS.length, failed.join("\n     "));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Several notes sum as their single renders placed at their starts; a tenth
// note cuts the oldest.
async function testChords(browser, check) {
  const r = await browser.eval(`(async () => {
    ${LOAD};
    const voice = ${JSON.stringify(HELD_VOICE)};
    const sumOf = async (notes, seconds) => {
      const sum = new Float64Array(Math.round(seconds * 49716));
      for (const note of notes) {
        const single = await __t.renderNotes(voice, [note], { seconds });
        single.forEach((x, i) => { sum[i] += x; });
      }
      return sum;
    };
    const differences = (got, want) => got.reduce((n, x, i) => n + (x !== want[i]), 0);
    const chord = [
      { note: "C4", start: 0, end: 0.4 },
      { note: "E4", start: 0.05, end: 0.3, volume: 4 },
      { note: "G4", start: 0.1, end: 0.35, sustain: true },
      { fnum: 400, block: 5, start: 0.1, end: 0.12, volume: 9 },
    ];
    const got = await __t.renderNotes(voice, chord, { seconds: 0.6 });
    const chordDifferences = differences(got, await sumOf(chord, 0.6));
    const sounding = got.some((x, i) => i > 0 && x !== got[i - 1]);

    // Ten notes held together: the tenth ends the first as it starts.
    const ten = Array.from({ length: 10 }, (_, i) =>
      ({ fnum: 250 + 20 * i, block: 4, start: 0.01 * i, end: 0.5 }));
    const all = await __t.renderNotes(voice, ten, { seconds: 0.6 });
    const tenth = Math.round(0.09 * 49716);
    const first = await __t.renderNotes(voice, [ten[0]], { seconds: 0.6 });
    const rest = await sumOf(ten.slice(1), 0.6);
    const want = rest.map((x, i) => (i < tenth ? x + first[i] : x));
    return { chordDifferences, sounding, tenDifferences: differences(all, want),
             cutMatters: first.subarray(tenth).some((x) => x !== 0) };
  })()`);
  check("a chord of four notes at their starts equals the sum of their single renders",
        r.chordDifferences === 0 && r.sounding, JSON.stringify(r));
  check("ten notes held together: the tenth cuts the oldest as it starts",
        r.tenDifferences === 0 && r.cutMatters, JSON.stringify(r));
}

// A held note's voice changed through chip_audio.js's setVoice: before the
// change it is the old voice's render, from a few samples after it (where
// the feedback still remembers the old modulator) the new voice's.
async function testVoiceChange(browser, check) {
  const r = await browser.eval(`(async () => {
    ${LOAD};
    const audio = await import("./chip_audio.js");
    const wasm = await audio.loadChipWasm();
    const before = __t.voiceBytes(${JSON.stringify(HELD_VOICE)});
    const after = __t.voiceBytes(${JSON.stringify(HELD_VOICE.replace(" 30, 5,", " 12, 5,"))});
    const seconds = 0.6;
    const context = new OfflineAudioContext(
      { numberOfChannels: 1, length: Math.round(seconds * 49716), sampleRate: 49716 });
    const chip = await audio.createChipAudio(context, wasm);
    const { fnum, block } = audio.notePitch("A4");
    const id = chip.noteOn({ voice: before, fnum, block, time: 0 });
    chip.setVoice(after, 0.2);
    chip.noteOff(id, 0.4);
    await chip.flush();
    const got = (await context.startRendering()).getChannelData(0);
    const note = [{ note: "A4", start: 0, end: 0.4 }];
    const old = await __t.renderNotes(before, note, { seconds });
    const fresh = await __t.renderNotes(after, note, { seconds });
    const change = Math.round(0.2 * 49716);
    const settle = 16;
    let oldPart = 0, newPart = 0;
    for (let i = 0; i < got.length; i++) {
      if (i < change && got[i] !== old[i]) oldPart++;
      if (i >= change + settle && got[i] !== fresh[i]) newPart++;
    }
    const changed = old.subarray(change + settle).some((x, i) => x !== fresh[change + settle + i]);
    await chip.close();

    // A key-off sent at once for a note keyed later waits for the note.
    const later = new OfflineAudioContext(
      { numberOfChannels: 1, length: Math.round(seconds * 49716), sampleRate: 49716 });
    const chip2 = await audio.createChipAudio(later, wasm);
    chip2.noteOff(chip2.noteOn({ builtin: 2, fnum, block, time: 0.1 }));
    await chip2.flush();
    const short = (await later.startRendering()).getChannelData(0);
    const want = await __t.renderNotes({ builtin: 2 }, [{ note: "A4", start: 0.1, end: 0.1 }], { seconds });
    const offFirst = short.reduce((n, x, i) => n + (x !== want[i]), 0);
    return { oldPart, newPart, changed, offFirst };
  })()`);
  check("setVoice changes a held note at once: the old voice's samples before, the new voice's after",
        r.oldPart === 0 && r.newPart === 0 && r.changed, JSON.stringify(r));
  check("a key-off sent before its note has started releases the note as it starts",
        r.offFirst === 0, JSON.stringify(r));
}

// A radix-2 FFT in place (re, im of length 2^k).
function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i++) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let size = 2; size <= n; size *= 2) {
    const step = (-2 * Math.PI) / size;
    for (let start = 0; start < n; start += size) {
      for (let k = 0; k < size / 2; k++) {
        const wr = Math.cos(step * k), wi = Math.sin(step * k);
        const a = start + k, b = a + size / 2;
        const tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

const FFT_SIZE = 32768;

// Power in dB of a Blackman-Harris windowed stretch (its sidelobes lie
// 92 dB down), per bin of rate / FFT_SIZE.
function spectrum(samples, from) {
  const re = new Float64Array(FFT_SIZE);
  const im = new Float64Array(FFT_SIZE);
  const a = [0.35875, 0.48829, 0.14128, 0.01168];
  for (let i = 0; i < FFT_SIZE; i++) {
    const x = (2 * Math.PI * i) / (FFT_SIZE - 1);
    const w = a[0] - a[1] * Math.cos(x) + a[2] * Math.cos(2 * x) - a[3] * Math.cos(3 * x);
    re[i] = samples[from + i] * w;
  }
  fft(re, im);
  const db = new Float64Array(FFT_SIZE / 2);
  for (let k = 0; k < db.length; k++) db[k] = 10 * Math.log10(re[k] * re[k] + im[k] * im[k] + 1e-30);
  return db;
}

// The local peaks of a spectrum at most `range` dB below its strongest: { hz, db }.
function peaks(db, rate, range) {
  const top = Math.max(...db.subarray(1));
  const found = [];
  for (let k = 2; k < db.length - 2; k++) {
    if (db[k] > top - range && db[k] >= db[k - 1] && db[k] > db[k + 1] && db[k] >= db[k - 2] &&
        db[k] > db[k + 2]) {
      // The peak's frequency between bins, from the parabola through three.
      const offset = (0.5 * (db[k - 1] - db[k + 1])) / (db[k - 1] - 2 * db[k] + db[k + 1]);
      found.push({ hz: ((k + offset) * rate) / FFT_SIZE, db: db[k] - top });
    }
  }
  return { top, found };
}

// At 48,000 Hz a held note of a voice without vibrato is the 49,716 Hz note
// resampled: the same pitch within 1 cent, and nothing it lacks louder than
// 60 dB below its strongest harmonic.
async function testResampled(browser, check) {
  // Held, no vibrato or tremolo; a bright voice with partials up to the
  // Nyquist frequency, so that aliasing would show.
  const voice = `@v3 = { ; bright
;TL FB
 16, 4,
;AR DR SL RR KL MT AM VB EG KR DT
 15, 0, 0, 5, 0, 3, 0, 0, 1, 0, 0,
 15, 0, 0, 5, 0, 1, 0, 0, 1, 0, 0 }
`;
  const rendered = await browser.eval(`(async () => {
    ${LOAD};
    const note = [{ note: "A5", start: 0, end: 1.2 }];
    const out = {};
    for (const rate of [49716, 48000]) {
      const s = await __t.renderNotes(${JSON.stringify(voice)}, note, { sampleRate: rate });
      let text = "";
      const bytes = new Uint8Array(s.buffer);
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
      out[rate] = btoa(text);
    }
    return out;
  })()`);
  const decode = (text) => {
    const bytes = Buffer.from(text, "base64");
    return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
  };
  const chipRate = 49716;
  const native = peaks(spectrum(decode(rendered[chipRate]), Math.round(0.3 * chipRate)), chipRate, 80);
  const resampled = peaks(spectrum(decode(rendered[48000]), Math.round(0.3 * 48000)), 48000, 80);

  // The strongest harmonic of each, compared in cents.
  const strongest = (p) => p.found.reduce((a, b) => (b.db > a.db ? b : a));
  const cents = 1200 * Math.log2(strongest(resampled).hz / strongest(native).hz);
  check("at 48,000 Hz a held note is within 1 cent of the 49,716 Hz note",
        Math.abs(cents) <= 1 && strongest(native).hz > 800,
        `${strongest(resampled).hz} Hz against ${strongest(native).hz} Hz: ${cents} cents`);

  // A component of the 48,000 Hz render 60 dB or less below its strongest
  // must be one of the native render's, within a bin and a half.
  const binHz = 48000 / FFT_SIZE;
  const strange = resampled.found.filter((p) => p.db > -60 &&
    !native.found.some((q) => Math.abs(q.hz - p.hz) <= 1.5 * binHz && q.db > p.db - 6));
  const aliasesPossible = native.found.some((q) => q.hz > 24000 && q.db > -60);
  check("... and every component absent from the 49,716 Hz render is ≥ 60 dB below its strongest harmonic",
        strange.length === 0 && resampled.found.length >= 10 && aliasesPossible,
        `${strange.length} strange: ${JSON.stringify(strange.slice(0, 5))}; ` +
        `${resampled.found.length} components, aliases possible: ${aliasesPossible}`);
}

// A voice text renderNotes cannot read is refused with the reader's reason,
// as tembrix-render gives it.
async function testUnreadableVoice(browser, renderProgram, check) {
  const folder = mkdtempSync(join(tmpdir(), "tembrix-chip-sound-"));
  try {
    const broken = HELD_VOICE.replace(" 12, 3, 2, 6,", " 12, 3, 2, 99,");
    writeFileSync(join(folder, "broken.txt"), broken);
    const run = spawnSync(renderProgram, ["--out", folder, join(folder, "broken.txt")]);
    const reason = run.stderr.toString("utf8").trim().split(": @v1: ")[1];
    const r = await browser.eval(`(async () => {
      ${LOAD};
      const refusal = async (voice) => {
        try {
          await __t.renderNotes(voice, [{ note: "A4", start: 0, end: 0.1 }]);
          return null;
        } catch (e) {
          return e.message;
        }
      };
      return { broken: await refusal(${JSON.stringify(broken)}), none: await refusal("@s1 = { 00 }") };
    })()`);
    check("renderNotes refuses a malformed voice text with tembrix-render's reason, and a text without one",
          run.status === 1 && reason && r.broken && r.broken.endsWith(`@v1: ${reason}`) &&
          /no FM voice definition/.test(r.none), `${JSON.stringify(r)} against "${reason}"`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export async function testChipSound(browser, site, renderProgram, check) {
  // Every render's processor holds a WebAssembly memory until the page lets
  // its context go; the browser runs out of address space for them after a
  // hundred or so, so each group of renders starts on a fresh page.
  const freshPage = () => browser.open(`${site}/ok/`);
  await testAgainstRender(browser, freshPage, renderProgram, check);
  await freshPage();
  await testChords(browser, check);
  await freshPage();
  await testVoiceChange(browser, check);
  await freshPage();
  await testResampled(browser, check);
  await freshPage();
  await testUnreadableVoice(browser, renderProgram, check);
}
