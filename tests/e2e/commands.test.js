// The window commands through the real bridge: panel sizes, dropped items, a chat goal, the title signal.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until } = require("../support/desktop");

test("panel, drop, goal and appearance-mode commands act on the real windows", async (t) => {
  // 1280 × 800 with a 1280 × 700 work area: the corner mascot sits at 1122, 542.
  const desktop = await startDesktop({ margins: { bottom: 100 } });
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "mascot", "quick", "main");
  const win = (label) => irta.inspect.window(label);
  const at = (label, check, what) => until(async () => {
    const w = await win(label);
    return check(w) && w;
  }, { what: `${label}: ${what}` });
  await at("mascot", (w) => w.x === 1122 && w.y === 542, "corner");
  await irta.inspect.eval("quick", `
    window.__calls = [];
    for (const hook of ["previewDrop", "offer57", "foldMini"]) window[hook] = (...a) => __calls.push([hook, ...a]);`);

  // The mascot hands a dropped text to the panel, which opens as the bar beside it.
  const dropped = 'строка "с кавычками" \\ и\nпереводом';
  assert.equal(await irta.inspect.eval("mascot", `return irtaBridge.invoke("drop_preview", { data: ${JSON.stringify(dropped)} })`), null);
  await at("quick", (w) => w.visible && w.width === 438 && w.height === 68, "bar open");
  const big = await irta.inspect.eval("mascot", `
    return irtaBridge.invoke("drop_preview", { data: "a".repeat(1500001) }).then(() => "ok", (e) => e)`);
  assert.equal(big, "size");

  // Grown near the bottom, the panel moves up to stay inside the work area.
  await irta.inspect.eval("quick", `await irtaBridge.invoke("widget_action", { action: "grow" })`);
  const grown = await at("quick", (w) => w.height === 410, "grown");
  assert.deepEqual([grown.x, grown.y], [1122 - 438 - 12, 700 - 410]);
  await irta.inspect.eval("quick", `await irtaBridge.invoke("widget_action", { action: "fold" })`);
  await at("quick", (w) => w.height === 68 && w.y === 542 + 52 - 34, "folded back level with the mascot");

  // A goal from the local chat reaches the panel as one string.
  const goal = 'открой "отчёт"\\2024\nи покажи';
  assert.equal(await irta.inspect.eval("main", `return irtaBridge.invoke("local_goal", { goal: ${JSON.stringify(goal)} })`), null);
  const calls = await irta.inspect.eval("quick", "return __calls");
  assert.deepEqual(calls.filter((c) => c[0] !== "foldMini"), [["previewDrop", dropped], ["offer57", goal]]);
  const refused = await irta.inspect.eval("quick", `
    return irtaBridge.invoke("local_goal", { goal: "x" }).then(() => "ok", (e) => e)`);
  assert.equal(refused, "Недоступно");

  // The chat page switches the appearance mode through its title.
  await irta.inspect.eval("main", `irtaAppearance15("standard")`);
  await at("quick", (w) => w.effect === "", "standard look");
  assert.equal(await irta.inspect.eval("quick", "return localStorage.macStyle15 + ' ' + localStorage.interface8"), "color color");
  assert.equal(await irta.inspect.eval("main", "return document.title"), "Ирта AI — Чат");
  await irta.inspect.eval("main", `irtaAppearance15("glass")`);
  const glass = await at("quick", (w) => w.effect === "liquid-glass-regular", "glass look");
  assert.equal(glass.radius, 32);
  assert.equal((await win("main")).radius, 12);
  assert.equal(await irta.inspect.eval("quick", "return localStorage.macStyle15"), "mono");
});

// The page's size signals take effect in the order it sent them, however quickly they follow
// each other, and the panel stays level with the mascot at the size it ends with.
test("size signals in quick succession end at the last one, beside the mascot", async (t) => {
  const desktop = await startDesktop({ margins: { bottom: 100 } });
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "mascot", "quick");
  await until(async () => {
    const m = await irta.inspect.window("mascot");
    return m.x === 1122 && m.y === 542;
  }, { what: "mascot in the corner" });
  await irta.inspect.eval("mascot", `return irtaBridge.invoke("pet_action", { action: "open" })`);
  await until(async () => (await irta.inspect.window("quick")).visible, { what: "panel open" });
  // Where each size ends: the grown panel is kept inside the 700-pixel work area.
  const place = { 410: [1122 - 438 - 12, 700 - 410], 68: [1122 - 438 - 12, 542 + 52 - 34] };
  for (let round = 1; round <= 12; round++) {
    const [first, last] = round % 2 ? ["fold", "grow"] : ["grow", "fold"];
    const height = last === "grow" ? 410 : 68;
    await irta.inspect.eval("quick", `
      const a = irtaBridge.invoke("widget_action", { action: "${first}" });
      const b = irtaBridge.invoke("widget_action", { action: "${last}" });
      await Promise.all([a, b]);`);
    let seen;
    await until(async () => {
      seen = await irta.inspect.window("quick");
      return seen.height === height && seen.x === place[height][0] && seen.y === place[height][1];
    }, { what: `round ${round}: ${first} then ${last}`, timeout: 5000 }).catch((e) => {
      throw new Error(`${e.message}: the panel ended at ${seen.x},${seen.y} ${seen.width}×${seen.height}`);
    });
  }
});
