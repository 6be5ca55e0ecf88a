#!/usr/bin/env node
// Time to render a 50,000-character answer with tables and code in Chromium: rich68 alone, and with
// the answer put into the page and laid out; then the slowest of a set of hostile markdown shapes.
// Prints medians of several runs.
// Usage: node bench/markdown.js [runs]   (needs the staged pages: cmake --build build)
const fs = require("node:fs");
const path = require("node:path");
const { serve, launch, open } = require("../tests/support/browser");

const runs = Number(process.argv[2]) || 21;

function answer(limit = 50000) {
  const parts = [];
  const blocks = [
    (i) => `## Раздел ${i}\n\nОбычный абзац с **жирным**, _курсивом_, \`кодом\` и [ссылкой](https://example.com/${i}).\nВторая строка абзаца, формула $$x_${i}^2 + y^2$$.\n`,
    (i) => `| Месяц | Выручка |\n|---|---:|\n${["Янв", "Фев", "Мар", "Апр", "Май", "Июн"].map((m, k) => `| ${m} | ${(i * 7 + k * 13) % 97},${k} |`).join("\n")}\n`,
    (i) => `| Товар | Цена | Остаток | Склад |\n|---|---|---|---|\n${Array.from({ length: 8 }, (_, k) => `| Позиция ${i}-${k} | ${k * 100} ₽ | ${k * 3} | Москва |`).join("\n")}\n`,
    (i) => "```python\n" + Array.from({ length: 14 }, (_, k) => `def f${i}_${k}(x):\n    return [v * ${k} for v in range(x) if v % 3]  # шаг ${k}`).join("\n") + "\n```\n",
    (i) => "```js\n" + Array.from({ length: 12 }, (_, k) => `const v${k} = items.filter((it) => it.id > ${k}).map((it) => ({ ...it, n: ${i} }));`).join("\n") + "\n```\n",
    (i) => "```html\n<!doctype html>\n<main class=\"page\">\n" + Array.from({ length: 8 }, (_, k) => `  <section id="s${k}"><h2>Блок ${k}</h2><p>Текст ${i}</p></section>`).join("\n") + "\n</main>\n```\n",
    (i) => `- пункт первый ${i}\n- пункт второй с \`кодом\`\n  - вложенный\n- [x] выполнено\n- [ ] не выполнено\n\n> Цитата ${i}: короткое замечание.\n`,
  ];
  for (let i = 0; ; i++) {
    const next = blocks[i % blocks.length](i) + "\n";
    if (parts.join("").length + next.length > limit) break;
    parts.push(next);
  }
  return parts.join("");
}

// Shapes the markdown parser or the highlighter handle in quadratic time or worse.
function hostile(limit = 49990) {
  const fill = (unit) => unit.repeat(Math.ceil(limit / unit.length)).slice(0, limit);
  return {
    "unclosed links": fill("[a]("), "unclosed images": fill("![a]("), "mixed emphasis": fill("*a_"),
    "backticks": fill("`a"), "nested quotes": fill("> "), "escapes": fill("\\*"), "unclosed formulas": fill("\\[ a "),
    "slow code": Array.from({ length: 5 }, () => "```js\n" + "$a".repeat(4900) + "\n```").join("\n"),
  };
}

const fixture = fs.readFileSync(path.join(__dirname, "../tests/dom/fixtures/answer.html"), "utf8");

(async () => {
  const server = await serve({ "/answer.html": { body: fixture } });
  const browser = await launch();
  try {
    const { page } = await open(browser, `${server.origin}/answer.html`, { viewport: { width: 900, height: 900 } });
    const text = answer();
    const result = await page.evaluate(({ text, runs }) => {
      const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
      const target = document.getElementById("answer");
      const alone = [];
      const shown = [];
      for (let i = 0; i < 3; i++) target.innerHTML = window.rich68(text);  // warm up
      for (let i = 0; i < runs; i++) {
        let t = performance.now();
        const html = window.rich68(text);
        alone.push(performance.now() - t);
        t = performance.now();
        target.innerHTML = window.rich68(text);
        void target.offsetHeight;
        shown.push(performance.now() - t);
        void html;
      }
      return {
        chars: text.length, runs, alone: median(alone), shown: median(shown),
        tables: target.querySelectorAll("table").length, charts: target.querySelectorAll(".chart68").length,
        code: target.querySelectorAll(".source70").length, highlighted: target.querySelectorAll(".source70 .token").length > 0,
      };
    }, { text, runs });
    console.log(`answer: ${result.chars} characters, ${result.tables} tables (${result.charts} with charts), ${result.code} code boxes`);
    console.log(`rich68 median of ${result.runs}: ${result.alone.toFixed(1)} ms`);
    console.log(`rich68 + insert + layout median of ${result.runs}: ${result.shown.toFixed(1)} ms`);
    console.log(`@@\tanswer rendering (rich68 + layout), median\t${result.shown.toFixed(1)} ms\t`);
    const shapes = await page.evaluate((shapes) => Object.entries(shapes).map(([name, text]) => {
      const times = [];
      for (let i = 0; i < 5; i++) {
        const t = performance.now();
        window.rich68(text);
        times.push(performance.now() - t);
      }
      return [name, times.sort((x, y) => x - y)[2]];
    }), hostile());
    const [name, worst] = shapes.sort((a, b) => b[1] - a[1])[0];
    console.log(`hostile shapes: slowest median ${worst.toFixed(0)} ms (${name}); all: ${shapes.map(([n, t]) => `${n} ${t.toFixed(0)}`).join(", ")}`);
  } finally {
    await browser.close();
    await server.close();
  }
})();
