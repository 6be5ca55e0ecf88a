// The mascot on a real desktop: start-up in the work-area corner and a real drag with the panel open.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until, sleep } = require("../support/desktop");

// 1280 × 800 screen; the margins leave a 1210 × 730 work area at 50, 30.
const margins = { top: 30, left: 50, right: 20, bottom: 40 };
const work = { x: 50, y: 30, width: 1210, height: 730 };

test("start-up shows only the mascot, in the work-area corner, floating", async (t) => {
  const desktop = await startDesktop({ margins });
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  const mascot = await until(async () => {
    const m = await irta.inspect.window("mascot");
    return m.x === 1102 && m.y === 602 && m;
  }, { what: "mascot in the corner" });
  assert.equal(mascot.width, 104);
  const visible = (await irta.inspect.windows()).filter((w) => w.visible).map((w) => w.label);
  assert.deepEqual(visible, ["mascot"]);
  const state = (await desktop.run("xprop", ["-id", String(mascot.xid), "_NET_WM_STATE"])).stdout;
  assert.match(state, /_NET_WM_STATE_ABOVE/);
});

test("dragging the mascot moves the open panel along and reports moves at most every 15 ms", async (t) => {
  const desktop = await startDesktop({ margins });
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "mascot");
  await until(async () => (await irta.inspect.window("mascot")).x === 1102, { what: "mascot in the corner" });
  // The page itself starts the drag once the pointer moved a few pixels while pressed.
  await irta.inspect.eval("mascot", `
    window.petMoved = (...a) => (window.__moves ||= []).push(a);
    await irtaBridge.invoke("pet_action", { action: "open" });`);
  const before = await until(async () => {
    const q = await irta.inspect.window("quick");
    return q.visible && q;
  }, { what: "panel open" });
  // The bar (438 × 68) sits left of the corner mascot, its middle level with the mascot's.
  assert.deepEqual([before.x, before.y, before.width, before.height], [1102 - 438 - 12, 602 + 52 - 34, 438, 68]);

  // The panel shares the mascot's web process, whose first paints (software GL) can hold its input
  // back for a moment: each stage waits until the page has seen it, so the press is still down
  // when the page hands it to the window manager.
  await irta.inspect.eval("mascot", `window.__pressed = false;
    document.getElementById("pet").addEventListener("pointerdown", () => { window.__pressed = true; }); return 1`);
  await desktop.xdotool("mousemove", "1154", "654");
  await desktop.xdotool("mousedown", "1");
  await until(() => irta.inspect.eval("mascot", "return window.__pressed"), { what: "press seen" });
  const step = 8;
  await desktop.xdotool("mousemove", String(1154 - step), String(654 - 5));
  await until(() => irta.inspect.eval("mascot", "return dragged"), { what: "drag handed over" });
  await sleep(100);
  for (let i = 2; i <= 50; i++) {
    await desktop.xdotool("mousemove", String(1154 - i * step), String(654 - i * 5));
    await sleep(4);
  }
  await desktop.xdotool("mouseup", "1");
  // The window manager ends the drag when it sees the release, however loaded the machine is.
  const mascot = await until(async () => {
    const w = await irta.inspect.window("mascot");
    return 1102 - w.x > 300 && w;
  }, { what: "mascot dragged left" });
  assert.ok(1102 - mascot.x > 300, `mascot dragged left (x ${mascot.x})`);
  const moves = await irta.inspect.eval("mascot", "return window.__moves || []");
  assert.ok(moves.length >= 5, `${moves.length} move reports`);
  for (let i = 0; i < moves.length; i++) {
    const [x, y, time, scale, edgeX, edgeY] = moves[i];
    assert.ok(Number.isInteger(x) && Number.isInteger(y) && Number.isInteger(time));
    assert.equal(scale, 1);
    assert.equal(edgeX, Math.min(x - work.x, work.width - (x - work.x) - 104));
    assert.equal(edgeY, Math.min(y - work.y, work.height - (y - work.y) - 104));
    if (i > 0) assert.ok(time - moves[i - 1][2] > 15, `reports ${moves[i - 1][2]} and ${time} too close`);
  }
  // The panel followed: beside the last reported position, within one pointer step.
  const [lx, ly] = moves[moves.length - 1];
  const quick = await irta.inspect.window("quick");
  assert.ok(Math.abs(quick.x - (lx - 438 - 12)) <= 2 * step, `panel x ${quick.x} beside ${lx}`);
  assert.ok(Math.abs(quick.y - (ly + 52 - 34)) <= 2 * step, `panel y ${quick.y} beside ${ly}`);
  assert.ok(quick.visible);
});
