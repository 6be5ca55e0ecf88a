// Motion engine logic under a virtual clock: mood poses, springs, mood rules, habits and frame pacing.
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
// The storage keys come from the pages' table, as in the mascot page, which loads it first.
globalThis.window ??= globalThis;
require(path.join(__dirname, "../../desktop/keys.js"));
const { IrtaMotionEngine, targetPose, integrate, parsePath, flexPath, restPose, CHANNELS } =
  require(path.join(__dirname, "../../desktop/motion60.js"));

const VSYNC = 1000 / 60;

// A page without a document: hooks that record, a display that refreshes at 60 Hz and timers on one virtual clock.
function rig({ hour = 12, random = () => 0.5, slow = false, low = false, record, storage, address = "" } = {}) {
  let now = 5000;
  let id = 0;
  const frames = new Map();
  const timers = new Map();
  const page = { paused: false, look: [0x318dff, 100, 100, slow ? 1 : 0, 0, 0, 0, 6, 0], last: null, armed: false };
  const calls = [];
  const store = storage || new Map(record === undefined ? [] : [["motionHours60", JSON.stringify(record)]]);
  const win = {
    mood: (name) => calls.push(["mood", name]),
    pausePet: (flag) => { page.paused = !!flag; calls.push(["pause", flag]); },
    petMoved: (...a) => { calls.push(["moved", ...a]); page.last = { x: a[0], y: a[1], t: a[2] }; },
  };
  const state = { low, wakeups: 0 };
  const env = {
    win, doc: null, address,
    now: () => now,
    date: () => new Date(2025, 5, 2, hour, 0, 0).getTime(),
    random,
    raf: (fn) => (frames.set(++id, fn), id),
    caf: (n) => frames.delete(n),
    setTimer: (fn, ms) => (timers.set(++id, { at: now + ms, fn }), id),
    clearTimer: (n) => timers.delete(n),
    storage: () => (store instanceof Map ? { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, v) } : store()),
    hidden: () => false,
    lowMotion: () => state.low,
    page: { paused: () => page.paused, look: () => page.look, last: () => page.last, armed: () => page.armed },
  };
  const engine = new IrtaMotionEngine(env);
  const h = {
    engine, page, calls, store, state, win,
    get now() { return now; },
    pending: () => frames.size + timers.size,
    // Runs the display and the timers until `ms` later; `each` sees every drawn frame.
    run(ms, each) {
      const end = now + ms;
      for (;;) {
        const vsync = frames.size ? (Math.floor(now / VSYNC + 1e-9) + 1) * VSYNC : Infinity;
        let timer = null;
        for (const [n, t] of timers) if (!timer || t.at < timer[1].at) timer = [n, t];
        const at = Math.min(vsync, timer ? timer[1].at : Infinity);
        if (at > end) break;
        now = at;
        if (timer && timer[1].at === at) {
          timers.delete(timer[0]);
          const before = engine.frames;
          timer[1].fn();
          if (each && engine.frames > before) each(engine, now);
          continue;
        }
        const due = [...frames.values()];
        frames.clear();
        for (const fn of due) {
          state.wakeups++;
          const before = engine.frames;
          fn();
          if (each && engine.frames > before) each(engine, now);
        }
      }
      now = end;
    },
    // The page's clock jumps (a suspended machine waking, a clock set back); timers keep their delays.
    jump(ms) {
      now += ms;
      for (const t of timers.values()) t.at += ms;
    },
    // Drawn frames per second between `from` and `to` ms from now.
    fps(from, to) {
      h.run(from);
      const start = engine.frames;
      h.run(to - from);
      return (engine.frames - start) / ((to - from) / 1000);
    },
  };
  return h;
}

const near = (actual, expected, tol, what) =>
  assert.ok(Math.abs(actual - expected) <= tol, `${what}: ${actual} is not within ${tol} of ${expected}`);

