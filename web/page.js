// The page: wires the fields to the JavaScript interface of tembrix.js, as
// the dialog wires its controls to the core. No conversion logic lives here.
import { loadTembrix, missingFeatures } from "./tembrix.js";

// The page's own words. Japanese where the browser asks for it (the
// dialog's texts where the dialog has them), English otherwise. The
// conversion's messages come from the core.
const TEXTS = {
  ja: {
    intro: "SCC 音色を FM 音源 (YM2413) の音色に変換します",
    loading: "変換表を読み込んでいます…",
    prompt: "SCC音色を貼り付けて下さい",
    paste: "クリップボードから貼り付け",
    offset: "オフセット",
    half: "周波数 1/2 を含める",
    chip: "音源",
    convert: "変換",
    result: "変換結果",
    copy: "コピー",
    copied: "クリップボードにコピーしました",
    notCopied: "クリップボードに書き込めませんでした: 上の欄から選んでコピーして下さい",
    report: "変換結果を見る・聴く",
    reportMaking: "変換結果を描いています…",
    pasteFailed: "クリップボードを読めませんでした: 欄に直接貼り付けて下さい",
    unsupported: (what) =>
      `このブラウザでは Tembrix を使えません (${what} がありません)。新しいブラウザで開いて下さい。`,
    loadFailed: "変換表を読み込めないため、変換できません。",
    convertWith: (mode) => `「${mode}」で変換`,
    studio: "試奏と音色づくり:",
    studioPaste: "貼り付けた @v を試奏",
    noFmVoice: "欄に FM 音色の定義 (@v) がありません",
    update: "曲ファイルを更新",
    updatePrompt: "曲ファイルを選ぶか、ここにドロップして下さい",
    download: (name) => `更新した ${name} をダウンロード`,
  },
  en: {
    intro: "Turns SCC wavetable voices into FM voices for the YM2413 (OPLL)",
    loading: "Loading the conversion tables…",
    prompt: "Paste SCC voices here",
    paste: "Paste from the clipboard",
    offset: "Offset",
    half: "Include 1/2 frequency",
    chip: "Chip",
    convert: "Convert",
    result: "FM voices",
    copy: "Copy",
    copied: "Copied to the clipboard",
    notCopied: "The clipboard could not be written: select the text above and copy it",
    report: "See and hear the conversion",
    reportMaking: "Drawing the report…",
    pasteFailed: "The clipboard could not be read: paste into the box directly",
    unsupported: (what) =>
      `This browser cannot run Tembrix (it lacks ${what}). Please open the page in a current browser.`,
    loadFailed: "The conversion tables could not be loaded, so nothing can be converted.",
    convertWith: (mode) => `Convert with “${mode}”`,
    studio: "Play and shape:",
    studioPaste: "Play the pasted @v voices",
    noFmVoice: "The box holds no FM voice definition (@v)",
    update: "Update a song file",
    updatePrompt: "Choose a song file, or drop it here",
    download: (name) => `Download the updated ${name}`,
  },
};
const lang = /^ja\b/i.test(navigator.language || "") ? "ja" : "en";
const text = TEXTS[lang];
document.documentElement.lang = lang;

const $ = (id) => document.getElementById(id);
for (const element of document.querySelectorAll("[data-text]")) {
  element.textContent = text[element.dataset.text];
}

function showProblem(message) {
  const p = $("problem");
  p.textContent = message;
  p.hidden = false;
}

function setState(state) {
  document.documentElement.dataset.state = state;
}

function showStatus(message, ok) {
  const status = $("status");
  status.textContent = message;
  status.classList.toggle("failed", !ok);
}

// A tab of a browser that allows it keeps working offline after one visit.
function registerServiceWorker() {
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  navigator.serviceWorker.register("sw.js").catch(() => {
    // Only offline use is lost; the page itself works.
  });
}

