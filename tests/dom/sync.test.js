// The workspace synchronisation in the chat window against the service double: two devices of one
// account (one browser context each), the run's guards, a conflict's retry, a failed push, the
// open conversation, the triggers, the settings section and the drafts.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite } = require("../support/browser");
const { openClient, chatOf } = require("../support/chat_window");

const suite = browserSuite({ cloud: true });
const ws = (name) => "irta1:acc-" + name;
const record = async (c, name) => JSON.parse(await c.stored(ws(name)));
const pulls = (name) => suite.cloud.calls("sync").filter((r) => r.account === name && r.json.action === "pull");
const pushes = (name) => suite.cloud.calls("sync").filter((r) => r.account === name && r.json.action === "push");
const row = (q, id = null) => [q, "ответ на " + q, "Ирта", [], null, "", id, [], false, []];
async function waitFor(check, what) {
  for (let i = 0; i < 1200; i++) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  assert.fail("waited for " + what);
}

async function device(name, db, options = {}) {
  const c = await openClient(suite, { account: name, storage: db ? { [ws(name)]: db } : {}, ...options });
  await c.ready();
  return c;
}

test("a new chat, a skill edit and a deletion on one device reach the other", async () => {
  const a = await device("pair", { chats: [chatOf("old", 1, () => "Старый")], created: [{ id: "s1", title: "Навык", text: "т" }], syncOn: true });
  await waitFor(() => pushes("pair").length === 1, "the first push");
  const b = await device("pair", { chats: [], syncOn: true });
  await waitFor(async () => (await b.titles()).includes("Старый"), "the chat on the second device");
  // on the first: a new chat, an edited skill, the old chat deleted
  await a.page.evaluate(() => changeDb((d) => {
    d.chats = [[["Новый <b>чат</b>", "о", "Ирта", [], null, "", "new1"]]];
    d.created[0].title = "Навык правленый";
  }));
  await waitFor(() => pushes("pair").length === 2, "the change pushed 650 ms after the save");
  const change = pushes("pair")[1].json;
  assert.deepEqual(change.changes.drop, ["old"], "only the change goes on the wire");
  await b.page.evaluate(() => syncWorkspace());
  await waitFor(async () => (await b.titles()).join() === "Новый <b>чат</b>", "the second device follows");
  const got = await record(b, "pair");
  assert.equal(got.created[0].title, "Навык правленый");
  assert.equal(await b.page.locator(".chatItem15 b").count(), 0, "markup in a title shows as text");
  assert.equal(pushes("pair").length, 2, "nothing pushed back");
  await a.context.close();
  await b.context.close();
});

test("nothing leaves with sync off; a dialog opened or sync turned off during a held pull leaves the record and pushes nothing", async () => {
  const off = await device("quiet", { chats: [chatOf("q1", 1)] });
  await off.page.evaluate(() => { changeDb((d) => { d.name = "x"; }); return syncWorkspace(); });
  await new Promise((r) => setTimeout(r, 900));
  assert.equal(suite.cloud.calls("sync").filter((r) => r.account === "quiet").length, 0);
  await off.context.close();

  for (const [what, interrupt] of [
    ["a dialog", () => modal({ title: "Окно", content: "текст" })],
    ["sync turned off", () => changeDb((d) => { d.syncOn = false; })],
  ]) {
    const name = what === "a dialog" ? "held1" : "held2";
    const acc = suite.cloud.account(name);
    acc.rev = 3;
    acc.data = { projects: [], chats: [[row("С другого устройства", "far")]], skills: [], drafts: [] };
    const c = await openClient(suite, { account: name, storage: { [ws(name)]: { chats: [chatOf("mine", 1)], syncOn: true } } });
    c.hold("sync");
    await c.ready();
    await waitFor(() => pulls(name).length === 1, "the pull");
    const before = await c.stored(ws(name));
    await c.page.evaluate(interrupt);
    const after = await c.stored(ws(name));
    c.release();
    await new Promise((r) => setTimeout(r, 900));
    const now = JSON.parse(await c.stored(ws(name)));
    assert.equal(pushes(name).length, 0, what);
    assert.equal(now.syncRev, undefined, what + ": no revision taken");
    assert.ok(!JSON.stringify(now).includes("С другого устройства"), what + ": nothing merged");
    assert.ok(after === before || what !== "a dialog", what);
    await c.context.close();
  }
});

