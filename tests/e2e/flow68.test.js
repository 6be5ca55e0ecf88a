// The chat window's smaller conversation features in the real host: a temporary dialog that leaves
// no byte in the web view's data folder, a look from the shelf that the mascot on screen follows,
// and the guard that locks a reloaded page until a code is typed.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { ready, withDouble } = require("./tools/pages");
const { until } = require("../support/desktop");

const local = "irta://localhost/client/app.html";
const rendered = (inspect) => until(() => inspect.eval("main",
  "return !!document.querySelector('#app:not([hidden]) #input15') && !document.getElementById('boot15')").catch(() => false),
{ what: "chat rendered", timeout: 30000 });

// Every file under a folder whose bytes hold the text, as UTF-8 or as UTF-16 (WebKit's storage).
function holding(dir, text) {
  const needles = [Buffer.from(text, "utf8"), Buffer.from(text, "utf16le")];
  const found = [];
  const walk = (d) => {
    if (!fs.existsSync(d)) return;
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else if (e.isFile() && needles.some((n) => fs.readFileSync(p).includes(n))) found.push(p);
    }
  };
  walk(dir);
  return found;
}

test("signed in: a temporary dialog leaves no trace on disk, a shelf look reaches the mascot, the guard locks and unlocks", async (t) => {
  const { cloud, desktop, irta } = await withDouble(t);
  const { inspect } = irta;
  await ready(irta, "quick", "main", "mascot");
  const main = (script) => inspect.eval("main", script);
  await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible, { what: "chat window shown" });
  await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
  await until(() => main("return location.pathname === '/app.html' && document.readyState === 'complete'").catch(() => false), { what: "signed in" });
  await inspect.navigate("main", local + "?login=1");
  await rendered(inspect);
  await until(() => main("return account && account.code === 'acc-alice'"), { what: "cloud account" });

  // The temporary dialog with a token in every message, then closed and the page reloaded.
  const token = "NOTRACE" + Date.now().toString(36).toUpperCase();
  await main("document.querySelector('.temp68').click(); return 1");
  for (let i = 1; i <= 2; i++) {
    await main(`const f = document.querySelector('dialog.temp68 textarea'); f.value = ${JSON.stringify(token + " вопрос ")} + ${i};
      document.querySelector('dialog.temp68 button.primary15').click(); return 1`);
    await until(() => main(`return document.querySelectorAll('dialog.temp68 .ta68').length === ${i} &&
      !document.querySelector('dialog.temp68 button.primary15').disabled`), { what: `answer ${i}`, timeout: 30000 });
  }
  assert.match(await main("return document.querySelector('dialog.temp68 .ta68').textContent"), new RegExp(token));
  await main("document.querySelector('dialog.temp68 [aria-label=\"Закрыть\"]').click(); return 1");
  await main("location.reload(); return 1");
  await rendered(inspect);
  const chats = cloud.calls("chat").filter((r) => r.body.includes(Buffer.from(token)));
  assert.equal(chats.length, 2);
  assert.ok(chats.every((r) => r.json.private68 === true));
  assert.equal(cloud.requests.filter((r) => r.body.includes(Buffer.from(token))).length, 2, "no other request carries it");
  await until(() => main("return new Promise((r) => setTimeout(() => r(1), 1500))"), { what: "storage settled" });
  const home = desktop.env.HOME;
  assert.deepEqual(holding(home, token), [], "no byte of the dialog in the web view's data or cache");

  // Body colour of the mascot on screen.
  const m = await inspect.window("mascot");
  let shots = 0;
  const colour = async () => {
    const file = path.join(desktop.dir, `flow${shots++}.png`);
    await desktop.screenshot(file);
    const { stdout: px } = await desktop.run("convert", [file, "-crop", `${m.width}x${m.height}+${m.x}+${m.y}`, "+repage", "-depth", "8", "rgb:-"], { encoding: "buffer" });
    const sum = [0, 0, 0];
    let n = 0;
    for (let i = 0; i < px.length; i += 3) {
      const c = [px[i], px[i + 1], px[i + 2]];
      if (Math.max(...c) - Math.min(...c) < 40) continue;
      n++;
      c.forEach((v, k) => { sum[k] += v; });
    }
    return n ? sum.map((s) => s / n) : [0, 0, 0];
  };
  await until(async () => { const [r, , b] = await colour(); return b > r + 100; }, { what: "the blue star", timeout: 30000, every: 250 });

  // A look on the shelf, taken and applied in the chat window: the star turns red.
  cloud.account("alice").shelf = { kind: "look", stamp: Date.now(), text: JSON.stringify([[0xe0202a, 100, 100, 0, 0, 0, 0, 6, 0], []]) };
  await main("openShelf(); return 1");
  await main("[...document.querySelectorAll('dialog.shelf68 button')].find((b) => b.textContent === 'Забрать с полки').click(); return 1");
  await until(() => main("return !!document.querySelector('dialog.shelf68 .shelfItem68 .primary15')"), { what: "look on the shelf" });
  await main("document.querySelector('dialog.shelf68 .shelfItem68 .primary15').click(); return 1");
  await until(async () => { const [r, , b] = await colour(); return r > b + 100; }, { what: "the red star on screen", timeout: 30000, every: 250 });

  // The guard switched on in the panel with a real code; a tab without the pass is locked.
  await main("document.querySelector('dialog.shelf68 [aria-label=\"Закрыть\"]').click(); openGuard(); return 1");
  await until(() => main("return !!document.querySelector('dialog.guard68 .otp68')"), { what: "guard panel" });
  await main(`const f = document.querySelector('dialog.guard68 .otp68'); f.value = ${JSON.stringify(cloud.totp("alice"))};
    [...document.querySelectorAll('dialog.guard68 button')].find((b) => b.textContent === 'Включить защиту').click(); return 1`);
  await until(() => main("return /· здесь до /.test(document.querySelector('dialog.guard68 .entry68')?.textContent || '')"), { what: "sessions listed" });
  await main("sessionStorage.removeItem('irtaPass69'); location.reload(); return 1");
  await until(() => main("return !!document.querySelector('#lock69 input')").catch(() => false), { what: "lock screen", timeout: 30000 });
  // A real click into the code field, as the user does.
  const win = await inspect.window("main");
  const [x, y] = await main("const r = document.querySelector('#lock69 input').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]");
  await desktop.xdotool("mousemove", "--sync", String(Math.round(win.x + x)), String(Math.round(win.y + y)));
  await desktop.xdotool("click", "1");
  await until(() => main("return document.activeElement.name === 'otp' && document.hasFocus()"), { what: "code field focused" });
  await desktop.xdotool("type", "--delay", "30", cloud.totp("alice"));
  await desktop.xdotool("key", "Return");
  await rendered(inspect);
  await until(() => main("return !document.getElementById('lock69') && !!sessionStorage.getItem('irtaPass69')"), { what: "unlocked" });
  cloud.account("alice").guard = false;
});
