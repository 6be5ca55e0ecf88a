// The cloud service as far as the pages need it: one HTTPS server on loopback, one per test file.
//
//   const service = require("../service/double");
//   const cloud = await service.start();            // free port, throwaway certificate
//   const irta = await startIrta(desktop, { env: cloud.env });   // origin and trust for the host
//   await irta.inspect.navigate("main", cloud.origin + cloud.signIn("alice"));  // real cookies
//   cloud.knob("state", { status: 500, error: "Сбой" });   // the next `state` answers so
//   cloud.requests                                     // every request: path, headers, body bytes
//   await cloud.stop();
//
// Accounts are made on first use (`cloud.account(name)`) and hold what the actions keep;
// `cloud.account(name).device = true` makes a device account (its `state` says `device`).
// Stored files expire after `cloud.fileMs` (an hour); `memory` `fileList` lists the live ones;
// guard passes after `cloud.passMs` (12 hours) and the shelf after `cloud.shelfMs` (a day), by
// `cloud.now()`, which `cloud.skew` (ms) moves on;
// `cloud.storeFile(name, fileName, bytes)` puts one there as the computer's shared folder would.
// Knobs (one request each, matched by action, "*" for any): { status, error } for an error
// answer, { html: true } for an HTML sign-in page, { delay: ms }, { drop: true } for a
// connection closed without an answer, { dropAfter: true } to apply the request and then close
// the connection without an answer, { holdAfter: ms } to apply it and answer that much later,
// { account: name } to serve the request as another account, { reply: object } to answer with
// that object, { raw, type } to answer with those bytes.
// `cloud.screenPlan(name, steps)` scripts the screen steps `chat` answers for an account.
// `chat` with `stream: true` answers JSON lines, {part} pieces then {result}; the knob
// { stream: { pieces, size, pace, cut, stall, result, lines } } shapes it: the pieces (or the
// answer cut every `size` characters), `pace` ms between them, the connection closed after `cut`
// pieces or held open without more after `stall`, `result` merged into the final line, `lines`
// (strings or Buffers) sent as they are. `cloud.streams` records each one: { times (each piece's
// send time), closed (the client went away early), done }.
// Add a handler to `actions` for a new action; its
// function gets (account, body, request) and returns the answer object or throws `refuse(…)`.
const https = require("node:https");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");

const SESSION = "irta_session";

// A self-signed certificate for 127.0.0.1, made fresh in a temporary folder.
function certificate() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "irta-service-"));
  const key = path.join(dir, "key.pem");
  const cert = path.join(dir, "cert.pem");
  execFileSync("openssl", ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
    "-keyout", key, "-out", cert], { stdio: "ignore" });
  return { dir, key: fs.readFileSync(key), cert: fs.readFileSync(cert), certFile: cert };
}

// RFC 6238 code of a base32 secret at a time (ms), 30 s steps, six digits.
function totp(secret, time = Date.now()) {
  const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  let bits = "";
  for (const ch of secret.replace(/=+$/, "").toUpperCase()) bits += alphabet.indexOf(ch).toString(2).padStart(5, "0");
  const key = Buffer.from(bits.match(/.{8}/g).map((b) => parseInt(b, 2)));
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(time / 30000)));
  const mac = crypto.createHmac("sha1", key).update(counter).digest();
  const at = mac[mac.length - 1] & 15;
  return String((mac.readUInt32BE(at) & 0x7fffffff) % 1e6).padStart(6, "0");
}

class Refusal extends Error {
  constructor(status, body) {
    super(body.error || "refused");
    this.status = status;
    this.body = body;
  }
}
const refuse = (status, error, extra = {}) => new Refusal(status, { error, ...extra });

function base32(bytes) {
  const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  const bits = [...bytes].map((b) => b.toString(2).padStart(8, "0")).join("");
  return bits.match(/.{1,5}/g).map((b) => alphabet[parseInt(b.padEnd(5, "0"), 2)]).join("");
}

