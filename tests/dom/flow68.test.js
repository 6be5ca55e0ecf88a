// The message tools, formulas, clearing and restoring, the temporary dialog, the shelf and the
// guard panel of the chat window's page, in Chromium against the service double.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite } = require("../support/browser");
const { openClient, chatOf } = require("../support/chat_window");

const suite = browserSuite({ cloud: true });
const ws = "irta1:device18";
const toast = (page, text) => page.locator(".toast15").filter({ hasText: new RegExp("^" + text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&") + "$") }).first().waitFor({ state: "attached" });
const record = (c, key = ws) => c.stored(key).then((t) => JSON.parse(t));

// Opens the tools of the row `index` of the open chat.
async function tools(page, index) {
  await page.click(`.row15[data-row="${index}"] .more15`);
  await page.waitForSelector("dialog.flow68");
}
const entry = (page, label) => page.click(`dialog.flow68 .entry68 >> text="${label}"`);

test("branches: a copy with a new id placed first, the source unchanged, the draft asked about", async () => {
  const source = chatOf("src", 4);
  const c = await openClient(suite, { storage: { [ws]: { chats: [source] } } });
  await c.ready();
  const { page } = c;
  await page.click(".chatItem15");
  await tools(page, 2);
  assert.equal(await page.locator("dialog.flow68 h2").textContent(), "Сообщение");
  assert.equal(await page.locator("dialog.flow68 .quote68").textContent(), "Вопрос 2");
  await entry(page, "Продолжить отсюда");
  await page.waitForFunction(() => document.querySelectorAll(".row15").length === 3);
  let db = await record(c);
  assert.equal(db.chats.length, 2);
  assert.deepEqual(db.chats[1], source, "the source stays as it was");
  assert.deepEqual(db.chats[0].map((r) => r[0]), ["Вопрос 0", "Вопрос 1", "Вопрос 2"]);
  assert.match(db.chats[0][0][6], /^[0-9a-f-]{36}$/);
  assert.equal(await page.inputValue("#input15"), "");

  // A draft in the composer: asked first; "Отмена" keeps everything.
  await page.fill("#input15", "мой черновик");
  await tools(page, 1);
  await entry(page, "Изменить вопрос в новой ветке");
  await page.waitForSelector("dialog.modal15 >> text=Заменить текущий черновик?");
  await page.click('dialog.modal15 footer button >> text="Отмена"');
  assert.equal((await record(c)).chats.length, 2);
  await tools(page, 1);
  await entry(page, "Изменить вопрос в новой ветке");
  await page.click('dialog.modal15 footer button >> text="Заменить"');
  await page.waitForFunction(() => document.getElementById("input15").value === "Вопрос 1");
  db = await record(c);
  assert.deepEqual(db.chats[0].map((r) => r[0]), ["Вопрос 0"]);
  assert.notEqual(db.chats[0][0][6], db.chats[1][0][6]);
  assert.deepEqual(db.chats[2], source);
  await c.context.close();
});

test("a branch that cannot be saved is gone again, with the text", async () => {
  const c = await openClient(suite, { storage: { [ws]: { chats: [chatOf("src", 3)] } } });
  await c.ready();
  const { page } = c;
  await page.click(".chatItem15");
  await tools(page, 1);
  await page.evaluate(() => { Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); }; });
  await entry(page, "Продолжить отсюда");
  await toast(page, "Не удалось сохранить. Проверь доступ к хранилищу браузера.");
  assert.equal(await page.evaluate(() => db.chats.length), 1);
  assert.equal(await page.locator(".chatItem15").count(), 1);
  await c.context.close();
});

test("the star on a quick-panel row, the search line's count, and search in the conversation", async () => {
  const rows = chatOf("s", 5, (i) => `Вопрос ${i}`, (i) => (i === 3 ? "Ответ (со скобкой) 3" : `Ответ ${i}`));
  const c = await openClient(suite, { storage: { [ws]: { chats: [rows] } } });
  await c.ready();
  const { page } = c;
  await page.click(".chatItem15");
  assert.equal(await page.locator(".searchLine68").textContent(), "Поиск в диалоге");
  await tools(page, 3);
  await entry(page, "Закрепить");
  await page.waitForFunction(() => document.querySelector(".searchLine68")?.textContent === "Поиск в диалоге · ★ 1");
  const row = (await record(c)).chats[0][3];
  assert.deepEqual(row, ["Вопрос 3", "Ответ (со скобкой) 3", "Ирта", [], null, null, null, [], true], "the gaps got their defaults");
  assert.equal(await page.locator('.row15[data-row="3"] .more15').textContent(), "★ Ещё");

  await page.click(".searchLine68");
  const cases = [
    ["(", ["★ Вопрос 3 · Ответ (со скобкой) 3"]],
    ["ОТВЕТ", ["★ Вопрос 3 · Ответ (со скобкой) 3", "Вопрос 0 · Ответ 0", "Вопрос 1 · Ответ 1", "Вопрос 2 · Ответ 2", "Вопрос 4 · Ответ 4"]],
    [".*", []],
  ];
  for (const [query, want] of cases) {
    await page.fill("dialog.search68 input", query);
    assert.deepEqual(await page.locator("dialog.search68 .entry68").allTextContents(), want, query);
  }
  assert.equal(await page.locator("dialog.search68 .empty15").textContent(), "Совпадений нет");
  await page.fill("dialog.search68 input", "вопрос 1");
  await page.click("dialog.search68 .entry68");
  await page.waitForSelector('.row15.hit68[data-row="1"]');
  await tools(page, 3);
  await entry(page, "Открепить");
  await page.waitForFunction(() => document.querySelector(".searchLine68")?.textContent === "Поиск в диалоге");
  await c.context.close();
});

test("answer again: the chosen model, the last five rows before, a new conversation; refused with an attachment", async () => {
  const rows = chatOf("a", 7);
  rows[6][3] = [{ id: "f1", name: "a.png", size: 3, image: true }];
  const c = await openClient(suite, { account: "ada", storage: { "irta1:acc-ada": { chats: [rows] } } });
  await c.ready();
  const { page } = c;
  await page.click(".chatItem15");
  await tools(page, 6);
  await entry(page, "Ответить заново в новой ветке");
  await toast(page, "Повтор доступен для текстового вопроса");
  const before = suite.cloud.calls("chat").length;
  await tools(page, 5);
  await entry(page, "Ответить заново в новой ветке");
  await page.waitForSelector("dialog.flow68 select");
  assert.equal(await page.locator("dialog.flow68 select option:checked").textContent(), "Qwen 3", "the router's choice");
  await page.selectOption("dialog.flow68 select", "3");
  await page.click("dialog.flow68 >> text=Повторить · 1 ответ");
  await page.waitForFunction(() => db.chats.length === 2);
  const sent = suite.cloud.calls("chat").slice(before);
  assert.equal(sent.length, 1);
  assert.equal(sent[0].json.text, "Вопрос 5");
  assert.equal(sent[0].json.model, 3);
  assert.equal(sent[0].json.gatewayId, "slot-03");
  assert.deepEqual(sent[0].json.history, [0, 1, 2, 3, 4].map((i) => [`Вопрос ${i}`, `Ответ ${i}`]));
  const db = await record(c, "irta1:acc-ada");
  assert.deepEqual(db.chats[1], rows, "the source is untouched");
  assert.equal(db.chats[0].length, 6);
  assert.match(db.chats[0][5][1], /^Ответ модели 3 \(slot-03\)/);
  assert.equal(db.chats[0][5][2], "DeepSeek V4.1 Flash", "the model's name as the author");
  assert.notEqual(db.chats[0][0][6], "a");
  assert.equal(await page.locator(".row15").count(), 6);
  await c.context.close();
});

test("answer again on the first question starts a conversation with an id", async () => {
  const c = await openClient(suite, { account: "abe", storage: { "irta1:acc-abe": { chats: [chatOf("one", 1)] } } });
  await c.ready();
  const { page } = c;
  await page.click(".chatItem15");
  await tools(page, 0);
  await entry(page, "Ответить заново в новой ветке");
  await page.click("dialog.flow68 >> text=Повторить · 1 ответ");
  await page.waitForFunction(() => db.chats.length === 2);
  const db = await record(c, "irta1:acc-abe");
  assert.equal(db.chats[0].length, 1);
  assert.match(db.chats[0][0][6], /^[0-9a-f-]{36}$/);
  assert.deepEqual(suite.cloud.calls("chat").at(-1).json.history, []);
  await c.context.close();
});

test("KaTeX comes on the first formula only, each span is typeset once, and hostile TeX stays inert", async () => {
  const plain = chatOf("p", 2);
  const tex = chatOf("t", 3, (i) => `Формула ${i}`, (i) => [
    "Площадь: $$\\pi r^2$$ готово",
    "Ссылка $$\\href{javascript:alert(1)}{x}$$ и $$\\htmlClass{evil}{y}$$",
    "Петля $$\\def\\a{\\a\\a}\\a$$ и размер $$\\rule{9999em}{9999em}$$",
  ][i]);
  const c = await openClient(suite, { storage: { [ws]: { chats: [plain, tex] } } });
  const fetched = [];
  c.page.on("request", (r) => { if (/katex/.test(r.url())) fetched.push(r.url()); });
  await c.ready();
  const { page } = c;
  await page.click(".chatItem15 >> text=Вопрос 0");
  await page.waitForSelector(".row15");
  assert.deepEqual(fetched, [], "nothing of KaTeX before a formula");
  await page.click(".chatItem15 >> text=Формула 0");
  await page.waitForSelector(".math68 .katex");
  assert.ok(fetched.some((u) => u.endsWith("/kits68/katex.js")));
  assert.equal(await page.locator(".math68[data-tex68]").count(), 5);
  const out = await page.evaluate(() => ({
    links: document.querySelectorAll('.thread15 a[href^="javascript"]').length,
    evil: document.querySelectorAll(".thread15 .evil").length,
    errors: document.querySelectorAll(".thread15 .math68 .katex-error").length,
    display: document.querySelectorAll(".thread15 .math68 .katex-display").length,
    tallest: Math.max(...[...document.querySelectorAll(".thread15 .math68")].map((e) => e.getBoundingClientRect().height)),
  }));
  assert.equal(out.links, 0);
  assert.equal(out.evil, 0);
  assert.ok(out.errors >= 1, JSON.stringify(out));  // the endless macro
  assert.ok(out.tallest < 400, "the size is capped: " + JSON.stringify(out));
  assert.ok(out.display >= 1);
  // A later render in place: the typeset spans are the same elements, not typeset again.
  const marked = await page.evaluate(() => {
    const span = document.querySelector(".math68 .katex");
    span.dataset.seen = "1";
    window.decorate68(document.getElementById("thread15"), db.chats[0]);
    return document.querySelector(".math68 .katex").dataset.seen;
  });
  assert.equal(marked, "1");
  assert.equal(await page.evaluate(() => 1 + 1), 2, "the page stays responsive");
  await c.context.close();
});

test("clearing keeps a ten-minute text backup in this tab only; restore skips chats present", async () => {
  const withFile = chatOf("f", 1);
  withFile[0][3] = [{ id: "x", name: "a.txt", size: 1, image: false }];
  const c = await openClient(suite, { storage: { [ws]: { chats: [withFile, chatOf("g", 2)], syncOn: true, syncRev: 4, syncBase: { x: 1 } } } });
  await c.ready();
  const { page } = c;
  const file = await page.evaluate(() => attachments18.put(new Blob(["x"]), "a.txt").then((m) => m.id));
  await page.evaluate(() => navigate("settings"));
  await page.click("text=Удалить историю и вложения");
  await page.waitForSelector("dialog.modal15 >> text=Удалить все чаты и вложения в этом браузере?");
  await page.click('dialog.modal15 footer button >> text="Удалить"');
  await page.waitForSelector("dialog.modal15 >> text=Оставить резервную копию текста на десять минут в этой вкладке?");
  await page.click('dialog.modal15 footer button >> text="Оставить"');
  await toast(page, "История удалена");
  const db = await record(c);
  assert.deepEqual(db.chats, []);
  assert.equal(db.syncOn, false);
  assert.equal("syncRev" in db || "syncBase" in db, false, "this device left the sync before emptying");
  assert.equal(await page.evaluate((id) => attachments18.get(id), file), null, "the attachments are gone");
  const trash = JSON.parse(await page.evaluate((k) => sessionStorage.getItem(k), "trash68:" + ws));
  assert.deepEqual(trash.chats[0][0][3], [], "attachments emptied in the backup");

  // Another tab of the same browser has no backup.
  const other = await c.context.newPage();
  await other.goto(page.url());
  await other.waitForSelector("#app:not([hidden]) #chat15", { state: "attached" });
  await other.evaluate(() => restoreChats());
  await toast(other, "Нет недавних удалений в этой вкладке");
  await other.close();

  // A chat made meanwhile with the id of a backed-up one is not doubled.
  // (The harness seeded the other tab's storage afresh: the record is set here again.)
  await page.evaluate(() => changeDb((d) => { d.chats = [[["Вопрос 0", "Ответ 0", "Ирта", [], null, null, "g"]]]; }));
  await page.evaluate(() => restoreChats());
  await toast(page, "Чаты восстановлены");
  assert.deepEqual((await record(c)).chats.map((ch) => ch[0][6]), ["f", "g"]);

  // After ten minutes the backup is gone.
  await page.clock.install();  // a clock that runs, and that the test can move on
  await page.evaluate(() => changeDb((d) => { d.chats = []; }));
  await page.evaluate((k) => sessionStorage.setItem(k, JSON.stringify({ until: Date.now() + 600000, chats: [[["В", "О", "Ирта", [], null, null, "z"]]] })), "trash68:" + ws);
  await page.clock.fastForward(600001);
  await page.evaluate(() => restoreChats());
  await toast(page, "Нет недавних удалений в этой вкладке");
  assert.deepEqual((await record(c)).chats, []);
  await c.context.close();
});

test("a backup that cannot be written stops the clearing", async () => {
  const c = await openClient(suite, { storage: { [ws]: { chats: [chatOf("k", 1)] } } });
  await c.ready();
  const { page } = c;
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) { if (this === sessionStorage) throw new DOMException("full", "QuotaExceededError"); return set.call(this, k, v); };
    navigate("settings");
  });
  await page.click("text=Удалить историю и вложения");
  await page.click('dialog.modal15 footer button >> text="Удалить"');
  await page.click('dialog.modal15 footer button >> text="Оставить"');
  await toast(page, "Не удалось сохранить резервную копию. Чаты не удалены.");
  assert.equal((await record(c)).chats.length, 1);
  await c.context.close();
});

