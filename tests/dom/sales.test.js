// The profit report screen in Chromium: the test report it opens on, files chosen at the size limit
// and one byte over, both downloads' bytes through the host's save_parcel, hostile names laid out
// as text, and not one request leaving the page.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { browserSuite } = require("../support/browser");

const fixture = fs.readFileSync(path.join(__dirname, "fixtures", "sales.html"), "utf8");
const suite = browserSuite({ routes: { "/sales.html": { body: fixture } } });
const HEAD = "Товар;Выручка;Себестоимость;Комиссия;Логистика;Реклама";
const TEMPLATE = "\ufeffТовар;Выручка;Себестоимость;Комиссия;Логистика;Реклама\r\n" +
  "\"Рюкзак\";85000;42500;12750;6200;5800\r\n\"Сумка\";39000;24300;5850;5800;3700\r\n\"Кошелёк\";25000;11000;3750;1500;2100\r\n";
const nb = (s) => s.replace(/ /g, "\u00a0");

// The screen, with every request the page makes recorded from its first; its own two files are the
// only ones allowed.
async function salesPage({ viewport, query = "" } = {}) {
  const context = await suite.browser.newContext({ viewport: viewport || { width: 900, height: 800 } });
  const requests = [];
  context.on("request", (r) => requests.push(r.url()));
  const page = await context.newPage();
  await page.goto(`${suite.server.origin}/sales.html${query}`);
  await page.waitForSelector(".sales38 .s-report h2");
  const own = [`${suite.server.origin}/sales.html${query}`, `${suite.server.origin}/client/product.js`];
  assert.deepEqual(requests.splice(0), own);
  return { context, page, requests };
}

async function choose(page, name, bytes) {
  await page.setInputFiles(".sales38 input[type=file]", { name, mimeType: "text/csv", buffer: Buffer.from(bytes) });
}

// What the screen shows: the title, the totals, the verdict, the table and the status line.
const shown = (page) => page.evaluate(() => {
  const q = (s) => document.querySelector(`.sales38 ${s}`)?.textContent;
  return {
    title: q(".s-report h2"),
    totals: [...document.querySelectorAll(".sales38 .s-total")].map((t) => [t.children[0].textContent, t.children[1].textContent]),
    verdict: q(".s-verdict"),
    rows: [...document.querySelectorAll(".sales38 tbody tr")].map((tr) =>
      [...tr.cells].map((c) => c.textContent).concat(tr.classList.contains("s-loss") ? ["loss"] : [])),
    status: q(".s-status"),
  };
});

const decode = (b64) => Buffer.from(b64, "base64");
const folder = async (page) => Object.fromEntries(Object.entries(await page.evaluate(() => window.__folder))
  .map(([name, data]) => [name, decode(data)]));

const TEST_REPORT = {
  title: "Тестовый отчёт",
  totals: [["Выручка", nb("149 000 ₽")], ["Прибыль", nb("23 750 ₽")], ["Маржа", nb("15,94 %")]],
  verdict: "Убыточных строк: 1. Начни с «Сумка». До безубыточности не хватает 650 ₽.",
  rows: [["Сумка", nb("39 000 ₽"), nb("−650 ₽") + "убыток", "loss"], ["Кошелёк", nb("25 000 ₽"), nb("6 650 ₽")],
    ["Рюкзак", nb("85 000 ₽"), nb("17 750 ₽")]],
  status: "",
};

test("the page opens on the test report, its loss marked in words as well as colour", async () => {
  const { context, page, requests } = await salesPage();
  const texts = await page.evaluate(() => [...document.querySelectorAll(".sales38 h1, .sales38 p.s-sub, .sales38 .s-ask, .sales38 .s-privacy, .sales38 .s-actions button, .sales38 .s-export, .sales38 th, .sales38 .s-note")].map((n) => n.textContent));
  assert.deepEqual(texts, ["Прибыль по товарам", "Wildberries, Ozon и Яндекс Маркет · бесплатно", "Какие товары уходят в минус?",
    "Расчёты выполняются в браузере. Файл остаётся на устройстве.", "Загрузить CSV", "Скачать шаблон", "Тестовые данные",
    "CSV", "Товар", "Выручка", "Прибыль", "Прибыль до налогов и прочих расходов. Возвраты учти в выручке."]);
  assert.deepEqual(await shown(page), TEST_REPORT);
  assert.deepEqual(requests, []);
  await context.close();
});

