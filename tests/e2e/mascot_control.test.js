// The mascot on a real desktop: start-up in the work-area corner and a real drag with the panel open.
const test = require("node:test");
const assert = require("node:assert/strict");
const { backdropScript } = require("../../tools/backdrop");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until, sleep, executable } = require("../support/desktop");

// 1280 × 800 screen; the margins leave a 1210 × 730 work area at 50, 30.
const margins = { top: 30, left: 50, right: 20, bottom: 40 };
const work = { x: 50, y: 30, width: 1210, height: 730 };

// Notes presses on the star in window.__pressed. On a loaded machine the start-up check may still
// be reloading the page, so this waits for the button.
const watchPresses = (irta) => until(() => irta.inspect.eval("mascot", `const pet = document.getElementById("pet");
  if (!pet) return false;
  window.__pressed = false;
  pet.addEventListener("pointerdown", () => { window.__pressed = true; });
  return true`), { what: "press listener" });

// A real drag of the star from its middle (needs watchPresses): press, wait until the page saw
// it, move in `steps` steps of (dx, dy), release.
async function dragStar(desktop, irta, from, steps, dx, dy) {
  const cx = from.x + 52, cy = from.y + 52;
  await irta.inspect.eval("mascot", "window.__pressed = false; return 1");
  await desktop.xdotool("mousemove", String(cx), String(cy));
  await desktop.xdotool("mousedown", "1");
  await until(() => irta.inspect.eval("mascot", "return window.__pressed"), { what: "press seen" });
  for (let i = 1; i <= steps; i++) {
    await desktop.xdotool("mousemove", String(cx + i * dx), String(cy + i * dy));
    await sleep(15);
  }
  await desktop.xdotool("mouseup", "1");
}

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
  await watchPresses(irta);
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
  // The host's move reports reach the page as scripts, which a busy web process may run after
  // the window has landed.
  const moves = await until(async () => {
    const m = await irta.inspect.eval("mascot", "return window.__moves || []");
    return m.length >= 5 && m;
  }, { what: "five move reports", timeout: 10000 });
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

// A real drag by the window manager, then a real click: every click after a drag opens the panel.
test("each click after a drag opens the panel", async (t) => {
  const desktop = await startDesktop({ margins });
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "mascot", "quick");
  await until(async () => (await irta.inspect.window("mascot")).x === 1102, { what: "mascot in the corner" });
  await watchPresses(irta);
  const mascot = () => irta.inspect.window("mascot");
  const settled = async () => {
    let before = await mascot();
    return until(async () => {
      await sleep(150);
      const now = await mascot();
      const same = now.x === before.x && now.y === before.y;
      before = now;
      return same && now;
    }, { what: "mascot settled" });
  };
  for (let round = 1; round <= 3; round++) {
    const from = await settled();
    await dragStar(desktop, irta, from, 12, -10, -6);
    const to = await until(async () => {
      const m = await settled();
      return m.x < from.x - 40 && m;
    }, { what: `round ${round}: mascot dragged` });

    await desktop.xdotool("mousemove", String(to.x + 52), String(to.y + 52));
    await desktop.xdotool("click", "1");
    await until(async () => (await irta.inspect.window("quick")).visible, { what: `round ${round}: panel opened by the click after the drag`, timeout: 4000 });
    await irta.inspect.eval("quick", "await irtaBridge.invoke('widget_action', { action: 'close' })");
    await until(async () => !(await irta.inspect.window("quick")).visible, { what: "panel closed" });
  }
});

// A second start while the mascot is hidden is the user asking for it.
test("starting the program again brings the hidden mascot back to its corner", async (t) => {
  const desktop = await startDesktop({ margins });
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "mascot");
  const mascot = () => irta.inspect.window("mascot");
  await until(async () => (await mascot()).x === 1102, { what: "mascot in the corner" });
  const hideButton = async () => {
    const m = await mascot();
    // Hovering shows the ×; the pointer wiggles as a user's does, in case the page missed the entry.
    let wiggle = 0;
    const r = await until(async () => {
      await desktop.xdotool("mousemove", String(m.x + 52 + (wiggle++ % 2)), String(m.y + 52));
      return irta.inspect.eval("mascot", `const b = document.getElementById("hide"), r = b.getBoundingClientRect();
        return getComputedStyle(b).opacity === "1" && [r.x + r.width / 2, r.y + r.height / 2]`);
    }, { what: "× shown", every: 200 });
    await desktop.xdotool("mousemove", String(Math.round(m.x + r[0])), String(Math.round(m.y + r[1])));
    await desktop.xdotool("click", "1");
  };
  const hides = [
    ["the × button", hideButton],
    ["a close request", () => irta.inspect.close("mascot")],
  ];
  for (const [how, hide] of hides) {
    await hide();
    await until(async () => !(await mascot()).visible, { what: `hidden by ${how}` });
    const second = desktop.spawn(executable, [], {}, { stdio: "ignore" });
    assert.equal(await new Promise((r) => second.once("exit", r)), 0, "the second start hands over and ends");
    await until(async () => {
      const m = await mascot();
      return m.visible && m.x === 1102 && m.y === 602;
    }, { what: `back in the corner after ${how}` });
  }
});

