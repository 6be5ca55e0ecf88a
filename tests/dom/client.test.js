// The chat client's data layer in Chromium against the service double: the record's one writer
// under imports and full storage, the account poll, transfers and saving, files asked from the
// computer, computer tasks and lookups from the chat.
const test = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const { browserSuite } = require("../support/browser");
const { routes, openClient } = require("../support/client");

const suite = browserSuite({ routes, cloud: true });
const UNSAVED = "Не удалось сохранить сообщение. Проверь доступ к хранилищу браузера.";
const HASH = "Контрольная сумма не совпадает. Повтори загрузку.";
const SAVED = "Сохранено в «Загрузки».";
const rowOf = (q) => [q, "ответ", "Ирта", [], null, ""];
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem(workspaceKey18())));

test("a handoff that arrives while a chat is open and a row added after it are both kept", async () => {
  const { context, page } = await openClient(suite, { local: true });
  const open = await page.evaluate((r) => addRow18(null, r)[0][6], rowOf("первый"));
  // the quick panel's relay writes into the shared storage from another document of the origin
  const other = await context.newPage();
  await other.goto(`${suite.server.origin}/keys.js`);
  await other.evaluate(() => localStorage.setItem("irta:handoff:device18:q-1", JSON.stringify([["из панели", "ответ", "Ирта", [], null, "", "q-1"]])));
  await page.waitForFunction(() => db.chats.length === 2);
  assert.ok(await page.evaluate((id) => !!addRow18(id, ["второй", "ответ", "Ирта", [], null, ""]), open));
  const record = await stored(page);
  assert.deepEqual(record.chats.map((c) => [c[0][6], c.length]), [[open, 2], ["q-1", 1]]);  // newest first
  assert.deepEqual(record, await page.evaluate(() => db));
  assert.equal(await page.evaluate(() => localStorage.getItem("irta:handoff:device18:q-1")), null);
  await context.close();
});

test("with storage full a new row is refused: the row gone, the text shown, the rest intact", async () => {
  const { context, page } = await openClient(suite, { local: true });
  await page.evaluate((r) => addRow18(null, r), rowOf("сохранённый"));
  const before = await stored(page);
  const result = await page.evaluate(([r, id]) => {
    localStorage.setItem("memory18", JSON.stringify([{ id: "m", text: "факт" }]));
    localStorage.setItem("quickSkill:device18", JSON.stringify({ id: crypto.randomUUID(), title: "Навык", text: "Сделай" }));
    // fill what is left of the origin's storage
    let n = 0;
    for (let size = 1 << 20; size >= 16; size >>= 1) {
      try {
        for (;;) localStorage.setItem("filler" + n++, "x".repeat(size));
      } catch {}
    }
    const fillers = Object.keys(localStorage).filter((k) => k.startsWith("filler")).length;
    const added = addRow18(id, r);
    takeSkills();
    return { added, fillers: Object.keys(localStorage).filter((k) => k.startsWith("filler")).length, fillersBefore: fillers,
      memory: localStorage.getItem("memory18"), toasts: __shell.toasts, db, skillKept: !!localStorage.getItem("quickSkill:device18") };
  }, [rowOf("потерянный"), before.chats[0][0][6]]);
  assert.equal(result.added, null);
  assert.deepEqual(result.toasts, [UNSAVED, "Не удалось импортировать навык"]);
  assert.deepEqual(result.db, before);  // memory equals storage
  assert.deepEqual(await stored(page), before);
  assert.equal(result.fillers, result.fillersBefore);
  assert.equal(result.memory, JSON.stringify([{ id: "m", text: "факт" }]));
  assert.ok(result.skillKept);  // the skill waits for the next pulse
  await context.close();
});

