// The profit report under node: reading a seller's CSV as spreadsheets write it, money exact in
// kopecks where floats drift, the Russian format, and exports that open as data, never as formulas.
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const sales = require(path.join(__dirname, "../../desktop/client/product.js"));

const { parseSales, decodeCsv, salesReport, rub, margin, verdict, profitCsv, templateCsv, readChosen, TEXT } = sales;
const HEAD = "Товар;Выручка;Себестоимость;Комиссия;Логистика;Реклама";
const ROW = "Рюкзак;85000;42500;12750;6200;5800";
const csv = (...lines) => lines.join("\n");
const rowError = (n) => `Строка ${n}${TEXT.row}`;
const utf8 = (bytes) => new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes);

// Windows-1251 for the letters the fixtures use: ASCII, А–я, Ё and ё.
function cp1251(text) {
  return Uint8Array.from([...text].map((c) => {
    const u = c.codePointAt(0);
    if (u < 0x80) return u;
    if (u >= 0x410 && u <= 0x44f) return u - 0x410 + 0xc0;
    if (u === 0x401) return 0xa8;
    if (u === 0x451) return 0xb8;
    throw new Error(`no cp1251 byte for ${c}`);
  }));
}

// A report from rows of [name, revenue, cost, commission, logistics, advertising] as written in a file.
function reportOf(rows) {
  const parsed = parseSales(csv(HEAD, ...rows.map((r) => r.join(";"))));
  assert.ok(parsed.rows, parsed.error);
  return salesReport(parsed.rows);
}

test("the header and the number of rows decide whether a file is read at all", () => {
  const many = (n) => Array.from({ length: n }, (_, i) => `Товар ${i};1;0;0;0;0`);
  const cases = [
    // what, text, rows read or the refusal
    ["the template's header", csv(HEAD, ROW), 1],
    ["a header in capitals", csv(HEAD.toUpperCase(), ROW), 1],
    ["a header after a byte-order mark", "\ufeff" + csv(HEAD, ROW), 1],
    ["a quoted header", csv(HEAD.split(";").map((h) => `"${h}"`).join(";"), ROW), 1],
    ["commas, with a quoted decimal amount", csv(HEAD.replaceAll(";", ","), 'Рюкзак,"85 000,50",42500,12750,6200,5800'), 1],
    ["CR LF lines", csv(HEAD, ROW, ROW).replaceAll("\n", "\r\n") + "\r\n", 2],
    ["a seventh column", csv(HEAD + ";Склад", ROW + ";1"), TEXT.header],
    ["five columns", csv("Товар;Выручка;Себестоимость;Комиссия;Логистика", ROW), TEXT.header],
    ["a column renamed", csv(HEAD.replace("Реклама", "Маркетинг"), ROW), TEXT.header],
    ["the whole header in one quoted field", csv(`"${HEAD}"`, ROW), TEXT.header],
    ["no data row", csv(HEAD), TEXT.header],
    ["only empty lines under the header", csv(HEAD, "", ";;;;;", ""), TEXT.header],
    ["3000 rows", csv(HEAD, ...many(3000)), 3000],
    ["3000 rows and the editor's last newlines", csv(HEAD, ...many(3000), ";;;;;", ""), 3000],
    ["3001 rows", csv(HEAD, ...many(3001)), TEXT.header],
    ["3001 rows, one of them bad", csv(HEAD, "плохая строка", ...many(3000)), TEXT.header],
    ["binary garbage", "\x00\x01\x02PK\x03\x04\xff\xfe" + ROW, TEXT.header],
    ["NUL bytes in the header", HEAD.replace("Товар", "Тов\0ар") + "\n" + ROW, TEXT.header],
    ["one 2 MB line", "а".repeat(2000000), TEXT.header],
    ["an empty file", "", TEXT.header],
  ];
  for (const [what, text, want] of cases) {
    const got = parseSales(text);
    assert.deepEqual(typeof want === "number" ? got.rows?.length : got.error, want, what);
  }
});

test("amounts are rubles with at most two decimals below 10^12, read exactly into kopecks", () => {
  const cases = [
    // revenue as written, kopecks or null for a refusal
    ["85000", 8500000n],
    ["85 000,50", 8500050n],
    ["85 000,5", 8500050n],
    ["85\u00a0000,50", 8500050n],          // Excel's no-break space between thousands
    ["1\u202f085\u202f000.05", 108500005n], // the narrow no-break space, and a point
    ["0", 0n],
    ["007", 700n],
    ["999999999999,99", 99999999999999n],
    ["100,505", null],
    ["1e5", null],
    ["-5", null],
    ["１２３", null],
    ["1000000000000", null],
    ["85000 ₽", null],
    ["12,", null],
    [",5", null],
    ["", null],
  ];
  for (const [text, want] of cases) {
    const got = parseSales(csv(HEAD, `Рюкзак;"${text}";0;0;0;0`));
    if (want === null) assert.equal(got.error, rowError(2), text);
    else assert.equal(got.rows?.[0].revenue, want, text);
  }
});

