// The quick panel's longer tasks in the real host against the service double: a screen task whose
// click lands on a real window and whose text arrives in its field, a window raised between plan
// and act that stops it before anything is clicked, a document fetched from the shared folder, and
// a task from another device that waits for an empty field.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { startDesktop, startIrta, until } = require("../support/desktop");
const { startRecorder, activate } = require("../support/recorder");
const { choose } = require("../support/chooser");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const service = require("../service/double");

let cloud, desktop, irta, recorder;

before(async () => {
  cloud = await service.start();
  desktop = await startDesktop({ width: 1280, height: 800 });
  irta = await startIrta(desktop, { env: cloud.env });
  await irta.loaded("quick");
  await irta.inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
  await until(async () => (await irta.inspect.window("main")).address === `${cloud.origin}/app.html`, { what: "signed in" });
  recorder = await startRecorder(desktop, "recorder");
});

after(async () => {
  if (irta) await irta.stop();
  if (desktop) await desktop.stop();
  if (cloud) await cloud.stop();
});

const quick = (script) => irta.inspect.eval("quick", script);

// Chooses the computer-control mode in the tools menu, as the user does ("Автономно" asks for
// consent first), and closes the menu again.
async function chooseMode(mode) {
  const title = { confirm: "С подтверждением", allow: "Автономно" }[mode];
  const tap = (selector, text) => quick(`const b = [...document.querySelectorAll(${JSON.stringify(selector)})]
    .find((e) => e.textContent.includes(${JSON.stringify(text)})); if (!b) return false; b.click(); return true;`);
  if (await quick(`return editMode === ${JSON.stringify(mode)}`)) return;
  await until(() => tap("#miniMore", ""), { what: "the tools button" });
  await until(() => tap("#toolbox button", "Управление компьютером"), { what: "the computer-control entry" });
  await until(() => tap("#toolbox button", title), { what: title });
  if (mode === "allow") {
    await until(() => quick(`return byId("prompt14").open`), { what: "the consent" });
    await quick(`byId("prompt14").querySelector(".confirm").click(); return true;`);
  }
  await until(() => quick(`return editMode === ${JSON.stringify(mode)}`), { what: `the mode ${mode}` });
  await quick(`if (menuOn) closeTools(true); return true;`);
}

// Starts a task in the quick panel and answers its dialogs until `stopAt` (a dialog title) or the end.
async function runTask(goal, mode, { stopAt = null, onStop = async () => {} } = {}) {
  await chooseMode(mode);
  await quick(`setScreen14(true); window.__done = false;
    run14(${JSON.stringify(goal)}).then(() => { window.__done = true; }); return true;`);
  const asked = [];
  for (;;) {
    const state = await until(() => quick(`return window.__done ? { done: true } :
      byId("prompt14").open ? { title: byId("promptTitle14").textContent } : null`), { what: "a dialog or the end" });
    if (state.done) break;
    asked.push(state.title);
    if (state.title === stopAt) {
      await onStop();
      stopAt = null;
    }
    await quick(`byId("prompt14").querySelector(".confirm").click(); return true;`);
    await until(async () => !(await quick(`return byId("prompt14").open`)), { what: "dialog closed" });
  }
  return { asked, shown: await quick(`return byId("answer").textContent`) };
}

test("a three-step task clicks the field, types into it and ends with done", async () => {
  cloud.screenPlan("alice", [
    { action: "click", reason: "Кнопка окна", risk: "normal", x: 0.5, y: 0.5 },
    { action: "type", reason: "Пишу приветствие", risk: "normal", text: "Привет, мир" },
    { action: "done", reason: "Приветствие введено" },
  ]);
  const r = await runTask("Напиши приветствие в поле", "allow");
  assert.equal(r.shown, "Приветствие введено");
  assert.deepEqual(r.asked, ["Работа с экраном", "Передача экрана"]);
  const clicks = recorder.clicks();
  assert.deepEqual(clicks.map((c) => [c.button, c.x, c.y]), [[1, 640, 400]]);
  const texts = recorder.events().filter((e) => e.kind === "text");
  assert.equal(texts.at(-1)?.text, "Привет, мир");
  const steps = cloud.calls("chat").map((c) => c.json).filter((b) => b.screenStep);
  assert.equal(steps.length, 3);
  assert.deepEqual(JSON.parse(steps[2].text).steps.map((s) => s.op), ["click", "type"]);
});

