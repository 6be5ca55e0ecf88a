// The check of a screen-step answer, without a DOM: what passes, and which text stops the task.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pageContext } = require("../support/pagescope");

const desktop = path.join(__dirname, "../../desktop");

function load() {
  const scope = pageContext();
  vm.runInContext(fs.readFileSync(path.join(desktop, "screen.js"), "utf8"), scope, { filename: "screen.js" });
  return (expr) => vm.runInContext(expr, scope);
}
const plain = (v) => JSON.parse(JSON.stringify(v));

const unclear = "Не удалось определить следующий шаг.";
const manual = "Шаг требует ручной проверки.";
const j = (v) => JSON.stringify(v);

test("step14 accepts each action in its shape, fenced or bare", () => {
  const page = load();
  const cases = [
    [j({ action: "click", reason: "Кнопка", risk: "normal", x: 0.25, y: 0.75 }), { action: "click", reason: "Кнопка", x: 0.25, y: 0.75 }],
    ["```json\n" + j({ action: "scroll", reason: " Ниже ", risk: "normal", direction: "down" }) + "\n```", { action: "scroll", reason: "Ниже", direction: "down" }],
    ["```" + j({ action: "type", reason: "Поле", risk: "normal", text: "Привет, мир 😀" }) + "```", { action: "type", reason: "Поле", text: "Привет, мир 😀" }],
    [j({ action: "wait", reason: "Грузится", risk: "normal" }), { action: "wait", reason: "Грузится" }],
    // done and stop need no risk and carry nothing else
    [j({ action: "done", reason: "Готово", risk: "high", x: 5 }), { action: "done", reason: "Готово" }],
    [j({ action: "stop", reason: "Нужен пароль" }), { action: "stop", reason: "Нужен пароль" }],
    [j({ action: "type", reason: "r".repeat(400), risk: "normal", text: "я".repeat(240) }), { action: "type", reason: "r".repeat(400), text: "я".repeat(240) }],
  ];
  for (const [answer, expected] of cases) assert.deepEqual(plain(page(`step14(${j(answer)})`)), expected, answer);
});

test("step14 stops on anything else, with the text for what is wrong", () => {
  const page = load();
  const ok = { reason: "Шаг", risk: "normal" };
  const cases = [
    ["not json", unclear],
    ["", unclear],
    [j([{ action: "done", reason: "x" }]), unclear],
    [j(null), unclear],
    [j({ action: "drag", reason: "x", risk: "normal" }), unclear],
    [j({ action: "done" }), unclear],
    [j({ action: "done", reason: "   " }), unclear],
    [j({ action: "done", reason: 7 }), unclear],
    [j({ action: "stop", reason: "r".repeat(401) }), unclear],
    [j({ action: "click", reason: "r".repeat(10000), risk: "normal", x: 0.5, y: 0.5 }), unclear],
    [j({ action: "click", reason: "Кнопка", risk: "high", x: 0.5, y: 0.5 }), manual],
    [j({ action: "wait", reason: "Жду" }), manual],
    [j({ action: "click", ...ok, x: 0, y: 0.5 }), manual],
    [j({ action: "click", ...ok, x: 0.5, y: 1 }), manual],
    [j({ action: "click", ...ok, x: -0.1, y: 0.5 }), manual],
    [j({ action: "click", ...ok, x: "0.5", y: 0.5 }), manual],
    [j({ action: "click", ...ok, x: 0.5 }), manual],
    [j({ action: "click", ...ok, x: 1200, y: 300 }), manual],
    [j({ action: "scroll", ...ok, direction: "left" }), manual],
    [j({ action: "scroll", ...ok }), manual],
    [j({ action: "type", ...ok, text: "" }), manual],
    [j({ action: "type", ...ok, text: "я".repeat(241) }), manual],
    [j({ action: "type", ...ok, text: "строка\nвторая" }), manual],
    [j({ action: "type", ...ok, text: "таб\t" }), manual],
    [j({ action: "type", ...ok, text: "del\u007f" }), manual],
    [j({ action: "type", ...ok, text: "c1\u0085" }), manual],
    [j({ action: "type", ...ok, text: 42 }), manual],
  ];
  for (const [answer, text] of cases) {
    assert.throws(() => page(`step14(${j(answer)})`), (e) => e.message === text, answer.slice(0, 80));
  }
  // Only a text answer is read: an object is not taken for a step.
  assert.throws(() => page(`step14({ action: "done", reason: "x" })`), (e) => e.message === unclear);
});

test("differs14 forgives a small change away from the target and stops on a real one", () => {
  const page = load();
  // A 256 × 160 grid; `patch` paints a w × h block at (x, y) in the second capture.
  page(`
    var W = 256, H = 160;
    function grid(patches = [], shift = 0) {
      const d = new Uint8ClampedArray(W * H * 4).fill(200);
      for (let i = 0; i < d.length; i++) d[i] = Math.min(255, d[i] + shift);
      for (const [x0, y0, w, h] of patches)
        for (let y = y0; y < y0 + h; y++) for (let x = x0; x < x0 + w; x++) d[(y * W + x) * 4] = 20;
      return d;
    }`);
  const cases = [
    // second capture, point, differs
    ["grid([], 30)", null, false],                   // noise under the level everywhere
    ["grid([[240, 150, 8, 3]])", null, false],       // a panel clock
    ["grid([[100, 60, 1, 8]])", "{x: 0.4, y: 0.4}", false],  // a caret beside the target
    ["grid([[0, 0, 40, 40]])", null, true],          // a window raised in a corner
    ["grid([[98, 60, 6, 6]])", "{x: 0.4, y: 0.4}", true],    // a menu opened over the target
    ["grid([[10, 10, 6, 6]])", "{x: 0.4, y: 0.4}", false],   // the same far from it
    ["grid([[98, 60, 6, 6]])", null, false],         // no target: only the share counts
    ["grid().subarray(4)", null, true],              // not the same grid
  ];
  for (const [second, point, expected] of cases) {
    assert.equal(page(`differs14(grid(), ${second}, W, H, ${point})`), expected, second);
  }
});
