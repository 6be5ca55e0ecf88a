// The quick panel's tools in Chromium against the service double: the menu, memory, skills, jobs,
// continuing a chat, the risk check, lookups, text files and the widget settings.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite } = require("../support/browser");
const { openQuick } = require("../support/quick");

const suite = browserSuite({ cloud: true });

const signals = (page) => page.evaluate(() => window.__calls.filter((c) => c.name === "widget_action").map((c) => c.args.action));
const texts = (page, selector) => page.$$eval(selector, (els) => els.map((e) => e.textContent));
const toolbox = (page) => texts(page, "#toolbox h2, #toolbox button, #toolbox .line, #toolbox .note, #toolbox .fact span");
const answer = (page) => page.$eval("#answer", (e) => e.innerText.trim());
const status = (page) => page.$eval("#state", (e) => e.textContent);
const menuTitle = (page) => page.$eval("#toolbox h2", (e) => e.textContent).catch(() => null);

async function tool(page, ...labels) {
  for (const label of labels) await page.locator("#toolbox button", { hasText: label }).first().click();
}

// Answers the open approval and returns its text.
async function approve(page, yes = true) {
  await page.waitForSelector("#prompt14[open]");
  const text = await page.$eval("#promptText14", (e) => e.textContent);
  await page.click(yes ? "#prompt14 .confirm" : "#prompt14 .cancel");
  return text;
}

async function choices(page) {
  await page.waitForSelector("#choices[open]");
  return {
    title: await page.$eval("#menuTitle", (e) => e.textContent),
    entries: await page.$$eval("#options > *", (els) => els.map((e) => e.innerText.replace(/\s*\n\s*/g, " | ").trim())),
  };
}

// The extra buttons sit behind "Ещё" or the menu; their own behaviour is what these tests look at.
async function until(check) {
  while (!(await check())) await new Promise((r) => setTimeout(r, 20));
}

const press = (page, id) => page.$eval(`#${id}`, (b) => b.click());

const typeAndSend = async (page, text) => {
  await page.fill("#ask", text);
  await page.press("#ask", "Enter");
};

test("the tools menu: entries, sub-pages, Назад, closing with + and with Escape", async () => {
  const { context, page } = await openQuick(suite);
  await page.click("#miniMore");
  assert.ok(await page.evaluate(() => document.body.classList.contains("popping") && menuOn));
  assert.equal(await page.getAttribute("#miniMore", "aria-expanded"), "true");
  assert.deepEqual(await toolbox(page), ["Инструменты", "Прикрепить файл", "Прикрепить изображение", "Память Ирты",
    "Снимок экрана", "Управление компьютером", "Настройки виджета", "Ещё действия"]);
  assert.deepEqual((await signals(page)).slice(-1), ["menu"]);

  await tool(page, "Ещё действия");
  assert.deepEqual(await toolbox(page), ["Ещё действия", "Назад", "Навыки", "Задачи", "Продолжить чат", "Перевести",
    "Исправить", "Переписать", "Проверить риски"]);
  await tool(page, "Назад");
  assert.equal(await menuTitle(page), "Инструменты");
  // the keyboard walks the entries and wraps around
  const focused = () => page.evaluate(() => document.activeElement.textContent);
  assert.equal(await focused(), "Прикрепить файл");
  await page.keyboard.press("ArrowUp");
  assert.equal(await focused(), "Ещё действия");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  assert.equal(await focused(), "Прикрепить изображение");

  // Escape closes the menu only: the panel stays, folded back to its bar
  await page.keyboard.press("Escape");
  assert.equal(await page.evaluate(() => menuOn || document.body.classList.contains("popping")), false);
  assert.deepEqual(await toolbox(page), []);
  let sent = await signals(page);
  assert.equal(sent.at(-1), "fold");
  assert.ok(!sent.includes("close"));
  assert.equal(await page.evaluate(() => document.activeElement.id), "ask");

  await page.click("#miniMore");
  await page.click("#miniMore");
  assert.equal(await page.evaluate(() => menuOn), false);
  assert.equal(await page.getAttribute("#miniMore", "aria-expanded"), "false");

  // an entry of "Ещё действия" grows the panel and presses its button
  await page.fill("#ask", "Срочно: http://bit.ly/x");
  await page.click("#miniMore");
  await tool(page, "Ещё действия", "Проверить риски");
  assert.equal(await page.evaluate(() => menuOn || document.body.classList.contains("compact")), false);
  assert.match(await answer(page), /^Тебя торопят/);
  sent = await signals(page);
  assert.ok(sent.lastIndexOf("grow") > sent.lastIndexOf("menu"));
  await context.close();
});

