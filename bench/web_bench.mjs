// Times the web page in headless Chromium from a local server
// (python3 -m http.server): how soon the page is ready with its tables, and
// how long 256 voices take to convert in it, per mode, the first time and
// again. Wall times, and the processor time of the page's process (all its
// threads, from /proc: on a busy machine the wall time says little).
// Usage: node bench/web_bench.mjs [DIST_WEB_DIR] [RUNS]
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { Browser, serve } from "../tests/web/browser.mjs";
import { cpuNs, renderers } from "./page_cpu.mjs";

const dist = resolve(process.argv[2] ?? "dist/web");
const runs = Number(process.argv[3] ?? 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const VOICES = `(() => {
  // 256 voices of every kind: smooth, square and noisy waves.
  let seed = 1;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const hex = (b) => (b & 255).toString(16).toUpperCase().padStart(2, "0");
  const lines = [];
  for (let v = 0; v < 256; v++) {
    const kind = v % 3, h = 1 + (v % 5), p = next() * 6.28;
    const s = Array.from({ length: 32 }, (_, i) =>
      kind === 0 ? Math.round(127 * Math.sin(p + 2 * Math.PI * h * i / 32))
      : kind === 1 ? ((i * h) % 32 < 16 ? 112 : -112) : Math.floor(next() * 256));
    lines.push("@s" + (v % 85) + " = { " + s.map(hex).join(" ") + " }");
  }
  return lines.join("\\n");
})()`;
const MODES = { default: { offset: "0" }, half: { offset: "0", half: true },
                precise: { offset: "0", precise: true } };

const server = await serve(dist);
const results = {};
const add = (name, wall, cpu) => ((results[name] ??= { wall: [], cpu: [] }).wall.push(wall),
                                  results[name].cpu.push(cpu));
try {
  for (let run = 0; run < runs; run++) {
    // A fresh browser each time: nothing cached, no service worker yet.
    const browser = await Browser.start();
    try {
      const pids = () => renderers(browser.child.pid);
      const before = cpuNs(pids());
      await browser.open(`${server.url}/`);
      await browser.waitFor("document.documentElement.dataset.state === 'ready'");
      const marks = await browser.eval(`Object.fromEntries(["tembrix-page-start",
        "tembrix-fetched", "tembrix-opened", "tembrix-ready"].map((name) =>
        [name, performance.getEntriesByName(name)[0].startTime]))`);
      add("page ready with its tables", marks["tembrix-ready"], (cpuNs(pids()) - before) / 1e6);
      add("  of which: navigation to page.js running", marks["tembrix-page-start"], 0);
      add("  of which: core and tables fetched", marks["tembrix-fetched"] - marks["tembrix-page-start"], 0);
      add("  of which: tables loaded, prepared, warmed up",
          marks["tembrix-opened"] - marks["tembrix-fetched"], 0);
      await browser.eval(`(async () => {
        window.__t = await (await import("./tembrix.js")).loadTembrix();
        window.__text = ${VOICES};
      })()`);
      for (const [name, options] of Object.entries(MODES)) {
        for (const when of ["first", "again"]) {
          const start = cpuNs(pids());
          const wall = await browser.eval(`(() => {
            const t0 = performance.now();
            const r = window.__t.convert(window.__text, ${JSON.stringify(options)});
            if (r.converted !== 256) throw new Error(r.message);
            return performance.now() - t0;
          })()`);
          add(`256 voices, ${name}, ${when}`, wall, (cpuNs(pids()) - start) / 1e6);
        }
      }
      const start = cpuNs(pids());
      const wall = await browser.eval(
        `(() => { const t0 = performance.now(); window.__t.reportHtml(); return performance.now() - t0; })()`);
      add("the report page of 256 voices", wall, (cpuNs(pids()) - start) / 1e6);
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.stop();
}
console.log(`medians of ${runs} runs; load average ${readFileSync("/proc/loadavg", "utf8").split(" ")[0]}`);
for (const [name, { wall, cpu }] of Object.entries(results)) {
  const processor = name.startsWith("  ") ? "" : `, ${median(cpu).toFixed(1)} ms processor`;
  console.log(`${name}: ${median(wall).toFixed(1)} ms wall${processor}`);
}
