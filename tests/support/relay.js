// The quick panel in Chromium against the service double: a fake invoke bridge whose `relay` does
// what the chat window's request handler does. Storage actions (`personal`, `skill`, `expand`) run in
// the page's own storage, which the real chat window shares; service actions go to the double with
// a signed-in account's cookie and come back as "irta-reply".
const https = require("node:https");
const fs = require("node:fs");
const { open } = require("./browser");

function request(cloud, method, path, { cookie, body } = {}) {
  const ca = fs.readFileSync(cloud.certFile);
  return new Promise((resolve, reject) => {
    const req = https.request(cloud.origin + path, {
      method, ca, headers: { ...(cookie ? { Cookie: cookie } : {}), ...(body ? { "Content-Type": "application/json" } : {}) },
    }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, text: Buffer.concat(chunks).toString("utf8") }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

async function signIn(cloud, name) {
  const res = await request(cloud, "GET", cloud.signIn(name));
  return (res.headers["set-cookie"] || []).map((c) => c.split(";")[0]).join("; ");
}

// The chat window's answer to one service action, as the request handler builds it.
async function serviceReply(cloud, cookie, { id, action, data }) {
  try {
    const res = await request(cloud, "POST", "/api/" + action, { cookie, body: JSON.stringify(data ?? {}) });
    if (!String(res.headers["content-type"] || "").includes("json")) return { id, error: "Открой основной чат через меню Ирты и войди в аккаунт" };
    const json = JSON.parse(res.text);
    if (res.status < 200 || res.status > 299) return { id, error: json.error || "Ошибка сервера" };
    if (action !== "state") return { id, value: json };
    return { id, value: {
      visionReady: json.visionReady, code: json.code,
      profile: { enabled: json.profile?.enabled }, identity: { nickname: json.identity?.nickname },
    } };
  } catch (e) {
    return { id, error: e.message };
  }
}

function bridgeScript(answers) {
  return `(() => {
    window.__calls = [];
    window.__replies = [];  // actions whose reply has been delivered, in order
    window.__answers = ${JSON.stringify(answers)};
    const listeners = new Map();
    const deliver = (event, payload) => { for (const fn of listeners.get(event) || []) fn(payload); };
    const local = ({ id, action, data }) => {
      const code = data && data.code;
      if (!code) return { id, error: "Проверь аккаунт" };
      if (action === "skill") {
        localStorage.setItem("quickSkill:" + code, JSON.stringify(data.skill));
        return { id };
      }
      if (action === "expand") {
        if (Array.isArray(data.rows) && data.rows.length) localStorage.setItem("irta:handoff:" + code + ":" + data.id, JSON.stringify(data.rows));
        localStorage.setItem("irta:expand:" + code, JSON.stringify({ id: data.id, draft: data.draft, time: Date.now() }));
        return { id };
      }
      let db = {};
      try { db = JSON.parse(localStorage.getItem("irta1:" + code) || "{}") || {}; } catch {}
      const value = {};
      if ("created" in db) value.created = db.created;
      if ("chats" in db) value.chats = Array.isArray(db.chats) ? db.chats.slice(0, 8) : db.chats;
      if ("syncOn" in db) value.syncOn = db.syncOn;
      return { id, value };
    };
    window.irtaBridge = Object.freeze({
      invoke(name, args = {}) {
        window.__calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
        if (name === "relay") {
          const r = args.request;
          const reply = ["skill", "expand", "personal"].includes(r.action) ? Promise.resolve(local(r)) : window.__relay(r);
          reply.then((payload) => {
            window.__replies.push(r.action);
            deliver("irta-reply", payload);
          });
          return Promise.resolve(null);
        }
        const a = window.__answers[name];
        if (a && typeof a === "object" && "error" in a) return Promise.reject(a.error);
        return Promise.resolve(a === undefined ? null : a);
      },
      emit() { return Promise.resolve(null); },
      listen(event, fn) {
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event).add(fn);
        return Promise.resolve(() => listeners.get(event).delete(fn));
      },
    });
  })();`;
}

// Opens the quick panel page signed in as `account` at the double. `storage` is written into the
// page's storage before any script runs (the chat window's records, settings).
async function openQuick(browser, server, cloud, { account = "alice", storage = {}, answers = {} } = {}) {
  const cookie = await signIn(cloud, account);
  const context = await browser.newContext({ viewport: { width: 460, height: 560 } });
  await context.exposeBinding("__relay", (_source, req) => serviceReply(cloud, cookie, req));
  await context.addInitScript(bridgeScript(answers));
  await context.addInitScript(`(() => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    for (const [k, v] of Object.entries(${JSON.stringify(storage)})) localStorage.setItem(k, v);
  })();`);
  const page = await context.newPage();
  await page.goto(server.origin + "/quick.html");
  await page.waitForFunction(() => typeof setupTools === "function" && document.getElementById("miniBar"));
  return { context, page, code: cloud.account(account).code };
}

// Size signals and moods the page sent, in order.
const signals = (page) => page.evaluate(() => window.__calls.filter((c) => c.name === "widget_action").map((c) => c.args.action));

module.exports = { openQuick, signals, open };