test("a window raised between plan and act stops the task and clicks nothing", async () => {
  cloud.screenPlan("alice", [{ action: "click", reason: "Кнопка", risk: "normal", x: 0.5, y: 0.5 }]);
  const before = recorder.clicks().length;
  let other;
  const r = await runTask("Нажми кнопку", "confirm", {
    stopAt: "Шаг 1 из 6",
    onStop: async () => {
      other = desktop.spawn("/usr/bin/xmessage", ["-geometry", "700x460+290+170", "-bg", "#303840", "-fg", "white", "Другое окно"]);
      // in front of the full-screen window, as a user's click on it would put it
      await activate(desktop, "xmessage");
    },
  });
  other?.kill();

  assert.equal(r.shown, "Экран изменился. Действие отменено, чтобы не попасть в другое окно.");
  assert.equal(recorder.clicks().length, before);
});

test("a document asked for from another device arrives at the service whole, in three slices, with its hash", async () => {
  const folder = path.join(desktop.home, "phone-share");
  fs.mkdirSync(folder);
  const bytes = crypto.randomBytes(900000);  // 1,200,000 base64 characters
  fs.writeFileSync(path.join(folder, "Отчёт.pdf"), bytes);
  const alice = cloud.account("alice");
  alice.jobs.push({ id: "f1", goal: "Отчёт", text: "Отчёт", file59: true, state: "running", started: Date.now() });

  await quick(`window.__shared = toggleShare59(); return true;`);
  await until(() => quick(`return byId("prompt14").open`), { what: "sharing consent" });
  await quick(`byId("prompt14").querySelector(".confirm").click(); return true;`);
  await choose(desktop, folder);
  await until(() => alice.jobs[0].state === "done", { what: "the file request finished" });

  const job = alice.jobs[0];
  assert.equal(job.answer, "Отчёт.pdf · 879 КБ · можно скачать в течение часа");
  const file = alice.files.get(job.fileId);
  assert.equal(file.pieces.length, 3);
  assert.ok(Buffer.from(file.pieces.join(""), "base64").equals(bytes));
  assert.deepEqual([file.name, file.size, file.hash], ["Отчёт.pdf", 900000, crypto.createHash("sha256").update(bytes).digest("hex")]);
  const calls = cloud.calls("memory").filter((c) => ["claim", "fileStart", "filePut", "finish"].includes(c.json?.action));
  assert.deepEqual([calls.length, calls.every((c) => c.json.owner59 === "acc-alice")], [6, true]);
  await quick(`return toggleShare59().then(() => true)`);
});

test("a task from another device waits while the field has text, then runs once it is empty", async () => {
  fs.mkdirSync(path.join(desktop.home, "Documents"), { recursive: true });
  fs.writeFileSync(path.join(desktop.home, "Documents", "Отчёт за май.txt"), "итоги");
  const alice = cloud.account("alice");
  alice.jobs.push({ id: "r1", goal: "Найди файл Отчёт", text: "Найди файл Отчёт", file59: false, state: "running", started: Date.now() });
  await quick(`return toggleReceiving57().then(() => receiving57)`);
  await quick(`field.value = "пишу вопрос"; return remote57().then(() => true)`);
  assert.equal(alice.jobs.at(-1).token, undefined, "claimed while the user was typing");

  await quick(`field.value = ""; window.__turn = remote57(); return true`);
  for (const button of ["Принять", "Вернуть"]) {
    await until(() => quick(`return byId("prompt14").open && byId("prompt14").querySelector(".confirm").textContent === ${JSON.stringify(button)}`),
      { what: button });
    await quick(`byId("prompt14").querySelector(".confirm").click(); return true`);
  }
  await until(() => alice.jobs.at(-1).state === "done", { what: "the task finished" });
  assert.equal(alice.jobs.at(-1).answer, "Отчёт за май.txt");
  assert.equal(await quick(`return window.__turn.then(() => byId("state").textContent)`), "Ответ передан");
});
