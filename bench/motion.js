// The resting mascot: frames per second stepped by the motion engine and the CPU time of the whole
// process tree, over a measured window after a settling rest: in the real host under Xvfb per look,
// each beside its floor (a bare WebKitGTK window doing the least that looks the same at the mascot's
// measured drawn rate) at the same time and judged as the ratio to it, so the machine's other load
// falls on both; and in Chromium beside the same page with the engine taken out (its style-sheet drawing).
// Prints figures; asserts nothing.
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until, sleep, executable: exe } = require("../tests/support/desktop");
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

// The looks a user rests with: the default flat drawing and one lit 3D material, each against its
// floor: what a bare WebKitGTK window costs to do the least that looks the same at the same rate.
const LOOKS = [
  { name: "flat", look: null, goal: "≤ 2 %", floor: "flat" },
  { name: "glass (3D)", look: [0x318dff, 100, 100, 0, 0, 1, 0, 6, 0], goal: "≤ 5 %", floor: "glass" },
];

// The floors' pages. Each frame waits on a timer and draws on the next display frame, as the resting
// engine does. Flat: a layer of the star's size that moves. Glass: a WebGL canvas of the mascot's
// backing size drawing the star's body mesh once per frame, with the same context attributes.
const FLOOR_PACE = `
  const rate = Number(new URLSearchParams(location.search).get("rate")) || 18;
  let n = 0;
  const frame = () => { n++; draw(n / rate); setTimeout(() => requestAnimationFrame(frame), 1000 / rate - 4); };
  requestAnimationFrame(frame);`;
const FLOORS = {
  flat: () => `<!doctype html><style>html,body{margin:0;background:transparent;overflow:hidden}
    #pet{position:absolute;left:16px;top:16px;width:72px;height:72px;border-radius:18px;background:#318dff}</style>
    <div id="pet"></div><script>
    const pet = document.getElementById("pet");
    const draw = (t) => { pet.style.transform = "translateY(" + (3 * Math.sin(2.35 * t)).toFixed(2) + "px) rotate(" + (1.7 * Math.sin(1.52 * t)).toFixed(2) + "deg)"; };
    ${FLOOR_PACE}</script>`,
  glass: (q) => `<!doctype html><style>html,body{margin:0;background:transparent;overflow:hidden}
    canvas{position:absolute;left:50%;top:50%;transform:translate(-50%,-50%);width:${q.css}px;height:${q.css}px}</style>
    <canvas width="${q.backing}" height="${q.backing}"></canvas><script>
    const gl = document.querySelector("canvas").getContext("webgl", { antialias: true, alpha: true, preserveDrawingBuffer: true, powerPreference: "low-power" });
    const shader = (type, text) => { const s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); return s; };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER, "attribute vec3 position; attribute vec3 normal; uniform float turn; varying vec3 n;" +
      "void main() { float c = cos(turn), s = sin(turn); vec3 p = position / 64.0; p.xy = mat2(c, s, -s, c) * p.xy;" +
      " n = normal; gl_Position = vec4(p.xy / 220.0, -p.z / 600.0, 1.0); }"));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER, "precision mediump float; varying vec3 n;" +
      "void main() { float l = max(0.0, dot(normalize(n), normalize(vec3(-0.6, 0.84, 1.1)))); gl_FragColor = vec4(vec3(0.19, 0.55, 1.0) * (0.57 + 0.51 * l), 1.0); }"));
    gl.bindAttribLocation(program, 0, "position");
    gl.bindAttribLocation(program, 1, "normal");
    gl.linkProgram(program);
    gl.useProgram(program);
    const turn = gl.getUniformLocation(program, "turn");
    gl.enable(gl.DEPTH_TEST);
    gl.clearColor(0, 0, 0, 0);
    let count = 0;
    function registerMesh(id, text) {
      const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      const n = new DataView(bytes.buffer).getUint32(0, true);
      const vb = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, vb);
      gl.bufferData(gl.ARRAY_BUFFER, bytes.subarray(4, 4 + 12 * n), gl.STATIC_DRAW);
      const ib = gl.createBuffer();
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ib);
      const indices = bytes.slice(4 + 12 * n);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, indices, gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.vertexAttribPointer(0, 3, gl.SHORT, false, 12, 0);
      gl.vertexAttribPointer(1, 3, gl.BYTE, true, 12, 6);
      count = indices.length / 2;
    }
    const draw = (t) => {
      if (!count) return;
      gl.viewport(0, 0, ${q.backing}, ${q.backing});
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.uniform1f(turn, 0.03 * Math.sin(1.52 * t));
      gl.drawElements(gl.TRIANGLES, count, gl.UNSIGNED_SHORT, 0);
    };
    ${FLOOR_PACE}</script><script src="live61.js"></script>`,
};

