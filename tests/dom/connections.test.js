// The connections screen in Chromium against the service double: a shortcut opens the service's
// search in a new window without a referrer, the note and the event are saved the client's one
// way, the Telegram entries, and the secretary that sends only what the user previewed.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite } = require("../support/browser");
const { openClient } = require("../support/chat_window");

const suite = browserSuite({ cloud: true });

async function connections(options) {
  const c = await openClient(suite, { hash: "#connections", ...options });
  await c.page.waitForSelector(".connections36");
  if (options?.account) await c.page.waitForFunction((code) => window.account?.code === code, "acc-" + options.account);
  return c;
}
const card = (page, name) => page.locator(".card36", { has: page.locator("strong", { hasText: new RegExp(`^${name}$`) }) });
const dialog = (page) => page.locator("dialog.modal15");

test("a shortcut finds its site, refuses an empty query and opens the search with no referrer", async () => {
  const c = await connections();
  const { page, context } = c;
  const opened = [];
  await context.route("https://www.youtube.com/**", (route) => {
    opened.push({ url: route.request().url(), referer: route.request().headers().referer ?? null });
    return route.fulfill({ body: "<p>stand-in</p>", contentType: "text/html" });
  });
  await page.fill(".find36", "ЮТУБ");
  assert.deepEqual(await page.locator(".card36:visible strong").allTextContents(), ["YouTube"]);
  await page.fill(".find36", "нет такого сервиса");
  assert.equal(await page.isVisible(".connections36 .empty15"), true);
  await page.fill(".find36", "ютуб");
  await card(page, "YouTube").click();
  const box = dialog(page);
  assert.equal(await box.locator(".siteHead36 p").textContent(), "Найти видео на YouTube. Доступ к аккаунту не требуется.");
  const go = box.getByRole("button", { name: "Перейти в YouTube ↗" });
  await go.click();
  assert.equal(await box.locator(".note36").textContent(), "Заполни поле");
  assert.equal(opened.length, 0);
  await box.locator("input[type=search]").fill("кот & пёс #1 😀");
  const popup = context.waitForEvent("page");
  await go.click();
  const other = await popup;
  await other.waitForLoadState();
  const want = "https://www.youtube.com/results?search_query=" + encodeURIComponent("кот & пёс #1 😀");
  assert.deepEqual(opened, [{ url: want, referer: null }]);
  assert.equal(await other.evaluate(() => window.opener), null);
  assert.equal(page.url().endsWith("/client/app.html#connections"), true, "the chat window stays");
  const link = box.getByRole("link", { name: "Открыть YouTube ↗" });
  assert.equal(await link.getAttribute("href"), want);
  assert.equal(await link.getAttribute("rel"), "noopener noreferrer");
  assert.deepEqual(c.errors, []);
  await context.close();
});

test("the map's route switch opens the route address", async () => {
  const c = await connections();
  const { page, context } = c;
  const opened = [];
  await context.route("https://www.google.com/**", (route) => { opened.push(route.request().url()); return route.fulfill({ body: "" }); });
  await card(page, "Google Карты").click();
  const box = dialog(page);
  await box.locator("input[type=search]").fill("Казань");
  await box.getByRole("switch", { name: "Маршрут от моего местоположения" }).check();
  const popup = context.waitForEvent("page");
  await box.getByRole("button", { name: "Перейти в Google Карты ↗" }).click();
  await (await popup).waitForLoadState();
  assert.deepEqual(opened, ["https://www.google.com/maps/dir/?api=1&destination=%D0%9A%D0%B0%D0%B7%D0%B0%D0%BD%D1%8C"]);
  await context.close();
});

// save_parcel through the fake bridge: every call kept in __saves; a name in `taken` is refused as the host refuses a taken one.
const hostSaves = (taken) => `(() => {
  window.__saves = [];
  const taken = new Set(${JSON.stringify(taken)});
  Object.defineProperty(window.__answers, "save_parcel", { get() {
    const args = window.__calls.at(-1).args;
    window.__saves.push(args);
    return taken.has(args.name) ? { error: "Файл уже существует или нет доступа к загрузкам" } : null;
  } });
})();`;
const decode = (b64) => Buffer.from(b64, "base64").toString("utf8");

