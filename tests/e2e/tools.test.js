// The tools menu in the real host under the window manager: opened with a real click, a switch that
// changes how the windows float, Escape closing the menu but not the panel, and the account memory
// through the real relay and the signed-in chat window.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until } = require("../support/desktop");
const service = require("../service/double");

// Clicks the first element matching `selector` (and holding `text`) with the real pointer.
async function click(desktop, irta, selector, text = "") {
  const spot = await until(() => irta.inspect.eval("quick", `
    const e = [...document.querySelectorAll(${JSON.stringify(selector)})].find((x) => x.textContent.includes(${JSON.stringify(text)}));
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return r.width > 0 ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null;`), { what: `${selector} ${text} shown` });
  const win = await irta.inspect.window("quick");
  await desktop.xdotool("mousemove", "--sync", String(Math.round(win.x + spot.x)), String(Math.round(win.y + spot.y)));
  await desktop.xdotool("click", "1");
}

const floating = async (desktop, irta) => {
  const mascot = await irta.inspect.window("mascot");
  return /_NET_WM_STATE_ABOVE/.test((await desktop.run("xprop", ["-id", String(mascot.xid), "_NET_WM_STATE"])).stdout);
};

test("the tools menu in the host: +, a sub-page, the float switch, Escape", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "quick");
  // the test desktop's openbox holds Alt+Space; the fallback opens the panel
  await desktop.xdotool("key", "alt+shift+space");
  const bar = await until(async () => {
    const q = await irta.inspect.window("quick");
    return q.visible && q.focused && q;
  }, { what: "panel open" });
  assert.ok(await floating(desktop, irta));

  await click(desktop, irta, "#miniMore");
  await until(async () => (await irta.inspect.window("quick")).height > bar.height, { what: "panel made room for the menu" });
  assert.equal(await irta.inspect.eval("quick", "return document.querySelector('#toolbox h2').textContent"), "Инструменты");

  await click(desktop, irta, "#toolbox button", "Настройки виджета");
  await click(desktop, irta, "#toolbox button", "Поверх окон");
  await until(async () => !(await floating(desktop, irta)), { what: "mascot no longer above other windows" });
  assert.equal(await irta.inspect.eval("quick", "return localStorage.getItem('pin11')"), "no");

  await click(desktop, irta, "#toolbox button", "Поверх окон");
  await until(() => floating(desktop, irta), { what: "mascot above other windows again" });

  await desktop.xdotool("key", "Escape");
  const after = await until(async () => {
    const q = await irta.inspect.window("quick");
    return q.height === bar.height && q;
  }, { what: "panel back to its bar" });
  assert.ok(after.visible);
  assert.equal(await irta.inspect.eval("quick", "return menuOn || document.body.classList.contains('popping')"), false);
});

test("memory in the host: the facts come through the chat window, and one is forgotten", async (t) => {
  const cloud = await service.start();
  t.after(() => cloud.stop());
  cloud.account("alice").memory = [{ id: "m1", text: "Люблю чай" }, { id: "m2", text: "Живу в Казани" }];
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await launch(desktop, { env: cloud.env });
  t.after(() => irta.stop());
  await ready(irta, "quick", "main");
  await irta.inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
  await until(() => irta.inspect.eval("main",
    `return location.pathname === "/app.html" && document.readyState === "complete" && !!window.irtaBridge`),
  { what: "chat window signed in", timeout: 30000 });

  await desktop.xdotool("key", "alt+shift+space");
  const bar = await until(async () => {
    const q = await irta.inspect.window("quick");
    return q.visible && q.focused && q;
  }, { what: "panel open" });
  await click(desktop, irta, "#miniMore");
  // clicks land where the entries are only once the panel has made room for the menu
  await until(async () => (await irta.inspect.window("quick")).height > bar.height, { what: "panel made room for the menu" });
  // The list, or the note that replaced "Загружаю память…"; a bridge time-out on a starved machine
  // is what a user would meet too, and they would open the page again.
  const listed = async () => {
    await click(desktop, irta, "#toolbox button", "Память Ирты");
    return until(() => irta.inspect.eval("quick", `
      const title = document.querySelector("#toolbox h2").textContent;
      const note = document.querySelector("#toolbox .note")?.textContent || "";
      return title.includes("·") || (note && note !== "Загружаю память…") ? { title, note } : null;`),
    { what: "facts listed or a note", timeout: 30000 });
  };
  let shown = await listed();
  if (shown.note.startsWith("Открой основной чат")) {
    await click(desktop, irta, "#toolbox button", "Назад");
    shown = await listed();
  }
  assert.deepEqual(shown, { title: "Память Ирты · 2", note: "" });

  await click(desktop, irta, "#toolbox .fact button", "Забыть");
  await click(desktop, irta, "#prompt14 .confirm");
  await until(() => irta.inspect.eval("quick", "return document.querySelector('#toolbox h2').textContent === 'Память Ирты · 1'"),
    { what: "list redrawn", timeout: 30000 });
  assert.deepEqual(cloud.account("alice").memory.map((m) => m.text), ["Живу в Казани"]);
  assert.equal(cloud.calls("memory").filter((r) => r.json.action === "remove")[0].account, "alice");
});