test("the account poll: a second account reloads once, a failure changes nothing, a change re-renders", async () => {
  suite.cloud.account("alice").profile.memory = "";
  const { context, page } = await openClient(suite, { clock: true });
  assert.equal(await page.evaluate(() => account.code), "acc-alice");
  const polls = () => suite.cloud.calls("state").length;

  let before = polls();
  suite.cloud.knob("state", { status: 500, error: "Сбой" });
  await page.clock.runFor(60000);
  await page.waitForFunction(() => true);
  assert.equal(polls(), before + 1);
  assert.deepEqual(await page.evaluate(() => [account.code, __shell.history, sessionStorage.getItem("loads")]), ["acc-alice", 0, "1"]);

  // another device changed the profile: the page shows it, unless a form is in use
  suite.cloud.account("alice").profile.memory = "люблю чай";
  await page.evaluate(() => {
    document.body.insertAdjacentHTML("beforeend", "<form><input id='goal'></form>");
    document.getElementById("goal").focus();
  });
  await page.clock.runFor(60000);
  await page.waitForFunction(() => account.profile.memory === "люблю чай");
  assert.equal(await page.evaluate(() => __shell.history), 0);
  suite.cloud.account("alice").profile.memory = "люблю кофе";
  await page.evaluate(() => document.getElementById("goal").blur());
  await page.clock.runFor(60000);
  await page.waitForFunction(() => __shell.history === 1);
  // the poll sends `state` alone
  assert.deepEqual(suite.cloud.calls("state").at(-1).json, {});

  before = polls();
  await page.evaluate(() => __signIn("bob"));
  await Promise.all([page.waitForEvent("load"), page.clock.runFor(60000)]);
  await page.waitForFunction(() => window.account && account.code === "acc-bob");
  await page.clock.runFor(180000);
  assert.equal(await page.evaluate(() => sessionStorage.getItem("loads")), "2");
  await context.close();
});

// Bytes as base64 for the page, and back.
const b64 = (buf) => buf.toString("base64");

test("a file goes to the store and back whole, and is saved under a free, cleaned name", async () => {
  const { context, page } = await openClient(suite);
  const bytes = crypto.randomBytes(393216 * 2 + 5);
  const result = await page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const id = await __peek.sendFile58("отчёт: май.pdf", bytes);
    window.__saved = [];
    const taken = new Set(["отчёт_ май.pdf"]);
    __host.save_parcel = (a) => {
      if (taken.has(a.name)) return Promise.reject("Файл уже существует или нет доступа к загрузкам");
      __saved.push(a);
      return Promise.resolve(null);
    };
    return { id, text: await downloadFile58(id), saved: __saved };
  }, b64(bytes));
  assert.equal(result.text, SAVED);
  assert.equal(result.saved.length, 1);
  assert.equal(result.saved[0].name, "отчёт_ май (2).pdf");
  assert.ok(Buffer.from(result.saved[0].data, "base64").equals(bytes));
  const puts = suite.cloud.calls("memory").filter((c) => c.json.action === "filePut").slice(-3).map((c) => c.json.idx);
  assert.deepEqual(puts, [0, 1, 2]);
  const start = suite.cloud.calls("memory").filter((c) => c.json.action === "fileStart").at(-1).json;
  assert.deepEqual([start.size, start.hash], [bytes.length, crypto.createHash("sha256").update(bytes).digest("hex")]);

  // a save the host refuses for its own reason shows that reason
  const refused = await page.evaluate(async (id) => {
    __host.save_parcel = () => Promise.reject("Нет папки загрузок");
    return downloadFile58(id);
  }, result.id);
  assert.equal(refused, "Нет папки загрузок");

  // one changed character of a stored piece: nothing is saved
  const file = suite.cloud.account("alice").files.get(result.id);
  const piece = file.pieces[1];
  file.pieces[1] = (piece[0] === "A" ? "B" : "A") + piece.slice(1);
  const corrupted = await page.evaluate(async (id) => {
    __saved.length = 0;
    __host.save_parcel = (a) => { __saved.push(a); return Promise.resolve(null); };
    return [await downloadFile58(id), __saved.length];
  }, result.id);
  assert.deepEqual(corrupted, [HASH, 0]);
  await context.close();
});

