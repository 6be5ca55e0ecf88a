// The quick panel's `api` without a DOM: one subscription, the three time-outs, late and
// desktop replies dropped, and the relay's own failure as the request's error.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const crypto = require("node:crypto");

const source = fs.readFileSync(path.join(__dirname, "../../desktop/bridge.js"), "utf8");
const lost = "Открой основной чат через меню Ирты и проверь вход. Вопрос сохранён в поле.";

// bridge.js in a scope of its own, with a bridge that records relays and can deliver replies.
function panel(t, { relay = () => null } = {}) {
  if (!t.timersOn) t.mock.timers.enable({ apis: ["setTimeout"] });
  t.timersOn = true;
  const listeners = [];
  const relays = [];
  const bridge = {
    listen(event, fn) {
      listeners.push([event, fn]);
      return Promise.resolve(() => {});
    },
    invoke(name, args) {
      relays.push({ name, args });
      try {
        return Promise.resolve(relay(args.request));
      } catch (e) {
        return Promise.reject(e);
      }
    },
  };
  const scope = { irtaBridge: bridge, crypto, setTimeout, clearTimeout, Promise };
  scope.window = scope;
  vm.createContext(scope);
  vm.runInContext(source, scope, { filename: "bridge.js" });
  const reply = (payload) => { for (const [e, fn] of listeners) if (e === "irta-reply") fn(payload); };
  const settle = () => new Promise((r) => setImmediate(r));
  // The outcome of a request: { value } or { error }, or "pending".
  const track = (p) => {
    const box = { state: "pending" };
    p.then((value) => { box.state = { value }; }, (e) => { box.state = { error: e.message }; });
    return box;
  };
  return { scope, listeners, relays, reply, settle, track };
}

test("one subscription; a reply ends its own request and a second reply finds no waiter", async (t) => {
  const p = panel(t);
  assert.equal(p.scope.irtaNative, true);
  assert.deepEqual(p.listeners.map(([e]) => e), ["irta-reply"]);
  const a = p.track(p.scope.api("state"));
  const b = p.track(p.scope.api("memory", { action: "list" }));
  await p.settle();
  const [ra, rb] = p.relays.map((r) => JSON.parse(JSON.stringify(r.args.request)));
  assert.deepEqual([ra.action, ra.data, rb.action, rb.data], ["state", {}, "memory", { action: "list" }]);
  assert.notEqual(ra.id, rb.id);

  p.reply({ id: rb.id, value: { items: [1] } });  // out of order
  p.reply({ id: ra.id, error: "Проверь аккаунт" });
  p.reply({ id: ra.id, value: "late" });
  await p.settle();
  assert.deepEqual([a.state, b.state], [{ error: "Проверь аккаунт" }, { value: { items: [1] } }]);

  const c = p.track(p.scope.api("state"));
  await p.settle();
  p.reply({ id: p.relays[2].args.request.id, error: "" });  // an empty error is no error
  await p.settle();
  assert.deepEqual(c.state, { value: undefined });
});

test("each kind of request waits its own time, and a reply after it is dropped", async (t) => {
  const cases = [
    ["chat", { text: "привет" }, 100000],
    ["memory", { action: "queue", owner59: "acc-1" }, 30000],
    ["memory", { action: "queue", owner59: "" }, 6500],
    ["state", undefined, 6500],
  ];
  for (const [action, data, limit] of cases) {
    const p = panel(t);
    const r = p.track(data === undefined ? p.scope.api(action) : p.scope.api(action, data));
    await p.settle();
    t.mock.timers.tick(limit - 1);
    await p.settle();
    assert.equal(r.state, "pending", `${action} before ${limit} ms`);
    t.mock.timers.tick(1);
    await p.settle();
    assert.deepEqual(r.state, { error: lost }, `${action} at ${limit} ms`);
    p.reply({ id: p.relays[0].args.request.id, value: "late" });
    await p.settle();
    assert.deepEqual(r.state, { error: lost });
    t.mock.timers.reset();
    t.timersOn = false;
  }
});

test("a failed relay call ends the request with its text; desktop payloads reach no request", async (t) => {
  const p = panel(t, { relay: () => { throw "Войди через основной чат Ирты"; } });
  const r = p.track(p.scope.api("state"));
  await p.settle();
  assert.deepEqual(r.state, { error: "Войди через основной чат Ирты" });

  const q = panel(t);
  const pending = q.track(q.scope.api("state"));
  await q.settle();
  const id = q.relays[0].args.request.id;
  q.reply({ id, desktop16: true, value: "для рабочего стола" });
  await q.settle();
  assert.equal(pending.state, "pending");
  const taken = [];
  q.scope.requestDesktop16 = (payload) => taken.push(payload.value);
  q.reply({ id, desktop16: true, value: "передано" });
  q.reply({ id, desktop16: "true", value: "ответ" });  // only exactly true is a desktop payload
  await q.settle();
  assert.deepEqual(taken, ["передано"]);
  assert.deepEqual(pending.state, { value: "ответ" });
});
