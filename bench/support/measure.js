// What the benchmarks measure a process tree with: CPU time, PSS, medians, and the summary lines
// that bench/run.sh gathers into one table.
const fs = require("node:fs");

const TICK = 100; // clock ticks per second of /proc/<pid>/stat on Linux

function parents() {
  const parent = new Map();
  for (const p of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      parent.set(Number(p), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  return parent;
}

function tree(pid) {
  const parent = parents();
  const out = [pid];
  for (let i = 0; i < out.length; i++) for (const [c, pp] of parent) if (pp === out[i]) out.push(c);
  return out;
}

// A short name per process: the program, or the kind of a Chromium child.
function name(p) {
  const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
  const exe = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
  const type = (fs.readFileSync(`/proc/${p}/cmdline`, "utf8").match(/--type=([a-z-]+)/) || [])[1];
  if (type) return `chromium ${type}`;
  if (/chrom/i.test(exe)) return "chromium";
  return { WebKitWebProces: "web", WebKitNetworkPr: "network" }[exe] || exe;
}

// CPU ticks (user + system) per process of a tree, leaving out this script itself.
function cpu(pid) {
  const out = new Map();
  for (const p of tree(pid)) {
    if (p === process.pid) continue;
    try {
      const f = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      const v = f.slice(f.lastIndexOf(")") + 2).split(" ");
      out.set(p, { name: name(p), ticks: Number(v[11]) + Number(v[12]) });
    } catch {}
  }
  return out;
}

// Share of one core, in per cent, used between two samples of cpu(): in total and per process name.
function share(before, after, wall) {
  const by = new Map();
  for (const [p, a] of after) {
    const b = before.get(p);
    by.set(a.name, (by.get(a.name) || 0) + (a.ticks - (b ? b.ticks : 0)) / TICK);
  }
  const total = [...by.values()].reduce((x, y) => x + y, 0);
  return { total: 100 * total / wall, by: [...by].map(([n, s]) => [n, 100 * s / wall]).sort((x, y) => y[1] - x[1]) };
}

// PSS of a tree in MiB, in total and per process, and its private part: PSS divides shared library
// pages among every process on the machine that maps them, so on a shared machine it moves with
// other people's programs; the private pages are the tree's own.
function pss(pid) {
  const by = [];
  let own = 0, dirty = 0;
  for (const p of tree(pid)) {
    try {
      const text = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      const kb = (key) => Number((text.match(new RegExp(`^${key}:\\s+(\\d+)`, "m")) || [0, 0])[1]);
      if (kb("Pss") > 1024) by.push([name(p), kb("Pss") / 1024, p]);
      own += (kb("Private_Clean") + kb("Private_Dirty")) / 1024;
      dirty += kb("Private_Dirty") / 1024;
    } catch {}
  }
  by.sort((a, b) => b[1] - a[1]);
  return { total: by.reduce((a, [, v]) => a + v, 0), by, own, dirty };
}

// Written memory: the dirty pages a process maps, a page shared among processes (the buffers a web
// process hands the UI process) divided among them so the tree counts it once, plus its swapped-out
// pages. Unlike PSS and clean private pages, no other program on the machine can move it: a library
// page shared with someone else's process turns private when that process exits, but written pages
// are only ever shared within the tree and its desktop. Per process and for the tree, with PSS and
// the clean private pages beside it (printed, never the goal).
function memory(pid) {
  const by = [];
  for (const p of tree(pid)) {
    try {
      const text = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      const kb = (key) => Number((text.match(new RegExp(`^${key}:\\s+(\\d+)`, "m")) || [0, 0])[1]) / 1024;
      const written = kb("Pss_Dirty") + kb("SwapPss");
      if (written + kb("Pss") > 1) by.push({ name: name(p), pid: p, written, pss: kb("Pss"), clean: kb("Private_Clean") });
    } catch {}
  }
  by.sort((a, b) => b.written - a.written);
  const sum = (k) => by.reduce((a, r) => a + r[k], 0);
  return { written: sum("written"), pss: sum("pss"), clean: sum("clean"), by };
}

// One line of a memory(): the tree's written memory, then each process's, with PSS and clean beside.
function memoryText(m) {
  const mib = (v) => v.toFixed(0);
  return `written ${mib(m.written)} MiB (${m.by.map((r) => `${r.name === "web" ? "web " + r.pid : r.name} ${mib(r.written)}`).join(", ")}); ` +
    `beside it: PSS ${mib(m.pss)} MiB, clean private ${mib(m.clean)} MiB`;
}

// Least-squares line through [x, y] points: its slope and its value at x.
function fit(points) {
  const n = points.length;
  const mx = points.reduce((a, [x]) => a + x, 0) / n, my = points.reduce((a, [, y]) => a + y, 0) / n;
  const sxx = points.reduce((a, [x]) => a + (x - mx) ** 2, 0);
  const slope = sxx ? points.reduce((a, [x, y]) => a + (x - mx) * (y - my), 0) / sxx : 0;
  return { slope, at: (x) => my + slope * (x - mx) };
}

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const range = (a, digits = 1) => `${Math.min(...a).toFixed(digits)}–${Math.max(...a).toFixed(digits)}`;

// One row of the summary table; run.sh picks these lines out of every benchmark's output.
function figure(what, value, goal = "") {
  console.log(`@@\t${what}\t${value}\t${goal}`);
}

// A process's private memory in MiB by the kind of mapping: the C heap and anonymous memory
// (malloc arenas, the JS heap), shared-memory buffers (memfd, shm: what pages hand the compositor),
// and files.
function privateByKind(pid) {
  const out = { anon: 0, heap: 0, shm: 0, file: 0 };
  let kind = "anon";
  let text;
  try { text = fs.readFileSync(`/proc/${pid}/smaps`, "utf8"); } catch { return null; }
  for (const line of text.split("\n")) {
    const head = line.match(/^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/);
    if (head) {
      const what = head[1];
      kind = !what || what.startsWith("[anon") || what.startsWith("[stack") ? "anon"
        : what === "[heap]" ? "heap"
        : /^\/memfd:|^\/dev\/shm|SYSV|^\/dev\/dri/.test(what) ? "shm" : "file";
      continue;
    }
    const m = line.match(/^Private_(?:Clean|Dirty):\s+(\d+)/);
    if (m) out[kind] += Number(m[1]) / 1024;
  }
  return out;
}

// Written private memory of a process in MiB.
function dirty(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number((text.match(/^Private_Dirty:\s+(\d+)/m) || [0, 0])[1]) / 1024;
  } catch { return 0; }
}
// The chat window's web process: it has one of its own, started after the one the mascot and the
// quick panel share (the chat page loads once the star is drawn).
function chatProcess(pid) {
  const webs = [];
  for (const p of tree(pid)) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      if (stat.includes("(WebKitWebProces")) webs.push([p, Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19])]);
    } catch {}
  }
  return webs.sort((a, b) => b[1] - a[1])[0][0];
}

// A page script that runs `script` and answers its time to the frame that shows it (two
// animation frames after it).
const timed = (script) => `
  const t0 = performance.now();
  ${script}
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  return performance.now() - t0`;

module.exports = { tree, cpu, share, pss, memory, memoryText, fit, privateByKind, median, range, figure, dirty, chatProcess, timed };