test("a bad row is named by its own line in the file, empty lines counted", () => {
  const cases = [
    // what, text, refusal
    ["no name", csv(HEAD, ";85000;42500;12750;6200;5800"), rowError(2)],
    ["a quoted empty name", csv(HEAD, '"";85000;42500;12750;6200;5800'), rowError(2)],
    ["four amounts", csv(HEAD, ROW, "Сумка;39000;24300;5850;5800"), rowError(3)],
    ["six amounts", csv(HEAD, ROW, "Сумка;39000;24300;5850;5800;3700;1"), rowError(3)],
    ["after an empty line", csv(HEAD, ROW, "", "Сумка;39000;-1;0;0;0"), rowError(4)],
    ["after ;;;;; lines", csv(HEAD, ";;;;;", ROW, ";;;;;", "Сумка;;0;0;0;0", ""), rowError(5)],
    ["a quote left open", csv(HEAD, ROW, '"Сумка;39000;24300;5850;5800;3700'), rowError(3)],
    ["text after a closing quote", csv(HEAD, '"Сумка" Люкс;39000;24300;5850;5800;3700'), rowError(2)],
  ];
  for (const [what, text, want] of cases) assert.equal(parseSales(text).error, want, what);
});

test("quoted fields keep separators and doubled quotes; names are taken as written", () => {
  const got = parseSales(csv(HEAD,
    '"Сумка; большая";39000;24300;5850;5800;3700',
    '  "Сумка ""Люкс"""  ; "1 000" ;0;0;0;0',
    'Пояс "Экстра";10;0;0;0;0',
    "<b>Кружка</b>;10;0;0;0;0"));
  assert.deepEqual(got.rows.map((r) => r.name), ["Сумка; большая", 'Сумка "Люкс"', 'Пояс "Экстра"', "<b>Кружка</b>"]);
  assert.equal(got.rows[1].revenue, 100000n);
});

test("bytes that are not UTF-8 are read as Windows-1251, as Excel in Russian saves CSV", () => {
  const text = csv(HEAD, "Кошелёк;25000;11000;3750;1500;2100", "Ёлка;10;0;0;0;0");
  for (const bytes of [cp1251(text), new TextEncoder().encode("\ufeff" + text), new TextEncoder().encode(text)]) {
    const got = parseSales(decodeCsv(bytes));
    assert.deepEqual(got.rows?.map((r) => r.name), ["Кошелёк", "Ёлка"]);
  }
});

test("the template's numbers: Сумка loses 650 ₽ and the report says where to start", () => {
  const report = salesReport(parseSales(decodeCsv(templateCsv())).rows);
  assert.deepEqual(report.rows.map((r) => [r.name, r.revenue, r.profit]),
    [["Сумка", 3900000n, -65000n], ["Кошелёк", 2500000n, 665000n], ["Рюкзак", 8500000n, 1775000n]]);
  assert.equal(rub(report.revenue), "149\u00a0000\u00a0₽");
  assert.equal(rub(report.profit), "23\u00a0750\u00a0₽");
  assert.equal(margin(report.profit, report.revenue), "15,94\u00a0%");
  assert.equal(verdict(report), "Убыточных строк: 1. Начни с «Сумка». До безубыточности не хватает 650 ₽.");
  assert.deepEqual(sales.sampleReport(), report);
});

test("sums are exact where binary floats drift, and a zero is never negative", () => {
  const zero = reportOf([["Мелочь", "0,30", "0,10", "0,20", "0", "0"]]);
  assert.equal(zero.rows[0].profit, 0n);
  assert.equal(zero.losses, 0);
  assert.equal(rub(zero.profit), "0\u00a0₽");
  assert.equal(verdict(zero), "Все позиции покрывают указанные расходы.");

  // 3000 rows near 10^12 ₽ pass 2^53 kopecks
  const big = reportOf([...Array.from({ length: 2999 }, (_, i) => [`Товар ${i}`, "999 999 999 999,99", 0, 0, 0, 0]),
    ["Копейка", "0,01", 0, 0, 0, 0]]);
  assert.equal(rub(big.revenue), "2\u00a0998\u00a0999\u00a0999\u00a0999\u00a0970,02\u00a0₽");
  assert.equal(rub(big.profit), rub(big.revenue));
  assert.equal(big.rows[0].name, "Копейка");

  const loss = reportOf([["Дорогой", "0,01", "999 999 999 999,99", "999 999 999 999,99", 0, 0]]);
  assert.equal(rub(loss.profit), "−1\u00a0999\u00a0999\u00a0999\u00a0999,97\u00a0₽");
  assert.equal(verdict(loss),
    "Убыточных строк: 1. Начни с «Дорогой». До безубыточности не хватает 1\u00a0999\u00a0999\u00a0999\u00a0999,97 ₽.");
});

