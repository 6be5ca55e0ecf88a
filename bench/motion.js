// The resting mascot: frames per second drawn by the motion engine and CPU share of the page, over a
// measured window after the first 12 s of rest, in the real host under Xvfb and in Chromium, each beside
// the same page with the engine taken out (its style-sheet drawing). Prints figures; asserts nothing.
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");
const { serve, launch, pages } = require("../tests/support/browser");

const seconds = Number(process.env.BENCH_SECONDS || 60);
const settle = 12.5;
const tick = 100; // clock ticks per second of /proc/<pid>/stat on Linux

function children() {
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
  const parent = children();
  const out = [pid];
  for (let i = 0; i < out.length; i++) for (const [c, pp] of parent) if (pp === out[i]) out.push(c);
  return out;
}

// CPU ticks and a short name per process of a tree.
function cpu(pid) {
  const out = new Map();
  for (const p of tree(pid)) {
    if (p === process.pid) continue;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const type = (fs.readFileSync(`/proc/${p}/cmdline`, "utf8").match(/--type=([a-z-]+)/) || [])[1];
      const exe = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const name = type ? `chromium ${type}` : /chrom/i.test(exe) ? "chromium" : exe;
      out.set(p, { name, ticks: Number(f[11]) + Number(f[12]) });
    } catch {}
  }
  return out;
}

// Share of one core per process name between two samples.
function share(before, after, wall) {
  const by = new Map();
  for (const [p, a] of after) {
    const b = before.get(p);
    const used = (a.ticks - (b ? b.ticks : 0)) / tick;
    by.set(a.name, (by.get(a.name) || 0) + used);
  }
  const total = [...by.values()].reduce((x, y) => x + y, 0);
  return { total: 100 * total / wall, by: [...by].map(([n, s]) => [n, 100 * s / wall]).sort((x, y) => y[1] - x[1]) };
}

const pct = (v) => `${v.toFixed(2)} %`;
const parts = (by) => by.filter(([, s]) => s >= 0.005).map(([n, s]) => `${n} ${pct(s)}`).join(", ");

// Takes the engine out of a page where it already runs: its hooks, frames, elements and style sheet.
const unplug = `
  irtaMotion.halted = true;
  irtaMotion.schedule();
  window.mood = irtaMotion.pageMood;
  window.pausePet = irtaMotion.pagePause;
  window.petMoved = irtaMotion.pageMoved;
  for (const el of document.querySelectorAll("#motion60, .face60, .shadow60")) el.remove();
  document.getElementById("star").style.removeProperty("transform");
  document.getElementById("outline").setAttribute("d", irtaMotion.dom.d);
  mood("idle");
  return document.getAnimations().length;`;

async function measure(label, pid, frames) {
  await sleep(settle * 1000);
  const f0 = frames ? await frames() : 0;
  const c0 = cpu(pid);
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const f1 = frames ? await frames() : 0;
  const c1 = cpu(pid);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const s = share(c0, c1, wall);
  const fps = frames ? `${((f1 - f0) / wall).toFixed(1)} fps` : "style-sheet animation";
  console.log(`  ${label}: ${fps}, CPU ${pct(s.total)} of one core (${parts(s.by)})`);
  return s;
}

// Under Xvfb WebKit composites through software GL; the second pair shows the same page without it.
const hostRuns = [
  { how: "", env: {} },
  { how: ", compositing off", env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } },
];

async function host() {
  console.log(`real host under Xvfb, resting mascot, ${seconds} s after ${settle} s of rest:`);
  for (const run of hostRuns) {
    for (const engine of [true, false]) {
      const desktop = await startDesktop();
      let irta;
      try {
        irta = await startIrta(desktop, { env: run.env });
        await irta.loaded("mascot");
        await until(() => irta.inspect.eval("mascot", "return !!window.irtaMotion"), { what: "engine" });
        if (!engine) await irta.inspect.eval("mascot", unplug);
        await measure(`${engine ? "with the engine" : "without the engine"}${run.how}`, irta.proc.pid,
          engine ? () => irta.inspect.eval("mascot", "return irtaMotion.frames") : null);
      } finally {
        if (irta) await irta.stop();
        await desktop.stop();
      }
    }
  }
}

async function chromium() {
  console.log(`Chromium (headless), the mascot page alone, ${seconds} s after ${settle} s of rest:`);
  const server = await serve();
  try {
    for (const engine of [true, false]) {
      const browser = await launch();
      try {
        const page = await browser.newPage({ viewport: { width: 104, height: 104 } });
        await page.goto(`${server.origin}/index.html`);
        await page.waitForFunction(() => window.irtaMotion);
        if (!engine) await page.evaluate(`(() => {${unplug}})()`);
        // Chromium runs as this script's child: its processes are the tree under us.
        await measure(engine ? "with the engine" : "without the engine", process.pid,
          engine ? () => page.evaluate(() => irtaMotion.frames) : null);
      } finally {
        await browser.close();
      }
    }
  } finally {
    await server.close();
  }
}

(async () => {
  if (!fs.existsSync(path.join(pages, "motion60.js"))) throw new Error("build the pages first");
  await host();
  await chromium();
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
