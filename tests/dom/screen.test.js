// Screen tasks on the quick panel page in Chromium with a fake bridge: the passes, the approvals,
// the stops (limit, repeat, changed screen, refusals, cancel at every await) and the end state.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite, open } = require("../support/browser");

const suite = browserSuite();

const j = (v) => JSON.stringify(v);
const click = (x, y, reason = "Нажму кнопку") => j({ action: "click", reason, risk: "normal", x, y });
const type = (text, reason = "Введу текст") => j({ action: "type", reason, risk: "normal", text });
const scroll = (direction) => j({ action: "scroll", reason: "Листаю", risk: "normal", direction });
const done = (reason = "Готово") => j({ action: "done", reason });

// The page with the service and the captures faked: `api` answers `state` and plays the chat plan,
// `captureScreen` hands out the named screens in turn (the last one repeats). A name in
// window.__holds makes that call wait until the test cancels.
async function taskPage() {
  const { context, page } = await open(suite.browser, `${suite.server.origin}/quick.html`, { answers: { visual_step: "" } });
  await page.waitForFunction(() => typeof run14 === "function" && typeof approval14 === "function");
  await page.evaluate(() => {
    function screen(kind) {
      const c = document.createElement("canvas");
      c.width = 1280; c.height = 800;
      const g = c.getContext("2d");
      g.scale(2, 2);
      g.fillStyle = "#e8ecf2"; g.fillRect(0, 0, 640, 400);
      g.fillStyle = "#fff"; g.fillRect(80, 60, 480, 280);
      g.fillStyle = "#2a5bd7"; g.fillRect(180, 140, 120, 40);
      g.fillStyle = "#222"; g.font = "16px sans-serif"; g.fillText("Отправить отчёт", 190, 230);
      g.fillStyle = "#333"; g.fillRect(0, 380, 640, 20);
      g.fillStyle = "#fff"; g.font = "12px sans-serif";
      if (kind === "clock") g.fillText("12:35", 595, 394); else g.fillText("12:34", 595, 394);
      if (kind === "caret") { g.fillStyle = "#000"; g.fillRect(200, 150, 0.75, 18); }
      if (kind === "window") { g.fillStyle = "#444"; g.fillRect(120, 90, 360, 220); }
      if (kind === "scrolled") { g.setTransform(1, 0, 0, 1, 0, 0); g.drawImage(c, 0, -240); }
      return c.toDataURL("image/jpeg", 0.78);
    }
    window.__screens = Object.fromEntries(["base", "clock", "caret", "window", "scrolled"].map((k) => [k, screen(k)]));
    window.__holds = new Set();
    const gate = (name) => (window.__holds.has(name) ? new Promise(() => {}) : Promise.resolve());
    window.__captures = 0;
    captureScreen = async () => {
      window.__captures++;
      await gate("capture:" + window.__captures);
      const name = window.__shots.length > 1 ? window.__shots.shift() : window.__shots[0];
      return window.__screens[name];
    };
    window.api = async (action, data) => {
      window.__api.push([action, data]);
      await gate(action);
      if (action === "state") return { code: "u1", visionReady: true };
      if (action === "chat") return { answer: window.__plan.shift() ?? "" };
      return null;
    };
  });
  return { context, page };
}

