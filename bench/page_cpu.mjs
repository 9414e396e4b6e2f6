// The processor time of headless Chromium's page processes, read from /proc:
// on a busy machine the wall time says little, so the benchmarks report both.
import { readdirSync, readFileSync } from "node:fs";

// The renderer processes below the browser's process.
export function renderers(browserPid) {
  const children = new Map();
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(Number(pid), parent);
    } catch (e) {
      // Gone meanwhile.
    }
  }
  const below = (pid) => {
    for (let p = children.get(pid); p; p = children.get(p)) if (p === browserPid) return true;
    return false;
  };
  return [...children.keys()].filter((pid) => below(pid) &&
    readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer"));
}

// Nanoseconds on the processor of every thread of the processes.
export function cpuNs(pids) {
  let sum = 0;
  for (const pid of pids) {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      try {
        sum += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
      } catch (e) {
        // A thread that ended.
      }
    }
  }
  return sum;
}