test("memory: the list, forgetting a fact, remembering the field's text", async () => {
  const alice = suite.cloud.account("mem");
  alice.memory = [{ id: "m1", text: "Люблю чай" }, { id: "m2", text: "<img src=x onerror=alert(1)> живу в Казани" }];
  const { context, page } = await openQuick(suite, { account: "mem" });
  await page.click("#miniMore");
  await tool(page, "Память Ирты");
  await page.waitForFunction(() => document.querySelector("#toolbox h2").textContent.includes("·"));
  assert.deepEqual(await toolbox(page), ["Память Ирты · 2", "Назад", "Запомнить текст из поля", "Люблю чай", "Забыть",
    "<img src=x onerror=alert(1)> живу в Казани", "Забыть"]);
  assert.equal(await page.$$eval("#toolbox img", (e) => e.length), 0);

  await tool(page, "Запомнить текст из поля");
  assert.equal((await toolbox(page)).at(-1), "Сначала введи факт в строке ниже");

  // "Забыть" asks, removes, redraws; refusing leaves the fact
  await page.locator("#toolbox .fact button").first().click();
  assert.equal(await approve(page, false), "Забыть запись?");
  assert.equal(suite.cloud.calls("memory").filter((r) => r.json.action === "remove").length, 0);
  await page.locator("#toolbox .fact button").first().click();
  await approve(page);
  await page.waitForFunction(() => document.querySelector("#toolbox h2").textContent === "Память Ирты · 1");
  assert.deepEqual(alice.memory.map((m) => m.id), ["m2"]);

  // remembering: an empty field, then a fact, with the memory profile off and on
  await page.keyboard.press("Escape");
  await press(page, "remember");
  assert.equal(await status(page), "Введи факт");
  for (const [enabled, said] of [[false, "Запись сохранена. Чтобы использовать её в ответах, включи память в разделе «Моя Ирта»."],
    [true, "Запомнила. Смогу учесть это в других чатах."]]) {
    alice.profile.enabled = enabled;
    await page.fill("#ask", `Кот Барсик ${enabled}`);
    await page.click("#miniMore");
    await tool(page, "Память Ирты", "Запомнить текст из поля");
    assert.equal(await approve(page), `Сохранить в памяти аккаунта?\n\nКот Барсик ${enabled}`);
    await page.waitForFunction((t) => document.getElementById("answer").innerText.includes(t), said);
    assert.equal(alice.memory[0].text, `Кот Барсик ${enabled}`);
    assert.equal(await page.inputValue("#ask"), "");
    assert.equal((await signals(page)).at(-1), "happy");
  }
  await context.close();
});

test("a late reply draws nothing into a menu that was closed or moved on", async () => {
  suite.cloud.account("late").memory = [{ id: "x", text: "Поздний факт" }];
  const q = await openQuick(suite, { account: "late" });
  const { page } = q;
  for (const move of ["close", "reopen", "subpage"]) {
    q.hold("memory");
    await page.click("#miniMore");
    await tool(page, "Память Ирты");
    await until(() => q.held.length === 1);
    await page.keyboard.press("Escape");
    if (move === "reopen") await page.click("#miniMore");
    if (move === "subpage") await page.click("#miniMore").then(() => tool(page, "Настройки виджета"));
    await q.release();
    await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    const want = { close: [], reopen: ["Инструменты"], subpage: ["Настройки виджета"] }[move];
    assert.deepEqual((await toolbox(page)).slice(0, 1), want, move);
    assert.ok(!(await toolbox(page)).includes("Поздний факт"), move);
    if (move !== "close") await page.keyboard.press("Escape");
  }
  await q.context.close();
});

