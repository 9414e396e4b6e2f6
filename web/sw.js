// Keeps the page usable offline after one visit: every file it needs is
// stored on the first visit; afterwards the network comes first (so a new
// build is picked up at once) and the stored copy serves when it fails.
const CACHE = "tembrix-web";
const FILES = [
  // the chip's sound
  "chip_audio.js", "chip_worklet.js", "tembrix_chip.wasm",
  "./", "index.html", "page.js", "page.css", "tembrix.js", "tembrix.wasm",
  "fm_table1.dat", "fm_wide1.dat", "tembrix.svg",
  // the voice studio, loaded when it is first opened
  "studio.js", "studio.css", "studio_audio.js",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
        }
        return response;
      })
      .catch(() =>
        caches.match(request, { ignoreSearch: true }).then((stored) => stored || Response.error())),
  );
});