test("pose table rows at fixed times match values worked out by hand", () => {
  const rows = [
    { name: "idle by day at the start of the clock is the rest pose",
      at: { mood: "idle", t: 0, u: 0 }, want: { x: 0, y: 0, r: 0, s: 1, gx: 0, open: 1, mouth: 0 } },
    { name: "idle at night sits lower, tilted, eyes heavy",
      at: { mood: "idle", t: 0, u: 0, night: true }, want: { y: 3, r: 4, s: 1, open: 0.82 } },
    { name: "happy at the top of the jump",
      at: { mood: "happy", t: 0.46, u: 0.46 }, want: { y: -33, r: 17, open: 0.12, mouth: 1.08, curve: 1.18, bend: 1.15, blush: 0.55, gap: 0.6057 } },
    { name: "excited has turned a full circle, the second variant adds its side step",
      at: { mood: "excited", t: 0.82, u: 0.82, k: 1, side: -1, flair: 0.87 }, want: { r: -360, x: -12.2, gap: 1.3216, brow: 0.67, lip: 0.3 } },
    { name: "asleep at the middle of a breath",
      at: { mood: "sleep", t: Math.PI / 1.65, u: 3 }, want: { y: 13, s: 0.92, r: 9, open: 0, bend: -0.5, gx: 0, gy: 6, mouth: 0.45, curve: 0.28, gap: 0.13 } },
    { name: "bonk once the wobble has died down",
      at: { mood: "bonk", t: 2, u: 2 }, want: { x: 0, r: 0, y: 6, s: 1, split: 0, open: 1, bend: -1.15, brow: 0.96, tilt: -8, curve: -1, gap: 0.05, mouth: 0.65 } },
    { name: "surprised at the peak of the start",
      at: { mood: "surprised", t: 0.23, u: 0.23 }, want: { y: -18, s: 1.1598, x: 0, r: 0, open: 1.28, lip: 1, mouth: 0.54, gap: 1, gy: -2, brow: 0.76 } },
    { name: "curious leans and looks towards the pointer",
      at: { mood: "curious", t: 0, u: 0, gaze: [0.5, -0.5] }, want: { r: 16, y: -7, s: 1.065, gx: 15.5, gy: -7.5, open: 1.05, brow: 0.83, skew: 9, tilt: -3, wink: 0.2, gap: 0.27 } },
    { name: "a drag throws the body and squashes it",
      at: { mood: "idle", t: 0, u: 0, drag: [10, -20] }, want: { y: -9, x: 5, r: 7, s: 1.04 } },
    { name: "eyes are shut at the middle of a blink",
      at: { mood: "idle", t: 1, u: 1.665, blink: 1.6 }, want: { open: 0 } },
    { name: "low motion keeps the body still but not the face",
      at: { mood: "happy", t: 0.46, u: 0.46, low: true, gaze: [1, 1] }, want: { x: 0, y: 0, r: 0, s: 1, gx: 0, gy: 0, mouth: 1.08, open: 0.12 } },
  ];
  for (const row of rows) {
    const pose = targetPose(row.at);
    for (const [channel, value] of Object.entries(row.want)) near(pose[channel], value, 0.002, `${row.name}, ${channel}`);
  }
});

