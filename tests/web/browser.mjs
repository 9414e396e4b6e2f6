// Headless Chromium driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe): no library, no port. One browser, one page
// whose console errors and uncaught exceptions are collected.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const CHROMIUM_FLAGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--remote-debugging-pipe",
];

export class Browser {
  // lang: the browser's language (navigator.language).
  static async start({ executable = "/usr/bin/chromium", lang = "ja" } = {}) {
    const profile = mkdtempSync(join(tmpdir(), "tembrix-web-profile-"));
    const child = spawn(executable, [...CHROMIUM_FLAGS, `--user-data-dir=${profile}`, "about:blank"],
                        { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    child.stderr.resume();
    const browser = new Browser(child, profile);
    const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
    browser.session = sessionId;
    await Promise.all(["Runtime.enable", "Log.enable", "Page.enable"].map((m) => browser.page(m)));
    // navigator.language follows the Accept-Language given here; headless
    // Chromium takes no language from its command line.
    const { userAgent } = await browser.send("Browser.getVersion");
    await browser.page("Emulation.setUserAgentOverride", { userAgent, acceptLanguage: lang });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.waiting = new Map();
    this.errors = [];
    this.listeners = new Set();
    let pending = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      let end;
      while ((end = pending.indexOf(0)) >= 0) {
        this.receive(JSON.parse(pending.subarray(0, end).toString("utf8")));
        pending = pending.subarray(end + 1);
      }
    });
    child.on("exit", (code) => {
      for (const { reject } of this.waiting.values()) reject(new Error(`chromium ended (${code})`));
      this.waiting.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (!call) return;
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    const p = message.params || {};
    if (message.method === "Runtime.consoleAPICalled" && (p.type === "error" || p.type === "assert")) {
      this.errors.push(`console.${p.type}: ${p.args.map((a) => a.value ?? a.description).join(" ")}`);
    } else if (message.method === "Runtime.exceptionThrown") {
      const d = p.exceptionDetails;
      this.errors.push(`exception: ${d.exception ? d.exception.description : d.text}`);
    } else if (message.method === "Log.entryAdded" && p.entry.level === "error") {
      this.errors.push(`log: ${p.entry.text} ${p.entry.url || ""}`.trim());
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  // A command to the page.
  page(method, params = {}) {
    return this.send(method, params, this.session);
  }

  // Opens url and resolves once its load event has fired.
  async open(url) {
    this.errors = [];
    const loaded = new Promise((resolve) => {
      const listener = (m) => {
        if (m.method === "Page.loadEventFired") {
          this.listeners.delete(listener);
          resolve();
        }
      };
      this.listeners.add(listener);
    });
    await this.page("Page.navigate", { url });
    await loaded;
  }

  // The value of a script expression in the page (awaited when a promise).
  async eval(expression) {
    const { result, exceptionDetails } = await this.page("Runtime.evaluate", {
      expression, awaitPromise: true, returnByValue: true, userGesture: true,
    });
    if (exceptionDetails) {
      throw new Error(`in page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    }
    return result.value;
  }

  // Polls until the expression is truthy.
  async waitFor(expression, seconds = 20) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const value = await this.eval(expression);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  // A real click in the middle of the element that the selector finds.
  async click(selector) {
    const box = await this.eval(`(() => {
      const e = document.querySelector(${JSON.stringify(selector)});
      e.scrollIntoView({ block: "center" });
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    })()`);
    for (const type of ["mousePressed", "mouseReleased"]) {
      await this.page("Input.dispatchMouseEvent",
                      { type, x: box.x, y: box.y, button: "left", clickCount: 1 });
    }
  }

  // Types text into the element with the keyboard focus, as an input method
  // commits it.
  async type(text) {
    await this.page("Input.insertText", { text });
  }

  async close() {
    try {
      await this.send("Browser.close");
    } catch (e) {
      // Already gone.
    }
    await new Promise((resolve) => {
      if (this.child.exitCode !== null) resolve();
      else this.child.on("exit", resolve);
    });
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// python3 -m http.server on a free port, serving folder.
export async function serve(folder) {
  const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1"],
                       { cwd: folder, stdio: ["ignore", "pipe", "pipe"] });
  const port = await new Promise((resolve, reject) => {
    let seen = "";
    const look = (chunk) => {
      seen += chunk;
      const m = seen.match(/port (\d+)/);
      if (m) resolve(Number(m[1]));
    };
    server.stdout.on("data", look);
    server.stderr.on("data", (chunk) => {
      if (/Traceback|Error/.test(chunk)) reject(new Error(String(chunk)));
    });
    server.on("exit", (code) => reject(new Error(`http.server ended (${code})`)));
  });
  return {
    url: `http://127.0.0.1:${port}`,
    stop: () => new Promise((resolve) => {
      if (server.exitCode !== null || server.signalCode !== null) resolve();
      else {
        server.on("exit", resolve);
        server.kill();
      }
    }),
  };
}
