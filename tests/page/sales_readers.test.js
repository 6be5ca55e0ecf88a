// The profit report's files in real spreadsheet readers: LibreOffice Calc imports them as a Russian
// user's CSV (";", UTF-8, formulas evaluated, as Excel does on opening) and saves .xlsx; openpyxl then
// reads every cell: names are text, no cell is a formula, amounts are numbers equal to the report's.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFile } = require("node:child_process");
const { promisify } = require("node:util");
const sales = require(path.join(__dirname, "../../desktop/client/product.js"));

const run = promisify(execFile);
const HEAD = "Товар;Выручка;Себестоимость;Комиссия;Логистика;Реклама";
// separator ";", quote '"', UTF-8, from line 1, default column formats, Russian, quoted fields
// detected as usual, then import token 13: evaluate formulas
const IMPORT = "Text - txt - csv (StarCalc):59,34,76,1,,1049,false,false,false,false,false,0,true";

// Every cell of the first sheet as [value, openpyxl's type], and the formulas in the sheet's XML.
const READ = String.raw`
import json, sys, zipfile, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
cells = [[[c.value, c.data_type] for c in row] for row in book.active.iter_rows()]
with zipfile.ZipFile(sys.argv[1]) as z:
    formulas = sum(z.read(n).count(b"<f") for n in z.namelist() if n.startswith("xl/worksheets/"))
print(json.dumps({"cells": cells, "formulas": formulas}))
`;

async function spreadsheet(dir, name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  await run("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", `--infilter=${IMPORT}`,
    "--convert-to", "xlsx", "--outdir", dir, file], { timeout: 120000 });
  const { stdout } = await run("/usr/bin/python3", ["-c", READ, file.replace(/\.csv$/, ".xlsx")], { timeout: 60000 });
  return JSON.parse(stdout);
}

const number = (plainText) => Number(plainText.replace(",", "."));

test("LibreOffice reads the exported names as text and the amounts as the report's numbers", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "irta-sales-"));
  try {
    const names = ["=1+1", "+7 999", "-скидка", "@SUM(A1)", 'Сумка "Люкс"', "Сумка; большая", "=HYPERLINK(\"http://x\")", "Рюкзак"];
    const amounts = ["1 000,50", "999 999 999 999,99", "0,01", "39000", "0", "85 000,5", "7", "25 000"];
    const lines = names.map((n, i) => `"${n.replace(/"/g, '""')}";"${amounts[i]}";"${i * 1000}";0,01;0;0`);
    const report = sales.salesReport(sales.parseSales([HEAD, ...lines].join("\r\n")).rows);
    const exported = new TextDecoder().decode(sales.profitCsv(report)).split("\r\n").slice(1, -1);

    const { cells, formulas } = await spreadsheet(dir, "irta-profit.csv", sales.profitCsv(report));
    assert.equal(formulas, 0);
    assert.deepEqual(cells[0], [["Товар", "s"], ["Выручка", "s"], ["Прибыль", "s"]]);
    assert.equal(cells.length, names.length + 1);
    report.rows.forEach((row, i) => {
      const [revenue, profit] = exported[i].split(";").slice(-2);
      const shownName = /^[=+\-@]/.test(row.name) ? "'" + row.name : row.name;
      assert.deepEqual(cells[i + 1], [[shownName, "s"], [number(revenue), "n"], [number(profit), "n"]], row.name);
    });

    // the template opens the same way: text names, number amounts
    const template = await spreadsheet(dir, "irta-template.csv", sales.templateCsv());
    assert.equal(template.formulas, 0);
    assert.deepEqual(template.cells.slice(1).map((r) => r.map(([, type]) => type).join("")), ["snnnnn", "snnnnn", "snnnnn"]);
    assert.deepEqual(template.cells.map((r) => r[0][0]), ["Товар", "Рюкзак", "Сумка", "Кошелёк"]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
