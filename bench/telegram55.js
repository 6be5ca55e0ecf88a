#!/usr/bin/env node
// The personal Telegram panel in the real chat window against the MTProto stand-in on loopback:
// the chat page boots without the library; the panel's press to a drawn QR code, first and warm;
// 80 personal dialogs from the press to their frame; and twenty open/close cycles, after which no
// socket or library timer is left and the chat web process is measured against its start.
// Prints figures; asserts nothing. Usage: node bench/telegram55.js
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, until, sleep } = require("../tests/support/desktop");
const { launch, ready } = require("../tests/e2e/tools/pages");
const telegram = require("../tests/service/telegram");
const { figure, dirty, chatProcess, median } = require("./support/measure");

const f = (x) => x.toFixed(1);

(async () => {
  const [desktop, tg] = await Promise.all([startDesktop(), telegram.start()]);
  // the user's own chat and 85 people with a message each: the panel asks for 80
  tg.peers = tg.peers.filter((p) => p.kind === "self").concat(Array.from({ length: 85 }, (_, i) => ({ kind: "user", id: 5000 + i, firstName: "Собеседник", lastName: String(i) })));
  for (let i = 0; i < 85; i++) tg.history[5000 + i] = [{ id: 10000 + i, out: false, text: "Привет " + i, date: Math.floor(Date.now() / 1000) - i }];
  fs.writeFileSync(path.join(desktop.home, ".irta-telegram.json"), JSON.stringify({ api_id: tg.apiId, api_hash: tg.apiHash }));
  const setting = path.join(desktop.dir, "telegram-stand-in.json");
  fs.writeFileSync(setting, JSON.stringify(tg.settings));
  const irta = await launch(desktop, { env: { IRTA_TEST_TELEGRAM: setting } });
  try {
    const main = (script) => irta.inspect.eval("main", script);
    await ready(irta, "quick", "main");
    // shown, as the user has it: a hidden window draws no frames
    await irta.inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
    await until(async () => (await irta.inspect.window("main")).visible, { what: "chat window shown" });
    await until(() => main("return !!document.getElementById('connections15')"), { what: "the sidebar", timeout: 60000 });
    await main("document.getElementById('connections15').click(); return 1");
    await until(() => main("return !!document.querySelector('.connections36')"), { timeout: 60000 });
    const atBoot = await main(`return { kit: !!window.irtaTelegramKit,
      fetched: performance.getEntriesByType("resource").some((e) => e.name.includes("telegram.js")),
      paint: performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? null }`);
    figure("Telegram: library loaded at the chat page's boot", atBoot.kit || atBoot.fetched ? "yes" : "no", "no");
    if (atBoot.paint != null) figure("Telegram: chat page first contentful paint (real host)", `${f(atBoot.paint)} ms`);

    // Live timers, counted from here on: the library's go through these.
    await main(`const live = window.__timers = new Set();
      const st = window.setTimeout, ct = window.clearTimeout, si = window.setInterval, ci = window.clearInterval;
      window.setTimeout = (fn, ms, ...a) => { const id = st((...x) => { live.delete(id); typeof fn === "function" && fn(...x); }, ms, ...a); live.add(id); return id; };
      window.clearTimeout = (id) => { live.delete(id); ct(id); };
      window.setInterval = (fn, ms, ...a) => { const id = si(fn, ms, ...a); live.add(id); return id; };
      window.clearInterval = (id) => { live.delete(id); ci(id); };
      return 1`);
    // The press and the drawn code are timed in the page; the test channel answers one call at a time.
    const toQr = async () => {
      await main(`window.__qr = null; const t = performance.now();
        [...document.querySelectorAll(".card36")].find((b) => b.textContent.includes("Личный аккаунт")).click();
        const w = () => (document.querySelector("dialog.telegram55 .status55")?.textContent.startsWith("Сеанс")
          ? requestAnimationFrame(() => requestAnimationFrame(() => { window.__qr = performance.now() - t; })) : setTimeout(w, 2));
        w(); return 1`);
      return until(() => main("return window.__qr"), { what: "the QR code", timeout: 30000, every: 20 });
    };
    const closePanel = () => main(`document.querySelector("dialog.telegram55 header .iconButton15").click(); return 1`);
    const cold = await toQr();
    const during = await main("return window.__timers.size");
    await closePanel();
    await until(() => tg.open() === 0, { what: "closed" });
    const warm = [];
    for (let i = 0; i < 5; i++) {
      warm.push(await toQr());
      await closePanel();
      await until(() => tg.open() === 0, { what: "closed" });
    }
    figure("Telegram: press to QR drawn, first (library loaded, real host)", `${f(cold)} ms`, "≤ 2000 ms");
    figure("Telegram: press to QR drawn, warm (median of 5)", `${f(median(warm))} ms`, "≤ 1000 ms");

    // twenty open/close cycles
    await sleep(2000);
    const pid = chatProcess(irta.proc.pid);
    const timersBefore = await main("return window.__timers.size");
    const before = dirty(pid);
    // twenty cycles, then the process settled; its written memory after
    const twenty = async () => {
      for (let i = 0; i < 20; i++) {
        await toQr();
        await closePanel();
      }
      await until(() => tg.open() === 0, { what: "every socket closed", timeout: 20000 });
      await sleep(5000);
      return dirty(pid);
    };
    const after = await twenty();
    const timersAfter = await main("return window.__timers.size");
    const sockets = tg.open();
    // twenty more: garbage not yet collected levels off, a leak keeps growing
    const again = await twenty();
    figure("Telegram: sockets left after 20 open/close cycles", String(sockets), "0");
    figure("Telegram: timers left after 20 cycles (live, against before)", `${timersAfter} (before ${timersBefore}, ${during} during a QR step)`, "no more");
    figure("Telegram: chat web process private memory after 20 cycles", `${f(after - before)} MiB (${f(before)} → ${f(after)}; 20 more: ${f(again)})`, "within 5 MiB");

    // signed in: the dialogs
    await toQr();
    tg.scan();
    await until(() => main("return document.querySelectorAll('dialog.telegram55 .dialog55').length === 80"), { what: "the dialogs", timeout: 30000 });
    const drawn = [], answered = [];
    for (let i = 0; i < 5; i++) {
      await main(`[...document.querySelectorAll("dialog.telegram55 .dialog55")][3].click(); return 1`);
      await until(() => main("return !!document.querySelector('dialog.telegram55 .back55')"), { what: "a dialog" });
      await main(`window.__drawn = null; const t = performance.now(); document.querySelector("dialog.telegram55 .back55").click();
        const w = () => (document.querySelectorAll("dialog.telegram55 .dialog55").length === 80
          ? requestAnimationFrame(() => requestAnimationFrame(() => { window.__drawn = [performance.now() - t, Date.now()]; })) : setTimeout(w, 1));
        w(); return 1`);
      const [took, end] = await until(() => main("return window.__drawn"), { what: "the dialogs drawn", every: 20 });
      drawn.push(took);
      answered.push(end - tg.calls.filter((c) => c.method === "messages.getDialogs").at(-1).at);
    }
    figure("Telegram: 80 dialogs, press to frame (stand-in on loopback, median of 5)", `${f(median(drawn))} ms`);
    figure("Telegram: 80 dialogs, the stand-in's answer to the drawn frame (median of 5)", `${f(median(answered))} ms`, "≤ 50 ms");
  } finally {
    await irta.stop();
    await tg.stop();
    await desktop.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