test("answers of the wrong shape save nothing; an upload failing midway deletes its file", async () => {
  let shape = null;
  let failPut = -1;
  const onCall = (action, data) => {
    if (action === "memory" && data.action === "fileGet" && shape) return { text: JSON.stringify(shape(data.idx)) };
    if (action === "memory" && data.action === "filePut" && data.idx === failPut) return { error: "Нет связи" };
    return undefined;
  };
  const { context, page } = await openClient(suite, { onCall });
  const piece = b64(Buffer.alloc(393216, 7));
  const hash = crypto.createHash("sha256").update(Buffer.alloc(393216 * 2, 7)).digest("hex");
  const cases = [
    ["a count that disagrees", () => ({ data: piece, size: 393216 * 2, count: 3, hash, name: "a.bin" }), HASH],
    ["a missing piece", (idx) => ({ data: idx ? "" : piece, size: 393216 * 2, count: 2, hash, name: "a.bin" }), HASH],
    ["a short piece", (idx) => ({ data: idx ? b64(Buffer.alloc(10, 7)) : piece, size: 393216 * 2, count: 2, hash, name: "a.bin" }), HASH],
    ["a size the pieces do not make", () => ({ data: piece, size: 393216 * 2 - 1, count: 2, hash, name: "a.bin" }), HASH],
    ["a wrong hash", () => ({ data: piece, size: 393216 * 2, count: 2, hash: "0".repeat(64), name: "a.bin" }), HASH],
    ["no hash", () => ({ data: piece, size: 393216 * 2, count: 2, name: "a.bin" }), HASH],
    ["not base64", () => ({ data: "%%%%", size: 3, count: 1, hash, name: "a.bin" }), HASH],
    ["too big", () => ({ data: piece, size: 10485761, count: 27, hash, name: "a.bin" }), "Файл больше 10 МБ. Выбери файл поменьше."],
  ];
  for (const [what, answer, text] of cases) {
    shape = answer;
    const got = await page.evaluate(async () => {
      const saved = [];
      __host.save_parcel = (a) => { saved.push(a); return Promise.resolve(null); };
      return [await downloadFile58("f-1"), saved.length];
    });
    assert.deepEqual(got, [text, 0], what);
  }
  shape = null;

  failPut = 1;
  const before = suite.cloud.account("alice").files.size;
  const upload = await page.evaluate(() => __peek.sendFile58("b.bin", new Uint8Array(393216 * 3)).then(() => "ok", (e) => e.message));
  assert.equal(upload, "Нет связи");
  // the second piece failed on the way (the double never saw it)
  const sent = suite.cloud.calls("memory").slice(-3).map((c) => [c.json.action, c.json.idx]);
  assert.deepEqual(sent, [["fileStart", undefined], ["filePut", 0], ["fileDelete", undefined]]);
  assert.equal(suite.cloud.account("alice").files.size, before);
  assert.equal(await page.evaluate(() => __peek.sendFile58("c.bin", new Uint8Array(10485761)).catch((e) => e.message)),
    "Файл больше 10 МБ. Выбери файл поменьше.");
  await context.close();
});

