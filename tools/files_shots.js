#!/usr/bin/env node
// Screenshots of the chat window's "Файлы" screen in the real host under Xvfb, light and dark
// desktops: empty, with two PDFs, with a .docx to change, preparing, failed, and the two
// confirmations of a message's attachments (a photo, text files).
// Usage: node tools/files_shots.js [build folder, default build] [output folder, default out/shots]
const { local, until, sleep, signIn, perScheme, run } = require("./support/shots");
const { pdfOf } = require("../tests/support/files68");
const b64 = (buffer) => JSON.stringify(buffer.toString("base64"));
// A File in the page from base64, as a chooser would give it.
const fileOf = (name, base64) => `new File([Uint8Array.from(atob(${base64}), (c) => c.charCodeAt(0))], ${JSON.stringify(name)})`;

run(() => perScheme({ prefix: "files", size: { width: 1280, height: 860 }, settle: 600 }, async ({ cloud, irta, inspect, page, shot }) => {
  const status = () => page("return document.querySelector('.status68')?.textContent ?? ''");
  // signed in: the photo's confirmation needs an account with the vision model
  await signIn(irta, cloud, "anna");
  await inspect.eval("quick", `localStorage.clear(); localStorage.setItem("cloud18", "on"); return 1`);
  await inspect.navigate("main", local + "?login=1");
  await until(() => page("return !!window.account && account.code === 'acc-anna' && !!document.querySelector('#app:not([hidden]) #input15')"),
    { what: "signed in chat", timeout: 60000 });
  await page(`location.hash = "#files"; return 1`);
  await until(() => page("return !!document.querySelector('.files68')"), { what: "files screen" });
  await shot("empty");

  await page(`files68("", [${fileOf("Договор аренды.pdf", b64(pdfOf(3)))}, ${fileOf("Приложение 1 — акт.pdf", b64(pdfOf(2)))}]); return 1`);
  await shot("two-pdfs");

  await page(`files68("Новая редакция пункта 4", [${fileOf("Отчёт за квартал.docx", b64(Buffer.from("PK")))}], "replace");
    document.querySelector(".param68").value = "старая редакция"; return 1`);
  await shot("docx");

  await page(`const u = new Uint8Array(24 * 1048576); for (let i = 0; i < u.length; i += 65536) crypto.getRandomValues(u.subarray(i, i + 65536));
    files68("", [new File([u], "Фотографии с поездки.bin")], "zip"); return 1`);
  await page("document.querySelector('.primary68').click(); return 1");
  await shot("preparing", 150);
  await until(async () => (await status()) !== "Подготовка…", { what: "zip done", timeout: 60000 });

  await page(`files68("", [${fileOf("Счёт.pdf", b64(Buffer.from("это не PDF, а текст")))}], "split");
    document.querySelector(".param68").value = "1"; document.querySelector(".primary68").click(); return 1`);
  await until(async () => (await status()) === "Проверь формат файла", { what: "failure shown" });
  await shot("failed");

  // the confirmations of a message's attachments, over the chat
  await page(`location.hash = "#chat"; return 1`);
  await sleep(300);
  await page(`const c = document.createElement("canvas"); c.width = 800; c.height = 600; c.getContext("2d").fillRect(0, 0, 400, 300);
    c.toBlob((b) => attachments68("Что на фото?", [new File([b], "Снимок.png", { type: "image/png" })], { id: 7, name: "Qwen 3.6 Flash" }, {}), "image/png"); return 1`);
  await until(() => page("return !!document.querySelector('dialog[open]')"), { what: "photo confirmation" });
  await shot("confirm-photo");
  await page(`[...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent === "Отмена").click(); return 1`);
  await until(() => page("return !document.querySelector('dialog[open]')"), { what: "closed" });
  await page(`attachments68("Сравни цифры", [new File(["a;b\\n1;2"], "продажи.csv"), new File(["# План"], "план.md")], { id: 3, name: "Qwen 3.7 Plus" }, {}); return 1`);
  await until(() => page("return !!document.querySelector('dialog[open]')"), { what: "text confirmation" });
  await shot("confirm-texts");
  await page(`[...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent === "Отмена").click(); return 1`);
  // files attached in the composer, waiting for the send
  await until(() => page("return !document.querySelector('dialog[open]')"), { what: "closed" });
  await page(`attach68([new File(["a;b\\n1;2"], "продажи за март.csv"), ${fileOf("Договор аренды.pdf", b64(pdfOf(3)))}]);
    const input = document.querySelector("#input15"); input.value = "Что изменилось по сравнению с февралём?"; return 1`);
  await shot("attached");
}));
