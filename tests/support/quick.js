// The quick panel page in Chromium against the service double. The fake invoke bridge hands every
// `relay` to node, which plays the chat window's part: it runs the host's request handler, whose
// requests go to the double with the signed-in account's cookie, and sends its reply back as
// "irta-reply". Replies can be held and delivered later, in any order, or never.
const https = require("node:https");
const fs = require("node:fs");
const { open } = require("./browser");
const { runHandler, storage } = require("./request_handler");

// `text` is the body as it goes (a string), or a value posted as its JSON.
function post(cloud, action, text, cookie) {
  return new Promise((resolve, reject) => {
    const body = Buffer.from(typeof text === "string" ? text : JSON.stringify(text ?? {}));
    const req = https.request(`${cloud.origin}/api/${action}`, {
      method: "POST", ca: fs.readFileSync(cloud.certFile),
      headers: { "Content-Type": "application/json", "Content-Length": body.length, Cookie: cookie },
    }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, type: String(res.headers["content-type"] || ""), text: Buffer.concat(chunks).toString("utf8") }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

// A session cookie of the double for an account, as the chat window would hold it after signing in.
function signIn(cloud, name) {
  return new Promise((resolve, reject) => {
    https.get(`${cloud.origin}${cloud.signIn(name)}`, { ca: fs.readFileSync(cloud.certFile) }, (res) => {
      res.resume();
      resolve((res.headers["set-cookie"] || []).map((c) => c.split(";")[0]).join("; "));
    }).on("error", reject);
  });
}

// The chat window's part, played by the host's own request handler on the service chat page: its
// storage is the quick panel's (one origin), its `fetch` goes to the double with the cookie.
async function handle(cloud, cookie, request, handedOver, page) {
  const local = storage(await page.evaluate(() => ({ ...localStorage })));
  const reply = await runHandler({
    location: new URL(`${cloud.origin}/app.html`),
    localStorage: local,
    async fetch(address, { body }) {
      const res = await post(cloud, address.replace(/^\/api\//, ""), body, cookie);
      return new Response(res.text, { status: res.status, headers: { "Content-Type": res.type } });
    },
    connect18() {},
    openMiniThread() { handedOver.push(request.data); },
  }, cloud.origin, request);
  if (local.writes.length) {
    await page.evaluate((writes) => { for (const [k, v] of writes) localStorage.setItem(k, v); }, local.writes);
  }
  return reply;
}

// Opens quick.html of a `browserSuite({ cloud: true })`, signed in as `account`. `answers` are the fake bridge's answers for the other
// commands. Returns the page with helpers: `calls(name)`, `relays(action)`, `hold(action)` (the next
// reply of that action waits for `release`), `as(name)` (switch the signed-in account),
// `relayFails(text)` (the relay command itself rejects), `handedOver` (expand requests).
// `storage` is written into the page's storage before its first start (the chat window's records).
async function openQuick({ browser, server, cloud }, { account = "alice", answers = {}, viewport, clock = false, permissions, storage } = {}) {
  const { context, page } = await openWith(browser, server, answers, viewport, permissions, clock);
  if (storage) {
    await context.addInitScript((items) => {
      if (location.pathname !== "/quick.html" || sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, storage);
  }
  const q = { context, page, cookie: await signIn(cloud, account), handedOver: [], held: [], holding: new Map(), relayError: null, requests: [] };
  await page.exposeFunction("__relay", async (request) => {
    q.requests.push(request);
    if (q.relayError) return { error: q.relayError };
    const hold = q.holding.get(request.action);
    const reply = await handle(cloud, q.cookie, request, q.handedOver, page);
    if (hold && hold.count > 0) {
      hold.count--;
      q.held.push({ action: request.action, reply });
    } else {
      await page.evaluate((r) => window.__irtaDeliver("irta-reply", r), reply).catch(() => {});
    }
    return { ok: true };
  });
  Object.assign(q, {
    hold(action, count = 1) { q.holding.set(action, { count }); },
    async release(index = 0) {
      const [h] = q.held.splice(index, 1);
      await page.evaluate((r) => window.__irtaDeliver("irta-reply", r), h.reply);
      return h;
    },
    async as(name) { q.cookie = await signIn(cloud, name); },
    relayFails(text) { q.relayError = text; },
    calls: (name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name),
    moods: () => page.evaluate(() => window.__calls.filter((c) => c.name === "widget_action").map((c) => c.args.action)),
    relays: (action) => q.requests.filter((r) => !action || r.action === action),
    answer: () => page.locator("#answer").innerText(),
    status: () => page.locator("#state").innerText(),
    // Types a question into the field and presses Enter, as the user does.
    async ask(text) {
      await page.fill("#ask", text);
      await page.press("#ask", "Enter");
    },
    idle: () => page.waitForFunction(() => !busy),
  });
  await page.goto(`${server.origin}/quick.html`);
  await page.waitForFunction(() => typeof window.api === "function" && document.body.classList.contains("native"));
  return q;
}

async function openWith(browser, server, answers, viewport, permissions, clock) {
  const { context, page } = await open(browser, "about:blank", { answers, viewport: viewport || { width: 438, height: 410 } });
  if (permissions) await context.grantPermissions(permissions, { origin: server.origin });
  if (clock) await page.clock.install();
  // `relay` goes to node; everything else answers from the table.
  await context.addInitScript(() => {
    const fake = window.irtaBridge;
    window.irtaBridge = Object.freeze({
      ...fake,
      invoke(name, args = {}) {
        if (name !== "relay") return fake.invoke(name, args);
        window.__calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
        return window.__relay(args.request).then((a) => (a.error ? Promise.reject(a.error) : null));
      },
    });
  });
  return { context, page };
}

module.exports = { openQuick, post, signIn };