test("a file asked from the computer waits in its row, then comes whole through «Скачать файл»", async () => {
  suite.cloud.jobMs = 1e9;  // the computer answers when the test says so
  const local = await openClient(suite, { local: true });
  assert.deepEqual(await local.page.evaluate(async () => [await routeChat57("пришли мне файл отчёт.txt"), __shell.toasts, db.chats.length]),
    [{ handled: true, clear: false, chat: null }, ["Для получения файла войди в облачный аккаунт."], 0]);
  await local.context.close();

  const { context, page } = await openClient(suite, { name: "carol" });
  const sent = await page.evaluate(() => routeChat57("Ирта, пришли мне файл «отчёт.txt».").then((r) => [r.handled, r.clear, r.chat.length]));
  assert.deepEqual(sent, [true, true, 1]);
  const queued = suite.cloud.calls("memory").filter((c) => c.json.action === "queue").at(-1).json;
  assert.deepEqual(queued, { action: "queue", file59: true, text: "отчёт.txt" });
  let row = await page.evaluate(() => db.chats[0][0]);
  assert.deepEqual(row.slice(0, 4), ["Ирта, пришли мне файл «отчёт.txt».",
    "Ищу на компьютере… Если ответа нет, включи «Папка для телефона» в мини-чате на ПК.", "Ирта · файл", []]);
  assert.match(row[4], /^wait59:[0-9a-f-]+:\d+$/);

  // still open: the row keeps waiting, and the check sends `memory` `jobs` alone
  await page.evaluate(() => __peek.checkFiles59());
  assert.equal((await page.evaluate(() => db.chats[0][0]))[4], row[4]);
  assert.deepEqual(suite.cloud.calls("memory").at(-1).json, { action: "jobs" });

  // the computer shares the file the way the quick panel does
  const carol = suite.cloud.account("carol");
  const content = Buffer.from("квартальный отчёт\n".repeat(30000));
  const fileId = suite.cloud.storeFile("carol", "отчёт.txt", content);
  Object.assign(carol.jobs.at(-1), { state: "done", answer: "отчёт.txt · 528 КБ · можно скачать в течение часа", fileId });
  await page.evaluate(() => __peek.checkFiles59());
  row = await page.evaluate(() => db.chats[0][0]);
  assert.deepEqual(row.slice(1, 5), ["отчёт.txt · 528 КБ · можно скачать в течение часа", "Ирта · файл", [], `file59:${fileId}`]);
  assert.deepEqual((await stored(page)).chats[0][0], row);

  await page.evaluate(() => {
    window.__saved = [];
    __host.save_parcel = (a) => { __saved.push(a); return Promise.resolve(null); };
    document.getElementById("app").append(fileButton59(db.chats[0][0]));
    if (fileButton59(["в", "о", "Ирта", [], null, ""]) !== null) throw new Error("a plain row got a button");
  });
  await page.click("text=Скачать файл");
  await page.waitForFunction(() => __shell.toasts.includes("Сохранено в «Загрузки»."));
  const saved = await page.evaluate(() => __saved);
  assert.equal(saved[0].name, "отчёт.txt");
  assert.ok(Buffer.from(saved[0].data, "base64").equals(content));
  await context.close();
  suite.cloud.jobMs = 200;
});

test("computer tasks go to the quick panel and clear the composer only once taken; lookups and proposals", async () => {
  const { context, page } = await openClient(suite, { name: "dave" });
  const route = (text) => page.evaluate((t) => routeChat57(t).then((r) => ({ handled: r.handled, clear: r.clear })), text);
  assert.deepEqual(await route("на компьютере открой калькулятор"), { handled: true, clear: true });
  const goal = () => page.evaluate(() => __calls.filter((c) => c.name === "local_goal").map((c) => c.args));
  assert.deepEqual(await goal(), [{ goal: "открой калькулятор" }]);
  await page.evaluate(() => { __answers.local_goal = { error: "Нет мини-чата" }; });
  assert.deepEqual(await route("запусти музыку"), { handled: true, clear: false });
  assert.deepEqual(await page.evaluate(() => __shell.toasts), ["Открой мини-чат Ирты и повтори просьбу."]);
  assert.deepEqual(await route("как дела?"), { handled: false, clear: false });

  assert.deepEqual(await route("найди курс евро"), { handled: true, clear: true });
  const found = await page.evaluate(() => db.chats[0][0]);
  assert.deepEqual(found.slice(0, 3), ["найди курс евро", found[1], "Ирта · поиск"]);
  assert.match(found[1], /^Поиск Ирты · 3\n\nкурс евро — источник 1/);

  // a proposal's button runs its step only when pressed
  await page.evaluate(() => {
    __answers.local_goal = null;
    document.getElementById("app").append(proposalButton57("ИРТА → pc · открой «Заметки»"));
  });
  assert.equal((await goal()).length, 2);
  await page.click("text=Подготовить поручение");
  await page.waitForFunction(() => __calls.filter((c) => c.name === "local_goal").length === 3);
  assert.deepEqual((await goal()).at(-1), { goal: "открой «Заметки»" });

  // outside the host the assistant page takes the task; the host is not asked
  await page.evaluate(() => { delete window.irtaPlatform; });
  assert.deepEqual(await route("на пк открой калькулятор"), { handled: true, clear: false });
  assert.deepEqual(await page.evaluate(() => __shell.routes), ["assistant"]);
  assert.equal((await goal()).length, 3);
  await context.close();
});