test("the springs take the same path whatever the frame rate, each channel at its own stiffness", () => {
  const target = restPose();
  Object.assign(target, { x: 10, y: 10, open: 0, r: 30 });
  const start = () => ({ pose: restPose(), vel: Object.fromEntries(CHANNELS.map((c) => [c, 0])), lag: 0, lagVel: 0 });
  const run = (dt, frames) => {
    const s = start();
    for (let i = 0; i < frames; i++) integrate(s, target, dt);
    return s;
  };
  // Frame steps that are whole multiples of 1/120 s give the very same numbers; others stay close.
  for (const [dt, frames, tol] of [[1 / 30, 9, 1e-9], [0.075, 4, 1e-9], [1 / 18, 5, 0.15], [1 / 8, 2, 0.3]]) {
    const s = run(dt, frames);
    const fine = Math.round(dt * frames * 120) === dt * frames * 120 ? run(1 / 120, Math.round(dt * frames * 120)) : run(dt / 10, frames * 10);
    for (const c of ["x", "y", "open", "r"]) near(s.pose[c], fine.pose[c], tol * (c === "r" ? 3 : 1), `${c} at ${1 / dt} fps`);
    near(s.lag, fine.lag, tol * 3, `lag at ${1 / dt} fps`);
  }

  const early = start();
  for (let i = 0; i < 6; i++) integrate(early, target, 1 / 60);
  const share = (c) => (early.pose[c] - restPose()[c]) / (target[c] - restPose()[c]);
  assert.ok(share("open") > share("y") && share("y") > share("x"), `open ${share("open")}, y ${share("y")}, x ${share("x")}`);
  assert.ok(early.lag < early.pose.r, "the outline lag trails the rotation");
});

test("a repeated mood within 0.55 s is dropped and the next play takes the next variant", () => {
  const h = rig({ random: () => 0.4 });
  h.engine.mood("happy");
  const first = h.engine.k;
  h.run(300);
  h.engine.mood("happy");
  assert.deepEqual(h.calls.filter((c) => c[1] === "happy").length, 1);
  assert.equal(h.engine.k, first);
  h.run(600);
  const before = h.engine.clock;
  h.engine.mood("happy");
  assert.equal(h.calls.filter((c) => c[1] === "happy").length, 2);
  assert.equal(h.engine.k, (first + 1) % 3);
  assert.equal(h.engine.side, [1, -1, 1][h.engine.k]);
  assert.equal(h.engine.start, before, "the mood starts over");
  h.engine.mood("idle");
  h.engine.mood("idle");
  assert.equal(h.calls.filter((c) => c[1] === "idle").length, 2, "idle is never dropped");
});

test("sleep and wake turn friendly moods into wake", () => {
  const rows = [
    { from: "sleep", send: "happy", page: "wake" },
    { from: "sleep", send: "love", page: "wake" },
    { from: "sleep", send: "content", page: "wake" },
    { from: "sleep", send: "curious", page: "wake" },
    { from: "sleep", send: "thinking", page: "thinking" },
    { from: "wake", send: "happy", page: "wake" },
    { from: "idle", send: "happy", page: "happy" },
  ];
  for (const row of rows) {
    const h = rig();
    h.engine.mood(row.from);
    h.run(700);
    h.engine.mood(row.send);
    assert.deepEqual(h.calls.at(-1), ["mood", row.page], `${row.send} in ${row.from}`);
    assert.equal(h.engine.state, row.page);
  }
});

test("pausing halts the engine and the page's own pause still runs", () => {
  const h = rig();
  h.run(200);
  h.win.pausePet(true);
  assert.deepEqual(h.calls.at(-1), ["pause", true]);
  assert.equal(h.engine.halted, true);
  const frames = h.engine.frames;
  h.run(2000);
  assert.equal(h.engine.frames, frames, "no frames while paused");
  assert.equal(h.pending(), 0);
  h.win.mood("happy");
  assert.equal(h.engine.state, "idle", "no mood while paused");
  h.win.pausePet(false);
  h.run(500);
  assert.ok(h.engine.frames > frames + 10);
});

test("low motion keeps the star centred and upright, changes the face, and stops a second into rest", () => {
  for (const rest of ["idle", "sleep"]) {
    const h = rig({ low: true });
    h.engine.mood("happy");
    let moved = 0;
    h.run(800, (e) => { moved = Math.max(moved, Math.abs(e.pose.x), Math.abs(e.pose.y), Math.abs(e.pose.r), Math.abs(e.pose.s - 1)); });
    assert.equal(moved, 0, "body still");
    assert.ok(h.engine.pose.mouth > 0.5, "the face shows the mood");
    near(h.fps(0, 400) , 8, 2.5, "low motion rate");
    h.engine.mood(rest);
    const started = h.now;
    let lastFrame = 0;
    h.run(3000, (e, t) => { lastFrame = t; });
    assert.ok(lastFrame - started > 950 && lastFrame - started < 1300, `${rest}: last frame ${lastFrame - started} ms in`);
    assert.equal(h.pending(), 0, `${rest}: nothing waits`);
    h.engine.schedule();
    h.run(200);
    assert.equal(h.pending(), 0, "a schedule draws once and stops again");
  }
});

