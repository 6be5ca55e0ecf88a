// The workspace synchronisation without a browser: content marks, the three-way merge per kind,
// the pull reply's shapes, pushes within the host's body limit, and the run itself between two
// devices and the service double's `sync` handler, with answers in random order and some lost.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const fc = require("fast-check");
const { actions } = require("../service/double");

const desktop = path.join(__dirname, "../../desktop");
function load() {
  const inner = {};
  const scope = vm.createContext({ console, crypto: globalThis.crypto, addEventListener() {}, document: { addEventListener() {} },
    irtaPeek: (names) => Object.assign(inner, names) });
  scope.window = scope;
  for (const f of ["keys.js", "client/personal.js"]) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  return inner;
}
const sync = load();
const plain = (v) => JSON.parse(JSON.stringify(v));
const chat = (id, ...qs) => qs.map((q, i) => [q, "о:" + q, "Ирта", [], null, "", i === 0 ? id : null, [], false, []]);
const empty = () => ({ projects: [], chats: [], skills: [], drafts: [] });
const ids = () => { let n = 0; return () => "new-" + ++n; };

test("marks count UTF-16 code units, signed, and stay what stored bases hold", () => {
  const cases = [
    ["a", "-468965076:177604:1"],
    ['{"id":"s1","title":"Итог"}', "1490942851:-1926525993:26"],
    ['"😀"', "-1395978738:2109491960:4"],  // four code units, six bytes
    ['[["вопрос","ответ"]]', "590947828:1091056700:20"],
  ];
  for (const [text, expected] of cases) assert.equal(sync.mark(text), expected, text);
});

test("the view: rows of ten fields without attachments, defaults for quick-panel rows, the same marks on every load", () => {
  const record = {
    chats: [[["в", "о", undefined, [{ id: "f", name: "x.png" }], null, "", "c1"]], []],
    created: [{ id: "s", title: "Т", extra: { keep: 1 } }, "не объект"],
    projects: [{ name: "без ключа" }],
    drafts69: Array.from({ length: 25 }, (_, i) => ({ id: "d" + i, text: "т", at: i })),
  };
  assert.equal(sync.assignKeys(record, ids(), true), true);
  assert.equal(sync.assignKeys(record, ids()), true);
  assert.equal(record.projects[0].id, "new-1");
  record.chats.push([["вопрос", { not: "text" }, "Ирта", [], null, ""]]);  // stays here: others could not read it
  // the daily routines' own fields stay on this device: a streak is this device's days
  Object.assign(record, { habits: [{ name: "Бег", days: [20000] }], metrics: [{ name: "m", values: [] }], schedule: { morning: "08:00" },
    sent: { morning: "2026-12-31" }, pins: ["habit"], author: { voice: "коротко" } });
  const view = sync.viewOf(record);
  assert.deepEqual(Object.keys(view).sort(), ["chats", "drafts", "projects", "skills"]);
  assert.doesNotMatch(JSON.stringify(view), /Бег|08:00|2026-12-31|коротко/u);
  const kept = JSON.parse(JSON.stringify(record));
  sync.storeView(kept, { projects: [], chats: [], skills: [], drafts: [] }, new Map());
  assert.deepEqual(plain([kept.habits, kept.sent]), plain([record.habits, record.sent]), "a merge leaves them as they were");
  assert.deepEqual(plain(view.chats), [[["в", "о", "Ирта", [], null, "", "c1", [], false, []]]]);
  assert.deepEqual(plain(view.skills), [{ id: "s", title: "Т", extra: { keep: 1 } }], "unknown fields pass through");
  assert.equal(view.drafts.length, 20);
  const once = sync.signature(view);
  assert.deepEqual(plain(sync.signature(sync.viewOf(JSON.parse(JSON.stringify(record))))), plain(once), "a stored record marks the same");
  // a second item with a used key gets a new id; nothing is dropped
  const twice = { chats: [chat("k", "а"), chat("k", "б")], created: [{ id: "__proto__", title: "1" }, { id: "__proto__", title: "2" }] };
  sync.assignKeys(twice, ids());
  assert.deepEqual(plain(twice.chats.map((c) => c[0][6])), ["k", "new-1"]);
  assert.deepEqual(plain(twice.created.map((s) => s.id)), ["__proto__", "new-2"]);
  assert.deepEqual(plain(Object.keys(sync.signature(sync.viewOf(twice))).sort()), ["__proto__", "k", "new-1", "new-2"].sort());
});

