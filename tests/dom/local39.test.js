// The chat without an account answering through a model server on this computer (Chromium, the
// page's fetch road, the stand-in server on loopback): the settings section's check, a streamed
// answer, stop, a chat switch, a failing server, and a signed-in chat that never asks it.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite } = require("../support/browser");
const { openClient, chatOf } = require("../support/chat_window");
const localModel = require("../service/local_model");

const suite = browserSuite({ cloud: true });
let local;
test.before(async () => { local = await localModel.start(); });
test.after(() => local.stop());

const setting = () => ({ localModel39: { address: local.base, model: "qwen-local" } });
const chatsOf = (c) => c.stored("irta1:device18").then((t) => JSON.parse(t || "{}").chats || []);
async function type(page, text) {
  await page.fill("#input15", text);
  await page.press("#input15", "Enter");
}
const idle = (page) => page.waitForFunction(() => !document.getElementById("input15").readOnly);
const toastSays = (page, text) => page.waitForFunction((t) => [...document.querySelectorAll(".toast15")].some((e) => e.textContent === t), text);
async function closed(record) {
  for (let i = 0; i < 100 && !record.closed; i++) await new Promise((r) => setTimeout(r, 50));
  return record.closed;
}

test("settings: a refused address asks nothing; \"Проверить\" lists the models and keeps the choice on this device", async () => {
  const c = await openClient(suite, { platform: null, hash: "#settings" });
  const { page } = c;
  await page.waitForSelector(".local39");
  assert.equal(await page.getAttribute("#address39", "placeholder"), "http://127.0.0.1:8080/v1");
  assert.match(await page.textContent("#status39"), /^Выключено/);
  const before = local.requests.length;
  for (const [address, says] of [["http://192.168.1.5:8080/v1", "Только сервер на этом компьютере"], ["http://user:pass@127.0.0.1:8080/v1", "без имени"]]) {
    await page.fill("#address39", address);
    await page.click("#check39");
    assert.match(await page.textContent("#status39"), new RegExp(says));
  }
  assert.equal(local.requests.length, before, "nothing asked of any server");
  assert.equal(await c.stored("localModel39"), null);

  local.knob({ path: "/models", models: ["qwen-local", "<b>llama</b>", "phi"] });
  await page.fill("#address39", local.base + "/chat/completions/");
  await page.press("#address39", "Enter");
  await page.waitForFunction(() => document.getElementById("status39").textContent.startsWith("Моделей на сервере: 3"));
  assert.equal(await page.inputValue("#address39"), local.base);
  assert.deepEqual(await page.locator("#model39 option").allTextContents(), ["qwen-local", "<b>llama</b>", "phi"]);
  assert.equal(await page.locator("#model39 b").count(), 0);
  await page.selectOption("#model39", "phi");
  assert.deepEqual(JSON.parse(await c.stored("localModel39")), { address: local.base, model: "phi" });
  assert.equal(local.requests.at(-1).path, "/v1/models");
  assert.equal(local.requests.at(-1).headers.cookie, undefined);

  // a server that is not there says so; an empty address turns it off
  await page.fill("#address39", "http://127.0.0.1:9/v1");
  await page.click("#check39");
  await page.waitForFunction(() => document.getElementById("status39").classList.contains("bad39") && !document.getElementById("check39").disabled);
  assert.match(await page.textContent("#status39"), /не отвечает/);
  assert.equal(JSON.parse(await c.stored("localModel39")).address, local.base, "a failed check keeps the setting");
  await page.fill("#address39", "");
  await page.click("#check39");
  assert.equal(await page.textContent("#status39"), "Локальная модель выключена.");
  assert.equal(await c.stored("localModel39"), null);
  const record = JSON.parse(await c.stored("irta1:device18") || "{}");
  assert.equal(JSON.stringify(record).includes(local.base), false, "never in the workspace record");
  await c.context.close();
});

test("a question without an account streams from the local server, saved under the model's id", async () => {
  const c = await openClient(suite, { platform: null, storage: setting() });
  await c.ready();
  const { page } = c;
  await type(page, "15 % от 2400");  // a local answer: the server is not asked
  await page.waitForSelector(".row15 .text15");
  const before = local.chats().length;
  local.knob({ pieces: ["Первая часть, ", "**вторая** <b>x</b>", " и конец."], pace: 400, comments: true, crlf: true, splitChar: true });
  await type(page, "Привет, модель");
  await page.waitForFunction(() => document.querySelector(".pending15")?.textContent.includes("Первая часть"));
  assert.equal(await page.locator(".pending15 .author15").textContent(), "qwen-local");
  assert.equal(await page.locator("#model15").textContent(), "qwen-local", "the composer names the model that answers");
  assert.match(await page.textContent(".hint15"), /^qwen-local готовит ответ…$/);
  await page.waitForFunction(() => document.querySelectorAll(".row15:not(.pending15)").length === 2);
  assert.equal(local.chats().length, before + 1);
  const sent = local.chats().at(-1);
  assert.equal(sent.headers.cookie, undefined);
  assert.deepEqual(sent.json, { model: "qwen-local", stream: true, messages: [
    { role: "user", content: "15 % от 2400" }, { role: "assistant", content: "360" }, { role: "user", content: "Привет, модель" }] });
  const last = page.locator(".row15").last();
  assert.equal(await last.locator(".author15").textContent(), "qwen-local");
  assert.equal(await last.locator(".text15 strong").textContent(), "вторая");
  assert.equal(await last.locator(".text15 b").count(), 0, "markup in an answer is text");
  const [chat] = await chatsOf(c);
  assert.deepEqual(chat.at(-1).slice(0, 3), ["Привет, модель", "Первая часть, **вторая** <b>x</b> и конец.", "qwen-local"]);
  assert.equal(await page.inputValue("#input15"), "");
  // the server's plain JSON reply is taken too
  local.knob({ json: true });
  await type(page, "Ещё");
  await page.waitForFunction(() => document.querySelectorAll(".row15:not(.pending15)").length === 3);
  assert.equal((await page.locator(".row15 .text15").last().textContent()).trim(), "Модель qwen-local, сообщений 5: Ещё");
  // other modules' data calls: a question with its turns is answered, a file's text or an image is not sent
  const asked = local.chats().length;
  const calls = await page.evaluate(async () => {
    const tryCall = (action, data) => callApi(action, data).then((r) => r, (e) => e.message);
    return [await tryCall("models", {}), await tryCall("chat", { text: "Коротко", history: [["a", "b"]] }),
      await tryCall("chat", { private68: true, text: "Вопрос\nматериал: [\"текст файла\"]" }),
      await tryCall("chat", { text: "Что на фото?", history: [], image: "data:image/jpeg;base64,AAAA" })];
  });
  assert.deepEqual(calls, [{ models: ["qwen-local", "llama-3.2-3b"], model: "qwen-local" }, { answer: "Модель qwen-local, сообщений 3: Коротко" },
    "Для этой функции открой облачный чат", "Для этой функции открой облачный чат"]);
  assert.equal(local.chats().length, asked + 1);
  await c.context.close();
});