test("the slow setting runs the clock and the moods at 0.83 speed", () => {
  const apex = (slow) => {
    const h = rig({ slow });
    h.engine.mood("happy");
    const from = h.engine.clock, t0 = h.now;
    let best = { y: Infinity };
    h.run(1200, (e, t) => { if (e.target.y < best.y) best = { y: e.target.y, at: t - t0 }; });
    return { apex: best.at, clock: (h.engine.clock - from) / 1.2 };
  };
  const normal = apex(false), slow = apex(true);
  near(slow.clock, 0.83, 0.02, "clock per second");
  near(normal.clock, 1, 0.02, "clock per second");
  near(slow.apex / normal.apex, 1 / 0.83, 0.08, "jump apex later");
});

test("at 23:00 the resting mascot sits lower, leans further and keeps its eyes at 0.82", () => {
  const settle = (hour) => {
    const h = rig({ hour, random: () => 0.999 });
    h.engine.nextBlink = Infinity;
    h.engine.nextGlance = Infinity;
    const samples = [];
    h.run(6000, (e) => samples.push({ ...e.pose, u: e.clock }));
    return { night: h.engine.night, samples: samples.slice(-120) };
  };
  const night = settle(23), day = settle(12);
  assert.deepEqual([night.night, day.night], [true, false]);
  const mean = (list, f) => list.reduce((a, p) => a + f(p), 0) / list.length;
  // Breathing and sway are shared; what is left is the night offset.
  near(mean(night.samples, (p) => p.y - 3 * Math.sin(2.35 * p.u + 0.23 * Math.sin(0.72 * p.u))), 3, 0.35, "y");
  near(mean(night.samples, (p) => p.r - 1.7 * Math.sin(1.52 * p.u)), 4, 0.35, "r");
  near(mean(night.samples, (p) => p.open), 0.82, 0.05, "open");
  near(mean(day.samples, (p) => p.open), 1, 0.01, "open by day");
});

test("the habit record greets after half an hour away and never on the first start", () => {
  const hour = 12;
  const at = new Date(2025, 5, 2, hour, 0, 0).getTime();
  const rows = [
    { name: "first start", record: undefined, greet: null, count: 1 },
    { name: "back after 31 minutes", record: { hours: { [hour]: 1 }, last: at - 31 * 60000 }, greet: "happy", count: 2 },
    { name: "third time this hour", record: { hours: { [hour]: 2 }, last: at - 3 * 3600000 }, greet: "excited", count: 3 },
    { name: "back after 10 minutes", record: { hours: { [hour]: 5 }, last: at - 10 * 60000 }, greet: null, count: 5, same: true },
    { name: "count stops at 100", record: { hours: { [hour]: 100 }, last: at - 7200000 }, greet: "excited", count: 100 },
    { name: "damaged record", raw: "{oops", greet: null, count: 1 },
    { name: "lab page", record: { hours: {}, last: at - 7200000 }, address: "irta://localhost/index.html?lab", greet: null, count: 1 },
  ];
  for (const row of rows) {
    const storage = new Map(row.raw ? [["motionHours60", row.raw]] : row.record ? [["motionHours60", JSON.stringify(row.record)]] : []);
    const before = storage.get("motionHours60");
    const h = rig({ hour, storage, address: row.address });
    const greeted = h.calls.filter((c) => c[0] === "mood").map((c) => c[1]);
    assert.deepEqual(greeted, row.greet ? [row.greet] : [], row.name);
    if (row.same) {
      assert.equal(storage.get("motionHours60"), before, row.name);
      continue;
    }
    const saved = JSON.parse(storage.get("motionHours60"));
    assert.equal(saved.hours[hour], row.count, row.name);
    assert.equal(saved.last, at, row.name);
  }
  for (const broken of [() => { throw new Error("denied"); },
    () => ({ getItem: () => { throw new Error("x"); }, setItem: () => { throw new Error("full"); } })]) {
    const h = rig({ storage: broken });
    assert.equal(h.engine.state, "idle");
  }
  const full = rig({ storage: () => ({ getItem: () => JSON.stringify({ hours: {}, last: 1 }), setItem: () => { throw new Error("full"); } }) });
  assert.equal(full.engine.state, "happy", "a full storage still greets");
});