test("the temporary dialog leaves no trace: storage, requests and the sync carry none of its text", async () => {
  const token = "ТОКЕН" + Date.now().toString(36);
  const c = await openClient(suite, { account: "tia", storage: { "irta1:acc-tia": { chats: [chatOf("t", 1)] } } });
  await c.ready();
  const { page } = c;
  const start = suite.cloud.requests.length;
  await page.click(".temp68");
  await page.waitForSelector("dialog.temp68");
  assert.match(await page.locator("dialog.temp68 .note15").textContent(), /^Без памяти, сохранения в истории и синхронизации\./);
  for (let i = 1; i <= 6; i++) {
    await page.fill("dialog.temp68 textarea", `${token} вопрос ${i}`);
    await page.press("dialog.temp68 textarea", "Enter");
    await page.waitForFunction((n) => document.querySelectorAll("dialog.temp68 .ta68").length === n &&
      !document.querySelector("dialog.temp68 button.primary15").disabled, i);
  }
  assert.equal(await page.getAttribute("dialog.temp68 textarea", "maxlength"), "12000");
  await page.click('dialog.temp68 [aria-label="Закрыть"]');
  await page.evaluate(() => window.syncWorkspace?.());
  await page.evaluate(() => changeDb(() => {}));  // any later write of the record
  const calls = suite.cloud.requests.slice(start).filter((r) => r.body.includes(Buffer.from(token)));
  assert.equal(calls.length, 6);
  for (const [i, r] of calls.entries()) {
    assert.equal(r.action, "chat");
    assert.equal(r.json.private68, true);
    assert.deepEqual(Object.keys(r.json).sort(), ["gatewayId", "history", "mode", "model", "private68", "text"]);
    assert.equal(r.json.history.length, Math.min(i, 4));
    assert.ok(r.json.history.every(([q]) => q.startsWith(token)), "history is only its own turns");
  }
  const stored = await page.evaluate(async () => {
    const all = [];
    for (const s of [localStorage, sessionStorage]) for (let i = 0; i < s.length; i++) all.push(s.key(i) + "=" + s.getItem(s.key(i)));
    for (const info of await indexedDB.databases()) all.push("idb:" + info.name);
    return all.join("\n") + "\n" + location.href + document.getElementById("app").textContent;
  });
  assert.equal(stored.includes(token), false);
  assert.equal(suite.cloud.calls("sync").some((r) => r.body.includes(Buffer.from(token))), false);
  await c.context.close();
});

