"use strict";
(function () {
  // Problems met on the page; a self-test run reports them.
  const errors = [];
  window.addEventListener("error", (e) => errors.push(String(e.message)));
  window.addEventListener("unhandledrejection", (e) => errors.push(String(e.reason)));

  const data = JSON.parse(document.getElementById("tembrix-data").textContent);
  const SVG = "http://www.w3.org/2000/svg";
  const HARMONICS = 32;
  const LEVEL_FLOOR = -40;
  // Loudness of every voice when played: the same RMS for wave and FM.
  const RMS = 0.125;
  const FADE = 0.02;
  const NOTE_SECONDS = 1.0;
  const AB_SECONDS = 0.6;
  // The chip's sample rate: the envelope's points are counted in its samples.
  const CHIP_RATE = 3579545 / 72;

  function node(tag, attrs, parent) {
    const e = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    if (parent) parent.appendChild(e);
    return e;
  }
  const fmt = (x) => (Math.round(x * 10) / 10).toString();

  const WAVE_W = 320, WAVE_H = 160;
  // One period: the wave's 32 steps and the FM waveform fitted over them.
  // The fit may overshoot the wave's range (a spiky FM voice over a smooth
  // wave): the scale then shrinks so that both stay inside the picture.
  function drawWave(svg, v) {
    const W = WAVE_W, H = WAVE_H, mid = H / 2;
    const fitted = (n) => v.o + v.g * v.fm[(n + v.sh) % v.p];
    let peak = 128;
    for (let n = 0; n < v.p; n++) peak = Math.max(peak, Math.abs(fitted(n)));
    const scale = (H / 2 - 8) / peak;
    svg.setAttribute("viewBox", `0 0 ${W} ${H}`);
    node("path", { class: "axis", d: `M0 ${mid}H${W}` }, svg);
    const y = (s) => fmt(mid - s * scale);
    let d = `M0 ${y(v.w[0])}`;
    v.w.forEach((s, j) => {
      if (j > 0) d += `V${y(s)}`;
      d += `H${fmt(((j + 1) * W) / v.w.length)}`;
    });
    node("path", { class: "wave", d }, svg);
    let f = "";
    for (let n = 0; n <= v.p; n++) f += `${n ? "L" : "M"}${fmt((n * W) / v.p)} ${y(fitted(n))}`;
    node("path", { class: "fm", d: f }, svg);
  }

  // Harmonics 1..32 in dB (0 at the top, -40 at the bottom), wave then FM.
  function drawBars(svg, v) {
    const W = 320, H = 160, top = 6, bottom = H - 14, left = 24, slot = (W - left) / HARMONICS;
    svg.setAttribute("viewBox", `0 0 ${W} ${H}`);
    for (const db of [0, -20, -40]) {
      const yy = top + ((bottom - top) * db) / LEVEL_FLOOR;
      node("path", { class: "axis", d: `M${left} ${fmt(yy)}H${W}` }, svg);
      node("text", { x: left - 3, y: fmt(yy + 3), "text-anchor": "end" }, svg).textContent = db;
    }
    const bar = (cls, levels, dx) =>
      levels.forEach((db, h) => {
        const height = ((bottom - top) * (db - LEVEL_FLOOR)) / -LEVEL_FLOOR;
        node("rect", { class: cls, x: fmt(left + h * slot + dx), y: fmt(bottom - height),
                       width: fmt(slot * 0.38), height: fmt(Math.max(height, 0)) }, svg);
      });
    bar("wave", v.wd, slot * 0.1);
    bar("fm", v.fd, slot * 0.5);
    for (const h of [1, 8, 16, 24, 32]) {
      node("text", { x: fmt(Math.min(left + (h - 0.5) * slot, W - 7)), y: H - 3, "text-anchor": "middle" }, svg)
        .textContent = h;
    }
  }

  // Fourier series of the SCC's output: harmonic k of a 32-step staircase,
  // the sampled wave's DFT times the hold's sinc, up to half the audio rate.
  function waveSeries(v, base, rate) {
    const steps = v.w.length, count = Math.min(4096, Math.floor(rate / 2 / base));
    const real = new Float32Array(count + 1), imag = new Float32Array(count + 1);
    for (let k = 1; k <= count; k++) {
      let re = 0, im = 0;
      for (let n = 0; n < steps; n++) {
        const a = (2 * Math.PI * k * n) / steps;
        re += v.w[n] * Math.cos(a);
        im -= v.w[n] * Math.sin(a);
      }
      const x = (Math.PI * k) / steps;
      const hold = Math.sin(x) / x;
      // C_k = X_k / steps * hold * e^(-i x); real part of 2 C_k e^(i k w t).
      const cr = (hold * (re * Math.cos(x) + im * Math.sin(x))) / steps;
      const ci = (hold * (im * Math.cos(x) - re * Math.sin(x))) / steps;
      real[k] = 2 * cr;
      imag[k] = -2 * ci;
    }
    return { real, imag };
  }

  // The FM voice from its rendered window: bin j of the two-period window is
  // partial j over half the note, or over the note itself for a
  // half-frequency voice, whose window is one period of the wave's pitch.
  function fmSeries(v, base, rate) {
    const N = v.fm.length;
    const count = Math.min(N / 2 - 1, Math.floor(rate / 2 / base));
    const real = new Float32Array(count + 1), imag = new Float32Array(count + 1);
    for (let j = 1; j <= count; j++) {
      let a = 0, b = 0;
      for (let n = 0; n < N; n++) {
        const t = (2 * Math.PI * j * n) / N;
        a += v.fm[n] * Math.cos(t);
        b += v.fm[n] * Math.sin(t);
      }
      real[j] = (2 * a) / N;
      imag[j] = (2 * b) / N;
    }
    return { real, imag };
  }

  function normalised(series) {
    let energy = 0;
    for (let k = 1; k < series.real.length; k++)
      energy += (series.real[k] ** 2 + series.imag[k] ** 2) / 2;
    const s = energy > 0 ? RMS / Math.sqrt(energy) : 0;
    return { real: series.real.map((x) => x * s), imag: series.imag.map((x) => x * s) };
  }

  // The held and released note's level, the same for every voice, and its
  // length from its last point.
  const env = data.env;
  const envSeconds = () => env[env.length - 2] / CHIP_RATE;

  // Schedules one tone with a short fade in and out; an "env" tone is the FM
  // voice at the level the chip model gives the held and released note.
  function tone(ctx, v, kind, frequency, start, seconds) {
    const base = kind === "wave" ? frequency : v.half ? frequency : frequency / 2;
    const series = normalised(kind === "wave" ? waveSeries(v, base, ctx.sampleRate)
                                              : fmSeries(v, base, ctx.sampleRate));
    const osc = ctx.createOscillator();
    osc.setPeriodicWave(ctx.createPeriodicWave(series.real, series.imag,
                                               { disableNormalization: true }));
    osc.frequency.value = base;
    const gain = ctx.createGain();
    gain.gain.value = 0;
    if (kind === "env") {
      gain.gain.setValueAtTime(env[1], start);
      for (let i = 2; i < env.length; i += 2)
        gain.gain.linearRampToValueAtTime(env[i + 1], start + env[i] / CHIP_RATE);
      gain.gain.setValueAtTime(0, start + seconds);
    } else {
      gain.gain.setValueAtTime(0, start);
      gain.gain.linearRampToValueAtTime(1, start + FADE);
      gain.gain.setValueAtTime(1, start + seconds - FADE);
      gain.gain.linearRampToValueAtTime(0, start + seconds);
    }
    osc.connect(gain).connect(ctx.destination);
    osc.start(start);
    osc.stop(start + seconds + 0.05);
    return { osc, gain };
  }

  // What each button plays: a list of (kind, seconds).
  const PLANS = {
    wave: [["wave", NOTE_SECONDS]],
    fm: [["fm", NOTE_SECONDS]],
    seq: [["wave", NOTE_SECONDS], ["fm", NOTE_SECONDS]],
    ab: [["wave", AB_SECONDS], ["fm", AB_SECONDS], ["wave", AB_SECONDS], ["fm", AB_SECONDS]],
    env: [["env", null]],
  };

  function schedule(ctx, v, plan, frequency, start) {
    const oscillators = [];
    let t = start;
    for (const [kind, length] of plan) {
      const seconds = length === null ? envSeconds() : length;
      oscillators.push(tone(ctx, v, kind, frequency, t, seconds));
      t += seconds + 0.08;
    }
    return { oscillators, end: t };
  }

  const NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
  const noteSelect = document.getElementById("note");
  const noteHz = document.getElementById("note-hz");
  for (let m = 24; m <= 96; m++) {
    const o = document.createElement("option");
    o.value = m;
    o.textContent = NAMES[m % 12] + (Math.floor(m / 12) - 1);
    if (m === 69) o.selected = true;
    noteSelect.appendChild(o);
  }
  const frequency = () => 440 * Math.pow(2, (Number(noteSelect.value) - 69) / 12);
  const showHz = () => (noteHz.textContent = frequency().toFixed(1) + " Hz");
  noteSelect.addEventListener("change", showHz);
  showHz();

  let context = null;
  let playing = null;
  // Fades out whatever plays: cutting a tone off would click.
  function stop() {
    if (!playing) return;
    const now = context.currentTime;
    for (const { osc, gain } of playing.oscillators) {
      gain.gain.cancelScheduledValues(now);
      gain.gain.setValueAtTime(gain.gain.value, now);
      gain.gain.linearRampToValueAtTime(0, now + FADE);
      try { osc.stop(now + FADE + 0.01); } catch (e) { /* already ended */ }
    }
    playing.button.classList.remove("playing");
    clearTimeout(playing.timer);
    playing = null;
  }
  function play(button, v, plan) {
    stop();
    if (!context) context = new AudioContext();
    context.resume();
    const s = schedule(context, v, plan, frequency(), context.currentTime + 0.03);
    button.classList.add("playing");
    playing = { oscillators: s.oscillators, button,
                timer: setTimeout(stop, (s.end - context.currentTime) * 1000) };
  }
  document.getElementById("stop").addEventListener("click", stop);

  // A built-in instrument's note as the chip model played it, through the
  // chip's output capacitor (no offset, silence at zero): signed bytes at the
  // chip's rate, brought to the common loudness (never past full scale).
  const builtinNotes = data.bi || {};
  function builtinBuffer(ctx, number) {
    const bytes = atob(builtinNotes[number]);
    const buffer = ctx.createBuffer(1, bytes.length, CHIP_RATE);
    const samples = buffer.getChannelData(0);
    let energy = 0, peak = 0;
    for (let i = 0; i < bytes.length; i++) {
      const x = (bytes.charCodeAt(i) << 24) >> 24;
      samples[i] = x;
      energy += x * x;
      peak = Math.max(peak, Math.abs(x));
    }
    const rms = Math.sqrt(energy / Math.max(1, bytes.length));
    const scale = rms > 0 ? Math.min(RMS / rms, 0.9 / peak) : 0;
    for (let i = 0; i < samples.length; i++) samples[i] *= scale;
    return buffer;
  }
  function playBuiltin(button, number) {
    stop();
    if (!builtinNotes[number]) return;
    if (!context) context = new AudioContext();
    context.resume();
    const source = context.createBufferSource();
    source.buffer = builtinBuffer(context, number);
    const gain = context.createGain();
    const start = context.currentTime + 0.03;
    const end = start + source.buffer.duration;
    gain.gain.setValueAtTime(1, end - FADE);
    gain.gain.linearRampToValueAtTime(0, end);
    source.connect(gain).connect(context.destination);
    source.start(start);
    button.classList.add("playing");
    playing = { oscillators: [{ osc: source, gain }], button,
                timer: setTimeout(stop, (end - context.currentTime) * 1000 + 50) };
  }

  // The voice's @v text to the clipboard. Where the browser refuses (no
  // permission, a page opened from a file in some browsers), the text is
  // selected instead, ready for Ctrl+C, and the button says so.
  async function copyText(button, pre) {
    const text = pre.textContent;
    let done = false;
    try {
      await navigator.clipboard.writeText(text);
      done = true;
    } catch (e) {
      const range = document.createRange();
      range.selectNodeContents(pre);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      try { done = document.execCommand("copy"); } catch (e2) { done = false; }
    }
    button.textContent = done ? button.dataset.done : button.dataset.failed;
    clearTimeout(button.restore);
    button.restore = setTimeout(() => (button.textContent = button.dataset.label), 2500);
    return { done, text };
  }

  const sections = document.querySelectorAll("section.voice");
  sections.forEach((section) => {
    const v = data.voices[Number(section.dataset.voice)];
    drawWave(section.querySelector("svg.plot-wave"), v);
    drawBars(section.querySelector("svg.plot-bars"), v);
    section.querySelectorAll("button[data-play]").forEach((b) =>
      b.addEventListener("click", () => play(b, v, PLANS[b.dataset.play])));
    section.querySelectorAll("button[data-builtin]").forEach((b) =>
      b.addEventListener("click", () => playBuiltin(b, b.dataset.builtin)));
    const copy = section.querySelector("button.copy");
    copy.addEventListener("click", () => copyText(copy, section.querySelector("pre.fm-text")));
    section.querySelectorAll("button.save").forEach(labelSave);
  });

  // A save button shows its file and what it holds, and on a click hands the
  // browser the file made from its bytes.
  function labelSave(button) {
    button.textContent = "⬇ " + button.dataset.file;
    const what = document.createElement("span");
    what.className = "muted";
    what.textContent = button.dataset.what;
    button.after(" ", what, " ");
    button.addEventListener("click", () => {
      const url = URL.createObjectURL(savedFile(button));
      const link = document.createElement("a");
      link.href = url;
      link.download = button.dataset.file;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 1000);
    });
  }

  function savedFile(button) {
    const text = atob(button.dataset.bytes);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return new Blob([bytes], { type: "application/octet-stream" });
  }

  // Points of the one-period pictures that lie outside their box.
  function pointsOutside() {
    let outside = 0;
    document.querySelectorAll("svg.plot-wave path").forEach((path) => {
      let x = 0, y = 0;
      for (const [, command, args] of path.getAttribute("d").matchAll(/([MLHV])([^MLHV]*)/g)) {
        const n = args.trim().split(/[\s,]+/).map(Number);
        if (command === "H") x = n[0];
        else if (command === "V") y = n[0];
        else [x, y] = n;
        if (!(x >= 0 && x <= WAVE_W && y >= 0 && y <= WAVE_H)) outside++;
      }
    });
    return outside;
  }

  // Renders the first voices offline at A4 and writes what it finds into the
  // page: the levels (dB below the strongest) of harmonics 1..32 of each wave
  // and FM voice as they would be heard.
  async function selfTest() {
    const rate = 48000, f = 440, out = [];
    out.push("sections=" + sections.length);
    out.push("voices=" + data.voices.length);
    let drawn = 0;
    document.querySelectorAll("svg.plot-wave, svg.plot-bars").forEach((svg) => {
      if (svg.querySelector("path.wave, rect.wave") && svg.querySelector("path.fm, rect.fm")) drawn++;
    });
    out.push("plots=" + drawn);
    // Each instrument link's file from its address as the browser parsed it,
    // in hex: percent escapes are bytes, every other character its own code.
    const links = document.querySelectorAll("section.voice a[download]");
    for (let i = 0; i < links.length; i++) {
      const text = links[i].href.slice(links[i].href.indexOf(",") + 1);
      let hex = "";
      for (let k = 0; k < text.length; k++) {
        const escaped = text[k] === "%";
        const code = escaped ? parseInt(text.substr(k + 1, 2), 16) : text.charCodeAt(k);
        hex += code.toString(16).padStart(2, "0");
        if (escaped) k += 2;
      }
      out.push(`fui${i + 1}=${links[i].download}:${hex}`);
    }
    // Each save button: its label, what it says it holds, and its file in hex.
    const saves = document.querySelectorAll("section.voice button.save");
    for (let i = 0; i < saves.length; i++) {
      const bytes = new Uint8Array(await savedFile(saves[i]).arrayBuffer());
      const hex = [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
      out.push(`save${i + 1}=${saves[i].textContent}|${saves[i].nextElementSibling.textContent}|${hex}`);
    }
    out.push("outside=" + pointsOutside());
    // The legend and each voice's band, as shown.
    const legend = document.getElementById("legend");
    out.push("legend=" + (legend && legend.offsetHeight > 0
      ? legend.textContent.replace(/\s+/g, " ").trim() : ""));
    out.push("bands=" + [...document.querySelectorAll("section.voice .dist .band")]
      .map((b) => b.className.replace("band ", "")).join(","));
    // Every copy button: what it took, and whether the clipboard or the
    // selection holds it now (a headless browser may refuse the clipboard).
    const copies = [];
    for (const section of sections) {
      const button = section.querySelector("button.copy");
      const { done, text } = await copyText(button, section.querySelector("pre.fm-text"));
      copies.push(done ? "copied" : window.getSelection().toString() === text ? "selected" : "lost");
      out.push(`text${Number(section.dataset.voice) + 1}=` + JSON.stringify(text));
    }
    out.push("copies=" + copies.join(","));
    for (let i = 0; i < Math.min(data.voices.length, 8); i++) {
      for (const kind of ["wave", "fm"]) {
        const ctx = new OfflineAudioContext(1, rate, rate);
        schedule(ctx, data.voices[i], [[kind, NOTE_SECONDS]], f, 0);
        const x = (await ctx.startRendering()).getChannelData(0);
        // 220 whole periods of 440 Hz from the middle of the tone.
        const from = 12000, length = 24000, levels = [];
        for (let h = 1; h <= HARMONICS; h++) {
          let re = 0, im = 0;
          for (let n = 0; n < length; n++) {
            const a = (2 * Math.PI * h * f * n) / rate;
            re += x[from + n] * Math.cos(a);
            im += x[from + n] * Math.sin(a);
          }
          levels.push(Math.hypot(re, im));
        }
        const top = Math.max(...levels);
        out.push(`${kind}${i + 1}=` +
                 levels.map((m) => (20 * Math.log10(m / top + 1e-12)).toFixed(2)).join(","));
      }
    }
    // The held and released note: its RMS in frames of whole periods of the
    // note (about 10 ms), in dB of the steady tone's RMS. A frame of whole
    // periods holds the same share of a spiky wave wherever it starts.
    const frame = Math.round(Math.max(1, Math.round(f / 100)) * rate / f);
    out.push(`envframe=${frame}`);
    for (let i = 0; i < Math.min(data.voices.length, 8); i++) {
      const v = data.voices[i];
      const length = Math.ceil(envSeconds() * rate);
      const ctx = new OfflineAudioContext(1, length, rate);
      schedule(ctx, v, PLANS.env, f, 0);
      const x = (await ctx.startRendering()).getChannelData(0);
      const levels = [];
      for (let from = 0; from + frame <= length; from += frame) {
        let sum = 0;
        for (let n = from; n < from + frame; n++) sum += x[n] * x[n];
        levels.push((10 * Math.log10(sum / frame / (RMS * RMS) + 1e-12)).toFixed(2));
      }
      out.push(`env${i + 1}=` + levels.join(","));
    }
    // Each built-in's note as its button plays it, played through once
    // offline: number, length in samples, RMS and peak.
    const builtins = [];
    for (const number of Object.keys(builtinNotes)) {
      const probe = new OfflineAudioContext(1, 1, rate);
      const buffer = builtinBuffer(probe, number);
      const ctx = new OfflineAudioContext(1, buffer.length, CHIP_RATE);
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      source.start(0);
      const x = (await ctx.startRendering()).getChannelData(0);
      let energy = 0, peak = 0;
      for (const s of x) { energy += s * s; peak = Math.max(peak, Math.abs(s)); }
      builtins.push(`${number}:${x.length}:${Math.sqrt(energy / x.length).toFixed(4)}:` +
                    peak.toFixed(4));
    }
    out.push("builtins=" + builtins.join(","));
    out.push("buttons=" + document.querySelectorAll("button[data-builtin]").length);
    out.push("errors=" + errors.length);
    out.push("messages=" + errors.join(" | "));
    const pre = document.createElement("pre");
    pre.id = "selftest";
    pre.hidden = true;
    pre.textContent = "\n" + out.join("\n") + "\n";
    document.body.appendChild(pre);
  }
  if (location.hash === "#selftest") {
    // A headless browser's virtual clock runs ahead whenever the page looks
    // idle, and would end the run while the audio is still rendering on its
    // own thread: messages back and forth keep the page busy until the end.
    let busy = true;
    const keepAlive = new MessageChannel();
    keepAlive.port1.onmessage = () => { if (busy) keepAlive.port2.postMessage(0); };
    keepAlive.port2.postMessage(0);
    selfTest().catch((e) => {
      errors.push(String(e));
      const pre = document.createElement("pre");
      pre.id = "selftest";
      pre.textContent = "\nerrors=" + errors.length + "\nmessages=" + errors.join(" | ") + "\n";
      document.body.appendChild(pre);
    }).finally(() => { busy = false; });
  }
})();
