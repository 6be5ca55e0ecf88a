// The chat window's page (client/app.html, the whole shell) in Chromium. Local mode by default;
// with `account` the fake bridge's cloud_api goes to the service double as the host's would (the signed-in
// account's cookie, the reply's text back), and `hold(action)` keeps the next reply of an action
// until `release()`. `storage` seeds the origin's storage once, before the first load.
const { bridgeScript } = require("./browser");
const { post, signIn } = require("./quick");

async function openClient(suite, { storage = {}, account = null, viewport, colorScheme = "light", clock = false,
  platform = "linux", init = null, hash = "" } = {}) {
  const context = await suite.browser.newContext({ viewport: viewport || { width: 1120, height: 780 }, colorScheme });
  await context.addInitScript(bridgeScript());
  const page = await context.newPage();
  // A paused clock: the page's timers move only when the test runs the clock on.
  if (clock) {
    await page.clock.install({ time: 1e12 });
    await page.clock.pauseAt(1e12 + 1000);
  }
  const c = { context, page, held: new Map(), errors: [] };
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
  }
  await context.addInitScript(([platform, storage, cloud]) => {
    if (platform) window.irtaPlatform = platform;
    if (cloud) {
      const fake = window.irtaBridge;
      window.irtaBridge = Object.freeze({ ...fake, invoke(name, args = {}) {
        if (name !== "cloud_api") return fake.invoke(name, args);
        window.__calls.push({ name, args });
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
