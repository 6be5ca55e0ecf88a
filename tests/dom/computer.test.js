// Computer control on the quick panel page in Chromium with a fake bridge: which local action takes
// a sentence, which approvals are asked and what a refusal leaves, the mode menu.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite, open } = require("../support/browser");

const suite = browserSuite();

const answers = {
  locate: ["/home/u/.local/share/applications/telegram.desktop"],
  operate: "Запрос передан системе.",
  control_ui: "Ссылка передана браузеру.",
  make_desktop_folder: "Новая папка",
  export_copy: "Irta-1.png",
};

async function quickPage() {
  const { context, page } = await open(suite.browser, `${suite.server.origin}/quick.html`, { answers });
  await page.waitForFunction(() => typeof localAction === "function" && typeof approval14 === "function");
  return { context, page };
}

// Runs one sentence through the page's local actions; approvals get the given replies in turn
// (then "yes"). Answers what the user saw and which host commands ran.
async function act(page, sentence, { mode, replies = [], snapshot = false, set = {} } = {}) {
  await page.evaluate(async ({ mode, snapshot, set }) => {
    if (mode) editMode = mode;
    window.__calls.length = 0;
    Object.assign(window.__answers, set);
    if (snapshot) {
      const c = document.createElement("canvas");
      c.width = 8; c.height = 6;
      c.getContext("2d").fillRect(0, 0, 4, 3);
      pic = c.toDataURL("image/jpeg");
    } else pic = "";
    originalIrta = null;
  }, { mode, snapshot, set });
  const asked = [];
  const run = page.evaluate((s) => localAction(s).then((took) => ({ took })), sentence);
  let done = null;
  run.then((r) => { done = r; });
  while (!done) {
    const text = await page.evaluate(() => (byId("prompt14").open ? byId("promptText14").textContent : null));
    if (text !== null) {
      asked.push(text);
      await page.click(replies.shift() === "no" ? "#prompt14 .cancel" : "#prompt14 .confirm");
    }
    await page.waitForTimeout(20);
  }
  return page.evaluate(({ took, asked }) => ({
    took, asked,
    shown: byId("answer").textContent,
    status: byId("state").textContent,
    calls: window.__calls.filter((c) => c.name && c.name !== "widget_action" && c.name !== "relay").map((c) => [c.name, c.args]),
    busy,
  }), { took: done.took, asked });
}

test("each sentence goes to the first local action that fits it, or on to the chat", async () => {
  const { context, page } = await quickPage();
  const cases = [
    ["Создай папку на рабочем столе", {}, [["make_desktop_folder", { name: "Новая папка" }]]],
    ["ирта, сделай новую папку на рабочем столе под названием \"Счета\"!", {}, [["make_desktop_folder", { name: "Счета" }]]],
    ["Сохрани в PNG", { snapshot: true }, [["export_copy", "png"]]],
    ["конвертируй to .webp!", { snapshot: true }, [["export_copy", "webp"]]],
    ["Открой калькулятор", { snapshot: true }, null],
    ["открой калькулятор", {}, [["launch_known", { id: "calc", probe: true }], ["launch_known", { id: "calc" }]]],
    ["Привет, Ирта, запусти Finder.", {}, [["launch_known", { id: "files", probe: true }], ["launch_known", { id: "files" }]]],
    ["открой проводник", {}, [["launch_known", { id: "files", probe: true }], ["launch_known", { id: "files" }]]],
    ["открой текстовый редактор", {}, [["launch_known", { id: "notes", probe: true }], ["launch_known", { id: "notes" }]]],
    ["новая вкладка", {}, [["control_ui", { op: "nav", value: "tab", target: "" }]]],
    ["открой example.com", {}, [["control_ui", { op: "site", value: "example.com", target: "" }]]],
    ["Открой Telegram", {}, [["locate", { query: "Telegram", apps: true }], ["operate", { path: answers.locate[0], op: "open", old: "", new: "" }]]],
    ["Какая завтра погода?", {}, null],
    ["в png", {}, null],
  ];
  for (const [sentence, opts, want] of cases) {
    const r = await act(page, sentence, { mode: "allow", ...opts });
    assert.equal(r.took, want !== null, sentence);
    const calls = r.calls.map(([name, args]) => (name === "export_copy" ? [name, args.format] : [name, args]));
    assert.deepEqual(calls, want || [], sentence);
    assert.equal(r.busy, false, sentence);
  }
  // The picture that reaches the host is the requested format.
  const r = await act(page, "в формат png", { mode: "allow", snapshot: true });
  const data = Buffer.from(r.calls[0][1].data, "base64");
  assert.equal(data.subarray(1, 4).toString(), "PNG");
  assert.equal(r.shown, "Готово! Загрузки → Irta-1.png");
  assert.equal(await page.evaluate(() => pic), "", "the snapshot goes after the conversion");

  // In screen-task mode a sentence becomes a screen task, after the desktop folder had its turn.
  await page.evaluate(() => { window.taskScreen14 = true; window.__tasks = []; run14 = (goal) => window.__tasks.push(goal); });
  assert.deepEqual((await act(page, "Создай папку на рабочем столе", { mode: "confirm" })).calls[0][0], "make_desktop_folder");
  // The folder ends screen-task mode; the next sentence finds it on again.
  assert.equal(await page.evaluate(() => window.taskScreen14), false);
  await page.evaluate(() => setScreen14(true));
  const task = await act(page, "Открой Telegram и напиши Пете", { mode: "confirm" });
  assert.deepEqual([task.took, task.calls, await page.evaluate(() => window.__tasks)], [true, [], ["Открой Telegram и напиши Пете"]]);
  await context.close();
});

