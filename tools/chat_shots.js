#!/usr/bin/env node
// Screenshots of the chat window in the real host under Xvfb, light and dark desktops: the boot
// screen and its failure, the welcome, a rich thread beside a long history, search, settings
// (with "Оформление" set against the desktop), the "Центр Ирты" hub, the studio in its frame
// and the lock screen.
// Usage: node tools/chat_shots.js [build folder, default build] [output folder, default out/shots]
const { local, until, signIn, perScheme, run } = require("./support/shots");

const RICH = [
  "Вот план на неделю с оценкой времени:",
  "",
  "| День | Часы |",
  "|---|---|",
  "| Понедельник | 3 |",
  "| Вторник | 5 |",
  "| Среда | 2 |",
  "",
  "1. **Почта и встречи** — утром, пока свежая голова.",
  "2. Отчёт — по частям, *не больше часа* за раз.",
  "",
  "```python",
  "hours = {\"пн\": 3, \"вт\": 5, \"ср\": 2}",
  "print(sum(hours.values()))  # 10",
  "```",
  "",
  "> Совет: оставь пятницу свободной для неожиданностей.",
].join("\n");

const seed = (chats) => `localStorage.clear(); localStorage.setItem("irta1:device18", ${JSON.stringify(JSON.stringify({ chats }))}); return 1`;

function history() {
  const chats = [[
    ["Составь план на неделю", RICH, "Ирта", [], null, null, "rich"],
    ["А если в среду будет созвон?", "Тогда перенеси отчёт на **четверг** и оставь среду на подготовку к созвону.", "Ирта", [], null, null],
  ]];
  const topics = ["Рецепт борща на большую семью", "Как выбрать ноутбук для учёбы", "Письмо арендодателю о ремонте",
    "Идеи подарка маме", "План поездки в Казань", "Разобрать выписку по карте", "Перевод инструкции к роутеру"];
  for (let i = 1; i < 300; i++) chats.push([[`${topics[i % topics.length]}${i > 6 ? ` (${i})` : ""}`, "Ответ.", "Ирта", [], null, null, "c" + i]]);
  return chats;
}

run(() => perScheme({ prefix: "chat", size: { width: 1280, height: 860 } }, async ({ cloud, irta, inspect, page, shot, shade }) => {
  // The page at that address drawn (not the one before it, still up while the new one loads).
  const open = async (address) => {
    await inspect.navigate("main", address);
    await until(() => page(`return location.href === ${JSON.stringify(address)} && !!document.querySelector('#app:not([hidden]) #input15')`),
      { what: "chat drawn", timeout: 60000 });
  };
  // The boot screen while the signed-in account's state is slow, and after 12 s.
  await signIn(irta, cloud, "anna");
  await inspect.eval("quick", `localStorage.clear(); localStorage.setItem("cloud18", "on"); return 1`);
  cloud.knob("state", { delay: 16000 });
  await inspect.navigate("main", local + "?boot");
  await until(() => page("return !!document.getElementById('boot15') && location.search === '?boot'"), { what: "boot screen" });
  await shot("boot", 300);
  await until(() => page("return !document.querySelector('#boot15 button').hidden"), { what: "boot failure", timeout: 20000 });
  await shot("boot-failed", 200);

  await inspect.eval("quick", "localStorage.clear(); return 1");
  await open(local + "?welcome");
  await shot("welcome", 1200);

  await inspect.eval("quick", seed(history()));
  await open(local + "?history");
  await page("document.querySelector('.chatItem15').click(); return 1");
  await shot("thread");
  await page("document.getElementById('history15').scrollTop = 5000; return 1");
  await shot("long-history");

  await page(`document.getElementById("search15").click(); const s = document.getElementById("searchInput15");
    s.value = "план"; s.dispatchEvent(new Event("input")); return 1`);
  await shot("search");
  await page(`document.getElementById("search15").click(); location.hash = "#settings"; return 1`);
  await shot("settings");
  // "Оформление" set against the desktop's scheme.
  await page(`document.querySelector('.segmented15 [role=radio]:nth-child(${shade === "light" ? 3 : 2})').click(); return 1`);
  await shot("settings-chosen");
  await page(`document.querySelector('.segmented15 [role=radio]:nth-child(1)').click(); location.hash = "#chat"; return 1`);

  await page("document.getElementById('mine15').click(); return 1");
  await until(() => page("return !!document.querySelector('.hubOpen33')"), { what: "«Моя Ирта»" });
  await page("document.querySelector('.hubOpen33').click(); return 1");
  await shot("hub");
  await page("[...document.querySelectorAll('.hubEntry15')].find((b) => b.textContent.includes('Студия Ирты')).click(); return 1");
  await until(() => page(`const f = document.querySelector("dialog.studio15 iframe");
    return !!f && f.contentDocument?.readyState === "complete" && !!f.contentDocument.body?.classList.contains("shown")`), { what: "studio in its frame", timeout: 30000 });
  await shot("studio", 2000);
  await page("document.querySelector('dialog.studio15').close(); document.querySelector('dialog.studio15')?.remove(); showLock69(); return 1");
  await shot("lock");
}));
