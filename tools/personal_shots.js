#!/usr/bin/env node
// Screenshots of the chat window's personal screens in the real host under Xvfb, signed in to the
// service double, light and dark desktops: «Моя Ирта», the memory dialog, «Сводка и напоминания»,
// background jobs and an open one, devices, projects, an empty chat inside a project, and the
// memory and reminders forms a phrase typed in the composer fills.
// Usage: node tools/personal_shots.js [build folder, default build] [output folder, default out/shots]
const { local, until, signIn, perScheme, run } = require("./support/shots");
const DAY = 86400000;

function seedAccount(cloud) {
  const a = cloud.account("lena");
  const now = Date.now();
  a.nickname = "Лена";
  a.profile = {
    enabled: true, auto: true, memory: "Обращайся на ты, пиши кратко.", time: "09:00", daily: true, tone: [1, 2, 0, 2, 1],
    goals: [{ title: "Пробежать 10 км", done: false }, { title: "Прочитать «Войну и мир»", done: true }, { title: "Выучить 500 испанских слов", done: false }],
    tasks: [
      { title: "Позвонить маме", at: now - 2 * 3600000, done: false },
      { title: "Оплатить интернет", at: now - 3600000, done: true },
      { title: "Забрать посылку на почте", at: now + 3 * 3600000, done: false },
      { title: "Записаться к стоматологу", at: now + 2 * DAY, done: false },
    ],
  };
  a.memory = [
    { id: "f1", text: "Я обычно встаю в 7 и бегаю по утрам", created: now - 120 * DAY, kind: "auto" },
    { id: "f2", text: "Люблю зелёный чай без сахара", created: now - 10 * DAY, kind: "manual" },
    { id: "f3", text: "Работаю над проектом ремонта кухни", created: now - 2 * DAY, kind: "auto" },
    { id: "f4", text: "Итог · сдала квартальный отчёт", created: now - 3600000, kind: "manual" },
  ];
  a.activity = [
    { kind: "task", id: "j1", title: "Выжимка договора аренды", text: "…", state: "done", started: now - DAY,
      answer: "1. Срок аренды — 11 месяцев.\n2. Залог возвращается в течение 14 дней.\n3. Коммунальные платежи оплачивает арендатор." },
    { kind: "task", id: "j2", title: "План подготовки к марафону", text: "…", state: "running", started: now + 3600000 },
    { kind: "task", id: "j3", title: "Сравнение тарифов связи", text: "…", state: "failed", started: now - 2 * DAY },
  ];
  a.devices = [{ kind: "device", id: "d-phone", name: "Телефон Лены", state: "ready", updated: now - 5 * 60000 }];
}

function workspace() {
  const chats = [
    [["Как выбрать плитку для фартука?", "Смотри на стойкость к жиру и воде: керамогранит или глазурованная плитка.", "Ирта", [], null, "p1", "pc1"]],
    [["Смета на кухню до 300 000 ₽", "Разделим на работы, материалы и технику.", "Ирта", [], null, "p1", "pc2"]],
    [["Рецепт борща", "Свёкла, капуста, картофель…", "Ирта", [], null, null, "c1"]],
    [["Письмо арендодателю", "Здравствуйте! Пишу по поводу…", "Ирта", [], null, null, "c2"]],
  ];
  const projects = [
    { id: "p1", name: "Ремонт кухни", notes: "Бюджет 300 000 ₽, сроки — до мая.", files: [{ name: "смета.csv", text: "работа;цена" }, { name: "замеры.txt", text: "3,2 × 2,4 м" }] },
    { id: "p2", name: "Испанский", notes: "", files: [] },
  ];
  return { chats, projects };
}

run(() => perScheme({ prefix: "personal", size: { width: 1280, height: 860 }, settle: 900 }, async ({ cloud, irta, inspect, page, shot }) => {
  seedAccount(cloud);
  const route = async (hash, ready) => {
    await page(`location.hash = ${JSON.stringify(hash)}; return 1`);
    await until(() => page(`return !!document.querySelector(${JSON.stringify(ready)})`), { what: hash, timeout: 30000 });
  };
  await signIn(irta, cloud, "lena");
  await inspect.eval("quick", `localStorage.clear(); localStorage.setItem("cloud18", "on");
    localStorage.setItem("irta1:acc-lena", ${JSON.stringify(JSON.stringify(workspace()))}); return 1`);
  await inspect.navigate("main", local + "?personal");
  await until(() => page(`return !!window.account && account.code === "acc-lena" && !!document.querySelector('#app:not([hidden]) #input15')`),
    { what: "signed-in chat", timeout: 60000 });
  await page("irtaPulse(); return 1");

  await route("#companion", ".toneRow33");
  await shot("mine");
  await page("openMemory(); return 1");
  await until(() => page("return !!document.querySelector('.fact33')"), { what: "facts" });
  await shot("memory");
  await page("document.querySelector('dialog.memory33').close(); document.querySelector('dialog.memory33').remove(); return 1");
  await route("#companion?tab=plan", ".tasks33");
  await shot("plan");
  await route("#companion?tab=tasks", ".job33");
  await shot("jobs");
  await page("document.querySelector('.jobTitle33').click(); return 1");
  await shot("job");
  await page("openDevices(); return 1");
  await shot("devices");
  await page("document.querySelector('dialog.devices33').close(); document.querySelector('dialog.devices33').remove(); return 1");
  await route("#projects", ".job33");
  await shot("projects");
  await page("document.querySelector('.job33 .jobTitle33').click(); return 1");
  await until(() => page("return !!document.querySelector('.welcome15') && !document.getElementById('chat15').hidden"), { what: "project chat" });
  await shot("project-chat");

  // phrases typed in the composer: "запомни итог" fills the memory form with the last
  // answer, "напомни …" the reminders form with its proposal
  const say = (text) => page(`document.getElementById("input15").value = ${JSON.stringify(text)};
    document.getElementById("send15").click(); return 1`);
  await route("#projects", ".job33");
  await page("[...document.querySelectorAll('.page15 button')].find((b) => b.textContent === 'В личный чат').click(); return 1");
  await until(() => page("return !!document.querySelector('.chatItem15')"), { what: "personal chats" });
  await page("[...document.querySelectorAll('.chatItem15')].find((b) => b.textContent.includes('Рецепт борща')).click(); return 1");
  await until(() => page("return !!document.querySelector('.row15')"), { what: "the chat's rows" });
  await say("запомни итог");
  await until(() => page("return !!document.querySelector('.memory33 .fact33')"), { what: "memory form" });
  await shot("memory-summary");
  await page("document.querySelector('dialog.memory33').close(); document.querySelector('dialog.memory33').remove(); return 1");
  await say("напомни завтра в 10 забрать костюм из химчистки");
  await until(() => page("return !!document.querySelector('.tasks33')"), { what: "reminders form" });
  await shot("plan-proposal");
}));
