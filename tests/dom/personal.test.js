// The chat window's personal screens in Chromium against the service double: reminders and the
// day check across hiding and reloads, background jobs and their one announcement, profile saves
// in turn, the memory screen, the local account's limits.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite } = require("../support/browser");
const { openClient } = require("../support/chat_window");

const suite = browserSuite({ cloud: true });
const T0 = 1e12 + 1000;  // the paused clock of openClient

// A notification stand-in and a page whose visibility the test sets.
const stage = () => {
  window.__notices = [];
  window.Notification = class {
    static permission = "granted";
    constructor(title, options) { window.__notices.push([title, options && options.body]); }
  };
  window.__hidden = false;
  window.__toasts = [];
  addEventListener("DOMContentLoaded", () => {
    const shown = window.toast;
    window.toast = (text) => { window.__toasts.push(String(text)); shown(text); };
  });
  Object.defineProperty(document, "hidden", { get: () => window.__hidden, configurable: true });
  Object.defineProperty(document, "visibilityState", { get: () => (window.__hidden ? "hidden" : "visible"), configurable: true });
};
const hide = (page, hidden) => page.evaluate((h) => {
  window.__hidden = h;
  document.dispatchEvent(new Event("visibilitychange"));
}, hidden);
const notices = (page) => page.evaluate(() => window.__notices);
const toasts = (page) => page.evaluate(() => window.__toasts);

