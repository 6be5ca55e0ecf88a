// The files module's pure rules without a browser: what is offered for the chosen names, Word lines,
// sheet rows, slides, the PDF layout counted before drawing, page ranges, ZIP names, the XML filter
// and image sizes read from headers.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pageContext } = require("../support/pagescope");

const file = path.join(__dirname, "../../desktop/client/files68.js");
const scope = pageContext({ addScreen() {}, Blob, File, TextEncoder, TextDecoder, setTimeout });
vm.runInContext(fs.readFileSync(file, "utf8"), scope, { filename: "files68.js" });
const plain = (v) => JSON.parse(JSON.stringify(v));
const failure = (fn) => { try { fn(); } catch (e) { return e.message; } return "no failure"; };

test("the formats offered follow the chosen names in any case, ZIP last; an unoffered choice falls back", () => {
  const cases = [
    [[], ["docx", "xlsx", "pptx", "pdf", "txt"]],
    [["a.PDF"], ["split", "zip"]],
    [["a.pdf", "b.Pdf"], ["merge", "zip"]],
    [["a.pdf", "b.docx"], ["zip"]],
    [["Отчёт.DOCX"], ["replace", "append", "zip"]],
    [["a.docx", "b.docx"], ["zip"]],
    [["Бюджет.xlsx"], ["cell", "zip"]],
    [["фото.JPG"], ["jpeg", "png", "webp", "zip"]],
    [["IMG_1.heic"], ["zip"]],
    [["README"], ["zip"]],
  ];
  for (const [names, want] of cases) assert.deepEqual(plain(scope.offers68(names)), want, names.join(","));
  assert.equal(scope.pickFormat(["merge", "zip"], "zip"), "zip");
  assert.equal(scope.pickFormat(["merge", "zip"], "pptx"), "merge");
  assert.equal(scope.pickFormat(["docx", "xlsx"], ""), "docx");
  assert.deepEqual(["docx", "merge", "split", "replace", "append", "cell", "jpeg", "zip", "txt"].map((k) => scope.outputName(k, 17)),
    ["Irta-17.docx", "Irta-17.pdf", "Irta-17.pdf", "Irta-17.docx", "Irta-17.docx", "Irta-17.xlsx", "Irta-17.jpeg", "Irta-17.zip", "Irta-17.txt"]);
});

test("characters XML cannot hold are dropped, everything else stays literal", () => {
  const cases = [
    ["a\u0000b\u0008c\u000bd\u001fe\u007ff\u0085g", "abcdefg"],
    ["tab\tlf\ncr\r", "tab\tlf\ncr\r"],
    ["x\uFFFEy\uFFFFz", "xyz"],
    ["lone \uD800 high, lone \uDC00 low", "lone  high, lone  low"],
    ["pair 😀 kept", "pair 😀 kept"],
    ["<b>&amp;</b> \\ / «»", "<b>&amp;</b> \\ / «»"],
  ];
  for (const [given, want] of cases) assert.equal(scope.xmlText(given), want, JSON.stringify(given));
});

test("Word lines: a short first line is the title, '#' lines are second-level headings", () => {
  assert.deepEqual(plain(scope.docxLines("# Отчёт\nтекст\n## Итоги\n#без пробела\n\nконец")), [
    { style: "title", text: "Отчёт" }, { style: "", text: "текст" }, { style: "heading", text: "Итоги" },
    { style: "heading", text: "без пробела" }, { style: "", text: "" }, { style: "", text: "конец" }]);
  const long = "д".repeat(90);
  assert.equal(scope.docxLines(long)[0].style, "");
  assert.equal(scope.docxLines("д".repeat(89))[0].style, "title");
  assert.equal(scope.docxLines("# " + "д".repeat(89))[0].style, "title", "the mark does not count");
});

test("sheet rows: separators dropped, cells split, numbers below the first row, the size limits", () => {
  const rows = scope.sheetRows("| Имя | Сумма | Код |\n|:---|---:|---|\n| Анна | 1 500 | 007 |\n\nБорис;-12,5;12345678901\nВера\t0\t123456789012\n| =1+1 | 0,5 | -7 |\n--");
  assert.deepEqual(plain(rows), [
    ["Имя", "Сумма", "Код"], ["Анна", "1 500", "007"], ["Борис", -12.5, 12345678901], ["Вера", 0, "123456789012"],
    ["=1+1", 0.5, -7], ["--"]]);
  assert.deepEqual(plain(scope.sheetRows("Число\n42")), [["Число"], [42]]);
  assert.deepEqual(plain(scope.sheetRows("42\n42")), [["42"], [42]], "the first row stays text");
  const lines = (n) => Array.from({ length: n }, (_, i) => `строка ${i}`).join("\n");
  assert.equal(scope.sheetRows(lines(2000)).length, 2000);
  assert.equal(failure(() => scope.sheetRows(lines(2001))), "Таблица слишком велика");
  assert.equal(scope.sheetRows(Array(80).fill("x").join(";"))[0].length, 80);
  assert.equal(failure(() => scope.sheetRows(Array(81).fill("x").join(";"))), "Таблица слишком велика");
});