// Starts a floor page in a bare, see-through WebKitGTK window; resolves with its process once loaded.
async function startFloor(desktop, kind, q) {
  const dir = fs.mkdtempSync(path.join(desktop.dir, "floor-"));
  fs.writeFileSync(path.join(dir, "floor.html"), FLOORS[kind](q));
  fs.copyFileSync(path.join(pages, "mesh", "live61.js"), path.join(dir, "live61.js"));
  const bare = path.join(process.env.IRTA_BUILD || path.resolve(__dirname, "../build"), "bench_bare_webkit");
  const proc = desktop.spawn(bare, ["--transparent", `file://${dir}/floor.html?rate=${q.rate}`], {}, { stdio: ["ignore", "pipe", "ignore"] });
  await new Promise((resolve, reject) => {
    let out = "";
    proc.stdout.on("data", (d) => { out += d; if (out.includes("loaded")) resolve(); });
    proc.once("exit", () => reject(new Error("the floor window ended")));
  });
  return {
    pid: proc.pid,
    stop: () => new Promise((r) => { if (proc.exitCode !== null) return r(); proc.once("exit", r); process.kill(proc.pid, "SIGTERM"); }),
  };
}

// Fresh data folders and an application id of its own, so two companions run side by side.
const folders = (desktop) => {
  const dir = fs.mkdtempSync(path.join(desktop.dir, "data-"));
  return { XDG_DATA_HOME: dir, XDG_CACHE_HOME: path.join(dir, "cache"), IRTA_APP_ID: "ai.irta.Bench" + Date.now() + Math.random().toString(16).slice(2, 6) };
};

// A companion at rest in a look, its mascot shown.
async function companion(desktop, exe, look) {
  const irta = await startIrta(desktop, { exe, env: folders(desktop) });
  try {
    await irta.loaded("mascot");
    await until(() => irta.inspect.eval("mascot", "return !!window.irtaMotion"), { what: "engine" });
    if (look) {
      await irta.inspect.eval("mascot", `localStorage.setItem("look7", ${JSON.stringify(JSON.stringify(look))}); applyLook(${JSON.stringify(look)}); irtaMotion.schedule(); return true`);
      await until(() => irta.inspect.eval("mascot", `return document.querySelector("#pet canvas")?.style.display === "block"`), { what: "3D body" });
    }
    return irta;
  } catch (e) {
    await irta.stop();
    throw e;
  }
}

const steps = (irta) => irta.inspect.eval("mascot", "return [irtaMotion.frames, irtaMotion.drawn]");

