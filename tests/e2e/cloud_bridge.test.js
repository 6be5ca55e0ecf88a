// Both roads to the service in the real host: the quick panel's relay through the chat window,
// and the local client's direct call through curl with the chat window's cookies.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { ready, withDouble } = require("./tools/pages");
const { until } = require("../support/desktop");

const local = "irta://localhost/client/app.html";
const lost = "Открой основной чат через меню Ирты и проверь вход. Вопрос сохранён в поле.";

// Child processes of a process, with their argument vectors, read from /proc.
function children(pid) {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid !== pid) continue;
      const argv = fs.readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0").slice(0, -1);
      found.push({ pid: Number(entry), argv });
    } catch {}
  }
  return found;
}

test("cloud bridge", async (t) => {
  const { cloud, desktop, irta } = await withDouble(t);
  await ready(irta, "mascot", "quick", "main");
  const { inspect } = irta;
  const opens = (url) => until(() => inspect.eval("main",
    `return location.href === ${JSON.stringify(url)} && document.readyState === "complete" && !!window.irtaBridge`),
  { what: url, timeout: 15000 });
  // The quick panel's api, answering with { value } or { error }.
  const ask = (action, data) => inspect.eval("quick",
    `return api(${JSON.stringify(action)}, ${JSON.stringify(data ?? {})}).then((value) => ({ value }), (e) => ({ error: e.message }))`);
  const direct = (action, body, label = "main") => inspect.eval(label,
    `return irtaBridge.invoke("cloud_api", { action: ${JSON.stringify(action)}, body: ${JSON.stringify(body)} })
       .then((value) => ({ value }), (error) => ({ error }))`);

  // Sign in as a user would: the service sets its cookies in the chat window's own store.
  await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
  await opens(cloud.origin + "/app.html");

  await t.test("relay is refused to every caller but the quick panel and for actions off the list", async () => {
    for (const [label, request] of [["mascot", { action: "state", data: {}, id: "a" }], ["main", { action: "state", data: {}, id: "b" }],
      ["quick", { action: "avatar", data: {}, id: "c" }], ["quick", { data: {}, id: "d" }]]) {
      const r = await inspect.eval(label, `return irtaBridge.invoke("relay", { request: ${JSON.stringify(request)} }).then(() => "ok", (e) => e)`);
      assert.equal(r, "Недоступно", `${label} ${JSON.stringify(request)}`);
    }
  });

  await t.test("on the service chat page the relay asks the service with the page's own cookies", async () => {
    const before = cloud.calls("state").length;
    const r = await ask("state");
    // Only the projection reaches the panel: no counters, email, plan or memory text.
    assert.deepEqual(r, { value: { visionReady: true, code: "acc-alice", profile: { enabled: false }, identity: { nickname: "Alice" } } });
    const call = cloud.calls("state")[before];
    assert.equal(call.account, "alice");
    assert.equal(call.headers["content-type"], "application/json");
    assert.deepEqual(await ask("connect72"), { error: "Открой облачный чат в приложении" });
    assert.deepEqual((await ask("models")).value.slots.length, 30);

    cloud.knob("chat", { status: 500, error: "Модель перегружена" });
    assert.deepEqual(await ask("chat", { text: "привет" }), { error: "Модель перегружена" });
    cloud.knob("chat", { status: 502, error: "" });
    assert.deepEqual(await ask("chat", { text: "привет" }), { error: "Ошибка сервера" });
    cloud.knob("memory", { html: true });
    assert.deepEqual(await ask("memory", { action: "list" }), { error: "Открой основной чат через меню Ирты и войди в аккаунт" });
    // A connection cut without an answer: the browser's own failure text, still a reply.
    cloud.knob("models", { drop: true });
    const cut = await ask("models");
    assert.ok(typeof cut.error === "string" && cut.error && cut.error !== lost, JSON.stringify(cut));
  });

  await t.test("replies arrive out of order and each finds its own request", async () => {
    cloud.knob("memory", { delay: 800 });
    const order = await inspect.eval("quick", `
      const order = [];
      const slow = api("memory", { action: "add", text: "медленно" }).then((v) => order.push(["slow", v.items[0].text]));
      const fast = api("models").then((v) => order.push(["fast", v.slots[0]]));
      await Promise.all([slow, fast]);
      return order`);
    assert.deepEqual(order, [["fast", "slot-00"], ["slow", "медленно"]]);
  });

  await t.test("a chat window on another page of the service, or gone from both pages, gets no request", async () => {
    await inspect.navigate("main", cloud.origin + "/other.html");
    await until(async () => (await inspect.window("main")).address === cloud.origin + "/other.html", { what: "other page" });
    assert.deepEqual(await ask("state"), { error: "Войди через основной чат Ирты" });

    // The page leaves between the host's check and the handler's run: the guard stops it.
    // The page left from may be the earlier /app.html (the load of /other.html above may not have
    // committed yet), so it is marked first: a spell put into it would go with it at the commit,
    // or hold it while the new page answers. The spell waits for a task of its own, which leaves
    // the evaluation time to answer, and announces itself with a beacon sent before the page
    // blocks and never waited for, so the question comes inside the spell.
    await inspect.eval("main", "window.__left = true");
    await inspect.navigate("main", cloud.origin + "/app.html");
    await until(async () => (await inspect.eval("main",
      "return (window.__left ? 'old ' : '') + location.pathname + ' ' + document.readyState + ' ' + !!window.irtaBridge")) ===
      "/app.html complete true", { what: "the new service chat page loaded" });
    await inspect.eval("main", `const c = window.__spell = new MessageChannel();
      c.port1.onmessage = () => {
        navigator.sendBeacon("/spell-started");
        const end = Date.now() + 3000;
        while (Date.now() < end) {}
        history.replaceState(null, "", "/elsewhere.html");
      };
      c.port2.postMessage(0)`);
    await until(() => cloud.requests.some((r) => r.path === "/spell-started"), { what: "the busy spell" });
    const before = cloud.requests.length;
    const started = Date.now();
    assert.deepEqual(await ask("models"), { error: lost });
    assert.ok(Date.now() - started >= 6000, "ended by the panel's time-out");
    assert.equal(cloud.requests.length, before, "no request reached the service");
  });

  await t.test("the local client page answers through its hooks and its storage", async () => {
    await inspect.navigate("main", local);
    await opens(local);
    await inspect.eval("main", `
      window.__hooks = [];
      window.connect18 = () => __hooks.push(["connect18", Date.now()]);
      window.openMiniThread = () => __hooks.push(["openMiniThread", Date.now()]);
      window.takeSkills = () => __hooks.push(["takeSkills", Date.now()]);
      Object.defineProperty(window, "account", { value: { code: "acc-alice" }, configurable: true });
      localStorage.clear()`);
    const sent = Date.now();
    assert.deepEqual(await ask("connect72"), { value: { ok: true } });
    const [[name, at]] = await until(async () => {
      const h = await inspect.eval("main", "return __hooks");
      return h.length && h;
    }, { what: "connect18" });
    assert.equal(name, "connect18");
    assert.ok(at - sent >= 400, `connect18 after ${at - sent} ms`);

    assert.deepEqual(await ask("personal", { code: "acc-alice" }), { value: {} });
    const chats = Array.from({ length: 20 }, (_, i) => [[`q${i}`, `a${i}`, "Ирта", [], null, "", `c${i}`]]);
    await inspect.eval("main", `localStorage.setItem("irta1:acc-alice", ${JSON.stringify(JSON.stringify({ name: "x", chats, syncOn: true }))})`);
    assert.deepEqual(await ask("personal", { code: "acc-alice" }), { value: { chats: chats.slice(0, 8), syncOn: true } });
    assert.deepEqual(await ask("personal", { code: "acc-bob" }), { error: "Проверь аккаунт" });
    assert.deepEqual(await ask("personal", {}), { error: "Проверь аккаунт" });

    const rows = [["вопрос", "ответ", "Ирта", [], null, "", "t1"]];
    assert.deepEqual(await ask("expand", { code: "acc-alice", id: "t1", rows, draft: "черновик" }), {});
    assert.deepEqual(await ask("expand", { code: "acc-alice", id: "t2", rows: [], draft: "" }), {});
    const keys = await inspect.eval("main", `return Object.keys(localStorage).filter((k) => k.startsWith("irta:")).sort()
      .map((k) => [k, JSON.parse(localStorage.getItem(k))])`);
    assert.deepEqual(keys.map(([k]) => k), ["irta:expand:acc-alice", "irta:handoff:acc-alice:t1"]);
    assert.deepEqual(keys[1][1], rows);
    assert.equal(keys[0][1].id, "t2");
    assert.equal((await inspect.eval("main", "return __hooks")).filter(([n]) => n === "openMiniThread").length, 2);

    assert.deepEqual(await ask("skill", { code: "acc-alice", skill: { id: "s", title: "Навык" } }), {});
    assert.equal(await inspect.eval("main", `return localStorage.getItem("quickSkill:acc-alice")`), '{"id":"s","title":"Навык"}');
  });

  await t.test("cloud_api sends the chat window's cookies through curl's input, never its arguments", async () => {
    const r = await direct("state", "{}");
    assert.equal(JSON.parse(r.value).code, "acc-alice");
    const token = [...cloud.sessions.keys()].find((k) => cloud.sessions.get(k) === "alice");
    assert.match(cloud.calls("state").at(-1).headers.cookie, new RegExp(`irta_session=${token}`));

    cloud.knob("chat", { delay: 1500 });
    const pending = direct("chat", JSON.stringify({ text: "секрет-тела" }));
    const curl = await until(() => children(irta.proc.pid).find((c) => c.argv[0] === "/usr/bin/curl"), { what: "curl running" });
    assert.deepEqual(curl.argv, ["/usr/bin/curl", "-q", "--silent", "--connect-timeout", "8", "--max-time", "125",
      "--header", "Content-Type: application/json", "--config", "-", cloud.origin + "/api/chat"]);
    assert.ok(!curl.argv.join(" ").includes(token) && !curl.argv.join(" ").includes("секрет"));
    assert.ok(JSON.parse((await pending).value).answer.includes("секрет-тела"));

    // The body arrives byte for byte, whatever it holds.
    const body = JSON.stringify({ text: 'кавычки " и \\ слеши \\" \r\n строки \n ё 🙂', raw: "\\n" }) + "\r\n\t";
    await direct("memory", body);
    assert.ok(cloud.calls("memory").at(-1).body.equals(Buffer.from(body)));

    const before = cloud.calls("chat").length;
    const sent = await direct("chat", "x".repeat(6000000)); assert.ok("value" in sent, JSON.stringify(sent));
    assert.equal(cloud.calls("chat")[before].body.length, 6000000);
    assert.deepEqual(await direct("chat", "x".repeat(6000001)), { error: "Запрос отклонён" });
    assert.equal(cloud.calls("chat").length, before + 1);

    // An error answer comes back as text for the page to read.
    cloud.knob("sync", { status: 500, error: "Сбой хранилища" });
    assert.deepEqual(await direct("sync", "{}"), { value: JSON.stringify({ error: "Сбой хранилища" }) });
    cloud.knob("sync", { drop: true });
    assert.deepEqual(await direct("sync", "{}"), { error: "Нет связи" });
    cloud.knob("sync", { raw: Buffer.from('{"text":"\xff\xfe"}', "latin1") });
    assert.deepEqual(await direct("sync", "{}"), { error: "Ответ не получен" });
  });

  await t.test("a cookie holding a line break never reaches curl", async () => {
    const before = cloud.requests.length;
    assert.deepEqual(await inspect.cookie("main", "127.0.0.1", "evil", "a\r\nX-Injected: 1"), { ok: true });
    assert.deepEqual(await direct("state", "{}"), { error: "Войди в аккаунт" });
    assert.equal(cloud.requests.length, before);
    await inspect.cookie("main", "127.0.0.1", "evil", "mended");
    assert.equal(JSON.parse((await direct("state", "{}")).value).code, "acc-alice");
  });

  await t.test("the local client signs in through cloud_api; a guarded account unlocks with its authenticator code", async () => {
    cloud.account("alice").guard = true;
    await inspect.eval("main", `localStorage.setItem("cloud18", "on"); location.reload()`);
    await until(() => inspect.eval("main", `return !!document.querySelector("#lock69 input")`), { what: "lock screen" });
    if (process.env.IRTA_SHOTS) {
      await inspect.ask({ op: "show", label: "main" });
      await new Promise((r) => setTimeout(r, 2500));
      await desktop.screenshot(process.env.IRTA_SHOTS);
    }
    await inspect.eval("main", `
      document.querySelector("#lock69 input").value = ${JSON.stringify(cloud.totp("alice"))};
      document.querySelector("#lock69 form").requestSubmit()`);
    await until(() => inspect.eval("main", `return !!sessionStorage.getItem("irtaPass69") && document.readyState === "complete" &&
      window.account && account.code === "acc-alice"`), { what: "unlocked and signed in", timeout: 15000 });
    const verify = cloud.calls("memory").find((c) => c.json && c.json.action === "guardVerify");
    assert.deepEqual(Object.keys(verify.json).sort(), ["action", "label", "otp"]);
    assert.equal(verify.json.label, "linux");
    const pass = await inspect.eval("main", `return sessionStorage.getItem("irtaPass69")`);
    assert.equal(cloud.calls("state").at(-1).json.pass68, pass);
    cloud.account("alice").guard = false;
  });

  await t.test("cloud_api is refused on the service chat page; with the service gone it has no connection", async () => {
    await inspect.navigate("main", cloud.origin + "/app.html");
    await opens(cloud.origin + "/app.html");
    assert.deepEqual(await direct("state", "{}"), { error: "Запрос отклонён" });
    await inspect.navigate("main", local);
    await opens(local);
    await cloud.stop();
    assert.deepEqual(await direct("state", "{}"), { error: "Нет связи" });
  });
});
