#!/usr/bin/env node
// The profit report's arithmetic in node: the exact report (BigInt kopecks, the sort, the totals)
// and the export of 100,000 parsed rows; then reading a 3,000-row file just under 2 MB, and refusing
// a 100,000-row file of 1.2 MB. Medians of several runs.
// Usage: node bench/sales.js [runs]
const path = require("node:path");
const sales = require(path.join(__dirname, "../desktop/client/product.js"));

const runs = Number(process.argv[2]) || 15;
const HEAD = "Товар;Выручка;Себестоимость;Комиссия;Логистика;Реклама";
const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];

function time(fn) {
  const all = [];
  for (let i = 0; i < 3; i++) fn();  // warm up
  for (let i = 0; i < runs; i++) {
    const t = process.hrtime.bigint();
    fn();
    all.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  return median(all);
}

// Rows as the parser gives them: amounts near 10^12 rubles, so every sum passes 2^53 kopecks.
const k = (i, m) => BigInt(99999999999999 - ((i * m) % 9999999999));
const parsed = Array.from({ length: 100000 }, (_, i) => ({
  name: `Товар номер ${i} с обычным названием`,
  revenue: k(i, 7), cost: k(i, 13) / 2n, commission: k(i, 17) / 8n, logistics: k(i, 19) / 16n, advertising: k(i, 23) / 32n,
}));
const report = time(() => sales.salesReport(parsed));
const both = time(() => sales.profitCsv(sales.salesReport(parsed)));

// 3,000 rows padded to just under the 2,000,000-byte limit; 100,000 short rows of about 1.2 MB
const pad = "ж".repeat(300);
const near = new TextEncoder().encode([HEAD, ...Array.from({ length: 3000 },
  (_, i) => `"Товар ${i} ${pad}";"85 000,50";42500;12750,5;6200;5800`)].join("\r\n") + "\r\n");
const many = new TextEncoder().encode([HEAD, ...Array.from({ length: 100000 }, (_, i) => `${i % 10};1;0;0;0;0`)].join("\n"));
const read = time(() => sales.salesReport(sales.parseSales(sales.decodeCsv(near)).rows));
const refuse = time(() => sales.parseSales(sales.decodeCsv(many)));
if (!sales.parseSales(sales.decodeCsv(many)).error) throw new Error("the 100,000-row file was not refused");

console.log(`exact report of 100,000 rows: ${report.toFixed(1)} ms`);
console.log(`exact report and export of 100,000 rows: ${both.toFixed(1)} ms`);
console.log(`read and report a 3,000-row file of ${near.length} bytes: ${read.toFixed(1)} ms`);
console.log(`refuse a 100,000-row file of ${many.length} bytes: ${refuse.toFixed(1)} ms`);
console.log(`@@\tProfit report: exact report + export of 100,000 rows (node)\t${both.toFixed(1)} ms\t≤ 200 ms`);
console.log(`@@\tProfit report: read 3,000 rows, ${(near.length / 1e6).toFixed(2)} MB (node, no drawing)\t${read.toFixed(1)} ms\t(window: ≤ 150 ms)`);
console.log(`@@\tProfit report: refuse 100,000 rows, ${(many.length / 1e6).toFixed(2)} MB (node)\t${refuse.toFixed(1)} ms\t(window: ≤ 50 ms)`);
