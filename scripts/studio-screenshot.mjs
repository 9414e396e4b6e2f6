// Takes a picture of the page's voice studio in headless Chromium: the
// example voices converted, the first one in the studio with the plucked
// envelope, a chord held. Writes docs/tembrix-studio.png.
//
// Usage: node scripts/studio-screenshot.mjs [DIST_WEB_DIR] [OUTPUT_PNG]
//        (build the page first: scripts/build-web.sh)
import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";

import { Browser, serve } from "../tests/web/browser.mjs";

const root = new URL("..", import.meta.url).pathname;
const dist = resolve(process.argv[2] ?? `${root}/dist/web`);
const output = resolve(process.argv[3] ?? `${root}/docs/tembrix-studio.png`);
const voices = readFileSync(`${root}/examples/voices.txt`, "utf8");

const server = await serve(dist);
const browser = await Browser.start({ lang: "en-US" });
try {
  await browser.page("Emulation.setDeviceMetricsOverride",
                     { width: 1000, height: 1200, deviceScaleFactor: 1, mobile: false });
  await browser.open(`${server.url}/`);
  await browser.eval(`localStorage.clear()`);
  await browser.open(`${server.url}/`);
  await browser.waitFor(`document.documentElement.dataset.state === "ready"`);
  await browser.eval(`document.getElementById("input").value = ${JSON.stringify(voices)}`);
  await browser.click("#convert");
  await browser.waitFor(`document.querySelector("#studio-open button")`);
  await browser.click("#studio-open button");
  await browser.waitFor(`window.tembrixStudio && !window.tembrixStudio.host.hidden`);
  await browser.click(`button[data-preset="2"]`);
  await browser.eval(`(() => {
    for (const note of [60, 64, 67]) window.tembrixStudio.midiMessage([0x90, note, 100]);
    document.activeElement.blur();
    window.scrollTo(0, 0);
  })()`);
  const box = await browser.eval(`(() => {
    const r = document.getElementById("studio").getBoundingClientRect();
    return { x: r.x, y: r.y + window.scrollY, width: r.width, height: r.height };
  })()`);
  const { data } = await browser.page("Page.captureScreenshot", {
    format: "png", captureBeyondViewport: true,
    clip: { x: box.x - 8, y: box.y - 4, width: box.width + 16, height: box.height + 8, scale: 1 },
  });
  writeFileSync(output, Buffer.from(data, "base64"));
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
  await server.stop();
}
