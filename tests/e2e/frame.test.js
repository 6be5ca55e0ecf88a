// The host frame under a real X display: start-up window set, bridge, navigation and close handling.
const test = require("node:test");
const assert = require("node:assert/strict");
const http = require("node:http");
const { execFile } = require("node:child_process");
const { startDesktop, startIrta, until, sleep, executable } = require("../support/desktop");

// A stand-in for the service: /app.html with a .bar that re-renders, and plain pages elsewhere.
function serviceDouble() {
  const pages = {
    "/app.html": `<!doctype html><title>service</title><div class="bar"><span>top</span></div>
      <script>window.rerender = () => { document.querySelector('.bar').innerHTML = '<span>again</span>'; };</script>`,
    "/other.html": "<!doctype html><title>other</title><p>other</p>",
    "/frame.html": `<!doctype html><script>
      const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.irta;
      const report = (r) => parent.postMessage({ frame: r }, "*");
      if (!h) report("no handler");
      else h.postMessage(JSON.stringify({ kind: "invoke", token: "guess", name: "x", args: {} }))
        .then((v) => report("answered " + v), (e) => report("refused " + e.message));
    </script>`,
  };
  const server = http.createServer((req, res) => {
    const body = pages[new URL(req.url, "http://x").pathname];
    res.writeHead(body ? 200 : 404, { "Content-Type": "text/html; charset=utf-8" });
    res.end(body || "missing");
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    origin: `http://127.0.0.1:${server.address().port}`,
    port: server.address().port,
    close: () => server.close(),
  })));
}