test("approvals: what each asks, what a refusal says, and that nothing runs without them", async () => {
  const { context, page } = await quickPage();
  const askText = "Выбран режим «Только чат». Открой «+» → «Управление компьютером» и выбери режим.";
  const cases = [
    // sentence, options, questions asked, text shown (or status), commands run
    ["открой калькулятор", { mode: "ask" }, [], askText, []],
    ["Найди файл Отчёт", { mode: "ask" }, [], askText, []],
    ["создай папку на рабочем столе", { mode: "ask" }, [], "Включи «С подтверждением» в меню управления компьютером.", []],
    // only the look for the application ran, which starts nothing
    ["открой калькулятор", { mode: "confirm", replies: ["no"] }, ["Открыть калькулятор?"], "Отменено", [["launch_known", { id: "calc", probe: true }]]],
    ["Сохрани как jpg", { mode: "confirm", replies: ["no"], snapshot: true }, ["Сохранить копию JPG в «Загрузки»?"], "Отменено", []],
    ["создай папку на рабочем столе с названием Архив", { mode: "confirm", replies: ["no"] }, ["Создать папку «Архив» на рабочем столе?"], "Создание отменено.", []],
    ["Найди файл Отчёт", { mode: "confirm", replies: ["no"] }, ["Искать файл «Отчёт» на этом компьютере?"], "Поиск отменён.", []],
    ["обнови страницу", { mode: "confirm", replies: ["no"] }, ["Обновить страницу?"], "Отменено", []],
    ["нажми кнопку Сохранить в хром", { mode: "confirm", replies: ["no"] }, ["Нажать «Сохранить» в Google Chrome?"], "Отменено", []],
    ["нажми на ссылку", { mode: "confirm" }, [], "Уточни название кнопки.", []],
    ["найди в интернете рецепт", { mode: "confirm", replies: ["no"] }, ["Искать в Яндексе «рецепт»?"], "Отменено", []],
    // a sensitive sentence asks even in the autonomous mode
    ["нажми Удалить", { mode: "allow", replies: ["no"] }, ["Нажать «Удалить» в последнем активном окне?"], "Отменено", []],
    ["открой сайт pay.example.com", { mode: "allow", replies: ["no"] }, ["Открыть сайт pay.example.com?"], "Отменено", []],
    ["открой сайт example.com", { mode: "allow" }, [], "Ссылка передана браузеру.", [["control_ui", { op: "site", value: "example.com", target: "" }]]],
    ["открой", { mode: "confirm" }, [], null, []],
  ];
  for (const [sentence, opts, asked, shown, calls] of cases) {
    const r = await act(page, sentence, opts);
    assert.deepEqual(r.asked, asked, sentence);
    if (shown !== null) assert.equal(r.shown, shown, sentence);
    assert.deepEqual(r.calls, calls, sentence);
  }

  // One found file whose name differs: listed in "allow", carried out after asking in "confirm";
  // the path asked about is the one that runs, and refusing it only sets the status.
  const found = { locate: ["/home/u/Documents/Отчёт 2024.txt"] };
  const listed = await act(page, "открой файл Отчёт", { mode: "allow", set: found });
  assert.deepEqual([listed.asked, listed.calls.map((c) => c[0])], [[], ["locate"]]);
  assert.match(listed.shown, /^Выбери файл · 1/);
  const refused = await act(page, "открой файл Отчёт", { mode: "confirm", replies: ["yes", "no"], set: found });
  assert.deepEqual(refused.asked, ["Искать файл «Отчёт» на этом компьютере?", "Открыть?\n/home/u/Documents/Отчёт 2024.txt"]);
  assert.deepEqual([refused.status, refused.calls.map((c) => c[0])], ["Отменено", ["locate"]]);

  // A list button carries out its own path with its own operation.
  const again = await act(page, "найди файл Отчёт", { mode: "allow", set: found });
  assert.match(again.shown, /^Выбери файл · 1/);
  await page.evaluate(() => { window.__calls.length = 0; });
  await page.click(".found12-row button:has-text('В папке')");
  await page.waitForFunction(() => window.__calls.some((c) => c.name === "operate"));
  assert.deepEqual(await page.evaluate(() => window.__calls.find((c) => c.name === "operate").args),
    { path: found.locate[0], op: "show", old: "", new: "" });

  // Nothing found, and a failing host command: clear texts, not busy afterwards.
  const none = await act(page, "Открой Telegram", { mode: "allow", set: { locate: [] } });
  assert.equal(none.shown, "Приложение не найдено. Назови его как в списке установленных программ.");
  const failed = await act(page, "открой калькулятор", { mode: "allow", set: { launch_known: { error: "Не удалось открыть приложение" } } });
  assert.deepEqual([failed.shown, failed.busy], ["Не удалось открыть приложение", false]);
  // No such application installed: said at once, nothing asked and nothing started.
  const missing = await act(page, "открой калькулятор", { mode: "confirm", set: { launch_known: false } });
  assert.deepEqual([missing.shown, missing.asked, missing.calls.length, missing.busy],
    ["На этом компьютере не нашлось приложения «калькулятор». Установи его или назови программу, которая есть.", [], 1, false]);
  await context.close();
});

