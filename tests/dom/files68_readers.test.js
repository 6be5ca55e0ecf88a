// Files the screen makes, read back by real readers: python-docx and openpyxl, LibreOffice (one
// conversion batch for the Word, Excel and PowerPoint files), poppler and qpdf for PDFs, tesseract
// for the text drawn on PDF pages, Python's zipfile for archives.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFile, execFileSync } = require("node:child_process");
const { promisify } = require("node:util");
const { browserSuite } = require("../support/browser");
const { openClient } = require("../support/chat_window");
const { pdfOf, savedFiles, withOrientation } = require("../support/files68");

const run = promisify(execFile);
const suite = browserSuite({ cloud: true });
const python = "/usr/bin/python3";

// Makes one file on the screen: the format, the text, chosen files and the parameter.
async function make(page, { format, text = "", files = [], param = "" }) {
  await page.evaluate(() => { location.hash = "#chat"; });
  await page.evaluate((f) => { location.hash = "#files"; }, format);
  await page.waitForSelector(".files68");
  if (files.length) await page.setInputFiles(".pick68 input[type=file]", files);
  await page.click(`.formats68 button[data-format="${format}"]`);
  if (param) await page.fill(".param68", param);
  if (text) await page.fill(".text68", text);
  const before = await page.evaluate(() => window.__calls.filter((c) => c.name === "save_parcel").length);
  await page.click(".primary68");
  await page.waitForFunction(() => !document.querySelector(".primary68").disabled && document.querySelector(".status68").textContent !== "Подготовка…");
  assert.equal(await page.locator(".status68").textContent(), "Сохранено в «Загрузки».", format);
  assert.equal(await page.evaluate(() => window.__calls.filter((c) => c.name === "save_parcel").length), before + 1);
}

