#!/usr/bin/env node
// Screenshots of the profit report screen in Chromium (the screen alone, beside stand-ins for the
// shell): the test report, a report with losses and long names in a narrow window, and a refusal,
// each light and dark. Usage: node tools/sales_shots.js [out folder]   (needs the staged pages)
const fs = require("node:fs");
const path = require("node:path");
const { serve, launch } = require("../tests/support/browser");

const out = path.resolve(process.argv[2] || "out/shots");
const fixture = fs.readFileSync(path.join(__dirname, "../tests/dom/fixtures/sales.html"), "utf8");
const HEAD = "Товар;Выручка;Себестоимость;Комиссия;Логистика;Реклама";
const losses = [HEAD,
  '"Рюкзак городской ""Люкс"" с отделением для ноутбука 15,6 дюйма, водоотталкивающая ткань, серый";"185 000,50";142500;22750;16200;9800',
  "Сумка;39000;24300;5850;5800;3700",
  `Термокружка ${"очень длинное название ".repeat(12)};12 000,90;9 800;1 800;900;600`,
  "Кошелёк;25000;11000;3750;1500;2100",
  "<b>Ремень</b> ‮кожаный‬;8 500;3 000;1 275;600;0",
].join("\r\n");

(async () => {
  fs.mkdirSync(out, { recursive: true });
  const server = await serve({ "/sales.html": { body: fixture } });
  const browser = await launch();
  try {
    for (const mode of ["light", "dark"]) {
      const shots = [
        ["test", { width: 900, height: 760 }, null],
        ["losses-narrow", { width: 380, height: 1100 }, losses],
        ["refusal", { width: 700, height: 420 }, `${HEAD}\nСумка;39000;100,505;0;0;0\n`],
      ];
      for (const [name, viewport, file] of shots) {
        const context = await browser.newContext({ viewport, colorScheme: mode, deviceScaleFactor: 1 });
        const page = await context.newPage();
        await page.goto(`${server.origin}/sales.html?mode=${mode}`);
        await page.waitForSelector(".sales38 .s-report h2");
        if (file) {
          await page.setInputFiles(".sales38 input[type=file]", { name: "f.csv", mimeType: "text/csv", buffer: Buffer.from(file) });
          await page.waitForFunction(() => document.querySelector(".sales38 .s-status").textContent !== "" ||
            document.querySelector(".sales38 .s-report h2").textContent === "Твой отчёт");
        }
        const file_ = path.join(out, `sales-${name}-${mode}.png`);
        await page.screenshot({ path: file_, fullPage: true });
        console.log(file_);
        await context.close();
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