// Runs one task. `replies` answers the dialogs in turn ("no" refuses; then "yes"); `cancel` names a
// hold to stop at, with "escape", "button" or a function run in the page once the hold is reached.
async function task(page, goal, { mode = "confirm", plan = [], shots = ["base"], replies = [], hold = null, cancel = "escape" } = {}) {
  await page.evaluate(({ mode, plan, shots, hold }) => {
    editMode = mode;
    setScreen14(true);
    window.__plan = plan;
    window.__shots = shots;
    window.__api = [];
    window.__captures = 0;
    window.__holds = new Set(hold ? [hold] : []);
    window.__calls.length = 0;
  }, { mode, plan, shots, hold });
  const asked = [];
  let finished = false;
  const run = page.evaluate((g) => run14(g), goal).then(() => { finished = true; });
  let held = false;
  while (!finished) {
    const dialog = await page.evaluate(() => (byId("prompt14").open ? [byId("promptTitle14").textContent, byId("promptText14").textContent] : null));
    if (dialog && !(hold && dialog[0] === hold)) {
      asked.push(dialog[0]);
      await page.click(replies.shift() === "no" ? "#prompt14 .cancel" : "#prompt14 .confirm");
    } else if (hold && !held && (dialog || await page.evaluate((h) => {
      const [kind, n] = h.split(":");
      return kind === "capture" ? window.__captures >= Number(n) : window.__api.some(([a]) => a === kind);
    }, hold))) {
      held = true;
      if (cancel === "escape") await page.keyboard.press("Escape");
      else if (cancel === "button") await page.click("#answer .stop14");
      else await page.evaluate(cancel);
    }
    await page.waitForTimeout(15);
  }
  await run;
  return page.evaluate((asked) => ({
    asked,
    shown: byId("answer").textContent,
    acts: window.__calls.filter((c) => c.name === "visual_step").map((c) => c.args),
    chats: window.__api.filter(([a]) => a === "chat").map(([, d]) => d),
    end: { busy, readOnly: field.readOnly, screen14, job: job14, placeholder: field.placeholder },
  }), asked);
}

const endState = { busy: false, readOnly: false, screen14: false, job: null, placeholder: "Спроси Ирту или вставь текст…" };

test("a task clicks, types and ends with done, asking before each step unless autonomous", async () => {
  const { context, page } = await taskPage();
  const r = await task(page, "Отправь привет Пете", { plan: [click(0.3, 0.4), type("Привет, мир"), done("Сообщение набрано")] });
  assert.deepEqual(r.asked, ["Работа с экраном", "Передача экрана", "Шаг 1 из 6", "Шаг 2 из 6"]);
  assert.deepEqual(r.acts, [{ op: "click", x: 0.3, y: 0.4, text: "" }, { op: "type", x: 0.5, y: 0.5, text: "Привет, мир" }]);
  assert.equal(r.shown, "Сообщение набрано");
  assert.deepEqual(r.end, endState);
  // Each request carries the goal and the steps done so far, with the screenshot.
  assert.deepEqual(JSON.parse(r.chats[2].text), { goal: "Отправь привет Пете", steps: [{ op: "click", reason: "Нажму кнопку" }, { op: "type", reason: "Введу текст" }] });
  assert.deepEqual({ ...r.chats[0], image: r.chats[0].image.startsWith("data:image/jpeg;base64,/9j/") },
    { text: j({ goal: "Отправь привет Пете", steps: [] }), model: 0, quick: true, mode: "fast", screenStep: true, image: true });

  // Autonomous: only the two consents; a sensitive step still asks.
  const auto = await task(page, "Открой отчёт", { mode: "allow", plan: [click(0.3, 0.4), click(0.5, 0.5, "Удалить письмо"), done()] });
  assert.deepEqual(auto.asked, ["Работа с экраном", "Передача экрана", "Шаг 2 из 6"]);
  assert.equal(auto.acts.length, 2);
  // A sensitive goal is never autonomous.
  const careful = await task(page, "Оплати счёт", { mode: "allow", plan: [scroll("down"), done()] });
  assert.deepEqual(careful.asked, ["Работа с экраном", "Передача экрана", "Шаг 1 из 6"]);
  await context.close();
});