function newAccount(name) {
  return {
    name, code: "acc-" + name, nickname: name[0].toUpperCase() + name.slice(1), visionReady: true,
    profile: { enabled: false, memory: "", tasks: [], time: "09:00" },
    secret: base32(crypto.randomBytes(10)),
    guard: false, passes: new Map(),  // pass → { id, label, until68 }
    memory: [], rev: 0, data: null, jobs: [], activity: [], devices: [], files: new Map(), shelf: null,
    skill: null, avatar: null, screenPlan: [], reports: [], device: false,
    telegram: { offered: true, linked: false, botLink: "https://t.me/irta_double_bot?start=link-" + name, inbox: [], sent: [], tokens: new Map() },
  };
}

const slots = Array.from({ length: 30 }, (_, i) => `slot-${String(i).padStart(2, "0")}`);

function stateOf(a) {
  return {
    code: a.code, visionReady: a.visionReady, profile: a.profile,
    identity: { nickname: a.nickname, email: `${a.name}@example.test` },
    counters: { chats: a.memory.length, answers: 0 }, skill: a.skill, avatar: a.avatar,
    plan: "double",  // a field the quick panel must never see through `state`
    ...(a.device ? { device: true } : {}),
  };
}

const id = () => crypto.randomUUID();

// A pass that is still valid, as its session; an expired one is forgotten.
function livePass(a, pass, service) {
  const s = typeof pass === "string" ? a.passes.get(pass) : undefined;
  if (!s) return null;
  if (s.until68 <= service.now()) {
    a.passes.delete(pass);
    return null;
  }
  return s;
}

// A device's proof: the first one an account sees for a device id is the one it keeps.
function checkProof(a, b) {
  if (!b.device) return;
  a.proofs ??= new Map();
  if (!a.proofs.has(b.device)) a.proofs.set(b.device, b.proof);
  else if (a.proofs.get(b.device) !== b.proof) throw refuse(403, "Неверное подтверждение устройства");
}

// Jobs of the memory queue and of `activity`: open until finished by the clock or the test.
function jobView(job, jobMs) {
  if (job.state === "running" && Date.now() - job.started >= jobMs) {
    // a job may be told how it ends: `outcome` "interrupted" or "failed"
    job.state = job.outcome || "done";
    if (job.outcome) return job;
    job.answer = job.answer ?? `Готово: ${job.text}`;
  }
  return job;
}

const SYNC_KINDS = ["projects", "chats", "skills", "drafts"];
const syncKey = (kind, item) => (kind === "chats" ? item[0][6] : item.id);
function applyChanges(data, changes) {
  const out = {};
  const drop = new Set(Array.isArray(changes.drop) ? changes.drop : []);
  for (const kind of SYNC_KINDS) {
    const put = Array.isArray(changes.put?.[kind]) ? changes.put[kind] : [];
    const putKeys = new Set(put.map((x) => syncKey(kind, x)));
    const old = Array.isArray(data?.[kind]) ? data[kind] : [];
    out[kind] = [...put, ...old.filter((x) => !drop.has(syncKey(kind, x)) && !putKeys.has(syncKey(kind, x)))];
  }
  return out;
}

