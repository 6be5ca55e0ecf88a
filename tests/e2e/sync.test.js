// The workspace synchronisation in the real host: two companions with their own storage and one
// account, and the chat window's web process killed (SIGKILL, by PID) at the moments a run is
// most fragile. After a reload every edit saved before is there and the next runs converge.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until } = require("../support/desktop");
const service = require("../service/double");

const local = "irta://localhost/client/app.html";
const KEY = "irta1:acc-alice";

// The page's own view and signature, read in node from the same file.
const sync = (() => {
  const inner = {};
  const scope = vm.createContext({ console, crypto: globalThis.crypto, addEventListener() {}, document: { addEventListener() {} },
    irtaPeek: (n) => Object.assign(inner, n) });
  scope.window = scope;
  for (const f of ["keys.js", "client/personal.js"]) {
    vm.runInContext(fs.readFileSync(path.join(__dirname, "../../desktop", f), "utf8"), scope, { filename: f });
  }
  return inner;
})();
const plain = (v) => JSON.parse(JSON.stringify(v));
const served = (cloud) => plain(sync.signature({ projects: [], chats: [], skills: [], drafts: [], ...(cloud.account("alice").data || {}) }));

// The chat window's web process: the newest WebKit web process below the host (the mascot's
// group started first and shares one).
function mainWebProcess(pid) {
  const procs = new Map();
  for (const p of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      const rest = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      procs.set(Number(p), { ppid: Number(rest[1]), start: Number(rest[19]), comm: stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")) });
    } catch {}
  }
  const below = [pid];
  for (let i = 0; i < below.length; i++) for (const [c, { ppid }] of procs) if (ppid === below[i]) below.push(c);
  const webs = below.filter((p) => procs.get(p)?.comm === "WebKitWebProces").sort((a, b) => procs.get(b).start - procs.get(a).start);
  return webs[0];
}

async function host(cloud, seed) {
  const desktop = await startDesktop({ windowManager: false });
  const irta = await launch(desktop, { env: cloud.env });
  await ready(irta, "quick", "main");
  const { inspect } = irta;
  await inspect.eval("quick", `localStorage.setItem(${JSON.stringify(KEY)}, ${JSON.stringify(JSON.stringify(seed))}); return 1`);
  await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
  await until(() => inspect.eval("main", "return location.pathname === '/app.html'").catch(() => false), { what: "signed in" });
  const h = {
    desktop, irta, inspect,
    eval: (script) => inspect.eval("main", script),
    record: async () => JSON.parse(await inspect.eval("main", `return localStorage.getItem(${JSON.stringify(KEY)})`)),
    async open() {
      await inspect.navigate("main", local + "?login=1");
      await until(() => inspect.eval("main", "return !!document.querySelector('#app:not([hidden]) #input15') && typeof syncWorkspace === 'function' && account?.code === 'acc-alice'").catch(() => false),
        { what: "the chat window rendered", timeout: 30000 });
    },
    // runs until one pushes nothing
    async quiet() {
      for (let i = 0; i < 6; i++) {
        const before = cloud.calls("sync").length;
        await until(async () => (await h.eval("return syncWorkspace()")) === true, { what: "a run that ends well", timeout: 30000 });
        const pushed = cloud.calls("sync").slice(before).some((r) => r.json && r.json.action === "push");
        if (!pushed) return;
      }
      assert.fail("the runs did not become quiet");
    },
    async stop() {
      await irta.stop();
      await desktop.stop();
    },
  };
  await h.open();
  return h;
}

const chat = (id, q) => [[q, "ответ: " + q, "Ирта", [], null, "", id, [], false, []]];

test("two hosts, one account: edits reach the other, and a killed web process at each fragile moment loses and duplicates nothing", { timeout: 280000 }, async (t) => {
  const cloud = await service.start();
  t.after(() => cloud.stop());
  const a = await host(cloud, { chats: [chat("c1", "Первый чат")], created: [{ id: "s1", title: "Навык", text: "т" }], syncOn: true });
  t.after(() => a.stop());
  await until(() => cloud.account("alice").rev >= 1, { what: "the first device's push" });
  const b = await host(cloud, { chats: [], syncOn: true });
  t.after(() => b.stop());
  await b.quiet();
  assert.deepEqual(plain(sync.signature(sync.viewOf(await b.record()))), served(cloud));

  // a new chat, a skill edit and a deletion on the first reach the second
  await a.eval(`changeDb((d) => { d.chats = [${JSON.stringify(chat("c2", "Новый чат"))}]; d.created[0].title = "Навык правленый"; }); return 1`);
  await a.quiet();
  await b.quiet();
  const got = await b.record();
  assert.deepEqual(got.chats.map((c) => c[0][6]), ["c2"]);
  assert.equal(got.created[0].title, "Навык правленый");

  const kill = async (what) => {
    const pid = mainWebProcess(a.irta.proc.pid);
    assert.ok(pid, what + ": the web process");
    process.kill(pid, "SIGKILL");
    await until(() => a.eval("return 1").then(() => false, () => true), { what: what + ": the page gone" });
    assert.equal(await a.inspect.eval("quick", "return 1"), 1, what + ": only the chat window's process");
  };
  const edits = [];
  // another device's change waiting on the service, so each run merges something
  const elsewhere = (n) => {
    const acc = cloud.account("alice");
    acc.data = { ...acc.data, chats: [chat("far" + n, "С другого устройства " + n), ...acc.data.chats] };
    acc.rev++;
  };
  const moments = [
    ["during a held pull", () => { cloud.knob("sync", { delay: 8000 }); }, (calls) => calls.length >= 1],
    ["between merge and push", () => { cloud.knob("sync", {}); cloud.knob("sync", { delay: 8000, drop: true }); }, (calls) => calls.length >= 2],
    ["during a held push", () => { cloud.knob("sync", {}); cloud.knob("sync", { delay: 3000 }); }, (calls) => calls.length >= 2],
    ["after the push was applied, its answer held", () => { cloud.knob("sync", {}); cloud.knob("sync", { holdAfter: 8000 }); }, (calls) => calls.length >= 2],
  ];
  for (const [n, [what, knobs, arrived]] of moments.entries()) {
    elsewhere(n);
    knobs();
    const before = cloud.calls("sync").length;
    const token = `Правка ${n} перед сбоем`;
    edits.push(token);
    await a.eval(`changeDb((d) => { d.chats.unshift(${JSON.stringify(chat("k" + n, token))}); }); return 1`);  // runs 650 ms later
    await until(() => arrived(cloud.calls("sync").slice(before)), { what: what + ": the request on its way" });
    await kill(what);
    await new Promise((r) => setTimeout(r, 3500));  // a held push lands meanwhile
    // while the window is down, the same chat's answer is edited in its storage (the quick
    // panel's origin is the same): after a push whose answer was lost this is this device's own
    // edit, no conflict with the copy it pushed
    const more = `Ответ правлен ${n}`;
    edits.push(more);
    await a.inspect.eval("quick", `const r = JSON.parse(localStorage.getItem(${JSON.stringify(KEY)}));
      r.chats.find((c) => c[0][6] === "k${n}")[0][1] = ${JSON.stringify(more)};
      localStorage.setItem(${JSON.stringify(KEY)}, JSON.stringify(r)); return 1`);
    await a.open();
    const kept = await a.record();
    for (const e of edits) assert.ok(JSON.stringify(kept.chats).includes(e), `${what}: "${e}" kept`);
    await a.quiet();
    const mine = plain(sync.signature(sync.viewOf(await a.record())));
    assert.deepEqual(mine, served(cloud), what + ": converged");
    const questions = (await a.record()).chats.map((c) => c[0][0]);
    assert.equal(new Set(questions).size, questions.length, what + ": nothing twice");
  }
  // the held answers still on their way find no page to answer; the other device follows
  await new Promise((r) => setTimeout(r, 5000));
  await a.quiet();
  await b.quiet();
  assert.deepEqual(plain(sync.signature(sync.viewOf(await b.record()))), served(cloud));
  const finalChats = (await b.record()).chats.map((c) => c[0][0]);
  for (const e of edits) assert.ok(JSON.stringify((await b.record()).chats).includes(e), e);
  assert.equal(new Set(finalChats).size, finalChats.length);
});
