// The companion renderer in Chromium (SwiftShader WebGL): the mascot's 3D star driven by a
// stand-in pose source, and the studio preview on a small page with its controls.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { browserSuite, bridgeScript, pages } = require("../support/browser");

// The mascot page with a pose source the test drives frame by frame in place of the engine.
const poseSource = `window.irtaMotion = { state: "idle", scheduled: 0, schedule() { this.scheduled++; } };
window.frame = (pose = {}, { low = false, lag = 0, velocities = {} } = {}) =>
  mesh61({ x: 0, y: 0, r: 0, s: 1, gx: 0, gy: 0, open: 1, ...pose }, velocities, lag, low, 0);`;
const livePage = () => fs.readFileSync(path.join(pages, "index.html"), "utf8")
  .replace('<script src="motion60.js"></script>', '<script src="/pose-source.js"></script>');

const studioPage = (look) => `<!doctype html><html lang="ru"><head><meta charset="utf-8">
<style>body { margin: 0 } #surface { position: relative; width: 300px; height: 300px } #turn, #exact { position: absolute; inset: 0; width: 100%; height: 100% }</style>
<script src="theme.js"></script><script src="style.js"></script><script src="outfit.js"></script></head><body>
<button id="orbit" type="button">Объём</button><button id="front" type="button">Как на экране</button>
<div id="surface" tabindex="0" aria-label="Вращение Ирты мышью или стрелками"><canvas id="turn"></canvas><svg id="exact"></svg></div>
<p id="hint"></p>
<div id="zoom"><button id="far" type="button">−</button><span id="pct"></span><button id="near" type="button">+</button><button id="homePose" type="button">↺</button></div>
<script>var v = ${JSON.stringify(look)}; var items = [];</script>
<script src="studio.js"></script></body></html>`;

// Records what reaches WebGL: draw calls, the last value of every uniform by name.
const probe = `(() => {
  const P = WebGLRenderingContext.prototype;
  const rec = window.__gl = { draws: 0, uniforms: {}, strains: [] };
  const names = new WeakMap();
  const locate = P.getUniformLocation;
  P.getUniformLocation = function (program, name) {
    const l = locate.call(this, program, name);
    if (l) names.set(l, name);
    return l;
  };
  for (const f of ["uniform1f", "uniform2f", "uniform3f", "uniform4f"]) {
    const set = P[f];
    P[f] = function (l, ...values) {
      const name = names.get(l);
      if (name) rec.uniforms[name] = values;
      if (name === "strain") rec.strains.push(values);
      return set.call(this, l, ...values);
    };
  }
  const draw = P.drawElements;
  P.drawElements = function (...a) { rec.draws++; return draw.apply(this, a); };
})();`;
const noWebGL = `(() => {
  const get = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...a) { return /webgl/i.test(type) ? null : get.call(this, type, ...a); };
})();`;
const brokenShader = "WebGLRenderingContext.prototype.getShaderParameter = () => false;";

const GLASS = [0x318dff, 100, 100, 0, 0, 1, 0, 6, 0];
const FLAT = [0x318dff, 100, 100, 0, 0, 0, 0, 6, 0];

const suite = browserSuite({
  routes: {
    "/live.html": { body: livePage() },
    "/pose-source.js": { type: "text/javascript", body: poseSource },
    "/studio-test.html": { body: studioPage(GLASS) },
    "/studio-flat.html": { body: studioPage(FLAT) },
  },
});

async function open(url, { look = GLASS, scripts = [], scale = 1, reducedMotion, route, clock } = {}) {
  const context = await suite.browser.newContext({ viewport: { width: 320, height: 420 }, deviceScaleFactor: scale, reducedMotion });
  await context.addInitScript(bridgeScript());
  await context.addInitScript(`localStorage.setItem("tip10", "1"); localStorage.setItem("look7", ${JSON.stringify(JSON.stringify(look))});`);
  await context.addInitScript(probe);
  for (const s of scripts) await context.addInitScript(s);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  if (route) await page.route(route.match, route.handle);
  if (clock) await page.clock.install();
  await page.goto(suite.server.origin + url);
  return { context, page, errors };
}