test("stops: each ends with its text, and nothing reaches the desktop after the stop", async () => {
  const { context, page } = await taskPage();
  const six = Array.from({ length: 6 }, (_, i) => scroll(i % 2 ? "up" : "down"));
  const cases = [
    // name, options, text, actions carried out
    ["stop", { plan: [j({ action: "stop", reason: "Нужен вход" })] }, "Пауза · Нужен вход", 0],
    ["risky", { plan: [j({ action: "click", reason: "Оплата", risk: "high", x: 0.5, y: 0.5 })] }, "Шаг требует ручной проверки.", 0],
    ["malformed", { plan: ["Нажми на синюю кнопку"] }, "Не удалось определить следующий шаг.", 0],
    ["out of range", { plan: [click(1.2, 0.5)] }, "Шаг требует ручной проверки.", 0],
    ["limit", { plan: six }, "Достигнут лимит в 6 запросов. Проверь результат.", 5],
    ["repeat", { plan: [click(0.3, 0.4), click(0.3, 0.4)] }, "Повтор действия остановлен. Проверь результат.", 1],
    ["raised window", { plan: [click(0.3, 0.4)], shots: ["base", "window"] }, "Экран изменился. Действие отменено, чтобы не попасть в другое окно.", 0],
    ["scrolled page", { plan: [type("x")], shots: ["base", "scrolled"] }, "Экран изменился. Действие отменено, чтобы не попасть в другое окно.", 0],
    ["first consent refused", { plan: [click(0.3, 0.4)], replies: ["no"] }, "Отменено", 0],
    ["screen refused", { plan: [click(0.3, 0.4)], replies: ["yes", "no"] }, "Отменено", 0],
    ["step refused", { plan: [click(0.3, 0.4)], replies: ["yes", "yes", "no"] }, "Отменено", 0],
  ];
  for (const [name, options, text, acted] of cases) {
    const r = await task(page, "Задача", options);
    assert.equal(r.shown, text, name);
    assert.equal(r.acts.length, acted, name);
    assert.deepEqual(r.end, endState, name);
  }
  // Six requests at most.
  assert.equal((await task(page, "Задача", { plan: six })).chats.length, 6);
  // The first consent comes before any capture.
  await task(page, "Задача", { plan: [done()], replies: ["no"] });
  assert.equal(await page.evaluate(() => window.__captures), 0);
  await context.close();
});

test("a desktop that changes a little between plan and act does not stop the task", async () => {
  const { context, page } = await taskPage();
  for (const shots of [["base", "clock"], ["base", "caret"]]) {
    const r = await task(page, "Задача", { plan: [click(0.3, 0.4), done()], shots });
    assert.equal(r.shown, "Готово", shots[1]);
    assert.equal(r.acts.length, 1, shots[1]);
  }
  await context.close();
});

test("cancelling at any await stops the task before anything more is done", async () => {
  const { context, page } = await taskPage();
  const plan = [click(0.3, 0.4), done()];
  const cases = [
    ["state", "escape"],
    ["Работа с экраном", "escape"],
    ["capture:1", "button"],
    ["Передача экрана", "escape"],
    ["chat", "button"],
    ["chat", () => setScreen14(false)],
    ["chat", () => chooseMode("ask")],
    ["Шаг 1 из 6", "escape"],
    ["capture:2", "button"],
  ];
  for (const [hold, cancel] of cases) {
    const r = await task(page, "Задача", { plan, hold, cancel });
    const label = `${hold} ${cancel}`;
    assert.equal(r.shown, "Остановлено", label);
    assert.deepEqual(r.acts, [], label);
    assert.deepEqual(r.end, endState, label);
    assert.equal(await page.evaluate(() => byId("prompt14").open), false, label);
  }
  await context.close();
});

test("an offered task goes into the field only when the panel is free, and picks screen-task mode", async () => {
  const { context, page } = await taskPage();
  const busyText = "Заверши текущий вопрос и повтори запрос";
  const offer = (goal, setup) => page.evaluate(({ goal, setup }) => {
    editMode = "ask";
    setScreen14(false);
    field.value = "";
    pic = "";
    busy = false;
    byId("state").textContent = "";
    if (setup === "busy") busy = true;
    if (setup === "typing") field.value = "черновик";
    if (setup === "snapshot") pic = "data:image/jpeg;base64,AA==";
    if (setup === "dialog") approval14("Вопрос?");
    offer57(goal);
    const r = { field: field.value, status: byId("state").textContent, mode: editMode, screen: screen14, focused: document.activeElement === field };
    cancel14();
    busy = false;
    return r;
  }, { goal, setup });
  const goal = "Отметь «все» письма \\ прочитанными\nв почте";
  const cases = [
    // setup, goal, field after, status, mode, screen-task mode
    ["busy", goal, "", busyText, "ask", false],
    ["typing", goal, "черновик", busyText, "ask", false],
    ["snapshot", goal, "", busyText, "ask", false],
    ["dialog", goal, "", busyText, "ask", false],
    [null, goal, goal, "Проверь задачу и нажми Enter", "confirm", true],
    [null, "Открой Telegram", "Открой Telegram", "Проверь задачу и нажми Enter", "confirm", false],
    [null, "новая вкладка", "новая вкладка", "Проверь задачу и нажми Enter", "confirm", false],
  ];
  for (const [setup, g, fieldAfter, status, mode, screen] of cases) {
    const r = await offer(g, setup);
    assert.deepEqual([r.field, r.status, r.mode, r.screen], [fieldAfter, status, mode, screen], `${setup} ${g}`);
    if (!setup) assert.equal(r.focused, true);
  }
  await context.close();
});