const actions = {
  state: (a) => stateOf(a),
  models: () => ({ slots }),
  chat(a, b) {
    // A screen step answers from the account's scripted plan: an object is sent as its JSON text,
    // a string as it is (for malformed answers); an empty plan stops.
    if (b.screenStep === true) {
      const next = a.screenPlan.length ? a.screenPlan.shift() : { action: "stop", reason: "План закончился" };
      return { answer: typeof next === "string" ? next : JSON.stringify(next) };
    }
    // The writing desk sends its request as JSON text: the answer names what it got.
    if (typeof b.writing === "string") {
      let request;
      try {
        request = JSON.parse(b.text);
      } catch {
        throw refuse(400, "Запрос редактора не в формате JSON");
      }
      if (!request || typeof request !== "object") throw refuse(400, "Запрос редактора не в формате JSON");
      return { answer: `Правка (${b.writing}, ${request.mode ?? "нет"}): ${request.text ?? ""}`, got: { desk: b.writing, mode: request.mode, fields: Object.keys(request).sort() } };
    }
    const history = Array.isArray(b.history) ? b.history.length : 0;
    const image = b.image ? "с изображением" : "без изображения";
    const model = b.model ?? "нет";
    // A photo or files' text from the files module: what came, echoed so the page test sees it.
    const attached = typeof b.image === "string" ? /^data:([^;,]+);base64,(.*)$/s.exec(b.image) : null;
    const echo = b.visionConsent !== undefined || b.private68 !== undefined
      ? `; согласие ${b.visionConsent === true}, приватно ${b.private68 === true}, снимок ${attached ? attached[1] : "нет"} ${attached ? Buffer.from(attached[2], "base64").length : 0} Б, текст ${String(b.text ?? "").length} зн.`
      : "";
    return {
      answer: `Ответ модели ${model} (${b.gatewayId ?? "без слота"}), режим ${b.mode ?? "нет"}, история ${history}, ${image}: ${b.text ?? ""}${echo}`,
      got: { model: b.model, gatewayId: b.gatewayId, mode: b.mode, history, image: !!b.image },
    };
  },
  // The shared copy and its revision. A pull carries `data` only when the asked revision differs
  // (always without one) and says the service takes change pushes unless `service.syncChanges`
  // is false; a change push puts its items first and drops its keys, leaving the copy a full
  // push of the same view would.
  sync(a, b, service = {}) {
    if (b.action === "pull") {
      const reply = { rev: a.rev, ...(service.syncChanges === false ? {} : { changes: true }) };
      if (b.rev !== a.rev) reply.data = a.data;
      return reply;
    }
    if (b.action !== "push") throw refuse(400, "Неизвестное действие");
    if (b.rev !== a.rev) throw refuse(409, "Данные изменились на другом устройстве", { conflict: true, rev: a.rev, data: a.data });
    a.data = b.changes ? applyChanges(a.data, b.changes) : b.data ?? null;
    a.rev += 1;
    return { rev: a.rev };
  },
  memory(a, b, service) {
    const items = () => ({ items: a.memory });
    const find = () => a.memory.find((m) => m.id === b.id) || (() => { throw refuse(404, "Запись не найдена"); })();
    switch (b.action) {
      case "list": return items();
      case "add":
        if (typeof b.text !== "string" || !b.text.trim()) throw refuse(400, "Пустая запись");
        if (a.memory.filter((m) => m.kind !== "auto").length >= 50) throw refuse(400, "Можно сохранить до 50 записей вручную");
        a.memory.unshift({ id: id(), created: Date.now(), text: b.text, kind: "manual" });
        return items();
      case "edit": case "update": find().text = String(b.text ?? ""); return items();
      case "remove": a.memory = a.memory.filter((m) => m.id !== b.id); return items();
      case "clear": a.memory = []; a.profile = { ...a.profile, memory: "", enabled: false, auto: false }; return items();
      case "lookup": {
        const q = String(b.query ?? b.text ?? "");
        const source = b.site ? `Поиск · ${b.site}` : "Поиск Ирты";
        if (service.lookupRows === 0 || !q) return { source, rows: [] };
        return { source, rows: [1, 2, 3].slice(0, service.lookupRows).map((n) => ({
          title: `${q} — источник ${n}`, url: `https://example.test/${n}?q=${encodeURIComponent(q)}`, snippet: `Сведения ${n} о «${q}».` })) };
      }
      case "queue": {
        const job = { id: id(), goal: b.text, text: b.text, file59: !!b.file59, owner59: b.owner59, state: "running", started: Date.now() };
        a.jobs.push(job);
        return { id: job.id };
      }
      case "jobs": return { jobs: a.jobs.map((j) => jobView(j, service.jobMs)) };
      case "next": return { jobs: a.jobs.filter((j) => j.state === "running" && !j.token) };
      case "claim": { const j = a.jobs.find((x) => x.id === b.id); if (!j) throw refuse(404, "Нет задачи"); j.token = id(); return { token: j.token }; }
      case "finish": {
        const j = a.jobs.find((x) => x.id === b.id && x.token === b.token);
        if (!j) throw refuse(404, "Нет задачи");
        Object.assign(j, { state: "done", answer: b.text, fileId: b.fileId });
        return { ok: true };
      }
      case "fileStart": {
        const f = { id: id(), name: b.name, size: b.size, hash: b.hash, pieces: [], expires: Date.now() + service.fileMs };
        a.files.set(f.id, f);
        return { id: f.id };
      }
      case "fileList": return { files: [...a.files.values()].filter((f) => f.expires > Date.now()).map(({ id, name, size, expires }) => ({ id, name, size, expires })) };
      case "filePut": { const f = a.files.get(b.id); if (!f) throw refuse(404, "Нет файла"); f.pieces[b.idx] = b.data; return { ok: true }; }
      case "fileGet": { const f = a.files.get(b.id); if (!f) throw refuse(404, "Нет файла"); return { data: f.pieces[b.idx] ?? "", name: f.name, size: f.size, hash: f.hash, count: f.pieces.length }; }
      case "fileDelete": a.files.delete(b.id); return { ok: true };
      case "bugReport":
        a.reports.push({ category: b.category, version: b.version, platform: b.platform, date: b.date });
        return { ok: true };
      case "handoffSave":
        if (typeof b.text !== "string" || !["draft", "look"].includes(b.kind)) throw refuse(400, "Нечего сохранить");
        a.shelf = { text: b.text, kind: b.kind, stamp: service.now() };
        return { ok: true };
      case "handoffLoad":
        if (a.shelf && service.now() - a.shelf.stamp >= service.shelfMs) a.shelf = null;
        return a.shelf || {};
      case "handoffClear": if (a.shelf && a.shelf.stamp === b.stamp) a.shelf = null; return { ok: true };
      case "guardStatus": {
        const mine = livePass(a, b.pass68, service);
        const sessions = mine ? [...a.passes.keys()].map((p) => livePass(a, p, service)).filter(Boolean) : [];
        return { enabled: a.guard, unlocked: !!mine, sessions, current: mine ? mine.id : null };
      }
      case "guardSetup": return { key: a.secret };
      case "guardVerify": {
        const now = service.now();
        if (![now - 30000, now, now + 30000].some((t) => totp(a.secret, t) === String(b.otp))) throw refuse(400, "Неверный код");
        const pass = id();
        a.passes.set(pass, { id: id(), label: String(b.label ?? "").slice(0, 80), until68: now + service.passMs });
        a.guard = true;
        return { pass };
      }
      case "guardRevoke":
        for (const [p, s] of a.passes) if (s.id === b.id) a.passes.delete(p);
        return { ok: true };
      default: throw refuse(400, "Неизвестное действие");
    }
  },
  activity(a, b, service) {
    switch (b.action) {
      case "list": return { items: [...a.activity.map((j) => jobView(j, service.jobMs)), ...a.devices] };
      case "start": {
        // the same id is the same job: a retry after a lost answer pays once
        const same = b.id && a.activity.find((j) => j.id === b.id);
        if (same) return { ok: true, id: same.id };
        if (typeof b.text !== "string" || !b.text.trim()) throw refuse(400, "Пустой текст");
        checkProof(a, b);
        const job = { kind: "task", id: b.id || id(), title: String(b.text ?? "").slice(0, 60), text: b.text, state: "running", started: Date.now(),
          local: b.local || "", model: b.model, mode: b.mode };
        if (b.local === "summary") job.answer = b.text.split(/(?<=[.!?])\s+/).slice(0, 4).join(" ");
        a.activity.push(job);
        return { ok: true, id: job.id };
      }
      case "remove": a.activity = a.activity.filter((j) => j.id !== b.id); a.devices = a.devices.filter((d) => d.id !== b.id); return { ok: true };
      case "device": {
        checkProof(a, b);
        let d = a.devices.find((x) => x.id === b.id);
        if (!d && !b.enrol) throw refuse(403, "Устройство отключено, зарегистрируй его снова");
        if (!d) a.devices.push(d = { kind: "device", id: b.id, state: "ready" });
        Object.assign(d, { name: b.name ?? d.name, updated: Date.now() });
        return { ok: true, device: d };
      }
      case "transfer": {
        const t = { kind: "transfer", id: id(), to: b.to, title: b.title, text: b.text, state: "ready" };
        a.activity.push(t);
        return { ok: true, id: t.id };
      }
      default: throw refuse(400, "Неизвестное действие");
    }
  },
  // Field by field against `previous`: a field the sender did not change keeps what another
  // save stored meanwhile.
  profile(a, b) {
    const next = b.profile && typeof b.profile === "object" ? b.profile : {};
    const previous = b.previous && typeof b.previous === "object" ? b.previous : null;
    for (const [k, v] of Object.entries(next)) {
      if (previous && JSON.stringify(previous[k]) === JSON.stringify(v)) continue;
      a.profile[k] = v;
    }
    return stateOf(a);
  },
  skill(a, b) { a.skill = b.skill ?? null; return stateOf(a); },
  avatar(a, b) { a.avatar = b.avatar ?? null; return stateOf(a); },
  // The Telegram secretary: `a.telegram` holds whether the service offers the bot, whether this
  // account linked it, the inbox and every reply sent. A preview's token is bound to its key and
  // text and sends once.
  catalog(a, b) {
    const t = a.telegram;
    switch (b.action) {
      case "list": return { services: [{ id: "telegram", name: "Telegram", offered: t.offered, connected: t.offered && t.linked }],
        ...(t.offered ? { botLink: t.botLink } : {}) };
      case "inbox": if (!t.linked) throw refuse(409, "Сначала подключи бота."); return { items: t.inbox };
      case "previewReply": {
        const m = t.inbox.find((x) => x && x.key === b.key);
        if (!m || !m.canReply) throw refuse(403, "Ответ в этот чат не разрешён");
        if (typeof b.text !== "string" || !b.text.trim() || b.text.length > 4096) throw refuse(400, "Неверный текст ответа");
        const token = id();
        t.tokens.set(token, { key: b.key, text: b.text });
        return { token, name: m.name, chat: m.chat ?? "личный чат" };
      }
      case "sendReply": {
        const bound = t.tokens.get(b.token);
        t.tokens.delete(b.token);
        if (!bound || bound.key !== b.key || bound.text !== b.text) throw refuse(409, "Подтверди ответ ещё раз");
        t.sent.push({ key: b.key, text: b.text });
        return { sent: true };
      }
      default: return { services: [{ id: "telegram", name: "Telegram", connected: false }], inbox: [], replies: [] };
    }
  },
  rehearse: (a, b) => ({ tools: [{ name: "search", title: "Поиск" }], service: b.service ?? null }),
};