// Everything is made once, in one page, by the first test that needs it.
let dir, made, making;
const ready = () => (making ??= makeAll());
async function makeAll() {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "irta-readers68-"));
  const c = await openClient(suite, {});
  await c.ready();
  const { page } = c;
  const pdf = (name, buffer) => ({ name, mimeType: "application/pdf", buffer });
  execFileSync("convert", ["-size", "300x100", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 99,99", path.join(dir, "flat.jpg")]);
  const photo = withOrientation(fs.readFileSync(path.join(dir, "flat.jpg")), 6);
  await make(page, { format: "docx", text: "Годовой отчёт\n# Итоги года\nВыручка выросла <b>&amp;</b>\u0001 на 5 %\n\nконец" });
  await make(page, { format: "xlsx", text: "| Товар | Сумма | Код |\n|---|---:|---|\n| Чай | 1500,5 | 007 |\n| Формула | 12345678901 | =1+1 |" });
  await make(page, { format: "pptx", text: "Ирта\nкомпаньон на столе\n\nВторой слайд\nпункт" });
  await make(page, { format: "pdf", text: "Привет, это проверка распознавания текста.\n\nВторой абзац на русском языке." });
  await make(page, { format: "merge", files: [pdf("первый.pdf", pdfOf(2, "FIRST")), pdf("второй.pdf", pdfOf(3, "SECOND"))] });
  await make(page, { format: "split", files: [pdf("пять.pdf", pdfOf(5, "PAGE"))], param: "2–4" });
  await make(page, { format: "zip", files: [{ name: "отчёт/март:итог.txt", mimeType: "text/plain", buffer: Buffer.from("раз") }, { name: "b.bin", mimeType: "application/octet-stream", buffer: Buffer.alloc(5000, 1) }] });
  await make(page, { format: "png", files: [{ name: "фото.jpg", mimeType: "image/jpeg", buffer: photo }] });
  made = await savedFiles(page, dir);
  // the Word and Excel files just made, changed again through the office edit
  const office = (name, ext) => ({ name, mimeType: "application/octet-stream", buffer: fs.readFileSync(made.find((f) => f.endsWith(ext))) });
  await make(page, { format: "replace", files: [office("отчёт.docx", ".docx")], param: "выросла <b>", text: "упала <i>" });
  await make(page, { format: "cell", files: [office("книга.xlsx", ".xlsx")], param: "C3", text: "42,5" });
  made = await savedFiles(page, dir);
  assert.deepEqual(c.errors, []);
  await c.context.close();
}
test.after(() => dir && fs.rmSync(dir, { recursive: true, force: true }));
const byExt = (ext, i = 0) => made.filter((f) => f.endsWith("." + ext))[i];

test("Word: a Title, a Heading 2, 150 twips after each paragraph, markup as text and the control dropped", async () => {
  await ready();
  const { stdout } = await run(python, ["-c", `
import docx, json, sys
d = docx.Document(sys.argv[1])
print(json.dumps([[p.style.name, p.text, p.paragraph_format.space_after.twips if p.paragraph_format.space_after is not None else None] for p in d.paragraphs]))`, byExt("docx")]);
  assert.deepEqual(JSON.parse(stdout), [["Title", "Годовой отчёт", 150], ["Heading 2", "Итоги года", 150],
    ["Normal", "Выручка выросла <b>&amp;</b> на 5 %", 150], ["Normal", "", 150], ["Normal", "конец", 150]]);
});

test("Word and Excel files changed again: the first match replaced, a cell written as a number", async () => {
  await ready();
  const { stdout } = await run(python, ["-c", `
import docx, openpyxl, json, sys
d = docx.Document(sys.argv[1]); s = openpyxl.load_workbook(sys.argv[2]).active
print(json.dumps([[p.text for p in d.paragraphs], [s["C3"].value, s["C3"].data_type], s["A1"].value]))`, byExt("docx", 1), byExt("xlsx", 1)]);
  assert.deepEqual(JSON.parse(stdout), [["Годовой отчёт", "Итоги года", "Выручка упала <i>&amp;</b> на 5 %", "", "конец"], [42.5, "n"], "Товар"]);
});

test("Excel: the sheet \"Данные\", a frozen styled header, numbers as numbers, \"007\" and \"=1+1\" as text", async () => {
  await ready();
  const { stdout } = await run(python, ["-c", `
import openpyxl, json, sys
b = openpyxl.load_workbook(sys.argv[1]); s = b.active; h = s["A1"]
print(json.dumps({"sheets": b.sheetnames, "freeze": s.freeze_panes, "bold": h.font.b, "colour": h.font.color.rgb, "fill": h.fill.fgColor.rgb,
  "width": s.column_dimensions["A"].width, "wrap": bool(s["A2"].alignment.wrap_text),
  "cells": [[[c.value, c.data_type] for c in r] for r in s.iter_rows()]}))`, byExt("xlsx")]);
  const got = JSON.parse(stdout);
  assert.deepEqual(got.sheets, ["Данные"]);
  assert.equal(got.freeze, "A2");
  assert.deepEqual([got.bold, got.colour, got.fill, got.width, got.wrap], [true, "FFFFFFFF", "FF233451", 26, true]);
  assert.deepEqual(got.cells, [[["Товар", "s"], ["Сумма", "s"], ["Код", "s"]], [["Чай", "s"], [1500.5, "n"], ["007", "s"]],
    [["Формула", "s"], [12345678901, "n"], ["=1+1", "s"]]]);
});

test("LibreOffice opens the Word, Excel and PowerPoint files; the first slide is dark, the second light", async () => {
  await ready();
  const files = [byExt("docx"), byExt("xlsx"), byExt("pptx")];
  const out = path.join(dir, "lo");
  await run("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", "--convert-to", "pdf", "--outdir", out, ...files], { timeout: 180000 });
  for (const f of files) {
    const pdf = path.join(out, path.basename(f).replace(/\.\w+$/, ".pdf"));
    assert.ok(fs.existsSync(pdf), path.basename(f));
    const { stdout } = await run("pdfinfo", [pdf]);
    assert.ok(Number(/Pages:\s+(\d+)/.exec(stdout)[1]) >= 1);
  }
  const slides = path.join(out, path.basename(byExt("pptx")).replace(/\.pptx$/, ".pdf"));
  assert.match((await run("pdfinfo", [slides])).stdout, /Pages:\s+2\b/);
  const { stdout: text } = await run("pdftotext", [slides, "-"]);
  assert.match(text, /ИРТА\s+\/\s+01[\s\S]*Ирта[\s\S]*ИРТА\s+\/\s+02[\s\S]*Второй слайд/);
  // the colour at a corner of each slide, as LibreOffice draws it
  for (const [page, dark] of [[1, true], [2, false]]) {
    await run("pdftoppm", ["-f", String(page), "-l", String(page), "-r", "20", "-png", slides, path.join(dir, "slide" + page)]);
    const png = fs.readdirSync(dir).find((n) => n.startsWith("slide" + page) && n.endsWith(".png"));
    const { stdout } = await run("convert", [path.join(dir, png), "-crop", "1x1+2+2", "-format", "%[fx:mean]", "info:"]);
    assert.equal(Number(stdout) < 0.3, dark, `slide ${page}: ${stdout}`);
  }
});