test("host frame", async (t) => {
  const service = await serviceDouble();
  t.after(() => service.close());
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await startIrta(desktop, { env: { IRTA_SERVICE_ORIGIN: service.origin } });
  t.after(() => irta.stop());
  const { inspect } = irta;
  for (const label of ["mascot", "quick", "main"]) await irta.loaded(label);
  const address = async (label) => (await inspect.window(label)).address;
  // The window's address changes when a load starts; wait for the new document itself.
  const shows = (label, url) => until(() => inspect.eval(label,
    `return location.href === ${JSON.stringify(url)} && document.readyState === "complete"`), { what: url });

  await t.test("start-up shows only the mascot; the chat and quick windows exist hidden", async () => {
    const byLabel = Object.fromEntries((await inspect.windows()).map((w) => [w.label, w]));
    assert.deepEqual(Object.keys(byLabel).sort(), ["main", "mascot", "quick"]);
    assert.deepEqual([byLabel.mascot.visible, byLabel.main.visible, byLabel.quick.visible], [true, false, false]);
    assert.equal(byLabel.mascot.address, "irta://localhost/index.html");
    assert.equal(byLabel.main.address, "irta://localhost/client/app.html");
    assert.equal(byLabel.quick.address, "irta://localhost/quick.html");
    assert.equal(byLabel.mascot.width, 104);
    assert.equal(byLabel.mascot.height, 104);
    const state = (await desktop.run("xprop", ["-id", String(byLabel.mascot.xid), "_NET_WM_STATE"])).stdout;
    assert.match(state, /_NET_WM_STATE_ABOVE/);
    assert.match(state, /_NET_WM_STATE_SKIP_TASKBAR/);
  });

  await t.test("local pages reach the router; page scripts are installed", async () => {
    for (const label of ["mascot", "quick", "main"]) {
      const r = await inspect.eval(label, "try { await irtaBridge.invoke('no_such', {}); return 'resolved'; } catch (e) { return e; }");
      assert.equal(r, "Неизвестная команда", label);
    }
    assert.deepEqual(await inspect.eval("quick", "return [window.irtaNative, window.glassMac]"), [true, null]);
    assert.deepEqual(await inspect.eval("main", "return [irtaPlatform, irtaHome, irtaOrigin]"),
      ["linux", "irta://localhost/client/app.html", service.origin]);
    assert.equal(await inspect.eval("mascot", "return typeof irtaPlatform"), "undefined");
  });

  await t.test("an oversized call is refused before it is read", async () => {
    const before = await inspect.started();
    const r = await inspect.eval("quick", `
      try { await irtaBridge.invoke("locate", { query: "x".repeat(65 << 20), apps: false }); return "answered"; }
      catch (e) { return e; }`);
    assert.equal(r, "Слишком большой запрос");
    assert.equal(await inspect.started(), before);
  });

  await t.test("a frame of another origin inside a local page cannot use the bridge", async () => {
    // The chat window's local page: the quick panel's own policy does not even load such a frame.
    const r = await inspect.eval("main", `
      const got = new Promise((resolve) => addEventListener("message", (e) => e.data && e.data.frame && resolve(e.data.frame)));
      const f = document.createElement("iframe");
      f.src = "http://localhost:${service.port}/frame.html";
      document.body.appendChild(f);
      const r = await got;
      f.remove();
      return r;`);
    assert.match(r, /^(refused|no handler)/);
  });

  await t.test("the quick panel cannot leave the local pages", async () => {
    await inspect.eval("quick", "location.href = 'https://example.com/'; return 1");
    await inspect.eval("quick", `location.href = '${service.origin}/other.html'; return 1`);
    await sleep(400);
    assert.equal(await address("quick"), "irta://localhost/quick.html");
  });

  await t.test("the service page gets the bridge and one 'В приложение' button that leads home", async () => {
    await inspect.navigate("main", `${service.origin}/app.html`);
    await shows("main", `${service.origin}/app.html`);
    const count = () => inspect.eval("main", "return document.querySelectorAll('#local18').length");
    await until(async () => (await count()) === 1, { what: "button" });
    for (let i = 0; i < 3; i++) await inspect.eval("main", "rerender(); return 1");
    await until(async () => (await count()) === 1, { what: "button after re-render" });
    await sleep(100);
    assert.equal(await count(), 1);
    assert.equal(await inspect.eval("main", "return document.querySelector('.bar #local18').textContent"), "В приложение");
    assert.equal(await inspect.eval("main", "return typeof irtaBridge"), "object");
    assert.equal(await inspect.eval("main", "try { await irtaBridge.invoke('no_such'); } catch (e) { return e; }"), "Неизвестная команда");

    await inspect.eval("main", "irtaAppearance15('dark'); irtaAppearance15(undefined); return 1");
    await sleep(200);
    assert.equal(await inspect.eval("main", "return document.title"), "service");
    // "glass" sets the title; the host takes the signal and resets the title.
    await inspect.eval("main", `window.__titles = [];
      new MutationObserver(() => __titles.push(document.title)).observe(document.querySelector("title"), { childList: true });
      irtaAppearance15('glass'); return 1`);
    await until(async () => (await inspect.eval("main", "return __titles.join('|')")) === "Ирта AI · glass|Ирта AI — Чат",
      { what: "title signal" });

    await inspect.eval("main", "document.querySelector('#local18').click(); return 1");
    // The local client takes the sign-in choice and drops the parameter for its chat route.
    await until(async () => (await address("main")) === "irta://localhost/client/app.html#chat", { what: "home" });
    assert.equal(await inspect.eval("main", "return localStorage.getItem('cloud18')"), "on");
  });

  await t.test("the chat window refuses the service's landing pages and the style sentinel", async () => {
    for (const path of ["/", "/index.html", "/home.html"]) {
      await inspect.navigate("main", service.origin + path);
      await sleep(300);
      assert.equal(await address("main"), "irta://localhost/client/app.html#chat", path);
    }
    await inspect.navigate("main", "http://style.irta.invalid/a.css");
    await sleep(300);
    assert.equal(await address("main"), "irta://localhost/client/app.html#chat");
  });

  await t.test("a page of another origin in the chat window gets no bridge and invokes nothing", async () => {
    const before = await inspect.started();
    await inspect.navigate("main", `${service.origin}/other.html`);
    await shows("main", `${service.origin}/other.html`);
    assert.equal(await inspect.eval("main", "return typeof irtaBridge"), "undefined");
    assert.equal(await inspect.eval("main", "return typeof irtaAppearance15"), "undefined");
    const r = await inspect.eval("main", `
      try {
        await window.webkit.messageHandlers.irta.postMessage(JSON.stringify({ kind: "invoke", token: "", name: "pet_action", args: { action: "open" } }));
        return "answered";
      } catch (e) { return "refused " + e.message; }`);
    assert.equal(r, "refused Недоступно");
    assert.equal(await inspect.started(), before);
  });

  await t.test("close requests hide mascot, quick and main after their page scripts", async () => {
    await inspect.eval("quick", `window.__seen = []; window.stopRecording15 = () => __seen.push("stop");
      window.endDesktop16 = () => __seen.push("end"); return 1`);
    await inspect.eval("mascot", "window.__seen = []; window.pausePet = (v) => __seen.push('pause ' + v); return 1");
    for (const label of ["main", "quick"]) await inspect.ask({ op: "show", label });
    await until(async () => (await inspect.windows()).every((w) => w.visible), { what: "all shown" });
    for (const label of ["main", "quick", "mascot"]) await inspect.close(label);
    await until(async () => (await inspect.eval("quick", "return __seen.join(',')")) === "end,stop", { what: "quick hooks" });
    // the page itself pauses again once it sees it is hidden
    assert.match(await inspect.eval("mascot", "return __seen.join(',')"), /^pause true(,pause true)*$/);
    const byLabel = Object.fromEntries((await inspect.windows()).map((w) => [w.label, w]));
    assert.deepEqual(Object.keys(byLabel).sort(), ["main", "mascot", "quick"]);
    assert.equal(byLabel.mascot.visible, false);
    assert.equal(byLabel.main.visible, false);
    assert.equal(byLabel.quick.visible, false);
  });

  await t.test("a second launch hands over to the running instance and exits", async () => {
    const second = await new Promise((resolve) => {
      execFile(executable, ["/tmp/some-file.txt"], { env: { ...desktop.env }, timeout: 20000 },
        (err, stdout, stderr) => resolve({ code: err ? err.code : 0, stderr }));
    });
    assert.equal(second.code, 0, second.stderr);
    assert.deepEqual((await inspect.windows()).map((w) => w.label).sort(), ["main", "mascot", "quick"]);
  });
});

test("without a display the process stops with the start-up failure text", async () => {
  const r = await new Promise((resolve) => {
    execFile(executable, [], { env: { PATH: process.env.PATH, DISPLAY: ":65000", HOME: "/tmp" }, timeout: 20000 },
      (err, stdout, stderr) => resolve({ code: err ? err.code : 0, stderr }));
  });
  assert.equal(r.code, 1);
  assert.match(r.stderr, /^Не удалось открыть Ирту/);
});