test("skills: creating one, a second while the first waits, and using them", async () => {
  const code = suite.cloud.account("sk").code;
  const created = [
    { id: "c1", title: "Подпись", text: "С уважением, {текст}. {текст}!", ai: false },
    { id: "c2", title: "<b>Жирный</b>", text: "Объясни", ai: true },
  ];
  const { context, page } = await openQuick(suite, {
    account: "sk", storage: { [`irta1:${code}`]: JSON.stringify({ created }) },
  });
  await typeAndSend(page, "Создай навык «Редактор»: Исправь ошибки в {текст}");
  assert.equal(await approve(page), "Сохранить навык «Редактор»?\nИсправь ошибки в {текст}\nС ИИ");
  await page.waitForFunction(() => document.getElementById("answer").innerText.includes("Сохранила."));
  const waiting = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), `quickSkill:${code}`));
  assert.match(waiting.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.deepEqual({ ...waiting, id: "" }, { id: "", title: "Редактор", text: "Исправь ошибки в {текст}", ai: true, icon: "✨" });
  assert.equal(await page.inputValue("#ask"), "");
  assert.equal((await signals(page)).at(-1), "done");

  // the chat has not taken the first one: the second is refused and the first stays
  await typeAndSend(page, "создай навык Подпись2: шаблон Всего доброго");
  assert.equal(await approve(page), "Сохранить навык «Подпись2»?\nВсего доброго\n\n{текст}\nШаблон");
  await page.waitForFunction(() => document.getElementById("state").textContent === "Открой основной чат для импорта предыдущего навыка");
  assert.equal(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), `quickSkill:${code}`)).title, "Редактор");

  await typeAndSend(page, "создай навык: ");
  await page.waitForFunction(() => document.getElementById("state").textContent === "Укажи название и инструкцию через двоеточие");

  // the list: create, the waiting skill, the account's skills (titles as text)
  await page.fill("#ask", "");
  await press(page, "skills");
  const list = await choices(page);
  assert.equal(list.title, "Мои навыки");
  assert.deepEqual(list.entries, ["Создать навык | Напиши название и действие", "Редактор | Исправь ошибки в {текст}",
    "Подпись | С уважением, {текст}. {текст}!", "<b>Жирный</b> | Объясни"]);
  await page.locator("#options button", { hasText: "Редактор" }).click();
  assert.equal(await page.inputValue("#ask"), "Исправь ошибки в ");

  await page.fill("#ask", "Иван");
  await press(page, "skills");
  await page.locator("#options button", { hasText: "Подпись" }).click();
  await page.waitForFunction(() => document.getElementById("answer").innerText.includes("С уважением, Иван. Иван!"));

  await page.fill("#ask", "про ветер");
  await press(page, "skills");
  await page.locator("#options button", { hasText: "Жирный" }).click();
  assert.equal(await page.inputValue("#ask"), "Объясни\nпро ветер");

  await page.fill("#ask", "");
  await press(page, "skills");
  await page.locator("#options button", { hasText: "Создать навык" }).click();
  assert.equal(await page.inputValue("#ask"), "Создай навык «Редактор»: Исправь ошибки в {текст}");
  await context.close();
});

test("a damaged waiting-skill entry blocks nothing and is replaced", async () => {
  const code = suite.cloud.account("damaged").code;
  const q = await openQuick(suite, { account: "damaged", storage: { [`quickSkill:${code}`]: "{не json" } });
  await q.ask("создай навык Итог: подведи итог");
  await approve(q.page);
  await q.page.waitForFunction(() => document.getElementById("answer").innerText.includes("Сохранила."));
  assert.equal(JSON.parse(await q.page.evaluate((k) => localStorage.getItem(k), `quickSkill:${code}`)).title, "Итог");
  await q.context.close();
});

