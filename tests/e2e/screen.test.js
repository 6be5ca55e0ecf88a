// Screen steps under a real X display: the picture, clicks, wheel turns and typing that reach
// a recording test window, the pointer overlay, and the aborts a user can cause.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { startDesktop, startIrta, until, sleep } = require("../support/desktop");
const { startRecorder, activate } = require("../support/recorder");

const overlayTitle = "Ирта · указатель";

// Calls visual_step from the quick panel's page; answers { value } or { error }.
function step(irta, args) {
  const call = JSON.stringify({ x: 0.5, y: 0.5, text: "", ...args });
  return irta.inspect.eval("quick",
    `try { return { value: await irtaBridge.invoke("visual_step", ${call}) }; } catch (e) { return { error: String(e) }; }`);
}

// The overlay's geometry ("+x+y" of its corner) while it is mapped, or null.
async function overlayAt(desktop) {
  const tree = (await desktop.run("xwininfo", ["-root", "-tree"])).stdout;
  const line = tree.split("\n").find((l) => l.includes(overlayTitle));
  const m = line && line.match(/42x42([+-]\d+[+-]\d+)/);
  return m ? m[1] : null;
}

let desktop, irta, recorder;

before(async () => {
  desktop = await startDesktop({ width: 1280, height: 800 });
  irta = await startIrta(desktop);
  await irta.loaded("quick");
  recorder = await startRecorder(desktop, "recorder");
});

after(async () => {
  if (irta) await irta.stop();
  if (desktop) await desktop.stop();
});

test("a click at (0.25, 0.5) lands on the window at that point, through the overlay", async () => {
  await desktop.xdotool("mousemove", "1000", "100");
  const before = recorder.clicks().length;
  assert.deepEqual(await step(irta, { op: "click", x: 0.25, y: 0.5 }), { value: "" });
  const clicks = recorder.clicks().slice(before);
  assert.deepEqual(clicks.map((c) => [c.button, c.x, c.y]), [[1, 320, 400]]);
  assert.equal(await overlayAt(desktop), null, "overlay left on screen");
});

test("wheel steps turn the wheel five lines up or down at the target", async () => {
  for (const [op, direction] of [["up", "up"], ["down", "down"]]) {
    const before = recorder.events().length;
    assert.deepEqual(await step(irta, { op, x: 0.5, y: 0.5 }), { value: "" });
    const turns = recorder.events().slice(before).filter((e) => e.kind === "scroll");
    assert.deepEqual(turns.map((e) => [e.direction, e.x, e.y]), Array(5).fill([direction, 640, 400]), op);
  }
});

test("a journey of no distance takes its minimum time, keeps the arrow's tip on the target and clicks", async () => {
  await desktop.xdotool("mousemove", "640", "200");
  const before = recorder.clicks().length;
  const began = Date.now();
  const pending = step(irta, { op: "click", x: 0.5, y: 0.25 });
  const seen = await until(() => overlayAt(desktop), { every: 20, what: "overlay" });
  const answer = await pending;
  const took = Date.now() - began;
  assert.deepEqual(answer, { value: "" });
  assert.equal(seen, "+637+197", "the tip (3 points in) should sit on (640, 200)");
  assert.ok(took >= 330 + 270, `took only ${took} ms`);
  assert.deepEqual(recorder.clicks().slice(before).map((c) => [c.x, c.y]), [[640, 200]]);
});

test("moving the real mouse during the journey cancels it: no click, no overlay", async () => {
  await desktop.xdotool("mousemove", "20", "20");
  const before = recorder.clicks().length;
  const pending = step(irta, { op: "click", x: 0.95, y: 0.95 });  // about 1450 points: 0.98 s
  await until(() => overlayAt(desktop), { every: 20, what: "overlay" });
  await sleep(150);
  await desktop.xdotool("mousemove_relative", "--", "-150", "0");
  assert.deepEqual(await pending, { error: "Движение отменено" });
  await sleep(200);
  assert.equal(recorder.clicks().length, before, "a click was sent");
  assert.equal(await overlayAt(desktop), null, "overlay left on screen");
});

test("Esc held during the pulse does not undo a click that was already sent", async (t) => {
  const pulsing = await startRecorder(desktop, "pulsing", ["--escape-on-click"]);
  t.after(async () => {
    await desktop.xdotool("keyup", "Escape");
    pulsing.child.kill();
    if (pulsing.child.exitCode === null) await new Promise((r) => pulsing.child.once("exit", r));
    await activate(desktop, "recorder");
  });
  await desktop.xdotool("mousemove", "900", "600");
  assert.deepEqual(await step(irta, { op: "click", x: 0.6, y: 0.6 }), { value: "" });
  // The window holds Esc before it writes the click down, so the record may lag the answer.
  await until(() => pulsing.clicks().length > 0, { what: "the click" });
  assert.deepEqual(pulsing.clicks().map((c) => [c.x, c.y]), [[768, 480]]);
  assert.equal(await overlayAt(desktop), null);
});

test("typing arrives unchanged in the focused entry; control characters are refused first", async () => {
  const texts = () => recorder.events().filter((e) => e.kind === "text").map((e) => e.text);
  for (const text of ["a\tb", "a\nb"]) {
    assert.deepEqual(await step(irta, { op: "type", text }), { error: "Недопустимый шаг" });
  }
  assert.deepEqual(texts(), []);
  assert.deepEqual(await step(irta, { op: "type", text: "Привет, мир 👋" }), { value: "" });
  await until(() => texts().at(-1) === "Привет, мир 👋", { what: "typed text" });
  // Every step the entry saw grew the text by exactly one character.
  assert.deepEqual(texts().map((t) => [...t].length), [...Array(13).keys()].map((i) => i + 1));
});

test("a second step while one runs fails at once", async () => {
  // The two calls may reach the host in either order; whichever comes second fails at once.
  const settled = await irta.inspect.eval("quick", `
    const settled = [];
    const args = { op: "capture", x: 0.5, y: 0.5, text: "" };
    const run = () => irtaBridge.invoke("visual_step", args)
      .then((v) => settled.push("picture " + (v.length > 0)), (e) => settled.push("refused " + e));
    await Promise.all([run(), run()]);
    return settled;`);
  assert.deepEqual(settled, ["refused Дождись завершения шага", "picture true"]);
  assert.equal((await irta.inspect.window("mascot")).visible, true);
});