function showProgress({ loaded, total }) {
  const bar = $("load-progress");
  if (total > 0) {
    bar.max = total;
    bar.value = loaded;
    $("load-amount").textContent = `${Math.floor((100 * loaded) / total)} %`;
  }
}

// The report in a frame of its own: its style and script are the report
// file's, untouched by the page's.
function showReport(t) {
  const section = $("report-section");
  const frame = $("report");
  section.hidden = false;
  $("report-status").textContent = text.reportMaking;
  frame.hidden = true;
  // Drawn after the result is on screen: the report takes longer than the
  // conversion.
  setTimeout(() => {
    frame.onload = () => {
      const doc = frame.contentDocument;
      frame.style.height = `${doc.documentElement.scrollHeight + 4}px`;
      $("report-status").textContent = "";
    };
    frame.hidden = false;
    frame.srcdoc = t.reportHtml();
  }, 0);
}

// The mode's words as the dialogs name it, in the page's language.
function modeLabel(mode) {
  return lang === "ja" ? mode.label : mode.englishLabel;
}

function modeSwitches(t) {
  const options = {};
  for (const mode of t.modes) {
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.id = `mode-${mode.name}`;
    label.append(box, " ", modeLabel(mode));
    $("modes").append(label, " ");
    options[mode.name] = box;
  }
  return options;
}

// The studio, loaded at its first opening: the converter alone loads nothing
// of it. The studio is kept once made.
function studioOpener(t) {
  let made = null;
  return () => {
    made ??= import("./studio.js").then((m) => m.makeStudio(t, lang));
    return made;
  };
}

// A button per converted voice opens it in the studio, among the others.
function studioButtons(t, studio) {
  const voices = t.studioVoices();
  const row = $("studio-open");
  row.replaceChildren(text.studio);
  voices.forEach((voice, i) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = `@v${voice.number}`;
    button.dataset.voice = String(i);
    button.addEventListener("click", async () => (await studio()).openAt(voices, i));
    row.append(" ", button);
  });
}

// Whether the browser keeps a studio: the studio's script is loaded only then.
function storedStudio() {
  try {
    return !!localStorage.getItem("tembrix-studio");
  } catch (e) {
    return false;  // storage refused: nothing was kept either
  }
}

// The chip whose built-ins the built-in mode lists, in the dialogs' words;
// the YM2413 first, chosen.
function chipChoice(t) {
  const select = $("chip");
  for (const chip of t.chips) {
    const option = document.createElement("option");
    option.value = chip.name;
    option.textContent = lang === "ja" ? chip.label : chip.englishLabel;
    select.append(option);
  }
  return select;
}

function wire(t) {
  let converted = "";  // the last result, with its CR LF line ends
  const studio = studioOpener(t);
  $("studio-paste").hidden = false;
  $("studio-paste").addEventListener("click", async () => {
    const { pastedVoices } = await import("./studio.js");
    const voices = pastedVoices(t, $("input").value);
    if (!voices.length) {
      showStatus(text.noFmVoice, false);
      return;
    }
    showStatus("", true);
    (await studio()).openAt(voices, 0);
  });
  // A studio left open comes back as it was.
  if (storedStudio()) studio().then((s) => s.restore());
  const modes = modeSwitches(t);
  const chip = chipChoice(t);
  const convert = $("convert");
  convert.disabled = false;
  // Beneath a message that found no voice: the command line's hint that
  // the voices stand further on, and the same text converted as a whole.
  const wholeText = t.modes.find((mode) => mode.name === "wholeText");
  $("hint-convert").textContent = text.convertWith(modeLabel(wholeText));
  $("hint-convert").addEventListener("click", () => {
    modes.wholeText.checked = true;
    convert.click();
  });

  convert.addEventListener("click", () => {
    const options = { offset: $("offset").value, half: $("half").checked, lang, chip: chip.value };
    for (const [name, box] of Object.entries(modes)) options[name] = box.checked;
    const result = t.convert($("input").value, options);
    showStatus(result.message, result.ok);
    $("hint-text").textContent = result.hint;
    $("hint").hidden = !result.hint;
    $("copied").textContent = "";
    $("result").hidden = !result.ok;
    $("report-section").hidden = true;
    if (!result.ok) return;
    converted = result.text;
    $("output").textContent = converted;
    // Into the clipboard as the dialog does, where the browser lets the page.
    copyOutput(converted, false);
    studioButtons(t, studio);
    showReport(t);
  });

  $("copy").addEventListener("click", () => copyOutput(converted, true));
  wireSongUpdate(t, modes);

  if (navigator.clipboard && navigator.clipboard.readText) {
    const paste = $("paste");
    paste.hidden = false;
    paste.addEventListener("click", async () => {
      try {
        $("input").value = await navigator.clipboard.readText();
      } catch (e) {
        showStatus(text.pasteFailed, false);
      }
    });
  }
}