test("the temporary dialog without an account says so and keeps the text", async () => {
  const c = await openClient(suite);
  await c.ready();
  const { page } = c;
  await page.click(".temp68");
  await page.fill("dialog.temp68 textarea", "вопрос");
  await page.click("dialog.temp68 button.primary15");
  await toast(page, "Войди в облачный аккаунт");
  assert.equal(await page.inputValue("dialog.temp68 textarea"), "вопрос");
  assert.equal(await page.locator("dialog.temp68 .tq68").count(), 0);
  await c.context.close();
});

test("the shelf between two browsers: a text, a look that applies, a look that is refused", async () => {
  const a = await openClient(suite, { account: "sam" });
  await a.ready();
  await a.page.fill("#input15", "<b>черновик</b> " + "я".repeat(400));
  await a.page.evaluate(() => openShelf());
  await a.page.waitForSelector("dialog.shelf68");
  assert.equal(await a.page.locator("dialog.shelf68 .entry68").first().textContent(), "Автосинхронизация · Выкл.");
  await a.page.click("dialog.shelf68 >> text=Оставить текст");
  await a.page.waitForSelector("dialog.shelf68 .result68 >> text=Готово. На другом устройстве открой «+» → «Продолжить» → «Забрать с полки».");

  const b = await openClient(suite, { account: "sam" });
  await b.ready();
  await b.page.evaluate(() => openShelf());
  await b.page.click("dialog.shelf68 >> text=Забрать с полки");
  await b.page.waitForSelector("dialog.shelf68 .shelfText68");
  const shown = await b.page.locator("dialog.shelf68 .shelfText68").textContent();
  assert.equal(shown, ("<b>черновик</b> " + "я".repeat(400)).slice(0, 350));
  assert.equal(await b.page.locator("dialog.shelf68 .shelfText68 b").count(), 0, "markup is text");
  await b.page.click("dialog.shelf68 >> text=Вставить в чат");
  await b.page.waitForFunction(() => document.getElementById("input15").value.startsWith("<b>черновик</b>"));

  // A look: the stored one goes, the other browser applies it.
  const look = [123456, 90, 80, 1, 2, 3, 0, 5, 1];
  await a.page.evaluate((l) => { localStorage.setItem("look7", JSON.stringify(l)); localStorage.setItem("outfit9", JSON.stringify([[3, 0, 100, 100, 100]])); }, look);
  await a.page.click("dialog.shelf68 >> text=Оставить образ Ирты");
  await b.page.evaluate(() => openShelf());
  await b.page.click("dialog.shelf68 >> text=Забрать с полки");
  await b.page.waitForSelector("dialog.shelf68 >> text=Сохранён образ Ирты");
  await b.page.click("dialog.shelf68 >> text=Применить образ");
  await toast(b.page, "Образ применён");
  assert.deepEqual(JSON.parse(await b.stored("look7")), look);
  assert.deepEqual(JSON.parse(await b.stored("outfit9")), [[3, 0, 100, 100, 100]]);

  // 19 layers are refused; delete empties the shelf.
  suite.cloud.account("sam").shelf = { kind: "look", text: JSON.stringify([look, Array(19).fill([3, 0, 100, 100, 100])]), stamp: Date.now() };
  await b.page.click("dialog.shelf68 >> text=Забрать с полки");
  await b.page.click("dialog.shelf68 >> text=Применить образ");
  await toast(b.page, "Не удалось прочитать образ");
  await b.page.click("dialog.shelf68 >> text=Удалить");
  await b.page.waitForSelector("dialog.shelf68 .result68 >> text=Удалено");
  await b.page.click("dialog.shelf68 >> text=Забрать с полки");
  await b.page.waitForSelector("dialog.shelf68 .result68 >> text=Полка пуста");
  await a.context.close();
  await b.context.close();
});