test("the note and the event are saved on the device under their names, a taken name numbered", async () => {
  const c = await connections({ init: hostSaves(["Irta.ics"]) });
  const { page } = c;
  await card(page, "Obsidian").click();
  let box = dialog(page);
  await box.getByLabel("Заголовок").fill("План: май/июнь");
  await box.getByLabel("Текст заметки").fill("# Май\nкупить ёлку");
  await box.getByRole("button", { name: "Скачать .md" }).click();
  await page.waitForFunction(() => __saves.length === 1);
  assert.equal(await box.locator(".note36").textContent(),
    "Сохранено в «Загрузки». Перенеси файл в папку своего хранилища Obsidian. Текст останется на устройстве.");
  let saves = await page.evaluate(() => __saves);
  assert.equal(saves[0].name, "План майиюнь.md");
  assert.equal(decode(saves[0].data), "# Май\nкупить ёлку");
  await page.keyboard.press("Escape");

  await card(page, "Яндекс Календарь").click();
  box = dialog(page);
  const go = box.getByRole("button", { name: "Скачать событие .ics" });
  await box.getByLabel("Название").fill("Созвон; итоги, план");
  await go.click();
  assert.equal(await box.locator(".note36").textContent(), "Укажи дату и время начала");
  await box.getByLabel("Начало").fill("2026-05-12T09:30");
  await go.click();
  await page.waitForFunction(() => __saves.length === 3);
  saves = await page.evaluate(() => __saves);
  assert.deepEqual(saves.slice(1).map((s) => s.name), ["Irta.ics", "Irta (2).ics"]);
  const ics = decode(saves[2].data);
  const start = await page.evaluate(() => new Date("2026-05-12T09:30").toISOString().replace(/[-:]|\.\d+/g, ""));
  const end = await page.evaluate(() => new Date(new Date("2026-05-12T09:30").getTime() + 3600000).toISOString().replace(/[-:]|\.\d+/g, ""));
  assert.match(ics, new RegExp(`\r\nDTSTART:${start}\r\nDTEND:${end}\r\nSUMMARY:Созвон\\\\; итоги\\\\, план\r\n`));
  assert.match(ics, /^BEGIN:VCALENDAR\r\nVERSION:2\.0\r\nPRODID:-\/\/Irta\/\/RU\r\n/);
  assert.match(await box.locator(".note36").textContent(), /Событие длится один час/);
  assert.equal(await box.getByRole("link", { name: "Открыть Яндекс Календарь ↗" }).getAttribute("href"), "https://calendar.yandex.ru/");
  const cloudSaw = suite.cloud.requests.map((r) => JSON.stringify(r.json ?? "")).join("\n");
  assert.ok(!cloudSaw.includes("ёлку") && !cloudSaw.includes("Созвон"), "notes and events stay on the device");
  await c.context.close();
});

test("Личный аккаунт outside the desktop host says where it is", async () => {
  const c = await connections({ platform: "" });
  await card(c.page, "Личный аккаунт").click();
  assert.equal(await dialog(c.page).locator(".body15 p").textContent(), "Личный Telegram доступен в приложении Ирта AI для компьютера.");
  assert.equal(await c.page.locator("dialog.telegram55").count(), 0);
  await c.context.close();
});

