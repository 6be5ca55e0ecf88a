// A reminder due while the chat window is closed, on a stand-in desktop notification service on
// the test bus: one notification, its click opens the chat window on the reminders panel, and
// nothing repeats after the window is closed and reopened or the host restarted.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launch } = require("./tools/pages");
const { signIn: signInAs } = require("./tools/account");
const { startNotifications } = require("./tools/notifications");
const { startDesktop, until, sleep } = require("../support/desktop");
const service = require("../service/double");

test("a reminder due with the window closed: one desktop notification, its click opens the reminders, nothing twice", async (t) => {
  const cloud = await service.start();
  t.after(() => cloud.stop());
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const notes = await startNotifications(desktop);
  let irta = await launch(desktop, { env: cloud.env });
  t.after(() => irta.stop());
  const main = (script) => irta.inspect.eval("main", script);
  const signIn = () => signInAs(irta, cloud, "nina");
  const reminders = async () => (await notes.shown()).filter((n) => n.summary === "Ирта · Напоминания");
  cloud.account("nina").profile.tasks = [{ title: "Позвонить <b>в банк</b>", at: Date.now() + 20000, done: false }];
  await signIn();
  assert.equal((await irta.inspect.window("main")).visible, false);

  await until(async () => (await reminders()).length > 0, { what: "the reminder's notification", timeout: 90000 });
  const [note] = await reminders();
  assert.equal(note.body, "Позвонить <b>в банк</b>");
  assert.ok(note.actions.includes("default"), JSON.stringify(note.actions));
  assert.equal((await irta.inspect.window("main")).visible, false);

  // the click: the chat window comes up on the reminders panel, which lists the task
  await notes.click(note.id);
  await until(async () => {
    const w = await irta.inspect.window("main");
    return w.visible && w.address.endsWith("#companion?tab=plan");
  }, { what: "the chat window on the reminders", timeout: 30000 });
  await until(() => main(`return [...document.querySelectorAll(".tasks33 li")].some((li) => li.textContent.includes("Позвонить <b>в банк</b>"))`),
    { what: "the task listed" });

  // closed and shown again, then a restart on the same profile: nothing is announced again
  await irta.inspect.close("main");
  await until(async () => !(await irta.inspect.window("main")).visible, { what: "closed" });
  await sleep(16000);  // a day check's period with the window closed
  await irta.inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await irta.inspect.window("main")).visible, { what: "shown again" });
  await irta.stop();
  irta = await launch(desktop, { env: cloud.env });
  await signIn();
  await main("await irtaPulse(); return 1");
  await sleep(16000);
  assert.equal((await reminders()).length, 1);
  const toasts = await main("return [...document.querySelectorAll('.toast15')].map((e) => e.textContent)");
  assert.ok(!toasts.some((x) => x.includes("Позвонить")), JSON.stringify(toasts));
});