test("a file of 2,000,000 bytes becomes the user's report; one byte more is refused and the report stays", async () => {
  const { context, page, requests } = await salesPage();
  // 3000 rows with long names, padded to exactly the limit; the first one loses a kopeck
  const rows = Array.from({ length: 3000 }, (_, i) => `Товар ${i};${i === 0 ? "0" : "1 000,50"};${i === 0 ? "0,01" : "0"};0;0;0`);
  const base = Buffer.byteLength([HEAD, ...rows].join("\r\n") + "\r\n");
  const extra = Math.floor((2000000 - base - 3000) / 6000);  // two bytes a letter, one space a row
  let body = [HEAD, ...rows.map((r) => r.replace(";", " " + "ж".repeat(extra) + ";"))].join("\r\n") + "\r\n";
  body = body.replace(";", ";".padStart(1 + 2000000 - Buffer.byteLength(body), " "));  // spaces after the header's first name are trimmed
  assert.equal(Buffer.byteLength(body), 2000000);

  const rowCount = () => page.evaluate(() => document.querySelectorAll(".sales38 tbody tr").length);
  const frames = (n) => page.evaluate((n) => new Promise((r) => { const f = () => (n-- ? requestAnimationFrame(f) : r()); f(); }), n);

  // the table fills a slice a frame; the test data pressed meanwhile takes its place
  await choose(page, "big.csv", Buffer.from(body));
  await page.waitForFunction(() => document.querySelector(".sales38 .s-report h2").textContent === "Твой отчёт");
  assert.ok(await rowCount() < 3000);
  await page.click("text=Тестовые данные");
  await frames(10);
  assert.equal(await rowCount(), 3);

  await choose(page, "big.csv", Buffer.from(body));
  await page.waitForFunction(() => document.querySelectorAll(".sales38 tbody tr").length === 3000);
  await frames(3);
  const mine = await shown(page);
  assert.equal(mine.rows.length, 3000);
  assert.match(mine.rows[0][0], /^Товар 0 ж+$/);
  assert.deepEqual(mine.rows[0].slice(1), [nb("0 ₽"), nb("−0,01 ₽") + "убыток", "loss"]);
  assert.deepEqual(mine.totals[0], ["Выручка", nb("3 000 499,50 ₽")]);
  assert.match(mine.verdict, /^Убыточных строк: 1\. Начни с «Товар 0 ж+…»\. До безубыточности не хватает 0,01 ₽\.$/);

  const over = Buffer.from(body.replace("Товар 1 ", "Товар 1  "));
  assert.equal(over.length, 2000001);
  await choose(page, "over.csv", over);
  await page.waitForFunction(() => document.querySelector(".sales38 .s-status").textContent !== "");
  assert.deepEqual(await shown(page), { ...mine, status: "Выбери CSV до 2 МБ" });
  assert.ok(await page.evaluate(() => document.querySelector(".sales38 .s-status").classList.contains("s-alert")));

  await choose(page, "bad.csv", `${HEAD}\n;;;;;\nСумка;39 000;100,505;0;0;0\n`);
  await page.waitForFunction(() => document.querySelector(".sales38 .s-status").textContent.startsWith("Строка"));
  assert.equal((await shown(page)).status, "Строка 3: укажи товар и пять сумм в рублях без знака валюты. Для нулевых расходов поставь 0.");
  assert.equal((await shown(page)).title, "Твой отчёт");

  await page.click("text=Тестовые данные");
  assert.deepEqual(await shown(page), TEST_REPORT);
  assert.deepEqual(requests, []);
  // nothing of the file is kept anywhere but on the screen
  assert.deepEqual(await page.evaluate(() => [localStorage.length, sessionStorage.length, Object.keys(window.__folder)]), [0, 0, []]);
  await context.close();
});