test("frame rates: full speed while active, stepping down at rest, lower still when saving power", () => {
  const rows = [
    { name: "active mood", mood: "happy", windows: [[1000, 3000, 60]] },
    { name: "resting", mood: "idle", windows: [[1000, 11000, 30], [13000, 20000, 18]] },
    { name: "resting, power saving", mood: "idle", saving: true, windows: [[1000, 11000, 15], [13000, 20000, 12]] },
    { name: "active, power saving", mood: "talk", saving: true, windows: [[1000, 3000, 30]] },
    { name: "asleep", mood: "sleep", windows: [[1000, 5000, 12], [13000, 16000, 12]] },
    { name: "low motion, active mood", mood: "talk", low: true, windows: [[1000, 5000, 8]] },
  ];
  for (const row of rows) {
    const h = rig({ low: row.low });
    h.engine.saving = !!row.saving;
    h.engine.mood(row.mood);
    let at = 0;
    for (const [from, to, want] of row.windows) {
      near(h.fps(from - at, to - at), want, want > 30 ? 1.5 : 0.6, `${row.name} ${from}-${to} ms`);
      at = to;
    }
  }
});

test("at rest the page sleeps on a timer and asks for no display refresh at all", () => {
  const h = rig();
  h.run(13000);
  const wakeups = h.state.wakeups, frames = h.engine.frames;
  h.run(5000);
  assert.ok(h.engine.frames - frames > 80, "the resting steps still run");
  assert.equal(h.state.wakeups - wakeups, 0, "display callbacks at rest");
});

test("at rest the page wakes only for the steps that draw, and draws what stepping every frame draws", () => {
  // The mascot's scale on screen (72 px for the 337-unit view box), so small steps draw nothing.
  const watch = (ahead) => {
    const h = rig();
    h.engine.view.measure = function () { this.unit = 72 / 337; };
    if (!ahead) h.engine.lookAhead = () => 1;
    h.engine.schedule();
    h.run(13000);
    const seen = { wakes: 0, drawn: [], frames: h.engine.frames };
    let drawn = h.engine.drawn;
    h.run(5000, (engine, now) => {
      seen.wakes++;
      if (engine.drawn !== drawn) seen.drawn.push([now, { ...engine.pose }]);
      drawn = engine.drawn;
    });
    seen.frames = h.engine.frames - seen.frames;
    return seen;
  };
  const each = watch(false), ahead = watch(true);
  assert.ok(each.drawn.length > 5 && each.wakes > 80, `the resting star draws now and then (${each.drawn.length} of ${each.wakes} steps)`);
  assert.equal(ahead.drawn.length, each.drawn.length, "as many frames drawn");
  ahead.drawn.forEach(([t, pose], i) => {
    near(t, each.drawn[i][0], 0.01, `frame ${i} drawn at the same moment`);
    for (const c of CHANNELS) near(pose[c], each.drawn[i][1][c], 1e-6, `frame ${i}, ${c}`);
  });
  assert.ok(ahead.wakes <= ahead.drawn.length + 6, `${ahead.wakes} wakes for ${ahead.drawn.length} drawn frames`);
  near(ahead.frames, each.frames, 18, "the steps still count");
});

