// The shared folder under a real X display: the GTK folder chooser driven with real keys.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until } = require("../support/desktop");
const { prompt, chooser, choose, enter } = require("../support/chooser");

// Starts a command in the quick panel without holding the inspection channel while it waits.
async function begin(irta, name, args) {
  await irta.inspect.eval("quick", `
    window.__answer = undefined;
    window.irtaBridge.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then(
      (v) => { window.__answer = { ok: v }; },
      (e) => { window.__answer = { error: e && e.message !== undefined ? e.message : String(e) }; });
    return true;`);
}
async function answer(irta) {
  return until(() => irta.inspect.eval("quick", "return window.__answer ?? null"), { what: "answer" });
}
async function call(irta, name, args) {
  await begin(irta, name, args);
  return answer(irta);
}

test("the folder chooser grants a folder, Escape and the root folder leave no grant", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  const shared = path.join(desktop.home, "Общие документы");
  fs.mkdirSync(shared);
  fs.writeFileSync(path.join(shared, "Отчёт.txt"), "квартальный отчёт");
  await until(() => irta.inspect.eval("quick", "return !!window.irtaBridge"), { what: "quick panel page" });

  await begin(irta, "share_folder", { enable: true });
  await chooser(desktop);
  await desktop.screenshot(path.join(desktop.dir, "chooser.png"));
  await desktop.xdotool("key", "ctrl+l");
  // xdotool types Latin text reliably; the folder is reached through an ASCII link to it.
  fs.symlinkSync(shared, path.join(desktop.home, "shared-link"));
  await enter(desktop, path.join(desktop.home, "shared-link"));
  assert.deepEqual(await answer(irta), { ok: "Общие документы" });
  const doc = await call(irta, "shared_document", { query: " отчёт.TXT " });
  assert.equal(doc.ok.name, "Отчёт.txt");
  assert.equal(Buffer.from(doc.ok.data, "base64").toString(), "квартальный отчёт");

  // Escape cancels, and the earlier grant is gone as well.
  await begin(irta, "share_folder", { enable: true });
  await chooser(desktop);
  await desktop.xdotool("key", "Escape");
  assert.deepEqual(await answer(irta), { error: "Папка не выбрана" });
  assert.deepEqual(await call(irta, "shared_document", { query: "отчёт.txt" }), { error: "Папка не подключена" });

  await begin(irta, "share_folder", { enable: true });
  await choose(desktop, "/");
  assert.deepEqual(await answer(irta), { error: "Выбери отдельную папку" });
  assert.deepEqual(await call(irta, "shared_document", { query: "отчёт.txt" }), { error: "Папка не подключена" });

  // No chooser is left open.
  const left = await desktop.run("xdotool", ["search", "--name", prompt], { allowFail: true });
  assert.equal(left.stdout.trim(), "");
});
