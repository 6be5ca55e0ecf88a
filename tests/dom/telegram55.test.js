// The personal Telegram panel in Chromium against the MTProto stand-in: the QR sign-in and its
// rotation, the two-step password, the personal dialogs, a history and one reply in the user's
// name, log out; closing, the time limit and the failures each leave no connection behind.
const test = require("node:test");
const assert = require("node:assert/strict");
const jsQR = require("jsqr");
const fs = require("node:fs");
const path = require("node:path");
const { browserSuite, pages } = require("../support/browser");
const { openClient } = require("../support/chat_window");
const telegram = require("../service/telegram");

const routes = {};
const suite = browserSuite({ routes });
let tg;
const config = () => ({ apiId: tg.apiId, apiHash: tg.apiHash, server: tg.settings });

test.before(async () => {
  tg = await telegram.start({ password: "верный пароль" });
  // The page's connect policy names the stand-in, as the host's test setting makes it.
  const page = fs.readFileSync(path.join(pages, "client/app.html"), "utf8");
  routes["/client/app.html"] = { body: page.replace("connect-src 'self'", "connect-src 'self' " + tg.settings.address.match(/^ws:\/\/[^/]+/)[0]) };
});
test.after(() => tg?.stop());

async function panel(answer = config(), options = {}) {
  const init = `window.__answers.telegram_config = ${JSON.stringify(answer)};`;
  const c = await openClient(suite, { hash: "#connections", init, ...options });
  await c.page.waitForSelector(".connections36");
  await c.page.locator(".card36", { hasText: "Личный аккаунт" }).click();
  c.box = c.page.locator("dialog.telegram55");
  await c.box.waitFor();
  return c;
}
const until = async (check, what, ms = 20000) => {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) if (await check()) return;
  assert.fail("timed out waiting for " + what);
};
// What the drawn QR code says, read from its pixels.
async function qrText(page) {
  const { w, h, data } = await page.evaluate(() => {
    const c = document.querySelector("dialog.telegram55 canvas.qr55");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height);
    return { w: c.width, h: c.height, data: Array.from(d.data) };
  });
  return jsQR(Uint8ClampedArray.from(data), w, h)?.data ?? null;
}
const status = (c) => c.box.locator(".status55").textContent();

