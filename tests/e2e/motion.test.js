// The motion engine in the real host's mascot window: it draws in WebKit, follows the host's hooks and real pointer moves.
const test = require("node:test");
const assert = require("node:assert/strict");
const { startDesktop, startIrta, until, sleep } = require("../support/desktop");

test("the motion engine drives the mascot in the host", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  const page = (script) => irta.inspect.eval("mascot", script);
  await irta.loaded("mascot");
  await until(() => page("return !!window.irtaMotion && irtaMotion.frames > 5"), { what: "engine frames" });

  // WebKit places the star's transform about the rotation centre like Chromium does.
  const centres = await page(`
    const probe = document.createElementNS("http://www.w3.org/2000/svg", "circle");
    for (const [k, v] of Object.entries({ cx: 156, cy: 155, r: 2, fill: "none" })) probe.setAttribute(k, v);
    document.getElementById("star").appendChild(probe);
    irtaMotion.halted = true;
    const at = (pose) => {
      Object.assign(irtaMotion.pose, pose);
      irtaMotion.draw(false);
      const b = probe.getBoundingClientRect();
      return [b.x + b.width / 2, b.y + b.height / 2];
    };
    const out = [at({ x: 0, y: 0, r: 0, s: 1 }), at({ x: 0, y: 0, r: 120, s: 0.8 }), at({ x: 0, y: -33.7, r: 0, s: 1 })];
    probe.remove();
    irtaMotion.halted = false;
    irtaMotion.schedule();
    return out;`);
  const [rest, turned, raised] = centres;
  assert.ok(Math.hypot(turned[0] - rest[0], turned[1] - rest[1]) < 0.5, `a turn moved the centre: ${turned} vs ${rest}`);
  assert.ok(Math.abs(rest[1] - raised[1] - 33.7 * 72 / 334) < 0.5, `${raised} vs ${rest}`);

  await page("window.mood?.('surprised'); return 1");
  assert.deepEqual(await page("return [document.body.dataset.state, irtaMotion.state]"), ["surprised", "surprised"]);
  await until(async () => (await page("return irtaMotion.pose.open > 1.2 && irtaMotion.rate === 0")), { what: "wide eyes at full speed" });

  const w = await irta.inspect.window("mascot");
  await desktop.xdotool("mousemove", String(w.x + 52), String(w.y + 52));
  await desktop.xdotool("mousemove", String(w.x + 80), String(w.y + 52));
  await until(async () => (await page("return irtaMotion.gaze[0]")) > 0.5, { what: "gaze to the right" });

  // A real window drag: the host's move samples throw the star against the motion.
  await page(`window.__thrown = 0; window.__pressed = false;
    document.getElementById("pet").addEventListener("pointerdown", () => { window.__pressed = true; });
    // Read right after each of the host's move samples: a loaded machine may draw no frame between them.
    const moved = window.petMoved;
    window.petMoved = (...sample) => { moved(...sample); __thrown = Math.min(__thrown, irtaMotion.drag[0]); };
    return 1`);
  const [px, py] = [w.x + 52, w.y + 52];
  await desktop.xdotool("mousemove", String(px), String(py));
  await desktop.xdotool("mousedown", "1");
  await until(() => page("return window.__pressed"), { what: "press seen" });
  await desktop.xdotool("mousemove", String(px - 8), String(py));
  await until(() => page("return dragged"), { what: "drag handed over" });
  await sleep(100);
  for (let i = 2; i <= 30; i++) {
    await desktop.xdotool("mousemove", String(px - 8 * i), String(py));
    await sleep(4);
  }
  await desktop.xdotool("mouseup", "1");
  // The host's move samples reach the page after the window manager moved the window: on a loaded
  // machine that can be after the release.
  await until(() => page("return __thrown < -2"), { what: "the star thrown", timeout: 10000 }).catch(() => {});
  const thrown = await page("return __thrown");
  assert.ok(thrown < -2 && thrown >= -20, `drag impulse ${thrown}`);

  await page("window.pausePet?.(true); return 1");
  const frames = await page("return irtaMotion.frames");
  await sleep(300);
  assert.equal(await page("return irtaMotion.frames"), frames, "no frames while the host pauses the mascot");
  await page("window.pausePet?.(false); return 1");
  await until(async () => (await page("return irtaMotion.frames")) > frames + 3, { what: "frames again" });
  assert.equal(await page("return document.body.dataset.state"), "idle");
});