test("the shelf outside cloud mode and with an empty text", async () => {
  const c = await openClient(suite);
  await c.ready();
  const { page } = c;
  await page.evaluate(() => openShelf());
  await page.click("dialog.shelf68 >> text=Забрать с полки");
  await toast(page, "Для этой функции войди в облачный аккаунт");
  await page.click("dialog.shelf68 >> text=Оставить текст");
  await page.waitForSelector("dialog.shelf68 .result68 >> text=Добавь текст");
  await c.context.close();
});

test("the guard: key, a wrong code refused without a call, enabled with the code, sessions, revoking this one locks", async () => {
  const c = await openClient(suite, { account: "gus" });
  await c.ready();
  const { page } = c;
  await page.evaluate(() => openGuard());
  await page.waitForSelector("dialog.guard68 >> text=Включить защиту");
  await page.click("dialog.guard68 >> text=Получить ключ");
  await page.waitForSelector("dialog.guard68 .secret68");
  const secret = suite.cloud.account("gus").secret;
  assert.equal((await page.locator("dialog.guard68 .secret68").textContent()).replace(/ /g, ""), secret);
  const before = suite.cloud.calls("memory").length;
  for (const bad of ["12a456", "12 345", "1234567"]) {
    await page.fill("dialog.guard68 .otp68", bad);
    await page.click("dialog.guard68 >> text=Включить защиту");
    assert.equal(await page.locator("dialog.guard68 .error68").textContent(), "Проверь код", bad);
  }
  assert.equal(suite.cloud.calls("memory").length, before, "no call for a malformed code");
  await page.fill("dialog.guard68 .otp68", suite.cloud.totp("gus"));
  await page.click("dialog.guard68 >> text=Включить защиту");
  await page.waitForSelector("dialog.guard68 >> text=Разрешённые сеансы");
  const verify = suite.cloud.calls("memory").filter((r) => r.json?.action === "guardVerify").at(-1);
  assert.equal(verify.json.label, "linux");
  assert.equal(verify.json.owner59, "acc-gus");
  const label = await page.locator("dialog.guard68 .entry68").textContent();
  assert.match(label, /^linux · здесь до .+ · Завершить$/);
  const stored = await page.evaluate(() => [JSON.stringify(localStorage), JSON.stringify(sessionStorage)].join());
  assert.equal(stored.includes(secret), false, "the key is never stored");
  await page.click("dialog.guard68 .entry68");
  await page.click('dialog.modal15 footer button >> text="Завершить"');
  await page.waitForSelector("#lock69");
  assert.equal(await page.evaluate(() => sessionStorage.getItem("irtaPass69")), null);
  suite.cloud.account("gus").guard = false;
  await c.context.close();
});