test("the computer-control menu: ask at start, consent before the autonomous mode, the current one marked", async () => {
  const { context, page } = await quickPage();
  assert.equal(await page.evaluate(() => editMode), "ask");
  const modes = () => page.evaluate(() => [...byId("toolbox").querySelectorAll("button.tool[aria-pressed]")]
    .map((b) => b.querySelector(".name").textContent + (b.getAttribute("aria-pressed") === "true" ? " ✓" : "")));
  await page.click("#miniMore");
  await page.click("#toolbox button:has-text('Управление компьютером')");
  assert.deepEqual(await modes(), ["Только чат ✓", "С подтверждением", "Автономно"]);
  const lines = await page.evaluate(() => byId("toolbox").textContent);
  for (const t of ["Папка для телефона", "Принимать поручения", "Задачи на экране", "В этом режиме опиши задачу своими словами.",
    "Попробуй «Открой Telegram», «Найди файл Отчёт» или «Добавь в файл План.txt: купить билеты»."]) assert.ok(lines.includes(t), t);

  await page.click("#toolbox button:has-text('Автономно')");
  await page.waitForSelector("#prompt14[open]");
  assert.match(await page.textContent("#promptText14"), /^До выхода из Ирты текстовые команды смогут .* Разрешить\?$/);
  await page.click("#prompt14 .cancel");
  await page.waitForFunction(() => !byId("prompt14").open);
  assert.deepEqual([await page.evaluate(() => editMode), await modes()], ["ask", ["Только чат ✓", "С подтверждением", "Автономно"]]);

  await page.click("#toolbox button:has-text('Автономно')");
  await page.click("#prompt14 .confirm");
  await page.waitForFunction(() => editMode === "allow");
  assert.deepEqual(await modes(), ["Только чат", "С подтверждением", "Автономно ✓"]);

  // The screen-task switch from "ask" moves to "confirm", closes the menu and focuses the field.
  await page.click("#toolbox button:has-text('Только чат')");
  await page.waitForFunction(() => editMode === "ask");
  await page.evaluate(() => { window.__screen = []; setScreen14 = (on) => { window.__screen.push(on); window.taskScreen14 = on; }; });
  await page.click("#toolbox button:has-text('Задачи на экране')");
  assert.deepEqual(await page.evaluate(() => [editMode, window.__screen, menuOn, document.activeElement === field]), ["confirm", [true], false, true]);
  await context.close();
});
