// The motion stepper without a page: a mood's poses over time, the face's rhythm, the resting pace
// and the habits of the day, each from the pure functions alone.
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");

// The storage keys come from the pages' table, as in the mascot page, which loads it first.
globalThis.window ??= globalThis;
require(path.join(__dirname, "../../desktop/keys.js"));
const { motionState, enterMood, stepMotion, habitsAt, frameRate, HABIT } = require(path.join(__dirname, "../../desktop/motion60.js"));

const DT = 1 / 60;
const steady = (v) => () => v;

// The states of a mood entered from rest, one per display frame for `seconds`.
function run(mood, seconds, random = steady(0.5), options = {}) {
  let s = enterMood(motionState(), mood, random);
  const states = [s];
  for (let i = 0; i < Math.round(seconds * 60); i++) states.push((s = stepMotion(s, DT, { random, ...options })));
  return states;
}
const at = (states, t) => states[Math.round(t * 60)].spring.pose;

test("a mood's poses: excited crouches, leaps, turns once round and lands; sleep closes the eyes and sinks", () => {
  // random 0.5 picks the second variant, which turns to the left
  const excited = run("excited", 2), sleep = run("sleep", 2), idle = run("idle", 2);
  const rows = [
    [excited, 0.2, (p) => p.y > 4 && p.s < 0.9, "crouched before the leap"],
    [excited, 0.5, (p) => p.y < -30, "high in the air"],
    [excited, 0.6, (p) => p.r < -150 && p.r > -300, "turning"],
    [excited, 1.0, (p) => Math.abs(p.r + 360) < 1, "one whole turn"],
    [excited, 1.5, (p) => Math.abs(p.y) < 1 && Math.abs(p.s - 1) < 0.01, "landed"],
    [sleep, 0.2, (p) => p.open > 0.5, "the eyes still open"],
    [sleep, 1.0, (p) => p.open < 0.05 && p.y > 10 && p.r < -10, "asleep, lower, leaning"],
    [idle, 1.0, (p) => Math.abs(p.open - 1) < 0.01 && Math.abs(p.y) < 4 && Math.abs(p.r) < 3, "awake and near the centre"],
  ];
  for (const [states, t, check, what] of rows) assert.ok(check(at(states, t)), `${states[0].state} at ${t} s: ${what} (${JSON.stringify(at(states, t))})`);
  assert.deepEqual([excited[0].k, excited[0].side], [1, -1]);
});

test("the face's rhythm: blinks every 2.2 to 6.3 s, some of them twice, and the slow look keeps them slower", () => {
  // The seconds (of real time, one frame each 60th) at which the eyes start to close.
  const blinks = (random, options) => {
    const states = run("idle", 10, random, options);
    const times = [];
    states.forEach((s, i) => { if (i && s.blink !== states[i - 1].blink) times.push(Math.round(i * DT * 100) / 100); });
    return times;
  };
  const cases = [
    // below 0.19 every blink comes twice, 0.22 s apart (on the next frame), the next 2.2 + 4.1 × 0.1 s later
    [steady(0.1), {}, [1.62, 1.85, 4.23, 4.47, 6.85, 7.08, 9.47, 9.7]],
    [steady(0.5), {}, [1.62, 5.88]],
    // the slow look: the same blinks on a clock running at 0.83
    [steady(0.5), { slow: true }, [1.93, 7.07]],
  ];
  for (const [random, options, want] of cases) assert.deepEqual(blinks(random, options), want, JSON.stringify(options));
  // a blink shuts the eyes for a moment and they open again
  const states = run("idle", 2, steady(0.5));
  assert.ok(at(states, 1.7).open < 0.5 && at(states, 1.9).open > 0.9);
});

test("a step reads only its arguments and leaves the state it was given as it was", () => {
  const before = run("happy", 0.5).at(-1);
  const copy = structuredClone(before);
  const a = stepMotion(before, DT, { random: steady(0.3) });
  const b = stepMotion(before, DT, { random: steady(0.3) });
  assert.deepEqual(before, copy);
  assert.deepEqual(a, b);
  assert.notEqual(a.spring.pose, before.spring.pose);
  assert.ok(a.clock > before.clock);
});

test("the resting pace: full speed while anything moves, stepping down the longer the star rests", () => {
  const rows = [
    // situation, frames per second (0: every display frame)
    [{ mood: "happy", active: false, restFor: 60000 }, 0],
    [{ mood: "idle", active: true, restFor: 60000 }, 0],
    [{ mood: "idle", active: false, restFor: 5000 }, 30],
    [{ mood: "idle", active: false, restFor: 12001 }, 18],
    [{ mood: "idle", active: false, restFor: 5000, saving: true }, 15],
    [{ mood: "idle", active: false, restFor: 12001, saving: true }, 12],
    [{ mood: "happy", active: false, restFor: 0, saving: true }, 30],
    [{ mood: "sleep", active: true, restFor: 0 }, 12],
    [{ mood: "happy", active: true, restFor: 0, low: true }, 8],
  ];
  for (const [situation, rate] of rows) assert.equal(frameRate({ low: false, saving: false, ...situation }), rate, JSON.stringify(situation));
});

test("the day's habits: night hours, one count per half hour, and a greeting for a return", () => {
  const ms = Date.UTC(2026, 4, 12, 9, 30);
  const record = (hours, last) => JSON.stringify({ hours, last });
  const rows = [
    // what was stored, the hour, the mood, want: { night, stored hours (null: left alone), greet }
    ["first start ever", null, 9, "idle", { night: false, hours: { 9: 1 }, greet: null }],
    ["back after 31 min", record({ 9: 1 }, ms - 31 * 60000), 9, "idle", { night: false, hours: { 9: 2 }, greet: "happy" }],
    ["the third time at this hour", record({ 9: 2, 10: 4 }, ms - 3600000), 9, "idle", { night: false, hours: { 9: 3, 10: 4 }, greet: "excited" }],
    ["back after 29 min", record({ 9: 5 }, ms - 29 * 60000), 9, "idle", { night: false, hours: null, greet: null }],
    ["busy with another mood", record({ 9: 1 }, ms - 3600000), 9, "thinking", { night: false, hours: { 9: 2 }, greet: null }],
    ["the count stops at 100", record({ 9: 100 }, ms - 3600000), 9, "idle", { night: false, hours: { 9: 100 }, greet: "excited" }],
    ["a damaged record starts again", "{not json", 9, "idle", { night: false, hours: { 9: 1 }, greet: null }],
    ["odd counts are not counts", record({ 9: -4 }, ms - 3600000), 9, "idle", { night: false, hours: { 9: 1 }, greet: "happy" }],
    ["22:00 is night", null, 22, "idle", { night: true, hours: { 22: 1 }, greet: null }],
    ["5:00 is night", null, 5, "idle", { night: true, hours: { 5: 1 }, greet: null }],
    ["6:00 is day", null, 6, "idle", { night: false, hours: { 6: 1 }, greet: null }],
  ];
  for (const [what, text, hour, mood, want] of rows) {
    const got = habitsAt({ ms, hour, text, mood });
    assert.deepEqual({ night: got.night, hours: got.record && got.record.hours, greet: got.greet },
      want, what);
    if (got.record) assert.equal(got.record.last, ms, what);
  }
  // the lab page never greets
  assert.equal(habitsAt({ ms, hour: 9, text: record({ 9: 4 }, ms - 3600000), mood: "idle", lab: true }).greet, null);
  assert.equal(HABIT.key, "motionHours60");
});
