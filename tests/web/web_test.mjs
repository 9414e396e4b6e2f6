// The web page and its JavaScript interface in headless Chromium, against
// the native tembrix-convert (run under the C locale), and the chip's sound
// against tembrix-render from the same folder.
// Usage: node tests/web/web_test.mjs DIST_WEB_DIR TEMBRIX_CONVERT
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync }
  from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { Browser, serve } from "./browser.mjs";
import { generatedCases } from "./cases.mjs";
import { testChipSound } from "./chip_sound_test.mjs";

const [distArg, convertArg] = process.argv.slice(2);
if (!distArg || !convertArg) {
  console.error("usage: node web_test.mjs DIST_WEB_DIR TEMBRIX_CONVERT");
  process.exit(2);
}
const dist = resolve(distArg);
const convertProgram = resolve(convertArg);
// The chip's sound is checked against tembrix-render from the same build.
const renderProgram = join(dirname(convertProgram), "tembrix-render");
const TABLES = ["fm_table1.dat", "fm_wide1.dat"];
// What tembrix-convert's own lines on standard error start with.
const PROGRAM = "tembrix-convert: ";

let failures = 0;
function check(name, ok, detail = "") {
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${ok || !detail ? "" : `\n     ${detail}`}`);
  if (!ok) failures++;
}

// The native converter on input with the options as command-line arguments,
// in folder (where it finds fm_table1.dat unless --table says otherwise),
// under the C locale (its Japanese texts) or lang's.
function nativeConvert(input, args, folder, lang = "C") {
  const run = spawnSync(convertProgram, args, {
    input: Buffer.from(input), cwd: folder,
    env: { ...process.env, LANG: lang, LC_ALL: "", LC_MESSAGES: "", LANGUAGE: "" },
  });
  return { status: run.status, stdout: run.stdout.toString("utf8"), stderr: run.stderr.toString("utf8") };
}

// The same, several at a time.
function nativeConvertAsync(input, args, folder) {
  return new Promise((resolve, reject) => {
    const child = spawn(convertProgram, args, {
      cwd: folder, env: { ...process.env, LANG: "C", LC_ALL: "C", LANGUAGE: "" },
    });
    const out = [], err = [];
    child.stdout.on("data", (d) => out.push(d));
    child.stderr.on("data", (d) => err.push(d));
    child.on("error", reject);
    child.on("close", (status) => resolve({
      status, stdout: Buffer.concat(out).toString("utf8"), stderr: Buffer.concat(err).toString("utf8"),
    }));
    child.stdin.on("error", () => {});  // a refused run may end before reading
    child.stdin.end(Buffer.from(input));
  });
}

async function inParallel(items, work, width = 4) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await work(items[i]);
    }
  };
  await Promise.all(Array.from({ length: width }, worker));
  return results;
}

// The offset as the page's box reads it (full-width digits and signs folded,
// then read as atol reads it, wrapping at 32 bits), for the command line,
// which takes only a sign and digits.
function boxReading(text) {
  const folded = text
    .replace(/[０-９]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xff10 + 0x30))
    .replace(/[－−ー]/g, "-")
    .replace(/＋/g, "+")
    .replace(/　/g, " ");
  const [, sign, digits] = /^[ \t\n\v\f\r]*([+-]?)([0-9]*)/.exec(folded);
  let value = 0;
  for (const digit of digits) value = (value * 10 + Number(digit)) >>> 0;
  if (sign === "-") value = (0 - value) >>> 0;
  return String(value | 0);
}

function argsOf(options) {
  const args = [];
  if (options.offset !== undefined) args.push(`--offset=${boxReading(String(options.offset))}`);
  if (options.half) args.push("--half");
  if (options.wholeText) args.push("--whole-text");
  if (options.precise) args.push("--precise");
  if (options.builtin) args.push("--builtin");
  if (options.chip) args.push(`--chip=${options.chip}`);
  return args;
}

// One folder per situation, served side by side: the page as built, without
// its tables, with a damaged table, with a damaged wide patch set.
function siteFolders(root) {
  const files = readdirSync(dist);
  const make = (name, tables) => {
    const folder = join(root, name);
    mkdirSync(folder);
    for (const file of files) {
      if (!TABLES.includes(file)) symlinkSync(join(dist, file), join(folder, file));
    }
    for (const [file, content] of Object.entries(tables)) {
      if (content === "link") symlinkSync(join(dist, file), join(folder, file));
      else writeFileSync(join(folder, file), content);
    }
    return folder;
  };
  const table = readFileSync(join(dist, "fm_table1.dat"));
  const wide = Buffer.from(readFileSync(join(dist, "fm_wide1.dat")));
  wide[wide.length - 1] ^= 0x5a;  // the checksum no longer matches
  return {
    ok: make("ok", { "fm_table1.dat": "link", "fm_wide1.dat": "link" }),
    missing: make("missing", {}),
    damaged: make("damaged", { "fm_table1.dat": table.subarray(0, 100000), "fm_wide1.dat": "link" }),
    wideDamaged: make("wide-damaged", { "fm_table1.dat": "link", "fm_wide1.dat": wide }),
  };
}

const pageState = "document.documentElement.dataset.state";

// In the page: the interface, loaded from the page's own folder.
const LOAD = `window.__t ??= await (await import("./tembrix.js")).loadTembrix()`;

async function testPage(browser, site, folders) {
  await browser.open(`${site}/ok/`);
  const state = await browser.waitFor(pageState);
  check("the page loads its tables and is ready", state === "ready", `state ${state}`);
  const controls = await browser.eval(`({
    convert: document.getElementById("convert").textContent,
    offset: document.getElementById("offset").value,
    modes: [...document.querySelectorAll("#modes label")].map((l) => l.textContent.trim()),
  })`);
  check("the page shows 変換, the offset 15 and the modes in the dialog's words",
        controls.convert === "変換" && controls.offset === "15" &&
        controls.modes.join("|") === "ファイル全体から探す|高精度で変換|内蔵音色も探す",
        JSON.stringify(controls));

  // Typed and pressed as a user does, once plainly and once with a typed
  // offset, the half-frequency box and both modes.
  const voices = readFileSync(new URL("../../examples/voices.txt", import.meta.url), "utf8");
  const runs = [
    { name: "default", clicks: [], offset: null, options: {} },
    { name: "offset 20, half, whole text, precise",
      clicks: ["#half", "#mode-wholeText", "#mode-precise"], offset: "20",
      options: { offset: "20", half: true, wholeText: true, precise: true } },
    { name: "whole text, built-ins",
      clicks: ["#mode-wholeText", "#mode-builtin"], offset: null,
      options: { wholeText: true, builtin: true } },
    { name: "whole text, built-ins of the VRC7",
      clicks: ["#mode-wholeText", "#mode-builtin"], offset: null, chip: "vrc7",
      options: { wholeText: true, builtin: true, chip: "vrc7" } },
  ];
  const chips = await browser.eval(
    `[...document.getElementById("chip").options].map((o) => [o.value, o.textContent])`);
  check("the page offers the chips in the dialogs' words, the YM2413 chosen",
        JSON.stringify(chips) === JSON.stringify([
          ["ym2413", "YM2413 (MSX-MUSIC)"], ["vrc7", "VRC7 (ファミコン)"], ["ymf281", "YMF281"],
          ["ym2423", "YM2423"]]) &&
        await browser.eval(`document.getElementById("chip").value`) === "ym2413",
        JSON.stringify(chips));
  for (const run of runs) {
    await browser.eval(`document.getElementById("input").value = ""`);
    await browser.click("#input");
    await browser.type(voices);
    if (run.offset !== null) {
      await browser.eval(`document.getElementById("offset").select()`);
      await browser.click("#offset");
      await browser.eval(`document.getElementById("offset").select()`);
      await browser.type(run.offset);
    }
    for (const box of run.clicks) await browser.click(box);
    if (run.chip) await browser.eval(`document.getElementById("chip").value = "${run.chip}"`);
    await browser.click("#convert");
    const shown = await browser.eval(`({
      output: document.getElementById("output").textContent,
      status: document.getElementById("status").textContent,
    })`);
    const native = nativeConvert(voices, argsOf(run.options), folders.ok);
    check(`typing and pressing 変換 shows tembrix-convert's output (${run.name})`,
          shown.output === native.stdout && shown.output.length > 0,
          `page ${JSON.stringify(shown.output.slice(0, 80))} native ${JSON.stringify(native.stdout.slice(0, 80))}`);
    check(`... and its message (${run.name})`, `${shown.status}\n` === native.stderr,
          `page ${JSON.stringify(shown.status)} native ${JSON.stringify(native.stderr)}`);
    const voiceCount = (native.stdout.match(/^@v/gm) || []).length;
    const sections = await browser.waitFor(`(() => {
      const d = document.getElementById("report").contentDocument;
      const n = d && d.querySelectorAll("section.voice svg.plot-wave path.fm").length;
      return n > 0 && d.querySelectorAll("section.voice").length === n ? n : 0;
    })()`);
    check(`the report shows every voice with its plots (${run.name})`, sections === voiceCount,
          `${sections} plotted, ${voiceCount} converted`);
    for (const box of run.clicks) await browser.click(box);  // back to the defaults
    await browser.eval(`document.getElementById("chip").value = "ym2413"`);
    if (run.offset !== null) await browser.eval(`document.getElementById("offset").value = "15"`);
  }
  // A song whose voices stand after its comments: the default mode finds
  // none. The page shows the converter's message as it is, beneath it the
  // command line's hint, and a button that converts the same text as a whole.
  const song = `; a song\n#tempo 120\n${voices}9 @15 c\n`;
  await browser.eval(`document.getElementById("input").value = ${JSON.stringify(song)}`);
  await browser.click("#convert");
  const noVoice = await browser.eval(`({
    status: document.getElementById("status").textContent,
    hint: document.getElementById("hint").hidden ? null :
          document.getElementById("hint-text").textContent,
    button: document.getElementById("hint-convert").textContent,
  })`);
  const plain = nativeConvert(song, [], folders.ok);
  check("a song that the default mode finds nothing in shows the converter's message, then " +
        "the command line's hint", plain.status === 1 &&
        `${noVoice.status}\n${PROGRAM}${noVoice.hint}\n` === plain.stderr &&
        noVoice.button === "「ファイル全体から探す」で変換",
        `page ${JSON.stringify(noVoice)} native ${JSON.stringify(plain.stderr)}`);
  await browser.click("#hint-convert");
  const whole = await browser.eval(`({
    output: document.getElementById("output").textContent,
    status: document.getElementById("status").textContent,
    hintShown: !document.getElementById("hint").hidden,
    box: document.getElementById("mode-wholeText").checked,
  })`);
  const wholeNative = nativeConvert(song, ["--whole-text"], folders.ok);
  check("its button converts the same text with the whole-text switch on",
        whole.box && !whole.hintShown && whole.output === wholeNative.stdout &&
        whole.output.length > 0 && `${whole.status}\n` === wholeNative.stderr,
        `page ${JSON.stringify(whole)} native ${JSON.stringify(wholeNative.stderr)}`);
  await browser.click("#mode-wholeText");  // back to the default

  // A text pasted with a byte-order mark converts as without one.
  await browser.eval(`document.getElementById("input").value = ${JSON.stringify("\uFEFF" + voices)}`);
  await browser.click("#convert");
  const marked = await browser.eval(`document.getElementById("output").textContent`);
  check("a pasted text's leading byte-order mark is passed over, as tembrix-convert does",
        marked === nativeConvert(voices, [], folders.ok).stdout && marked.length > 0 &&
        marked === nativeConvert(`\uFEFF${voices}`, [], folders.ok).stdout,
        JSON.stringify(marked.slice(0, 80)));

  // Playback: a button of the report starts a tone through Web Audio, once
  // the report of the last conversion has loaded into its frame.
  await browser.waitFor(`!!document.getElementById("report").contentDocument
                           ?.querySelector("button[data-play=fm]")`);
  await browser.eval(`document.getElementById("report").contentDocument
                        .querySelector("button[data-play=fm]").click()`);
  const playing = await browser.eval(`!!document.getElementById("report").contentDocument
                                        .querySelector("button.playing")`);
  check("a play button of the inline report plays", playing);
  // Its save buttons hand over each voice's FamiTracker instrument as
  // tembrix-convert --fti writes it, and the voice's note as a VGM file.
  const saves = await browser.eval(`[...document.getElementById("report").contentDocument
      .querySelectorAll("section.voice button.save")]
      .map((b) => [b.dataset.file, b.textContent, b.dataset.bytes])`);
  const ftiFolder = mkdtempSync(join(tmpdir(), "tembrix-fti-"));
  nativeConvert(voices, ["--fti", ftiFolder], folders.ok);
  const ftiFiles = readdirSync(ftiFolder).sort();
  const savedFti = saves.filter(([file]) => file.endsWith(".fti"));
  const savedVgm = saves.filter(([file]) => file.endsWith(".vgm"));
  check("the inline report saves every voice's .fti file as tembrix-convert --fti writes it, " +
        "and its note as a .vgm file",
        ftiFiles.length > 0 && savedFti.length === ftiFiles.length &&
        savedVgm.length === ftiFiles.length &&
        savedFti.every(([file, label, bytes], i) => file === ftiFiles[i] && label === `⬇ ${file}` &&
          Buffer.from(bytes, "base64").equals(readFileSync(join(ftiFolder, file)))) &&
        savedVgm.every(([file, label, bytes], i) => file === ftiFiles[i].replace(".fti", ".vgm") &&
          label === `⬇ ${file}` && Buffer.from(bytes, "base64").subarray(0, 4).toString() === "Vgm "),
        JSON.stringify(saves.map(([file, label]) => [file, label])) + " " + JSON.stringify(ftiFiles));
  rmSync(ftiFolder, { recursive: true, force: true });
  check("no console error on the page, its report included", browser.errors.length === 0,
        browser.errors.join("\n     "));
}