test("combine: each branch, per kind", () => {
  const m = (item) => sync.mark(JSON.stringify(item));
  const sig = (...items) => Object.fromEntries(items.map(([k, item]) => [k, m(item)]));
  const s = (id, title) => ({ id, title });
  const p = (id, name) => ({ id, name });
  const d = (id, text, at = 1) => ({ id, text, at });
  const a = chat("a", "один"), a2 = chat("a", "один", "два"), a3 = chat("a", "один", "три");
  const cases = [
    // [what, kind, local, remote, base items, expected]
    ["new here is kept", "chats", [a], [], [], [a]],
    ["deleted there is dropped", "chats", [a], [], [["a", a]], []],
    ["changed here, deleted there comes back", "chats", [a2], [], [["a", a]], [a2]],
    ["new there comes", "chats", [], [a], [], [a]],
    ["deleted here stays deleted", "chats", [], [a], [["a", a]], []],
    ["changed there, deleted here comes back", "chats", [], [a2], [["a", a]], [a2]],
    ["unchanged there keeps ours", "chats", [a2], [a], [["a", a]], [a2]],
    ["unchanged here takes theirs", "chats", [a], [a2], [["a", a]], [a2]],
    ["appended on both sides of one: the longer", "chats", [a], [a2], [["a", chat("a", "ноль")]], [a2]],
    ["different rows on both: theirs and ours under a new id", "chats", [a2], [a3], [["a", a]], [a3, chat("new-1", "один", "два")]],
    ["a skill edited on both: theirs and a copy", "skills", [s("s", "мой")], [s("s", "их")], [["s", s("s", "был")]], [s("s", "их"), s("new-1", "мой · копия")]],
    ["a project edited on both: theirs and a copy", "projects", [p("p", "мой")], [p("p", "их")], [["p", p("p", "был")]], [p("p", "их"), p("new-1", "мой · копия")]],
    ["a draft edited on both: theirs and ours as new", "drafts", [d("d", "мой")], [d("d", "их")], [["d", d("d", "был")]], [d("d", "их"), d("new-1", "мой")]],
    ["equal on both sides: one", "skills", [s("s", "оба")], [s("s", "оба")], [["s", s("s", "был")]], [s("s", "оба")]],
    ["__proto__ is an ordinary key", "skills", [s("__proto__", "мой")], [s("__proto__", "их")], [["__proto__", s("__proto__", "мой")]], [s("__proto__", "их")]],
    ["remote new items come first", "skills", [s("x", "мой")], [s("y", "их")], [], [s("y", "их"), s("x", "мой")]],
  ];
  for (const [what, kind, local, remote, baseItems, expected] of cases) {
    const L = { ...empty(), [kind]: local }, R = { ...empty(), [kind]: remote };
    const { view } = sync.combine(L, R, sig(...baseItems), { newId: ids() });
    assert.deepEqual(plain(view[kind]), expected, what);
  }
  // a push whose answer was lost: the service holds our own version, so our next edit is no conflict
  const { view } = sync.combine({ ...empty(), chats: [a3] }, { ...empty(), chats: [a2] }, sig(["a", a]), { sent: sig(["a", a2]), newId: ids() });
  assert.deepEqual(plain(view.chats), [a3]);
});

