// The files screen in the real chat window: a presentation asked for in the composer, then
// documents from text in every format, saved into Downloads through the host (each library
// loaded under the page's real policy, LibreOffice opens the results), WebP from the engine or its
// refusal, a ZIP from the worker, and two PDFs chosen in WebKitGTK's own GTK chooser merged in
// their order.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until, pageLoad } = require("../support/desktop");
const { enter } = require("../support/chooser");
const { pdfOf } = require("../support/files68");

test("the files screen in the chat window: a presentation from the composer and every format into Downloads, then two PDFs from the GTK chooser merged", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const downloads = path.join(desktop.home, "Downloads");
  fs.mkdirSync(downloads);
  const folder = path.join(desktop.home, "pdfs");
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, "a.pdf"), pdfOf(2, "FIRST"));
  fs.writeFileSync(path.join(folder, "b.pdf"), pdfOf(1, "SECOND"));

  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "main");
  const { inspect } = irta;
  const main = (script) => inspect.eval("main", script);
  await inspect.ask({ op: "show", label: "main" });
  await until(async () => (await inspect.window("main")).visible, { what: "chat window shown" });
  await inspect.navigate("main", "irta://localhost/client/app.html#chat");
  await until(() => main("return !!document.querySelector('#input15') && typeof exportAnswer68 === 'function'").catch(() => false),
    { what: "the chat composer", timeout: pageLoad });

  const status = () => main("return document.querySelector('.status68').textContent");
  const saved = () => fs.readdirSync(downloads).sort();
  // the chat command, sent from the composer with Enter: the screen opens with its text as PowerPoint
  await main(`const input = document.querySelector('#input15');
    input.value = ${JSON.stringify("сделай презентацию: Ирта\nкомпаньон на рабочем столе\n\nПлан\nпервый шаг\nвторой шаг")};
    input.dispatchEvent(new Event('input'));
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true })); return 1`);
  await until(() => main("return !!document.querySelector('.files68')").catch(() => false), { what: "the files screen", timeout: pageLoad });
  assert.equal(await main("return document.querySelector('.formats68 [aria-checked=\"true\"]').dataset.format"), "pptx");
  assert.equal(await main("return document.querySelector('.text68').value"), "Ирта\nкомпаньон на рабочем столе\n\nПлан\nпервый шаг\nвторой шаг");
  await main("document.querySelector('.primary68').click(); return 1");
  await until(async () => !["", "Подготовка…"].includes(await status()), { what: "the presentation made", timeout: 60000 });
  assert.equal(await status(), "Сохранено в «Загрузки».");
  assert.match(saved().join(), /^Irta-\d+\.pptx$/);
  const texts = {
    docx: "Отчёт\n# Итоги\nтекст",
    xlsx: "Имя;Сумма\nАнна;15",
    pdf: "Страница из текста",
  };
  for (const [format, text] of Object.entries(texts)) {
    const before = saved().length;
    await main(`document.querySelector('.formats68 [data-format="${format}"]').click();
      const field = document.querySelector('.text68'); field.value = ${JSON.stringify(text)};
      document.querySelector('.status68').textContent = ''; document.querySelector('.primary68').click(); return 1`);
    await until(async () => !["", "Подготовка…"].includes(await status()), { what: `${format} made`, timeout: 60000 });
    assert.equal(await status(), "Сохранено в «Загрузки».", format);
    assert.equal(saved().length, before + 1);
    assert.match(saved().find((n) => n.endsWith("." + format)), /^Irta-\d+\./);
  }
  // LibreOffice opens the three office files
  const office = saved().filter((n) => /\.(docx|xlsx|pptx)$/.test(n)).map((n) => path.join(downloads, n));
  const out = path.join(desktop.dir, "lo");
  execFileSync("soffice", [`-env:UserInstallation=file://${desktop.dir}/lo-profile`, "--headless", "--convert-to", "pdf", "--outdir", out, ...office],
    { timeout: 180000, stdio: "ignore" });
  for (const f of office) assert.ok(fs.existsSync(path.join(out, path.basename(f).replace(/\.\w+$/, ".pdf"))), path.basename(f));

  // WebP as this engine makes it, or the refusal; and ZIP through the same page
  // the ZIP packed in a worker started from the page's own scheme: the page never loads fflate
  const webp = await main(`const c = document.createElement('canvas'); c.width = 40; c.height = 30;
    c.getContext('2d').fillRect(0, 0, 20, 30);
    const png = await new Promise((r) => c.toBlob(r, 'image/png'));
    const file = new File([png], 'a.png', { type: 'image/png' });
    const made = await process68('webp', { files: [file] }).then((b) => String.fromCharCode(...b.subarray(8, 12)), (e) => e.message);
    const zip = await process68('zip', { files: [file] }).then((b) => b[0] === 0x50 && b[1] === 0x4b, (e) => e.message);
    return [made, zip, typeof fflate]`);
  assert.ok(["WEBP", "Этот формат недоступен"].includes(webp[0]), webp[0]);
  assert.deepEqual(webp.slice(1), [true, "undefined"]);

  // a real click on "Выбрать файлы": a chooser opens only for the user's own gesture
  const win = await inspect.window("main");
  const box = await main(`const r = document.querySelector(".files68 .pick68 .ghost68").getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2, innerWidth, innerHeight]`);
  const { stdout } = await desktop.xdotool("getwindowgeometry", "--shell", String(win.xid));
  const size = Object.fromEntries(stdout.trim().split("\n").map((l) => l.split("=")));
  const x = Math.round(box[0]) + (Number(size.WIDTH) - box[2]);
  const y = Math.round(box[1]) + (Number(size.HEIGHT) - box[3]);
  await desktop.xdotool("mousemove", "--window", String(win.xid), "--sync", String(x), String(y));
  await desktop.xdotool("click", "1");
  let chooser;
  await until(async () => {
    const r = await desktop.run("xdotool", ["search", "--name", "^(Select File|Select Files|Open File|Open Files|Выбор файла|Выбор файлов|Открыть файл|Открыть файлы)$"], { allowFail: true });
    chooser = r.stdout.trim().split("\n")[0];
    return chooser;
  }, { what: "the GTK file chooser" });
  const name = (await desktop.xdotool("getwindowname", chooser)).stdout.trim();
  await desktop.xdotool("windowactivate", "--sync", chooser);
  // into the folder, then both of its files selected in the list
  await desktop.xdotool("key", "ctrl+l");
  await enter(desktop, folder + "/", name);
  // Return in the entry opens the folder and leaves the focus in its file list
  await until(async () => {
    await desktop.xdotool("key", "ctrl+a");
    const open = await desktop.run("xdotool", ["search", "--name", `^${name}$`], { allowFail: true });
    if (!open.stdout.trim()) return true;
    await desktop.xdotool("key", "alt+o");
    return false;
  }, { what: "the chooser answered", every: 1500 });
  await until(async () => (await main("return [...document.querySelectorAll('.list68 .name68')].map((e) => e.textContent).join()")) === "a.pdf,b.pdf",
    { what: "the two PDFs listed" });
  assert.deepEqual(await main("return [...document.querySelectorAll('.formats68 button')].map((b) => b.textContent)"), ["Объединить PDF", "ZIP-архив"]);
  await desktop.screenshot(path.join(desktop.dir, "files68.png"));
  const before = saved();
  await main("document.querySelector('.status68').textContent = ''; document.querySelector('.primary68').click(); return 1");
  await until(async () => !["", "Подготовка…"].includes(await status()), { what: "merged", timeout: 60000 });
  assert.equal(await status(), "Сохранено в «Загрузки».");
  const merged = saved().find((n) => !before.includes(n));
  const pages = execFileSync("pdftotext", [path.join(downloads, merged), "-"]).toString().split("\f").map((s) => s.trim()).filter(Boolean);
  assert.deepEqual(pages, ["FIRST 1", "FIRST 2", "SECOND 1"]);
});