async function testInterface(browser, site, folders) {
  await browser.open(`${site}/ok/`);
  await browser.waitFor(pageState);
  await browser.eval(`(async () => { ${LOAD}; })()`);
  const cases = generatedCases();
  const results = await browser.eval(`(async () => {
    const cases = ${JSON.stringify(cases)};
    return cases.map((c) => {
      const r = window.__t.convert(c.bytes ? new Uint8Array(c.bytes) : c.text, c.options);
      return [r.ok, r.text, r.message, r.converted, r.hint];
    });
  })()`);
  const natives = await inParallel(cases, (c) =>
    nativeConvertAsync(c.bytes ? Buffer.from(c.bytes) : c.text, argsOf(c.options), folders.ok));
  let mismatches = 0;
  const modes = new Set();
  // The page shows the dialog's message. In the default mode the command line
  // adds its own advice after it, on lines of its own: what the default mode
  // passed over (the text beyond 1 MiB, voices beyond 256) and the hint
  // toward --whole-text (in Japanese under the C locale, as the rest).
  const cliAdvice = /^(テキストは 1 MiB で打ち切りました[^\n]*\n)?(変換しなかった定義 [\s\S]*|tembrix-convert: テキストの先のほう[^\n]*\n)?$/;
  const sameMessage = (message, stderr, options) => stderr.startsWith(`${message}\n`) &&
    (options.wholeText ? stderr === `${message}\n` : cliAdvice.test(stderr.slice(message.length + 1)));
  const outcomes = { ok: 0, failed: 0 };
  cases.forEach((c, i) => {
    const native = natives[i];
    const [ok, text, message, converted, hint] = results[i];
    const voices = (native.stdout.match(/^@v/gm) || []).length;
    // The hint is the command line's, without the program's name.
    const nativeHint = (native.stderr.match(/^tembrix-convert: (テキストの先のほう[^\n]*)$/m) || [])[1] ?? "";
    const same = ok === (native.status === 0) && text === native.stdout &&
                 sameMessage(message, native.stderr, c.options) && converted === voices &&
                 hint === nativeHint;
    modes.add(JSON.stringify(argsOf({ ...c.options, offset: undefined })));
    outcomes[ok ? "ok" : "failed"]++;
    if (!same && mismatches++ < 3) {
      console.log(`     case ${i} ${JSON.stringify(c).slice(0, 300)}`);
      console.log(`     page   ${JSON.stringify([ok, text.slice(0, 120), message, converted])}`);
      console.log(`     native ${JSON.stringify([native.status, native.stdout.slice(0, 120), native.stderr])}`);
    }
  });
  check(`the interface gives tembrix-convert's results on ${cases.length} generated inputs ` +
        `(${modes.size} option sets, ${outcomes.ok} converted, ${outcomes.failed} refused)`,
        mismatches === 0 && modes.size === 8 && outcomes.ok > 50 && outcomes.failed > 50,
        `${mismatches} differ`);

  const progress = await browser.eval(`(async () => {
    const seen = [];
    const m = await import("./tembrix.js");
    await m.loadTembrix({ onProgress: (p) => seen.push(p) });
    return seen;
  })()`);
  const last = progress[progress.length - 1];
  const tableBytes = TABLES.reduce((sum, f) => sum + readFileSync(join(dist, f)).length, 0);
  check("loading reports its progress up to both tables' size",
        progress.length > 2 && last.loaded === tableBytes && last.total === tableBytes &&
        progress.every((p, i) => i === 0 || p.loaded >= progress[i - 1].loaded),
        JSON.stringify(progress.slice(-2)));

  const errors = await browser.eval(`(() => {
    const t = window.__t, seen = [];
    for (const options of [{ note: "A4" }, { wholetext: true }, { table: "x" },
                           { half: "yes" }, { lang: "fr" }, { chip: "nes" }]) {
      try { t.convert("", options); seen.push(null); }
      catch (e) { seen.push(e instanceof TypeError ? e.message : "not a TypeError: " + e); }
    }
    return seen;
  })()`);
  check("an unknown option throws a TypeError that names it",
        errors[0]?.includes('"note"') && errors[1]?.includes('"wholetext"') &&
        errors[2]?.includes('"table"'), JSON.stringify(errors));
  check("a wrong value throws a TypeError that names the option",
        errors[3]?.includes('"half"') && errors[4]?.includes('"lang"') &&
        errors[5]?.includes('"chip"') && errors[5]?.includes('"vrc7"'), JSON.stringify(errors));
  const chipList = await browser.eval(`window.__t.chips.map((c) => c.name).join(" ")`);
  check("the interface lists the chips by the names --chip takes",
        chipList === "ym2413 vrc7 ymf281 ym2423", chipList);
  // lang "en": tembrix-convert's words under an English locale, output and
  // all; "ja" those of the C locale.
  const square = `@s1 = { ${"00 ".repeat(16)}${"7F ".repeat(16)}}`;
  const englishCases = [
    { name: "a voice", text: square, options: {} },
    { name: "no voice", text: "nothing here\n", options: {} },
    { name: "whole text with built-ins and a broken definition",
      text: `; song\n${square}\n@s2 = { 00 11 }\n${square.replace("@s1", "@s3")}\n`,
      options: { wholeText: true, builtin: true } },
    { name: "whole text with the VRC7's built-ins",
      text: `; song\n${square}\n${square.replace("@s1", "@s3").replace(/7F/g, "40")}\n`,
      options: { wholeText: true, builtin: true, chip: "vrc7" } },
    { name: "the YM2423's built-ins", text: square,
      options: { builtin: true, chip: "ym2423" } },
  ];
  for (const c of englishCases) {
    const r = await browser.eval(`[window.__t.convert(${JSON.stringify(c.text)},
      ${JSON.stringify({ ...c.options, lang: "en" })}), window.__t.convert(${JSON.stringify(c.text)},
      ${JSON.stringify({ ...c.options, lang: "ja" })})]`);
    const en = nativeConvert(c.text, argsOf(c.options), folders.ok, "en_US.UTF-8");
    const ja = nativeConvert(c.text, argsOf(c.options), folders.ok);
    check(`{ lang: "en" } gives tembrix-convert's English message and output (${c.name})`,
          `${r[0].message}\n` === en.stderr && r[0].text === en.stdout && en.stderr !== ja.stderr,
          `web ${JSON.stringify(r[0].message)} native ${JSON.stringify(en.stderr)}`);
    check(`{ lang: "ja" } gives its Japanese ones (${c.name})`,
          `${r[1].message}\n` === ja.stderr && r[1].text === ja.stdout,
          `web ${JSON.stringify(r[1].message)} native ${JSON.stringify(ja.stderr)}`);
  }
}