// The song's text for the screen: UTF-8 when it decodes so, else Shift-JIS
// (the core's rule); the file offered for download keeps its own bytes.
function songText(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch (e) {
    return new TextDecoder("shift_jis").decode(bytes);
  }
}

function showSongLines(bytes, changedLines) {
  const pre = $("song-lines");
  pre.replaceChildren();
  const changed = new Set(changedLines);
  const lines = songText(bytes).split(/\r\n|\n|\r/);
  lines.forEach((line, i) => {
    const span = document.createElement(changed.has(i + 1) ? "mark" : "span");
    span.className = changed.has(i + 1) ? "changed" : "";
    span.textContent = line + (i + 1 < lines.length ? "\n" : "");
    pre.append(span);
  });
  pre.hidden = false;
}

let songUrl = null;

function wireSongUpdate(t, modes) {
  const update = async (file) => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const options = { offset: $("offset").value, half: $("half").checked, lang };
    for (const [name, box] of Object.entries(modes)) options[name] = box.checked;
    const result = t.updateSong(bytes, file.name, options);
    const status = $("update-status");
    status.textContent = result.message;
    status.classList.toggle("failed", !result.ok);
    const link = $("song-download");
    if (songUrl) URL.revokeObjectURL(songUrl);
    songUrl = null;
    link.hidden = !result.ok;
    $("song-lines").hidden = !result.ok;
    if (!result.ok) return;
    // The same name and the same bytes as the file would hold: no text
    // conversion on the way.
    songUrl = URL.createObjectURL(new Blob([result.bytes], { type: "application/octet-stream" }));
    link.href = songUrl;
    link.download = file.name;
    link.textContent = text.download(file.name);
    showSongLines(result.bytes, result.changedLines);
  };
  $("song-file").addEventListener("change", (event) => {
    const file = event.target.files[0];
    if (file) update(file);
  });
  const drop = $("song-drop");
  drop.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    const file = event.dataTransfer.files[0];
    if (file) update(file);
  });
}

async function copyOutput(value, asked) {
  try {
    await navigator.clipboard.writeText(value);
    $("copied").textContent = text.copied;
  } catch (e) {
    // Silently without a click on the copy button: the result is on screen.
    if (asked) $("copied").textContent = text.notCopied;
  }
}

async function start() {
  performance.mark("tembrix-page-start");
  const missing = missingFeatures();
  if (missing) {
    $("loading").hidden = true;
    showProblem(text.unsupported(missing.join(", ")));
    setState("unsupported");
    return;
  }
  registerServiceWorker();
  try {
    const t = await loadTembrix({ onProgress: showProgress });
    $("loading").hidden = true;
    wire(t);
    setState("ready");
    performance.mark("tembrix-ready");
  } catch (e) {
    $("loading").hidden = true;
    // The desktop programs' warning, then what it means here.
    showStatus(`${e.message}\n${text.loadFailed}`, false);
    setState("failed");
  }
}

start();