test("both downloads go to save_parcel as UTF-8 with a BOM and CR LF, the second under the next free name", async () => {
  const { context, page, requests } = await salesPage();
  await page.click("text=Скачать шаблон");
  await page.waitForFunction(() => document.querySelector(".sales38 .s-status").textContent !== "");
  assert.equal((await shown(page)).status, "Сохранено в «Загрузки».");
  const template = (await folder(page))["irta-template.csv"];
  assert.deepEqual([...template.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.equal(template.toString("utf8"), TEMPLATE);

  // the template, chosen again, is the test report under the user's title
  await choose(page, "irta-template.csv", template);
  await page.waitForFunction(() => document.querySelector(".sales38 .s-report h2").textContent === "Твой отчёт");
  assert.deepEqual(await shown(page), { ...TEST_REPORT, title: "Твой отчёт" });

  for (let i = 0; i < 2; i++) {
    await page.evaluate(() => { document.querySelector(".sales38 .s-status").textContent = ""; });
    await page.click(".sales38 .s-export");
    await page.waitForFunction(() => document.querySelector(".sales38 .s-status").textContent !== "");
  }
  const saved = await folder(page);
  assert.deepEqual(Object.keys(saved).sort(), ["irta-profit (2).csv", "irta-profit.csv", "irta-template.csv"]);
  const profit = "\ufeffТовар;Выручка;Прибыль\r\n\"Сумка\";39000;-650\r\n\"Кошелёк\";25000;6650\r\n\"Рюкзак\";85000;17750\r\n";
  assert.equal(saved["irta-profit.csv"].toString("utf8"), profit);
  assert.deepEqual(saved["irta-profit (2).csv"], saved["irta-profit.csv"]);
  const calls = await page.evaluate(() => window.__calls.map((c) => `${c.name} ${c.args.name}`));
  assert.deepEqual(calls, ["save_parcel irta-template.csv", "save_parcel irta-profit.csv", "save_parcel irta-profit.csv",
    "save_parcel irta-profit (2).csv"]);
  assert.deepEqual(requests, []);
  await context.close();
});

test("a failed save is said in the screen and the button works again", async () => {
  const { context, page } = await salesPage();
  await page.evaluate(() => { window.saveDownload = () => Promise.reject("Нет папки загрузок"); });
  await page.click(".sales38 .s-export");
  await page.waitForFunction(() => document.querySelector(".sales38 .s-status").textContent !== "");
  assert.equal((await shown(page)).status, "Нет папки загрузок");
  assert.equal(await page.isEnabled(".sales38 .s-export"), true);
  await context.close();
});

test("markup, direction marks and a 10,000-character name stay text in a table that fits a narrow window", async () => {
  const { context, page, requests } = await salesPage({ viewport: { width: 360, height: 640 } });
  const long = "Очень".repeat(2000);
  const names = ['"<img src=x onerror=""window.__ran=1""><b>Жирный</b>"', "\u202eКошелёк\u202c", long];
  await choose(page, "hostile.csv", [HEAD, ...names.map((n, i) => `${n};${i + 1};${i * 2};0;0;0`)].join("\n"));
  await page.waitForFunction(() => document.querySelector(".sales38 .s-report h2").textContent === "Твой отчёт");
  const got = await page.evaluate(() => ({
    ran: window.__ran,
    elements: document.querySelectorAll(".sales38 tbody img, .sales38 tbody b, .sales38 .s-verdict b").length,
    names: [...document.querySelectorAll(".sales38 tbody td.s-name")].map((td) => td.textContent),
    overflow: document.documentElement.scrollWidth - window.innerWidth,
    tallest: Math.max(...[...document.querySelectorAll(".sales38 tbody tr")].map((tr) => tr.getBoundingClientRect().height)),
    verdict: document.querySelector(".sales38 .s-verdict").textContent,
  }));
  assert.equal(got.ran, undefined);
  assert.equal(got.elements, 0);
  assert.deepEqual(got.names.sort(), ['<img src=x onerror="window.__ran=1"><b>Жирный</b>', long, "\u202eКошелёк\u202c"].sort());
  assert.ok(got.overflow <= 0, `the page is ${got.overflow} px wider than the window`);
  assert.ok(got.tallest < 200, `a row is ${got.tallest} px tall`);
  assert.equal(got.verdict, `Убыточных строк: 1. Начни с «${long.slice(0, 120)}…». До безубыточности не хватает 1 ₽.`);
  assert.deepEqual(requests, []);
  await context.close();
});
