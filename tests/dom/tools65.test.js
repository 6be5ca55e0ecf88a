// The chat client's local tools in Chromium: the same table of cases through `run` and `local65`,
// character for character; the composer's selector with its hint, "Проверь формат", text files.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { browserSuite } = require("../support/browser");
const { TZ, answersScript, sameAnswers } = require("../support/tools65");

const fixture = fs.readFileSync(path.join(__dirname, "fixtures", "tools65.html"), "utf8");
const suite = browserSuite({ routes: { "/client/tools65-test.html": { body: fixture } } });

const ON = [0, 2, 10, 11, 17, 27, 36, 999];

async function composer(shot) {
  const context = await suite.browser.newContext({ viewport: { width: 520, height: 560 }, timezoneId: TZ });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(`${suite.server.origin}/client/tools65-test.html?on=${ON.join(",")}`);
  return { context, page, errors, shot };
}

test("every tool's example, refused input and edge give in Chromium the characters written in the table", async () => {
  const { context, page, errors } = await composer();
  sameAnswers(assert, await page.evaluate(answersScript()));
  assert.deepEqual(errors, []);
  await context.close();
});

const placeholder = (page) => page.$eval("#draft", (e) => e.placeholder);
const note = (page) => page.$eval("#note", (e) => e.textContent);
const rows = (page) => page.$$eval("#rows .row", (els) => els.map((e) => e.innerText));

async function send(page, text, files = []) {
  await page.fill("#draft", text);
  await page.setInputFiles("#file", files);
  const before = await page.evaluate(() => [window.sent, document.querySelectorAll("#rows .row").length]);
  await page.click("#send");
  await page.waitForFunction((n) => window.sent > n, before[0]);
  const after = await rows(page);
  return { note: await note(page), row: after.length > before[1] ? after[0] : null };
}

test("the selector lists the enabled tools in table order and puts the chosen tool's hint into the field", async () => {
  const { context, page, errors } = await composer();
  const options = await page.$$eval(".tool-select65 option", (els) => els.map((e) => [e.value, e.textContent]));
  assert.deepEqual(options, [["-1", "Без навыка"], ["0", "🎨 Палитра цветов"], ["2", "✍️ Редактор текста"], ["10", "📝 Конспект"],
    ["11", "🧮 Калькулятор"], ["17", "✅ Чек-лист"], ["27", "⚖️ Безубыточность"], ["36", "🔢 Счётчик слов"]]);
  assert.equal(await placeholder(page), "Спроси Ирту");
  await page.selectOption(".tool-select65", "27");
  assert.equal(await placeholder(page), "Постоянные расходы, цена и себестоимость: 90000 1500 900");
  assert.equal(await page.evaluate(() => window.chosen), 27);

  // an input that does not fit opens "Проверь формат" with the hint, and no row
  assert.deepEqual(await send(page, "90000 900 900"),
    { note: "Проверь формат. Постоянные расходы, цена и себестоимость: 90000 1500 900", row: null });
  assert.deepEqual(await send(page, "90000 1500 900"), { note: "", row: "⚡ Безубыточность\nБезубыточность: 150,00 шт." });

  // markup in an input stays text
  await page.selectOption(".tool-select65", "17");
  assert.equal((await send(page, "<img src=x onerror=alert(1)>, <b>Хлеб</b>")).row, "⚡ Чек-лист\n☐ <img src=x onerror=alert(1)>\n☐ <b>Хлеб</b>");
  assert.equal(await page.$$eval("#rows img, #rows .row b b", (els) => els.length), 0);

  await page.selectOption(".tool-select65", "-1");
  assert.equal(await placeholder(page), "Спроси Ирту");
  assert.equal(await page.evaluate(() => window.chosen), -1);
  assert.deepEqual(errors, []);
  await context.close();
});

const ATTACH = "Для вложений выбери обычный чат или передай один небольшой текстовый файл текстовому навыку";

test("a text tool takes one text file of at most 48 000 bytes, read as UTF-8 or windows-1251", async () => {
  const { context, page, errors } = await composer();
  await page.selectOption(".tool-select65", "10");
  const file = (name, buffer) => ({ name, mimeType: "text/plain", buffer });
  assert.deepEqual(await send(page, "", [file("big.txt", Buffer.alloc(50000, "a"))]), { note: ATTACH, row: null });

  const taken = Buffer.alloc(48000, " ");
  taken.write("Кофе бодрит утром. Кофе снова.", 100);
  assert.deepEqual(await send(page, "", [file("notes.md", taken)]),
    { note: "", row: "⚡ Конспект\n• Кофе бодрит утром.\n• Кофе снова." });

  assert.deepEqual(await send(page, "", [file("nul.txt", Buffer.from("до\0после"))]),
    { note: "Нужен текст от 1 до 12 000 символов", row: null });
  assert.deepEqual(await send(page, "", [file("a.txt", Buffer.from("a")), file("b.txt", Buffer.from("b"))]), { note: ATTACH, row: null });

  // "Привет ,мир" saved by a Windows editor
  await page.selectOption(".tool-select65", "2");
  const cp1251 = Buffer.from([0xcf, 0xf0, 0xe8, 0xe2, 0xe5, 0xf2, 0x20, 0x2c, 0xec, 0xe8, 0xf0]);
  assert.deepEqual(await send(page, "", [file("<b>старый</b>.txt", cp1251)]), { note: "", row: "⚡ Редактор текста\nПривет, мир" });

  // a tool that takes no text file takes no file at all
  await page.selectOption(".tool-select65", "11");
  assert.deepEqual(await send(page, "2+2", [file("a.txt", Buffer.from("2+2"))]), { note: ATTACH, row: null });
  assert.deepEqual(errors, []);
  await context.close();
});