// What the mascot shows: which of canvas and SVG is visible, whether it is revealed, the backing size.
const shown = (page) => page.evaluate(() => {
  const pet = document.getElementById("pet");
  const canvas = pet.querySelector("canvas");
  return {
    canvas: canvas.style.display !== "none",
    svg: pet.querySelector("svg").style.visibility !== "hidden",
    revealed: !pet.hasAttribute("data-loading63"),
    backing: canvas.width,
  };
});

// Draws frames until the body mesh has arrived (its script loads after the first frame asks for it).
const firstFrame = (page, pose = {}) => page.waitForFunction((p) => {
  frame(p);
  return document.querySelector("#pet canvas").style.display === "block";
}, pose, { polling: 50, timeout: 10000 });

// A pixel of the mascot canvas at body coordinates (units of the star, y up, 220 to the edge).
const pixel = (page, x, y) => page.evaluate(([x, y]) => {
  const c = document.querySelector("#pet canvas");
  const gl = c.getContext("webgl");
  const out = new Uint8Array(4);
  gl.readPixels(Math.round(c.width / 2 + x * c.width / 440), Math.round(c.height / 2 + y * c.height / 440), 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
  return [...out];
}, [x, y]);

test("a drawn frame shows the lit body in its colour and leaves the corners clear", async () => {
  const cases = [
    { look: [0x318dff, 100, 100, 0, 0, 1, 0, 6, 0], dominant: 2, why: "blue glass" },
    { look: [0xe0303a, 100, 100, 0, 0, 2, 0, 6, 0], dominant: 0, why: "red plush" },
    { look: [0x30c787, 100, 100, 0, 0, 3, 0, 6, 0], dominant: 1, why: "green silk" },
    { look: [0x956aff, 100, 100, 0, 0, 4, 0, 6, 0], dominant: 2, why: "violet pearl" },
    { look: [0xff9644, 100, 100, 0, 0, 5, 0, 6, 16], dominant: 0, why: "orange metal with glow", glow: true },
  ];
  for (const c of cases) {
    const { context, page, errors } = await open("/live.html", { look: c.look });
    await firstFrame(page);
    assert.deepEqual(await shown(page), { canvas: true, svg: false, revealed: true, backing: 191 }, c.why);
    // The drop shadow, and the glow in the body colour when the look has one.
    assert.equal(await page.evaluate(() => document.querySelector("#pet canvas").style.filter),
      "drop-shadow(rgba(7, 26, 67, 0.18) 0px 3px 4px)" + (c.glow ? " drop-shadow(rgba(255, 150, 68, 0.733) 0px 0px 3.68px)" : ""), c.why);
    // Below the face, and on the lit upper-left arm versus the shaded lower-right one.
    const middle = await pixel(page, -20, -75);
    assert.equal(middle[3], 255, c.why);
    assert.equal(middle.slice(0, 3).indexOf(Math.max(...middle.slice(0, 3))), c.dominant, `${c.why}: ${middle}`);
    const lit = await pixel(page, -80, 40), shaded = await pixel(page, 60, -95);
    const sum = (p) => p[0] + p[1] + p[2];
    assert.ok(sum(lit) > sum(shaded) + 30, `${c.why}: lit ${lit} shaded ${shaded}`);
    for (const [x, y] of [[-215, -215], [215, -215], [-215, 215], [215, 215]]) assert.equal((await pixel(page, x, y))[3], 0, `${c.why}: corner`);
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test("the backing is square and follows the displayed size, pixel ratio and page zoom up to 512", async () => {
  const cases = [
    { scale: 1, zoom: 1, backing: 191 },     // ceil(94 × 1.35 × 1.5)
    { scale: 2, zoom: 1, backing: 254 },     // ceil(94 × 1.35 × 2)
    { scale: 3, zoom: 1, backing: 254 },     // the ratio counts up to 2
    { scale: 1, zoom: 2, backing: 381 },
    { scale: 2, zoom: 3, backing: 512 },
  ];
  for (const c of cases) {
    const { context, page } = await open("/live.html", { scale: c.scale });
    await firstFrame(page);
    await page.evaluate((z) => { document.documentElement.style.zoom = z; frame({ y: 1 }); }, c.zoom);
    const size = await page.evaluate(() => [document.querySelector("#pet canvas").width, document.querySelector("#pet canvas").height]);
    assert.deepEqual(size, [c.backing, c.backing], JSON.stringify(c));
    await context.close();
  }
});

test("switching to the flat material shows the SVG star in the same frame", async () => {
  const { context, page } = await open("/live.html");
  await firstFrame(page);
  const seen = await page.evaluate(() => new Promise((resolve) => {
    applyLook([0x318dff, 100, 100, 0, 0, 0, 0, 6, 0]);
    requestAnimationFrame(() => resolve({
      canvas: document.querySelector("#pet canvas").style.display !== "none",
      svg: document.querySelector("#pet svg").style.visibility !== "hidden",
    }));
  }));
  assert.deepEqual(seen, { canvas: false, svg: true });
  // The next frame of the engine keeps the drawing, and back to glass the body returns.
  await page.evaluate(() => frame());
  assert.deepEqual(await shown(page), { canvas: false, svg: true, revealed: true, backing: 191 });
  await page.evaluate(() => applyLook([0x318dff, 100, 100, 0, 0, 1, 0, 6, 0]));
  await firstFrame(page);
  assert.equal((await shown(page)).canvas, true);
  await context.close();
});

test("every GL problem ends in the revealed SVG star", async () => {
  const damaged = (() => {
    const b = Buffer.alloc(4 + 36 + 6);
    b.writeUInt32LE(3, 0);
    b.writeUInt16LE(3, 40);   // one past the last of the three vertices
    return `registerMesh(0, "${b.toString("base64")}");`;
  })();
  const serveMesh = (body, status = 200) => ({
    match: "**/mesh/live61.js",
    handle: (r) => r.fulfill({ status, contentType: "text/javascript", body }),
  });
  const cases = [
    { why: "no WebGL: at the first frame", scripts: [noWebGL], at: "first frame" },
    { why: "a shader that does not compile", scripts: [brokenShader], at: "first frame" },
    { why: "a missing mesh file", route: serveMesh("not found", 404) },
    { why: "damaged mesh data", route: serveMesh(damaged) },
    { why: "a mesh file that registers nothing", route: serveMesh("// nothing") },
    { why: "a body that never arrives: after 10 s", route: { match: "**/mesh/live61.js", handle: () => {} }, clock: true },
    { why: "a lost context", lose: true },
  ];
  for (const c of cases) {
    const { context, page } = await open("/live.html", c);
    await page.evaluate(() => frame());
    if (c.at === "first frame") {
      assert.deepEqual(await shown(page), { canvas: false, svg: true, revealed: true, backing: 300 }, c.why);
    } else if (c.clock) {
      await page.waitForTimeout(300);
      await page.evaluate(() => frame());
      assert.equal((await shown(page)).revealed, false, `${c.why}: hidden while the body is on its way`);
      await page.clock.runFor(10000);
    } else if (c.lose) {
      await firstFrame(page);
      await page.evaluate(() => document.querySelector("#pet canvas").getContext("webgl").getExtension("WEBGL_lose_context").loseContext());
    }
    await page.waitForFunction(() => !document.getElementById("pet").hasAttribute("data-loading63") &&
      document.querySelector("#pet svg").style.visibility !== "hidden", null, { timeout: 5000 });
    await page.evaluate(() => frame());
    const s = await shown(page);
    assert.deepEqual([s.canvas, s.svg, s.revealed], [false, true, true], c.why);
    assert.ok(await page.evaluate(() => irtaMotion.scheduled > 0), `${c.why}: the engine is asked for a frame`);
    await context.close();
  }
});

test("without any frame from the engine the drawing is revealed after 10 s, and 3D still works later", async () => {
  const { context, page } = await open("/live.html", { clock: true });
  await page.clock.runFor(9000);
  assert.equal((await shown(page)).revealed, false);
  await page.clock.runFor(1000);
  assert.deepEqual(await shown(page), { canvas: false, svg: true, revealed: true, backing: 300 });
  await firstFrame(page);
  assert.equal((await shown(page)).canvas, true);
  await context.close();
});

test("resting frames that would look the same are skipped", async () => {
  const { context, page } = await open("/live.html");
  await firstFrame(page);
  // Each row: the engine's mood, low motion, the two poses drawn one after the other, draws of the second.
  const cases = [
    { state: "idle", low: false, a: { y: 1 }, b: { y: 1 }, second: 0 },
    { state: "sleep", low: false, a: { y: 2 }, b: { y: 2.004 }, second: 0 },  // same at a hundredth
    { state: "happy", low: true, a: { y: 3 }, b: { y: 3 }, second: 0 },      // low motion rests in any mood
    { state: "happy", low: false, a: { y: 4 }, b: { y: 4 }, second: 3 },     // moving moods always draw
    { state: "idle", low: false, a: { y: 5 }, b: { y: 5.02 }, second: 3 },
    { state: "idle", low: false, a: { y: 6, mouth: 0.5 }, b: { y: 6, mouth: 0.51 }, second: 4 },
  ];
  for (const c of cases) {
    const draws = await page.evaluate(({ state, low, a, b }) => {
      irtaMotion.state = state;
      frame(a, { low });
      const before = __gl.draws;
      frame(b, { low });
      return __gl.draws - before;
    }, c);
    assert.equal(draws, c.second, JSON.stringify(c));
  }
  await context.close();
});

test("the face is drawn from the pose", async () => {
  const { context, page } = await open("/live.html");
  await firstFrame(page);
  // Draw calls of one frame: the body, two eyes, and the parts the pose asks for.
  const cases = [
    { pose: {}, draws: 3 },
    { pose: { brow: 0.09 }, draws: 3 },
    { pose: { brow: 0.5 }, draws: 5 },
    { pose: { blush: 0.5 }, draws: 5 },
    { pose: { mouth: 0.04 }, draws: 3 },
    { pose: { mouth: 0.5 }, draws: 4 },
    { pose: { mouth: 1, gap: 0.6 }, draws: 5 },            // with the tongue
    { pose: { mouth: 1, gap: 0.6, lip: 0.8 }, draws: 4 },  // a round "o" has none
    { pose: { mouth: 1, gap: 0.4 }, draws: 4 },
  ];
  for (const [i, c] of cases.entries()) {
    const draws = await page.evaluate(({ pose, i }) => {
      irtaMotion.state = "happy";
      const before = __gl.draws;
      frame({ ...pose, y: i / 10 });
      return __gl.draws - before;
    }, { pose: c.pose, i });
    assert.equal(draws, c.draws, JSON.stringify(c.pose));
  }
  // The face colour is the contrast colour: dark on a light body, white on a dark one.
  const eye = async (look) => {
    await page.evaluate((l) => { applyLook(l); frame({ y: Math.random() }); }, look);
    return pixel(page, -5, -3);
  };
  assert.deepEqual((await eye([0xffe680, 100, 100, 0, 0, 1, 0, 6, 0])).slice(0, 3).every((c) => c < 90), true, "dark eyes on yellow");
  assert.deepEqual((await eye([0x1b3a80, 100, 100, 0, 0, 1, 0, 6, 0])).slice(0, 3).every((c) => c > 200), true, "white eyes on navy");
  // The canvas carries the body's offset and rotation; squash and bend lag reach the shader clipped.
  await page.evaluate(() => frame({ x: 33.7, y: -16.85, r: 12, s: 0.8 }, { lag: 40, velocities: { s: 10, y: -1000 } }));
  assert.match(await page.evaluate(() => document.querySelector("#pet canvas").style.transform), /translate\(7\.2px, -3\.6px\) rotate\(12deg\)/);
  assert.deepEqual(await page.evaluate(() => __gl.uniforms.strain), [0.8, 1, 1, -1]);
  await context.close();
});

// ---- studio
const studioState = (page) => page.evaluate(() => ({
  orbit: document.getElementById("orbit").getAttribute("aria-pressed"),
  front: document.getElementById("front").getAttribute("aria-pressed"),
  orbitDisabled: document.getElementById("orbit").disabled,
  canvas: document.getElementById("turn").style.display !== "none",
  svg: document.getElementById("exact").style.display !== "none",
  hint: document.getElementById("hint").textContent,
  pct: document.getElementById("pct").textContent,
}));
const drawnStudio = (page) => page.waitForFunction(() => __gl.uniforms.angles && document.getElementById("exact").style.display === "none", null, { timeout: 10000 });

test("without WebGL or a mesh the studio stays on the drawing with the 3D view disabled", async () => {
  const cases = [
    { why: "no WebGL", scripts: [noWebGL] },
    { why: "missing mesh file", route: { match: "**/mesh/0.js", handle: (r) => r.fulfill({ status: 404, body: "" }) } },
    { why: "broken shader", scripts: [brokenShader] },
  ];
  for (const c of cases) {
    const { context, page } = await open("/studio-test.html", c);
    await page.waitForFunction(() => document.getElementById("orbit").disabled, null, { timeout: 5000 });
    await page.click("#orbit", { force: true }).catch(() => {});
    const s = await studioState(page);
    assert.deepEqual(s, { orbit: "false", front: "true", orbitDisabled: true, canvas: false, svg: true, hint: "Украшения можно двигать мышью", pct: "100%" }, c.why);
    assert.ok(await page.evaluate(() => document.querySelectorAll("#exact path, #exact ellipse").length >= 3), `${c.why}: the star is drawn`);
    await context.close();
  }
});

test("studio controls: view switch, zoom, turning, and pitch stopping at ±1.5", async () => {
  const { context, page } = await open("/studio-test.html");
  await drawnStudio(page);
  assert.deepEqual(await studioState(page), { orbit: "true", front: "false", orbitDisabled: false, canvas: true, svg: false, hint: "Потяни, чтобы повернуть", pct: "100%" });

  const angles = async () => {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    return page.evaluate(() => __gl.uniforms.angles.map((a) => Math.round(a * 1000) / 1000));
  };
  const box = await page.locator("#surface").boundingBox();
  const drag = async (dx, dy) => {
    await page.mouse.move(box.x + 150, box.y + 150);
    await page.mouse.down();
    await page.mouse.move(box.x + 150 + dx, box.y + 150 + dy, { steps: 4 });
    await page.mouse.up();
  };
  const cases = [
    { act: () => drag(50, 0), angles: [0.7, 0] },
    { act: () => drag(0, 40), angles: [0.7, 0.52] },
    { act: () => drag(0, 2000), angles: [0.7, 1.5] },
    { act: () => drag(0, -4000), angles: [0.7, -1.5] },
    { act: () => drag(0, 4000), angles: [0.7, 1.5] },
    { act: () => page.click("#homePose"), angles: [0, 0] },
    { act: async () => { await page.focus("#surface"); await page.keyboard.press("ArrowRight"); await page.keyboard.press("ArrowRight"); }, angles: [0.44, 0] },
    { act: () => page.keyboard.press("ArrowLeft"), angles: [0.22, 0] },
  ];
  for (const [i, c] of cases.entries()) {
    await c.act();
    assert.deepEqual(await angles(), c.angles, `step ${i}`);
  }

  const zoom = [
    { act: () => page.click("#near"), pct: "110%" },
    { act: async () => { for (let i = 0; i < 9; i++) await page.click("#near"); }, pct: "170%" },
    { act: () => page.click("#far"), pct: "160%" },
    { act: async () => { for (let i = 0; i < 14; i++) await page.click("#far"); }, pct: "55%" },
    { act: async () => { await page.mouse.move(box.x + 150, box.y + 150); await page.mouse.wheel(0, -250); }, pct: "80%" },
    { act: () => page.click("#homePose"), pct: "100%" },
  ];
  for (const [i, c] of zoom.entries()) {
    await c.act();
    await page.waitForFunction((want) => document.getElementById("pct").textContent === want, c.pct, { timeout: 2000 })
      .catch(() => {});
    assert.equal((await studioState(page)).pct, c.pct, `zoom step ${i}`);
  }
  assert.equal(await page.evaluate(() => scrollY), 0, "the wheel does not scroll the page");

  // The flat view shows in the same frame; dragging there does not turn the body.
  const same = await page.evaluate(() => new Promise((resolve) => {
    document.getElementById("front").click();
    requestAnimationFrame(() => resolve([document.getElementById("turn").style.display, document.getElementById("exact").style.display]));
  }));
  assert.deepEqual(same, ["none", ""]);
  assert.equal((await studioState(page)).hint, "Украшения можно двигать мышью");
  await drag(80, 80);
  await page.click("#orbit");
  assert.deepEqual(await angles(), [0, 0]);
  assert.equal((await studioState(page)).hint, "Потяни, чтобы повернуть");

  // The drawing's scale follows the zoom and the look's size.
  await page.click("#near");
  await page.evaluate(() => { v = [0x318dff, 100, 80, 0, 0, 1, 0, 6, 12]; renderStudio(); });
  // The zoom alone already gave scale(1.1): wait for the frame that drew the new look.
  await page.waitForFunction(() => document.getElementById("turn").style.opacity === "0.8"
    && document.getElementById("exact").style.transform === "scale(1.1)", null, { timeout: 2000 });
  assert.deepEqual(await page.evaluate(() => [getComputedStyle(document.getElementById("turn")).opacity, document.getElementById("turn").style.filter]),
    ["0.8", "drop-shadow(rgba(17, 22, 33, 0.145) 0px 10px 9px) drop-shadow(rgba(49, 141, 255, 0.6) 0px 0px 12px)"]);
  await context.close();
});

test("a press jolts the studio body for 1.6 s unless motion is reduced or off", async () => {
  const cases = [
    { why: "normal", jolt: true },
    { why: "reduced motion", reducedMotion: "reduce", jolt: false },
    { why: "movement off", look: [0x318dff, 100, 100, 2, 0, 1, 0, 6, 0], jolt: false },
  ];
  for (const c of cases) {
    const { context, page } = await open("/studio-test.html", c);
    if (c.look) await page.evaluate((l) => { v = l; renderStudio(); }, c.look);
    await drawnStudio(page);
    await page.evaluate(() => { __gl.strains = []; });
    const box = await page.locator("#surface").boundingBox();
    await page.mouse.move(box.x + 150, box.y + 150);
    await page.mouse.down();
    await page.mouse.up();
    // How many frames a loaded machine draws in the jolt's 1.6 s varies: wait for it to settle.
    if (c.jolt) {
      await page.waitForFunction(() => __gl.strains.some((s) => s.join() !== "1,0,0,0") &&
        __gl.strains[__gl.strains.length - 1].join() === "1,0,0,0", null, { timeout: 20000 });
    } else {
      await page.waitForTimeout(2000);
    }
    const strains = await page.evaluate(() => __gl.strains);
    const moved = strains.filter((s) => s.join() !== "1,0,0,0");
    if (c.jolt) {
      // Software WebGL on a busy machine may draw only a few frames in the 1.6 s.
      assert.ok(moved.length >= 2, `${c.why}: ${strains.length} frames`);
      assert.equal(strains[strains.length - 1].join(), "1,0,0,0", `${c.why}: settles`);
      const frames = strains.length;
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => __gl.strains.length), frames, `${c.why}: no frames after the jolt`);
    } else {
      assert.deepEqual(moved, [], c.why);
      assert.ok(strains.length >= 1 && strains.length < 4, `${c.why}: drawn on demand only (${strains.length})`);
    }
    await context.close();
  }
});

test("leaving the studio page releases the GL context", async () => {
  const { context, page } = await open("/studio-flat.html");
  await drawnStudio(page);
  // The flat material is a thin body in 3D: the eyes sit at 0.19 of the depth.
  assert.deepEqual(await page.evaluate(() => __gl.uniforms.move.map((m) => Math.round(m * 100) / 100)), [38, 0, 10.45]);
  const lost = await page.evaluate(async () => {
    const gl = document.getElementById("turn").getContext("webgl");
    dispatchEvent(new PageTransitionEvent("pagehide"));
    await new Promise((r) => setTimeout(r, 50));
    return gl.isContextLost();
  });
  assert.equal(lost, true);
  await context.close();
});
