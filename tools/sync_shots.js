#!/usr/bin/env node
// Screenshots of the workspace synchronisation in the real chat window under Xvfb, signed in to
// the service double: the confirmation, the settings section off, synchronised and failing,
// "Черновики", and a conflict's copy in the sidebar, in the light and the dark theme.
// Usage: node tools/sync_shots.js [build folder, default build] [output folder, default out/shots]
const path = require("node:path");
const { out, until, sleep, signIn, withHost, run } = require("./support/shots");

const KEY = "irta1:acc-alice";
const row = (q, a, id = null) => [q, a, "Ирта", [], null, "", id, [], false, []];
const record = (syncOn) => ({
  syncOn,
  chats: [
    [row("План поездки в Казань", "Вот план на три дня: кремль, набережная, Свияжск.", "trip"), row("А где поесть?", "Попробуй эчпочмаки в центре.")],
    [row("План поездки в Казань", "Вот план на три дня: кремль, набережная, Свияжск.", "trip-copy"), row("А если дождь?", "Музеи и галереи.")],
    [row("Список покупок на неделю", "Молоко, хлеб, овощи, крупы.", "shop")],
    [row("Как ответить клиенту о сроках?", "Честно назвать дату и причину задержки.", "client")],
  ],
  drafts69: [
    { id: "d-phone", text: "Напомни мне завтра позвонить в банк и уточнить условия вклада", at: Date.now() - 3600000 },
    { id: "d-laptop", text: "Черновик письма: «Добрый день! Отправляю отчёт за май, посмотрите, пожалуйста, раздел о расходах»", at: Date.now() - 86400000 },
  ],
});

run(() => withHost({ size: { width: 1120, height: 820 }, pages: ["quick", "main"] }, async ({ cloud, desktop, irta }) => {
  const { inspect } = irta;
  const main = (script) => inspect.eval("main", script);
  await signIn(irta, cloud, "alice");
  const open = async (syncOn, theme, hash) => {
    await inspect.eval("quick", `localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(JSON.stringify(record(syncOn)))});
      localStorage.setItem("irtaSettings", ${JSON.stringify(JSON.stringify({ theme }))}); return 1`);
    await inspect.navigate("main", `irta://localhost/client/app.html?login=1&${theme}${syncOn}#${hash}`);
    await until(() => main(`return !!window.account && account.code === "acc-alice" && !!document.querySelector("#app:not([hidden])")`).catch(() => false),
      { timeout: 60000 });
    await main(`navigate(${JSON.stringify(hash)}); return 1`);
    await sleep(1200);
  };
  const shot = async (name) => {
    await sleep(700);
    const file = path.join(out, `sync-${name}.png`);
    await desktop.screenshot(file);
    console.log(file);
  };
  const section = () => main(`document.querySelector(".sync69").scrollIntoView({ block: "center" }); return 1`);
  for (const theme of ["light", "dark"]) {
    cloud.account("alice").rev = 0;
    cloud.account("alice").data = null;
    await open(false, theme, "settings");
    await section();
    await shot(`off-${theme}`);
    await main(`document.querySelector(".sync69 [role=radio]").click(); return 1`);
    await shot(`confirm-${theme}`);
    await main(`document.querySelector("dialog[open] .primary15").click(); return 1`);
    await until(() => main(`return /^Синхронизировано/.test(document.getElementById("syncStatus69")?.textContent)`));
    await section();
    await shot(`on-${theme}`);
    cloud.knob("sync", { drop: true });
    await main(`return syncWorkspace().then(() => 1)`);
    await shot(`failed-${theme}`);
    await main(`drafts69(); return 1`);
    await shot(`drafts-${theme}`);
    await main(`document.querySelector("dialog[open]").remove(); location.hash = "#chat"; return 1`);
    await main(`document.querySelector(".chatItem15").click(); return 1`);
    await shot(`copy-${theme}`);
  }
}));
