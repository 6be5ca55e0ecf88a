// The chat window's message tools in the real host: one keystroke of "Найти в диалоге" in a
// 2,000-row conversation (to the frame that shows the matches), 200 formulas typeset once KaTeX is
// loaded, and what a later render with no new formula adds. Prints figures; asserts nothing.
const { startDesktop, startIrta, until } = require("../tests/support/desktop");
const service = require("../tests/service/double");
const { median, range, figure, timed } = require("./support/measure");

const runs = Number(process.env.RUNS || 7);
const local = "irta://localhost/client/app.html";

const seed = `
  const long = [];
  for (let i = 0; i < 2000; i++) long.push(["Вопрос " + i + ": как разложить задачи недели по дням?",
    "План " + i + ": понедельник — почта, вторник — отчёт, среда — созвон. " + "подробности ".repeat(20), "Ирта", [], null, null]);
  long[0][6] = "long";
  const tex = [["Формула", "Площадь круга $$\\\\pi r^2$$", "Ирта", [], null, null, "tex"]];
  localStorage.clear();
  localStorage.setItem("irta1:device18", JSON.stringify({ chats: [long, tex] }));
  return 1`;

async function main() {
  const cloud = await service.start();
  const desktop = await startDesktop();
  const irta = await startIrta(desktop, { env: cloud.env });
  const { inspect } = irta;
  const page = (script) => inspect.eval("main", script);
  try {
    await irta.loaded("main");
    await irta.loaded("quick");
    await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
    await inspect.eval("quick", seed);
    await inspect.navigate("main", local + "?flow68");
    await until(() => page("return !!document.querySelector('.chatItem15')").catch(() => false), { what: "chat rendered", timeout: 60000 });

    // Search in the 2,000-row conversation.
    const open = (title) => page(`[...document.querySelectorAll(".chatItem15")].find((b) => b.textContent.startsWith(${JSON.stringify(title)})).click(); return 1`);
    await open("Вопрос 0");
    await until(() => page("return !!document.querySelector('.searchLine68') && db.chats[0].length === 2000"), { what: "long chat open" });
    await page("document.querySelector('.searchLine68').click(); return 1");
    await until(() => page("return !!document.querySelector('dialog.search68 input')"), { what: "search open" });
    const keys = [];
    const word = "вопрос 19";
    const count = [];
    for (let r = 0; r < 3; r++) {
      for (let i = 1; i <= word.length; i++) {
        keys.push(await page(`const s = document.querySelector("dialog.search68 input");
          const t0 = performance.now();
          s.value = ${JSON.stringify(word.slice(0, i))};
          s.dispatchEvent(new Event("input"));
          void document.querySelector("dialog.search68 .found68").getBoundingClientRect().height;  // style and layout of the list
          return performance.now() - t0`));
      }
    }
    const shown = await page("return document.querySelectorAll('dialog.search68 .entry68').length");
    await page("document.querySelector('dialog.search68 [aria-label=\"Закрыть\"]').click(); return 1");
    console.log(`"Найти в диалоге" keystroke over 2,000 rows (the input handler with the list's style and layout): median ${median(keys).toFixed(1)} ms (${range(keys)}), slowest ${Math.max(...keys).toFixed(1)} ms; ${shown} matches shown for the last`);
    figure("chat window: one \"Найти в диалоге\" keystroke (2,000 rows)", `${median(keys).toFixed(1)} ms`, "≤ 16 ms");

    // KaTeX loaded by the first formula, then 200 formulas at once, then a render with none new.
    await open("Формула");
    await until(() => page("return !!document.querySelector('.math68 .katex')"), { what: "KaTeX loaded", timeout: 30000 });
    const spans = [];
    const again = [];
    const sync = [];
    for (let r = 0; r < runs; r++) {
      spans.push(await page(timed(`
        const box = document.createElement("div");
        box.className = "md70 bench68";
        let html = "";
        for (let i = 0; i < 200; i++) html += '<p><span class="math68">$$\\\\frac{a_' + i + '}{b^2} + \\\\sqrt{x_' + i + '} = \\\\sum_{k=1}^{n} k^' + (i % 5) + '$$</span></p>';
        box.innerHTML = html;
        document.getElementById("thread15").append(box);
        decorate68(box, []);
        window.__sync68 = performance.now() - t0;`)));
      sync.push(await page("return window.__sync68"));
      again.push(await page(`
        const box = document.querySelector(".bench68");
        const t0 = performance.now();
        decorate68(box, []);
        const ms = performance.now() - t0;
        box.remove();
        return ms`));
    }
    const bare = [];
    for (let r = 0; r < runs; r++) bare.push(await page(`const t0 = performance.now();
      for (let i = 0; i < 200; i++) katex.renderToString("\\\\frac{a_" + i + "}{b^2} + \\\\sqrt{x_" + i + "} = \\\\sum_{k=1}^{n} k^" + (i % 5), { displayMode: true, throwOnError: false });
      return performance.now() - t0`));
    console.log(`KaTeX alone, 200 renderToString: median ${median(bare).toFixed(1)} ms (${range(bare)})`);
    console.log(`200 formulas typeset (to the frame that shows them): median ${median(spans).toFixed(1)} ms (${range(spans)}), of it the typesetting before the frame ${median(sync).toFixed(1)} ms; ` +
      `a later render with no new formula: median ${median(again).toFixed(2)} ms (${range(again, 2)})`);
    figure("chat window: 200 formulas typeset, KaTeX loaded", `${median(sync).toFixed(1)} ms`, "≤ 150 ms");
    figure("chat window: 200 new formulas to the frame that shows them", `${median(spans).toFixed(1)} ms`, "—");
    figure("chat window: later render with no new formula adds", `${median(again).toFixed(2)} ms`, "≤ 5 ms");
  } finally {
    await irta.stop();
    await desktop.stop();
    await cloud.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