// The builds and the floor run at the same time on one desktop, so whatever else loads the machine
// loads them alike: the companions first, then, once their drawn rate is known, the floor at that
// rate, then one measured window for all of them.
async function host() {
  // BENCH_BEFORE names an earlier build's executable, measured beside this one.
  const builds = [["now", exe]];
  if (process.env.BENCH_BEFORE) builds.unshift(["before", process.env.BENCH_BEFORE]);
  console.log(`real host under Xvfb (software GL), resting mascot, CPU time of each whole process tree over ${seconds} s after ${settle} s of rest, ` +
    `${runs} runs per look; in each run ${builds.map(([n]) => n).join(", ")} and the look's floor side by side on one desktop:`);
  // BENCH_LOOKS=flat (or a part of another look's name) measures only the looks named.
  const only = process.env.BENCH_LOOKS ? process.env.BENCH_LOOKS.split(",") : null;
  for (const { name, look, goal, floor } of LOOKS.filter((l) => !only || only.some((w) => l.name.includes(w)))) {
    const totals = Object.fromEntries([...builds.map(([n]) => [n, []]), ["floor", []]]);
    for (let i = 0; i < runs; i++) {
      const desktop = await startDesktop();
      const running = [];
      let f = null;
      try {
        for (const [b, file] of builds) running.push([b, await companion(desktop, file, look)]);
        await sleep(settle * 1000);
        const now = running.find(([b]) => b === "now")[1];
        const r0 = await steps(now), t0 = performance.now();
        await sleep(10000);
        const r1 = await steps(now);
        const rate = Math.max(1, Math.round((r1[1] - r0[1]) / ((performance.now() - t0) / 1000)));
        const sizes = await now.inspect.eval("mascot", `const c = document.querySelector("#pet canvas"); return c ? [c.width, parseFloat(c.style.width)] : [191, 94]`);
        f = await startFloor(desktop, floor, { rate, backing: sizes[0], css: sizes[1] });
        await sleep(5000);
        const trees = [...running.map(([b, irta]) => [b, irta.proc.pid]), ["floor", f.pid]];
        const f0 = await Promise.all(running.map(([, irta]) => steps(irta)));
        const c0 = trees.map(([, pid]) => cpu(pid));
        const w0 = process.hrtime.bigint();
        await sleep(seconds * 1000);
        const f1 = await Promise.all(running.map(([, irta]) => steps(irta)));
        const c1 = trees.map(([, pid]) => cpu(pid));
        const wall = Number(process.hrtime.bigint() - w0) / 1e9;
        const load = fs.readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
        console.log(`  ${name}, run ${i + 1} (load ${load}):`);
        trees.forEach(([b], k) => {
          const sh = share(c0[k], c1[k], wall);
          totals[b].push(sh.total);
          const fps = k < running.length
            ? `${((f1[k][0] - f0[k][0]) / wall).toFixed(1)} steps/s, ${((f1[k][1] - f0[k][1]) / wall).toFixed(1)} drawn/s`
            : `${rate} frames/s${floor === "glass" ? `, ${sizes[0]} px frame` : ""}`;
          console.log(`    ${b}: ${fps}, CPU ${pct(sh.total)} of one core (${parts(sh.by)})`);
        });
      } finally {
        if (f) await f.stop();
        for (const [, irta] of running) await irta.stop();
        await desktop.stop();
      }
    }
    const floorMedian = median(totals.floor);
    for (const [b] of builds) {
      const ratios = totals[b].map((v, k) => v / totals.floor[k]);
      console.log(`  ${name}, ${b}: median ${pct(median(totals[b]))} of one core (${range(totals[b], 2)} %), floor ${pct(floorMedian)} (${range(totals.floor, 2)} %), ` +
        `ratio to the floor of the same run: median ${median(ratios).toFixed(2)} (${range(ratios, 2)})`);
      figure(`resting CPU, ${name} look, ${b} (whole tree, % of one core)`, `${median(totals[b]).toFixed(2)} (${range(totals[b], 2)})`, goal);
      figure(`resting CPU, ${name} look, ${b} / its floor`, `${median(ratios).toFixed(2)} (${range(ratios, 2)})`, "≤ 1.2");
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
          engine ? () => page.evaluate(() => [irtaMotion.frames, irtaMotion.drawn]) : null);
      } finally {
        await browser.close();
      }
    }
  } finally {
    await server.close();
  }
}

// Required (to look at a floor), it only hands its pieces over.
if (require.main !== module) module.exports = { startFloor };
else (async () => {
  if (!fs.existsSync(path.join(pages, "motion60.js"))) throw new Error("build the pages first");
  await host();
  if (!process.env.BENCH_HOST_ONLY) await chromium();
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