test("\"Остановить\" closes the request and keeps the painted text; a chat switch drops the answer", async () => {
  const c = await openClient(suite, { platform: null, storage: { ...setting(), "irta1:device18": { chats: [chatOf("a", 1, () => "Первый"), chatOf("b", 1, () => "Второй")] } } });
  await c.ready();
  const { page } = c;
  await page.click(".chatItem15 >> text=Первый");
  local.knob({ pieces: ["Половина ответа", " вторая"], stall: 1 });
  await type(page, "Начни");
  await page.waitForFunction(() => document.querySelector(".pending15")?.textContent.includes("Половина ответа"));
  assert.equal(await page.getAttribute("#send15", "aria-label"), "Остановить");
  await page.click("#send15");
  await page.waitForFunction(() => !document.querySelector(".pending15") && document.querySelectorAll(".row15").length === 2);
  assert.equal((await page.locator(".row15 .text15").last().textContent()).trim(), "Половина ответа");
  assert.equal(await closed(local.chats().at(-1)), true, "the server saw the close");

  const before = await c.stored("irta1:device18");
  local.knob({ pieces: ["Начало", " и ещё"], stall: 1 });
  await type(page, "Долгий вопрос");
  await page.waitForFunction(() => document.querySelector(".pending15")?.textContent.includes("Начало"));
  await page.click(".chatItem15 >> text=Второй");
  await page.waitForFunction(() => !document.querySelector(".pending15"));
  await idle(page);
  assert.equal(await closed(local.chats().at(-1)), true);
  assert.equal(await c.stored("irta1:device18"), before, "nothing saved");
  assert.equal(await page.inputValue("#input15"), "Долгий вопрос");
  await c.context.close();
});

test("a failing server: its message, the status, a cut, an HTML page, a redirect; no row, the question stays", async () => {
  const CUT = "Поток прерван. Проверь историю.";
  const cases = [
    ["a 500 with a message", { status: 500, message: "Модель не загружена" }, "Модель не загружена"],
    ["a 503 without one", { status: 503 }, "Сервер модели ответил ошибкой 503."],
    ["an HTML page", { html: true }, "Сервер ответил страницей, а не ответом модели. Проверь адрес: обычно он кончается на /v1."],
    ["a redirect", { redirect: suite.cloud.origin + "/api/chat" }, "Сервер модели не отвечает. Проверь, что он запущен, и адрес в настройках."],
    ["a cut (last: its row stays on screen with the note)", { pieces: ["Кусок", " ещё"], cut: 1 }, CUT],
  ];
  const c = await openClient(suite, { platform: null, storage: setting() });
  await c.ready();
  const { page } = c;
  const cloudBefore = suite.cloud.requests.length;
  for (const [name, knob, text] of cases) {
    local.knob(knob);
    await type(page, "Вопрос: " + name);
    if (text === CUT) {
      await page.waitForSelector(".cutNote15");
      assert.equal(await page.textContent(".cutNote15"), CUT, name);
    } else {
      await toastSays(page, text);
      assert.equal(await page.locator(".pending15").count(), 0, name);
    }
    await idle(page);
    assert.deepEqual(await chatsOf(c), [], name);
    assert.equal(await page.inputValue("#input15"), "Вопрос: " + name, name);
  }
  assert.equal(suite.cloud.requests.length, cloudBefore, "the redirect was not followed");
  // a server that is not running
  await page.evaluate(() => localStorage.setItem("localModel39", JSON.stringify({ address: "http://127.0.0.1:9/v1", model: "qwen-local" })));
  await type(page, "Ты здесь?");
  await toastSays(page, "Сервер модели не отвечает. Проверь, что он запущен, и адрес в настройках.");
  await idle(page);
  assert.equal(await page.inputValue("#input15"), "Ты здесь?");
  await c.context.close();
});

test("signed in, the cloud answers and the local server is never asked", async () => {
  const c = await openClient(suite, { account: "vera", storage: setting() });
  await c.ready();
  const { page } = c;
  const before = local.requests.length;
  await type(page, "Вопрос в облако");
  await page.waitForSelector(".row15:not(.pending15)");
  assert.notEqual(await page.locator(".author15").textContent(), "qwen-local");
  assert.equal(await page.locator("#model15").textContent(), "Ирта Авто");
  assert.equal(suite.cloud.calls("chat").filter((r) => r.account === "vera").length, 1);
  assert.equal(local.requests.length, before);
  await c.context.close();
});
