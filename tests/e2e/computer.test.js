// Computer control from the quick panel in the real host: sentences typed into the panel launch a
// stand-in application, list real files, append after approval, write a workbook cell that a
// spreadsheet reader reads back, convert an image into Downloads and make a desktop folder.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until } = require("../support/desktop");

const python = "/usr/bin/python3";

// A workbook as a spreadsheet program writes it: shared strings, styles, two sheets.
const makeBook = `
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Бюджет"
ws["A1"] = "Статья"; ws["B1"] = "Сумма"; ws["A1"].font = Font(bold=True)
ws["A2"] = "Аренда"; ws["B2"] = "было"; ws["B2"].number_format = "0.00"
ws["C2"] = "=B3*2"
ws["B3"] = 40
other = wb.create_sheet("Заметки")
other["A1"] = "не трогать"
wb.save(sys.argv[1])
`;
const readBook = `
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(json.dumps({"sheets": wb.sheetnames, "A1": ws["A1"].value, "bold": ws["A1"].font.b, "A2": ws["A2"].value,
  "B2": ws["B2"].value, "format": ws["B2"].number_format, "C2": ws["C2"].value, "B3": ws["B3"].value,
  "other": wb.worksheets[1]["A1"].value}, ensure_ascii=False))
`;

test("sentences in the quick panel act on this computer with the approvals the mode asks", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const home = desktop.home;
  const put = (rel, content) => {
    const file = path.join(home, rel);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, content);
    return file;
  };
  const launched = path.join(desktop.dir, "telegram-started");
  put(".local/share/applications/telegram.desktop",
    `[Desktop Entry]\nType=Application\nName=Telegram\nExec=/usr/bin/touch ${launched}\nTerminal=false\n`);
  const reports = [put("Documents/Отчёт.txt", "год"), put("Desktop/Отчёт за май.md", "май")];
  const plan = put("Documents/План.txt", "молоко\n");
  const book = path.join(home, "Documents/Бюджет.xlsx");
  await desktop.run(python, ["-c", makeBook, book]);
  const bookBytes = fs.readFileSync(book);
  fs.mkdirSync(path.join(home, "Downloads"));
  fs.mkdirSync(path.join(home, "Desktop"), { recursive: true });

  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  const page = (script) => irta.inspect.eval("quick", script);
  await until(() => page("return location.pathname === '/quick.html' && document.readyState === 'complete' && typeof localAction === 'function'"),
    { what: "quick page" });

  const say = (text) => page(`field.value = ${JSON.stringify(text)}; byId("miniSend").click(); return true;`);
  const question = () => until(() => page(`const d = byId("prompt14"); return d && d.open && byId("promptText14").textContent`),
    { what: "an approval" });
  const reply = (yes) => page(`byId("prompt14").querySelector(${JSON.stringify(yes ? ".confirm" : ".cancel")}).click(); return true;`);
  const idle = () => until(() => page("return !busy && !byId('prompt14').open"), { what: "the action to end" });
  const shown = () => page("return byId('answer').textContent");
  const status = () => page("return byId('state').textContent");

  // The mode is chosen in the tools menu, as the user does.
  const tap = (selector, text) => page(`const b = [...document.querySelectorAll(${JSON.stringify(selector)})]
    .find((e) => e.textContent.includes(${JSON.stringify(text)})); if (!b) return false; b.click(); return true;`);
  const chooseMode = async (title) => {
    await until(() => tap("#miniMore", ""), { what: "the tools button" });
    await until(() => tap("#toolbox button", "Управление компьютером"), { what: "the computer-control entry" });
    await until(() => tap("#toolbox button", title), { what: title });
  };

  // The panel opens from a click on the star, as the user opens it.
  const star = await irta.inspect.window("mascot");
  await desktop.xdotool("mousemove", String(star.x + 52), String(star.y + 52));
  await desktop.xdotool("click", "1");
  await until(async () => (await irta.inspect.window("quick")).visible, { what: "the quick panel" });

  await t.test("Открой Telegram in the autonomous mode launches the one matching entry without asking", async () => {
    assert.equal(await page("return editMode"), "ask");
    await chooseMode("Автономно");
    assert.match(await question(), /^До выхода из Ирты/);
    await reply(true);
    await until(() => page("return editMode === 'allow'"), { what: "the autonomous mode" });
    await tap("#miniMore", "");  // closing the menu gives the field its focus back
    // Sent with the Enter key in the focused field. The sentence itself is put in directly: typing
    // Cyrillic through remapped keycodes loses letters on a loaded machine.
    await until(() => page("return document.activeElement === field"), { what: "the field focused" });
    await page("field.value = 'Открой Telegram'; return true;");
    await desktop.xdotool("key", "Return");
    await until(() => fs.existsSync(launched), { what: "the stand-in application" });
    await idle();
    assert.equal(await shown(), "Запрос передан системе.");
    assert.equal(await status(), "На устройстве");
  });

  await t.test("Найди файл Отчёт lists the real files with their buttons", async () => {
    await chooseMode("С подтверждением");
    await tap("#miniMore", "");
    await say("Найди файл Отчёт");
    assert.equal(await question(), "Искать файл «Отчёт» на этом компьютере?");
    await reply(true);
    await idle();
    const list = await page(`return [...byId("answer").querySelectorAll(".found12-row")].map((r) => r.textContent)`);
    assert.match(await shown(), /^Выбери файл · 2/);
    assert.deepEqual(list.sort(), reports.map((p) => p + "В папкеОткрыть").sort());
    if (process.env.SHOT) await desktop.screenshot(process.env.SHOT);
  });

  await t.test("Добавь в файл План.txt: refused leaves the file, approved appends through operate", async () => {
    await say("Добавь в файл План.txt: купить билеты");
    assert.equal(await question(), "Искать файл «План.txt» на этом компьютере?");
    await reply(true);
    assert.equal(await question(), `Добавить в конец «купить билеты»?\n${plan}`);
    await reply(false);
    await idle();
    assert.equal(await status(), "Отменено");
    assert.equal(fs.readFileSync(plan, "utf8"), "молоко\n");

    await say("Добавь в файл План.txt: купить билеты");
    await question();
    await reply(true);
    await question();
    await reply(true);
    await idle();
    assert.equal(fs.readFileSync(plan, "utf8"), "молоко\nкупить билеты");
    assert.match(await shown(), /^Изменения сохранены\. Резервная копия рядом с файлом\n.*План\.txt\.\d+\.bak$/);
    assert.equal(await page("return field.value"), "");
  });

  await t.test("a cell written into a real workbook reads back in a spreadsheet reader", async () => {
    await say("запиши в ячейку В2 в файле Бюджет: 1,5");
    assert.equal(await question(), "Искать файл «Бюджет» на этом компьютере?");
    await reply(true);
    assert.equal(await question(), `Записать «1,5» в B2 на первом листе копии?\n${book}`);
    await reply(true);
    await idle();
    const text = await shown();
    assert.match(text, /^Копия сохранена рядом с оригиналом\n/);
    const copy = text.split("\n")[1];
    assert.match(path.basename(copy), /^Бюджет — Ирта \d+\.xlsx$/);
    const read = JSON.parse((await desktop.run(python, ["-c", readBook, copy])).stdout);
    assert.deepEqual(read, { sheets: ["Бюджет", "Заметки"], A1: "Статья", bold: true, A2: "Аренда", B2: 1.5,
      format: "0.00", C2: "=B3*2", B3: 40, other: "не трогать" });
    assert.deepEqual(fs.readFileSync(book), bookBytes, "the source stays as it was");
  });

  await t.test("an attached image is converted into Downloads: white under JPEG, transparency kept in PNG", async () => {
    // A picture with a clear corner, attached as a photo from disk would be.
    const attach = () => page(`
      const c = document.createElement("canvas");
      c.width = 80; c.height = 60;
      const g = c.getContext("2d");
      g.fillStyle = "#d00"; g.fillRect(30, 20, 20, 20);
      const blob = await new Promise((r) => c.toBlob(r, "image/png"));
      const files = new DataTransfer();
      files.items.add(new File([blob], "рисунок.png", { type: "image/png" }));
      byId("pic").files = files.files;
      byId("pic").dispatchEvent(new Event("change"));
      await new Promise((r) => { const w = () => (pic && originalIrta ? r() : setTimeout(w, 20)); w(); });
      return true;`);
    const pixel = async (file, x, y) => (await desktop.run("convert", [file, "-format", `%[fx:int(255*r)],%[fx:int(255*a)]`, "-crop", `1x1+${x}+${y}`, "info:"])).stdout.trim();
    const downloads = path.join(home, "Downloads");
    for (const [sentence, format, corner] of [["Сохрани в JPEG", "jpg", /^25[0-5],255$/], ["как png", "png", /^0,0$/]]) {
      await attach();
      await say(sentence);
      assert.equal(await question(), `Сохранить копию ${format.toUpperCase()} в «Загрузки»?`);
      await reply(true);
      await idle();
      const name = (await shown()).replace("Готово! Загрузки → ", "");
      assert.match(name, new RegExp(`^Irta-\\d+\\.${format}$`));
      const file = path.join(downloads, name);
      assert.match(await pixel(file, 0, 0), corner, `${format} corner`);
      assert.match(await pixel(file, 40, 30), /^2[0-9]{2},255$/, `${format} red kept`);
      assert.equal(await page("return pic"), "", "the snapshot goes after the conversion");
      assert.equal(await status(), "Локально");
    }
  });

  await t.test("a desktop folder is made after approval", async () => {
    await say("Ирта, создай новую папку на рабочем столе с названием «Проекты 2025»");
    assert.equal(await question(), "Создать папку «Проекты 2025» на рабочем столе?");
    await reply(true);
    await idle();
    assert.equal(await shown(), "Создала папку «Проекты 2025» на рабочем столе.");
    assert.ok(fs.statSync(path.join(home, "Desktop", "Проекты 2025")).isDirectory());
  });
});