test("a task from another device: claimed only once the panel is free, run, and answered", async () => {
  const { context, page } = await taskPage();
  await page.evaluate(() => {
    const plain = window.api;
    window.api = async (action, data) => {
      if (action !== "memory") return plain(action, data);
      window.__api.push([action, data]);
      if (data.action === "next") return { jobs: window.__jobs };
      if (data.action === "claim") return { token: "t-" + data.id };
      return { ok: true };
    };
    window.__answers.locate = ["/home/u/Документы/Отчёт.pdf", "/home/u/Отчёт 2.odt"];
  });
  // One turn: `setup` runs first; dialogs get `replies` in turn (then "yes").
  async function turn({ jobs, setup = null, replies = [] }) {
    await page.evaluate(({ jobs, setup }) => {
      window.__jobs = jobs;
      window.__api = [];
      window.__plan = [JSON.stringify({ action: "done", reason: "Вкладки закрыты" })];
      window.__shots = ["base"];
      editMode = "ask";
      field.value = setup === "typing" ? "пишу" : "";
      receiving57 = "u1";
    }, { jobs, setup });
    const asked = [];
    let finished = false;
    const run = page.evaluate(() => remote57()).then(() => { finished = true; });
    while (!finished) {
      const text = await page.evaluate(() => (byId("prompt14").open ? byId("promptText14").textContent : null));
      if (text !== null) {
        asked.push(text);
        await page.click(replies.shift() === "no" ? "#prompt14 .cancel" : "#prompt14 .confirm");
      }
      await page.waitForTimeout(15);
    }
    await run;
    return page.evaluate((asked) => ({
      asked,
      memory: window.__api.filter(([a]) => a === "memory").map(([, d]) => d),
      status: byId("state").textContent,
      mode: editMode,
    }), asked);
  }
  const find = { id: "j1", goal: "Найди файл Отчёт" };
  const folder = { id: "j0", goal: "Отчёт.pdf", file59: true };

  // While the user types nothing is even asked for.
  const typing = await turn({ jobs: [find], setup: "typing" });
  assert.deepEqual([typing.memory, typing.asked], [[], []]);

  // A file search lists the names; the folder request is not this loop's.
  const found = await turn({ jobs: [find, folder] });
  assert.deepEqual(found.memory.map((m) => m.action), ["next", "claim", "finish"]);
  assert.deepEqual(found.memory[2], { action: "finish", id: "j1", token: "t-j1", text: "Отчёт.pdf\nОтчёт 2.odt" });
  assert.equal(found.asked[0], "С другого устройства поступило поручение. Результат будет виден на устройствах аккаунта.\n\nНайди файл Отчёт");
  assert.deepEqual([found.status, found.mode], ["Ответ передан", "ask"]);

  const cases = [
    // replies, text finished with
    [["no"], "Отклонено на ПК"],
    [["yes", "no"], "Результат остался на ПК"],
  ];
  for (const [replies, text] of cases) {
    const r = await turn({ jobs: [find], replies });
    assert.deepEqual(r.memory.at(-1), { action: "finish", id: "j1", token: "t-j1", text }, replies.join());
  }
  // Anything else runs as a screen task, in "confirm" for its length, and answers with its result.
  const screen = await turn({ jobs: [{ id: "j3", goal: "Закрой все вкладки" }] });
  assert.deepEqual(screen.memory.at(-1), { action: "finish", id: "j3", token: "t-j3", text: "Вкладки закрыты" });
  assert.equal(screen.asked.length, 4);
  assert.deepEqual([screen.mode, await page.evaluate(() => [busy, screen14])], ["ask", [false, false]]);
  // Only folder requests, or malformed jobs: nothing is claimed.
  for (const jobs of [[folder], [{ id: 5, goal: "x" }, { id: "j2", goal: "" }]]) {
    assert.deepEqual((await turn({ jobs })).memory.map((m) => m.action), ["next"]);
  }
  await context.close();
});

