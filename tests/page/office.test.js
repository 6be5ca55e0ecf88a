// Office edits in the page: a workbook cell and Word text, on packages shaped like those office
// programs write, built here from their XML.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pageContext } = require("../support/pagescope");
const fflate = require("fflate");
const { JSDOM } = require("jsdom");

const desktop = path.join(__dirname, "../../desktop");
const { DOMParser, XMLSerializer } = new JSDOM("").window;

function load() {
  const scope = pageContext({ fflate, DOMParser, XMLSerializer, atob, btoa, TextDecoder, TextEncoder });
  for (const f of ["office.js", "documents.js", "computer.js"]) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  return scope;
}
const page = load();

const decl = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n';
const S = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

const zip = (parts) => fflate.zipSync(Object.fromEntries(Object.entries(parts).map(([k, v]) => [k, typeof v === "string" ? fflate.strToU8(v) : v])), { level: 6 });
const unzip = (bytes) => fflate.unzipSync(bytes);
const text = (files, name) => fflate.strFromU8(files[name]);
const xml = (s) => new DOMParser().parseFromString(s, "application/xml");

// The first sheet in the workbook's order is sheet2.xml (rId3): found only through the relationship.
function workbook(firstSheet = sheetXml(), extra = {}) {
  return {
    "[Content_Types].xml": decl + `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>`,
    "_rels/.rels": decl + `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
    "xl/workbook.xml": decl + `<workbook xmlns="${S}" xmlns:r="${R}" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x15"><workbookPr defaultThemeVersion="166925"/><bookViews><workbookView xWindow="0" yWindow="0" windowWidth="28800" windowHeight="12300"/></bookViews><sheets><sheet name="Бюджет" sheetId="2" r:id="rId3"/><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets><calcPr calcId="191029"/></workbook>`,
    "xl/_rels/workbook.xml.rels": decl + `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${R}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId3" Type="${R}/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId4" Type="${R}/styles" Target="styles.xml"/><Relationship Id="rId5" Type="${R}/sharedStrings" Target="sharedStrings.xml"/></Relationships>`,
    "xl/styles.xml": decl + `<styleSheet xmlns="${S}"><fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts><cellXfs count="2"><xf numFmtId="0" fontId="0"/><xf numFmtId="4" fontId="1" applyFont="1"/></cellXfs></styleSheet>`,
    "xl/sharedStrings.xml": decl + `<sst xmlns="${S}" count="3" uniqueCount="3"><si><t>Статья</t></si><si><t>Сумма</t></si><si><t>Аренда</t></si></sst>`,
    "xl/worksheets/sheet1.xml": decl + `<worksheet xmlns="${S}"><sheetData><row r="1"><c r="A1"><v>7</v></c></row></sheetData></worksheet>`,
    "xl/worksheets/sheet2.xml": firstSheet,
    "docProps/app.xml": decl + `<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>Microsoft Excel</Application></Properties>`,
    ...extra,
  };
}

function sheetXml({ protect = "", rows } = {}) {
  const data = rows || `<row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>` +
    `<row r="2" spans="1:3"><c r="A2" t="s"><v>2</v></c><c r="B2" s="1" t="s"><v>1</v></c><c r="C2"><f>B2*2</f><v>0</v></c></row>` +
    `<row r="7" spans="1:3"><c r="C7"><v>3</v></c></row>`;
  return decl + `<worksheet xmlns="${S}" xmlns:r="${R}"><dimension ref="A1:C7"/><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/><sheetData>${data}</sheetData>${protect}<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>`;
}

const change = (bytes, ext, req) => page.officeChange(bytes, ext, { old: "", new: "", ...req }, fflate);
const failure = (fn) => { try { fn(); } catch (e) { return e.message; } return "no failure"; };

