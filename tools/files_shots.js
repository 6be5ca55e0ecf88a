#!/usr/bin/env node
// Screenshots of the chat window's "Файлы" screen in the real host under Xvfb, light and dark
// desktops: empty, with two PDFs, with a .docx to change, preparing, failed, and the two
// confirmations of a message's attachments (a photo, text files).
// Usage: node tools/files_shots.js [build folder, default build] [output folder, default out/shots]
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "..");
const build = path.resolve(root, process.argv[2] || "build");
const out = path.resolve(root, process.argv[3] || "out/shots");
process.env.IRTA_EXE = process.env.IRTA_EXE || path.join(build, "irta");
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");
const service = require("../tests/service/double");
const { pdfOf } = require("../tests/support/files68");

const local = "irta://localhost/client/app.html";
const schemes = { light: { GTK_THEME: "Adwaita" }, dark: { GTK_THEME: "Adwaita:dark" } };
const b64 = (buffer) => JSON.stringify(buffer.toString("base64"));
// A File in the page from base64, as a chooser would give it.
const fileOf = (name, base64) => `new File([Uint8Array.from(atob(${base64}), (c) => c.charCodeAt(0))], ${JSON.stringify(name)})`;

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const cloud = await service.start();
  const desktop = await startDesktop({ width: 1280, height: 860 });
  const files = [];
  try {
    for (const [shade, env] of Object.entries(schemes)) {
      const irta = await startIrta(desktop, { env: { ...cloud.env, ...env } });
      const { inspect } = irta;
      const shot = async (name, settle = 600) => {
        await sleep(settle);
        const w = await inspect.window("main");
        const full = path.join(out, ".files-full.png");
        await desktop.screenshot(full);
        const file = path.join(out, `files-${name}-${shade}.png`);
        await desktop.run("convert", [full, "-crop", `${w.width}x${w.height}+${w.x}+${w.y}`, "+repage", file]);
        fs.rmSync(full);
        files.push(file);
      };
      const page = (script) => inspect.eval("main", script);
      const status = () => page("return document.querySelector('.status68')?.textContent ?? ''");
      try {
        await irta.loaded("quick");
        await irta.loaded("main");
        await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
        await until(async () => (await inspect.window("main")).visible, { what: "chat shown" });
        // signed in: the photo's confirmation needs an account with the vision model
        await inspect.navigate("main", cloud.origin + cloud.signIn("anna"));
        await until(async () => (await inspect.window("main")).address === cloud.origin + "/app.html", { what: "signed in" });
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
      } finally {
        await irta.stop();
      }
    }
    console.log(files.join("\n"));
  } finally {
    await desktop.stop();
    await cloud.stop();
  }
}

main().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