test("the resting pace recovers when the clock jumps back or forward", () => {
  for (const by of [-3600e3, 3600e3, -40]) {
    const h = rig();
    h.run(14000);
    const clock = h.engine.clock;
    h.jump(by);
    near(h.fps(0, 2000), 18, 0.6, `after a jump of ${by} ms`);
    assert.ok(h.engine.clock - clock < 2.2, `the motion does not leap: ${h.engine.clock - clock} s of motion`);
    assert.ok(CHANNELS.every((c) => Number.isFinite(h.engine.pose[c])));
  }
});

test("pointer activity wakes a resting engine at once, then it steps down again", () => {
  const h = rig();
  h.run(14000);
  const frames = h.engine.frames;
  h.engine.poke();
  h.run(VSYNC + 1);
  assert.equal(h.engine.frames, frames + 1, "drawn on the next display frame");
  near(h.fps(0, 700), 60, 2, "active");
  near(h.fps(300, 10000), 30, 0.6, "resting after the pointer left");
  near(h.fps(3000, 6000), 18, 0.6, "12 s after the last activity");
});

test("a window drag throws the star only for an armed gesture with a recent sample", () => {
  const rows = [
    { name: "armed, 40 ms apart", armed: true, prev: { x: 100, y: 100, t: 1000 }, at: [112, 94, 1040, 2], drag: [6, -3] },
    { name: "clamped", armed: true, prev: { x: 0, y: 0, t: 1000 }, at: [300, -300, 1010, 1], drag: [20, -20] },
    { name: "not armed", armed: false, prev: { x: 0, y: 0, t: 1000 }, at: [10, 10, 1010, 1], drag: [0, 0] },
    { name: "sample too old", armed: true, prev: { x: 0, y: 0, t: 1000 }, at: [10, 10, 1130, 1], drag: [0, 0] },
    { name: "no earlier sample", armed: true, prev: null, at: [10, 10, 1010, 1], drag: [0, 0] },
  ];
  for (const row of rows) {
    const h = rig();
    h.page.armed = row.armed;
    h.page.last = row.prev;
    h.win.petMoved(...row.at, 5, 6);
    assert.deepEqual(h.engine.drag, row.drag, row.name);
    assert.deepEqual(h.calls.at(-1), ["moved", ...row.at, 5, 6], `${row.name}: the page sees the sample`);
  }
  const h = rig();
  h.page.armed = true;
  h.page.last = { x: 0, y: 0, t: 1000 };
  h.win.petMoved(20, 0, 1016, 1, 50, 50);
  h.run(1000 / 60 * 30);
  near(h.engine.drag[0], 20 * 0.78 ** 30, 0.5, "impulse decays");
});

test("the outline bends its tips and keeps its centre", () => {
  const d = "M156 -3L160 150h-4V155l2 0Q170 160 156 313C100 200 80 150 -2 155z";
  const segs = parsePath(d);
  assert.deepEqual(segs.map((s) => s.c).join(""), "MLLLLQCZ");
  assert.deepEqual(segs[2].p, [[156, 150]]);
  assert.deepEqual(segs[4].p, [[158, 155]]);
  const moved = parsePath(flexPath(segs, 4));
  const [tip] = moved[0].p;
  near(tip[0], 156 + 4 * 158 / 155, 0.01, "top tip moves sideways");
  near(tip[1], -3, 0.01, "top tip keeps its height");
  const [left] = moved[6].p.slice(-1);
  near(left[1], 155 - 4 * 158 / 155, 0.01, "left tip moves up");
  near(moved[3].p[0][0], 156, 0.01, "centre stays");
  assert.equal(flexPath(segs, 0), "M156.00 -3.00L160.00 150.00L156.00 150.00L156.00 155.00L158.00 155.00Q170.00 160.00 156.00 313.00C100.00 200.00 80.00 150.00 -2.00 155.00Z");
});
