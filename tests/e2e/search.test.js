// Search and edit through the real bridge: locate in the user's folders, then append to a result.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta } = require("../support/desktop");

async function call(irta, name, args) {
  return irta.inspect.eval("quick", `
    try { return { ok: await irtaBridge.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }
    catch (e) { return { error: e && e.message !== undefined ? e.message : String(e) }; }`);
}

test("locate finds files in the user folders and operate edits only what it found", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const home = desktop.home;
  const put = (rel, text) => {
    fs.mkdirSync(path.dirname(path.join(home, rel)), { recursive: true });
    fs.writeFileSync(path.join(home, rel), text);
    return path.join(home, rel);
  };
  const report = put("Documents/Отчёт 2024.txt", "купить хлеб\r\n");
  const notes = put("Desktop/отчет.md", "");
  const hidden = put("Desktop/.old/отчет.txt", "");
  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  await irta.loaded("quick");

  assert.deepEqual(await call(irta, "locate", { query: "Отчет", apps: false }), { ok: [notes, report] });
  const edit = await call(irta, "operate", { path: report, op: "append", old: "", new: "молоко" });
  const backup = edit.ok && edit.ok.split("\n")[1];
  assert.equal(edit.ok, "Изменения сохранены. Резервная копия рядом с файлом\n" + backup);
  assert.equal(fs.readFileSync(report, "utf8"), "купить хлеб\r\nмолоко");
  assert.equal(fs.readFileSync(backup, "utf8"), "купить хлеб\r\n");
  assert.deepEqual(await call(irta, "operate", { path: hidden, op: "append", old: "", new: "x" }), { error: "Повтори поиск" });

  assert.deepEqual(await call(irta, "control_ui", { op: "site", value: "http://example.com", target: "" }),
    { error: "Нужен адрес сайта" });
  assert.deepEqual(await call(irta, "launch_known", { id: "Calc" }), { error: "Нет такого приложения" });
});
