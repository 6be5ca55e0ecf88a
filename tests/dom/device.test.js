// The chat client's data path in Chromium: the local device store's rules, the cloud road
// through the host's cloud_api, and the lock screen a guarded account brings up.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite, open } = require("../support/browser");

const suite = browserSuite();

// The client page; `cloud` answers the host's cloud_api with that text (as the host would).
async function client({ cloud, host = true } = {}) {
  const chooseCloud = cloud !== undefined;
  const { context, page } = await open(suite.browser, "about:blank", { answers: cloud === undefined ? {} : { cloud_api: cloud } });
  await context.addInitScript(([host, chooseCloud]) => {
    if (host) window.irtaPlatform = "linux";
    if (chooseCloud) localStorage.setItem("cloud18", "on");
  }, [host, chooseCloud]);
  await page.goto(`${suite.server.origin}/client/app.html`);
  await page.waitForFunction(() => window.account);
  return { context, page };
}
const call = (page, action, data) => page.evaluate(([a, d]) => callApi(a, d).then((value) => ({ value }), (e) => ({ error: e.message })), [action, data]);

test("the device store keeps profile and memory and answers nothing else", async () => {
  const { context, page } = await client();
  assert.deepEqual(await call(page, "state"), { value: { code: "device18", identity: { name: "На устройстве" }, profile: {} } });

  const added = await page.evaluate(async () => {
    for (let i = 0; i < 151; i++) await callApi("memory", { action: "add", text: `факт ${i}` });
    await callApi("memory", { action: "add", text: "   " });
    return (await callApi("memory", { action: "list" })).items;
  });
  assert.equal(added.length, 150);
  assert.equal(added[0].text, "факт 150");  // newest first; the oldest fell out
  assert.equal(added[149].text, "факт 1");
  assert.ok(added[0].id !== added[1].id && typeof added[0].created === "number");

  const [first, second] = added;
  for (const sub of ["edit", "update"]) {
    const items = (await call(page, "memory", { action: sub, id: first.id, text: sub })).value.items;
    assert.equal(items[0].text, sub);
    assert.equal(items[1].text, second.text);
  }
  assert.equal((await call(page, "memory", { action: "remove", id: second.id })).value.items.length, 149);

  await call(page, "profile", { profile: { enabled: true, memory: "люблю чай", time: "08:00" } });
  assert.deepEqual((await call(page, "skill")).value.profile, { enabled: true, memory: "люблю чай", time: "08:00" });
  assert.deepEqual(await call(page, "memory", { action: "clear" }), { value: { items: [] } });
  assert.deepEqual((await call(page, "state")).value.profile, { enabled: false, memory: "", time: "08:00" });
  assert.deepEqual(await call(page, "activity", { action: "list" }), { value: { jobs: [], items: [] } });

  for (const [action, data] of [["chat", { text: "привет" }], ["models"], ["sync", { action: "pull" }], ["memory", { action: "lookup" }], ["catalog"]]) {
    assert.deepEqual(await call(page, action, data), { error: "Для этой функции открой облачный чат" }, action);
  }
  assert.deepEqual(await page.evaluate(() => window.__calls), []);  // nothing went to the host
  await context.close();
});

test("a signed-in page sends every call through cloud_api with its additions", async () => {
  const state = { code: "acc-1", identity: { nickname: "Аня" }, profile: { enabled: true } };
  const { context, page } = await client({ cloud: JSON.stringify(state) });
  assert.equal(await page.evaluate(() => account.code), "acc-1");
  await page.evaluate(() => {
    sessionStorage.setItem("irtaPass69", "pass-1");
    window.__answers.cloud_api = JSON.stringify({ items: [] });
  });
  await call(page, "memory", { action: "list" });
  await page.evaluate(() => { account.device = true; });
  await call(page, "activity", { action: "list" });
  await call(page, "state");
  const sent = (await page.evaluate(() => window.__calls)).map((c) => [c.args.action, JSON.parse(c.args.body)]);
  assert.deepEqual(sent, [
    ["state", {}],
    ["models", {}],  // the boot's model slots
    ["activity", { action: "list" }],  // the first pulse's work list
    ["memory", { action: "list", pass68: "pass-1" }],
    ["activity", { action: "list", workspace: "acc-1", pass68: "pass-1" }],
    ["state", { pass68: "pass-1" }],
  ]);

  const cases = [
    ["<!doctype html><p>Вход</p>", "Проверь подключение и вход в аккаунт"],
    [JSON.stringify({ error: "Лимит исчерпан" }), "Лимит исчерпан"],
    [{ error: "Нет связи" }, "Нет связи"],  // the host's own failure
  ];
  for (const [answer, error] of cases) {
    await page.evaluate((a) => { window.__answers.cloud_api = a; }, answer);
    assert.deepEqual(await call(page, "chat", { text: "x" }), { error });
  }
  await context.close();
});