test("the secretary: link states, the inbox, and a reply only with its own preview, once", async () => {
  const a = suite.cloud.account("tanya");
  const openInbox = async (c) => {
    await card(c.page, "Секретарь").click();
    const box = dialog(c.page);
    await c.page.waitForFunction(() => document.querySelector(".status36")?.textContent !== "Загружаю…");
    return box;
  };
  const status = (box) => box.locator(".status36").textContent();

  const local = await connections();
  assert.equal(await status(await openInbox(local)), "Нужна настройка бота владельцем Ирты и вход в облачный аккаунт.");
  await local.context.close();

  let c = await connections({ account: "tanya" });
  assert.equal(await status(await openInbox(c)), "Сначала подключи бота.");
  await c.context.close();
  a.telegram.offered = false;
  c = await connections({ account: "tanya" });
  assert.equal(await status(await openInbox(c)), "Нужна настройка бота владельцем Ирты и вход в облачный аккаунт.");
  await c.context.close();

  a.telegram.offered = true;
  a.telegram.linked = true;
  c = await connections({ account: "tanya" });
  assert.equal(await status(await openInbox(c)), "Нет новых сообщений за последние сутки.");
  await c.context.close();
  a.telegram.inbox = [{ key: "k-bot", name: "Канал", text: "только читать", canReply: false }];
  c = await connections({ account: "tanya" });
  assert.equal(await status(await openInbox(c)), "Доступно только чтение");
  await c.context.close();

  a.telegram.inbox = [
    { key: "k-anna", name: "Анна", text: "<img src=x onerror=alert(1)>\u202eпривет", canReply: true, chat: "личный чат" },
    { key: "k-bot", name: "Канал", text: "только читать", canReply: false },
    { name: "без ключа", text: "пропущено" },
    { key: "k-big", name: "Большой", text: "я".repeat(1000000), canReply: true },
  ];
  c = await connections({ account: "tanya" });
  const { page } = c;
  const box = await openInbox(c);
  assert.equal(await status(box), "Выбери сообщение для ответа");
  const rows = box.locator(".message36");
  assert.equal(await rows.count(), 3);
  assert.equal(await rows.nth(0).locator("span").textContent(), "<img src=x onerror=alert(1)>\u202eпривет");
  assert.equal(await box.locator("img").count(), 0);
  assert.equal(await rows.nth(1).isDisabled(), true);
  await rows.nth(0).click();
  const area = box.locator(".reply36 textarea");
  const go = box.locator(".reply36 .primary15");
  await area.fill("Буду в 5");
  assert.equal(await go.textContent(), "Проверить ответ");
  await go.click();
  await page.waitForFunction(() => document.querySelector(".reply36 .primary15").textContent === "Отправить от моего имени");
  assert.equal(await box.locator(".to36").textContent(), "Получатель — Анна · личный чат");
  assert.equal(await area.evaluate((e) => e.readOnly), true);
  // unlocking to edit drops the token: the button asks for a new preview
  await box.getByRole("button", { name: "Изменить" }).click();
  await area.fill("Буду в 6");
  assert.equal(await go.textContent(), "Проверить ответ");
  await go.click();
  await page.waitForFunction(() => document.querySelector(".reply36 .primary15").textContent === "Отправить от моего имени");
  // a double press sends once; the button is off while the send runs
  c.hold("catalog");
  await go.dblclick();
  assert.equal(await go.isDisabled(), true);
  c.release();
  await page.waitForFunction(() => document.querySelector(".reply36 .note36").textContent === "Отправлено");
  assert.deepEqual(a.telegram.sent, [{ key: "k-anna", text: "Буду в 6" }]);
  const calls = suite.cloud.calls("catalog").map((r) => r.json).filter((j) => j.action === "previewReply" || j.action === "sendReply");
  assert.deepEqual(calls.map((j) => [j.action, j.text]), [["previewReply", "Буду в 5"], ["previewReply", "Буду в 6"], ["sendReply", "Буду в 6"]]);
  // a send whose answer never comes is not tried again: the user is told to look first
  await area.fill("И ещё");
  await go.click();
  await page.waitForFunction(() => document.querySelector(".reply36 .primary15").textContent === "Отправить от моего имени");
  suite.cloud.knob("catalog", { drop: true });
  await go.click();
  await page.waitForFunction(() => document.querySelector(".reply36 .note36").textContent.endsWith("Проверь статус сообщения в Telegram перед повтором."));
  assert.equal(await go.textContent(), "Проверить ответ");
  assert.equal(suite.cloud.calls("catalog").filter((r) => r.json.action === "sendReply").length, 2);
  assert.equal(a.telegram.sent.length, 1);

  // the bot chat opens the service's link in a new window
  await page.keyboard.press("Escape");
  const popup = c.context.waitForEvent("page");
  await c.context.route("https://t.me/**", (route) => route.fulfill({ body: "" }));
  await card(page, "Личный чат с ботом").click();
  assert.equal((await popup).url(), "https://t.me/irta_double_bot?start=link-tanya");
  assert.deepEqual(c.errors, []);
  await c.context.close();
});
