#!/usr/bin/env node
// Time of one local tool run: every tool on its example and on 12,000 characters (its example
// repeated; JSON and links kept well-formed), plus one word and no sentence end for "Конспект" and
// "SEO-анализ". In node, in Chromium on the staged pages, then in the real chat window (WebKitGTK)
// of the built host under Xvfb. Goal: within one frame (16 ms).
// Usage: node bench/tools65.js [runs]   (needs the build: cmake --build build; IRTA_EXE names the host)
const fs = require("node:fs");
const path = require("node:path");
const { loadTools65 } = require("../tests/support/tools65");
const { serve, launch } = require("../tests/support/browser");
const { figure } = require("./support/measure");
const { startDesktop, startIrta, until } = require("../tests/support/desktop");

const runs = Number(process.argv[2]) || 15;
const LIMIT = 12000;

const fill = (unit, join = " ") => {
  let s = unit;
  while (s.length + join.length + unit.length <= LIMIT) s += join + unit;
  return s;
};

// [label, index, input] for every case
function cases(tools) {
  const out = [];
  for (const t of tools) {
    out.push([`${t.index} ${t.name} (пример)`, t.index, t.example]);
    let long = fill(t.example);
    if (t.index === 42) long = `[${Array(Math.floor((LIMIT - 2) / (t.example.length + 1))).fill(t.example).join(",")}]`;
    if (t.index === 44) long = `${t.example}${fill("&utm_term=кофе", "").slice(0, LIMIT - t.example.length)}`;
    out.push([`${t.index} ${t.name} (12 000)`, t.index, long]);
  }
  out.push(["10 Конспект (одно слово)", 10, "а".repeat(LIMIT)], ["15 SEO-анализ (одно слово)", 15, "а".repeat(LIMIT)]);
  out.push(["10 Конспект (без точек)", 10, fill("кофе чай вода").slice(0, LIMIT)], ["15 SEO-анализ (без точек)", 15, fill("кофе чай вода").slice(0, LIMIT)]);
  return out;
}

// Runs inside node or the page: median, worst and mean of `runs` timed runs after three warm-ups
// (WebKitGTK's clock counts whole milliseconds: the mean, over all runs at once, is the finer figure).
function measure(list, runs) {
  return list.map(([label, index, input]) => {
    for (let i = 0; i < 3; i++) run(index, input);
    const times = [];
    let answer = "";
    const start = performance.now();
    for (let i = 0; i < runs; i++) {
      const t = performance.now();
      answer = run(index, input);
      times.push(performance.now() - t);
    }
    const mean = (performance.now() - start) / runs;
    times.sort((a, b) => a - b);
    return { label, chars: input.length, answered: answer !== "", median: times[times.length >> 1], worst: times[times.length - 1], mean };
  });
}

function report(where, rows) {
  rows.sort((a, b) => b.mean - a.mean);
  console.log(`${where}: the ten slowest of ${rows.length} cases (ms, mean / median / worst of ${runs})`);
  for (const r of rows.slice(0, 10)) {
    console.log(`  ${r.label.padEnd(40)} ${String(r.chars).padStart(6)} зн.  ${r.mean.toFixed(3)} / ${r.median.toFixed(3)} / ${r.worst.toFixed(3)}${r.answered ? "" : "  (no answer)"}`);
  }
  const slow = rows[0];
  const worst = Math.max(...rows.map((r) => r.worst));
  figure(`local tools, slowest run in ${where} (${slow.label})`, `${slow.mean.toFixed(2)} ms (worst of all ${worst.toFixed(2)})`, "≤ 16 ms");
}

(async () => {
  const scope = loadTools65();
  const list = cases(scope.tools65);
  scope.performance = performance;
  report("node", require("node:vm").runInContext(`(${measure})(${JSON.stringify(list)}, ${runs})`, scope));

  const fixture = fs.readFileSync(path.join(__dirname, "../tests/dom/fixtures/tools65.html"), "utf8");
  const server = await serve({ "/client/tools65-bench.html": { body: fixture } });
  const browser = await launch();
  try {
    const page = await (await browser.newContext()).newPage();
    await page.goto(`${server.origin}/client/tools65-bench.html?on=`);
    report("Chromium", await page.evaluate(`(${measure})(${JSON.stringify(list)}, ${runs})`));
  } finally {
    await browser.close();
    await server.close();
  }

  const desktop = await startDesktop();
  const irta = await startIrta(desktop);
  try {
    await irta.loaded("main");
    await until(() => irta.inspect.eval("main", "return typeof run === 'function' && typeof tools65 === 'object'"),
      { what: "the chat page's tools", timeout: 60000 });
    report("the chat window", await irta.inspect.eval("main", `return (${measure})(${JSON.stringify(list)}, ${runs})`));
  } finally {
    await irta.stop();
    await desktop.stop();
  }
})();