function cellOf(files, ref) {
  const doc = xml(text(files, "xl/worksheets/sheet2.xml"));
  const c = [...doc.getElementsByTagNameNS(S, "c")].find((el) => el.getAttribute("r") === ref);
  return c && { t: c.getAttribute("t"), s: c.getAttribute("s"), xml: new XMLSerializer().serializeToString(c).replace(/ xmlns="[^"]*"/g, "") };
}
const rowOrder = (files) => [...xml(text(files, "xl/worksheets/sheet2.xml")).getElementsByTagNameNS(S, "row")]
  .map((r) => r.getAttribute("r") + ":" + [...r.getElementsByTagNameNS(S, "c")].map((c) => c.getAttribute("r")).join(","));

test("a cell write lands on the first sheet, in row and column order, and leaves every other part as it was", () => {
  const source = workbook();
  const before = unzip(zip(source));
  const cases = [
    { addr: "B2", value: "1,5", cell: '<c r="B2" s="1" t="n"><v>1.5</v></c>', rows: ["1:A1,B1", "2:A2,B2,C2", "7:C7"] },
    { addr: "A2", value: "-0.25", cell: '<c r="A2" t="n"><v>-0.25</v></c>', rows: ["1:A1,B1", "2:A2,B2,C2", "7:C7"] },
    { addr: "A5", value: "12345678901234", cell: '<c r="A5" t="n"><v>12345678901234</v></c>', rows: ["1:A1,B1", "2:A2,B2,C2", "5:A5", "7:C7"] },
    { addr: "B7", value: "Итого ", cell: '<c r="B7" t="inlineStr"><is><t xml:space="preserve">Итого </t></is></c>', rows: ["1:A1,B1", "2:A2,B2,C2", "7:B7,C7"] },
    { addr: "AA9", value: "007", cell: '<c r="AA9" t="inlineStr"><is><t>007</t></is></c>', rows: ["1:A1,B1", "2:A2,B2,C2", "7:C7", "9:AA9"] },
    { addr: "D1", value: "123456789012345", cell: '<c r="D1" t="inlineStr"><is><t>123456789012345</t></is></c>', rows: ["1:A1,B1,D1", "2:A2,B2,C2", "7:C7"] },
    { addr: "C7", value: "1.", cell: '<c r="C7" t="inlineStr"><is><t>1.</t></is></c>', rows: ["1:A1,B1", "2:A2,B2,C2", "7:C7"] },
  ];
  for (const c of cases) {
    const after = unzip(change(zip(source), "xlsx", { op: "cell", old: c.addr, new: c.value }));
    assert.equal(cellOf(after, c.addr).xml, c.cell, c.addr);
    assert.deepEqual(rowOrder(after), c.rows, c.addr);
    const sheet = text(after, "xl/worksheets/sheet2.xml");
    assert.ok(sheet.startsWith(decl) && !sheet.includes("<dimension"), c.addr);
    assert.deepEqual(Object.keys(after), Object.keys(before), c.addr);
    for (const name of Object.keys(before)) {
      if (name !== "xl/worksheets/sheet2.xml") assert.deepEqual(after[name], before[name], `${c.addr}: ${name}`);
    }
  }
});

test("rows and cells written without their position are counted from the previous one", () => {
  const rows = `<row><c><v>1</v></c><c><v>2</v></c></row><row><c r="B2"><v>3</v></c></row>`;
  const after = unzip(change(zip(workbook(sheetXml({ rows }))), "xlsx", { op: "cell", old: "B1", new: "9" }));
  const first = xml(text(after, "xl/worksheets/sheet2.xml")).getElementsByTagNameNS(S, "row")[0];
  assert.equal([...first.getElementsByTagNameNS(S, "v")].map((v) => v.textContent).join(","), "1,9");
});

test("cell writes that must not happen leave a clear text", () => {
  const cases = [
    { why: "formula", req: { old: "C2", new: "5" }, want: "В ячейке формула. Выбери другую." },
    { why: "protected", parts: workbook(sheetXml({ protect: '<sheetProtection sheet="1" objects="1"/>' })), req: { old: "A1", new: "5" }, want: "Лист защищён." },
    { why: "column past XFD", req: { old: "XFE1", new: "5" }, want: "Укажи адрес ячейки, например B2." },
    { why: "row past the grid", req: { old: "A1048577", new: "5" }, want: "Укажи адрес ячейки, например B2." },
    { why: "no letters", req: { old: "12", new: "5" }, want: "Укажи адрес ячейки, например B2." },
    { why: "row zero", req: { old: "A0", new: "5" }, want: "Укажи адрес ячейки, например B2." },
    { why: "append to a workbook", req: { op: "append", new: "5" }, want: "Укажи адрес ячейки, например B2." },
    { why: "empty value", req: { old: "A1", new: "" }, want: "Проверь текст для вставки." },
    { why: "control character", req: { old: "A1", new: "a\u0007b" }, want: "Проверь текст для вставки." },
    { why: "too long", req: { old: "A1", new: "я".repeat(16001) }, want: "Проверь текст для вставки." },
    { why: "sheet outside the worksheets", parts: { ...workbook(), "xl/_rels/workbook.xml.rels": `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId3" Target="../docProps/app.xml"/></Relationships>` }, req: { old: "A1", new: "5" }, want: "Первый лист недоступен." },
    { why: "sheet part missing", parts: (() => { const p = workbook(); delete p["xl/worksheets/sheet2.xml"]; return p; })(), req: { old: "A1", new: "5" }, want: "Не удалось прочитать структуру документа." },
    { why: "document type declaration", parts: workbook(decl + '<!DOCTYPE x [<!ENTITY e "boom">]><worksheet xmlns="' + S + '"><sheetData/></worksheet>'), req: { old: "A1", new: "5" }, want: "Неподдерживаемый XML" },
    { why: "broken XML", parts: workbook(decl + `<worksheet xmlns="${S}"><sheetData></worksheet>`), req: { old: "A1", new: "5" }, want: "Ошибка структуры XML." },
    { why: "macros", parts: workbook(undefined, { "xl/vbaProject.bin": "x" }), req: { old: "A1", new: "5" }, want: "Слишком большой или подписанный документ." },
    { why: "signature", parts: workbook(undefined, { "_xmlsignatures/sig1.xml": "<x/>" }), req: { old: "A1", new: "5" }, want: "Слишком большой или подписанный документ." },
    { why: "climbing name", parts: workbook(undefined, { "xl/../evil.xml": "<x/>" }), req: { old: "A1", new: "5" }, want: "Слишком большой или подписанный документ." },
    { why: "too many entries", parts: workbook(undefined, Object.fromEntries(Array.from({ length: 2992 }, (_, i) => [`xl/media/i${i}.bin`, ""]))), req: { old: "A1", new: "5" }, want: "Слишком большой или подписанный документ." },
  ];
  for (const c of cases) {
    const bytes = zip(c.parts || workbook());
    assert.equal(failure(() => change(bytes, "xlsx", { op: "cell", ...c.req })), c.want, c.why);
  }
  // 3000 entries are still fine
  const most = workbook(undefined, Object.fromEntries(Array.from({ length: 2991 }, (_, i) => [`xl/media/i${i}.bin`, ""])));
  assert.equal(Object.keys(most).length, 3000);
  assert.ok(change(zip(most), "xlsx", { op: "cell", old: "A1", new: "5" }).length > 0);
});

test("packages that are damaged, bombs, or not what their name says are refused", () => {
  const good = zip(workbook());
  const bomb = fflate.zipSync({ ...Object.fromEntries(Object.entries(workbook()).map(([k, v]) => [k, fflate.strToU8(v)])), "xl/media/zeros.bin": new Uint8Array(64000001) }, { level: 9 });
  const cases = [
    { why: "plain text named .xlsx", bytes: fflate.strToU8("Статья;Сумма\n"), want: "Не удалось прочитать структуру документа." },
    { why: "cut off", bytes: good.subarray(0, good.length - 40), want: "Не удалось прочитать структуру документа." },
    { why: "a Word document named .xlsx", bytes: zip(word()), want: "Не удалось прочитать структуру документа." },
    { why: "over 64 MB unpacked", bytes: bomb, want: "Слишком большой или подписанный документ." },
  ];
  for (const c of cases) assert.equal(failure(() => change(c.bytes, "xlsx", { op: "cell", old: "A1", new: "5" })), c.want, c.why);
});

// A paragraph as Word writes it after editing: the word "договор" split over three runs with formatting.
function word(body) {
  const p = body || `<w:p w:rsidR="00A1"><w:pPr><w:pStyle w:val="Normal"/></w:pPr><w:r><w:t xml:space="preserve">Смотри </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>дог</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>ов</w:t></w:r><w:r><w:t>ор и счёт.</w:t></w:r></w:p>` +
    `<w:p><w:r><w:t>Второй договор.</w:t></w:r></w:p><w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>`;
  return {
    "[Content_Types].xml": decl + `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`,
    "_rels/.rels": decl + `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${R}/officeDocument" Target="word/document.xml"/></Relationships>`,
    "word/document.xml": decl + `<w:document xmlns:w="${W}" xmlns:r="${R}" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="w14"><w:body>${p}</w:body></w:document>`,
    "word/styles.xml": decl + `<w:styles xmlns:w="${W}"><w:style w:type="paragraph" w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>`,
    "word/media/image1.png": new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]),
  };
}
const texts = (files) => [...xml(text(files, "word/document.xml")).getElementsByTagNameNS(W, "p")]
  .map((p) => [...p.getElementsByTagNameNS(W, "t")].map((t) => t.textContent));