test("the merge stores rows with their attachments where the question stayed, the copy's too, drafts newest twenty", () => {
  const files = [{ id: "f1", name: "фото.png", size: 3, image: true }];
  const mine = chat("a", "один", "два");
  mine[1][3] = files;
  const record = { chats: [mine], drafts69: [] };
  const theirs = chat("a", "один", "три");
  const { view, copies } = sync.combine(sync.viewOf(record), { ...empty(), chats: [theirs] }, { a: "0:0:0" }, { newId: ids() });
  view.drafts = Array.from({ length: 22 }, (_, i) => ({ id: "d" + i, text: "т", at: i }));
  record.chats.push([["только здесь", 7]]);
  sync.storeView(record, view, copies);
  assert.deepEqual(plain(record.chats.map((c) => c.map((r) => r[3]))), [[[], []], [[], files], [null]], "what is not shared stays");
  assert.deepEqual(plain(record.drafts69.map((x) => x.at)), Array.from({ length: 20 }, (_, i) => 21 - i));
});

test("a pull reply of another shape is refused whole", () => {
  const good = { rev: 2, data: { chats: [chat("c", "в")], skills: [{ id: "s", odd: 1 }] } };
  assert.equal(sync.readPull(good).rev, 2);
  assert.deepEqual(plain(sync.readPull({ rev: 0 })), { rev: 0, changes: false, data: null });
  const bad = [
    ["not an object", "text"], ["no rev", { data: {} }], ["negative rev", { rev: -1 }], ["fractional rev", { rev: 1.5 }],
    ["chats not a list", { rev: 1, data: { chats: {} } }],
    ["a row without two texts", { rev: 1, data: { chats: [[["в", 1, "Ирта", [], null, "", "c"]]] } }],
    ["a conversation without its key", { rev: 1, data: { chats: [[["в", "о"]]] } }],
    ["a skill without id", { rev: 1, data: { skills: [{ title: "т" }] } }],
  ];
  for (const [what, reply] of bad) assert.equal(sync.readPull(reply), null, what);
});

test("pushes carry only what changed when the service takes it, and split under the body limit", () => {
  const chats = Array.from({ length: 30 }, (_, i) => chat("c" + i, "в".repeat(200000)));
  const view = { ...empty(), chats };
  const base = new Map(Object.entries(sync.signature(view)));
  base.set("gone", "1:1:1");
  base.delete("c3");
  const small = sync.pushes(view, base, true);
  assert.equal(small.length, 1);
  assert.deepEqual(plain(small[0].body.changes.drop), ["gone"]);
  assert.deepEqual(plain(small[0].body.changes.put.chats.map((c) => c[0][6])), ["c3"]);
  const all = sync.pushes(view, new Map(), true);
  assert.ok(all.length > 1, "a change over the limit goes in several pushes");
  for (const b of all) assert.ok(sync.utf8Bytes(JSON.stringify(b.body)) < 6000000);
  assert.equal(all.reduce((n, b) => n + b.body.changes.put.chats.length, 0), 30);
  assert.equal(sync.pushes(view, new Map(), false), null, "a whole view over the limit is not sent");
  assert.deepEqual(plain(sync.pushes(view, new Map(Object.entries(sync.signature(view))), false)), [], "nothing to push");
});

// ---- the run between two devices and the service ----

