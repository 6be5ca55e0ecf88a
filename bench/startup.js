// Start-up: process start to the first star-blue pixels read back from the X server, beside a bare
// WebKitGTK window (one view, a blue square) started the same way, runs interleaved, as first
// launches and as later ones (Mesa's shader cache kept); written memory at rest (PSS and clean
// private pages beside it) against the bare window's; and the studio's open to its first painted
// frame. Prints figures; asserts nothing. BENCH_PARTS picks some of first, later, memory, studio.
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");
const { median, range, memory, memoryText, figure } = require("./support/measure");

const build = process.env.IRTA_BUILD || path.resolve(__dirname, "../build");
const exe = process.env.IRTA_EXE || path.join(build, "irta");
const bare = path.join(build, "bench_bare_webkit");
const watcher = path.join(build, "bench_first_pixels");
const runs = Number(process.env.RUNS || 7);
// The star at its usual size shows about 2,500 strongly blue pixels, the bare square 3,600.
const enough = 400;

// Starts a program under the pixel watcher; resolves once its first blue pixels are on screen.
function firstPixels(desktop, program, env) {
  return new Promise((resolve, reject) => {
    const w = spawn(watcher, [String(enough), "30000", program], { env: { ...desktop.env, ...env }, stdio: ["pipe", "pipe", "ignore"] });
    let out = "";
    w.on("error", reject);
    w.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/(visible|timeout) ([\d.]+)/);
      const pid = out.match(/pid (\d+)/);
      if (!m || !pid) return;
      const end = () => new Promise((r) => { w.once("exit", r); w.stdin.end(); });
      if (m[1] === "timeout") return end().then(() => reject(new Error(`${path.basename(program)}: nothing blue on screen in 30 s`)));
      resolve({ ms: Number(m[2]), pid: Number(pid[1]), end });
    });
  });
}

// Fresh data and cache folders per start, as on a first launch; Mesa keeps its compiled shaders in
// the cache folder, so both programs get the same kind: fresh each time, or one kept folder each,
// warmed by the runs before (a later launch).
const folders = (desktop) => {
  const dir = fs.mkdtempSync(path.join(desktop.dir, "run-"));
  return { XDG_DATA_HOME: dir, XDG_CACHE_HOME: path.join(dir, "cache"), IRTA_APP_ID: "ai.irta.Bench" + Date.now() };
};

// BENCH_BEFORE names an earlier build's executable, measured interleaved with this one.
const builds = [["now", exe]];
if (process.env.BENCH_BEFORE) builds.unshift(["before", process.env.BENCH_BEFORE]);
const load = () => `load ${fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`;

async function compare(desktop, launch) {
  const programs = [bare, ...builds.map(([, p]) => p)];
  const kept = new Map(programs.map((p) => [p, folders(desktop)]));
  const env = (program) => (launch === "first" ? folders(desktop) : kept.get(program));
  if (launch === "later") for (const program of programs) await (await firstPixels(desktop, program, env(program))).end();
  const times = new Map(programs.map((p) => [p, []]));
  for (let i = 0; i < runs; i++) {
    for (const program of programs) {
      const a = await firstPixels(desktop, program, env(program));
      times.get(program).push(a.ms);
      await a.end();
    }
  }
  const plain = times.get(bare);
  console.log(`first visible star, ${launch} launch, ${runs} runs interleaved (${load()}): bare WebKitGTK window's first painted frame median ` +
    `${median(plain).toFixed(0)} ms (${range(plain, 0)})`);
  for (const [b, program] of builds) {
    const t = times.get(program);
    const ratio = median(t) / median(plain);
    console.log(`  irta ${b}: median ${median(t).toFixed(0)} ms (${range(t, 0)}), ratio ${ratio.toFixed(2)}`);
    figure(`first visible star / bare WebKitGTK first frame, ${launch} launch, ${b}`, ratio.toFixed(2), launch === "later" ? "≤ 1.15" : "");
  }
}