test("without the settings file the panel says so, draws no code and never connects", async () => {
  const before = tg.connections.length;
  const c = await panel({ error: "Missing" });
  await until(async () => (await status(c)) === "Для этой сборки владелец Ирты ещё не настроил приложение Telegram.", "the text");
  assert.equal(await c.box.locator(".note55").first().textContent(),
    "В Telegram на телефоне открой «Настройки → Устройства → Подключить устройство». Отсканируй QR-код только для своего аккаунта.");
  assert.equal(await c.box.locator("canvas.qr55").isVisible(), false);
  assert.equal(await c.page.evaluate(() => !!window.irtaTelegramKit), false, "the library is not even loaded");
  assert.equal(tg.connections.length, before);
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("the QR code is the stand-in's login address and follows it; closing ends the connection, reopening starts anew", async () => {
  tg.tokenSeconds = 2;
  const c = await panel();
  try {
    await until(async () => (await status(c)) !== "Подключаюсь к Telegram…", "the code");
    assert.equal(await status(c), "Сеанс хранится только в памяти. Перед закрытием приложения нажми «Выйти из Telegram».");
    const first = await qrText(c.page);
    assert.match(first, /^tg:\/\/login\?token=[\w-]+$/);
    assert.equal(first, tg.loginUrl());
    const box = await c.box.locator("canvas.qr55").boundingBox();
    assert.deepEqual([box.width, box.height], [224, 224]);
    const init = tg.connections.at(-1);
    assert.equal(tg.calls.find((x) => x.connection === init.id && x.method === "auth.exportLoginToken").params.apiId, tg.apiId);
    await until(async () => (await qrText(c.page)) !== first, "a new address");
    assert.equal(await qrText(c.page), tg.loginUrl(), "the code shows the newest address");
    await c.box.locator("header .iconButton15").click();
    await until(() => tg.open() === 0, "the socket to close");
    assert.deepEqual(await c.page.evaluate(() => window.telegramState()), { client: false, signedIn: false, attempt: false });
    const seen = tg.connections.length;
    await c.page.locator(".card36", { hasText: "Личный аккаунт" }).click();
    await until(async () => (await c.page.locator("dialog.telegram55 .status55").textContent()).startsWith("Сеанс"), "the second code");
    assert.ok(tg.connections.length > seen, "a new connection");
    assert.equal(await qrText(c.page), tg.loginUrl());
  } finally {
    tg.tokenSeconds = 30;
    await c.context.close();
  }
  await until(() => tg.open() === 0, "the page's socket to close");
});

test("after 150000 ms without a scan the attempt ends with its text and a way to try again", async () => {
  const c = await panel(config(), { clock: Date.now() });
  try {
    await c.page.clock.resume();
    await until(async () => (await status(c)).startsWith("Сеанс"), "the code");
    await c.page.clock.fastForward(150000);
    await until(async () => (await status(c)) === "Срок входа истёк.", "the expiry");
    assert.equal(await c.box.locator("canvas.qr55").isVisible(), false);
    await until(() => tg.open() === 0, "the socket to close");
    const seen = tg.connections.length;
    await c.box.getByRole("button", { name: "Попробовать снова" }).click();
    await until(async () => (await status(c)).startsWith("Сеанс"), "a new code");
    assert.ok(tg.connections.length > seen, "a new connection");
    assert.deepEqual(c.errors, []);
  } finally {
    await c.context.close();
  }
  await until(() => tg.open() === 0, "the page's socket to close");
});

test("scan, the two-step password, the personal dialogs, a history, one reply, log out", async () => {
  const c = await panel();
  const { page, box } = c;
  await until(async () => (await status(c)).startsWith("Сеанс"), "the code");
  tg.scan();
  const password = box.locator(".password55 input");
  await password.waitFor();
  assert.equal(await box.locator(".password55 h3").textContent(), "Облачный пароль Telegram");
  await password.fill("не тот");
  await password.press("Enter");
  await until(async () => (await box.locator(".password55 .note55").textContent()) === "Пароль не подошёл. Попробуй ещё раз.", "the refusal");
  await box.locator(".password55 input").fill("верный пароль");
  await box.locator(".password55 input").press("Enter");
  await box.locator(".dialogs55").waitFor();
  assert.equal(await page.evaluate(() => [...document.querySelectorAll("input[type=password]")].every((i) => i.value === "")), true);
  assert.equal(await box.locator(".head55 strong").textContent(), "Ирина Котова");
  assert.equal(await box.locator(".head55 span").textContent(), "Личные чаты · до 80 недавних диалогов");
  await until(async () => (await box.locator(".dialog55").count()) > 0, "the dialogs");
  assert.deepEqual(await box.locator(".dialog55").allTextContents(), ["Избранное", "Анна Смирнова", "Борис"]);
  assert.equal(tg.calls.find((x) => x.method === "messages.getDialogs").params.limit, 80);

  await box.locator(".dialog55", { hasText: "Анна" }).click();
  await box.locator(".line55").first().waitFor();
  assert.equal(await box.locator("h3").textContent(), "Анна Смирнова · 1001");
  assert.equal(await box.locator(".note55").first().textContent(), "Последние сообщения · 4 · входящих 3");
  assert.deepEqual(await box.locator(".line55").allTextContents(),
    ["Анна Смирнова · Привет! Как дела?", "Ты · Хорошо, спасибо", "Анна Смирнова · Вложение", "Анна Смирнова · Увидимся завтра"]);
  assert.equal(tg.calls.find((x) => x.method === "messages.getHistory").params.limit, 30);

  // nothing goes without the confirmation; "Отмена" sends nothing
  await box.locator(".compose55 textarea").fill("До завтра!");
  await box.getByRole("button", { name: "Ответить" }).click();
  assert.equal(await box.locator(".preview55").textContent(), "Ты · До завтра!");
  await box.getByRole("button", { name: "Отмена" }).click();
  assert.equal(tg.sent.length, 0);
  await box.getByRole("button", { name: "Ответить" }).click();
  const send = box.getByRole("button", { name: "Отправить от моего имени" });
  await send.dblclick();
  await until(async () => (await box.locator(".line55").count()) === 5, "the refreshed dialog");
  assert.deepEqual(tg.sent.map((m) => [m.peer, m.text]), [[1001, "До завтра!"]]);
  assert.equal(await box.locator(".line55").last().textContent(), "Ты · До завтра!");

  // closed and opened again while signed in: the dialogs at once, no new sign-in
  await box.locator("header .iconButton15").click();
  await page.locator(".card36", { hasText: "Личный аккаунт" }).click();
  await page.locator("dialog.telegram55 .dialog55").first().waitFor();
  await page.locator("dialog.telegram55").getByRole("button", { name: "Выйти из Telegram" }).click();
  await until(async () => (await page.locator("dialog.telegram55").count()) === 0, "the panel to close");
  assert.equal(tg.loggedOut, 1);
  await until(() => tg.open() === 0, "the socket to close");
  assert.deepEqual(await page.evaluate(() => window.telegramState()), { client: false, signedIn: false, attempt: false });
  assert.deepEqual(c.errors, []);
  await c.context.close();
});

test("failures are the panel's texts; a lost answer to a send is never sent again; a long reply never leaves", async () => {
  tg.password = null;
  const c = await panel();
  const { box } = c;
  try {
    await until(async () => (await status(c)).startsWith("Сеанс"), "the code");
    tg.fail("messages.getDialogs", { code: 400, message: "FOLDER_ID_INVALID" });
    tg.scan();
    await until(async () => (await box.locator(".note55").first().textContent()) === "Не удалось загрузить список диалогов.", "the dialogs failure");
    await box.locator("header .iconButton15").click();
    await c.page.locator(".card36", { hasText: "Личный аккаунт" }).click();
    await c.page.locator("dialog.telegram55 .dialog55").first().waitFor();
    tg.fail("messages.getHistory", { code: 400, message: "PEER_ID_INVALID" });
    await box.locator(".dialog55", { hasText: "Борис" }).click();
    await until(async () => (await box.locator(".note55").last().textContent()) === "Не удалось получить историю.", "the history failure");
    await box.getByRole("button", { name: "‹ Диалоги" }).click();
    await box.locator(".dialog55", { hasText: "Борис" }).click();
    await box.locator(".line55").first().waitFor();
    assert.equal(await box.locator(".line55").first().textContent(), "Борис · <b>жирный?</b>", "markup is text");

    await box.locator(".compose55 textarea").evaluate((t) => { t.removeAttribute("maxlength"); t.value = "я".repeat(4097); });
    await box.getByRole("button", { name: "Ответить" }).click();
    assert.equal(await box.locator(".note55").last().textContent(), "Ответ длиннее 4096 символов: сократи его.");
    const sent = tg.sent.length;
    tg.dropAfter("messages.sendMessage");
    await box.locator(".compose55 textarea").fill("один раз");
    await box.getByRole("button", { name: "Ответить" }).click();
    await box.getByRole("button", { name: "Отправить от моего имени" }).click();
    await until(async () => (await box.locator(".note55").last().textContent()) === "Проверь статус сообщения в Telegram перед повтором.", "the send failure", 40000);
    assert.deepEqual(tg.sent.slice(sent).map((m) => m.text), ["один раз"], "sent once, its repeat refused");
  } finally {
    tg.password = "верный пароль";
    await box.locator("header .iconButton15").click().catch(() => {});
    await c.context.close();
  }
});

test("a refused sign-in, an empty list and a refused log out each say so", async () => {
  tg.password = null;
  tg.fail("auth.exportLoginToken", { code: 400, message: "API_ID_INVALID" });
  const c = await panel();
  const { box } = c;
  const history = tg.history;
  try {
    await until(async () => (await status(c)) === "Не удалось войти. Проверь подключение к Telegram и повтори вход.", "the sign-in failure");
    assert.equal(await box.locator("canvas.qr55").isVisible(), false);
    await until(() => tg.open() === 0, "no client left");
    await box.getByRole("button", { name: "Попробовать снова" }).click();
    await until(async () => (await status(c)).startsWith("Сеанс"), "the code");
    tg.history = {};
    tg.scan();
    await until(async () => (await box.locator(".note55").first().textContent()) === "Здесь пока нет личных диалогов.", "the empty list");
    tg.fail("auth.logOut", { code: 400, message: "AUTH_KEY_INVALID" });
    await box.getByRole("button", { name: "Выйти из Telegram" }).click();
    await until(async () => (await box.locator(".note55").first().textContent()) === "Проверь сеанс в Telegram → Устройства", "the log-out failure");
    assert.equal(await box.count(), 1, "the panel stays");
    await box.getByRole("button", { name: "Выйти из Telegram" }).click();
    await until(async () => (await box.count()) === 0, "the panel to close");
    assert.deepEqual(c.errors, []);
  } finally {
    tg.history = history;
    tg.password = "верный пароль";
    await c.context.close();
  }
});
