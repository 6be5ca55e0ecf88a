#!/usr/bin/env node
// A streamed answer painted in the chat page (Chromium, the service double streaming through a
// bridge that hands each read's lines to the page as the host's streamed command is to): the
// first piece's send to its paint (median of 20), and 100,000 characters of tables, code and lists
// in 2–40-character pieces at about 1,000 characters a second, with the longest frame meanwhile
// (the largest gap between animation frames) and the last piece to the saved row. Prints figures;
// asserts nothing. The real host answers one plain `chat` until its command streams.
const { serve, launch } = require("../tests/support/browser");
const service = require("../tests/service/double");
const { openClient } = require("../tests/support/chat_window");
const { median, figure } = require("./support/measure");

function longAnswer(limit = 100000) {
  const blocks = [];
  for (let i = 0; blocks.join("").length < limit; i++) {
    blocks.push(`### Раздел ${i}\n\n| Товар | Цена | Остаток |\n|---|---|---|\n` +
      Array.from({ length: 6 }, (_, r) => `| Позиция ${i}.${r} | ${(r + 1) * 130} ₽ | ${r * 7} |`).join("\n") + "\n\n" +
      "```js\n" + `function total${i}(rows) {\n  return rows.reduce((s, r) => s + r.price * r.count, 0);\n}\n` + "```\n\n" +
      `- пункт первый раздела ${i}\n- пункт второй, **важный**\n- пункт третий с \`кодом\`\n\n`);
  }
  return blocks.join("").slice(0, limit);
}
function pieces(text) {
  const out = [];
  let seed = 7;
  for (let i = 0; i < text.length;) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const n = 2 + (seed % 39);
    out.push(text.slice(i, i + n));
    i += n;
  }
  return out;
}

(async () => {
  const suite = { server: await serve(), browser: await launch(), cloud: await service.start() };
  try {
    const c = await openClient(suite, { account: "bench" });
    await c.ready();
    const { page } = c;
    // the page's paint marks, read in the page's own clock, beside the double's send times
    const first = [];
    for (let i = 0; i < 20; i++) {
      suite.cloud.knob("chat", { stream: { pieces: ["Первый кусок ответа", " и остальное"], pace: 300 } });
      const at = suite.cloud.streams.length;
      await page.evaluate(() => { performance.clearMarks("painted30"); window.__origin = performance.timeOrigin; });
      await page.fill("#input15", "Вопрос " + i);
      await page.press("#input15", "Enter");
      await page.waitForFunction(() => performance.getEntriesByName("painted30").length > 0);
      const painted = await page.evaluate(() => performance.timeOrigin + performance.getEntriesByName("painted30")[0].startTime);
      first.push(painted - suite.cloud.streams[at].times[0]);
      await page.waitForFunction(() => !document.querySelector(".pending15"));
    }
    console.log(`first piece sent → painted: median ${median(first).toFixed(1)} ms (of 20)`);
    figure("send: first streamed piece sent → painted (Chromium)", `${median(first).toFixed(1)} ms`, "≤ 30 ms");

    const text = longAnswer();
    const list = pieces(text);
    const pace = Math.round((1000 * text.length / list.length) / 1000);  // ~1,000 characters a second
    suite.cloud.knob("chat", { stream: { pieces: list, pace } });
    const at = suite.cloud.streams.length;
    await page.evaluate(() => {
      window.__gaps = [];
      let last = performance.now();
      const tick = (t) => { window.__gaps.push(t - last); last = t; if (!window.__stopFrames) requestAnimationFrame(tick); };
      window.__stopFrames = false;
      requestAnimationFrame(tick);
    });
    await page.fill("#input15", "Длинный ответ");
    await page.press("#input15", "Enter");
    await page.waitForFunction(() => !document.querySelector(".pending15") && document.querySelectorAll(".row15").length > 20, null, { timeout: 600000, polling: 200 });
    const saved = Date.now();
    const gaps = await page.evaluate(() => { window.__stopFrames = true; return window.__gaps; });
    const stream = suite.cloud.streams[at];
    const longest = Math.max(...gaps.slice(1));
    console.log(`100,000 characters in ${list.length} pieces over ${((stream.times.at(-1) - stream.times[0]) / 1000).toFixed(1)} s: longest frame ${longest.toFixed(1)} ms`);
    console.log(`last piece → row saved: about ${saved - stream.times.at(-1)} ms (polled every 200 ms)`);
    figure("send: longest frame while 100,000 characters stream (Chromium)", `${longest.toFixed(1)} ms`, "≤ 50 ms");
    await c.context.close();
  } finally {
    await suite.browser.close();
    await suite.server.close();
    await suite.cloud.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
