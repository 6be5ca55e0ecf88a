// The service double itself: what later page tests rely on it to keep and refuse.
const test = require("node:test");
const assert = require("node:assert/strict");
const https = require("node:https");
const fs = require("node:fs");
const service = require("../service/double");

let cloud;
let cookie;
test.before(async () => {
  cloud = await service.start();
  const signIn = await request("GET", cloud.signIn("alice"));
  cookie = signIn.headers["set-cookie"].map((c) => c.split(";")[0]).join("; ");
});
test.after(() => cloud.stop());

function request(method, path, body, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = https.request(cloud.origin + path, { method, ca: fs.readFileSync(cloud.certFile), headers }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => {
        const text = Buffer.concat(chunks).toString();
        let json;
        try { json = JSON.parse(text); } catch {}
        resolve({ status: res.statusCode, headers: res.headers, text, json });
      });
    });
    req.on("error", reject);
    req.end(body);
  });
}
const api = (action, data, headers = {}) =>
  request("POST", "/api/" + action, JSON.stringify(data ?? {}), { "Content-Type": "application/json", cookie, ...headers });

test("sign-in cookies name the account; without them the API answers 401", async () => {
  assert.equal((await api("state")).json.code, "acc-alice");
  assert.deepEqual(await api("state", {}, { cookie: "" }).then((r) => [r.status, r.json.error]), [401, "Войди в аккаунт"]);
  cloud.knob("state", { account: "bob" });
  assert.equal((await api("state")).json.code, "acc-bob");
  assert.equal((await api("models")).json.slots.length, 30);
  assert.equal(cloud.calls("models").at(-1).body.toString(), "{}");
});

test("sync answers a stale revision with a conflict and the current data", async () => {
  const pulled = (await api("sync", { action: "pull" })).json;
  assert.deepEqual((await api("sync", { action: "push", rev: pulled.rev, data: { a: 1 } })).json, { rev: pulled.rev + 1 });
  const stale = await api("sync", { action: "push", rev: pulled.rev, data: { a: 2 } });
  assert.equal(stale.status, 409);
  assert.deepEqual([stale.json.conflict, stale.json.rev, stale.json.data], [true, pulled.rev + 1, { a: 1 }]);
});

test("sync: data only for another revision, change pushes leave what a full push would, an answer dropped after applying", async () => {
  const a = cloud.account("syncer");
  const call = (body, knob) => { if (knob) cloud.knob("sync", { ...knob, account: "syncer" }); else cloud.knob("sync", { account: "syncer" }); return api("sync", body); };
  const chat = (id, q) => [[q, "о", "Ирта", [], null, "", id, [], false, []]];
  const full = { projects: [{ id: "p", name: "П" }], chats: [chat("c1", "один"), chat("c2", "два")], skills: [], drafts: [] };
  assert.deepEqual((await call({ action: "pull", rev: 0 })).json, { rev: 0, changes: true });
  assert.equal((await call({ action: "push", rev: 0, data: full })).json.rev, 1);
  assert.deepEqual((await call({ action: "pull", rev: 1 })).json, { rev: 1, changes: true }, "the same revision: nothing to merge");
  assert.deepEqual((await call({ action: "pull" })).json.data, full, "without a revision the whole copy");
  // a change: c2 extended and first, c1 gone, a new skill
  const c2 = [...chat("c2", "два"), ["ещё", "да", "Ирта", [], null, "", null, [], false, []]];
  const after = { projects: full.projects, chats: [c2], skills: [{ id: "s", title: "Н" }], drafts: [] };
  assert.equal((await call({ action: "push", rev: 1, changes: { put: { chats: [c2], skills: [{ id: "s", title: "Н" }] }, drop: ["c1"] } })).json.rev, 2);
  assert.deepEqual(a.data, after);
  // applied, then the connection closes without an answer
  const dropped = await call({ action: "push", rev: 2, data: full }, { dropAfter: true }).catch((e) => e);
  assert.ok(dropped instanceof Error, "no answer");
  assert.deepEqual([a.rev, a.data], [3, full]);
  cloud.syncChanges = false;
  assert.deepEqual((await call({ action: "pull", rev: 0 })).json, { rev: 3, data: full }, "a service without change pushes says nothing of them");
  cloud.syncChanges = true;
});

test("the guard locks every call until guardVerify accepts the current code", async () => {
  cloud.account("alice").guard = true;
  const locked = await api("state");
  assert.deepEqual([locked.status, locked.json.locked69], [403, true]);
  assert.equal((await api("memory", { action: "guardVerify", otp: "000000" })).json.error, "Неверный код");
  const { pass } = (await api("memory", { action: "guardVerify", otp: cloud.totp("alice") })).json;
  assert.equal((await api("state", { pass68: pass })).json.code, "acc-alice");
  cloud.account("alice").guard = false;
});