// A song file updated through the interface and through the page's picker
// gives what tembrix-convert --update writes into the same file, byte for
// byte and under the same name; the lines it wrote are marked on screen.
async function testSongUpdate(browser, site, folders) {
  await browser.open(`${site}/ok/`);
  await browser.waitFor(pageState);
  await browser.eval(`(async () => { ${LOAD}; })()`);
  const fixtures = fileURLToPath(new URL("../data/music/update", import.meta.url));
  const songs = ["harbour_cp932.mml", "harbour_bom_crlf.mml", "open_end_lf.mml"];
  let differ = 0;
  for (const name of songs) {
    const bytes = readFileSync(join(fixtures, name));
    const native = mkdtempSync(join(tmpdir(), "tembrix-song-"));
    writeFileSync(join(native, name), bytes);
    const run = spawnSync(convertProgram, ["--table", join(folders.ok, "fm_table1.dat"),
      "--update", name], { cwd: native, env: { ...process.env, LANG: "C", LC_ALL: "", LANGUAGE: "" } });
    const expected = readFileSync(join(native, name));
    rmSync(native, { recursive: true, force: true });
    const page = await browser.eval(`(async () => {
      const r = window.__t.updateSong(new Uint8Array(${JSON.stringify([...bytes])}), ${JSON.stringify(name)});
      return [r.ok, [...r.bytes], r.message, r.changedLines];
    })()`);
    const same = run.status === 0 && page[0] && Buffer.from(page[1]).equals(expected) &&
                 run.stderr.toString("utf8") === `${page[2]}\n` && page[3].length > 0;
    if (!same && differ++ < 2) {
      console.log(`     ${name}: native ${run.status} ${run.stderr}`);
      console.log(`     ${name}: page ${page[0]} ${page[2]} ${page[3]}`);
    }
  }
  check(`the interface updates ${songs.length} songs as tembrix-convert --update does`, differ === 0);

  // Through the page: the file chosen, the song offered under its name.
  const name = "harbour_cp932.mml";
  const bytes = readFileSync(join(fixtures, name));
  const shown = await browser.eval(`(async () => {
    const input = document.getElementById("song-file");
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(${JSON.stringify([...bytes])})], ${JSON.stringify(name)}));
    input.files = transfer.files;
    input.dispatchEvent(new Event("change"));
    const link = document.getElementById("song-download");
    for (let i = 0; i < 100 && link.hidden; i++) await new Promise((r) => setTimeout(r, 50));
    const downloaded = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    const direct = window.__t.updateSong(new Uint8Array(${JSON.stringify([...bytes])}), ${JSON.stringify(name)},
                                         { offset: document.getElementById("offset").value });
    return { hidden: link.hidden, download: link.download,
             same: downloaded.length === direct.bytes.length && downloaded.every((b, i) => b === direct.bytes[i]),
             marked: document.querySelectorAll("#song-lines mark.changed").length,
             expected: direct.changedLines.length,
             status: document.getElementById("update-status").textContent };
  })()`);
  check("the page offers the updated song under its name, in its encoding, the written lines marked",
        !shown.hidden && shown.download === name && shown.same && shown.marked === shown.expected &&
        shown.marked > 0 && shown.status.startsWith("置き換え 0、追加 3"), JSON.stringify(shown));
}