test("PDF from text: 1240 × 1754 JPEG pages on 595 × 842 points, the Cyrillic read back by OCR", async () => {
  await ready();
  const file = made.find((f) => /Irta-\d+\.pdf$/.test(f));
  assert.match((await run("qpdf", ["--check", file])).stdout, /No syntax or stream encoding errors/);
  assert.match((await run("pdfinfo", [file])).stdout, /Page size:\s+595 x 842 pts/);
  const { stdout: images } = await run("pdfimages", ["-list", file]);
  assert.match(images, /\s1240\s+1754\s+rgb\s+3\s+8\s+jpeg/);
  await run("pdftoppm", ["-r", "150", "-png", "-f", "1", "-l", "1", file, path.join(dir, "ocr")]);
  const png = fs.readdirSync(dir).find((n) => n.startsWith("ocr") && n.endsWith(".png"));
  const { stdout } = await run("tesseract", [path.join(dir, png), "-", "-l", "rus"], { timeout: 120000 });
  assert.match(stdout, /проверка\s+распознавания/);
  assert.match(stdout, /Второй\s+абзац/);
});

test("merged pages keep the list's order; split keeps pages 2 to 4; qpdf finds both sound", async () => {
  await ready();
  const pdfs = made.filter((f) => /Irta-\d+\.pdf$/.test(f));
  const [merged, split] = pdfs.slice(1);
  for (const f of [merged, split]) assert.match((await run("qpdf", ["--check", f])).stdout, /No syntax or stream encoding errors/);
  const pages = async (f) => (await run("pdftotext", [f, "-"])).stdout.split("\f").map((s) => s.trim()).filter(Boolean);
  assert.deepEqual(await pages(merged), ["FIRST 1", "FIRST 2", "SECOND 1", "SECOND 2", "SECOND 3"]);
  assert.deepEqual(await pages(split), ["PAGE 2", "PAGE 3", "PAGE 4"]);
});

test("ZIP: numbered names without slashes or colons, the UTF-8 name flag, contents intact", async () => {
  await ready();
  const { stdout } = await run(python, ["-c", `
import zipfile, json, sys
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({"bad": z.testzip(), "entries": [[i.filename, bool(i.flag_bits & 0x800), i.file_size] for i in z.infolist()], "first": z.read(z.infolist()[0]).decode()}))`, byExt("zip")]);
  assert.deepEqual(JSON.parse(stdout), { bad: null, entries: [["1-отчёт_март_итог.txt", true, 6], ["2-b.bin", false, 5000]], first: "раз" });
});

test("an EXIF-turned photo is saved upright, as the photo shows", async () => {
  await ready();
  const { stdout } = await run("identify", ["-format", "%w %h", byExt("png")]);
  assert.equal(stdout, "100 300");
  // the black square of the top left corner is at the top right once turned right
  const { stdout: corner } = await run("convert", [byExt("png"), "-crop", "1x1+95+5", "-format", "%[fx:mean]", "info:"]);
  assert.ok(Number(corner) < 0.2, corner);
});