test("a reminder fires once while hidden, a silent one waits for the window, quiet mode defers", async () => {
  const a = suite.cloud.account("rita");
  a.profile.tasks = [{ title: "Позвонить <b>маме</b>", at: T0 + 30000, done: false }, { title: "старое", at: T0 - 5 * 86400000, done: true },
    "сломано", { title: "без времени", at: "завтра" }];
  const c = await openClient(suite, { account: "rita", clock: true, timezoneId: "Europe/Moscow", init: stage });
  await c.ready();
  const { page } = c;
  await hide(page, true);
  await page.clock.runFor(45000);
  assert.deepEqual(await notices(page), [["Ирта · Напоминания", "Позвонить <b>маме</b>"]]);
  await page.clock.runFor(60000);
  await hide(page, false);
  await page.clock.runFor(15000);
  assert.equal((await notices(page)).length, 1);

  // no notification allowed: the notice waits, hidden, and comes as a toast when shown
  await page.evaluate(() => { Notification.permission = "denied"; });
  await c.page.evaluate(() => {
    account.profile.tasks.push({ title: "Вторая", at: Date.now() + 1000, done: false });
  });
  await hide(page, true);
  await page.clock.runFor(30000);
  assert.equal(JSON.parse(await c.stored("irtaNoticesacc-rita")).filter((id) => id.startsWith("task:")).length, 1);
  // quiet mode while shown: nothing, and nothing lost
  await page.evaluate(() => { window.irtaQuiet = true; });
  await hide(page, false);
  await page.clock.runFor(15000);
  assert.ok(!(await toasts(page)).includes("Вторая"));
  await page.evaluate(() => { window.irtaQuiet = false; });
  await page.clock.runFor(15000);
  assert.ok((await toasts(page)).includes("Вторая"));
  assert.equal(JSON.parse(await c.stored("irtaNoticesacc-rita")).filter((id) => id.startsWith("task:")).length, 2);

  // a reload announces nothing again
  await page.reload();
  await c.ready();
  await page.clock.runFor(30000);
  assert.equal((await notices(page)).length, 0);
  assert.ok(!(await toasts(page)).some((t) => t.includes("Вторая") || t.includes("маме")));
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("the local account's reminders fire too, and its activity refuses what would never run", async () => {
  const c = await openClient(suite, { clock: true, init: stage, storage: { profile18: { tasks: [{ title: "Полить цветы", at: T0 + 5000 }] } } });
  await c.ready();
  await c.page.clock.runFor(16000);
  assert.ok((await toasts(c.page)).includes("Полить цветы"));
  const refused = await c.page.evaluate(async () => {
    const out = [];
    for (const action of ["start", "device", "transfer", "remove"]) {
      try { await callApi("activity", { action, text: "x" }); out.push("ok"); } catch (e) { out.push(e.message); }
    }
    return [out, await callApi("activity", { action: "list" })];
  });
  assert.deepEqual(refused, [Array(4).fill("Для этой функции открой облачный чат"), { jobs: [], items: [] }]);
  // "в фоне: …" typed here opens the jobs panel, which says so at once instead of asking
  await c.page.fill("#input15", "в фоне: Разбери почту");
  await c.page.press("#input15", "Enter");
  await c.page.waitForFunction(() => document.querySelector(".mine33 .notice33")?.textContent === "Для этой функции открой облачный чат");
  assert.equal(await c.page.inputValue(".mine33 textarea"), "Разбери почту");
  assert.equal(await c.page.locator("dialog").count(), 0);
  await c.context.close();
});

test("a job finishing while hidden is announced once; a lost start answer and a retry make one job", async () => {
  const c = await openClient(suite, { account: "jora", clock: true, init: stage, hash: "#companion?tab=tasks" });
  await c.ready();
  const { page } = c;
  await page.waitForSelector("#jobs33");
  await page.fill(".mine33 textarea", "Разбери мой план на неделю");
  suite.cloud.knob("activity", { dropAfter: true });
  await page.click("text=Поручить Ирте · 1 ответ");
  await page.click("dialog button:text-is('Запустить')");
  await page.waitForFunction(() => document.querySelector(".mine33 .notice33").textContent !== "");
  assert.equal(await page.inputValue(".mine33 textarea"), "Разбери мой план на неделю");  // kept for the retry
  await page.click("text=Поручить Ирте · 1 ответ");
  await page.click("dialog button:text-is('Запустить')");
  await page.waitForFunction(() => document.querySelector(".mine33 .notice33").textContent === "Задача запущена");
  const starts = suite.cloud.calls("activity").filter((r) => r.json.action === "start");
  assert.equal(starts.length, 2);
  assert.equal(starts[0].json.id, starts[1].json.id);
  assert.equal(suite.cloud.account("jora").activity.length, 1);

  await page.waitForSelector(".job33 >> text=В работе");
  await hide(page, true);
  suite.cloud.finishJobs();
  for (let i = 0; i < 6; i++) await page.clock.runFor(12000);
  const signal = await c.stored("taskSignal:acc-jora");
  assert.ok(signal);
  assert.deepEqual(await notices(page), [["Ирта", "Проверь результаты в задачах"]]);
  for (let i = 0; i < 4; i++) await page.clock.runFor(12000);
  await page.evaluate(() => irtaPulse());
  assert.equal(await c.stored("taskSignal:acc-jora"), signal);
  assert.equal((await notices(page)).length, 1);
  // after a reload the old result stays old
  await page.reload();
  await c.ready();
  await page.clock.runFor(30000);
  assert.equal(await c.stored("taskSignal:acc-jora"), signal);
  await hide(page, false);
  await page.click(".jobTitle33");
  assert.match(await page.locator(".jobAnswer33").textContent(), /Готово: Разбери мой план/);
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("quick profile changes never undo each other, and a goal past 20 is refused", async () => {
  const a = suite.cloud.account("gena");
  a.profile.goals = Array.from({ length: 19 }, (_, i) => ({ title: "Цель " + i, done: false }));
  const c = await openClient(suite, { account: "gena", hash: "#companion" });
  await c.ready();
  const { page } = c;
  await page.waitForSelector(".goals33");
  // two tone choices and a goal in the same moment
  await page.fill("[aria-label='Новая цель']", "<i>Двадцатая</i>");
  await page.evaluate(() => {
    const pick = (row, word) => [...document.querySelectorAll(`[aria-label='${row}'] button`)].find((b) => b.textContent === word).click();
    pick("Юмор", "Иногда шути");
    pick("Эмодзи", "Без эмодзи");
    document.querySelector(".goals33 + form").requestSubmit();
  });
  await page.waitForFunction(() => document.querySelector(".goals33").children.length === 20);
  await page.waitForFunction(() => JSON.stringify(account.profile.tone) === "[0,2,1,0,0]", null, { polling: 100 });
  assert.deepEqual(a.profile.tone, [0, 2, 1, 0, 0]);
  assert.equal(a.profile.goals.length, 20);
  assert.equal(await page.locator(".goals33 li").last().locator("span").textContent(), "<i>Двадцатая</i>");
  assert.equal(await page.locator(".mine33 h2").filter({ hasText: "Цели" }).textContent(), "Цели · 0 из 20");
  await page.fill("[aria-label='Новая цель']", "Двадцать первая");
  await page.press("[aria-label='Новая цель']", "Enter");
  await page.waitForSelector("text=Можно сохранить до 20 целей");
  assert.equal(a.profile.goals.length, 20);
  await c.context.close();
});

test("the memory screen: categories, old facts, edit in its own dialog, the manual limit, forget all", async () => {
  const a = suite.cloud.account("mira");
  a.profile = { ...a.profile, enabled: true, auto: true, memory: "Пиши кратко" };
  const now = Date.now();
  a.memory = [
    { id: "f1", text: "Я обычно встаю в 7", created: now - 91 * 86400000, kind: "auto" },
    { id: "f2", text: "Итог · закончили отчёт", created: now - 3600000, kind: "manual" },
    ...Array.from({ length: 48 }, (_, i) => ({ id: "m" + i, text: "Факт " + i, created: now, kind: "manual" })),
  ];
  const c = await openClient(suite, { account: "mira", hash: "#companion" });
  await c.ready();
  const { page } = c;
  await page.click("text=Открыть память");
  await page.waitForSelector(".fact33");
  const lines = await page.locator(".factLine33").allTextContents();
  assert.match(lines[0], /^Проверь актуальность · Привычки · Автоматически · /);
  assert.match(lines[1], /^События · Вручную · /);
  await page.locator(".fact33").nth(1).locator("text=Изменить").click();
  await page.fill("dialog >> nth=1 >> textarea", "Итог · сдали отчёт");
  await page.click("dialog >> nth=1 >> text=Сохранить");
  await page.waitForSelector(".factText33 >> text=Итог · сдали отчёт");
  assert.equal(a.memory[1].text, "Итог · сдали отчёт");
  // the 49th manual fact goes in, the 50th too, the 51st is refused by the service
  for (const n of [49, 50, 51]) {
    await page.fill("[aria-label='Новый факт']", "Новый " + n);
    await page.click("text=Добавить факт");
    await page.waitForFunction(() => !document.querySelector(".memory33 .row33 button").disabled);
  }
  assert.equal(a.memory.filter((m) => m.kind !== "auto").length, 50);
  assert.equal(await page.locator(".memory33 .notice33").textContent(), "Можно сохранить до 50 записей вручную");
  await page.click("text=Забыть всё");
  await page.click("dialog >> nth=1 >> button:text-is('Забыть')");
  await page.waitForSelector(".memory33 .notice33 >> text=Память очищена");
  assert.deepEqual([a.memory.length, a.profile.enabled, a.profile.memory], [0, false, ""]);
  assert.equal(await page.evaluate(() => account.profile.enabled), false);
  assert.equal(await page.isDisabled(".memory33 input[role=switch] >> nth=1"), true);
  await c.context.close();
});

test("typed in the composer, each phrase opens its screen filled in, and nothing reaches the service unconfirmed", async () => {
  const a = suite.cloud.account("sava");
  const c = await openClient(suite, { account: "sava", timezoneId: "Europe/Moscow" });
  await c.ready();
  const { page } = c;
  const type = async (text) => {
    await page.fill("#input15", text);
    await page.press("#input15", "Enter");
  };
  const starts = () => suite.cloud.calls("activity").filter((r) => r.account === "sava" && r.json.action === "start");
  const adds = () => suite.cloud.calls("memory").filter((r) => r.account === "sava" && r.json.action === "add");

  // an answer to sum up, then "запомни итог": the dated fact waits in the memory form
  await type("Как прошёл <b>релиз</b>?");
  await page.waitForFunction(() => document.querySelectorAll(".row15:not(.pending15)").length === 1);
  const answer = JSON.parse(await c.stored("irta1:acc-sava")).chats[0][0][1];
  await type("запомни итог");
  await page.waitForSelector(".memory33 [aria-label='Новый факт']");
  const fact = await page.inputValue(".memory33 [aria-label='Новый факт']");
  assert.match(fact, /^Итог · \d{1,2} [а-я]+ \d{4} г?\.? ?· /u);
  assert.ok(fact.endsWith(answer.trim()), fact);
  assert.equal(await page.inputValue("#input15"), "");
  assert.equal(adds().length, 0);
  await page.click(".memory33 >> text=Добавить факт");
  await page.waitForFunction(() => document.querySelector(".memory33 [aria-label='Новый факт']").value === "");
  assert.deepEqual(a.memory.map((m) => m.text), [fact]);
  await page.keyboard.press("Escape");
  await page.waitForSelector(".memory33", { state: "detached" });

  // "моя память" opens the same form, empty
  await page.click("#newChat15");
  await type("Моя память");
  await page.waitForSelector(".memory33 .fact33");
  assert.equal(await page.inputValue(".memory33 [aria-label='Новый факт']"), "");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".memory33", { state: "detached" });

  // a background job: the panel asks first; cancelled, nothing starts and the text stays
  for (const [phrase, ask, local] of [
    ["фоновая выжимка: Протокол <i>встречи</i> по бюджету", "Передать текст на сервер и выбрать до четырёх важных предложений?", "summary"],
    ["в фоне: Разбери почту за неделю", "Запустить в фоне за один ответ? Результат сохранится в задачах.", ""],
  ]) {
    const startsBefore = starts().length;
    await page.click("#newChat15");
    await type(phrase);
    await page.waitForSelector(`dialog >> text=${ask}`);
    const text = phrase.slice(phrase.indexOf(":") + 1).trim();
    assert.equal(await page.inputValue(".mine33 textarea"), text);
    assert.equal(await page.inputValue("#input15"), "");
    await page.click("dialog button:text-is('Отмена')");
    await page.waitForSelector("dialog", { state: "detached" });
    assert.equal(starts().length, startsBefore, phrase);
    await page.click("text=" + (local ? "Выжимка без ИИ" : "Поручить Ирте · 1 ответ"));
    await page.click("dialog button:text-is('Запустить')");
    await page.waitForFunction(() => document.querySelector(".mine33 .notice33").textContent === "Задача запущена");
    const sent = starts().at(-1).json;
    assert.deepEqual([sent.text, sent.local], [text, local], phrase);
  }
  assert.equal(starts().length, 2);

  // a reminder: the form holds the title and the proposed time; only "Добавить" saves it
  await page.click("#newChat15");
  const before = await page.evaluate(() => Date.now());
  await type("Напомни через 10 минут позвонить <b>маме</b>");
  await page.waitForSelector("[aria-label='О чём напомнить?']");
  assert.equal(await page.inputValue("[aria-label='О чём напомнить?']"), "позвонить <b>маме</b>");
  const when = await page.inputValue("[aria-label='Когда']");
  const at = await page.evaluate((v) => new Date(v).getTime(), when);
  assert.ok(Math.abs(at - (before + 600000)) < 120000, when);
  assert.deepEqual(a.profile.tasks, []);
  await page.click(".mine33 form >> text=Добавить");
  await page.waitForFunction(() => account.profile.tasks.length === 1);
  assert.equal(a.profile.tasks[0].title, "позвонить <b>маме</b>");
  assert.equal(await page.locator(".taskText33 span").first().textContent(), "позвонить <b>маме</b>");
  // the summary question opens the panel with an empty form
  await page.click("#newChat15");
  await type("Что у меня на сегодня?");
  await page.waitForSelector(".sum33");
  assert.equal(await page.inputValue("[aria-label='О чём напомнить?']"), "");
  assert.equal(a.profile.tasks.length, 1);
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("a question asked inside a project is a chat of that project: its rows carry the project's id", async () => {
  const c = await openClient(suite, { account: "prow", hash: "#projects" });
  await c.ready();
  const { page } = c;
  await page.click("text=Новый проект");
  await page.fill("[aria-label='Название проекта']", "Ремонт");
  await page.click("button:text-is('Сохранить')");
  await page.waitForSelector(".welcome15 >> text=Ремонт");
  await page.fill("#input15", "Какую краску взять?");
  await page.press("#input15", "Enter");
  await page.waitForFunction(() => document.querySelectorAll(".row15:not(.pending15)").length === 1);
  const record = JSON.parse(await c.stored("irta1:acc-prow"));
  const id = record.projects[0].id;
  assert.ok(id);
  assert.deepEqual(record.chats.map((chat) => chat.map((r) => r[5])), [[id]]);
  assert.deepEqual(await c.titles(), ["Какую краску взять?"]);
  // the question carried the project as its JSON text, not the stored object
  const asked = await page.evaluate(() => window.__calls.filter((x) => x.args.action === "chat" && x.args.body).map((x) => JSON.parse(x.args.body)));
  assert.equal(typeof asked.at(-1).project, "string");
  assert.equal(JSON.parse(asked.at(-1).project).name, "Ремонт");
  // the personal space does not list it, the project does again
  await page.click("#projects15");
  await page.click("text=В личный чат");
  await page.waitForFunction(() => document.querySelectorAll(".chatItem15").length === 0);
  await page.click("#projects15");
  await page.click(".jobTitle33 >> text=Ремонт");
  await page.waitForFunction(() => document.querySelectorAll(".chatItem15").length === 1);
  assert.deepEqual(c.errors, []);
  await c.context.close();
});
