// Reminders and background jobs in the real host across a crash: a job started, the host killed
// (SIGKILL) while it runs and a task comes due, then started again on the same profile with the
// chat window closed: the task is noticed once, the finished job announced once (the quick
// panel's signal set once), and a further restart repeats neither. And the account's memory seen
// from both windows: a fact added in either shows in the other.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launch, withDouble } = require("./tools/pages");
const { signIn } = require("./tools/account");
const { startDesktop, until, sleep } = require("../support/desktop");
const service = require("../service/double");

test("a job and a task across a killed host: each announced once after the restart, never again", async (t) => {
  const cloud = await service.start();
  t.after(() => cloud.stop());
  cloud.jobMs = 3600000;  // the job runs until the test finishes it
  const desktop = await startDesktop({ windowManager: false });
  t.after(() => desktop.stop());
  let irta = await launch(desktop, { env: cloud.env });
  t.after(() => irta.stop());
  const main = (script) => irta.inspect.eval("main", script);
  await signIn(irta, cloud, "kira");

  // a background job as "Поручить Ирте" starts it, and one pulse that sees it running
  const id = await main(`const id = crypto.randomUUID();
    await callApi("activity", { action: "start", id, text: "Собери выжимку отчёта", model: 0, gatewayId: "", mode: "auto", local: "" });
    await refreshWork(); return id`);
  await until(async () => JSON.parse(await main(`return localStorage.getItem("workSeen:acc-kira")`) || "{}").running?.includes(id), { what: "job seen running" });
  const a = cloud.account("kira");
  a.profile.tasks = [{ title: "Позвонить в банк", at: Date.now() + 3000, done: false }];

  process.kill(irta.proc.pid, "SIGKILL");
  await new Promise((r) => (irta.proc.exitCode !== null || irta.proc.signalCode !== null ? r() : irta.proc.once("exit", r)));
  cloud.finishJobs();
  await sleep(3500);  // the task comes due while the host is down

  // started again: the chat window stays closed, its page works behind it
  irta = await launch(desktop, { env: cloud.env });
  await signIn(irta, cloud, "kira");
  await until(() => main("return !!window.account && account.code === 'acc-kira'").catch(() => false), { what: "account after restart", timeout: 60000 });
  await until(async () => !!(await main(`return localStorage.getItem("taskSignal:acc-kira")`)), { what: "job announced", timeout: 60000 });
  await until(async () => (await main(`return localStorage.getItem("irtaNoticesacc-kira") || ""`)).includes("Позвонить в банк"), { what: "task noticed", timeout: 60000 });
  const signal = await main(`return localStorage.getItem("taskSignal:acc-kira")`);
  const notices = await main(`return localStorage.getItem("irtaNoticesacc-kira")`);
  assert.equal(JSON.parse(notices).filter((n) => n.includes("Позвонить в банк")).length, 1);

  // the quick panel sees the signal once; a second restart repeats nothing
  await irta.stop();
  irta = await launch(desktop, { env: cloud.env });
  await signIn(irta, cloud, "kira");
  await main("await refreshWork(); return 1");
  await sleep(16000);  // a day check's period
  assert.equal(await main(`return localStorage.getItem("taskSignal:acc-kira")`), signal);
  assert.equal(await main(`return localStorage.getItem("irtaNoticesacc-kira")`), notices);
  // shown, the window's page gives no late toast for either
  await irta.inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await irta.inspect.window("main")).visible, { what: "chat shown" });
  await sleep(1000);
  const toasts = await main("return [...document.querySelectorAll('.toast15')].map((e) => e.textContent)");
  assert.ok(!toasts.some((x) => x.includes("Позвонить в банк") || x.includes("Новый результат")), JSON.stringify(toasts));
});

test("a fact added in one window shows in the other: the chat window's memory and the quick panel's", async (t) => {
  const { cloud, desktop, irta } = await withDouble(t);
  const main = (script) => irta.inspect.eval("main", script);
  const quick = (script) => irta.inspect.eval("quick", script);
  await signIn(irta, cloud, "vera");

  // the chat window: the memory screen, a fact added there
  await quick("return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await irta.inspect.window("main")).visible, { what: "chat shown" });
  await main(`navigate("companion"); return 1`);
  await until(() => main(`const b = [...document.querySelectorAll("button")].find((x) => x.textContent === "Открыть память");
    if (!b) return false; b.click(); return true`), { what: "memory opened" });
  await until(() => main(`return !!document.querySelector(".memory33 .facts33 .note15:not(:empty)") && !document.querySelector(".memory33 .facts33").textContent.includes("Загружаю")`),
    { what: "facts listed", timeout: 30000 });
  await main(`document.querySelector(".memory33 [aria-label='Новый факт']").value = "Люблю <b>зелёный</b> чай";
    [...document.querySelectorAll(".memory33 button")].find((x) => x.textContent === "Добавить факт").click(); return 1`);
  await until(() => main(`return [...document.querySelectorAll(".factText33")].map((e) => e.textContent).includes("Люблю <b>зелёный</b> чай")`),
    { what: "fact in the chat window", timeout: 30000 });

  // the quick panel: it lists that fact, and remembers one of its own
  await desktop.xdotool("key", "alt+shift+space");
  await until(async () => (await irta.inspect.window("quick")).visible, { what: "panel open" });
  const listed = () => until(() => quick(`
    if (!menuOn) document.getElementById("miniMore").click();
    const entry = [...document.querySelectorAll("#toolbox button")].find((b) => b.textContent.includes("Память Ирты"));
    if (entry && !document.querySelector("#toolbox .fact")) entry.click();
    const facts = [...document.querySelectorAll("#toolbox .fact")].map((f) => f.textContent);
    const note = document.querySelector("#toolbox .note")?.textContent || "";
    if (note.startsWith("Открой основной чат")) document.querySelector("#toolbox button").click();  // Назад, then again
    return facts.length ? facts : null;`), { what: "the panel's memory list", timeout: 60000 });
  assert.ok((await listed()).some((f) => f.includes("Люблю <b>зелёный</b> чай")));
  await quick(`closeTools(); field.value = "Живу в Казани"; document.getElementById("remember").click(); return 1`);
  await until(() => quick(`const ok = document.querySelector("#prompt14 .confirm"); if (ok && ok.offsetParent) { ok.click(); return true } return false`),
    { what: "the panel asks before it stores" });
  await until(() => quick(`return document.getElementById("answer").innerText.includes("Запись сохранена")`), { what: "remembered", timeout: 30000 });
  assert.deepEqual(cloud.account("vera").memory.map((m) => m.text).sort(), ["Живу в Казани", "Люблю <b>зелёный</b> чай"]);

  // back to the chat window: its open memory screen shows the panel's fact
  await quick("return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(() => main(`return [...document.querySelectorAll(".factText33")].map((e) => e.textContent).includes("Живу в Казани")`),
    { what: "the panel's fact in the chat window", timeout: 30000 });
});