const pages = {
  "/app.html": (origin) => `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>Ирта AI</title></head>
<body><div class="bar"><b>Ирта</b></div><main id="chat"></main>
<form id="ask"><input name="text"><button>Спросить</button></form>
<script>
  document.getElementById("ask").addEventListener("submit", async (e) => {
    e.preventDefault();
    const res = await fetch("/api/chat", { method: "POST", headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ text: e.target.text.value }) });
    const p = document.createElement("p");
    p.textContent = (await res.json()).answer || "—";
    document.getElementById("chat").appendChild(p);
  });
</script></body></html>`,
  "/other.html": () => "<!doctype html><meta charset=utf-8><title>Другое</title><p>Другая страница сервиса</p>",
  "/": () => "<!doctype html><meta charset=utf-8><title>Ирта</title><p>Главная сервиса</p>",
};
const signInPage = "<!doctype html><meta charset=utf-8><title>Вход</title><form><input name=login></form>";

async function start() {
  const { dir, key, cert, certFile } = certificate();
  const service = {
    requests: [], streams: [], accounts: new Map(), sessions: new Map(), knobs: [], jobMs: 200, lookupRows: 3, fileMs: 3600000, actions,
    passMs: 12 * 3600000, shelfMs: 24 * 3600000,
    skew: 0, now: () => Date.now() + service.skew,  // a test moves the guard's and the shelf's clock with `skew`
    syncChanges: true,  // false: a service that takes only whole pushes
    held: new Map(),  // page path: { promise, release } while its answer is held back
    pages: {},        // more pages a test or benchmark serves: path → () => html
  };
  const account = (name) => {
    if (!service.accounts.has(name)) service.accounts.set(name, newAccount(name));
    return service.accounts.get(name);
  };
  const cookiesOf = (req) => Object.fromEntries((req.headers.cookie || "").split(/;\s*/).filter(Boolean)
    .map((c) => [c.slice(0, c.indexOf("=")), c.slice(c.indexOf("=") + 1)]));
  const takeKnob = (action) => {
    const i = service.knobs.findIndex((k) => k.action === action || k.action === "*");
    return i < 0 ? {} : service.knobs.splice(i, 1)[0].knob;
  };
  const send = (res, status, body, type = "application/json; charset=utf-8", headers = {}) => {
    res.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store", ...headers });
    res.end(body);
  };

  const server = https.createServer({ key, cert }, (req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", async () => {
      const url = new URL(req.url, "https://127.0.0.1");
      const body = Buffer.concat(chunks);
      const session = service.sessions.get(cookiesOf(req)[SESSION]);
      const record = { method: req.method, path: url.pathname, headers: req.headers, body, account: session, time: Date.now() };
      service.requests.push(record);
      const api = url.pathname.match(/^\/api\/([A-Za-z0-9_]+)$/);

      if (url.pathname === "/signin") {
        const name = url.searchParams.get("account") || "alice";
        const token = id();
        service.sessions.set(token, account(name).name);
        const next = url.searchParams.get("next") || "/app.html";
        return send(res, 302, "", "text/plain", {
          "Set-Cookie": [`${SESSION}=${token}; Path=/; Secure; HttpOnly; SameSite=Lax`, `irta_seen=${Date.now()}; Path=/; Secure`],
          Location: next.startsWith("/") ? next : "/app.html",
        });
      }
      if (!api) {
        await service.held.get(url.pathname)?.promise;
        const page = service.pages[url.pathname] || pages[url.pathname];
        return page ? send(res, 200, page(), "text/html; charset=utf-8") : send(res, 404, "Не найдено", "text/plain; charset=utf-8");
      }

      const action = api[1];
      record.action = action;
      try { record.json = JSON.parse(body.toString("utf8")); } catch { record.json = undefined; }
      const knob = takeKnob(action);
      if (knob.delay) await new Promise((r) => setTimeout(r, knob.delay));
      if (knob.drop) return req.socket.destroy();
      if (knob.html) return send(res, 200, signInPage, "text/html; charset=utf-8");
      if (knob.raw !== undefined) return send(res, knob.status || 200, knob.raw, knob.type || "application/json");
      if (knob.status && knob.status >= 400) return send(res, knob.status, JSON.stringify({ error: knob.error ?? "" }));
      if (knob.reply) return send(res, knob.status || 200, JSON.stringify(knob.reply));

      if (req.method !== "POST") return send(res, 405, JSON.stringify({ error: "Нужен POST" }));
      const name = knob.account || session;
      if (!name) return send(res, 401, JSON.stringify({ error: "Войди в аккаунт" }));
      const a = account(name);
      const b = record.json && typeof record.json === "object" ? record.json : {};
      // A locked caller may ask the guard's state and verify a code; the key only before the guard is on.
      const guardCall = action === "memory" && (b.action === "guardVerify" || b.action === "guardStatus");
      if (a.guard && !guardCall && !livePass(a, b.pass68, service)) {
        return send(res, 403, JSON.stringify({ locked69: true, error: "Нужен код защиты" }));
      }
      if (action === "chat" && b.stream === true && b.screenStep !== true) return streamChat(res, req, a, b, knob.stream || {});
      const handler = service.actions[action];
      if (!handler) return send(res, 404, JSON.stringify({ error: "Неизвестное действие" }));
      // the action runs, then the connection closes before its answer
      if (knob.dropAfter) {
        try { handler(a, b, service); } catch {}
        return req.socket.destroy();
      }
      if (knob.holdAfter) {
        // applied now, answered later (or never, when the asker is gone meanwhile)
        let answer;
        try { answer = [200, JSON.stringify(handler(a, b, service))]; } catch (e) { answer = [e.status || 500, JSON.stringify(e.body || { error: "Ошибка сервера" })]; }
        await new Promise((r) => setTimeout(r, knob.holdAfter));
        return send(res, answer[0], answer[1]);
      }
      try {
        send(res, 200, JSON.stringify(handler(a, b, service)));
      } catch (e) {
        if (e instanceof Refusal) send(res, e.status, JSON.stringify(e.body));
        else send(res, 500, JSON.stringify({ error: "Ошибка сервера" }));
      }
    });
  });
  async function streamChat(res, req, a, b, plan) {
    const whole = actions.chat(a, b);
    const answer = typeof plan.answer === "string" ? plan.answer : whole.answer;
    const size = plan.size || Math.max(1, Math.ceil(answer.length / 3));
    const pieces = plan.pieces || Array.from({ length: Math.ceil(answer.length / size) }, (_, i) => answer.slice(i * size, (i + 1) * size));
    const lines = plan.lines || [...pieces.map((part) => JSON.stringify({ part }) + "\n"),
      JSON.stringify({ result: { ...whole, answer: pieces.join(""), ...(plan.result || {}) } }) + "\n"];
    const record = { times: [], closed: false, done: false, body: b };
    service.streams.push(record);
    res.writeHead(200, { "Content-Type": "application/x-ndjson; charset=utf-8", "Cache-Control": "no-store" });
    res.flushHeaders();
    res.on("close", () => { if (!record.done) record.closed = true; });
    let written = Promise.resolve();
    for (let i = 0; i < lines.length; i++) {
      if (record.closed) return;
      // the pieces before a cut reach the wire first, then the connection is dropped
      if (plan.cut !== undefined && i >= plan.cut) { await written; record.done = true; return req.socket.destroy(); }
      if (plan.stall !== undefined && i >= plan.stall) return;  // held open, silent, until the client goes
      if (i && plan.pace) await new Promise((r) => setTimeout(r, plan.pace));
      if (record.closed) return;
      record.times.push(Date.now());
      written = new Promise((r) => res.write(lines[i], r));
    }
    record.done = true;
    res.end();
  }

  const sockets = new Set();
  server.on("secureConnection", (s) => s.setNoDelay(true));
  server.on("connection", (s) => { sockets.add(s); s.on("close", () => sockets.delete(s)); });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const origin = `https://127.0.0.1:${server.address().port}`;

  return Object.assign(service, {
    origin, port: server.address().port, certFile,
    // What the host needs to use this service: its origin, and trust for its certificate
    // in the chat window (IRTA_TEST_CERT) and in curl (CURL_CA_BUNDLE).
    env: { IRTA_SERVICE_ORIGIN: origin, IRTA_TEST_CERT: certFile, CURL_CA_BUNDLE: certFile },
    account,
    signIn: (name = "alice", next = "/app.html") => `/signin?account=${encodeURIComponent(name)}&next=${encodeURIComponent(next)}`,
    knob(action, knob) { service.knobs.push({ action, knob }); },
    // Holds back the answers for a page until the returned function is called.
    hold(pagePath) {
      let release;
      const promise = new Promise((r) => { release = r; });
      service.held.set(pagePath, { promise, release });
      return () => { service.held.delete(pagePath); release(); };
    },
    screenPlan(name, steps) { account(name).screenPlan = [...steps]; },
    // A file in an account's store as the quick panel's shared folder sends it; answers its id.
    storeFile(name, fileName, bytes) {
      const text = Buffer.from(bytes).toString("base64");
      const pieces = [];
      for (let i = 0; i < text.length; i += 524288) pieces.push(text.slice(i, i + 524288));
      const f = { id: id(), name: fileName, size: bytes.length, hash: crypto.createHash("sha256").update(bytes).digest("hex"),
        pieces, expires: Date.now() + service.fileMs };
      account(name).files.set(f.id, f);
      return f.id;
    },
    calls: (action) => service.requests.filter((r) => r.action === action),
    finishJobs() { for (const a of service.accounts.values()) for (const j of [...a.jobs, ...a.activity]) if (j.state === "running") j.started = 0; },
    totp: (name, time) => totp(account(name).secret, time),
    async stop() {
      if (!server.listening) return;
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  });
}

module.exports = { start, totp, refuse, actions };
