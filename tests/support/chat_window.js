// The chat window's page (client/app.html, the whole shell) in Chromium. Local mode by default;
// with `account` the fake bridge's cloud_api goes to the service double as the host's would (the signed-in
// account's cookie, the reply's text back), and `hold(action)` keeps the next reply of an action
// until `release()`. `storage` seeds the origin's storage once, before the first load; `timezoneId`
// sets the page's zone.
const https = require("node:https");
const fs = require("node:fs");
const { bridgeScript } = require("./browser");
const { post, signIn } = require("./quick");

// A streamed `cloud_api` as the host runs it: each read's complete lines handed to the page's
// irtaStream68, the command's answer at the end (what was left without a newline); `stop` ends it.
function streamTo(c, cloud, id, body) {
  return new Promise((resolve, reject) => {
    const req = https.request(`${cloud.origin}/api/chat`, { method: "POST", ca: fs.readFileSync(cloud.certFile),
      headers: { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body), Cookie: c.cookie } }, (res) => {
      let carry = Buffer.alloc(0);
      let chain = Promise.resolve();
      res.on("data", (chunk) => {
        carry = Buffer.concat([carry, chunk]);
        const at = carry.lastIndexOf(10);
        if (at < 0) return;
        const lines = carry.subarray(0, at).toString("utf8").split("\n");
        carry = carry.subarray(at + 1);
        chain = chain.then(() => c.page.evaluate(([id, lines]) => window.irtaStream68?.(id, lines), [id, lines]).catch(() => {}));
      });
      res.on("end", () => chain.then(() => resolve(carry.toString("utf8"))));
      res.on("error", () => resolve(""));
    });
    c.streams.set(id, req);
    req.on("error", (e) => (req.destroyed ? resolve("") : reject(e)));
    req.on("close", () => c.streams.delete(id));
    req.end(body);
  });
}

async function openClient(suite, { storage = {}, account = null, viewport, colorScheme = "light", clock = false,
  platform = "linux", init = null, hash = "", timezoneId } = {}) {
  const context = await suite.browser.newContext({ viewport: viewport || { width: 1120, height: 780 }, colorScheme, timezoneId });
  await context.addInitScript(bridgeScript());
  const page = await context.newPage();
  // A paused clock (at `clock` ms when a number): the page's timers move only when the test runs the clock on.
  if (clock) {
    const time = typeof clock === "number" ? clock : 1e12;
    await page.clock.install({ time });
    await page.clock.pauseAt(time + 1000);
  }
  const c = { context, page, held: new Map(), errors: [], streams: new Map() };
  page.on("pageerror", (e) => c.errors.push(e.message));
  if (account) {
    c.cookie = await signIn(suite.cloud, account);
    await page.exposeFunction("__cloud", async (action, body) => {
      const res = await post(suite.cloud, action, body, c.cookie);
      const hold = c.held.get(action);
      if (hold) {
        c.held.delete(action);
        await hold.promise;
      }
      return res.text;
    });
    await page.exposeFunction("__cloudStream", async (id, body) => {
      const hold = c.held.get("chat");
      if (hold) {
        c.held.delete("chat");
        await hold.promise;
      }
      return streamTo(c, suite.cloud, id, body);
    });
    await page.exposeFunction("__cloudStop", (id) => { c.streams.get(id)?.destroy(); return null; });
  }
  await context.addInitScript(([platform, storage, cloud]) => {
    if (platform) window.irtaPlatform = platform;
    if (cloud) {
      window.irtaStreams68 = true;  // streams as a host with streamed commands would
      const fake = window.irtaBridge;
      window.irtaBridge = Object.freeze({ ...fake, invoke(name, args = {}) {
        if (name !== "cloud_api") return fake.invoke(name, args);
        window.__calls.push({ name, args });
        if (typeof args.stop === "string") return window.__cloudStop(args.stop);
        if (typeof args.stream === "string") return window.__cloudStream(args.stream, args.body);
        return window.__cloud(args.action, args.body);
      } });
    }
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    if (cloud) localStorage.setItem("cloud18", "on");
    for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, typeof v === "string" ? v : JSON.stringify(v));
  }, [platform, storage, !!account]);
  if (init) await context.addInitScript(init);
  Object.assign(c, {
    hold(action) {
      let release;
      const promise = new Promise((r) => { release = r; });
      c.held.set(action, { promise });
      c.release = release;
    },
    stored: (key) => page.evaluate((k) => localStorage.getItem(k), key),
    toasts: () => page.locator(".toast15").allTextContents(),
    // Rows out of view are not laid out, so their text is read as text, not as rendered.
    titles: () => page.locator(".chatItem15:not([hidden])").allTextContents(),
    async ready() {
      await page.waitForSelector("#app:not([hidden]) #chat15", { state: "attached" });
    },
  });
  await page.goto(`${suite.server.origin}/client/app.html${hash}`);
  return c;
}

// A conversation of `count` rows as the client stores it; the first row carries the id.
function chatOf(id, count, question = (i) => `Вопрос ${i}`, answer = (i) => `Ответ ${i}`) {
  const rows = Array.from({ length: count }, (_, i) => [question(i), answer(i), "Ирта", [], null, null]);
  if (rows.length) rows[0][6] = id;
  return rows;
}

module.exports = { openClient, chatOf };
