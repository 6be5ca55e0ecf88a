// The daily routines in the real host: the digest set for 00:00 is delivered once by a companion
// started after that time with its window hidden, its toast shown with the window, and none more
// after a restart of the host.
const test = require("node:test");
const assert = require("node:assert/strict");
const { startDesktop, startIrta, until } = require("../support/desktop");
const service = require("../service/double");

const record = JSON.stringify({ chats: [], schedule: { morning: "00:00" } });
const rows = (inspect) => inspect.eval("main", `
  const chat = db.chats.find((c) => Array.isArray(c) && c[0] && c[0][4] === "daily") || [];
  return chat.map((r) => r[2])`);

test("the host started after the time delivers once while hidden, shows the toast with the window, and not again after a restart", async (t) => {
  const cloud = await service.start();
  const desktop = await startDesktop();
  t.after(async () => { await desktop.stop(); await cloud.stop(); });

  let irta = await startIrta(desktop, { env: cloud.env });
  await irta.loaded("quick");
  await irta.inspect.eval("quick", `localStorage.clear(); localStorage.setItem("irta1:device18", ${JSON.stringify(record)}); return 1`);
  await irta.stop();

  irta = await startIrta(desktop, { env: cloud.env });
  let { inspect } = irta;
  await irta.loaded("main");
  assert.equal((await inspect.window("main")).visible, false);
  await until(async () => (await rows(inspect).catch(() => [])).length > 0, { what: "delivered while hidden", timeout: 30000 });
  assert.deepEqual(await rows(inspect), ["Утренний дайджест"]);
  assert.deepEqual(await inspect.eval("main", "return [...document.querySelectorAll('.toast15')].map((e) => e.textContent)"), []);
  await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible, { what: "chat shown" });
  await until(() => inspect.eval("main", "return [...document.querySelectorAll('.toast15')].some((e) => e.textContent === 'Мой день · Утренний дайджест')"),
    { what: "the toast on showing", timeout: 10000 });
  await irta.stop();

  irta = await startIrta(desktop, { env: cloud.env });
  inspect = irta.inspect;
  await irta.loaded("main");
  await until(() => inspect.eval("main", "return typeof deliverRoutines === 'function' && !!account"), { what: "account booted", timeout: 30000 });
  assert.equal(await inspect.eval("main", "return deliverRoutines()"), 0);
  assert.deepEqual(await rows(inspect), ["Утренний дайджест"]);
  await irta.stop();
});
