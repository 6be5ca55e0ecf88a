// The chat client's host contract in the real host against the service double: a computer task
// typed in the chat lands in the quick panel's field, and a file asked from the computer comes from
// the folder shared in the quick panel through «Скачать файл» into Downloads, byte for byte.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, until } = require("../support/desktop");
const { launch, ready } = require("./tools/pages");
const { choose } = require("../support/chooser");
const service = require("../service/double");

const local = "irta://localhost/client/app.html";
let cloud, desktop, irta;
const main = (script) => irta.inspect.eval("main", script);
const quick = (script) => irta.inspect.eval("quick", script);

before(async () => {
  cloud = await service.start();
  cloud.jobMs = 1e9;  // a job is done when the computer finishes it, not by the double's clock
  desktop = await startDesktop({ width: 1280, height: 800 });
  irta = await launch(desktop, { env: cloud.env });
  await ready(irta, "mascot", "quick", "main");
  await irta.inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
  await until(async () => (await irta.inspect.window("main")).address === `${cloud.origin}/app.html`, { what: "signed in" });
  // back in the local client the way the service page's "В приложение" leads
  await irta.inspect.navigate("main", local + "?login=1");
  // the freshly opened page is sometimes replaced once in its first seconds: wait for one that lasted
  await until(() => main(`return location.pathname === "/client/app.html" && !!window.account && account.code === "acc-alice" &&
    performance.now() > 9000`), { what: "the local client signed in and settled", timeout: 60000 });
});

after(async () => {
  if (irta) await irta.stop();
  if (desktop) await desktop.stop();
  if (cloud) await cloud.stop();
});

test("a computer task typed in the chat opens the quick panel with the task in its field", async () => {
  const taken = await main(`return routeChat57("на компьютере открой калькулятор").then((r) => r.clear)`);
  assert.equal(taken, true);
  await until(async () => (await irta.inspect.window("quick"))?.visible, { what: "the quick panel shown" });
  await until(() => quick(`return field.value === "открой калькулятор"`), { what: "the task in the field" });
  await quick(`field.value = ""; return true`);
});

test("a file asked from the computer arrives from the shared folder in Downloads, byte for byte", async () => {
  const folder = path.join(desktop.home, "phone-share");
  const downloads = path.join(desktop.home, "Downloads");
  fs.mkdirSync(folder);
  fs.mkdirSync(downloads, { recursive: true });
  const bytes = Buffer.concat([Buffer.from("отчёт за квартал\n"), crypto.randomBytes(700000)]);
  fs.writeFileSync(path.join(folder, "отчёт.txt"), bytes);

  await quick(`window.__shared = toggleShare59(); return true;`);
  await until(() => quick(`return byId("prompt14").open`), { what: "sharing consent" });
  await quick(`byId("prompt14").querySelector(".confirm").click(); return true;`);
  await choose(desktop, folder);
  await until(() => quick(`return !!shared59`), { what: "the folder shared" });

  assert.equal(await main(`return routeChat57("пришли мне файл отчёт.txt").then((r) => r.clear)`), true);
  const flag = await until(() => main(`const f = db.chats[0][0][4]; return typeof f === "string" && f.startsWith("file59:") && f`),
    { what: "the file received", timeout: 90000 });
  assert.match(flag, /^file59:/);
  assert.equal(await main(`return db.chats[0][0][2]`), "Ирта · файл");

  await main(`document.getElementById("app").append(fileButton59(db.chats[0][0])); return true`);
  for (const name of ["отчёт.txt", "отчёт (2).txt"]) {
    await main(`document.querySelector("button.file59").click(); return true`);
    await until(() => fs.existsSync(path.join(downloads, name)), { what: name, timeout: 60000 });
    assert.ok(fs.readFileSync(path.join(downloads, name)).equals(bytes), name);
    await until(() => main(`return !document.querySelector("button.file59").disabled`), { what: "the button free again" });
  }
  await quick(`return toggleShare59().then(() => true)`);
});
