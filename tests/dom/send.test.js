// Sending in the chat window (Chromium, the service double behind a fake bridge that streams as
// the host does): local answers without the service, the model's streamed answer, one send at a
// time, stop, a switch mid-answer, a cut, a failure, full storage, local mode and the model choice.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite } = require("../support/browser");
const { openClient, chatOf } = require("../support/chat_window");

const suite = browserSuite({ cloud: true });
const CUT = "Поток прерван. Проверь историю.";
const chatsOf = (c, code) => c.stored("irta1:" + code).then((t) => JSON.parse(t || "{}").chats || []);
const chatCalls = (name) => suite.cloud.calls("chat").filter((r) => r.account === name);
async function type(page, text) {
  await page.fill("#input15", text);
  await page.press("#input15", "Enter");
}

test("local answers and commands send nothing to the service", async () => {
  const c = await openClient(suite, { account: "lena" });
  await c.ready();
  const { page } = c;
  await type(page, "15 % от 2400");
  await page.waitForSelector(".row15 .text15");
  assert.equal((await page.locator(".text15").textContent()).trim(), "360");
  assert.equal(await page.locator(".author15").textContent(), "Ирта · без модели");
  assert.equal(await page.inputValue("#input15"), "");
  await type(page, "между нами 2+2");  // private: this one goes to the model
  await page.waitForFunction(() => document.querySelectorAll(".row15:not(.pending15)").length === 2);
  const calls = chatCalls("lena");
  assert.equal(calls.length, 1);
  assert.equal(calls[0].json.text, "между нами 2+2");
  assert.equal(calls[0].json.stream, true);
  assert.deepEqual(calls[0].json.history, [["15 % от 2400", "360"]]);
  await c.context.close();
});

test("a streamed answer: painted piece by piece, one send for a double Enter, saved with the model's name", async () => {
  const c = await openClient(suite, { account: "mila" });
  await c.ready();
  const { page } = c;
  suite.cloud.knob("chat", { stream: { pieces: ["| a | b |\n|---|---|\n| 1 | 2 |\n\n", "```js\nconst x = 1;\n", "```\n\nГотово <b>x</b>"], pace: 400,
    result: { facts: ["любит чай"], reasons68: ["память"], remembered: true } } });
  await page.fill("#input15", "Таблица и код");
  await page.press("#input15", "Enter");
  await page.press("#input15", "Enter");
  await page.waitForSelector(".pending15 table");
  assert.match(await page.locator(".hint15").textContent(), / готовит ответ…$/);
  assert.equal(await page.locator("#input15").evaluate((i) => i.readOnly), true);
  await page.waitForSelector(".row15:not(.pending15) .text15 table");
  assert.equal(chatCalls("mila").length, 1);
  assert.equal(await page.locator(".text15 pre code").count(), 1);
  assert.equal(await page.locator(".text15 b").count(), 0);  // markup in a piece is text
  const [chat] = await chatsOf(c, "acc-mila");
  assert.equal(chat[0][0], "Таблица и код");
  assert.equal(chat[0][2], "Claude Sonnet 5.5");  // "код": auto mode's choice for code
  assert.deepEqual(chat[0][7], ["любит чай"]);
  assert.deepEqual(chat[0][9], ["память"]);
  assert.ok((await c.toasts()).includes("Ирта запомнила · Управление в настройках памяти"));
  assert.equal(await page.inputValue("#input15"), "");
  assert.equal(await page.locator("#input15").evaluate((i) => i.readOnly), false);
  assert.equal(await page.locator(".hint15").textContent(), "Ирта может ошибаться. Проверяй важное.");
  await c.context.close();
});

test("a switch mid-answer stops it: nothing saved, the other chat untouched, the service sees the close", async () => {
  const c = await openClient(suite, { account: "nora", storage: { "irta1:acc-nora": { chats: [chatOf("a", 2, () => "Первый"), chatOf("b", 1, () => "Второй")] } } });
  await c.ready();
  const { page } = c;
  const before = await c.stored("irta1:acc-nora");
  await page.click(".chatItem15 >> text=Первый");
  suite.cloud.knob("chat", { stream: { pieces: ["Начало ответа", " и ещё"], stall: 1 } });
  const streams = suite.cloud.streams.length;
  await type(page, "Долгий вопрос");
  await page.waitForFunction(() => document.querySelector(".pending15")?.textContent.includes("Начало ответа"));
  await page.click(".chatItem15 >> text=Второй");
  await page.waitForFunction(() => !document.querySelector(".pending15"));
  await page.waitForFunction(() => !document.getElementById("input15").readOnly);
  const record = suite.cloud.streams[streams];
  for (let i = 0; i < 50 && !record.closed; i++) await new Promise((r) => setTimeout(r, 100));
  assert.equal(record.closed, true);
  assert.equal(await c.stored("irta1:acc-nora"), before);
  assert.equal(await page.inputValue("#input15"), "Долгий вопрос");
  await c.context.close();
});