test("a conflict runs again 650 ms later; a failed push keeps the merge and its base", async () => {
  const name = "race";
  const acc = suite.cloud.account(name);
  acc.rev = 1;
  acc.data = { projects: [], chats: [[row("Там", "there")]], skills: [], drafts: [] };
  const c = await openClient(suite, { account: name, storage: { [ws(name)]: { chats: [chatOf("here", 1, () => "Здесь")], syncOn: true } } });
  c.hold("sync");
  await c.ready();
  await waitFor(() => pulls(name).length === 1, "the pull");
  acc.rev = 2;  // another device pushed meanwhile
  c.release();
  await waitFor(() => pushes(name).length === 1, "the stale push");
  await waitFor(() => pushes(name).length === 2, "the run after the conflict");
  const conflict = pushes(name)[0], retry = pulls(name)[1];
  // the retry's own wait, not the 12 s round
  assert.ok(retry.time - conflict.time >= 600 && retry.time - conflict.time < 6000, `the retry waited ${retry.time - conflict.time} ms`);
  assert.deepEqual((await c.titles()).sort(), ["Здесь", "Там"]);

  // a failed push: the merge stays stored with the service's base, and the next run pushes again
  acc.rev = 5;
  acc.data = { projects: [], chats: [[row("Третий", "third")], ...acc.data.chats], skills: [], drafts: [] };
  c.hold("sync");
  const started = c.page.evaluate(() => {
    changeDb((d) => { d.chats.unshift([["Местный", "о", "Ирта", [], null, "", "local1"]]); });
    return syncWorkspace();
  });
  await waitFor(() => pulls(name).length === 3, "the pull");
  suite.cloud.knob("sync", { status: 500, error: "Сбой хранилища" });
  c.release();
  assert.equal(await started, false);
  const kept = await record(c, name);
  assert.equal(kept.syncRev, 5);
  assert.ok(kept.chats.some((ch) => ch[0][6] === "third"), "the merge is stored");
  assert.ok("third" in kept.syncBase && !("local1" in kept.syncBase), "with the service's base");
  await c.page.goto(c.page.url().split("#")[0] + "#settings");
  await c.page.waitForSelector("#syncStatus69");
  assert.equal(await c.page.textContent("#syncStatus69"), "Сбой хранилища");
  assert.equal(await c.page.evaluate(() => syncWorkspace()), true);
  assert.ok(suite.cloud.account(name).data.chats.some((ch) => ch[0][6] === "local1"), "pushed again");
  assert.match(await c.page.textContent("#syncStatus69"), /^Синхронизировано · \d\d:\d\d$/);
  await c.context.close();
});

test("the open conversation stays open by its key, and closes when another device deleted it", async () => {
  const name = "opened";
  const c = await device(name, { chats: [chatOf("keep", 2, (i) => "Оставить " + i), chatOf("drop", 1, () => "Удалить")], syncOn: true });
  await waitFor(() => pushes(name).length === 1, "the first push " + JSON.stringify(suite.cloud.calls("sync").filter((r) => r.account === name).map((r) => r.json)));
  const acc = suite.cloud.account(name);
  await c.page.click(".chatItem15 >> text=Оставить 0");
  await c.page.waitForSelector(".question15 >> text=Оставить 1");
  // another device: a new chat first, the open one unchanged
  acc.data = { ...acc.data, chats: [[row("Новый там", "n1")], ...acc.data.chats] };
  acc.rev++;
  await c.page.evaluate(() => syncWorkspace());
  await waitFor(async () => (await c.titles())[0] === "Новый там", "the new chat");
  assert.equal(await c.page.locator(".question15 >> text=Оставить 1").count(), 1, "still open");
  await c.page.click(".chatItem15 >> text=Удалить");
  await c.page.waitForSelector(".question15 >> text=Удалить");
  acc.data = { ...acc.data, chats: acc.data.chats.filter((ch) => ch[0][6] !== "drop") };
  acc.rev++;
  await c.page.evaluate(() => syncWorkspace());
  await waitFor(async () => (await c.page.locator(".question15").count()) === 0, "the deleted chat closed");
  await c.context.close();
});