async function testBrokenTables(browser, site, folders) {
  for (const [name, folder] of [["without the tables", "missing"],
                                ["with a damaged table", "damaged"]]) {
    await browser.open(`${site}/${folder}/`);
    const state = await browser.waitFor(pageState);
    const page = await browser.eval(`({
      status: document.getElementById("status").textContent,
      disabled: document.getElementById("convert").disabled,
      result: document.getElementById("result").hidden,
    })`);
    const native = nativeConvert("", ["--table", "fm_table1.dat"], folders[folder]);
    check(`${name}: the page shows tembrix-convert's warning and cannot convert`,
          state === "failed" && native.status === 3 && page.status.startsWith(native.stderr) &&
          page.status.startsWith("fm_table1.dat ファイルを読み込めませんでした") &&
          page.disabled && page.result,
          `state ${state} page ${JSON.stringify(page)} native ${JSON.stringify(native.stderr)}`);
    const rejected = await browser.eval(`import("./tembrix.js").then((m) => m.loadTembrix())
      .then(() => "resolved", (e) => e.name + ": " + e.message)`);
    check(`${name}: loadTembrix() rejects with the same warning`,
          `${rejected}\n`.startsWith(`TembrixLoadError: ${native.stderr}`), rejected);
  }

  // A damaged wide patch set only stops the precise mode, as on the desktop.
  await browser.open(`${site}/wide-damaged/`);
  await browser.waitFor(pageState);
  const voice = readFileSync(new URL("../../examples/voices.txt", import.meta.url), "utf8");
  const both = await browser.eval(`(async () => {
    ${LOAD};
    const v = ${JSON.stringify(voice)};
    return [window.__t.convert(v, {}), window.__t.convert(v, { precise: true })];
  })()`);
  const plain = nativeConvert(voice, [], folders.wideDamaged);
  const precise = nativeConvert(voice, ["--precise"], folders.wideDamaged);
  check("with a damaged wide patch set the default mode converts, the precise mode says why",
        both[0].ok && both[0].text === plain.stdout && !both[1].ok && both[1].text === "" &&
        `${both[1].message}\n` === precise.stderr && precise.status === 3,
        `${JSON.stringify(both[1])} native ${JSON.stringify(precise.stderr)}`);
}

