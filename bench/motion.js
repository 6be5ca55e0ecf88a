// The resting mascot: frames per second stepped by the motion engine and the CPU time of the whole
// process tree, over a measured window after a settling rest: in the real host under Xvfb per look,
// and in Chromium beside the same page with the engine taken out (its style-sheet drawing).
// Prints figures; asserts nothing.
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");
const { serve, launch, pages } = require("../tests/support/browser");
const { cpu, share, median, range, figure } = require("./support/measure");

const seconds = Number(process.env.BENCH_SECONDS || 60);
const settle = Number(process.env.BENCH_SETTLE || 15);
const runs = Number(process.env.RUNS || 3);

const pct = (v) => `${v.toFixed(2)} %`;
const parts = (by) => by.filter(([, s]) => s >= 0.005).map(([n, s]) => `${n} ${pct(s)}`).join(", ");

// Takes the engine out of a page where it already runs: its hooks, frames, elements and style sheet.
const unplug = `
  irtaMotion.halted = true;
  irtaMotion.schedule();
  window.mood = irtaMotion.pageMood;
  window.pausePet = irtaMotion.pagePause;
  window.petMoved = irtaMotion.pageMoved;
  for (const el of document.querySelectorAll("#motion60, .face60, #ground60, #front60, #shade60")) el.remove();
  document.querySelector("#pet > svg").style.removeProperty("transform");
  document.getElementById("outline").setAttribute("d", irtaMotion.dom.d);
  mood("idle");
  return document.getAnimations().length;`;

async function measure(label, pid, frames) {
  await sleep(settle * 1000);
  const f0 = frames ? await frames() : [0, 0];
  const c0 = cpu(pid);
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const f1 = frames ? await frames() : [0, 0];
  const c1 = cpu(pid);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const s = share(c0, c1, wall);
  const rate = (i) => ((f1[i] - f0[i]) / wall).toFixed(1);
  const fps = frames ? `${rate(0)} steps/s, ${rate(1)} drawn/s` : "style-sheet animation";
  console.log(`  ${label}: ${fps}, CPU ${pct(s.total)} of one core (${parts(s.by)})`);
  return s;
}

// The looks a user rests with: the default flat drawing and one lit 3D material.
const LOOKS = [
  { name: "flat", look: null, goal: "≤ 2 %" },
  { name: "glass (3D)", look: [0x318dff, 100, 100, 0, 0, 1, 0, 6, 0], goal: "≤ 5 %" },
];

async function host() {
  console.log(`real host under Xvfb (software GL), resting mascot, CPU time of the whole process tree over ${seconds} s after ${settle} s of rest, ${runs} runs per look:`);
  // BENCH_LOOKS=flat (or a part of another look's name) measures only the looks named.
  const only = process.env.BENCH_LOOKS ? process.env.BENCH_LOOKS.split(",") : null;
  for (const { name, look, goal } of LOOKS.filter((l) => !only || only.some((w) => l.name.includes(w)))) {
    const totals = [];
    for (let i = 0; i < runs; i++) {
      const desktop = await startDesktop();
      let irta;
      try {
        irta = await startIrta(desktop);
        await irta.loaded("mascot");
        await until(() => irta.inspect.eval("mascot", "return !!window.irtaMotion"), { what: "engine" });
        if (look) {
          await irta.inspect.eval("mascot", `localStorage.setItem("look7", ${JSON.stringify(JSON.stringify(look))}); applyLook(${JSON.stringify(look)}); irtaMotion.schedule(); return true`);
          await until(() => irta.inspect.eval("mascot", `return document.querySelector("#pet canvas")?.style.display === "block"`), { what: "3D body" });
        }
        totals.push((await measure(`${name}, run ${i + 1}`, irta.proc.pid, () => irta.inspect.eval("mascot", "return [irtaMotion.frames, irtaMotion.drawn]"))).total);
      } finally {
        if (irta) await irta.stop();
        await desktop.stop();
      }
    }
    console.log(`  ${name}: median ${pct(median(totals))} of one core (${range(totals, 2)} %)`);
    figure(`resting CPU, ${name} look (whole tree, % of one core)`, `${median(totals).toFixed(2)} (${range(totals, 2)})`, goal);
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
          engine ? () => page.evaluate(() => [irtaMotion.frames, irtaMotion.drawn]) : null);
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
  if (!process.env.BENCH_HOST_ONLY) await chromium();
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