// Written memory at rest, 15 s after the first blue pixels, of each build and the bare window, one
// after the other in the same run; the goal is the ratio of the written memory.
async function atRest(desktop) {
  const rows = [];
  for (const [b, program] of [...builds, ["bare window", bare]]) {
    const a = await firstPixels(desktop, program, folders(desktop));
    await sleep(program === bare ? 5000 : 15000);
    rows.push([b, memory(a.pid)]);
    await a.end();
  }
  const base = rows.find(([b]) => b === "bare window")[1];
  console.log(`memory at rest (${load()}):`);
  for (const [b, m] of rows) console.log(`  ${b}: ${memoryText(m)}`);
  for (const [b, m] of rows.filter(([b]) => b !== "bare window")) {
    const ratio = m.written / base.written;
    console.log(`  ${b}: written ${m.written.toFixed(0)} MiB against the bare window's ${base.written.toFixed(0)}, ratio ${ratio.toFixed(2)}`);
    figure(`memory at rest, written, whole tree, ${b} / bare window`, `${ratio.toFixed(2)} (${m.written.toFixed(0)} MiB)`, "≤ 1.2");
  }
}

// The studio from the mascot's secondary click to its first painted frame on screen, the builds
// interleaved, each open followed by a close: the companion runs on, as a user's does.
async function studioOpen(desktop) {
  const opens = Number(process.env.STUDIO_OPENS || 7);
  const watch = spawn(watcher, ["3000", "20000", "-"], { env: desktop.env, stdio: ["pipe", "pipe", "ignore"] });
  const lines = [];
  let wake = null;
  let buffered = "";
  watch.stdout.on("data", (d) => {
    buffered += d;
    let nl;
    while ((nl = buffered.indexOf("\n")) >= 0) {
      lines.push(buffered.slice(0, nl));
      buffered = buffered.slice(nl + 1);
      wake?.();
    }
  });
  const next = async () => {
    while (!lines.length) await new Promise((r) => { wake = r; });
    return lines.shift();
  };
  try {
    if ((await next()) !== "ready") throw new Error("the pixel watcher did not start");
    const times = new Map(builds.map(([b]) => [b, []]));
    const started = [];
    for (const [b, program] of builds) started.push([b, await startIrta(desktop, { exe: program, env: folders(desktop) })]);
    try {
      for (const [, irta] of started) await irta.loaded("mascot");
      await sleep(3000);
      const shown = (irta, want) => until(async () => {
        const w = await irta.inspect.window("appearance");
        return want ? !!(w && w.visible) : !w;
      }, { what: `studio ${want ? "shown" : "closed"}`, timeout: 20000 });
      for (let i = 0; i < opens; i++) {
        for (const [b, irta] of started) {
          // Only one companion's star on screen at a time: the other one's studio must not count.
          for (const [, other] of started) if (other !== irta) await other.inspect.eval("mascot", `await irtaBridge.invoke("pet_action", { action: "hide" }); return 1`).catch(() => {});
          await sleep(1500);
          watch.stdin.write("go\n");
          await irta.inspect.eval("mascot", `irtaBridge.invoke("pet_action", { action: "look" }); return 1`);
          const line = await next();
          const m = line.match(/^(visible|timeout) ([\d.]+)/);
          if (m && m[1] === "visible") times.get(b).push(Number(m[2]));
          await shown(irta, true);
          await irta.loaded("appearance");
          await irta.inspect.eval("appearance", `irtaBridge.invoke("panel_action", { action: "close" }); return 1`).catch(() => {});  // the window may go before it answers
          await shown(irta, false);
        }
      }
    } finally {
      for (const [, irta] of started) await irta.stop();
    }
    console.log(`studio open to its first painted frame, ${opens} opens per build interleaved (${load()}):`);
    const ref = times.get(builds[0][0]);
    for (const [b] of builds) {
      const t = times.get(b);
      if (!t.length) continue;
      console.log(`  ${b}: median ${median(t).toFixed(0)} ms (${range(t, 0)})${b !== builds[0][0] && ref.length ? `, ${(median(t) / median(ref)).toFixed(2)}× ${builds[0][0]}` : ""}`);
      figure(`studio open to first painted frame, ${b}`, `${median(t).toFixed(0)} ms`, b === "now" && builds.length > 1 ? "≤ 1.2× before" : "");
    }
  } finally {
    watch.stdin.end();
  }
}

(async () => {
  const desktop = await startDesktop();
  try {
    const only = process.env.BENCH_PARTS ? process.env.BENCH_PARTS.split(",") : ["first", "later", "memory", "studio"];
    if (only.includes("first")) await compare(desktop, "first");
    if (only.includes("later")) await compare(desktop, "later");
    if (only.includes("memory")) await atRest(desktop);
    if (only.includes("studio")) await studioOpen(desktop);
  } finally {
    await desktop.stop();
  }
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