test("the studio hint of the first hover stands on one line beside the star and follows it", async (t) => {
  const desktop = await startDesktop({ margins });
  t.after(() => desktop.stop());
  // A light ground, so the hint's dark strip shows in the screen's pixels.
  desktop.spawn("/usr/bin/python3", ["-c", backdropScript, "#dcdcdc", "1280", "800"]);
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "mascot");
  const m = await until(async () => {
    const w = await irta.inspect.window("mascot");
    return w.x === 1102 && w.y === 602 && w;
  }, { what: "mascot in the corner" });
  // Below the mascot's dark × button, which shows while the pointer is over the mascot.
  const around = (w) => [Math.max(0, w.x - 300), w.y + 24, 104 + 600, 104];
  assert.equal(await desktop.darkBox(around(m)), null, "nothing dark near the star before the hover");

  await desktop.xdotool("mousemove", String(m.x - 40), String(m.y + 52));
  await desktop.xdotool("mousemove", String(m.x + 52), String(m.y + 52));
  // The pointer passes over the star and on, so the button's own tooltip does not come up.
  await until(() => irta.inspect.eval("mascot", "return localStorage.getItem('tip10') === '1'"), { what: "the first entry" });
  await desktop.xdotool("mousemove", "300", "300");
  const box = await until(async () => {
    const b = await desktop.darkBox(around(m));
    return b && b[2] > 100 && b;
  }, { what: "the hint on screen", every: 100, timeout: 15000 });
  const [bx, by, bw, bh] = box;
  assert.ok(bh <= 24, `one line: the strip is ${bh} px high`);
  assert.ok(bx + bw <= m.x + 12, `left of the star, which the screen's edge leaves no room beside: ${box}`);
  assert.ok(Math.abs(by + bh / 2 - (m.y + 52)) <= 2, `level with the star's middle: ${box}`);
  assert.equal(await irta.inspect.eval("mascot", "return document.getElementById('notice').hidden"), true,
    "the page's own bubble stays hidden");
  await until(async () => !(await desktop.darkBox(around(m))), { what: "the hint gone after its time", every: 200 });

  // Shown near the left edge it stands on the star's right, and it follows a drag.
  await watchPresses(irta);
  await dragStar(desktop, irta, m, 20, -50, -10);
  const left = await until(async () => {
    const w = await irta.inspect.window("mascot");
    return w.x < 200 && w;
  }, { what: "mascot dragged to the left edge" });
  await desktop.xdotool("mousemove", "900", "300");
  assert.equal(await irta.inspect.eval("mascot", "return await irtaBridge.invoke('pet_action', { action: 'tip', text: 'Студия · правая кнопка мыши' })"), true);
  const right = await until(async () => {
    const w = await irta.inspect.window("mascot");
    const b = await desktop.darkBox(around(w));
    return b && b[2] > 100 && b[0] >= w.x + 92 && Math.abs(b[1] + b[3] / 2 - (w.y + 52)) <= 2 && [w, b];
  }, { what: `the hint right of the star at ${left.x},${left.y}`, every: 100 });
  const [w0] = right;
  await dragStar(desktop, irta, w0, 10, 8, -20);
  await desktop.xdotool("mousemove", "900", "300");
  await until(async () => {
    const w = await irta.inspect.window("mascot");
    if (w.y > w0.y - 100) return false;
    const b = await desktop.darkBox(around(w));
    return b && b[0] >= w.x + 92 && Math.abs(b[1] + b[3] / 2 - (w.y + 52)) <= 2;
  }, { what: "the hint beside the star after the drag", every: 100 });
  await irta.inspect.eval("mascot", "return await irtaBridge.invoke('pet_action', { action: 'tip', text: '' })");
  const w1 = await irta.inspect.window("mascot");
  await until(async () => !(await desktop.darkBox(around(w1))), { what: "the hint hidden", every: 100 });
});