test("guard sessions: listed to an unlocked caller, revoked, expired after 12 hours; the key only before the guard", async () => {
  const memory = (data) => api("memory", data);
  cloud.account("alice").passes.clear();
  assert.equal((await memory({ action: "guardSetup" })).json.key, cloud.account("alice").secret);
  const here = (await memory({ action: "guardVerify", otp: cloud.totp("alice"), label: "Ноутбук" })).json.pass;
  const there = (await memory({ action: "guardVerify", otp: cloud.totp("alice"), label: "linux" })).json.pass;
  const locked = await memory({ action: "guardSetup" });
  assert.deepEqual([locked.status, locked.json.locked69], [403, true], "a locked caller never reads the secret");
  assert.deepEqual((await memory({ action: "guardStatus" })).json, { enabled: true, unlocked: false, sessions: [], current: null });
  const status = (await memory({ action: "guardStatus", pass68: here })).json;
  assert.deepEqual(status.sessions.map((x) => x.label), ["Ноутбук", "linux"]);
  assert.equal(status.current, status.sessions[0].id);
  const until = status.sessions[0].until68 - Date.now();
  assert.ok(until > 12 * 3600000 - 60000 && until <= 12 * 3600000, String(until));
  await memory({ action: "guardRevoke", id: status.sessions[1].id, pass68: here });
  assert.equal((await api("state", { pass68: there })).status, 403, "a revoked pass locks");
  cloud.skew = 12 * 3600000;
  assert.equal((await api("state", { pass68: here })).status, 403, "an expired pass locks");
  cloud.skew = 0;
  cloud.account("alice").guard = false;
});

test("the shelf keeps one record a day, cleared only by its stamp", async () => {
  const memory = (data) => api("memory", data).then((r) => r.json);
  await memory({ action: "handoffSave", text: "первый", kind: "draft" });
  await memory({ action: "handoffSave", text: "второй", kind: "draft" });
  const item = await memory({ action: "handoffLoad" });
  assert.deepEqual([item.text, item.kind], ["второй", "draft"]);
  await memory({ action: "handoffClear", stamp: item.stamp - 1 });
  assert.equal((await memory({ action: "handoffLoad" })).text, "второй");
  cloud.skew = 24 * 3600000;
  assert.deepEqual(await memory({ action: "handoffLoad" }), {});
  cloud.skew = 0;
});

test("queued jobs finish; chat says what it got; knobs shape one answer each", async () => {
  const { id } = (await api("memory", { action: "queue", text: "найди отчёт" })).json;
  cloud.finishJobs();
  const job = (await api("memory", { action: "jobs" })).json.jobs.find((j) => j.id === id);
  assert.equal(job.state, "done");
  const chat = (await api("chat", { text: "вопрос", model: 3, mode: "deep", history: [["a", "b"]], image: "data:" })).json;
  assert.deepEqual(chat.got, { model: 3, mode: "deep", history: 1, image: true });
  assert.match(chat.answer, /модели 3 .*режим deep, история 1, с изображением: вопрос$/);
  assert.equal((await api("memory", { action: "lookup", query: "погода" })).json.rows.length, 3);

  cloud.knob("chat", { status: 500, error: "Сбой" });
  assert.deepEqual(await api("chat").then((r) => [r.status, r.json]), [500, { error: "Сбой" }]);
  cloud.knob("chat", { html: true });
  assert.match((await api("chat")).headers["content-type"], /text\/html/);
  cloud.knob("chat", { drop: true });
  await assert.rejects(api("chat"));
  assert.ok((await api("chat", { text: "снова" })).json.answer.endsWith("снова"));
});

test("screen steps come from the account's plan, in order, then a stop", async () => {
  cloud.screenPlan("alice", [{ action: "click", reason: "Кнопка", risk: "normal", x: 0.5, y: 0.25 }, "не JSON"]);
  const step = () => api("chat", { text: "{}", screenStep: true, image: "data:" }).then((r) => r.json.answer);
  assert.deepEqual(JSON.parse(await step()), { action: "click", reason: "Кнопка", risk: "normal", x: 0.5, y: 0.25 });
  assert.equal(await step(), "не JSON");
  assert.equal(JSON.parse(await step()).action, "stop");
  assert.match((await api("chat", { text: "обычный" })).json.answer, /обычный$/);
});