test("background jobs: the list, starting both kinds, and the finished-job signal", async () => {
  const a = suite.cloud.account("jobs");
  a.activity.push({ kind: "task", id: "t1", title: "Отчёт", state: "done", answer: "Итог: **всё хорошо**", started: Date.now() },
    { kind: "task", id: "t2", title: "Черновик", state: "running", started: Date.now() + 1e9 },
    { kind: "transfer", id: "t3", title: "Чужое", state: "ready" });
  const { context, page } = await openQuick(suite, { account: "jobs" });
  await press(page, "jobs");
  const list = await choices(page);
  assert.equal(list.title, "Фоновые задачи");
  assert.deepEqual(list.entries, ["Выжимка без ИИ | Отправить текст из поля на сервер",
    "Поручить Ирте · 1 ответ | Отправить текст из поля на сервер", "Отчёт | Открыть", "Черновик | В работе"]);
  await page.locator("#options button", { hasText: "Отчёт" }).click();
  await page.waitForFunction(() => document.getElementById("answer").innerText.includes("Итог: всё хорошо"));
  await press(page, "jobs");
  await page.locator("#options button", { hasText: "Черновик" }).click();
  await page.waitForFunction(() => document.getElementById("answer").innerText === "Пока нет результата");

  // no text: nothing starts
  await press(page, "jobs");
  await page.locator("#options button", { hasText: "Выжимка без ИИ" }).click();
  assert.equal(await status(page), "Нужен текст без картинки");
  assert.equal(suite.cloud.calls("activity").filter((r) => r.json.action === "start").length, 0);

  for (const [entry, want] of [["Выжимка без ИИ", { model: 0, gatewayId: "", mode: "auto", local: "summary" }],
    ["Поручить Ирте · 1 ответ", { model: 8, gatewayId: "slot-08", mode: "auto", local: "" }]]) {
    await page.fill("#ask", "Напиши текст письма");
    await press(page, "jobs");
    await page.locator("#options button", { hasText: entry }).click();
    await page.waitForFunction(() => localStorage.getItem(`jobPing:${session}`));
    assert.equal(await status(page), "Отправлено. Результат появится в задачах.");
    const sent = suite.cloud.calls("activity").filter((r) => r.json.action === "start").at(-1).json;
    assert.match(sent.id, /^[0-9a-f-]{36}$/);
    assert.deepEqual({ ...sent, id: "" }, { action: "start", id: "", text: "Напиши текст письма", ...want });
    const ping = Number(await page.evaluate((k) => localStorage.getItem(k), `jobPing:${a.code}`));
    assert.ok(Date.now() - ping < 60000, entry);
    await page.evaluate(() => localStorage.removeItem(`jobPing:${session}`));
  }
  // the start ran but its answer was lost: the retry of the same text is the same job
  const jobsBefore = a.activity.length;
  await page.fill("#ask", "Сверь счета за май");
  for (const lost of [true, false]) {
    await press(page, "jobs");
    const entry = page.locator("#options button", { hasText: "Выжимка без ИИ" });
    await entry.waitFor();
    if (lost) suite.cloud.knob("activity", { dropAfter: true });  // after the list: the start's answer is lost
    await entry.click();
    if (lost) await page.waitForFunction(() => !window.busy && document.getElementById("answer").innerText.trim() !== "");
    else await page.waitForFunction(() => localStorage.getItem(`jobPing:${session}`));
  }
  const retried = suite.cloud.calls("activity").filter((r) => r.json.action === "start").slice(-2).map((r) => r.json.id);
  assert.equal(retried[0], retried[1]);
  assert.equal(a.activity.length, jobsBefore + 1);

  // the chat window writes the signal in the shared storage: the mascot is told once
  const chat = await context.newPage();
  await chat.goto(suite.server.origin + "/chat-window");  // any page of the same origin shares the storage
  const before = (await signals(page)).filter((s) => s === "done").length;
  await chat.evaluate((k) => localStorage.setItem(k, String(Date.now())), `taskSignal:${a.code}`);
  await page.waitForFunction((n) => window.__calls.filter((c) => c.args?.action === "done").length > n, before);
  await chat.evaluate(() => localStorage.setItem("taskSignal:someone-else", "1"));
  await chat.evaluate((k) => localStorage.setItem(k, "again"), `jobPing:${a.code}`);
  await page.waitForFunction(() => localStorage.getItem(`jobPing:${session}`) === "again");
  assert.equal((await signals(page)).filter((s) => s === "done").length, before + 1);
  await context.close();
});

