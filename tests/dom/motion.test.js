// Motion engine in Chromium on a stand-in mascot page: drawing, hooks, outline flex, gaze, low motion, embedding.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { serve, launch, open } = require("../support/browser");

const fixture = fs.readFileSync(path.join(__dirname, "fixtures/mascot.html"), "utf8");
const parent = (src) => `<!doctype html><meta charset="utf-8"><title>parent</title>
  <iframe id="f" src="${src}" width="208" height="198" style="border:0"></iframe>`;

test("motion engine in the browser", async (t) => {
  let server;
  const routes = {
    "/fixture.html": { body: fixture },
    "/lab-parent.html": { get body() { return parent(`${server.origin}/fixture.html?lab`); } },
  };
  server = await serve(routes);
  t.after(() => server.close());
  const browser = await launch();
  t.after(() => browser.close());
  const page = async (url, opts) => {
    const o = await open(browser, url, opts);
    t.after(() => o.context.close());
    return o.page;
  };
  const frames = (p) => p.evaluate(() => irtaMotion.frames);

  await t.test("the engine takes over the star: face, shadow, hidden static parts, pose on the body", async () => {
    const p = await page(`${server.origin}/fixture.html`);
    await p.waitForFunction(() => irtaMotion.frames > 5);
    const layout = await p.evaluate(() => {
      const star = document.getElementById("star");
      const kids = [...star.children];
      const face = kids.find((el) => el.classList.contains("face60"));
      return {
        faceBeforeAccessory: kids.indexOf(face) === kids.indexOf(document.getElementById("accessory")) - 1,
        faceParts: [...face.children].map((el) => el.localName).join(" "),
        shadowBeforeStar: star.previousElementSibling.localName === "ellipse",
        hidden: ["eyes", "surprise", "love", "smile", "spiral", "zzz", "dots"].filter((id) => getComputedStyle(document.getElementById(id)).display !== "none"),
        animation: getComputedStyle(star).animationName,
        faceFill: face.getAttribute("fill"),
      };
    });
    assert.deepEqual(layout, {
      faceBeforeAccessory: true, faceParts: "ellipse ellipse path path path ellipse path path",
      shadowBeforeStar: true, hidden: [], animation: "none", faceFill: "#fff",
    });
    // The rotation centre stays put under any turn; an offset moves it by that many view-box units.
    const centre = async (pose) => p.evaluate((pose) => {
      irtaMotion.pausePet(true);
      Object.assign(irtaMotion.pose, pose);
      irtaMotion.draw(false);
      const b = document.getElementById("probe").getBoundingClientRect();
      return [b.x + b.width / 2, b.y + b.height / 2];
    }, pose);
    const rest = await centre({ x: 0, y: 0, r: 0, s: 1 });
    const turned = await centre({ x: 0, y: 0, r: 90, s: 0.8 });
    const moved = await centre({ x: 33.7, y: -33.7, r: 0, s: 1 });
    const unit = 72 / 337;
    for (let i = 0; i < 2; i++) assert.ok(Math.abs(turned[i] - rest[i]) < 0.5, `turn moved the centre: ${turned} vs ${rest}`);
    assert.ok(Math.abs(moved[0] - rest[0] - 33.7 * unit) < 0.5 && Math.abs(moved[1] - rest[1] + 33.7 * unit) < 0.5, `${moved} vs ${rest}`);
    await p.hover("#pet");
    assert.equal(await p.evaluate(() => getComputedStyle(document.querySelector("#pet svg")).transform), "none", "no hover scaling");
  });

  await t.test("the host's hooks keep their meaning: moods reach the page, pausing stops the frames", async () => {
    const p = await page(`${server.origin}/fixture.html`);
    await p.waitForFunction(() => irtaMotion.frames > 3);
    await p.evaluate(() => window.mood?.("happy"));
    assert.deepEqual(await p.evaluate(() => [document.body.dataset.state, irtaMotion.state]), ["happy", "happy"]);
    await p.evaluate(() => window.pausePet?.(true));
    const still = await frames(p);
    await p.waitForTimeout(300);
    assert.equal(await frames(p), still);
    await p.evaluate(() => window.mood?.("thinking"));
    assert.equal(await p.evaluate(() => document.body.dataset.state), "happy", "no mood while paused");
    await p.evaluate(() => { window.pausePet?.(false); window.mood?.("listen"); });
    await p.waitForTimeout(300);
    assert.ok((await frames(p)) > still + 5);
    assert.deepEqual(await p.evaluate(() => seen.slice(-2)), ["idle", "listen"]);
  });

  await t.test("the outline is rebuilt only when its half-step bend changes, and restored at rest", async () => {
    const p = await page(`${server.origin}/fixture.html`);
    await p.waitForFunction(() => irtaMotion.frames > 3);
    const stored = fixture.match(/ d="(M156[^"]+)"/)[1];
    const r = await p.evaluate(async (stored) => {
      const outline = document.querySelector("#star > path");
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

  await t.test("the face looks towards the pointer over the button and back when it leaves", async () => {
    const p = await page(`${server.origin}/fixture.html`);
    await p.waitForFunction(() => irtaMotion.frames > 3);
    const box = await p.locator("#pet").boundingBox();
    await p.mouse.move(box.x + box.width - 1, box.y + box.height / 2);
    await p.mouse.move(box.x + box.width - 0.5, box.y + box.height / 2 - 20);
    const [gx, gy] = await p.evaluate(() => irtaMotion.gaze);
    assert.ok(gx > 0.95 && gy < -0.4 && gy > -0.6, `gaze ${gx}, ${gy}`);
    await p.waitForTimeout(250);
    assert.ok((await p.evaluate(() => irtaMotion.pose.gx)) > 8, "the face turned right");
    await p.mouse.move(2, 2);
    assert.deepEqual(await p.evaluate(() => irtaMotion.gaze), [0, 0]);
  });

  await t.test("reduced motion stops drawing a second into rest; lifting it starts again", async () => {
    const p = await page(`${server.origin}/fixture.html`);
    await p.emulateMedia({ reducedMotion: "reduce" });
    await p.reload();
    await p.evaluate(() => mood("surprised"));
    await p.waitForTimeout(400);
    const pose = await p.evaluate(() => ({ ...irtaMotion.pose }));
    assert.deepEqual([pose.x, pose.y, pose.r], [0, 0, 0]);
    assert.ok(pose.open > 1.1 && pose.mouth > 0.4, "the face still shows surprise");
    await p.evaluate(() => mood("idle"));
    await p.waitForTimeout(1600);
    const stopped = await frames(p);
    await p.waitForTimeout(500);
    assert.equal(await frames(p), stopped, "no frames at rest");
    assert.equal(await p.evaluate(() => getComputedStyle(document.querySelector(".shadow60")).opacity), "0");
    await p.emulateMedia({ reducedMotion: "no-preference" });
    await p.waitForTimeout(300);
    assert.ok((await frames(p)) > stopped + 3, "drawing again");
  });

  await t.test("page-address switches fit the zoom; lab obeys only its same-origin parent", async () => {
    const hero = await page(`${server.origin}/fixture.html?hero62`, { viewport: { width: 480, height: 480 } });
    assert.equal(await hero.evaluate(() => document.documentElement.style.zoom), "2.7");
    await hero.setViewportSize({ width: 150, height: 300 });
    await hero.waitForFunction(() => document.documentElement.style.zoom === "1.5");

    const p = await page(`${server.origin}/lab-parent.html`);
    const frame = () => p.frames().find((f) => f.url().includes("fixture.html"));
    await p.waitForFunction(() => document.getElementById("f").contentWindow.irtaMotion);
    const child = frame();
    assert.equal(await child.evaluate(() => document.documentElement.style.zoom), "2");
    const send = async (data) => {
      await p.evaluate((data) => document.getElementById("f").contentWindow.postMessage(data, location.origin), data);
      await p.waitForTimeout(60);
    };
    await send({ demo: "nonsense" });
    await send({ skin61: 9 });
    await send({ outfit61: [1, 19] });
    await child.evaluate(() => postMessage({ demo: "dizzy" }, "*"));
    await p.waitForTimeout(60);
    assert.deepEqual(await child.evaluate(() => [irtaMotion.state, seen.filter((s) => s.startsWith("look")).length,
      document.getElementById("accessory").childElementCount]), ["idle", 0, 1], "bad or foreign messages do nothing");
    await send({ demo: "dizzy" });
    await send({ skin61: 3 });
    await send({ outfit61: [1, 18] });
    assert.deepEqual(await child.evaluate(() => [irtaMotion.state, seen.at(-1), document.getElementById("accessory").childElementCount]),
      ["dizzy", "look [3247615,100,100,0,0,3,0,6,0]", 0]);

    assert.equal(await child.evaluate(() => irtaMotion.saving), false);
    await p.evaluate(() => { window.irtaSaver64 = true; dispatchEvent(new Event("irta-power")); });
    assert.equal(await child.evaluate(() => irtaMotion.saving), true, "power saving from the parent");

    const foreign = await page(`${server.origin.replace("127.0.0.1", "localhost")}/lab-parent.html`);
    await foreign.waitForFunction(() => document.getElementById("f").contentWindow && document.readyState === "complete");
    const other = () => foreign.frames().find((f) => f.url().includes("fixture.html"));
    await other().waitForFunction(() => window.irtaMotion && irtaMotion.frames > 2);
    await foreign.evaluate(() => { window.irtaSaver64 = true; document.getElementById("f").contentWindow.postMessage({ demo: "dizzy" }, "*"); });
    await foreign.waitForTimeout(100);
    assert.deepEqual(await other().evaluate(() => [irtaMotion.state, irtaMotion.saving]), ["idle", false], "a parent of another origin is ignored");
  });
});
