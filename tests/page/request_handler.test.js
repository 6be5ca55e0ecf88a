// The relay's request handler (src/cloud/request_handler.js, the text the host hands the chat
// window) on both chat pages: which page runs it, what each action answers, and how failures read.
const test = require("node:test");
const assert = require("node:assert/strict");
const { runHandler, storage } = require("../support/request_handler");

const ORIGIN = "https://irta.example";
const LOCAL = new URL("irta://localhost/client/app.html");
const SERVICE = new URL(`${ORIGIN}/app.html`);
const SIGNED_OUT = "Открой основной чат через меню Ирты и войди в аккаунт";
const STATE = { visionReady: true, code: "a1", profile: { enabled: false, name: "x" }, identity: { nickname: "N", mail: "m" }, extra: 1 };
const PROJECTED = { visionReady: true, code: "a1", profile: { enabled: false }, identity: { nickname: "N" } };

const answering = (status, body, type = "application/json") => async () =>
  new Response(typeof body === "string" ? body : JSON.stringify(body), { status, headers: { "Content-Type": type } });

test("only the two chat pages run it", async () => {
  const pages = [
    ["the local client", LOCAL, true],
    ["the local client on the test origin", new URL("http://irta.localhost/client/app.html"), true],
    ["the service chat", SERVICE, true],
    ["another service page", new URL(`${ORIGIN}/other.html`), false],
    ["the client's path on another origin", new URL("https://elsewhere.example/client/app.html"), false],
    ["the chat path on another origin", new URL("https://elsewhere.example/app.html"), false],
    ["the quick panel", new URL("irta://localhost/quick.html"), false],
  ];
  for (const [what, location, runs] of pages) {
    const reply = await runHandler({ location, route18: async () => ({}), fetch: answering(200, {}) }, ORIGIN,
      { id: "r", action: "chat", data: {} });
    assert.equal(reply !== undefined, runs, what);
  }
});

test("each action's reply, on the page that answers it", async () => {
  const rows = Array.from({ length: 10 }, (_, i) => i);
  const cases = [
    { what: "state from the local client is projected", location: LOCAL, request: { action: "state" },
      page: { route18: async () => STATE }, reply: { value: PROJECTED } },
    { what: "state from the service is projected", location: SERVICE, request: { action: "state" },
      page: { fetch: answering(200, STATE) }, reply: { value: PROJECTED } },
    { what: "another action is the whole body", location: LOCAL, request: { action: "models", data: { a: 1 } },
      page: { route18: async (action, data) => ({ action, data }) }, reply: { value: { action: "models", data: { a: 1 } } } },
    { what: "a route failure is its message", location: LOCAL, request: { action: "chat" },
      page: { route18: async () => { throw new Error("Нет связи"); } }, reply: { error: "Нет связи" } },
    { what: "a thrown non-error is its text", location: LOCAL, request: { action: "chat" },
      page: { route18: async () => { throw "сбой"; } }, reply: { error: "сбой" } },
    { what: "a service error names its text", location: SERVICE, request: { action: "chat" },
      page: { fetch: answering(429, { error: "Лимит" }) }, reply: { error: "Лимит" } },
    { what: "a service error without text", location: SERVICE, request: { action: "chat" },
      page: { fetch: answering(500, {}) }, reply: { error: "Ошибка сервера" } },
    { what: "a page instead of data means signed out", location: SERVICE, request: { action: "chat" },
      page: { fetch: answering(200, "<html>", "text/html") }, reply: { error: SIGNED_OUT } },
    { what: "connect72 without the cloud chat", location: LOCAL, request: { action: "connect72" },
      page: {}, reply: { error: "Открой облачный чат в приложении" } },
    { what: "connect72", location: LOCAL, request: { action: "connect72" },
      page: { connect18() {} }, reply: { value: { ok: true } } },
    { what: "personal without an account code", location: LOCAL, request: { action: "personal", data: {} },
      page: {}, reply: { error: "Проверь аккаунт" } },
    { what: "personal for another account than the page's", location: LOCAL, request: { action: "personal", data: { code: "b" } },
      page: { account: { code: "a" } }, reply: { error: "Проверь аккаунт" } },
    { what: "personal reads the first eight chats", location: LOCAL, request: { action: "personal", data: { code: "a" } },
      page: { localStorage: storage({ "irta1:a": JSON.stringify({ created: 5, chats: rows, syncOn: true, secret: 1 }) }) },
      reply: { value: { created: 5, chats: rows.slice(0, 8), syncOn: true } } },
    { what: "personal with nothing stored", location: LOCAL, request: { action: "personal", data: { code: "a" } },
      page: { localStorage: storage() }, reply: { value: {} } },
    { what: "expand without the chat client", location: LOCAL, request: { action: "expand", data: { code: "a" } },
      page: { localStorage: storage() }, reply: { error: "Открой основной чат через меню Ирты и проверь вход" } },
  ];
  for (const c of cases) {
    const reply = await runHandler({ location: c.location, ...c.page }, ORIGIN, { id: "q1", ...c.request });
    assert.deepEqual(reply, { id: "q1", ...c.reply }, c.what);
  }
});

test("skill and expand write the chat window's storage and call its hooks", async () => {
  const skill = storage();
  let took = 0;
  const reply = await runHandler({ location: LOCAL, localStorage: skill, takeSkills: () => took++ }, ORIGIN,
    { id: "s", action: "skill", data: { code: "a", skill: { name: "Кратко" } } });
  assert.deepEqual(reply, { id: "s" });
  assert.deepEqual([skill.writes, took], [[["quickSkill:a", '{"name":"Кратко"}']], 1]);

  const expand = storage();
  let opened = 0;
  await runHandler({ location: SERVICE, localStorage: expand, openMiniThread: () => opened++ }, ORIGIN,
    { id: "e", action: "expand", data: { code: "a", id: "c7", rows: [["в", "о"]], draft: "черновик" } });
  assert.equal(opened, 1);
  assert.deepEqual(expand.writes.map(([k]) => k), ["irta:handoff:a:c7", "irta:expand:a"]);
  assert.deepEqual(JSON.parse(expand.data["irta:handoff:a:c7"]), [["в", "о"]]);
  const pending = JSON.parse(expand.data["irta:expand:a"]);
  assert.deepEqual([pending.id, pending.draft, typeof pending.time], ["c7", "черновик", "number"]);

  const empty = storage();
  await runHandler({ location: LOCAL, localStorage: empty, openMiniThread() {} }, ORIGIN,
    { id: "e", action: "expand", data: { code: "a", id: "c8", rows: [] } });
  assert.deepEqual(empty.writes.map(([k]) => k), ["irta:expand:a"], "no rows, no hand-over record");
});
