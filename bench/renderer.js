// Frame time of the mascot's 3D canvas at its largest backing (512 px square, and at the usual
// 191 px of a 72 px star on a normal screen) and the resting frames the renderer skips, in Chromium (SwiftShader) and in the real host (WebKitGTK, Mesa
// software GL under Xvfb). A frame is timed from the renderer call until the GPU has finished
// it (a one-pixel read back). Prints figures; asserts nothing.
const fs = require("node:fs");
const path = require("node:path");
const { serve, launch, bridgeScript, pages } = require("../tests/support/browser");
const { startDesktop, startIrta, until } = require("../tests/support/desktop");

const FRAMES = Number(process.env.FRAMES || 300);
const GLASS = [0x318dff, 100, 100, 0, 0, 1, 0, 6, 0];

// Runs in the mascot page: moving frames, then resting ones. Returns the figures.
const measure = (zoom) => `
  const frames = ${FRAMES};
  const P = WebGLRenderingContext.prototype, draw = P.drawElements;
  let draws = 0;
  P.drawElements = function (...a) { draws++; return draw.apply(this, a); };
  applyLook(${JSON.stringify(GLASS)});
  document.documentElement.style.zoom = ${zoom};
  const c = document.querySelector("#pet canvas");
  const pose = (t) => ({ x: 0, y: 3 * Math.sin(2.35 * t), r: 1.7 * Math.sin(1.52 * t), s: 1 - 0.014 * Math.sin(2.35 * t),
    gx: 4 * Math.sin(t), gy: 2 * Math.cos(t), open: 1, mouth: 0.5, curve: 0.6, blush: 0.3 });
  for (let i = 0; i < 200 && c.style.display !== "block"; i++) {
    mesh61(pose(0), {}, 0, false, 0);
    await new Promise((r) => setTimeout(r, 50));
  }
  if (c.style.display !== "block") throw new Error("no 3D canvas");
  const gl = c.getContext("webgl");
  const px = new Uint8Array(4);
  const sync = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
  const times = [];
  for (let i = 0; i < frames + 10; i++) {
    const t0 = performance.now();
    mesh61(pose(i / 60), { s: 0.1, y: 2 }, 0.5, false, i / 60);
    sync();
    if (i >= 10) times.push(performance.now() - t0);   // the first frames warm the shaders
  }
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  // At rest in low motion the engine keeps calling; identical frames must not draw.
  const rest = { x: 0, y: 0, r: 0, s: 1, gx: 0, gy: 0, open: 1 };
  draws = 0;
  const r0 = performance.now();
  for (let i = 0; i < frames; i++) mesh61(rest, {}, 0, true, i / 8);
  const restMs = performance.now() - r0;
  P.drawElements = draw;
  document.documentElement.style.zoom = "";
  return { backing: c.width, median: at(0.5), p95: at(0.95), mean: times.reduce((a, b) => a + b, 0) / times.length,
    restCalls: frames, restDrawn: draws / 3, restPerCallUs: 1000 * restMs / frames };`;

const poseSource = "window.irtaMotion = { state: 'idle', schedule() {} };";

function report(where, r) {
  const f = (v) => v.toFixed(2);
  console.log(`${where}: backing ${r.backing} px; moving frame median ${f(r.median)} ms, p95 ${f(r.p95)} ms, mean ${f(r.mean)} ms`);
  console.log(`${where}: at rest ${r.restCalls} calls drew ${r.restDrawn} frames (${r.restCalls - r.restDrawn} skipped), ${f(r.restPerCallUs)} µs per skipped call`);
  console.log(`@@\t3D frame, ${where}, ${r.backing} px, median\t${f(r.median)} ms\t`);
}

async function chromium() {
  const html = fs.readFileSync(path.join(pages, "index.html"), "utf8").replace('<script src="motion60.js"></script>', '<script src="/pose-source.js"></script>');
  const server = await serve({ "/live.html": { body: html }, "/pose-source.js": { type: "text/javascript", body: poseSource } });
  const browser = await launch();
  try {
    const context = await browser.newContext({ viewport: { width: 480, height: 480 } });
    await context.addInitScript(bridgeScript());
    const page = await context.newPage();
    await page.goto(server.origin + "/live.html");
    for (const zoom of [4, 1]) report("Chromium, SwiftShader", await page.evaluate(`(async () => { ${measure(zoom)} })()`));
  } finally {
    await browser.close();
    await server.close();
  }
}

async function host() {
  const desktop = await startDesktop();
  let irta;
  try {
    irta = await startIrta(desktop);
    await irta.loaded("mascot");
    await until(() => irta.inspect.eval("mascot", "return typeof mesh61 === 'function'"), { what: "renderer" });
    // A real engine, when present, is paused so only the measured calls draw.
    for (const zoom of [4, 1]) report("WebKitGTK, Mesa under Xvfb", await irta.inspect.eval("mascot", `if (window.irtaMotion) pausePet(true); ${measure(zoom)}`));
  } finally {
    if (irta) await irta.stop();
    await desktop.stop();
  }
}

(async () => {
  await chromium();
  await host();
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
