// The chip processor's cost in headless Chromium: an OfflineAudioContext
// render of 60 s with 9 notes sounding throughout, at the chip's 49,716 Hz
// (no resampling) and at 48,000 Hz (the windowed-sinc resampler), its time
// over the number of 128-frame blocks against a block's duration (the goal:
// at most 10 %). Wall time of the render, and the processor time of the
// page's process (all its threads, from /proc).
// Usage: node bench/chip_audio_bench.mjs [DIST_WEB_DIR] [RUNS]
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { Browser, serve } from "../tests/web/browser.mjs";
import { cpuNs, renderers } from "./page_cpu.mjs";

const dist = resolve(process.argv[2] ?? "dist/web");
const runs = Number(process.argv[3] ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const SECONDS = 60;
const BLOCK = 128;

// Nine notes held for the whole render: a custom voice with vibrato,
// tremolo and feedback (the chip runs every sample of every note), and
// built-ins of the held kind.
const RENDER = (rate, seconds = SECONDS) => `(async () => {
  const audio = await import("./chip_audio.js");
  const wasm = await audio.loadChipWasm();
  const custom = Uint8Array.from([0xE1, 0x61, 0x1E, 0x05, 0xF4, 0xF3, 0x24, 0x15]);
  const notes = ["C4", "E4", "G4", "C5", "E5", "G5", "C3", "G3", "C6"].map((name, i) => {
    const { fnum, block } = audio.notePitch(name);
    const voice = i < 5 ? { voice: custom } : { builtin: [0, 4, 7, 9][i - 5] };
    return { ...audio.noteMessage({ ...voice, fnum, block }, null), id: i + 1, at: 0,
             off: ${seconds} * 49716 };
  });
  const context = new OfflineAudioContext({ numberOfChannels: 1, sampleRate: ${rate},
                                            length: ${seconds} * ${rate} });
  await audio.createChipAudio(context, wasm, { notes });
  const t0 = performance.now();
  const buffer = await context.startRendering();
  const wall = performance.now() - t0;
  const samples = buffer.getChannelData(0);
  // Every note still sounds at the end.
  const tail = samples.subarray(samples.length - 2048);
  if (!tail.some((x) => Math.abs(x) > 0.05)) throw new Error("the notes fell silent");
  return wall;
})()`;

const server = await serve(dist);
const results = {};
try {
  for (let run = 0; run < runs; run++) {
    const browser = await Browser.start();
    try {
      await browser.open(`${server.url}/`);
      // The page's own loading (the tables, the converter's warm-up) done
      // first, and the processor's code compiled by a short render.
      await browser.waitFor("document.documentElement.dataset.state === 'ready'", 120);
      await browser.eval(RENDER(48000, 2));
      const pids = () => renderers(browser.child.pid);
      for (const rate of [49716, 48000]) {
        const before = cpuNs(pids());
        const wall = await browser.eval(RENDER(rate));
        const cpu = (cpuNs(pids()) - before) / 1e6;
        (results[rate] ??= { wall: [], cpu: [] }).wall.push(wall);
        results[rate].cpu.push(cpu);
      }
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.stop();
}
console.log(`medians of ${runs} runs of ${SECONDS} s with 9 notes; load average ` +
            `${readFileSync("/proc/loadavg", "utf8").split(" ")[0]}`);
for (const [rate, { wall, cpu }] of Object.entries(results)) {
  const blocks = (SECONDS * Number(rate)) / BLOCK;
  const blockMs = (1000 * BLOCK) / Number(rate);
  const share = (ms) => `${((100 * ms) / blocks / blockMs).toFixed(2)} %`;
  console.log(`${rate} Hz: ${median(wall).toFixed(0)} ms wall, ${median(cpu).toFixed(0)} ms processor ` +
              `for ${blocks.toFixed(0)} blocks of ${blockMs.toFixed(3)} ms: ` +
              `${((1000 * median(wall)) / blocks).toFixed(1)} µs a block wall (${share(median(wall))} of a block), ` +
              `${((1000 * median(cpu)) / blocks).toFixed(1)} µs processor (${share(median(cpu))})`);
}
