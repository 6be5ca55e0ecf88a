// Motion engine on the mascot page in Chromium: drawing, hooks, outline flex, gaze, low motion, embedding.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { serve, launch, open, pages } = require("../support/browser");

const stored = fs.readFileSync(path.join(pages, "index.html"), "utf8").match(/id="outline"[^>]* d="([^"]+)"/)[1];
const parent = (src) => `<!doctype html><meta charset="utf-8"><title>parent</title>
  <iframe id="f" src="${src}" width="208" height="198" style="border:0"></iframe>`;

test("motion engine on the mascot page", async (t) => {
  let server;
  server = await serve({
    "/lab-parent.html": { get body() { return parent(`${server.origin}/index.html?lab`); } },
  });
  const browser = await launch();
  // Pages first, then the browser, then the server, which waits for the browser's connections.
  const contexts = [];
  t.after(async () => {
    for (const c of contexts) await c.close();
    await browser.close();
    await server.close();
  });
  const mascot = async (query = "", opts = {}) => {
    const o = await open(browser, `${server.origin}/index.html${query}`, opts);
    contexts.push(o.context);
    await o.page.evaluate(() => localStorage.setItem("tip10", "1"));
    await o.page.waitForFunction(() => window.irtaMotion && irtaMotion.frames > 3);
    return o.page;
  };
  const frames = (p) => p.evaluate(() => irtaMotion.frames);
  const state = (p) => p.evaluate(() => [document.body.dataset.state, irtaMotion.state]);

  await t.test("the engine takes over the star: its face, its shadow, the page's parts hidden, the pose on the body", async () => {
    const p = await mascot();
    const layout = await p.evaluate(() => {
      const star = document.getElementById("star");
      const face = document.querySelector(".face60");
      const layers = [...document.querySelectorAll("#pet > svg")].map((el) => `${el.id || "drawing"} ${getComputedStyle(el).zIndex}`);
      const awake = face.parentNode.id;
      let asleep = false;
      const shown = [];
      for (const m of ["thinking", "surprised", "love", "dizzy", "sleep", "talk"]) {
        mood(m);
        for (const id of ["eyes", "surprise", "love", "smile", "spiral", "zzz", "dots"]) {
          if (getComputedStyle(document.getElementById(id)).display !== "none") shown.push(`${m}: ${id}`);
        }
        if (getComputedStyle(star).animationName !== "none") shown.push(`${m}: star animation`);
        irtaMotion.draw(false);
        if (m === "sleep") {
          const kids = [...star.children];
          asleep = kids.indexOf(face) === kids.indexOf(document.getElementById("accessory")) - 1;
        }
      }
      const ring = (m) => {
        mood(m);
        const orbits = [...document.querySelectorAll("#ring .orbit")].map((el) => getComputedStyle(el).animationName);
        return `${m} ${getComputedStyle(document.getElementById("ring")).display} ${orbits.join(",") || "-"} ${document.querySelectorAll("#ring .spark").length}`;
      };
      return {
        layers, awake, asleep,
        faceParts: [...face.children].map((el) => el.localName).join(" "),
        ground: document.querySelector(".shadow60").parentNode.id,
        shown, ring: [ring("excited"), ring("bonk")],
      };
    });
    // Awake the face is a layer over the drawing; asleep the page fades the star as one group, so
    // the face is drawn inside it, under the accessories.
    assert.deepEqual(layout, {
      layers: ["drawing auto", "ground60 -1", "front60 1", "shade60 -2"], awake: "front60", asleep: true,
      faceParts: "ellipse ellipse path path path ellipse path path",
      ground: "ground60", shown: [], ring: ["excited block - 9", "bonk none - 9"],
    });

    // The rotation centre stays put under any turn and squash; an offset moves it by that many view-box units.
    const centre = (pose) => p.evaluate((pose) => {
      let probe = document.getElementById("probe");
      if (!probe) {
        probe = document.createElementNS("http://www.w3.org/2000/svg", "circle");
        Object.entries({ id: "probe", cx: 156, cy: 155, r: 2, fill: "none" }).forEach(([k, v]) => probe.setAttribute(k, v));
        document.getElementById("star").appendChild(probe);
      }
      irtaMotion.pausePet(true);
      Object.assign(irtaMotion.pose, pose);
      irtaMotion.draw(false);
      const b = probe.getBoundingClientRect();
      return [b.x + b.width / 2, b.y + b.height / 2];
    }, pose);
    const rest = await centre({ x: 0, y: 0, r: 0, s: 1 });
    const turned = await centre({ x: 0, y: 0, r: 90, s: 0.8 });
    const moved = await centre({ x: 33.7, y: -33.7, r: 0, s: 1 });
    const unit = 72 / 337;
    for (let i = 0; i < 2; i++) assert.ok(Math.abs(turned[i] - rest[i]) < 0.5, `a turn moved the centre: ${turned} vs ${rest}`);
    assert.ok(Math.abs(moved[0] - rest[0] - 33.7 * unit) < 0.5 && Math.abs(moved[1] - rest[1] + 33.7 * unit) < 0.5, `${moved} vs ${rest}`);

    await p.hover("#pet");
    await centre({ x: 0, y: 0, r: 0, s: 1, gx: 0, gy: 0 });
    assert.deepEqual(await p.evaluate(() => [...document.querySelectorAll("#pet svg")].map((el) => getComputedStyle(el).transform)),
      Array(4).fill("matrix(1, 0, 0, 1, 0, 0)"), "no hover scaling");
    await p.evaluate(() => applyLook([0xffffff, 100, 100, 0, 0, 0, 0, 6, 0]));
    await p.evaluate(() => { irtaMotion.pausePet(false); irtaMotion.draw(false); });
    assert.equal(await p.evaluate(() => document.querySelector(".face60").getAttribute("fill")),
      await p.evaluate(() => document.getElementById("eyes").style.fill), "the face takes the look's face colour");
  });

  await t.test("the drop shadow is a layer of its own under the drawing, moved with the star, with the look's glow", async () => {
    const p = await mascot();
    const draw = (pose, look) => p.evaluate(([pose, look]) => {
      if (look) applyLook(look);
      irtaMotion.pausePet(true);
      Object.assign(irtaMotion.pose, pose);
      irtaMotion.shown = null;
      irtaMotion.draw(false);
      const rect = (el) => Object.values(el.getBoundingClientRect().toJSON()).slice(0, 4);
      const shade = document.getElementById("shade60");
      return {
        drawing: rect(document.getElementById("outline")), shade: rect(shade.querySelector("use")),
        floods: [...shade.querySelectorAll("feFlood")].map((el) => el.getAttribute("flood-color")),
        filter: getComputedStyle(document.querySelector("#pet > svg")).filter, below: getComputedStyle(shade).zIndex,
      };
    }, [pose, look]);
    const poses = [{ x: 0, y: 0, r: 0, s: 1 }, { x: 12, y: -7, r: 23, s: 0.86 }, { x: -20, y: 9, r: -60, s: 1.1 }];
    for (const pose of poses) {
      const { drawing, shade } = await draw(pose);
      drawing.forEach((v, i) => assert.ok(Math.abs(v - shade[i]) < 0.3, `${JSON.stringify(pose)}: the shade at ${shade}, the drawing at ${drawing}`));
    }
    const glow = await draw(poses[0], [0xff8a3d, 100, 100, 0, 0, 0, 0, 6, 16]);
    assert.deepEqual([glow.floods, glow.filter, glow.below], [["#071a432e", "#ff8a3dbb"], "none", "-2"]);
    assert.deepEqual((await draw(poses[0], [0x318dff, 100, 100, 0, 0, 0, 0, 6, 0])).floods, ["#071a432e"]);
  });

  await t.test("the face and ground layers stay with the drawing for any pose", async () => {
    const p = await mascot();
    const draw = (pose) => p.evaluate((pose) => {
      const m = irtaMotion;
      m.pausePet(true);
      Object.assign(m.pose, { x: 0, y: 0, r: 0, s: 1, gx: 0, gy: 0 }, pose);
      m.shown = null;
      m.draw(false);
      // The face as drawn inside the star itself, where the gaze is its own translation.
      document.getElementById("twin")?.remove();
      const face = document.querySelector("#front60 .face60");
      const twin = face.cloneNode(true);
      twin.id = "twin";
      twin.setAttribute("transform", `translate(${m.pose.gx} ${m.pose.gy}) rotate(6 174 158)`);
      twin.setAttribute("opacity", "0");
      document.getElementById("star").appendChild(twin);
      const rect = (el) => Object.values(el.getBoundingClientRect().toJSON()).slice(0, 4);
      const parts = (face) => [...face.querySelectorAll("path")].slice(0, 3).map(rect);
      const ground = document.querySelector(".shadow60");
      return { face: parts(face), twin: parts(twin), ground: rect(ground),
        fade: getComputedStyle(document.getElementById("ground60")).opacity };
    }, pose);
    const rest = await draw({});
    const poses = [{ gx: 10, gy: -5 }, { x: 12, y: -7, r: 23, s: 0.86, gx: -14, gy: 8 }, { x: -20, y: 9, r: -60, s: 1.1, gx: 6 },
      { y: -30, r: 8 }];
    for (const pose of poses) {
      const got = await draw(pose);
      got.face.flat().forEach((v, i) => assert.ok(Math.abs(v - got.twin.flat()[i]) < 0.3,
        `${JSON.stringify(pose)}: the face at ${got.face}, drawn in the star at ${got.twin}`));
      // The ground stays put, narrows to 76 + y of its 76 units and fades as the star rises.
      const y = pose.y || 0, [x0, , w0] = rest.ground, [x, , w] = got.ground;
      assert.ok(Math.abs(w / w0 - (76 + y) / 76) < 0.01 && Math.abs(x + w / 2 - x0 - w0 / 2) < 0.2, `${JSON.stringify(pose)}: ground ${got.ground} at rest ${rest.ground}`);
      assert.ok(Math.abs(Number(got.fade) - Math.min(1, (50 + y) / 50)) < 0.01, `fade ${got.fade}`);
    }
  });

  await t.test("the host's hooks keep their meaning: moods reach the page, pausing stops the frames", async () => {
    const p = await mascot();
    await p.evaluate(() => window.mood?.("happy"));
    assert.deepEqual(await state(p), ["happy", "happy"]);
    await p.evaluate(() => window.pausePet?.(true));
    const still = await frames(p);
    await p.waitForTimeout(300);
    assert.equal(await frames(p), still);
    await p.evaluate(() => window.mood?.("thinking"));
    assert.deepEqual(await state(p), ["happy", "happy"], "no mood while paused");
    await p.evaluate(() => { window.pausePet?.(false); window.mood?.("listen"); });
    assert.deepEqual(await state(p), ["listen", "listen"]);
    await p.waitForFunction((n) => irtaMotion.frames > n + 5, still);
    await p.evaluate(() => window.mood?.("sleep"));
    await p.evaluate(() => window.mood?.("happy"));
    assert.deepEqual(await state(p), ["wake", "wake"], "a host mood wakes the sleeper");
  });

  await t.test("the outline is rebuilt only when its half-step bend changes, and restored at rest", async () => {
    const p = await mascot();
    const r = await p.evaluate(async (stored) => {
      const outline = document.getElementById("outline");
      let writes = 0;
      new MutationObserver((list) => { writes += list.length; }).observe(outline, { attributes: true, attributeFilter: ["d"] });
      const seenFlex = new Set();
      let changes = 0, prev = irtaMotion.flex;
      window.mesh61 = () => queueMicrotask(() => {
        if (irtaMotion.flex !== prev) changes++;
        prev = irtaMotion.flex;
        seenFlex.add(irtaMotion.flex);
      });
      mood("excited");
      await new Promise((res) => setTimeout(res, 1200));
      mood("idle");
      const end = Date.now() + 4000;
      while (irtaMotion.flex !== 0 && Date.now() < end) await new Promise((res) => requestAnimationFrame(res));
      const restored = outline.getAttribute("d") === stored, flex = irtaMotion.flex;
      const spin = writes;
      const resting = irtaMotion.frames;
      await new Promise((res) => setTimeout(res, 1500));
      return { spin, rest: writes - spin, restFrames: irtaMotion.frames - resting, writes, changes,
        halfSteps: [...seenFlex].every((f) => Number.isInteger(f * 2)), restored, flex };
    }, stored);
    assert.ok(r.spin > 3, `the spin bends the outline (${r.spin} writes)`);
    assert.equal(r.writes, r.changes, "one write per change of the bend");
    assert.ok(r.rest < r.restFrames / 4, `at rest ${r.rest} writes for ${r.restFrames} frames`);
    assert.ok(r.halfSteps);
    assert.deepEqual([r.restored, r.flex === 0], [true, true]);
  });

  await t.test("resting steps smaller than a quarter pixel reach nothing in the page; sway moves the face layer, a blink reshapes the eyes", async () => {
    const p = await mascot();
    const r = await p.evaluate(async () => {
      const m = irtaMotion;
      m.nextBlink = m.nextGlance = Infinity;
      const wait = (ms) => new Promise((res) => setTimeout(res, ms));
      // Writes to the page, and among them those that change the face's shape (a repaint, not a move).
      let drawn = 0, shaped = 0;
      new MutationObserver((list) => {
        drawn++;
        shaped += list.filter((r) => r.target.closest(".face60") && r.attributeName !== "fill" && r.attributeName !== "stroke").length;
      }).observe(document.getElementById("pet"), { attributes: true, subtree: true });
      await wait(300);
      drawn = shaped = 0;
      const f0 = m.frames;
      await wait(2000);
      const rest = { drawn, shaped, frames: m.frames - f0 };
      drawn = shaped = 0;
      m.nextBlink = m.clock;
      await wait(250);
      return { ...rest, blink: shaped, unit: m.unit };
    });
    assert.ok(r.unit > 0.1 && r.unit < 1, `pixels per view-box unit ${r.unit}`);
    assert.ok(r.frames > 30, `${r.frames} resting steps`);
    assert.ok(r.drawn > 0 && r.drawn < r.frames / 2, `${r.drawn} drawn of ${r.frames} resting steps`);
    assert.equal(r.shaped, 0, "breathing and sway move the face layer and leave the face's shape");
    assert.ok(r.blink > 0, "a blink reshapes the eyes");
  });

  await t.test("the face looks towards the pointer over the button and back when it leaves", async () => {
    const p = await mascot("", { viewport: { width: 200, height: 200 } });
    const box = await p.locator("#pet").boundingBox();
    // The button is round: stay inside its circle.
    await p.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await p.mouse.move(box.x + box.width * 0.8, box.y + box.height * 0.25);
    const [gx, gy] = await p.evaluate(() => irtaMotion.gaze);
    assert.ok(Math.abs(gx - 0.6) < 0.05 && Math.abs(gy + 0.5) < 0.05, `gaze ${gx}, ${gy}`);
    // The face eases towards the pointer frame by frame; a loaded machine draws fewer frames, so
    // wait for it to get there rather than for a time.
    await p.waitForFunction(() => irtaMotion.pose.gx > 7.5);
    const right = await p.evaluate(() => irtaMotion.pose.gx);
    await p.mouse.move(box.x + box.width * 0.2, box.y + box.height * 0.25);
    await p.waitForFunction((r) => irtaMotion.pose.gx < r - 15, right);
    const left = await p.evaluate(() => irtaMotion.pose.gx);
    assert.ok(right - left > 15, `the face turns with the pointer: ${right} on the right, ${left} on the left`);
    await p.mouse.move(2, 2);
    assert.deepEqual(await p.evaluate(() => irtaMotion.gaze), [0, 0]);
  });

  await t.test("reduced motion keeps the star still, stops drawing a second into rest, and starts again when lifted", async () => {
    const p = await mascot();
    await p.emulateMedia({ reducedMotion: "reduce" });
    await p.reload();
    await p.waitForFunction(() => window.irtaMotion);
    await p.evaluate(() => mood("surprised"));
    await p.waitForTimeout(400);
    const pose = await p.evaluate(() => ({ ...irtaMotion.pose }));
    assert.deepEqual([pose.x, pose.y, pose.r, pose.s], [0, 0, 0, 1]);
    assert.ok(pose.open > 1.1 && pose.mouth > 0.4, "the face still shows surprise");
    await p.evaluate(() => mood("idle"));
    // At rest the frames stop; how soon they are seen to stop depends on the machine.
    let stopped = await frames(p);
    for (let tries = 0; ; tries++) {
      await p.waitForTimeout(500);
      const now = await frames(p);
      if (now === stopped) break;
      assert.ok(tries < 20, "no frames at rest");
      stopped = now;
    }
    assert.equal(await p.evaluate(() => getComputedStyle(document.getElementById("ground60")).opacity), "0");
    await p.emulateMedia({ reducedMotion: "no-preference" });
    await p.waitForFunction((n) => irtaMotion.frames > n + 3, stopped);
  });

  await t.test("page-address switches fit the zoom; lab obeys only its same-origin parent, which also sets power saving", async () => {
    const hero = await mascot("?hero62", { viewport: { width: 480, height: 480 } });
    assert.equal(await hero.evaluate(() => document.documentElement.style.zoom), "2.7");
    await hero.setViewportSize({ width: 150, height: 300 });
    await hero.waitForFunction(() => document.documentElement.style.zoom === "1.5");

    const { page: p, context } = await open(browser, `${server.origin}/lab-parent.html`);
    contexts.push(context);
    await p.waitForFunction(() => document.getElementById("f").contentWindow.irtaMotion);
    const child = p.frames().find((f) => f.url().includes("index.html"));
    assert.equal(await child.evaluate(() => document.documentElement.style.zoom), "2");
    await child.evaluate(() => document.getElementById("accessory").appendChild(document.createElementNS("http://www.w3.org/2000/svg", "g")));
    const send = async (data) => {
      await p.evaluate((data) => document.getElementById("f").contentWindow.postMessage(data, location.origin), data);
      await p.waitForTimeout(60);
    };
    const seen = () => child.evaluate(() => [irtaMotion.state, document.body.dataset.skin, document.getElementById("accessory").childElementCount]);
    for (const bad of [{ demo: "nonsense" }, { demo: "toString" }, { skin61: 9 }, { skin61: 1.5 }, { outfit61: [1, 19] }, { outfit61: [1, 2, 3, 4, 5] }, "demo"]) await send(bad);
    await child.evaluate(() => postMessage({ demo: "dizzy" }, "*"));
    await p.waitForTimeout(60);
    assert.deepEqual(await seen(), ["idle", "flat", 1], "bad messages and the page's own do nothing");
    // Each message's effect is waited for on its own: the demo mood ends by the page's real clock.
    await send({ demo: "dizzy" });
    await child.waitForFunction(() => irtaMotion.state === "dizzy");
    await send({ skin61: 3 });
    await child.waitForFunction(() => document.body.dataset.skin === "silk");
    await send({ outfit61: [1, 18] });
    await child.waitForFunction(() => document.getElementById("accessory").childElementCount === 0);

    assert.equal(await child.evaluate(() => irtaMotion.saving), false);
    await p.evaluate(() => { window.irtaSaver64 = true; dispatchEvent(new Event("irta-power")); });
    assert.equal(await child.evaluate(() => irtaMotion.saving), true, "power saving from the parent");

    const { page: foreign, context: c2 } = await open(browser, `${server.origin.replace("127.0.0.1", "localhost")}/lab-parent.html`);
    contexts.push(c2);
    const other = () => foreign.frames().find((f) => f.url().includes("index.html"));
    await foreign.waitForFunction(() => document.readyState === "complete");
    await other().waitForFunction(() => window.irtaMotion && irtaMotion.frames > 2);
    await foreign.evaluate(() => { window.irtaSaver64 = true; document.getElementById("f").contentWindow.postMessage({ demo: "dizzy" }, "*"); });
    await foreign.waitForTimeout(100);
    assert.deepEqual(await other().evaluate(() => [irtaMotion.state, irtaMotion.saving]), ["idle", false], "a parent of another origin is ignored");
  });
});
