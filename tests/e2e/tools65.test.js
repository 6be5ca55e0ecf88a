// The local tools in the real chat window under the window manager: the whole case table through
// `run` and `local65` in WebKitGTK, character for character; then a tool chosen in the composer
// with real keys, its answer, "Проверь формат" for an input it refuses, and a local answer.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until } = require("../support/desktop");
const { TZ, answersScript, sameAnswers } = require("../support/tools65");

const local = "irta://localhost/client/app.html";

test("the local tools in the chat window", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await launch(desktop, { env: { TZ } });
  t.after(() => irta.stop());
  const { inspect } = irta;
  await ready(irta, "quick", "main");
  const page = (script) => inspect.eval("main", script);

  // A workspace with five tools enabled, as the store leaves it.
  await inspect.eval("quick", `localStorage.clear();
    localStorage.setItem("irta1:device18", JSON.stringify({ chats: [], on: [0, 6, 14, 17, 27] })); return 1`);
  await inspect.navigate("main", local + "?tools");
  await until(() => page(`return location.search === "?tools" && !!document.querySelector("#app:not([hidden]) #input15 ")
    && !document.getElementById("toolSlot15").hidden`), { what: "chat drawn with its tools", timeout: 60000 });
  await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible && (await inspect.window("main")).focused, { what: "chat shown" });

  await t.test("every example, refused input and edge, and every local answer, as the table writes them", async () => {
    sameAnswers(assert, await page(`return ${answersScript()}`));
  });

  const field = () => page("return document.getElementById('input15').value");
  const rows = () => page("return [...document.querySelectorAll('.row15')].map((r) => r.innerText)");
  // A real click at the centre of an element, where the window manager put the page under its frame.
  async function click(selector) {
    const [x, y] = await page(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2]`);
    const { stdout } = await desktop.run("xwininfo", ["-id", String((await inspect.window("main")).xid)]);
    const at = (axis) => Number(new RegExp(`Absolute upper-left ${axis}:\\s+(-?\\d+)`).exec(stdout)[1]);
    await desktop.xdotool("mousemove", "--sync", String(Math.round(at("X") + x)), String(Math.round(at("Y") + y)));
    await desktop.xdotool("click", "1");
  }
  // Digits and spaces only: a Cyrillic letter makes xdotool remap a key, and one may be lost under load.
  async function typeInField(text) {
    await click("#input15");
    await until(() => page("return document.activeElement?.id === 'input15'"), { what: "the field focused" });
    await until(async () => {
      if ((await field()) === text) return true;
      await page("const i = document.getElementById('input15'); i.value = ''; i.dispatchEvent(new Event('input')); return 1");
      await desktop.xdotool("type", "--delay", "15", text);
      return false;
    }, { what: `${text} typed`, every: 300 });
  }

  async function choose(key, times) {
    await click("#input15");
    await until(() => page("return document.activeElement?.id === 'input15'"), { what: "the field focused" });
    await desktop.xdotool("key", "shift+Tab");
    await until(() => page("return document.activeElement?.classList.contains('tool-select65')"), { what: "the selector focused" });
    for (let i = 0; i < times; i++) await desktop.xdotool("key", key);
  }

  await t.test("a tool chosen with the keyboard: its hint in the field, its answer labelled with its name", async () => {
    // from the field back to the selector, and down to "Безубыточность", the fifth tool
    await choose("Down", 5);
    await until(() => page("return document.querySelector('.tool-select65').value === '27'"), { what: "Безубыточность chosen" });
    assert.equal(await page("return document.getElementById('input15').placeholder"), "Постоянные расходы, цена и себестоимость: 90000 1500 900");

    await typeInField("90000 900 900");
    await desktop.xdotool("key", "Return");
    const check = await until(() => page("const d = document.querySelector('dialog[open]'); return d && d.innerText"), { what: "Проверь формат" });
    assert.match(check, /Проверь формат/);
    assert.match(check, /Постоянные расходы, цена и себестоимость: 90000 1500 900/);
    assert.deepEqual(await rows(), [], "nothing posted");
    await click("dialog[open] .primary15");
    await until(() => page("return !document.querySelector('dialog[open]')"), { what: "the check closed" });
    assert.equal(await field(), "90000 900 900", "the input stays to be mended");

    await typeInField("90000 1500 900");
    await desktop.xdotool("key", "Return");
    await until(async () => (await rows()).length === 1, { what: "the answer row" });
    assert.match((await rows())[0], /⚡ Безубыточность[\s\S]*Безубыточность: 150,00 шт\./);
    assert.equal(await field(), "");
  });

  await t.test("without a tool, arithmetic is answered on the device", async () => {
    await choose("Up", 5);
    await until(() => page("return document.querySelector('.tool-select65').value === '-1'"), { what: "Без навыка chosen" });
    await typeInField("1 / 0");
    await desktop.xdotool("key", "Return");
    await until(async () => (await rows()).length === 2, { what: "the local answer" });
    assert.match((await rows())[1], /Ирта · без модели[\s\S]*Делить на ноль нельзя\./);
  });
});
