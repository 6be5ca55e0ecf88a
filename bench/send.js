#!/usr/bin/env node
// A streamed answer painted in the chat page, the service double streaming: first in Chromium
// (a bridge that hands each read's lines to the page as the host's streamed command does), then
// in the real host through its curl. Each: the first piece's send to its paint (median of 20),
// and 100,000 characters of tables, code and lists in 2–40-character pieces at about 1,000
// characters a second, with the longest frame meanwhile (the largest gap between animation
// frames) and the last piece to the saved row. Prints figures; asserts nothing.
const { serve, launch } = require("../tests/support/browser");
const service = require("../tests/service/double");
const { openClient } = require("../tests/support/chat_window");
const { median, figure } = require("./support/measure");
const { startDesktop, startIrta, until } = require("../tests/support/desktop");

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

// The page's side of a measure, installed before each send: the wall-clock time of the first
// animation frame after the answer's text first reached the page (the frame that shows it).
const PAINT_WATCH = `(() => {
  window.__painted = 0;
  const thread = document.getElementById("thread15");
  const seen = new MutationObserver(() => {
    const t = document.querySelector(".pending15 .open15, .pending15 .closed15:not([hidden])");
    if (!t || !t.textContent) return;
    seen.disconnect();
    requestAnimationFrame(() => { window.__painted = Date.now(); });
  });
  seen.observe(thread, { childList: true, subtree: true, characterData: true });
})()`;
// Frame gaps, each marked with whether the answer was still on its way (its pending row shown).
const FRAME_WATCH = `(() => {
  window.__gaps = [];
  let last = performance.now();
  const tick = (t) => {
    window.__gaps.push([t - last, !!document.querySelector(".pending15")]);
    last = t;
    if (!window.__stopFrames) requestAnimationFrame(tick);
  };
  window.__stopFrames = false;
  requestAnimationFrame(tick);
})()`;
// The longest frame while the answer streamed, and the longest once its row replaced it.
function frames(gaps) {
  const during = gaps.slice(1).filter(([, p]) => p).map(([g]) => g);
  const after = gaps.slice(gaps.findLastIndex(([, p]) => p) + 1).map(([g]) => g);
  return { streaming: Math.max(...during), saved: Math.max(0, ...after) };
}

// The same two measures in the real host: the chat window signed in to the double, each
// answer streamed through cloud_api's curl.
async function realHost() {
  const cloud = await service.start();
  const desktop = await startDesktop();
  const irta = await startIrta(desktop, { env: cloud.env });
  try {
    const { inspect } = irta;
    const main = (script) => inspect.eval("main", script);
    await until(() => inspect.eval("quick", "return document.readyState === 'complete' && !!window.irtaBridge").catch(() => false), { timeout: 60000 });
    await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
    await until(async () => (await inspect.window("main")).visible, { timeout: 30000 });
    await inspect.navigate("main", cloud.origin + cloud.signIn("bench"));
    await until(() => main("return location.pathname === '/app.html' && document.readyState === 'complete'").catch(() => false), { timeout: 60000 });
    await inspect.navigate("main", "irta://localhost/client/app.html?login=1");
    await until(() => main("return !!document.querySelector('#app:not([hidden]) #input15') && account?.code === 'acc-bench' && window.irtaStreams68 === true").catch(() => false),
      { timeout: 60000 });
    const send = (text) => main(`const i = document.getElementById('input15'); i.value = ${JSON.stringify(text)};
      i.dispatchEvent(new Event('input')); document.getElementById('send15').click(); return 1`);
    const idle = () => until(() => main("return !document.querySelector('.pending15') && !window.composerState18().busy"), { timeout: 600000, every: 100 });

    const first = [];
    for (let i = 0; i < 20; i++) {
      cloud.knob("chat", { stream: { pieces: ["Первый кусок ответа", " и остальное"], pace: 300 } });
      const at = cloud.streams.length;
      await main(`${PAINT_WATCH}; return 1`);
      await send("Вопрос " + i);
      const painted = await until(() => main("return window.__painted"), { timeout: 30000, every: 20 });
      first.push(painted - cloud.streams[at].times[0]);
      await idle();
    }
    console.log(`real host: first piece sent → painted: median ${median(first).toFixed(1)} ms (of 20; spread ${Math.min(...first)}–${Math.max(...first)} ms)`);
    figure("send: first streamed piece sent → painted (real host)", `${median(first).toFixed(1)} ms`, "≤ 30 ms");

    const text = longAnswer();
    const list = pieces(text);
    const pace = Math.round((1000 * text.length / list.length) / 1000);
    cloud.knob("chat", { stream: { pieces: list, pace } });
    const at = cloud.streams.length;
    await main(`${FRAME_WATCH}; return 1`);
    await send("Длинный ответ");
    await until(() => cloud.streams.length > at, { timeout: 30000 });
    await idle();
    const saved = Date.now();
    await main("return new Promise((r) => setTimeout(() => r(1), 500))");  // the frames that draw the saved row
    const gaps = await main("window.__stopFrames = true; return window.__gaps");
    const stream = cloud.streams[at];
    const { streaming: longest, saved: last } = frames(gaps);
    console.log(`real host: 100,000 characters in ${list.length} pieces over ${((stream.times.at(-1) - stream.times[0]) / 1000).toFixed(1)} s: longest frame ${longest.toFixed(1)} ms while streaming, ${last.toFixed(1)} ms drawing the saved row`);
    console.log(`real host: last piece → row saved: about ${saved - stream.times.at(-1)} ms (polled every 100 ms)`);
    figure("send: longest frame while 100,000 characters stream (real host)", `${longest.toFixed(1)} ms`, "≤ 50 ms");
  } finally {
    await irta.stop();
    await desktop.stop();
    await cloud.stop();
  }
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
    await page.evaluate(FRAME_WATCH);
    await page.fill("#input15", "Длинный ответ");
    await page.press("#input15", "Enter");
    // the thread shows only its last rows: the answer is saved once its pending row has gone
    await page.waitForSelector(".pending15");
    await page.waitForFunction(() => !document.querySelector(".pending15") && !window.composerState18().busy, null, { timeout: 600000, polling: 200 });
    const saved = Date.now();
    await page.waitForTimeout(500);  // the frames that draw the saved row
    const gaps = await page.evaluate(() => { window.__stopFrames = true; return window.__gaps; });
    const stream = suite.cloud.streams[at];
    const longest = frames(gaps).streaming;
    console.log(`100,000 characters in ${list.length} pieces over ${((stream.times.at(-1) - stream.times[0]) / 1000).toFixed(1)} s: longest frame ${longest.toFixed(1)} ms while streaming, ${frames(gaps).saved.toFixed(1)} ms drawing the saved row`);
    console.log(`last piece → row saved: about ${saved - stream.times.at(-1)} ms (polled every 200 ms)`);
    figure("send: longest frame while 100,000 characters stream (Chromium)", `${longest.toFixed(1)} ms`, "≤ 50 ms");
    await c.context.close();
  } finally {
    await suite.browser.close();
    await suite.server.close();
    await suite.cloud.stop();
  }
  await realHost();
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
