#!/usr/bin/env node
// Screenshots of the chat client's data-layer pieces in the real chat window under Xvfb, signed in
// to the service double: a waiting and a received file row with «Скачать файл», a proposal's button,
// «Между устройствами» with a stored file, and a nudge, in the browser's light and dark schemes.
// The chat view and its styles are the shell's; these shots show what the pieces draw themselves.
// Usage: node tools/client_shots.js [build folder, default build] [output folder, default out/shots]
const path = require("node:path");
const { out, sleep, signIn, openSignedIn, withHost, run } = require("./support/shots");

const demo = (scheme) => `
  document.documentElement.style.colorScheme = ${JSON.stringify(scheme)};
  document.body.style.cssText = "font: 15px system-ui, sans-serif; margin: 24px; background: Canvas; color: CanvasText";
  const app = document.getElementById("app");
  app.replaceChildren();
  const rows = [
    ["пришли мне файл отчёт.txt", "Ищу на компьютере… Если ответа нет, включи «Папка для телефона» в мини-чате на ПК.", "Ирта · файл", [], "wait59:j:" + Date.now(), ""],
    ["пришли мне файл план.docx", "план.docx · 24 КБ · можно скачать в течение часа", "Ирта · файл", [], "file59:f1", ""],
    ["что дальше?", "ИРТА → pc · открой калькулятор", "Ирта", [], null, ""],
  ];
  for (const r of rows) {
    const box = document.createElement("article");
    box.style.cssText = "margin: 0 0 14px; padding: 10px 14px; border: 1px solid GrayText; border-radius: 12px; max-width: 640px";
    const q = document.createElement("p"); q.textContent = r[0]; q.style.fontWeight = "600";
    const who = document.createElement("small"); who.textContent = r[2];
    const a = document.createElement("p"); a.textContent = r[1];
    box.append(q, who, a);
    const extra = fileButton59(r) || proposalButton57(r[1]);
    if (extra) box.append(extra);
    app.append(box);
  }
  const nudge = document.createElement("p");
  nudge.textContent = "Мы уже час за работой. Сделаем перерыв?";
  nudge.style.cssText = "display: inline-block; padding: 8px 14px; border-radius: 10px; background: CanvasText; color: Canvas";
  app.append(nudge);
  const screen = document.createElement("div");
  app.append(screen);
  __transfer(screen);
  await new Promise((r) => setTimeout(r, 800));
  return true`;

run(() => withHost({ size: { width: 1000, height: 900 } }, async ({ cloud, desktop, irta }) => {
  await signIn(irta, cloud, "alice");
  await openSignedIn(irta, "alice");
  cloud.storeFile("alice", "отчёт: май.pdf", Buffer.alloc(300000));
  // "Между устройствами" is a route of the shell; its module is loaded once more to hand its drawing here
  await irta.inspect.eval("main", `window.addScreen = (route, draw) => { window.__transfer = draw; };
    const s = document.createElement("script"); s.src = "transfer58.js";
    await new Promise((r) => { s.onload = r; document.head.append(s); }); return true`);
  await irta.inspect.ask({ op: "show", label: "main" });
  for (const scheme of ["light", "dark"]) {
    await irta.inspect.eval("main", demo(scheme));
    await sleep(600);
    const file = path.join(out, `client-data-${scheme}.png`);
    await desktop.screenshot(file);
    console.log(file);
  }
}));