test("continuing a chat: local and synchronised chats, 12 at most, no project chats, the replace question", async () => {
  const a = suite.cloud.account("resume");
  const row = (q, ans, extra = {}) => [q, ans, extra.label ?? "Ирта", extra.files ?? [], extra.flag ?? null, extra.project ?? "", extra.id];
  const chat = (n, extra = {}) => [row(`Вопрос ${n}`, `Ответ ${n}`, extra), row(`Ещё ${n}`, `Последний ответ ${n}`)];
  const local = [
    chat("L1", { id: "conv-L1" }), chat("L2"), [row("<img src=x onerror=alert(1)>", "ответ")], chat("L4"), chat("L5"),
    chat("P1", { project: "proj-1", id: "conv-P1" }),
    [row("Открой Telegram", "Открыто", { label: "Ирта ⚡" }), row("файл", "ок", { files: [{ id: "f" }] }), row("ждём", "…", { flag: "wait59:1:2" })],
    chat("L6"),
  ];
  const cloudChats = [
    chat("L1", { id: "conv-L1" }), chat("L2"), chat("P2", { project: "proj-2" }),
    ...["C1", "C2", "C3", "C4", "C5", "C6", "C7"].map((n) => chat(n, { id: `conv-${n}` })),
  ];
  a.data = { chats: cloudChats };
  const { context, page } = await openQuick(suite, {
    account: "resume", storage: { [`irta1:${a.code}`]: JSON.stringify({ chats: local, syncOn: true }) },
  });
  await press(page, "resume");
  const list = await choices(page);
  assert.equal(list.title, "Продолжить в отдельной ветке");
  assert.equal(list.entries.length, 12);
  assert.deepEqual(list.entries.slice(0, 3), ["Вопрос L1 | Последний ответ L1", "Вопрос L2 | Последний ответ L2",
    "<img src=x onerror=alert(1)> | ответ"]);
  assert.equal(list.entries.at(-1), "Вопрос C6 | Последний ответ C6");
  assert.ok(!list.entries.some((e) => /P1|P2|Telegram/.test(e)));
  assert.equal(await page.$$eval("#options img", (e) => e.length), 0);
  assert.equal(suite.cloud.calls("sync").length, 1);

  // with a conversation going, choosing asks first; refusing keeps it
  await page.evaluate(() => { keepRows = [["мой", "разговор", "Ирта", [], null, ""]]; });
  await page.locator("#options button", { hasText: "Вопрос L4" }).click();
  assert.equal(await approve(page, false), "Заменить текущий временный разговор?");
  assert.equal(await page.evaluate(() => keepRows[0][0]), "мой");
  await press(page, "resume");
  await page.locator("#options button", { hasText: "Вопрос L4" }).click();
  await approve(page);
  await page.waitForFunction(() => document.getElementById("answer").innerText.includes("Последний ответ L4"));
  const state = await page.evaluate(() => ({ keepRows, historyQ, latestLength, thread: document.getElementById("previous").innerText }));
  assert.deepEqual(state.keepRows, [["Вопрос L4", "Ответ L4", "Ирта", [], null, ""], ["Ещё L4", "Последний ответ L4", "Ирта", [], null, ""]]);
  assert.deepEqual(state.historyQ, [["Вопрос L4", "Ответ L4"], ["Ещё L4", "Последний ответ L4"]]);
  assert.equal(state.latestLength, -1);
  assert.match(state.thread, /Вопрос L4[\s\S]*Ответ L4[\s\S]*Ещё L4/);
  await context.close();
});