test("stop keeps the painted text as the row; a send right after carries it in the history", async () => {
  const c = await openClient(suite, { account: "olga" });
  await c.ready();
  const { page } = c;
  suite.cloud.knob("chat", { stream: { pieces: ["Половина ответа", " вторая"], stall: 1 } });
  await type(page, "Начни");
  await page.waitForFunction(() => document.querySelector(".pending15")?.textContent.includes("Половина ответа"));
  assert.equal(await page.getAttribute("#send15", "aria-label"), "Остановить");
  await page.click("#send15");
  await page.waitForSelector(".row15:not(.pending15)");
  assert.equal((await page.locator(".text15").textContent()).trim(), "Половина ответа");
  await type(page, "Продолжи");
  await page.waitForFunction(() => document.querySelectorAll(".row15:not(.pending15)").length === 2);
  const calls = chatCalls("olga");
  assert.deepEqual(calls[1].json.history, [["Начни", "Половина ответа"]]);
  assert.equal(suite.cloud.streams.at(-2).closed, true);
  await c.context.close();
});

test("a cut, a broken line or a failure: the text says so, no row, the question stays", async () => {
  const cases = [
    ["a cut", { stream: { pieces: ["Кусок", " ещё"], cut: 1 } }, CUT],
    ["a line that is no JSON", { stream: { lines: ['{"part":"Кусок"}\n', "<html>\n"] } }, CUT],
    ["a result without answer", { stream: { lines: ['{"part":"Кусок"}\n', '{"result":{}}\n'] } }, CUT],
    ["an error answer", { status: 500, error: "Лимит исчерпан" }, "Лимит исчерпан"],
  ];
  for (const [name, knob, text] of cases) {
    const c = await openClient(suite, { account: "pavel" });
    await c.ready();
    const { page } = c;
    suite.cloud.knob("chat", knob);
    await type(page, "Вопрос " + name);
    if (text === CUT) {
      await page.waitForSelector(".cutNote15");
      assert.equal(await page.locator(".cutNote15").textContent(), CUT, name);
    } else {
      await page.waitForFunction((t) => [...document.querySelectorAll(".toast15")].some((e) => e.textContent === t), text);
      assert.equal(await page.locator(".pending15").count(), 0, name);
    }
    await page.waitForFunction(() => !document.getElementById("input15").readOnly);
    assert.deepEqual(await chatsOf(c, "acc-pavel"), [], name);
    assert.equal(await page.inputValue("#input15"), "Вопрос " + name, name);
    await c.context.close();
  }
});

test("full storage: the row and its new chat go again, the draft stays", async () => {
  const c = await openClient(suite, { account: "rosa" });
  await c.ready();
  const { page } = c;
  await page.fill("#input15", "Вопрос при полном хранилище");
  await page.evaluate(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k.startsWith("irta1:")) throw new DOMException("full", "QuotaExceededError");
      return set.call(this, k, v);
    };
  });
  await page.press("#input15", "Enter");
  await page.waitForFunction(() => [...document.querySelectorAll(".toast15")].some((e) => e.textContent.startsWith("Не удалось сохранить сообщение")));
  assert.equal(await page.locator(".chatItem15").count(), 0);
  assert.equal(await page.inputValue("#input15"), "Вопрос при полном хранилище");
  assert.deepEqual(await chatsOf(c, "acc-rosa"), []);
  await c.context.close();
});

test("local mode asks before the cloud; \"Сохранить как заметку\" keeps the draft as a note", async () => {
  const c = await openClient(suite);
  await c.ready();
  const { page } = c;
  await type(page, "Вопрос без аккаунта");
  await page.waitForSelector("dialog.cloud15");
  assert.equal(await page.locator("dialog.cloud15 h2").textContent(), "Облачный чат");
  assert.match(await page.locator("dialog.cloud15").textContent(), /Для ответа модели нужен интернет/);
  await page.click("dialog.cloud15 >> text=Сохранить как заметку");
  await page.waitForSelector(".row15");
  assert.equal(await page.locator(".author15").textContent(), "Заметка");
  assert.equal(await page.inputValue("#input15"), "");
  await c.context.close();
});

test("\"Модель чата\": modes first, then the offered models in order; a model turns auto mode off", async () => {
  const c = await openClient(suite, { account: "sara" });
  await c.ready();
  const { page } = c;
  assert.equal(await page.locator("#model15").textContent(), "Ирта Авто");
  await page.click("#model15");
  await page.waitForSelector("dialog.modelsModal30");
  const names = await page.locator(".modelOption30 b").allTextContents();
  assert.deepEqual(names.slice(0, 5), ["Ирта Авто", "Ирта Быстро", "Ирта Глубоко", "Qwen 3", "DeepSeek V4.1 Flash"]);
  assert.equal(names.length, 33);
  await page.click(".modelOption30 >> text=YandexGPT");
  await page.waitForFunction(() => document.getElementById("model15").textContent === "YandexGPT");
  assert.equal(await c.stored("irtaModel"), "1");
  await type(page, "Привет");
  await page.waitForSelector(".row15:not(.pending15)");
  const call = chatCalls("sara").at(-1).json;
  assert.equal(call.model, 1);
  assert.equal(call.mode, "manual");
  assert.equal(call.gatewayId, "slot-01");
  assert.equal(await page.locator(".author15").textContent(), "YandexGPT");
  // a mode turns auto mode on again, and the list opens with the chosen one first
  await page.click("#model15");
  assert.deepEqual((await page.locator(".modelOption30 b").allTextContents()).slice(3, 5), ["YandexGPT", "Qwen 3"]);
  await page.click(".modelOption30 >> text=Ирта Глубоко");
  await page.waitForFunction(() => document.getElementById("model15").textContent === "Ирта Глубоко");
  suite.cloud.knob("models", { reply: { slots: [] } });
  await page.evaluate(() => { window.openModels(); });
  await page.waitForSelector(".empty30");
  assert.equal(await page.locator(".empty30").textContent(), "Список моделей временно недоступен.");
  await c.context.close();
});

