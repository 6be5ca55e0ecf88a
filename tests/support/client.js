// The chat client's data modules in Chromium (tests/dom/fixtures/client.html served as
// /client/app.html), with a fake invoke bridge whose cloud_api is the service double: node posts
// each call with the signed-in account's cookie, as the host's curl would with the window's.
const fs = require("node:fs");
const path = require("node:path");
const { post, signIn } = require("./quick");

const fixture = fs.readFileSync(path.join(__dirname, "../dom/fixtures/client.html"));
const routes = { "/client/app.html": { body: fixture } };

// A bridge that records every call; cloud_api goes to node, other commands answer from
// `window.__answers` (a value, or { error } for a rejection) or from `window.__host[name]`.
const bridge = `(() => {
  window.__calls = [];
  window.__answers = {};
  window.__host = {};
  window.irtaPlatform = "linux";
  window.irtaBridge = Object.freeze({
    invoke(name, args = {}) {
      window.__calls.push({ name, args: name === "save_parcel" ? { name: args.name } : JSON.parse(JSON.stringify(args)) });
      if (name === "cloud_api") return window.__cloud(args.action, args.body).then((r) => (r.error !== undefined ? Promise.reject(r.error) : r.text));
      if (window.__host[name]) return window.__host[name](args);
      const a = window.__answers[name];
      if (a && typeof a === "object" && "error" in a) return Promise.reject(a.error);
      return Promise.resolve(a === undefined ? null : a);
    },
    emit() { return Promise.resolve(null); },
    listen() { return Promise.resolve(() => {}); },
  });
})();`;

// Opens the client page for an account of the double (`name`), signed in unless `local`.
// `clock` installs Playwright's clock first; `onCall(action, data)` sees every cloud call and
// may answer it with { error } or { text } instead of the double.
async function openClient(suite, { name = "alice", local = false, manual = false, clock = false, onCall } = {}) {
  const context = await suite.browser.newContext({ viewport: { width: 900, height: 700 } });
  if (clock) await context.clock.install();
  let cookie = await signIn(suite.cloud, name);
  await context.exposeFunction("__cloud", async (action, body) => {
    const data = JSON.parse(body);
    const own = onCall?.(action, data);
    if (own) return own;
    try {
      return { text: (await post(suite.cloud, action, JSON.stringify(data), cookie)).text };
    } catch {
      return { error: "Нет связи" };
    }
  });
  await context.exposeFunction("__signIn", async (other) => { cookie = await signIn(suite.cloud, other); });
  await context.addInitScript(bridge);
  if (!local) await context.addInitScript(() => localStorage.setItem("cloud18", "on"));
  await context.addInitScript(() => sessionStorage.setItem("loads", String(Number(sessionStorage.getItem("loads") || 0) + 1)));
  const page = await context.newPage();
  await page.goto(`${suite.server.origin}/client/app.html${manual ? "?manual" : ""}`);
  if (!manual) await page.waitForFunction(() => window.account || window.__bootError);
  return { context, page };
}

module.exports = { routes, openClient };