test("continuing a chat with nothing to continue, and without synchronisation", async () => {
  const { context, page } = await openQuick(suite, { account: "empty" });
  await press(page, "resume");
  assert.deepEqual((await choices(page)).entries,
    ["Пока нет личных бесед. Открой основной чат и включи синхронизацию, чтобы увидеть диалоги с других устройств."]);
  assert.equal(suite.cloud.calls("sync").filter((r) => r.account === "empty").length, 0);
  await context.close();
});

test("the risk check answers on the device and sends nothing", async () => {
  const q = await openQuick(suite, { account: "risk" });
  const { context, page } = q;
  await until(() => q.relays("state").length > 0);
  await q.idle();
  await press(page, "guard");
  assert.equal(await status(page), "Вставь текст");

  const before = suite.cloud.requests.length;
  const calls = q.relays().length;
  await page.fill("#ask", "Срочно подтвердите вход: https://clck.ru/3Xyz и http://user:pw@10.0.0.7/pay");
  await press(page, "guard");
  assert.equal(await answer(page), ["Просят данные для входа или платежа.", "Тебя торопят или пугают блокировкой.",
    "Адрес назначения — clck.ru", "Адрес требует дополнительной проверки. Сверь домен с официальным.",
    "Адрес назначения — 10.0.0.7", "Ссылка не использует HTTPS.", "",
    "Проверка по признакам не подтверждает безопасность. Не сообщай коды и не открывай сомнительные ссылки. Проверь запрос через знакомый официальный канал."].join("\n"));
  assert.equal(await status(page), "Локально");
  assert.equal((await signals(page)).at(-1), "happy");
  assert.equal(q.relays().length, calls);
  assert.equal(suite.cloud.requests.length, before);
  await context.close();
});

test("web lookups from the field: the answer, the site, and a reply without rows", async () => {
  const { context, page } = await openQuick(suite, { account: "look" });
  await typeAndSend(page, "Ирта, найди мне на ютубе рецепт борща");
  await page.waitForFunction(() => document.getElementById("state").textContent && document.getElementById("state").textContent !== "Ищу…");
  const sent = suite.cloud.calls("memory").at(-1).json;
  assert.deepEqual(sent, { action: "lookup", text: "рецепт борща", site: "youtube" });
  const shown = await answer(page);
  assert.match(shown, /^Поиск · youtube · 3\n\nрецепт борща — источник 1\nСведения 1 о «рецепт борща»\.\nhttps:\/\/example\.test\/1/);
  assert.equal(await status(page), "Поиск · youtube");
  assert.equal((await signals(page)).at(-1), "done");

  suite.cloud.knob("memory", { reply: { source: "Поиск" } });
  await typeAndSend(page, "поищи погоду");
  await page.waitForFunction(() => document.querySelector("#answer .message")?.textContent === "Для поиска войди в облачный чат.");
  // the dead end offers its way out
  assert.equal(await page.innerText("#answer button.way"), "Войти в облачный чат");
  assert.equal((await signals(page)).at(-1), "confused");
  assert.equal(await page.inputValue("#ask"), "поищи погоду");
  assert.equal(await page.evaluate(() => busy), false);
  await context.close();
});