const stats = { lost: 0, refused: 0, copies: 0 };
function world(changes) {
  const service = { rev: 0, data: null };
  const serviceOpts = { syncChanges: changes };
  let tokens = 0, clock = 1;
  const written = new Set(), killed = new Set(), editors = new Map(), made = new Set();
  const device = (n) => ({ n, rec: { chats: [], created: [], projects: [], drafts69: [], syncOn: true, syncRev: 0 }, running: null, lose: false, pushes: 0 });
  const devices = [device(0), device(1)];
  const token = () => { const t = `tok${++tokens}x`; written.add(t); return t; };
  const kill = (item) => { for (const t of JSON.stringify(item).match(/tok\d+x/g) || []) killed.add(t); };
  const gone = new Map();  // key → deleted by its last edit
  const edited = (k, dev, deleted = false) => { if (!editors.has(k)) editors.set(k, new Set()); editors.get(k).add(dev.n); gone.set(k, deleted); };
  const ioOf = (dev, s) => ({
    record: () => dev.rec,
    write: (mutate) => { mutate(dev.rec); return true; },
    call: async (action, body) => {
      const wire = plain(body);
      await s.schedule(Promise.resolve(), `d${dev.n} ${wire.action} sent`);
      let reply, error;
      try { reply = plain(actions.sync(service, wire, serviceOpts)); } catch (e) { error = e.message; }
      if (wire.action === "push" && !error) dev.pushes++;
      if (dev.lose && wire.action === "push") { dev.lose = false; stats.lost++; throw new Error("Нет связи"); }
      if (error) stats.refused++;
      await s.schedule(Promise.resolve(), `d${dev.n} ${wire.action} answered`);
      if (error) throw new Error(error);
      return reply;
    },
    stopped: () => false,
    newId: () => "copy-" + ++clock,
    now: () => 0,
  });
  const pick = (list, i) => (list.length ? list[i % list.length] : null);
  const edit = {
    addChat(dev) { const t = token(), k = "c" + t; made.add(k); edited(k, dev); dev.rec.chats.unshift(chat(k, t)); },
    extendChat(dev, i) {
      const c = pick(dev.rec.chats, i); if (!c) return;
      edited(c[0][6], dev);
      dev.rec.chats.splice(dev.rec.chats.indexOf(c), 1);
      dev.rec.chats.unshift([...c, [token(), "о", "Ирта", [], null, "", null, [], false, []]]);
    },
    deleteChat(dev, i) { const c = pick(dev.rec.chats, i); if (!c) return; kill(c); edited(c[0][6], dev, true); dev.rec.chats.splice(dev.rec.chats.indexOf(c), 1); },
    addSkill(dev) { const k = "s" + token(); made.add(k); edited(k, dev); dev.rec.created.unshift({ id: k, title: token(), text: "т", born: k }); },
    editSkill(dev, i) { const x = pick(dev.rec.created, i); if (!x) return; kill(x); edited(x.id, dev); dev.rec.created[dev.rec.created.indexOf(x)] = { ...x, title: token() }; },
    deleteSkill(dev, i) { const x = pick(dev.rec.created, i); if (!x) return; kill(x); edited(x.id, dev, true); dev.rec.created.splice(dev.rec.created.indexOf(x), 1); },
    addProject(dev) { const k = "p" + token(); made.add(k); edited(k, dev); dev.rec.projects.unshift({ id: k, name: token(), born: k }); },
    editProject(dev, i) { const x = pick(dev.rec.projects, i); if (!x) return; kill(x); edited(x.id, dev); dev.rec.projects[dev.rec.projects.indexOf(x)] = { ...x, name: token() }; },
    deleteProject(dev, i) { const x = pick(dev.rec.projects, i); if (!x) return; kill(x); edited(x.id, dev, true); dev.rec.projects.splice(dev.rec.projects.indexOf(x), 1); },
    draft(dev) {
      const w = "w" + dev.n; made.add(w); edited(w, dev);
      for (const x of dev.rec.drafts69) if (x.id === w) kill(x);
      dev.rec.drafts69 = [{ id: w, text: token(), at: ++clock, born: w }, ...dev.rec.drafts69.filter((x) => x.id !== w)];
    },
    clearDraft(dev) { const w = "w" + dev.n; for (const x of dev.rec.drafts69) if (x.id === w) { kill(x); edited(w, dev, true); } dev.rec.drafts69 = dev.rec.drafts69.filter((x) => x.id !== w); },
  };
  return { service, devices, written, killed, editors, made, gone, edit, ioOf };
}

const step = fc.oneof(
  fc.record({ op: fc.constantFrom("addChat", "extendChat", "deleteChat", "addSkill", "editSkill", "deleteSkill",
    "addProject", "editProject", "deleteProject", "draft", "clearDraft"), dev: fc.nat(1), i: fc.nat(9) }),
  fc.record({ op: fc.constant("run"), dev: fc.nat(1), lose: fc.boolean() }),
  fc.record({ op: fc.constant("settle") }),  // every answer in flight arrives
);

