// The skills store, the daily routines and the writing desk in the chat window, in Chromium with
// a set time zone and a paused clock, against the service double.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite } = require("../support/browser");
const { openClient } = require("../support/chat_window");

const suite = browserSuite({ cloud: true });
const ws = "irta1:device18";
const MSK = "Europe/Moscow";
const utc = (text) => Date.parse(text + "Z");
const MIN = 60000;

// The rows of "Мой день" and the delivery dates, as stored.
async function daily(c, key = ws) {
  const record = JSON.parse((await c.stored(key)) || "{}");
  const chat = (record.chats || []).find((x) => Array.isArray(x) && x[0] && x[0][4] === "daily") || [];
  return { rows: chat.map((r) => [r[0], r[2]]), sent: record.sent || {}, record };
}
const morningAt = (time, extra = {}) => ({ [ws]: { chats: [], schedule: { morning: time }, ...extra } });

test("08:00 first seen at 10:30 delivers once, and not again that day; the next day once more", async () => {
  const c = await openClient(suite, { timezoneId: MSK, clock: utc("2026-12-31T07:30:00"), storage: morningAt("08:00") });
  await c.ready();
  await c.page.clock.runFor(1000);
  assert.deepEqual((await daily(c)).rows, [["Мой день · 31.12.2026", "Утренний дайджест"]]);
  assert.deepEqual((await daily(c)).sent, { morning: "2026-12-31" });
  assert.ok((await c.toasts()).includes("Мой день · Утренний дайджест"));
  assert.equal(await c.page.locator(".chatItem15", { hasText: "Мой день · 31.12.2026" }).count(), 1);
  await c.page.clock.runFor(30 * MIN);
  assert.equal((await daily(c)).rows.length, 1);
  // the clock set back onto the delivered day, then on to the next
  await c.page.clock.setSystemTime(utc("2027-01-01T06:00:00"));
  await c.page.clock.runFor(16000);
  await c.page.clock.setSystemTime(utc("2026-12-31T09:00:00"));
  await c.page.clock.runFor(16000);
  assert.deepEqual((await daily(c)).rows, [["Мой день · 31.12.2026", "Утренний дайджест"], ["Мой день · 01.01.2027", "Утренний дайджест"]]);
  await c.page.clock.setSystemTime(utc("2027-01-01T08:00:00"));
  await c.page.clock.runFor(16000);
  assert.equal((await daily(c)).rows.length, 2);
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("a suspend across the time delivers once on waking; a hidden window gets its toast when shown", async () => {
  const c = await openClient(suite, { timezoneId: MSK, clock: utc("2026-12-31T04:00:00"), storage: morningAt("08:00") });
  await c.ready();
  await c.page.clock.runFor(20000);
  assert.equal((await daily(c)).rows.length, 0);
  await c.page.evaluate(() => {
    Object.defineProperty(document, "hidden", { value: true, configurable: true });
    document.querySelectorAll(".toast15").forEach((t) => t.remove());
  });
  await c.page.clock.fastForward("02:00:00");
  await c.page.clock.runFor(16000);
  assert.deepEqual((await daily(c)).rows, [["Мой день · 31.12.2026", "Утренний дайджест"]]);
  assert.deepEqual(await c.toasts(), []);
  await c.page.evaluate(() => {
    Object.defineProperty(document, "hidden", { value: false, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  assert.deepEqual(await c.toasts(), ["Мой день · Утренний дайджест"]);
  await c.page.clock.runFor(60000);
  assert.equal((await daily(c)).rows.length, 1);
  await c.context.close();
});

test("a move west onto a delivered date adds no row", async () => {
  const c = await openClient(suite, { timezoneId: MSK, clock: utc("2026-12-31T07:30:00"), storage: morningAt("08:00") });
  await c.ready();
  await c.page.clock.runFor(1000);
  const { record } = await daily(c);
  assert.equal((await daily(c)).rows.length, 1);
  await c.context.close();
  // London, the same day at 08:30 there: the day was delivered in Moscow
  const west = await openClient(suite, { timezoneId: "Europe/London", clock: utc("2026-12-31T08:30:00"), storage: { [ws]: { ...record, sent: {} } } });
  await west.ready();
  await west.page.clock.runFor(20000);
  assert.equal((await daily(west)).rows.length, 1);
  await west.context.close();
});

test("quiet mode, an open dialog and a running send hold the delivery until they end", async () => {
  const c = await openClient(suite, { timezoneId: MSK, clock: utc("2026-12-31T07:30:00"), account: "daily1",
    storage: { "irta1:acc-daily1": { chats: [], schedule: { morning: "08:00" } } }, init: () => { window.irtaQuiet = true; } });
  const key = "irta1:acc-daily1";
  await c.ready();
  await c.page.clock.runFor(20000);
  assert.equal((await daily(c, key)).rows.length, 0, "quiet");
  await c.page.evaluate(() => { window.irtaQuiet = false; modal({ title: "Окно" }); });
  await c.page.clock.runFor(20000);
  assert.equal((await daily(c, key)).rows.length, 0, "dialog");
  await c.page.keyboard.press("Escape");
  c.hold("chat");
  await c.page.fill("#input15", "Привет");
  await c.page.press("#input15", "Enter");
  await c.page.waitForSelector(".typing15");
  await c.page.clock.runFor(20000);
  assert.equal((await daily(c, key)).rows.length, 0, "send");
  c.release();
  await c.page.waitForSelector(".typing15", { state: "detached" });
  await c.page.clock.runFor(16000);
  assert.deepEqual((await daily(c, key)).rows, [["Мой день · 31.12.2026", "Утренний дайджест"]]);
  await c.context.close();
});

test("the store: search, filters, pins, a routine posted, an own skill made, refused and deleted with its schedule", async () => {
  const c = await openClient(suite, { timezoneId: MSK, hash: "#store" });
  await c.ready();
  const { page } = c;
  const names = () => page.locator(".routine35:not([hidden]) strong").allTextContents();
  await page.waitForSelector(".routine35");
  assert.equal((await names()).length, 10);
  await page.fill(".search35", "опечатки");
  assert.deepEqual(await names(), ["Редактор текста"]);
  await page.fill(".search35", "");
  await page.click(".chip35:text-is('Учёба')");
  assert.deepEqual(await names(), ["Помощник с домашкой", "Английский"]);
  await page.click(".routine35[data-id=homework] .pin35");
  assert.ok((await c.toasts()).includes("Добавлено в «Мои»"));
  await page.click(".routine35[data-id=homework] .routineOpen35");
  await page.fill(".field35", "2х+3=9");
  await page.click("button:text-is('Запустить в чате')");
  await page.waitForSelector("#chat15:not([hidden]) .row15");
  assert.match(await page.locator(".row15 .answer15").last().textContent(), /Получаем x = 3\./);

  await page.evaluate(() => navigate("store", { edit: "new" }));
  await page.fill("[aria-label='Название']", "  редактор ТЕКСТА ");
  await page.fill("[aria-label='Шаблон или инструкция']", "Проверь: {текст}");
  await page.click("button:text-is('Сохранить')");
  assert.ok((await c.toasts()).includes("Выбери другое название"));
  await page.fill("[aria-label='Название']", "Вода <b>");
  await page.fill("[aria-label='Шаблон или инструкция']", "Выпей стакан воды");
  await page.click("[role=switch]");
  await page.click("button:text-is('Сохранить')");
  await page.waitForSelector(".schedule35");
  await page.click(".schedule35 button:text-is('Включить')");
  let record = JSON.parse(await c.stored(ws));
  const id = record.created[0].id;
  assert.deepEqual([record.created[0].title, record.created[0].ai, record.schedule[id]], ["Вода <b>", false, "09:00"]);
  await page.evaluate(() => navigate("mine"));
  assert.deepEqual(await names(), ["Помощник с домашкой", "Вода <b>"]);
  await page.click(`.routine35[data-id='${id}'] .pin35`);
  await page.evaluate((id) => navigate("store", { edit: id }), id);
  await page.click("button:text-is('Удалить')");
  await page.click("dialog button:text-is('Удалить')");
  await page.waitForSelector(".store35");
  record = JSON.parse(await c.stored(ws));
  assert.deepEqual([record.created, record.pins, record.schedule], [[], ["homework"], {}]);
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("a skill relayed by the quick panel shows when the store opens; odd stored entries leave the store drawn", async () => {
  const skill = { id: "0b8e1f6a-1c2d-4e5f-8a9b-0c1d2e3f4a5b", title: "Письмо маме", text: "Напиши тёплое письмо маме", ai: true };
  const c = await openClient(suite, { storage: { [ws]: { chats: [], created: [7, { id: "x" }], schedule: "всегда", habits: {}, metrics: [null], pins: "x" } } });
  await c.ready();
  await c.page.evaluate((s) => localStorage.setItem("quickSkill:device18", JSON.stringify(s)), skill);
  await c.page.evaluate(() => navigate("mine"));
  await c.page.waitForSelector(".routine35");
  assert.deepEqual(await c.page.locator(".routine35 strong").allTextContents(), ["Письмо маме"]);
  await c.page.click(".routine35 .routineOpen35");
  await c.page.click("button:text-is('Подготовить запрос')");
  await c.page.waitForSelector("#chat15:not([hidden])");
  assert.equal(await c.page.inputValue("#input15"), "Напиши тёплое письмо маме");
  // a draft in the composer is replaced only after asking
  await c.page.fill("#input15", "мой черновик");
  await c.page.evaluate(() => routineDraft("новый запрос"));
  await c.page.click("dialog button:text-is('Отмена')");
  assert.equal(await c.page.inputValue("#input15"), "мой черновик");
  await c.page.evaluate(() => routineDraft("новый запрос"));
  await c.page.click("dialog button:text-is('Заменить')");
  assert.equal(await c.page.inputValue("#input15"), "новый запрос");
  assert.equal(await c.page.evaluate(() => routineDraft("x".repeat(12001))), false);
  assert.ok((await c.toasts()).includes("Сократи запрос"));
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("the writing desk: free result, a 503, an error text, one request for a double press, local mode", async () => {
  const c = await openClient(suite, { account: "desk1", timezoneId: MSK, hash: "#store?open=editor" });
  await c.ready();
  const { page } = c;
  const requests = () => suite.cloud.requests.filter((r) => r.path === "/api/chat").length;
  const base = requests();
  await page.waitForSelector(".writing35");
  await page.fill("[aria-label='Исходный текст']", "превет ,мир");
  await page.click("button:text-is('Исправить бесплатно')");
  assert.equal(await page.inputValue(".resultText35"), "Привет, мир");
  assert.equal(await page.textContent(".info35"), "2 слов · 11 знаков · 1 мин чтения");
  assert.equal(requests(), base, "the free mode asks no one");
  suite.cloud.knob("chat", { status: 503 });
  await page.click("button:text-is('С ИИ · 1 ответ')");
  await page.waitForSelector(".toast15:text('ИИ пока недоступен. Бесплатный режим работает.')");
  assert.equal(await page.inputValue(".resultText35"), "Привет, мир");
  suite.cloud.knob("chat", { status: 429, error: "Лимит ответов исчерпан" });
  await page.click("button:text-is('С ИИ · 1 ответ')");
  await page.waitForSelector(".toast15:text('Лимит ответов исчерпан')");
  const before = requests();
  c.hold("chat");
  await page.click("button:text-is('С ИИ · 1 ответ')");
  await page.click("button:text-is('С ИИ · 1 ответ')", { force: true });
  assert.equal(await page.isDisabled("button:text-is('С ИИ · 1 ответ')"), true);
  c.release();
  await page.waitForFunction(() => document.querySelector(".resultText35").value.startsWith("Правка"));
  assert.equal(requests() - before, 1);
  assert.equal(await page.inputValue(".resultText35"), "Правка (editor, Корректура): превет ,мир");
  await page.click("button:text-is('В чат')");
  await page.waitForSelector("#chat15:not([hidden]) .row15");
  assert.equal(await page.locator(".row15 .question15").last().textContent(), "Редактор текста · Корректура · ИИ");
  await c.context.close();

  // a request that asks for livelier text starts in "Живой язык"
  const handed = await openClient(suite, { timezoneId: MSK });
  await handed.ready();
  await handed.page.evaluate(() => openRoutine("editor", "сделай живее: в настоящий момент всё"));
  await handed.page.waitForSelector(".writing35");
  assert.equal(await handed.page.textContent(".writing35 [aria-checked=true]"), "Живой язык");
  assert.equal(await handed.page.inputValue("[aria-label='Исходный текст']"), "сделай живее: в настоящий момент всё");
  await handed.context.close();

  const local = await openClient(suite, { hash: "#store?open=editor" });
  await local.ready();
  await local.page.waitForSelector(".writing35");
  await local.page.fill("[aria-label='Исходный текст']", "текст");
  await local.page.click("button:text-is('С ИИ · 1 ответ')");
  await local.page.waitForSelector(".toast15:text('Для этой функции открой облачный чат')");
  await local.context.close();
});

test("typed in the chat: a skill definition opens its filled editor; desk phrases, routine names and a desk tool open their screens", async () => {
  const c = await openClient(suite, { timezoneId: MSK, storage: { [ws]: { chats: [], on: [2] } } });
  await c.ready();
  const { page } = c;
  const type = async (text) => {
    await page.evaluate(() => navigate("chat"));
    await page.waitForSelector("#chat15:not([hidden]) #input15");
    await page.fill("#input15", text);
    await page.press("#input15", "Enter");
  };
  const chosen = (box) => page.textContent(`${box} [aria-checked=true], ${box} [aria-pressed=true]`);
  const asked = suite.cloud.calls("chat").length;

  await type("Создай навык «Письмо маме»: напиши тёплое письмо <b>маме</b>");
  await page.waitForSelector(".editor35");
  assert.deepEqual([await page.textContent(".editor35 h1"), await page.inputValue("[aria-label='Название']"),
    await page.inputValue("[aria-label='Шаблон или инструкция']"), await page.isChecked("[role=switch]")],
  ["Новый навык", "Письмо маме", "напиши тёплое письмо <b>маме</b>\n\n{текст}", true]);
  assert.equal(JSON.parse(await c.stored(ws)).created, undefined, "nothing saved before the user saves");
  await page.click("button:text-is('Сохранить')");
  await page.waitForSelector(".routinePage35");
  await type("создай навык Подпись: шаблон С уважением, Ира");
  await page.waitForSelector(".editor35");
  assert.equal(await page.isChecked("[role=switch]"), false);
  await page.click("button:text-is('Сохранить')");
  await page.waitForSelector(".routinePage35");
  await page.evaluate(() => navigate("mine"));
  await page.waitForSelector(".routine35");
  assert.deepEqual(await page.locator(".routine35 strong").allTextContents(), ["Подпись", "Письмо маме"]);

  for (const [typed, mode, source] of [
    ["редактор текста", "Корректура", ""],
    ["Сделай текст живее: в настоящий момент всё хорошо", "Живой язык", "в настоящий момент всё хорошо"],
    ["контент-план — кофейня у дома", "План на неделю", "кофейня у дома"],
    ["автор блога", "Идеи", ""],
    ["идеи для блога: выпечка", "Идеи", "выпечка"],
  ]) {
    await type(typed);
    await page.waitForSelector(".writing35");
    assert.deepEqual([await chosen(".writing35"), await page.inputValue(".writing35 .field35")], [mode, source], typed);
  }
  for (const [typed, routine, tool] of [["калькулятор", "Расчёты", "Калькулятор"], ["анализ данных", "Расчёты", "Анализ данных"],
    ["бюджет", "Финансы", "Бюджет"], ["мониторинг метрик", "Аналитика", "Конверсия"], ["мои привычки", "Трекер привычек", null],
    ["утренний дайджест", "Утренний дайджест", null]]) {
    await type(typed);
    await page.waitForSelector(`.routinePage35 .heading35:has-text('${routine}')`);
    assert.equal(tool && await chosen(".desk35"), tool, typed);
  }

  // the composer's "Редактор текста" tool hands its draft to the desk
  await page.evaluate(() => navigate("chat"));
  await page.selectOption(".tool-select65", "2");
  await page.fill("#input15", "превет ,мир");
  await page.press("#input15", "Enter");
  await page.waitForSelector(".writing35");
  assert.deepEqual([await chosen(".writing35"), await page.inputValue(".writing35 .field35")], ["Корректура", "превет ,мир"]);
  assert.equal(suite.cloud.calls("chat").length, asked, "nothing went to the service");
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("the desk's \"Копировать\": \"Скопировано\" only once the clipboard took the text, else the text selected", async () => {
  for (const { name, refuse, toast } of [
    { name: "taken", refuse: false, toast: "Скопировано" },
    { name: "refused", refuse: true, toast: "Текст выделен" },
  ]) {
    const c = await openClient(suite, { hash: "#store?open=editor" });
    if (!refuse) await c.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: suite.server.origin });
    await c.ready();
    const { page } = c;
    await page.waitForSelector(".writing35");
    if (refuse) await page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new DOMException("denied", "NotAllowedError")); });
    await page.fill("[aria-label='Исходный текст']", "севодня  дождь");
    await page.click("button:text-is('Исправить бесплатно')");
    await page.click("button:text-is('Копировать')");
    await page.waitForSelector(`.toast15:text-is('${toast}')`);
    assert.equal((await c.toasts()).includes(refuse ? "Скопировано" : "Текст выделен"), false, name);
    if (refuse) {
      assert.deepEqual(await page.evaluate(() => [document.activeElement.className, document.activeElement.selectionStart, document.activeElement.selectionEnd]),
        ["field35 resultText35", 0, "Сегодня дождь".length], name);
    } else assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "Сегодня дождь", name);
    await c.context.close();
  }
});
