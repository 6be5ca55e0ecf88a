// The personal Telegram panel in the real host against the MTProto stand-in: the settings file in
// the home folder, the QR code scanned, the password, one reply, "Выйти из Telegram"; then no
// login token, session key, password or application hash anywhere: page storage, the host's
// output, the service's requests, the files under the home folder.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const jsQR = require("jsqr");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until } = require("../support/desktop");
const service = require("../service/double");
const telegram = require("../service/telegram");

const apiHash = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
const password = "пароль-для-проверки-42";

// Every file under a folder, read whole (the browser's storage is among them).
function filesUnder(dir, out = []) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) filesUnder(p, out);
    else if (e.isFile()) out.push(p);
  }
  return out;
}

test("QR, scan, password, dialogs, one reply, log out — and the login is found nowhere", async (t) => {
  const [desktop, cloud, tg] = await Promise.all([startDesktop(), service.start(), telegram.start({ password, apiHash })]);
  t.after(() => Promise.all([desktop.stop(), cloud.stop(), tg.stop()]));
  fs.writeFileSync(path.join(desktop.home, ".irta-telegram.json"), JSON.stringify({ api_id: tg.apiId, api_hash: apiHash }));
  const setting = path.join(desktop.dir, "telegram-stand-in.json");
  fs.writeFileSync(setting, JSON.stringify(tg.settings));

  const irta = await launch(desktop, { env: { ...cloud.env, IRTA_TEST_TELEGRAM: setting } });
  t.after(() => irta.stop());
  const { inspect } = irta;
  const page = (script) => inspect.eval("main", script);
  await ready(irta, "quick", "main");
  await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible, { what: "chat window shown" });
  await until(() => page("return !!document.getElementById('connections15')"), { what: "the sidebar", timeout: 30000 });
  await page("document.getElementById('connections15').click(); return 1");
  await until(() => page("return !!document.querySelector('.connections36')"), { what: "the connections screen" });
  await page(`[...document.querySelectorAll('.card36')].find((b) => b.textContent.includes('Личный аккаунт')).click(); return 1`);
  await until(() => page("return document.querySelector('dialog.telegram55 .status55')?.textContent.startsWith('Сеанс')"),
    { what: "the QR code", timeout: 30000 });
  const qr = await page(`const c = document.querySelector("dialog.telegram55 canvas.qr55");
    return { w: c.width, h: c.height, data: Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data) }`);
  assert.equal(jsQR(Uint8ClampedArray.from(qr.data), qr.w, qr.h)?.data, tg.loginUrl());
  const init = tg.calls.find((c) => c.method === "auth.exportLoginToken");
  assert.equal(init.params.apiHash, apiHash);

  tg.scan();
  await until(() => page("return !!document.querySelector('dialog.telegram55 .password55 input')"), { what: "the password form" });
  await page(`const i = document.querySelector("dialog.telegram55 .password55 input"); i.value = ${JSON.stringify(password)};
    i.form.requestSubmit(); return 1`);
  await until(() => page("return document.querySelectorAll('dialog.telegram55 .dialog55').length"), { what: "the dialogs", timeout: 30000 });
  assert.deepEqual(await page("return [...document.querySelectorAll('dialog.telegram55 .dialog55')].map((b) => b.textContent)"),
    ["Избранное", "Анна Смирнова", "Борис"]);
  await page(`[...document.querySelectorAll('dialog.telegram55 .dialog55')].find((b) => b.textContent === 'Анна Смирнова').click(); return 1`);
  await until(() => page("return document.querySelectorAll('dialog.telegram55 .line55').length === 4"), { what: "the history" });
  await page(`const t = document.querySelector("dialog.telegram55 .compose55 textarea"); t.value = "Ответ из Ирты";
    [...document.querySelectorAll("dialog.telegram55 button")].find((b) => b.textContent === "Ответить").click(); return 1`);
  await page(`[...document.querySelectorAll("dialog.telegram55 button")].find((b) => b.textContent === "Отправить от моего имени").click(); return 1`);
  await until(() => page("return document.querySelectorAll('dialog.telegram55 .line55').length === 5"), { what: "the refreshed dialog" });
  assert.deepEqual(tg.sent.map((m) => [m.peer, m.text]), [[1001, "Ответ из Ирты"]]);
  await page(`document.querySelector("dialog.telegram55 .back55").click(); return 1`);
  await until(() => page("return !!document.querySelector('dialog.telegram55 .head55 button')"), { what: "the dialogs again" });
  await page(`document.querySelector("dialog.telegram55 .head55 button").click(); return 1`);
  await until(() => tg.loggedOut === 1, { what: "the stand-in to see the log out" });
  await until(() => page("return !document.querySelector('dialog.telegram55')"), { what: "the panel closed" });
  await until(() => tg.open() === 0, { what: "the connection closed" });

  // Where the login must not be: every form of each secret, in every store the page has.
  const stored = await page(`const dump = { local: { ...localStorage }, session: { ...sessionStorage }, cookie: document.cookie, idb: [] };
    for (const d of await indexedDB.databases()) {
      const db = await new Promise((ok, no) => { const r = indexedDB.open(d.name); r.onsuccess = () => ok(r.result); r.onerror = no; });
      for (const name of db.objectStoreNames) {
        const all = await new Promise((ok) => { const r = db.transaction(name).objectStore(name).getAll(); r.onsuccess = () => ok(r.result); r.onerror = () => ok([]); });
        dump.idb.push([d.name, name, JSON.stringify(all, (k, v) => (v instanceof Uint8Array || v instanceof ArrayBuffer ? Array.from(new Uint8Array(v)) : v))]);
      }
      db.close();
    }
    return JSON.stringify(dump)`);
  const forms = (bytes) => { const b = Buffer.from(bytes); return [b.toString("hex"), b.toString("base64"), b.toString("base64url"), Array.from(b).join(",")]; };
  const needles = [apiHash, password, ...tg.secrets.flatMap(forms)];
  assert.ok(tg.secrets.length >= 2, "a login address and a session key were given out");
  const requests = cloud.requests.map((r) => Buffer.from(r.body || "").toString("utf8") + JSON.stringify(r.headers)).join("\n");
  for (const n of needles) {
    assert.equal(stored.includes(n), false, "page storage holds " + n.slice(0, 12));
    assert.equal(irta.stderr().includes(n), false, "the host's output holds " + n.slice(0, 12));
    assert.equal(requests.includes(n), false, "a service request holds " + n.slice(0, 12));
  }
  await irta.stop();
  const raw = [apiHash, password, ...tg.secrets.map((s) => Buffer.from(s).toString("base64url"))].map((n) => Buffer.from(n));
  for (const f of filesUnder(desktop.home).filter((f) => !f.endsWith(".irta-telegram.json"))) {
    const body = fs.readFileSync(f);
    for (const n of raw) assert.equal(body.includes(n), false, `${path.relative(desktop.home, f)} holds a secret`);
    for (const s of tg.secrets) assert.equal(body.includes(Buffer.from(s)), false, `${path.relative(desktop.home, f)} holds a secret's bytes`);
  }
});
