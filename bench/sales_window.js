// The profit report in the real chat window: from a chosen file (the input's change, as after the
// GTK chooser) to the first frame with the report drawn, for a 3,000-row file just under 2 MB, with
// the longest gap a 10 ms page timer saw until the table's last row was in; and to the frame with the refusal for a
// 100,000-row file of 1.2 MB. Medians of SALES_RUNS (9) runs each. Prints figures; asserts nothing.
const { startDesktop } = require("../tests/support/desktop");
const { launch, ready } = require("../tests/e2e/tools/pages");
const { openSales, shellHasSales } = require("../tests/e2e/tools/sales");

const runs = Number(process.env.SALES_RUNS || 9);
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const range = (xs) => `median ${median(xs).toFixed(1)} ms over ${xs.length} (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;

// The two files, made in the page; `window.__choose(which)` hands one to the screen's file input
// as the chooser would and resolves, once the frame with its outcome is painted, with
// { ms, gap, size, text }.
const SETUP = `
  const head = "Товар;Выручка;Себестоимость;Комиссия;Логистика;Реклама\\r\\n";
  const pad = "ж".repeat(305);
  const big = head + Array.from({ length: 3000 }, (_, i) =>
    '"Товар ' + i + " " + pad + '";"85 000,50";42500;12750,5;6200;' + (i % 7 ? "5800" : "99000") + "\\r\\n").join("");
  const many = head + Array.from({ length: 100000 }, (_, i) => (i % 10) + ";1;0;0;0;0\\n").join("");
  const files = { big: new File([big], "big.csv", { type: "text/csv" }), many: new File([many], "many.csv", { type: "text/csv" }) };
  const q = (s) => document.querySelector(".sales38 " + s);
  window.__choose = (which) => new Promise((resolve) => {
    q(".s-sample").click();
    const input = q("input[type=file]");
    const dt = new DataTransfer();
    dt.items.add(files[which]);
    input.files = dt.files;
    let last = performance.now();
    let gap = 0;
    const timer = setInterval(() => { const t = performance.now(); gap = Math.max(gap, t - last); last = t; }, 10);
    const done = () => (which === "big" ? q(".s-report h2").textContent === "Твой отчёт" : q(".s-status").textContent !== "");
    const t0 = performance.now();
    const watch = new MutationObserver(() => {
      if (!done()) return;
      watch.disconnect();
      // the frame that shows it, painted; then the timer keeps watching until the table is full
      requestAnimationFrame(() => setTimeout(() => {
        const ms = performance.now() - t0;
        const text = which === "big" ? q(".s-verdict").textContent : q(".s-status").textContent;
        const full = () => which !== "big" || document.querySelectorAll(".sales38 tbody tr").length === 3000;
        const end = () => {
          if (!full()) return setTimeout(end, 10);
          requestAnimationFrame(() => setTimeout(() => {
            clearInterval(timer);
            gap = Math.max(gap, performance.now() - last);
            resolve({ ms, gap, filled: performance.now() - t0, size: files[which].size, text });
          }, 0));
        };
        end();
      }, 0));
    });
    watch.observe(document.querySelector(".sales38"), { childList: true, subtree: true, characterData: true });
    input.dispatchEvent(new Event("change"));
  });
  return true`;

async function main() {
  const desktop = await startDesktop();
  let irta;
  try {
    irta = await launch(desktop);
    await ready(irta, "main");
    await openSales(irta);
    await irta.inspect.eval("main", SETUP);
    const figures = {};
    for (const which of ["big", "many"]) {
      const ms = [];
      const gaps = [];
      const filled = [];
      let last;
      for (let i = 0; i < runs + 1; i++) {
        last = await irta.inspect.eval("main", `return await window.__choose(${JSON.stringify(which)})`);
        if (i === 0) continue;  // the first run warms the page up
        ms.push(last.ms);
        gaps.push(last.gap);
        filled.push(last.filled);
      }
      figures[which] = { ms, gaps, filled, size: last.size, text: last.text };
    }
    const { big, many } = figures;
    console.log(`shell: ${shellHasSales ? "the client's route #sales" : "stand-ins for addScreen and saveDownload"}`);
    console.log(`3,000 rows, ${big.size} bytes, change to report painted: ${range(big.ms)}`);
    console.log(`  table filled: ${range(big.filled)}; longest 10 ms timer gap until then: ${range(big.gaps)}`);
    console.log(`  ${big.text.slice(0, 60)}…`);
    console.log(`100,000 rows, ${many.size} bytes, change to refusal painted: ${range(many.ms)}`);
    console.log(`  ${many.text}`);
    console.log(`@@\tProfit report: 3,000 rows, ${(big.size / 1e6).toFixed(2)} MB, to the report painted (window)\t${median(big.ms).toFixed(1)} ms\t≤ 150 ms`);
    console.log(`@@\tProfit report: longest 10 ms page timer gap until the table is full (window)\t${median(big.gaps).toFixed(1)} ms\t≤ 100 ms`);
    console.log(`@@\tProfit report: 100,000 rows, ${(many.size / 1e6).toFixed(2)} MB, to the refusal painted (window)\t${median(many.ms).toFixed(1)} ms\t≤ 50 ms`);
  } finally {
    await irta?.stop();
    await desktop.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