// Resolves scheduled answers until the runs are over.
async function settle(s, promise) {
  let done = false;
  promise.finally(() => { done = true; });
  while (!done) {
    await s.waitAll();
    await new Promise((r) => setImmediate(r));
  }
  return promise;
}

async function play(s, changes, steps) {
  const w = world(changes);
  const start = (dev) => {
    if (dev.running) return dev.running;
    dev.running = sync.syncRun(w.ioOf(dev, s)).finally(() => { dev.running = null; });
    return dev.running;
  };
  for (const st of steps) {
    const dev = w.devices[st.dev];
    if (st.op === "settle") await settle(s, Promise.all(w.devices.map((d) => d.running)));
    else if (st.op === "run") {
      if (!dev.running) { dev.lose = st.lose; start(dev); }
    } else w.edit[st.op](dev, st.i);
    if (s.count() > 0) await s.waitOne();
  }
  await settle(s, Promise.all(w.devices.map((d) => d.running)));
  // then runs one after another until a whole round pushes nothing
  for (let round = 0; round < 6; round++) {
    const before = w.devices.map((d) => d.pushes);
    for (const dev of w.devices) {
      await settle(s, start(dev));
    }
    if (round > 0 && w.devices.every((d, i) => d.pushes === before[i])) break;
  }
  return w;
}

function check(w) {
  const served = w.service.data ? sync.signature({ ...{ projects: [], chats: [], skills: [], drafts: [] }, ...w.service.data }) : {};
  for (const dev of w.devices) {
    assert.deepEqual(plain(sync.signature(sync.viewOf(dev.rec))), plain(served), `device ${dev.n} equals the service's copy`);
  }
  const text = JSON.stringify(w.service.data ?? {});
  for (const t of w.written) if (!w.killed.has(t)) assert.ok(text.includes(t), `token ${t} survives`);
  const data = { projects: [], chats: [], skills: [], drafts: [], ...(w.service.data || {}) };
  const seen = new Set();
  for (const [kind, items] of Object.entries(data)) {
    const contents = new Set();
    for (const item of items) {
      const k = kind === "chats" ? item[0][6] : item.id;
      assert.ok(!seen.has(k), `key ${k} once`);
      seen.add(k);
      const content = kind === "chats" ? JSON.stringify(item.map((r, i) => (i === 0 ? [...r.slice(0, 6), null, ...r.slice(7)] : r))) : JSON.stringify({ ...item, id: null });
      assert.ok(!contents.has(content), `no two ${kind} of equal content`);
      contents.add(content);
      if (w.gone.get(k) && w.editors.get(k).size === 1) assert.fail(`${k}, deleted by the only device that changed it, came back`);
      if (!w.made.has(k)) {
        stats.copies++;
        // a conflict copy: its first question, or the key it was born with, names the original
        const origin = kind === "chats" ? "c" + item[0][0] : item.born;
        assert.ok(w.editors.get(origin)?.size === 2, `copy ${k} of ${origin} only where two devices changed one item`);
      }
    }
  }
}

// Runs that once failed, as fast-check printed them ({ seed, path }), replayed first.
const REGRESSIONS = [];

const property = () => fc.asyncProperty(fc.scheduler(), fc.boolean(), fc.array(step, { minLength: 20, maxLength: 60 }),
  async (s, changes, steps) => { check(await play(s, changes, steps)); });

test("two devices and the service converge: nothing lost, nothing twice, copies only for real conflicts", async () => {
  for (const replay of REGRESSIONS) await fc.assert(property(), { ...replay, numRuns: 1 });
  await fc.assert(property(), { numRuns: 200, verbose: 1 });
  // the runs met what they are for: stale pushes, lost answers and real conflicts
  assert.ok(stats.lost > 0 && stats.refused > 0 && stats.copies > 0, JSON.stringify(stats));
});