test("«Между устройствами» lists the files with size and expiry and removes one after asking", async () => {
  const { context, page } = await openClient(suite, { name: "erin" });
  await page.evaluate(async () => {
    await __peek.sendFile58("<b>план</b>.txt", new TextEncoder().encode("план"));
    __shell.screens.transfer(document.getElementById("app"));
  });
  await page.waitForSelector(".file58");
  assert.equal(await page.textContent(".file58 .name58"), "<b>план</b>.txt");  // shown as text
  assert.match(await page.textContent(".file58 .meta58"), /^1 КБ · до \d+ \S+ .*\d\d:\d\d$/);
  await page.click(".file58 button:has-text('Удалить')");
  assert.equal(await page.textContent(".confirm58 span"), "Убрать файл с сервера для всех устройств?");
  assert.equal(suite.cloud.account("erin").files.size, 1);
  await page.click(".confirm58 button:has-text('Удалить')");
  await page.waitForSelector(".empty58");
  assert.equal(suite.cloud.account("erin").files.size, 0);
  await context.close();
});

test("a device account's calls name its workspace; state does not", async () => {
  suite.cloud.account("phone").device = true;
  const { context, page } = await openClient(suite, { name: "phone" });
  assert.equal(await page.evaluate(() => account.device), true);
  await page.evaluate(() => callApi("memory", { action: "list" }));
  assert.deepEqual(suite.cloud.calls("memory").at(-1).json, { action: "list", workspace: "acc-phone" });
  assert.equal(suite.cloud.calls("state").at(-1).json.workspace, undefined);
  await context.close();
});

test("attachments live in irta-files: the row keeps only id, name, size and the image mark", async () => {
  const { context, page } = await openClient(suite, { local: true });
  const result = await page.evaluate(async () => {
    const types = ["image/png", "image/jpeg", "image/gif", "image/webp", "image/avif", "image/bmp", "image/svg+xml", "image/tiff", "text/plain", ""];
    const metas = [];
    for (const type of types) metas.push(await attachments18.put(new File([new Uint8Array([1, 2, 3])], "a<b>.bin", { type })));
    const back = new Uint8Array(await (await attachments18.get(metas[0].id)).arrayBuffer());
    await attachments18.delete(metas[0].id);
    const names = await new Promise((resolve) => {
      const open = indexedDB.open("irta-files");
      open.onsuccess = () => resolve([open.result.version, [...open.result.objectStoreNames]]);
    });
    return { metas, back: [...back], gone: await attachments18.get(metas[0].id), kept: !!(await attachments18.get(metas[1].id)), names,
      refused: await attachments18.put("не файл").catch((e) => e.message) };
  });
  assert.deepEqual(result.metas.map((m) => m.image), [true, true, true, true, true, true, false, false, false, false]);
  assert.deepEqual(Object.keys(result.metas[0]).sort(), ["id", "image", "name", "size"]);
  assert.deepEqual([result.metas[0].name, result.metas[0].size], ["a<b>.bin", 3]);
  assert.deepEqual(result.back, [1, 2, 3]);
  assert.equal(result.gone, null);
  assert.equal(result.kept, true);
  assert.deepEqual(result.names, [1, ["attachments"]]);
  assert.equal(result.refused, "Не удалось сохранить вложение. Проверь место в браузере.");
  await context.close();
});