test("chat commands open their screens through the send, leave the composer empty and send nothing", async () => {
  const pinnedChat = chatOf("pins", 3, (i) => `Вопрос ${i}`, (i) => `Ответ ${i}`);
  pinnedChat[1][8] = true;  // the second row is starred
  const c = await openClient(suite, { account: "vera", storage: { "irta1:acc-vera": { chats: [pinnedChat] } } });
  await c.ready();
  const { page } = c;
  const open = () => page.locator("dialog.modal15[open]");
  const title = () => open().locator("h2, h3").first().textContent();
  const close = () => page.keyboard.press("Escape");
  // without an open chat there is nothing to search
  await type(page, "покажи закреплённые сообщения");
  await page.waitForFunction(() => [...document.querySelectorAll(".toast15")].some((t) => t.textContent === "Сначала открой чат"));
  assert.equal(await page.inputValue("#input15"), "");
  assert.equal(chatCalls("vera").length, 0);
  await page.click(".chatItem15 >> text=Вопрос 0");
  const cases = [
    { text: "Закреплённые сообщения", title: "Закреплённые сообщения", sees: "★ Вопрос 1 · Ответ 1" },
    { text: "поиск в чате", title: "В этом диалоге", sees: null },
    { text: "открой полку", title: "Продолжить на другом устройстве", sees: null },
    { text: "забрать с полки", title: "Продолжить на другом устройстве", sees: "Полка пуста" },
    { text: "временный диалог", title: "Временный диалог", sees: null },
  ];
  const asked = chatCalls("vera").length;
  for (const k of cases) {
    await type(page, k.text);
    await open().waitFor();
    assert.equal((await title()).trim(), k.title, k.text);
    if (k.sees) await open().locator(`text=${k.sees}`).waitFor();
    assert.equal(await page.inputValue("#input15"), "", k.text);
    assert.equal(await page.evaluate(() => window.private68()), k.title === "Временный диалог", k.text);
    await close();
    await page.waitForFunction(() => !document.querySelector("dialog.modal15[open]"));
    assert.equal(await page.evaluate(() => window.private68()), false);
  }
  assert.equal(chatCalls("vera").length, asked);
  await c.context.close();
});

test("a send with files stores them for its row; a row that cannot be saved takes its files with it", async () => {
  const stored = (page) => page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open("irta-files", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("attachments", { keyPath: "id" });
    open.onsuccess = () => {
      const all = open.result.transaction("attachments").objectStore("attachments").getAll();
      all.onsuccess = () => { resolve(all.result.map((e) => e.name).sort()); open.result.close(); };
      all.onerror = () => reject(all.error);
    };
    open.onerror = () => reject(open.error);
  }));
  for (const full of [false, true]) {
    const c = await openClient(suite, { account: full ? "faina" : "inna" });
    await c.ready();
    const { page } = c;
    // the files module's side of the seam: two attached files and its local answer
    await page.evaluate(() => {
      let files = [new File(["один"], "a.txt", { type: "text/plain" }), new File(["два"], "b.txt", { type: "text/plain" })];
      Object.assign(window, { pendingFiles68: () => files, clearFiles68: () => { files = []; },
        filesAnswer68: async () => ({ answer: "Файлы у меня", label: "Ирта · локально" }) });
    });
    if (full) {
      await page.evaluate(() => {
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function (k, v) {
          if (k.startsWith("irta1:")) throw new DOMException("full", "QuotaExceededError");
          return set.call(this, k, v);
        };
      });
    }
    await type(page, "Что в файлах?");
    if (full) {
      await page.waitForFunction(() => [...document.querySelectorAll(".toast15")].some((e) => e.textContent.startsWith("Не удалось сохранить сообщение")));
      await page.waitForFunction(() => !window.composerState18().busy);
      assert.deepEqual(await stored(page), []);
      assert.equal(await page.inputValue("#input15"), "Что в файлах?");
    } else {
      await page.waitForSelector(".row15:not(.pending15) .text15");
      const [chat] = await chatsOf(c, "acc-inna");
      assert.deepEqual(chat[0][3].map((f) => [f.name, f.size, typeof f.id]), [["a.txt", 8, "string"], ["b.txt", 6, "string"]]);
      assert.deepEqual(await stored(page), ["a.txt", "b.txt"]);
    }
    assert.equal(chatCalls(full ? "faina" : "inna").length, 0);
    await c.context.close();
  }
});