test("Word: replace across runs keeps the new text in the first run, append goes before the section", () => {
  const source = word();
  const before = unzip(zip(source));
  const replaced = unzip(change(zip(source), "docx", { op: "replace", old: "договор", new: "контракт" }));
  assert.deepEqual(texts(replaced), [["Смотри ", "контракт", "", " и счёт."], ["Второй договор."]]);
  const runs = xml(text(replaced, "word/document.xml")).getElementsByTagNameNS(W, "r");
  assert.equal(runs[1].getElementsByTagNameNS(W, "b").length, 1, "the bold run holds the new text");
  assert.equal(runs[3].getElementsByTagNameNS(W, "t")[0].getAttribute("xml:space"), "preserve");

  // a match that starts and ends inside one run
  const inside = unzip(change(zip(source), "docx", { op: "replace", old: "счёт", new: "акт" }));
  assert.deepEqual(texts(inside)[0], ["Смотри ", "дог", "ов", "ор и акт."]);

  const appended = unzip(change(zip(source), "docx", { op: "append", new: "Новая строка\tс табом\nи переносом" }));
  const doc = xml(text(appended, "word/document.xml"));
  const body = doc.getElementsByTagNameNS(W, "body")[0];
  const last = [...body.childNodes].map((n) => n.localName);
  assert.deepEqual(last, ["p", "p", "p", "sectPr"]);
  assert.deepEqual(texts(appended)[2], ["Новая строка", "с табом", "и переносом"]);
  assert.equal(body.childNodes[2].getElementsByTagNameNS(W, "r").length, 1);
  assert.ok(text(appended, "word/document.xml").startsWith(decl));

  for (const after of [replaced, inside, appended]) {
    for (const name of Object.keys(before)) if (name !== "word/document.xml") assert.deepEqual(after[name], before[name], name);
  }

  // a body without section properties gets the paragraph at its end
  const bare = unzip(change(zip(word(`<w:p><w:r><w:t>один</w:t></w:r></w:p>`)), "docx", { op: "append", new: "два" }));
  assert.deepEqual(texts(bare), [["один"], ["два"]]);
});