test("slides: blocks between blank lines, the first line the title, at most 40", () => {
  assert.deepEqual(plain(scope.slideTexts("# План\nшаг 1\nшаг 2\n\n \nИтоги\n\n\n\nКонец")), [
    { title: "План", body: "шаг 1\nшаг 2" }, { title: "Итоги", body: "" }, { title: "Конец", body: "" }]);
  const blocks = (n) => Array.from({ length: n }, (_, i) => `Слайд ${i}`).join("\n\n");
  assert.equal(scope.slideTexts(blocks(40)).length, 40);
  assert.equal(failure(() => scope.slideTexts(blocks(41))), "До 40 слайдов");
});

// 20 px a character: 52 characters make a full 1040 px line.
const measure = (s) => [...s].length * 20;

test("PDF layout: 40-character runs, lines up to 1040 px, 43 px a line and 49 a paragraph", () => {
  const [page] = scope.pdfLayout("а".repeat(45) + "\nслово слово\n\nконец", measure);
  assert.deepEqual(plain(page), [
    { text: "а".repeat(40) + " " + "а".repeat(5), y: 100 },
    { text: "слово слово", y: 149 },
    { text: "конец", y: 247 }]);
  const wrapped = scope.pdfLayout(Array(20).fill("слово").join(" "), measure)[0];
  assert.deepEqual(plain(wrapped.map((l) => [...l.text].length)), [47, 47, 23]);
  assert.deepEqual(plain(wrapped.map((l) => l.y)), [100, 143, 186]);
  assert.ok(wrapped.every((l) => measure(l.text) <= 1040));
  assert.deepEqual(plain(scope.pdfLayout("", measure)), [[]], "one empty page");
});

test("PDF pages are counted before drawing: 35 fit, the 36th fails", () => {
  // y 100..1660 holds 32 paragraphs of one line (100 + 31 * 49 = 1619; the 32nd moves past 1660)
  const perPage = scope.pdfLayout(Array(200).fill("x").join("\n"), measure)[0].length;
  assert.equal(perPage, 32);
  const text = (pages) => Array(pages * perPage).fill("x").join("\n");
  assert.equal(scope.pdfLayout(text(35), measure).length, 35);
  assert.equal(failure(() => scope.pdfLayout(text(35) + "\nx", measure)), "Сократи документ");
  assert.equal(scope.pdfLayout(text(35) + "\n\n\n", measure).length, 35, "trailing blank lines add no page");
});

test("page ranges: N or N-M (hyphen or en dash) inside the document", () => {
  for (const [given, want] of [["3", [3, 3]], ["2-4", [2, 4]], ["2–4", [2, 4]], [" 1 - 10 ", [1, 10]]])
    assert.deepEqual(plain(scope.pageRange(given, 10)), want, given);
  for (const bad of ["5-3", "0", "0-2", "11", "2-11", "", "a", "2—4", "1,2", "-3"])
    assert.equal(failure(() => scope.pageRange(bad, 10)), "Укажи диапазон страниц, например 2-4", bad);
});

test("ZIP names are numbered and lose their slashes and colons", () => {
  assert.deepEqual([0, 1, 2].map((i) => scope.zipName(i, ["a/b\\c:d.txt", "Отчёт.pdf", "<b>.txt"][i])), ["1-a_b_c_d.txt", "2-Отчёт.pdf", "3-<b>.txt"]);
});

test("image sizes are read from the headers without decoding", () => {
  const png = (w, h) => Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82,
    w >>> 24, (w >> 16) & 255, (w >> 8) & 255, w & 255, h >>> 24, (h >> 16) & 255, (h >> 8) & 255, h & 255]);
  const jpeg = Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 17, 8, 0xc3, 0x50, 0xc3, 0x50, 3, 0, 0, 0]);
  const gif = Uint8Array.from([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x10, 0x00, 0x20, 0x00]);
  assert.deepEqual(plain(scope.imageSize(png(50000, 50000))), [50000, 50000]);
  assert.deepEqual(plain(scope.imageSize(jpeg)), [50000, 50000]);
  assert.deepEqual(plain(scope.imageSize(gif)), [16, 32]);
  assert.equal(scope.imageSize(Uint8Array.from([1, 2, 3, 4])), null);
});
