// Start-up: process start to the first star-blue pixels read back from the X server, beside a bare
// WebKitGTK window (one view, a blue square) started the same way, runs interleaved, as first
// launches and as later ones (Mesa's shader cache kept); and memory
// (PSS of the whole process tree) at rest. Prints figures; asserts nothing.
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, sleep } = require("../tests/support/desktop");
const { median, range, pss, figure } = require("./support/measure");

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

async function compare(desktop, launch) {
  const kept = { [bare]: folders(desktop), [exe]: folders(desktop) };
  const env = (program) => (launch === "first" ? folders(desktop) : kept[program]);
  if (launch === "later") for (const program of [bare, exe]) await (await firstPixels(desktop, program, env(program))).end();
  const irta = [], plain = [];
  for (let i = 0; i < runs; i++) {
    const b = await firstPixels(desktop, bare, env(bare));
    plain.push(b.ms);
    await b.end();
    const a = await firstPixels(desktop, exe, env(exe));
    irta.push(a.ms);
    await a.end();
  }
  const ratio = median(irta) / median(plain);
  console.log(`first visible star, ${launch} launch, ${runs} runs interleaved: irta median ${median(irta).toFixed(0)} ms (${range(irta, 0)}), ` +
    `bare WebKitGTK window's first painted frame median ${median(plain).toFixed(0)} ms (${range(plain, 0)}), ratio ${ratio.toFixed(2)}`);
  figure(`first visible star / bare WebKitGTK first frame, ${launch} launch`, ratio.toFixed(2), "≤ 1.15");
}

(async () => {
  const desktop = await startDesktop();
  try {
    await compare(desktop, "first");
    await compare(desktop, "later");

    const a = await firstPixels(desktop, exe, folders(desktop));
    await sleep(15000);
    const mem = pss(a.pid);
    await a.end();
    const b = await firstPixels(desktop, bare, folders(desktop));
    await sleep(5000);
    const memBare = pss(b.pid);
    await b.end();
    // PSS shares a library's pages among every process mapping it, other people's WebKit processes
    // on a shared machine included, and a library page nobody else maps counts as private: only
    // the written private pages (heaps, relocations) do not move with the rest of the machine.
    console.log(`memory at rest (PSS of the process tree, 15 s after the star showed): irta ${mem.total.toFixed(0)} MiB ` +
      `(${mem.by.map(([n, v]) => `${n} ${v.toFixed(0)}`).join(", ")}; private ${mem.own.toFixed(0)} MiB, written ${mem.dirty.toFixed(0)}), ` +
      `bare window ${memBare.total.toFixed(0)} MiB (private ${memBare.own.toFixed(0)} MiB, written ${memBare.dirty.toFixed(0)})`);
    figure("memory at rest, PSS of the whole tree", `${mem.total.toFixed(0)} MiB`, "≤ 160 MiB");
  } finally {
    await desktop.stop();
  }
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