// After one visit the service worker has kept every file: with the server
// gone the page still loads and converts.
async function testOffline(browser, site, stopServer) {
  await browser.open(`${site}/ok/`);
  await browser.waitFor(pageState);
  const kept = await browser.waitFor(`(async () => {
    await navigator.serviceWorker.ready;
    const cache = await caches.open("tembrix-web");
    return (await cache.keys()).length >= 9 && !!navigator.serviceWorker.controller;
  })()`, 30);
  await stopServer();
  await browser.open(`${site}/ok/`);
  const state = await browser.waitFor(pageState);
  const voices = readFileSync(new URL("../../examples/voices.txt", import.meta.url), "utf8");
  const r = state === "ready" && await browser.eval(`(async () => {
    ${LOAD};
    return window.__t.convert(${JSON.stringify(voices)}, {});
  })()`);
  check("offline after one visit the page loads from the service worker's store and converts",
        kept && state === "ready" && r.ok && r.converted === 2, `${state} ${JSON.stringify(r)}`);
  // The chip's module, its processor and its interface come from the store too.
  const sound = state === "ready" && await browser.eval(`(async () => {
    const s = await window.__t.renderNotes({ builtin: 0 }, [{ note: "A4", start: 0, end: 0.1 }]);
    return { length: s.length, sounding: s.some((x) => Math.abs(x) > 0.1) };
  })()`);
  check("... and plays notes through the chip's processor",
        sound && sound.length === Math.round((0.1 + 0.2) * 49716) && sound.sounding,
        JSON.stringify(sound));
}

