// The page's voice studio in headless Chromium: real key presses, MIDI
// messages, field edits, undo, a reload, and what it keeps, against the
// native tembrix-convert and tembrix-render.
// Usage: node tests/web/studio_test.mjs DIST_WEB_DIR TEMBRIX_CONVERT TEMBRIX_RENDER
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { Browser, serve } from "./browser.mjs";

const [distArg, convertArg, renderArg] = process.argv.slice(2);
if (!distArg || !convertArg || !renderArg) {
  console.error("usage: node studio_test.mjs DIST_WEB_DIR TEMBRIX_CONVERT TEMBRIX_RENDER");
  process.exit(2);
}
const dist = resolve(distArg);
const convertProgram = resolve(convertArg);
const renderProgram = resolve(renderArg);
const voices = readFileSync(new URL("../../examples/voices.txt", import.meta.url), "utf8");

let failures = 0;
function check(name, ok, detail = "") {
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${ok || !detail ? "" : `\n     ${detail}`}`);
  if (!ok) failures++;
}

function run(program, args, input, cwd) {
  const r = spawnSync(program, args, { input, cwd, env: { ...process.env, LANG: "C", LC_ALL: "C" } });
  if (r.status !== 0) throw new Error(`${program} ${args.join(" ")}: ${r.stderr}`);
  return r;
}

// tembrix-render's WAV of a voice text: its 16-bit samples.
function renderedSamples(text, args, work) {
  run(renderProgram, [...args, "--out", work, "-"], Buffer.from(text), work);
  const number = /@v(\d+)/.exec(text)[1];
  const wav = readFileSync(join(work, `v${number}.wav`));
  const data = wav.indexOf("data") + 8;
  return new Int16Array(wav.buffer.slice(wav.byteOffset + data, wav.byteOffset + wav.length));
}

const studio = (expression) => `(() => { const s = window.tembrixStudio; return ${expression}; })()`;
const shown = () => studio(`({ sounding: s.host.dataset.sounding,
  words: document.getElementById("studio-sounding").textContent,
  down: [...document.querySelectorAll("#studio-keys .key.down")].map((k) => Number(k.dataset.note)),
  octave: document.getElementById("studio-octave").textContent })`);
const studioText = () => `document.getElementById("studio-text").textContent`;
const figures = () => `(() => { const f = document.getElementById("studio-figures");
  return [Number(f.dataset.logSpectralDb), Number(f.dataset.cosine)]; })()`;

// A key pressed as the keyboard sends it: its position, its character, and
// whether the keyboard repeats it.
const KEYS = { Minus: ["-", 189, "-"], Equal: ["=", 187, "="], ShiftLeft: ["Shift", 16, ""],
               Enter: ["Enter", 13, "\r"] };
async function key(browser, type, code, autoRepeat = false) {
  const letter = code.slice(-1).toLowerCase();
  const [name, virtual, text] = KEYS[code] ?? [letter, letter.toUpperCase().charCodeAt(0), letter];
  await browser.page("Input.dispatchKeyEvent", {
    type, code, key: name, autoRepeat, windowsVirtualKeyCode: virtual,
    ...(type === "keyDown" && text ? { text } : {}),
  });
}

// The studio's calls to its sound, counted by kind: notes started (with
// their parameters) and stopped.
const SPY = `(() => {
  const audio = window.tembrixStudio.audio;
  window.__sounds = { on: [], off: 0 };
  for (const kind of ["fmOn", "waveOn", "builtinOn"]) {
    const real = audio[kind].bind(audio);
    audio[kind] = (params) => { window.__sounds.on.push({ kind, ...params }); return real(params); };
  }
  const off = audio.off.bind(audio);
  audio.off = (id) => { window.__sounds.off++; return off(id); };
})()`;

// The page without anything stored, the examples converted, the first
// voice in the studio.
async function openStudio(browser, site) {
  await browser.open(`${site}/`);
  await browser.eval(`localStorage.clear()`);
  await browser.open(`${site}/`);
  await browser.waitFor(`document.documentElement.dataset.state`);
  await browser.eval(`document.getElementById("input").value = ${JSON.stringify(voices)}`);
  await browser.click("#convert");
  await browser.waitFor(`document.querySelector("#studio-open button")`);
  await browser.click("#studio-open button");
  await browser.waitFor(`window.tembrixStudio && !window.tembrixStudio.host.hidden`);
  await browser.eval(SPY);
}

async function testPlaying(browser, site) {
  await openStudio(browser, site);
  await browser.eval(`document.activeElement.blur()`);
  const steps = [];
  for (const [type, code, repeat] of [["keyDown", "KeyZ"], ["keyDown", "KeyQ"], ["keyUp", "KeyZ"],
                                      ["keyUp", "KeyQ"], ["keyDown", "Equal"], ["keyUp", "Equal"],
                                      ["keyDown", "KeyE"], ["keyDown", "KeyE", true],
                                      ["keyUp", "KeyE"], ["keyDown", "Minus"], ["keyUp", "Minus"],
                                      ["keyDown", "KeyX", true]]) {
    await key(browser, type, code, repeat);
    steps.push(await browser.eval(shown()));
  }
  const sounding = steps.map((s) => s.sounding);
  check("key presses start and stop notes by position, the lower row from C4, the upper an octave up",
        JSON.stringify(sounding.slice(0, 4)) === JSON.stringify(["C4", "C4 C5", "C5", ""]) &&
        JSON.stringify(steps[1].down) === "[60,72]" && steps[1].words.includes("C4 C5"),
        JSON.stringify(steps.slice(0, 4)));
  check("= and - move the octave, shown; a repeated key starts nothing",
        steps[4].octave === "5" && sounding[6] === "E6" && sounding[7] === "E6" && sounding[8] === "" &&
        steps[9].octave === "4" && sounding[11] === "", JSON.stringify(steps.slice(4)));
  const sounds = await browser.eval(`window.__sounds`);  // the keys' notes alone so far
  const pitch = await browser.eval(studio(`[s.t.notePitch(60), s.t.notePitch(72), s.t.notePitch(88)]`));
  check("each note keys the FM voice at tembrix-render's F-number and block, and stops at its release",
        sounds.on.length === 3 && sounds.off === 3 && sounds.on.every((s) => s.kind === "fmOn") &&
        sounds.on.every((s, i) => s.fnumber === pitch[i].fnumber && s.block === pitch[i].block) &&
        pitch[0].block === 4 && pitch[2].block === 6,
        `${JSON.stringify(sounds)} ${JSON.stringify(pitch)}`);

  // Where the build has the chip's sound, the notes reach it.
  if (existsSync(join(dist, "chip_audio.js"))) {
    check("the notes are played by the chip model's audio worklet",
          await browser.eval(studio(`s.audio.chipReady()`)));
  }

  // The keyboard on screen: pressed with the mouse, slid to another key, let go.
  const centre = (note) => browser.eval(`(() => {
    const k = document.querySelector('#studio-keys .key[data-note="${note}"]');
    k.scrollIntoView({ block: "center" });
    const r = k.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height - 10 };
  })()`);
  const mouse = async (type, at) => browser.page("Input.dispatchMouseEvent",
    { type, x: at.x, y: at.y, button: "left", buttons: type === "mouseReleased" ? 0 : 1, clickCount: 1 });
  const c4 = await centre(60);
  await mouse("mousePressed", c4);
  const pressed = await browser.eval(shown());
  await mouse("mouseMoved", await centre(62));
  const slid = await browser.eval(shown());
  await mouse("mouseReleased", await centre(62));
  const released = await browser.eval(shown());
  check("the keyboard on screen plays the key pressed, follows a slide and stops when let go",
        pressed.sounding === "C4" && JSON.stringify(pressed.down) === "[60]" && slid.sounding === "D4" &&
        released.sounding === "", JSON.stringify([pressed, slid, released]));

  // Nothing while the focus is in a text box: a field or the converter's box.
  for (const [name, selector] of [["a field", 'input[data-field="3"]'], ["the text box", "#input"]]) {
    await browser.eval(`document.querySelector(${JSON.stringify(selector)}).focus()`);
    const before = await browser.eval(studioText());
    await key(browser, "keyDown", "KeyC");
    await key(browser, "keyDown", "Equal");
    const inBox = await browser.eval(shown());
    await key(browser, "keyUp", "KeyC");
    await key(browser, "keyUp", "Equal");
    check(`keys do nothing while the focus is in ${name}`,
          inBox.sounding === "" && inBox.octave === "4" && (await browser.eval(studioText())) === before,
          JSON.stringify(inBox));
    await browser.eval(`document.activeElement.blur()`);
  }

  // MIDI: any channel, the velocity as the volume, velocity 0 a note-off.
  const midi = [[[0x90, 60, 100]], [[0x93, 64, 127]], [[0x9f, 67, 8]], [[0x90, 60, 0]],
                [[0x83, 64, 40]], [[0x9f, 67, 1]], [[0x8f, 67, 0]]];
  const midiSteps = [];
  for (const [message] of midi) {
    midiSteps.push(await browser.eval(studio(`(s.midiMessage(new Uint8Array(${JSON.stringify(message)})),
      s.host.dataset.sounding)`)));
  }
  const volumes = (await browser.eval(`window.__sounds.on.slice(5)`)).map((s) => s.volume);
  check("MIDI note-ons and note-offs on any channel start and stop notes; velocity 0 stops",
        JSON.stringify(midiSteps) ===
          JSON.stringify(["C4", "C4 E4", "C4 E4 G4", "E4 G4", "G4", "G4", ""]),
        JSON.stringify(midiSteps));
  check("a MIDI note's volume is 15 - velocity / 8 (100 -> 3, 127 -> 0, 8 -> 14, 1 -> 15)",
        JSON.stringify(volumes) === "[3,0,14,15]", JSON.stringify(volumes));

  // The other sound: B plays the source wave, Shift held turns it over.
  await browser.click("#studio-play-B");
  await browser.eval(`document.activeElement.blur()`);
  await key(browser, "keyDown", "KeyV");
  await key(browser, "keyDown", "ShiftLeft");
  await key(browser, "keyUp", "ShiftLeft");
  await key(browser, "keyUp", "KeyV");
  const compared = (await browser.eval(`window.__sounds.on.slice(9)`)).map((s) => s.kind);
  await browser.click("#studio-play-A");
  check("with B the keys play the source wave; Shift held brings the FM voice back while held",
        JSON.stringify(compared) === JSON.stringify(["waveOn", "fmOn", "waveOn"]), JSON.stringify(compared));
}

// The studio's files are kept for offline use after the first visit, and an
// English browser gets the studio in English.
async function testKeptAndEnglish(browser, site) {
  const kept = await browser.waitFor(`(async () => {
    const cache = await caches.open("tembrix-web");
    const names = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
    return ["studio.js", "studio_audio.js", "studio.css"].every((f) => names.includes(f)) && names;
  })()`, 30);
  check("the service worker keeps the studio's files", !!kept, JSON.stringify(kept));
  const english = await Browser.start({ lang: "en-US" });
  try {
    await openStudio(english, site);
    const words = await english.eval(`[document.querySelector("#studio h2").textContent,
      document.querySelector('button[data-preset="2"]').textContent,
      document.getElementById("studio-revert").textContent]`);
    check("in an English browser the studio speaks English",
          JSON.stringify(words) === JSON.stringify(["Play and shape", "Plucked", "Back to the converted voice"]),
          JSON.stringify(words));
  } finally {
    await english.close();
  }
}

async function testEditing(browser, site, work) {
  await openStudio(browser, site);
  const native = run(convertProgram, [], Buffer.from(voices), dist).stdout.toString("utf8");
  const firstBlock = native.split("\r\n\r\n")[0];
  const original = { text: await browser.eval(studioText()), figures: await browser.eval(figures()) };
  check("the studio opens the converted voice as the converter wrote it, naming its source",
        original.text.replace("@v16 = { ; @s1", "@v16 = { ;") === `${firstBlock}\r\n\r\n` &&
        original.figures[0] > 0, JSON.stringify(original));

  // TL typed into its field, as a user types it.
  await browser.click('input[data-field="0"]');
  await browser.eval(`document.activeElement.select()`);
  await browser.type("20");
  await key(browser, "keyDown", "Enter");
  const edited = { text: await browser.eval(studioText()), figures: await browser.eval(figures()) };
  const lines = edited.text.split("\r\n");
  check("a field typed in changes the voice text, its name line ending in \" edited\"",
        lines[0] === "@v16 = { ; @s1 edited" && lines[2] === "        20, 6," &&
        lines.slice(3).join() === original.text.split("\r\n").slice(3).join(), JSON.stringify(edited.text));
  check("... and the figures against the wave", edited.figures[0] !== original.figures[0] &&
        edited.figures[1] !== original.figures[1], JSON.stringify([original.figures, edited.figures]));
  // What the figures are measured on is tembrix-render's note of the text.
  const measured = await browser.eval(studio(`Array.from(s.lastMeasure.levels)`));
  const rendered = renderedSamples(edited.text, ["--note", "A4", "--hold", "0.5", "--release", "0.5"], work);
  const same = measured.length === rendered.length && measured.every((d, i) => d * 127 === rendered[i]);
  check("the edited voice is measured on tembrix-render's samples of its text (A4, held 0.5 s)",
        same && measured.some((d) => Math.abs(d) > 100), `${measured.length} vs ${rendered.length}`);

  // The engine's offline renders (where the build has them) play the text
  // the studio shows as tembrix-render does.
  const hasRender = await browser.eval(studio(`typeof s.t.renderNotes === "function"`));
  if (hasRender) {
    const played = await browser.eval(studio(`s.t.renderNotes(${JSON.stringify(edited.text)},
      [{ note: "A4", start: 0, end: 0.5, volume: 0 }]).then((x) => Array.from(x))`));
    const wav = renderedSamples(edited.text, ["--note", "A4", "--hold", "0.5"], work);
    check("renderNotes of the edited voice text gives tembrix-render's samples",
          played.length === wav.length && played.every((v, i) => v === wav[i] / 32768),
          `${played.length} vs ${wav.length}`);
  } else {
    console.log("SKIP renderNotes of the edited text: this build has no renderNotes");
  }

  await browser.click("#studio-undo");
  const undone = { text: await browser.eval(studioText()), figures: await browser.eval(figures()) };
  check("undo restores the voice text and the figures", undone.text === original.text &&
        JSON.stringify(undone.figures) === JSON.stringify(original.figures), JSON.stringify(undone));
  await browser.click("#studio-redo");
  check("redo brings the edit back", (await browser.eval(studioText())) === edited.text);

  // At each of the studio's notes the voice is measured on tembrix-render's
  // note: the same F-number and block.
  for (const [note, name] of [[45, "A2"], [57, "A3"], [81, "A5"], [69, "A4"]]) {
    await browser.eval(`(() => { const s = document.getElementById("studio-note");
      s.value = "${note}"; s.dispatchEvent(new Event("change")); })()`);
    const levels = await browser.eval(studio(`Array.from(s.lastMeasure.levels)`));
    const wav = renderedSamples(edited.text, ["--note", name, "--hold", "0.5", "--release", "0.5"], work);
    check(`measured at ${name}, the note is tembrix-render --note ${name}'s`,
          levels.length === wav.length && levels.every((d, i) => d * 127 === wav[i]));
  }

  // The presets change only the carrier's AR DR SL RR EG.
  const presets = [["0", [15, 0, 0, 15, 1]], ["1", [15, 3, 15, 7, 1]], ["2", [15, 6, 15, 8, 0]],
                   ["3", [5, 0, 0, 6, 1]]];
  for (const [preset, envelope] of presets) {
    const before = await browser.eval(studio(`[...s.voice.fields]`));
    await browser.click(`button[data-preset="${preset}"]`);
    const after = await browser.eval(studio(`[...s.voice.fields]`));
    const expected = [...before];
    [13, 14, 15, 16, 21].forEach((f, i) => { expected[f] = envelope[i]; });
    check(`envelope preset ${preset} sets the carrier's AR DR SL RR EG to ${envelope.join(" ")}, ` +
          "nothing else", JSON.stringify(after) === JSON.stringify(expected), JSON.stringify(after));
  }
  const offered = await browser.eval(studio(`[document.getElementById("studio-builtin-envelope").value,
    String(s.voice.builtins[0].number)]`));
  check("\"as a built-in\" offers the closest built-in of the listing first",
        offered[0] === offered[1], JSON.stringify(offered));
  await browser.eval(`(() => { const s = document.getElementById("studio-builtin-envelope");
    s.value = "3"; s.dispatchEvent(new Event("change")); })()`);
  await browser.click(`button[data-preset="builtin"]`);
  const piano = await browser.eval(studio(`[s.voice.fields.slice(13, 17), s.voice.fields[21],
    s.builtins[2].fields.slice(13, 17), s.builtins[2].fields[21], s.builtins[2].name]`));
  check("\"as a built-in\" takes that instrument's carrier envelope",
        JSON.stringify(piano[0]) === JSON.stringify(piano[2]) && piano[1] === piano[3] &&
        piano[4] === "Piano", JSON.stringify(piano));

  // Kept: a reload brings the studio back with the edit and its history.
  const beforeReload = await browser.eval(studioText());
  await browser.open(`${site}/`);
  await browser.waitFor(`window.tembrixStudio && !window.tembrixStudio.host.hidden`);
  const reloaded = await browser.eval(`[${studioText()}, document.getElementById("studio-undo").disabled]`);
  check("a reload keeps the edit and its undo", reloaded[0] === beforeReload && !reloaded[1] &&
        beforeReload.includes(" edited"), JSON.stringify(reloaded));

  // Kept: copied as text, and as a Furnace instrument as --fui writes it.
  await browser.eval(`(() => {
    window.__copied = [];
    navigator.clipboard.writeText = async (text) => { window.__copied.push(text); };
    window.__blobs = [];
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => { window.__blobs.push(blob); return make(blob); };
  })()`);
  await browser.click("#studio-copy");
  await browser.click("#studio-copy-all");
  await browser.click("#studio-revert");
  await browser.click("#studio-fui");
  const kept = await browser.eval(`(async () => ({ copied: window.__copied,
    fui: Array.from(new Uint8Array(await window.__blobs[0].arrayBuffer())) }))()`);
  run(convertProgram, ["--fui", work], Buffer.from(voices), dist);
  const fui = [...readFileSync(join(work, "v16.fui"))];
  check("copy gives the edited voice text; copy all gives every voice of the studio",
        kept.copied[0] === beforeReload &&
        kept.copied[1] === beforeReload + native.split("\r\n\r\n")[1].replace("@v17 = { ;", "@v17 = { ; @s2") +
          "\r\n\r\n", JSON.stringify(kept.copied));
  check("the converted voice downloads as the Furnace instrument tembrix-convert --fui writes",
        JSON.stringify(kept.fui) === JSON.stringify(fui) && fui.length > 0);

  // A pasted @v text opens with the wave its name line names.
  await browser.eval(`document.getElementById("input").value =
    ${JSON.stringify(voices)} + ${JSON.stringify(beforeReload)}`);
  await browser.click("#studio-paste");
  await browser.waitFor(studio(`s.state.voices.length === 1`));
  const pasted = await browser.eval(studio(`[s.state.voices.length, s.voice.source, !!s.voice.wave,
    document.getElementById("studio-text").textContent]`));
  check("a pasted @v text opens in the studio, measured against the wave its name line names",
        pasted[0] === 1 && pasted[1] === "@s1" && pasted[2] && pasted[3] === beforeReload.replace(" edited", ""),
        JSON.stringify(pasted));
  // The time a field change takes to redraw, typed as a user types (the
  // goal is checked here by eye, not by the test).
  const ms = [];
  for (const value of ["1", "2", "3", "4", "5", "6", "7", "0", "1", "2", "3", "4"]) {
    await browser.click('input[data-field="1"]');
    await browser.eval(`document.activeElement.select()`);
    await browser.type(value);
    ms.push(Number(await browser.eval(studio(`s.host.dataset.redrawMs`))));
  }
  const sorted = [...ms].sort((a, b) => a - b);
  console.log(`     (a field change redraws in ${sorted[0].toFixed(1)}–${sorted[sorted.length - 1].toFixed(1)} ms, ` +
              `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms; in order ${ms.join(" ")})`);
}

const work = mkdtempSync(join(tmpdir(), "tembrix-studio-test-"));
const server = await serve(dist);
const browser = await Browser.start({ lang: "ja" });
try {
  await testPlaying(browser, server.url);
  await testKeptAndEnglish(browser, server.url);
  await testEditing(browser, server.url, work);
  // Without the chip engine's files (a build without them) only their
  // loading fails; anything else is an error of the studio.
  const chipMissing = !existsSync(join(dist, "chip_audio.js"));
  const errors = browser.errors.filter((e) => !(chipMissing && /chip_audio\.js/.test(e)));
  check("no console error in the studio", errors.length === 0, errors.join("\n     "));
} catch (e) {
  check("the studio tests ran to the end", false, e.stack);
} finally {
  await browser.close();
  await server.stop();
  rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? "all studio tests passed" : `${failures} studio test(s) failed`);
process.exit(failures === 0 ? 0 : 1);