test("the shared folder: a document of three slices arrives whole with its hash; failures clean up", async () => {
  const crypto = require("node:crypto");
  const { context, page } = await taskPage();
  // 900,000 bytes are 1,200,000 base64 characters: more than two slices, fewer than three.
  const bytes = crypto.randomBytes(900000);
  await page.evaluate((data) => {
    window.__answers.shared_document = { name: "Отчёт.pdf", data };
    window.__answers.share_folder = "Документы";
    window.__fail = null;
    const plain = window.api;
    window.api = async (action, data) => {
      if (action !== "memory") return plain(action, data);
      window.__api.push([action, data]);
      if (window.__fail === data.action) throw window.__failText;
      if (data.action === "next") return { jobs: [{ id: "f1", goal: "отчёт", file59: true }, { id: "j9", goal: "Найди файл" }] };
      if (data.action === "claim") return { token: "t1" };
      if (data.action === "fileStart") return { id: "file-1" };
      return { ok: true };
    };
  }, bytes.toString("base64"));

  // Sharing needs the consent; then the folder is chosen and the first turn runs at once.
  await page.evaluate(() => { window.__api = []; window.__calls.length = 0; });
  const start = page.evaluate(() => toggleShare59());
  await page.waitForFunction(() => byId("prompt14").open);
  await page.click("#prompt14 .confirm");
  await start;
  await page.waitForFunction(() => !sharing59 && window.__api.some(([, d]) => d.action === "finish"));
  const sent = await page.evaluate(() => window.__api.filter(([a]) => a === "memory").map(([, d]) => d));
  assert.deepEqual(await page.evaluate(() => shared59), { code: "u1", label: "Документы" });
  assert.ok(sent.every((d) => d.owner59 === "u1"));
  const puts = sent.filter((d) => d.action === "filePut");
  assert.deepEqual(puts.map((d) => d.idx), [0, 1, 2]);
  assert.ok(Buffer.from(puts.map((d) => d.data).join(""), "base64").equals(bytes));
  const fileStart = sent.find((d) => d.action === "fileStart");
  assert.deepEqual([fileStart.name, fileStart.size, fileStart.hash], ["Отчёт.pdf", 900000, crypto.createHash("sha256").update(bytes).digest("hex")]);
  assert.deepEqual(sent.at(-1), { action: "finish", id: "f1", token: "t1", text: "Отчёт.pdf · 879 КБ · можно скачать в течение часа", fileId: "file-1", owner59: "u1" });

  // A failed slice deletes the started file and reports the error; a changed account ends sharing.
  const cases = [
    // failing action, its text, the last call, still shared
    ["filePut", "Сбой загрузки", { action: "finish", id: "f1", token: "t1", text: "Сбой загрузки", owner59: "u1" }, true],
    ["next", "Аккаунт изменился. Войди снова.", { action: "next", owner59: "u1" }, false],
  ];
  for (const [fail, text, last, shared] of cases) {
    const r = await page.evaluate(async ({ fail, text }) => {
      shared59 = { code: "u1", label: "Документы" };
      window.__fail = fail;
      window.__failText = text;
      window.__api = [];
      window.__calls.length = 0;
      await share59();
      return { sent: window.__api.map(([, d]) => d), shared: !!shared59, calls: window.__calls.map((c) => [c.name, c.args]) };
    }, { fail, text });
    assert.deepEqual(r.sent.at(-1), last, fail);
    assert.equal(r.shared, shared, fail);
    if (fail === "filePut") assert.ok(r.sent.some((d) => d.action === "fileDelete" && d.id === "file-1"));
    else assert.ok(r.calls.some(([n, a]) => n === "share_folder" && a.enable === false));
  }
  // A name with a path is never sent.
  const bad = await page.evaluate(async () => {
    window.__fail = null;
    shared59 = { code: "u1", label: "Документы" };
    window.__answers.shared_document = { name: "../секрет.txt", data: "AAAA" };
    window.__api = [];
    await share59();
    return window.__api.map(([, d]) => [d.action, d.text]);
  });
  assert.deepEqual(bad, [["next", undefined], ["claim", undefined], ["finish", "Файл недоступен"]]);
  await context.close();
});
