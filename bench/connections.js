#!/usr/bin/env node
// The connections screen in Chromium against the service double: the screen drawn from the chat,
// one search keystroke to its frame, and the secretary's inbox of 80 messages (one of them 1 MB)
// from the press to the drawn list. Medians of several runs; prints figures, asserts nothing.
// Usage: node bench/connections.js [runs]
const path = require("node:path");
process.env.IRTA_PAGES = process.env.IRTA_PAGES || path.join(__dirname, "../build/pages");
const { serve, launch } = require("../tests/support/browser");
const { openClient } = require("../tests/support/chat_window");
const service = require("../tests/service/double");

const runs = Number(process.argv[2]) || 9;
const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];

(async () => {
  const suite = { server: await serve(), browser: await launch(), cloud: await service.start() };
  try {
    const t = suite.cloud.account("bench").telegram;
    t.linked = true;
    t.inbox = Array.from({ length: 80 }, (_, i) => ({ key: `k${i}`, name: `Собеседник ${i}`, canReply: i % 3 !== 0,
      text: i === 7 ? "я".repeat(1000000) : `Сообщение ${i}: когда встречаемся и что взять с собой?` }));
    const c = await openClient(suite, { account: "bench" });
    const { page } = c;
    await page.waitForFunction(() => window.account?.code === "acc-bench");
    const frame = "new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))";
    const screen = [], key = [], inbox = [];
    for (let i = 0; i < runs; i++) {
      screen.push(await page.evaluate(`(async () => { navigate("chat"); await ${frame};
        const t = performance.now(); navigate("connections"); await ${frame};
        if (!document.querySelector(".connections36")) throw new Error("no screen"); return performance.now() - t; })()`));
      key.push(await page.evaluate(`(async () => { const f = document.querySelector(".find36");
        const t = performance.now(); f.value = "карт"; f.dispatchEvent(new Event("input")); await ${frame};
        const d = performance.now() - t; f.value = ""; f.dispatchEvent(new Event("input")); return d; })()`));
      inbox.push(await page.evaluate(`(async () => {
        const t = performance.now();
        [...document.querySelectorAll(".card36")].find((c) => c.querySelector("strong").textContent === "Секретарь").click();
        await new Promise((r) => { const w = () => (document.querySelectorAll(".message36").length === 80 ? r() : setTimeout(w, 1)); w(); });
        await ${frame};
        const d = performance.now() - t;
        for (const m of document.querySelectorAll("dialog")) { m.close(); m.remove(); }
        return d; })()`));
    }
    console.log(`@@\tConnections: the screen drawn from the chat (Chromium)\t${median(screen).toFixed(1)} ms`);
    console.log(`@@\tConnections: one search keystroke to its frame (Chromium)\t${median(key).toFixed(1)} ms`);
    console.log(`@@\tConnections: secretary inbox of 80 messages, one 1 MB, press to frame (Chromium, double on loopback)\t${median(inbox).toFixed(1)} ms`);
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