test("the margin comes from the exact ratio, rounded half away from zero", () => {
  const cases = [
    // profit, revenue (kopecks), text
    [201n, 20000n, "1,01"],    // 1.005 %, which a float rounds down
    [2n, 3n, "66,67"],
    [1n, 3n, "33,33"],
    [-1n, 3n, "−33,33"],
    [-5n, 100000n, "−0,01"],   // −0.005 % away from zero
    [-4n, 100000n, "0,00"],    // rounds to zero: no minus
    [0n, 100n, "0,00"],
    [-300000000n, 100n, "−300\u00a0000\u00a0000,00"],
  ];
  for (const [profit, revenue, want] of cases) assert.equal(margin(profit, revenue), want + "\u00a0%", `${profit}/${revenue}`);
  assert.equal(margin(0n, 0n), "—");
  const free = reportOf([["Подарок", 0, 0, 0, 0, 0]]);
  assert.equal(margin(free.profit, free.revenue), "—");
});

test("rows sort by profit, lowest first, keeping the file's order on equal profits", () => {
  const report = reportOf([["Б", 10, 5, 0, 0, 0], ["А", 10, 15, 0, 0, 0], ["В", 5, 0, 0, 0, 0],
    ["Г", 3, 8, 0, 0, 0], ["Д", 0, 0, 0, 0, 0]]);
  assert.deepEqual(report.rows.map((r) => r.name), ["А", "Г", "Д", "Б", "В"]);
  assert.equal(report.losses, 2);
  assert.match(verdict(report), /^Убыточных строк: 2\. Начни с «А»\./);
});

test("the export keeps every name text in a spreadsheet and the amounts plain numbers", () => {
  const names = [
    // as in the file (quoted), as in the export
    ["=1+1", `"'=1+1"`],
    ["+7 999", `"'+7 999"`],
    ["-скидка", `"'-скидка"`],
    ["@SUM(A1)", `"'@SUM(A1)"`],
    ['Сумка ""Люкс""', `"Сумка ""Люкс"""`],
    ["Сумка; большая", `"Сумка; большая"`],
    ["\t=1+1", `"'\t=1+1"`],
    ["Рюкзак", `"Рюкзак"`],
  ];
  const report = reportOf(names.map(([name]) => [`"${name}"`, "100", 0, 0, 0, 0]));
  const lines = utf8(profitCsv(report)).split("\r\n");
  assert.deepEqual(lines.slice(1, -1).map((l) => l.split(";100;")[0]), names.map(([, out]) => out));

  const bytes = profitCsv(reportOf([["Сумка", "39 000,5", "39 650", 0, 0, 0], ["Рюкзак", "85 000", "0,05", 0, 0, 0]]));
  assert.deepEqual([...bytes.slice(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.equal(utf8(bytes), "\ufeffТовар;Выручка;Прибыль\r\n\"Сумка\";39000,50;-649,50\r\n\"Рюкзак\";85000;84999,95\r\n");
});

test("the template is the test data, with a byte-order mark and CR LF lines", () => {
  const bytes = templateCsv();
  assert.equal(utf8(bytes), "\ufeffТовар;Выручка;Себестоимость;Комиссия;Логистика;Реклама\r\n" +
    "\"Рюкзак\";85000;42500;12750;6200;5800\r\n\"Сумка\";39000;24300;5850;5800;3700\r\n" +
    "\"Кошелёк\";25000;11000;3750;1500;2100\r\n");
});

test("a chosen file over 2,000,000 bytes is refused from its size, before a byte is read", async () => {
  const unread = { size: sales.SIZE_LIMIT + 1, slice() { throw new Error("read"); } };
  assert.deepEqual(await readChosen(unread), { error: "Выбери CSV до 2 МБ" });

  // a file that grew after it was chosen is cut at the limit and still refused
  const grown = { size: 10, slice: (a, b) => new Blob([new Uint8Array(sales.SIZE_LIMIT + 5)]).slice(a, b) };
  assert.deepEqual(await readChosen(grown), { error: "Выбери CSV до 2 МБ" });

  // exactly at the limit: the last line is spaces and separators, so no row
  const head = new TextEncoder().encode(csv(HEAD, ROW, ";;;;;"));
  const exact = new Uint8Array(sales.SIZE_LIMIT).fill(0x20);
  exact.set(head);
  assert.equal((await readChosen(new Blob([exact]))).report?.rows.length, 1);
  assert.equal((await readChosen(new Blob([cp1251(csv(HEAD, "Сумка;1;2;0;0;0"))]))).report?.losses, 1);
});