async function testEnglishPage(site) {
  const browser = await Browser.start({ lang: "en-US" });
  try {
    await browser.open(`${site}/ok/`);
    await browser.waitFor(pageState);
    const words = await browser.eval(`[document.documentElement.lang,
      document.getElementById("convert").textContent]`);
    check("in an English browser the page speaks English", words[0] === "en" && words[1] === "Convert",
          JSON.stringify(words));
    const modes = await browser.eval(
      `[...document.querySelectorAll("#modes label")].map((l) => l.textContent.trim())`);
    check("... and names the modes with the dialogs' English words",
          modes.join("|") === "Search the whole file|Convert precisely|Find built-in instruments too",
          JSON.stringify(modes));

    // Opened as a file, the page says how to open it instead.
    await browser.open(`file://${join(dist, "index.html")}`);
    const asFile = await browser.eval(`[document.getElementById("problem").hidden,
      document.getElementById("problem").textContent, document.getElementById("loading").hidden]`);
    check("opened as a file the page asks for a web server", !asFile[0] &&
          asFile[1].includes("python3 -m http.server") && asFile[2], JSON.stringify(asFile));

    // A browser without WebAssembly is told so, and offered nothing to press.
    await browser.page("Page.addScriptToEvaluateOnNewDocument", { source: "delete window.WebAssembly" });
    await browser.open(`${site}/ok/`);
    const state = await browser.waitFor(pageState);
    const problem = await browser.eval(`({ text: document.getElementById("problem").textContent,
      shown: !document.getElementById("problem").hidden,
      disabled: document.getElementById("convert").disabled })`);
    check("a browser without WebAssembly gets a message that names it", state === "unsupported" &&
          problem.shown && problem.disabled && problem.text.includes("lacks WebAssembly"),
          `${state} ${JSON.stringify(problem)}`);
  } finally {
    await browser.close();
  }
}

const root = mkdtempSync(join(tmpdir(), "tembrix-web-test-"));
const folders = siteFolders(root);
const server = await serve(root);
const browser = await Browser.start({ lang: "ja" });
try {
  const chipSound = (b, site) => testChipSound(b, site, renderProgram, check);
  for (const test of [testPage, testInterface, testSongUpdate, testBrokenTables, chipSound]) {
    const start = Date.now();
    await test(browser, server.url, folders);
    console.log(`     (${test.name}: ${((Date.now() - start) / 1000).toFixed(1)} s)`);
  }
  await testEnglishPage(server.url);
  await testOffline(browser, server.url, server.stop);
} catch (e) {
  check("the browser tests ran to the end", false, e.stack);
} finally {
  await browser.close();
  await server.stop();  // again: nothing when it has stopped
  rmSync(root, { recursive: true, force: true });
}
console.log(failures === 0 ? "all web tests passed" : `${failures} web test(s) failed`);
process.exit(failures === 0 ? 0 : 1);
