// The profit report in the real chat window: a Windows-1251 file chosen through WebKitGTK's own GTK
// chooser becomes "Твой отчёт", and "CSV" writes the export into Downloads through the host, the
// second time under the next free name. Until the shell's route table and the client's file saving
// are in the page, tools/sales.js stands in for `addScreen` and `saveDownload` there (the host, the
// chooser and `save_parcel` are the real ones).
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch, ready } = require("./tools/pages");
const { openSales } = require("./tools/sales");
const { startDesktop, until } = require("../support/desktop");
const { enter } = require("../support/chooser");

// Windows-1251 for ASCII and Russian letters, as Excel in Russian saves a CSV.
const cp1251 = (text) => Buffer.from([...text].map((c) => {
  const u = c.codePointAt(0);
  return u < 0x80 ? u : u === 0x401 ? 0xa8 : u === 0x451 ? 0xb8 : u - 0x410 + 0xc0;
}));

test("the profit report in the chat window: the GTK chooser, then the export into Downloads", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const downloads = path.join(desktop.home, "Downloads");
  fs.mkdirSync(downloads);
  // an ASCII name: xdotool types other letters by remapping a key, which races under load
  const file = path.join(desktop.home, "sales.csv");
  fs.writeFileSync(file, cp1251("Товар;Выручка;Себестоимость;Комиссия;Логистика;Реклама\r\n" +
    "Ёлочная гирлянда;12 000,50;9 000;1 800;900;600\r\nКошелёк;25000;11000;3750;1500;2100\r\n;;;;;\r\n"));

  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "main");
  const { inspect } = irta;
  const main = (script) => inspect.eval("main", script);
  await openSales(irta);
  const title = () => main("return document.querySelector('.sales38 .s-report h2')?.textContent || ''");
  assert.equal(await title(), "Тестовый отчёт");

  // A real click on "Загрузить CSV": the page may open a chooser only for the user's own gesture.
  const win = await inspect.window("main");
  const box = await main(`const r = document.querySelector(".sales38 .s-load").getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2, innerWidth, innerHeight]`);
  const { stdout } = await desktop.xdotool("getwindowgeometry", "--shell", String(win.xid));
  const size = Object.fromEntries(stdout.trim().split("\n").map((l) => l.split("=")));
  // the web view fills the window below anything the window puts above it
  const x = Math.round(box[0]) + (Number(size.WIDTH) - box[2]);
  const y = Math.round(box[1]) + (Number(size.HEIGHT) - box[3]);
  await desktop.xdotool("mousemove", "--window", String(win.xid), "--sync", String(x), String(y));
  await desktop.xdotool("click", "1");

  let chooser;
  await until(async () => {
    const r = await desktop.run("xdotool", ["search", "--name", "^(Select File|Open File|Выбор файла|Открыть файл)$"], { allowFail: true });
    chooser = r.stdout.trim().split("\n")[0];
    return chooser;
  }, { what: "the GTK file chooser" });
  const name = (await desktop.xdotool("getwindowname", chooser)).stdout.trim();
  await desktop.xdotool("windowactivate", "--sync", chooser);
  await desktop.xdotool("key", "ctrl+l");
  await enter(desktop, file, name);
  // Return may only take the entry's completion; "_Open" (Alt+O) answers the dialog itself and
  // does nothing once it is gone
  await until(async () => {
    const open = await desktop.run("xdotool", ["search", "--name", `^${name}$`], { allowFail: true });
    if (!open.stdout.trim()) return true;
    await desktop.xdotool("key", "alt+o");
    return false;
  }, { what: "the chooser answered", every: 1000 });
  await until(async () => (await title()) === "Твой отчёт", { what: "the user's report" });

  const shown = await main(`return {
    rows: [...document.querySelectorAll(".sales38 tbody tr")].map((tr) => [...tr.cells].map((c) => c.textContent)),
    verdict: document.querySelector(".sales38 .s-verdict").textContent }`);
  assert.deepEqual(shown.rows, [["Ёлочная гирлянда", "12\u00a0000,50\u00a0₽", "−299,50\u00a0₽убыток"],
    ["Кошелёк", "25\u00a0000\u00a0₽", "6\u00a0650\u00a0₽"]]);
  assert.equal(shown.verdict, "Убыточных строк: 1. Начни с «Ёлочная гирлянда». До безубыточности не хватает 299,50 ₽.");
  await desktop.screenshot(path.join(desktop.dir, "sales.png"));

  const status = () => main("return document.querySelector('.sales38 .s-status').textContent");
  const expected = "\ufeffТовар;Выручка;Прибыль\r\n\"Ёлочная гирлянда\";12000,50;-299,50\r\n\"Кошелёк\";25000;6650\r\n";
  for (const saved of ["irta-profit.csv", "irta-profit (2).csv"]) {
    await main("document.querySelector('.sales38 .s-status').textContent = ''; document.querySelector('.sales38 .s-export').click(); return 1");
    await until(async () => (await status()) === "Сохранено в «Загрузки».", { what: `${saved} saved` });
    assert.equal(fs.readFileSync(path.join(downloads, saved), "utf8"), expected);
  }
  assert.deepEqual(fs.readdirSync(downloads).sort(), ["irta-profit (2).csv", "irta-profit.csv"]);
});