test("each trigger runs a synchronisation: focus, online, visible again, 650 ms after a save", async () => {
  const name = "triggers";
  const c = await device(name, { chats: [], syncOn: true });
  await waitFor(() => pulls(name).length >= 1, "the boot run");
  for (const [what, fire] of [
    ["focus", () => dispatchEvent(new Event("focus"))],
    ["online", () => dispatchEvent(new Event("online"))],
    ["visible", () => document.dispatchEvent(new Event("visibilitychange"))],
    ["a save", () => changeDb((d) => { d.name = String(Math.random()); })],
  ]) {
    const before = pulls(name).length;
    await c.page.evaluate(fire);
    await waitFor(() => pulls(name).length === before + 1, what);
  }
  await c.context.close();
});

test("turning on asks first; the section shows its state, its note and the drafts, which go into the composer", async () => {
  const name = "setup";
  const drafts = [{ id: "d1", text: "<img src=x onerror=alert(1)>" + "ж".repeat(1000000), at: 2 }, { id: "d2", text: "Второй черновик", at: 1 }];
  const c = await device(name, { chats: [], drafts69: drafts }, { hash: "#settings" });
  const { page } = c;
  await page.waitForSelector(".sync69");
  assert.equal(await page.textContent(".sync69 h2"), "Проекты, навыки и чаты");
  assert.equal(await page.textContent(".sync69 [aria-checked=true]"), "Выкл.");
  assert.match(await page.textContent(".sync69"), /Включи на каждом устройстве с тем же аккаунтом\. Синхронизируются тексты чатов и проекты до 1,2 МБ\. Выключение останавливает обмен и сохраняет копии\./);
  await page.click(".sync69 >> text=Вкл.");
  await page.waitForSelector("dialog[open]");
  assert.match(await page.textContent("dialog[open]"), /^Передать текст чатов, свои навыки, проекты и их текстовые файлы в зашифрованное хранилище аккаунта\?/);
  await page.click("dialog[open] >> text=Отмена");
  assert.equal((await record(c, name)).syncOn, undefined, "refused: nothing changes");
  await page.click(".sync69 >> text=Вкл.");
  await page.click("dialog[open] >> text=Включить");
  await waitFor(async () => /^Синхронизировано · /.test(await page.textContent("#syncStatus69")), "the first run");
  assert.equal(await page.textContent(".sync69 [aria-checked=true]"), "Вкл.");

  await page.click(".sync69 >> text=Черновики");
  const items = page.locator("dialog[open] .draft69");
  assert.equal(await items.count(), 2);
  assert.equal((await items.first().evaluate((e) => e.firstChild.textContent)).length, 90);
  assert.equal(await page.locator("dialog[open] img").count(), 0, "markup as text");
  await items.nth(1).click();
  await page.waitForSelector("#input15");
  assert.equal(await page.inputValue("#input15"), "Второй черновик");
  await page.evaluate(() => { drafts69(); });
  assert.equal(await page.locator("dialog[open] .draft69").count(), 2, "this device's own draft is the composer's text, not listed");
  await page.locator("dialog[open] .draft69").first().click();
  await page.waitForSelector("dialog[open] >> text=Заменить текущий текст?");
  await page.click("dialog[open] button:text-is(\"Заменить\")");
  assert.equal((await page.inputValue("#input15")).length, 12000, "a long draft enters cut to 12000");
  // typing records this device's draft first
  await page.fill("#input15", "печатаю здесь");
  await waitFor(async () => (await record(c, name)).drafts69[0].text === "печатаю здесь", "this device's draft");
  const mine = await record(c, name);
  assert.equal(mine.drafts69[0].id, mine.writer69);
  assert.equal(mine.drafts69.length, 3);
  await page.fill("#input15", "");
  await waitFor(async () => (await record(c, name)).drafts69.length === 2, "an empty composer takes this device's draft away");
  await c.context.close();
});

test("without drafts the list says so", async () => {
  const c = await device("nodrafts", { chats: [], syncOn: true }, { hash: "#settings" });
  await c.page.waitForSelector(".sync69");
  await c.page.click(".sync69 >> text=Черновики");
  assert.equal(await c.page.textContent("dialog[open] .body15"), "Черновиков пока нет");
  await c.context.close();
});