test("Word refuses what it cannot do", () => {
  const cases = [
    { why: "no match", req: { op: "replace", old: "договор счёт", new: "x" }, want: "В абзацах не найден точный текст." },
    { why: "match across paragraphs", req: { op: "replace", old: "счёт.Второй", new: "x" }, want: "В абзацах не найден точный текст." },
    { why: "cell in Word", req: { op: "cell", old: "A1", new: "x" }, want: "Для Word доступны добавление и замена текста." },
    { why: "macros", parts: { ...word(), "word/vbaProject.bin": "x" }, req: { op: "append", new: "x" }, want: "Слишком большой или подписанный документ." },
    { why: "workbook named .docx", parts: workbook(), req: { op: "append", new: "x" }, want: "Не удалось прочитать структуру документа." },
  ];
  for (const c of cases) assert.equal(failure(() => change(zip(c.parts || word()), "docx", c.req)), c.want, c.why);
});

test("base64 round trip over chunk borders", () => {
  const bytes = new Uint8Array(16384 * 2 + 5).map((_, i) => (i * 7) & 255);
  const b64 = page.base64FromBytes(bytes);
  assert.equal(b64, Buffer.from(bytes).toString("base64"));
  assert.deepEqual(Buffer.from(page.bytesFromBase64(b64)), Buffer.from(bytes));
});
