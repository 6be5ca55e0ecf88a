#!/usr/bin/env node
// Screenshots of the connections screen in the real chat window under Xvfb, signed in to the
// service double with a linked Telegram secretary: the screen, a site shortcut, the map's route
// switch, the note and event files, the personal-account notice and the secretary's inbox with a
// previewed reply, each in the light and the dark theme; then the personal Telegram panel against
// the MTProto stand-in: unset, its QR code, the two-step password, the dialogs and a reply to confirm.
// Usage: node tools/connections_shots.js [build folder, default build] [output folder, default out/shots]
const fs = require("node:fs");
const path = require("node:path");
const { out, until, sleep, signIn, openSignedIn, withHost, run } = require("./support/shots");
const telegram = require("../tests/service/telegram");

const tap = (name) => `[...document.querySelectorAll(".card36")].find((c) => c.querySelector("strong").textContent === ${JSON.stringify(name)}).click()`;
const fill = (selector, value) => `{ const e = document.querySelector(${JSON.stringify(selector)}); e.value = ${JSON.stringify(value)}; e.dispatchEvent(new Event("input")); }`;
const scenes = [
  ["screen", ""],
  ["site", `${tap("Кинопоиск")}; await new Promise((r) => setTimeout(r, 100)); ${fill("dialog.site36 input", "Брат 2")}`],
  ["route", `${tap("Google Карты")}; await new Promise((r) => setTimeout(r, 100)); ${fill("dialog.site36 input", "Казань, Кремль")};
    document.querySelector("dialog.site36 [role=switch]").checked = true`],
  ["note", `${tap("Obsidian")}; await new Promise((r) => setTimeout(r, 100)); ${fill("dialog.site36 input", "План: май/июнь")};
    ${fill("dialog.site36 textarea", "# Май\\n- купить билеты\\n- позвонить маме")}`],
  ["event", `${tap("Яндекс Календарь")}; await new Promise((r) => setTimeout(r, 100)); ${fill("dialog.site36 input", "Созвон с командой")};
    document.querySelector("dialog.site36 input[type=datetime-local]").value = "2027-01-12T10:30"`],
  ["secretary", `${tap("Секретарь")};
    await new Promise((r) => { const t = setInterval(() => { if (document.querySelector(".message36")) { clearInterval(t); r(); } }, 50); });
    document.querySelector(".message36").click();
    ${fill(".reply36 textarea", "Буду в пять, захвачу документы.")};
    document.querySelector(".reply36 .primary15").click();
    await new Promise((r) => { const t = setInterval(() => { if (document.querySelector(".to36").textContent) { clearInterval(t); r(); } }, 50); })`],
];

// A linked secretary with three messages, one of them from a channel that takes no reply.
const inbox = (cloud) => {
  const t = cloud.account("alice").telegram;
  t.linked = true;
  t.inbox = [
    { key: "k1", name: "Анна Смирнова", text: "Привет! Успеешь к пяти? Нужно подписать договор.", canReply: true, chat: "личный чат" },
    { key: "k2", name: "Пётр", text: "Скинул фото с выходных 📷", canReply: true, chat: "личный чат" },
    { key: "k3", name: "Новости района", text: "Завтра отключат горячую воду с 10:00 до 18:00.", canReply: false },
  ];
};

run(async () => {
  const tg = await telegram.start({ password: "пароль" });
  let settingsFile = "";
  // the owner's settings in the test home, and the stand-in's address and key for the host
  const env = (desktop) => {
    settingsFile = path.join(desktop.home, ".irta-telegram.json");
    fs.writeFileSync(settingsFile, JSON.stringify({ api_id: tg.apiId, api_hash: tg.apiHash }));
    const standIn = path.join(desktop.dir, "telegram-stand-in.json");
    fs.writeFileSync(standIn, JSON.stringify(tg.settings));
    return { IRTA_TEST_TELEGRAM: standIn };
  };
  try {
    await withHost({ size: { width: 1180, height: 820 }, before: inbox, env }, async ({ cloud, desktop, irta }) => {
      await signIn(irta, cloud, "alice");
      await openSignedIn(irta, "alice");
      await irta.inspect.ask({ op: "show", label: "main" });
      for (const scheme of ["light", "dark"]) {
        for (const [name, script] of scenes) {
          await irta.inspect.eval("main", `for (const d of document.querySelectorAll("dialog")) { d.close(); d.remove(); }
            setPref("theme", ${JSON.stringify(scheme)}); navigate("connections"); return true`);
          await until(() => irta.inspect.eval("main", `return !!document.querySelector(".connections36")`));
          await sleep(500);
          await irta.inspect.eval("main", `${script}; return true`);
          await sleep(700);
          const file = path.join(out, `connections-${name}-${scheme}.png`);
          await desktop.screenshot(file);
          console.log(file);
        }
        // the personal Telegram panel, step by step as the user meets it
        const main = (script) => irta.inspect.eval("main", script);
        const shot = async (name) => {
          await sleep(700);
          const file = path.join(out, `connections-telegram-${name}-${scheme}.png`);
          await desktop.screenshot(file);
          console.log(file);
        };
        const closePanel = `document.querySelector("dialog.telegram55 header .iconButton15")?.click()`;
        await main(`for (const d of document.querySelectorAll("dialog")) { d.close(); d.remove(); } return true`);
        fs.renameSync(settingsFile, settingsFile + ".away");
        await main(`${tap("Личный аккаунт")}; return true`);
        await until(() => main(`return document.querySelector("dialog.telegram55 .status55")?.textContent.startsWith("Для этой")`));
        await shot("unset");
        fs.renameSync(settingsFile + ".away", settingsFile);
        await main(`${closePanel}; ${tap("Личный аккаунт")}; return true`);
        await until(() => main(`return document.querySelector("dialog.telegram55 .status55")?.textContent.startsWith("Сеанс")`), { timeout: 30000 });
        await shot("qr");
        tg.scan();
        await until(() => main(`return !!document.querySelector("dialog.telegram55 .password55 input")`), { timeout: 30000 });
        await shot("password");
        await main(`const i = document.querySelector("dialog.telegram55 .password55 input"); i.value = "пароль"; i.form.requestSubmit(); return true`);
        await until(() => main(`return document.querySelectorAll("dialog.telegram55 .dialog55").length > 0`), { timeout: 30000 });
        await shot("dialogs");
        await main(`[...document.querySelectorAll("dialog.telegram55 .dialog55")].find((b) => b.textContent.startsWith("Анна")).click(); return true`);
        await until(() => main(`return document.querySelectorAll("dialog.telegram55 .line55").length > 0`));
        await main(`document.querySelector("dialog.telegram55 .compose55 textarea").value = "Да, буду к пяти. Документы возьму.";
          [...document.querySelectorAll("dialog.telegram55 button")].find((b) => b.textContent === "Ответить").click(); return true`);
        await shot("reply");
        await main(`document.querySelector("dialog.telegram55 .back55").click(); return true`);
        await until(() => main(`return !!document.querySelector("dialog.telegram55 .head55 button")`));
        await main(`document.querySelector("dialog.telegram55 .head55 button").click(); return true`);
        await until(() => main(`return !document.querySelector("dialog.telegram55")`));
      }
    });
  } finally {
    await tg.stop();
  }
});