test("the clocks: reminders come every 15 s, once each and not in quiet mode; the pulse takes skills, at most every 8 s", async () => {
  const alice = suite.cloud.account("frank");
  const { context, page } = await openClient(suite, { name: "frank", clock: true });
  const now = await page.evaluate(() => Date.now());
  alice.profile.tasks = [{ title: "Позвонить маме", at: now + 10000, done: false }, { title: "Готово уже", at: now - 1000, done: true }];
  // the profile arrives with the next state the page adopts; the day check then reads it
  await page.clock.runFor(60000);
  await page.waitForFunction(() => account.profile.tasks.length === 2);
  await page.waitForFunction(() => __shell.toasts.includes("Позвонить маме"));
  await page.clock.runFor(60000);
  const shown = await page.evaluate(() => __shell.toasts.filter((t) => t === "Позвонить маме").length);
  assert.equal(shown, 1);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem("irtaNoticesacc-frank"))).filter((id) => id.startsWith("task:")).length, 1);

  alice.profile.tasks.push({ title: "Тихо", at: now + 70000, done: false });
  await page.evaluate(() => { window.irtaQuiet = true; });
  await page.clock.runFor(120000);
  assert.equal(await page.evaluate(() => __shell.toasts.includes("Тихо")), false);
  await page.evaluate(() => { window.irtaQuiet = false; });
  await page.clock.runFor(15000);
  await page.waitForFunction(() => __shell.toasts.includes("Тихо"));

  // a skill made in the quick panel comes in at the host's pulse, but not twice within 8 s
  const skill = (title) => JSON.stringify({ id: crypto.randomUUID(), title, text: "Сделай" });
  const created = () => page.evaluate(() => (db.created || []).map((s) => s.title));
  await page.evaluate((v) => { localStorage.setItem("quickSkill:acc-frank", v); }, skill("Первый"));
  await page.clock.runFor(12000);  // the page's own pulse
  assert.deepEqual(await created(), ["Первый"]);
  // the clock moves without running the page's timers: only the host's calls pulse
  const at = await page.evaluate(() => Date.now());
  await page.clock.setSystemTime(at + 8000);
  await page.evaluate((v) => { localStorage.setItem("quickSkill:acc-frank", v); irtaPulse(); }, skill("Второй"));
  assert.deepEqual(await created(), ["Второй", "Первый"]);
  await page.clock.setSystemTime(at + 15000);
  await page.evaluate((v) => { localStorage.setItem("quickSkill:acc-frank", v); irtaPulse(); }, skill("Третий"));
  assert.deepEqual(await created(), ["Второй", "Первый"]);  // 7 s after the last pulse
  // the clock flows between these calls: a little past the 8 s, not on its edge
  await page.clock.setSystemTime(at + 16100);
  await page.evaluate(() => irtaPulse());
  // on a loaded machine the page's own pulse may have come meanwhile: the next one takes it
  await page.waitForFunction(() => (db.created || []).map((s) => s.title).join() === "Третий,Второй,Первый");

  // a handoff waiting when the window gets the focus is taken then
  await page.evaluate(() => {
    localStorage.setItem("irta:handoff:acc-frank:h-1", JSON.stringify([["в", "о", "Ирта", [], null, "", "h-1"]]));
    dispatchEvent(new Event("focus"));
  });
  assert.equal(await page.evaluate(() => db.chats[0][0][6]), "h-1");
  await context.close();
});