test("text files: picked, dropped or received, with every refusal", async () => {
  const { context, page } = await openQuick(suite, { account: "files", answers: { incoming: null } });
  const pick = async (name, content) => {
    await page.click("#miniMore");
    await page.setInputFiles("#documentInput", { name, mimeType: "text/plain", buffer: Buffer.from(content) });
  };
  const note = () => page.waitForSelector("#toolbox .note").then((e) => e.textContent());
  const cases = [
    ["много.txt", "a".repeat(12000), "Нужен непустой текст до 11 000 знаков."],
    ["big.log", "a".repeat(44001), "Выбери текстовый файл до 11 000 знаков."],
    ["пусто.md", "", "Нужен непустой текст до 11 000 знаков."],
    ["bin.json", "{\"a\":\0}", "Нужен непустой текст до 11 000 знаков."],
    ["picture.gif", "GIF89a", "Выбери текстовый файл до 11 000 знаков."],
  ];
  for (const [name, content, want] of cases) {
    await pick(name, content);
    assert.equal(await note(), want, name);
    await page.keyboard.press("Escape");
  }
  assert.equal(await page.inputValue("#ask"), "");

  // a Windows Cyrillic file reads as its text; the field's draft is kept after a question
  await page.fill("#ask", "Что в файле?");
  await pick("заметки.txt", Buffer.from([0xcf, 0xf0, 0xe8, 0xe2, 0xe5, 0xf2]));
  assert.equal(await approve(page), "Добавить текст файла к черновику?");
  await page.waitForFunction(() => document.getElementById("answer").innerText === "Текст файла добавлен к вопросу. Проверь его перед отправкой.");
  assert.equal(await page.inputValue("#ask"), "Что в файле?\n📎 заметки.txt\nПривет");
  assert.equal(await page.evaluate(() => menuOn), false);

  // too long together with the draft
  await page.fill("#ask", "я".repeat(10990));
  await pick("a.csv", "x,y");
  assert.equal(await note(), "Файл и вопрос вместе должны уместиться в 11 000 знаков.");
  await page.keyboard.press("Escape");

  // dropped on the panel
  await page.fill("#ask", "");
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(["# Заголовок\nтекст"], "план.md"));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.getElementById("ask").value === "📎 план.md\n# Заголовок\nтекст");

  // received from the host, with a name that tries to break the field's lines
  await page.fill("#ask", "");
  await page.evaluate((content) => {
    window.__answers.incoming = ["evil\nname.txt", content];
    importIrta();
  }, Buffer.from("строка").toString("base64"));
  await page.waitForFunction(() => document.getElementById("ask").value === "📎 evil name.txt\nстрока");
  await context.close();
});

test("widget settings: both switches on by default, stored as yes or no, with their signals", async () => {
  const { context, page } = await openQuick(suite, { account: "widget" });
  await page.click("#miniMore");
  await tool(page, "Настройки виджета");
  const switches = () => page.$$eval("#toolbox [role=menuitemcheckbox]", (els) => els.map((e) => [e.textContent, e.getAttribute("aria-checked")]));
  assert.deepEqual(await switches(), [["Звуки Ирты", "true"], ["Поверх окон", "true"]]);
  const stored = () => page.evaluate(() => [localStorage.getItem("sounds11"), localStorage.getItem("pin11")]);

  await tool(page, "Звуки Ирты");
  assert.deepEqual(await stored(), ["no", null]);
  assert.notEqual((await signals(page)).at(-1), "happy");
  await tool(page, "Звуки Ирты");
  assert.deepEqual(await stored(), ["yes", null]);
  assert.equal((await signals(page)).at(-1), "happy");
  await tool(page, "Поверх окон");
  assert.deepEqual(await stored(), ["yes", "no"]);
  assert.equal((await signals(page)).at(-1), "unpin");
  assert.deepEqual(await switches(), [["Звуки Ирты", "true"], ["Поверх окон", "false"]]);

  // the next start reads the stored choice
  await page.reload();
  await page.waitForFunction(() => window.__calls.some((c) => c.args?.action === "unpin"));
  await page.click("#miniMore");
  await tool(page, "Настройки виджета");
  assert.deepEqual(await switches(), [["Звуки Ирты", "true"], ["Поверх окон", "false"]]);
  await tool(page, "Поверх окон");
  assert.equal((await signals(page)).at(-1), "pin");
  await context.close();
});