test("a failed first cloud state keeps the page on the device for its whole life", async () => {
  const { context, page } = await client({ cloud: { error: "Нет связи" } });
  assert.equal(await page.evaluate(() => account.code), "device18");
  await page.evaluate(() => { window.__answers.cloud_api = JSON.stringify({ code: "acc-1" }); });
  assert.equal((await call(page, "state")).value.code, "device18");
  assert.equal((await page.evaluate(() => window.__calls)).length, 1);
  await context.close();
});

test("a guarded account locks the page until a code is accepted; the lock comes back when removed", async () => {
  const { context, page } = await client({ cloud: JSON.stringify({ code: "acc-1" }) });
  await page.evaluate(() => {
    document.getElementById("app").textContent = "чат";
    window.__answers.cloud_api = JSON.stringify({ locked69: true, error: "Нужен код защиты" });
  });
  assert.deepEqual(await call(page, "chat", { text: "x" }), { error: "Нужен код защиты" });
  await page.waitForSelector("#lock69 input");
  assert.equal(await page.isVisible("#app"), false);
  await page.evaluate(() => document.getElementById("lock69").remove());
  await page.waitForSelector("#lock69 input");
  assert.equal(await page.isVisible("#app"), false);

  await page.fill("#lock69 input", "12a");
  await page.click("#lock69 button");
  assert.equal(await page.textContent("#lock69 .error69"), "Проверь код");
  await page.evaluate(() => { window.__answers.cloud_api = JSON.stringify({ error: "Неверный код" }); });
  await page.fill("#lock69 input", "123456");
  await page.click("#lock69 button");
  await page.waitForFunction(() => document.querySelector("#lock69 .error69").textContent === "Неверный код");

  await page.evaluate(() => {
    window.__answers.cloud_api = JSON.stringify({ pass: "p-9" });
    addEventListener("beforeunload", () => sessionStorage.setItem("calls", JSON.stringify(__calls)));
  });
  await Promise.all([page.waitForEvent("load"), page.click("#lock69 button")]);
  assert.equal(await page.evaluate(() => sessionStorage.getItem("irtaPass69")), "p-9");
  const calls = JSON.parse(await page.evaluate(() => sessionStorage.getItem("calls")));
  assert.deepEqual(JSON.parse(calls.at(-1).args.body), { action: "guardVerify", otp: "123456", label: "linux" });
  await context.close();
});

test("handoffs from the quick panel are taken over once, and only when well formed", async () => {
  const { context, page } = await client();
  const result = await page.evaluate(() => {
    const id = "c-1";
    const rows = [["вопрос", "ответ", "Ирта", [], null, "", id]];
    localStorage.setItem("irta:handoff:device18:" + id, JSON.stringify(rows));
    localStorage.setItem("irta:handoff:device18:c-2", JSON.stringify([["в", "о", "Ирта", [{ id: "f" }], null, "", "c-2"]]));
    localStorage.setItem("irta:handoff:device18:c-3", JSON.stringify([["в", "о", "Ирта", [], null, "", "другой"]]));
    importQuick();
    localStorage.setItem("irta:handoff:device18:" + id, JSON.stringify(rows));
    importQuick();  // the same conversation again is not added twice
    const opened = [];
    window.openThread18 = (chat, draft) => opened.push([chat && chat[0][6], draft.length]);
    localStorage.setItem("irta:expand:device18", JSON.stringify({ id, draft: "ч".repeat(12000), time: Date.now() }));
    openMiniThread();
    localStorage.setItem("irta:expand:device18", JSON.stringify({ id, draft: "", time: Date.now() - 61000 }));
    openMiniThread();
    localStorage.setItem("irta:expand:device18", JSON.stringify({ id: "нет такого", draft: "", time: Date.now() }));
    openMiniThread();

    const skill = { id: crypto.randomUUID(), title: "Письмо", text: "Напиши письмо" };
    localStorage.setItem("quickSkill:device18", JSON.stringify(skill));
    takeSkills();
    localStorage.setItem("quickSkill:device18", JSON.stringify(skill));
    takeSkills();
    localStorage.setItem("quickSkill:device18", JSON.stringify({ id: "not-a-uuid", title: "x", text: "y" }));
    takeSkills();
    const db = JSON.parse(localStorage.getItem("irta1:device18"));
    return {
      chats: db.chats.map((c) => c[0][6]), created: db.created.map((s) => s.title), opened,
      left: Object.keys(localStorage).filter((k) => k.startsWith("irta:") || k.startsWith("quickSkill")).sort(),
    };
  });
  assert.deepEqual(result, {
    chats: ["c-1"], created: ["Письмо"], opened: [["c-1", 11000]],
    // rejected handoffs and an unreadable skill keep their keys
    left: ["irta:handoff:device18:c-2", "irta:handoff:device18:c-3", "quickSkill:device18"],
  });
  await context.close();
});
