// The personal features' rules without a browser: fact categories and age, the greeting, the
// day summary, reminder notices and which ids are kept, finished jobs, the device heartbeat and
// when a registration is forgotten, and the iCalendar writer.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const desktop = path.join(__dirname, "../../desktop");
function load(...files) {
  const inner = {};
  const scope = vm.createContext({ TextEncoder, URL, console, structuredClone, document: { addEventListener() {} },
    location: { href: "http://x/client/app.html" }, addEventListener() {}, irtaPeek: (names) => Object.assign(inner, names) });
  scope.window = scope;
  for (const f of files) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  return { scope, inner };
}
process.env.TZ = "Europe/Moscow";
const { inner } = load("keys.js", "client/hub.js", "client/personal.js");
const { scope: cal } = load("calendar.js");
// the job rules both pages load
const { jobs57 } = require("../../desktop/client/engine57.js");
const DAY = 86400000;

test("a fact's category is the first rule that matches, and it is old after 90 days", () => {
  const cases = [
    ["Я обычно поддерживаю друзей", "Эмоции"],        // emotions come before habits
    ["Я обычно встаю в 7", "Привычки"],
    ["По утрам бегаю", "Привычки"],
    ["Итог · закончили отчёт", "События"],
    ["В итоге · нет", "Обо мне"],                      // only at the start
    ["Работаю над ПРОЕКТОМ «Ирта»", "Проекты"],
    ["Хочу выучить испанский", "Цели"],
    ["Люблю зелёный чай", "Предпочтения"],
    ["Меня зовут Оля", "Обо мне"],
    ["", "Обо мне"],
  ];
  for (const [text, want] of cases) assert.equal(inner.factCategory(text), want, text);
  const now = 1.8e12;
  for (const [created, old] of [[now - 90 * DAY, false], [now - 90 * DAY - 1, true], [now - 90 * DAY + 1, false], ["вчера", false]]) {
    assert.equal(inner.staleFact(created, now), old, String(created));
  }
});

test("the greeting follows the hour and takes the first word of the name", () => {
  const cases = [
    [0, "Анна Петрова", "", "Доброй ночи, Анна!"], [4, "", "", "Доброй ночи!"], [5, "Анна", "", "Доброе утро, Анна!"],
    [11, "", "", "Доброе утро!"], [12, "", "", "Добрый день!"], [17, "", "", "Добрый день!"], [18, "", "", "Добрый вечер!"],
    [23, "  Ира  ", "", "Добрый вечер, Ира!"], [9, "Анна", "Ремонт", "Ремонт"],
  ];
  for (const [hour, name, project, want] of cases) assert.equal(inner.greeting(hour, name, project), want, String(hour));
});

test("the day summary counts today's tasks by the local calendar, around midnight", () => {
  const midnight = new Date(2026, 11, 31).getTime();  // local midnight in Moscow
  const tasks = [
    { title: "вчера поздно", at: midnight - 1, done: false },
    { title: "ровно в полночь", at: midnight, done: true },
    { title: "днём", at: midnight + 12 * 3600000, done: false },
    { title: "завтра", at: midnight + DAY, done: false },
    { title: "сломано", at: "утром" }, null, "строка",
  ];
  assert.deepEqual(plain(inner.daySummary(tasks, midnight + 60000)), { today: 2, done: 1, late: 1 });
  assert.deepEqual(plain(inner.daySummary(tasks, midnight - 60000)), { today: 1, done: 0, late: 0 });
  assert.deepEqual(plain(inner.daySummary("не список", midnight)), { today: 0, done: 0, late: 0 });
});
const plain = (v) => JSON.parse(JSON.stringify(v));

test("reminder notices: due open tasks once, the morning text once a local day", () => {
  const now = new Date(2026, 11, 31, 9, 30).getTime();
  const profile = { daily: true, time: "09:00", tasks: [
    { title: "Позвонить", at: now - 1000 }, { title: "Позже", at: now + 1000 }, { title: "Сделано", at: now - 5000, done: true },
    { title: "Без числа", at: "9:00" }, { title: "Бесконечность", at: Infinity }] };
  const morning = () => "Доброе утро: 1 дело";
  const due = inner.dueNotices(profile, [], now, morning);
  assert.deepEqual(plain(due), [{ id: "day:2026-12-31", text: "Доброе утро: 1 дело" }, { id: "task:" + (now - 1000) + ":Позвонить", text: "Позвонить" }]);
  assert.deepEqual(plain(inner.dueNotices(profile, due.map((n) => n.id), now, morning)), []);
  // before the summary's time, without the morning text's module, with the summary off
  assert.equal(inner.dueNotices(profile, [], new Date(2026, 11, 31, 8, 59).getTime(), morning).filter((n) => n.id.startsWith("day:")).length, 0);
  assert.equal(inner.dueNotices(profile, [], now, null).filter((n) => n.id.startsWith("day:")).length, 0);
  assert.equal(inner.dueNotices({ ...profile, daily: false }, [], now, morning).filter((n) => n.id.startsWith("day:")).length, 0);
  // the clock moved back a day and forth again: the same ids, nothing twice
  const seen = due.map((n) => n.id);
  assert.deepEqual(plain(inner.dueNotices(profile, seen, now - DAY, morning)).map((n) => n.id), ["day:2026-12-30"]);
});

test("at most 200 notice ids: those that can no longer fire go first, an open task's stays", () => {
  const now = new Date(2026, 11, 31, 12).getTime();
  const open = { title: "Давняя", at: now - 300 * DAY };
  const profile = { tasks: [open] };
  const openId = "task:" + open.at + ":Давняя";
  const ids = [openId, "day:2026-12-31", ...Array.from({ length: 250 }, (_, i) => "task:" + i + ":удалённая")];
  const kept = plain(inner.keptNotices(ids, profile, now));
  assert.ok(kept.length <= 200);
  assert.ok(kept.includes(openId) && kept.includes("day:2026-12-31"));
  assert.ok(!kept.some((id) => id.startsWith("upto:")));  // nothing open was let go
  assert.equal(kept.at(-1), "task:249:удалённая");  // the newest of the dead stay
  assert.deepEqual(plain(inner.dueNotices(profile, kept, now)), []);
  // a task that arrives late (from another device) with a time already past is still news
  const late = { tasks: [open, { title: "С телефона", at: now - 60000 }] };
  assert.deepEqual(plain(inner.dueNotices(late, kept, now)).map((n) => n.text), ["С телефона"]);
  // 300 open tasks past their time: shown once, never again, though 200 ids cannot hold them
  const many = { tasks: Array.from({ length: 300 }, (_, i) => ({ title: "т" + i, at: now - (i + 1) * 60000 })) };
  const first = plain(inner.dueNotices(many, [], now));
  assert.equal(first.length, 300);
  const stored = plain(inner.keptNotices(first.map((n) => n.id), many, now));
  assert.equal(stored.length, 200);
  for (const t of [now + 1, now + DAY, now - DAY]) assert.deepEqual(plain(inner.dueNotices(many, stored, t)), [], String(t));
  const next = { tasks: [...many.tasks, { title: "новое", at: now + 5000 }] };
  assert.deepEqual(plain(inner.dueNotices(next, stored, now + 6000)).map((n) => n.text), ["новое"]);
  assert.deepEqual(plain(inner.keptNotices(["a", "a", "b"], profile, now)), ["a", "b"]);
});

test("a finished job is news once: not on the first pulse, not again after it was remembered; the state words", () => {
  const list = (...jobs) => jobs.map(([id, state, kind]) => ({ id, state, ...(kind ? { kind } : {}) }));
  const cases = [
    // items, what the last pulse remembered, announced
    ["the first pulse knows nothing: old news", list(["a", "done"]), null, []],
    ["a running job finished", list(["a", "done"]), { done: [], running: ["a"] }, ["a"]],
    ["finished while the page was gone, never seen", list(["b", "failed"]), { done: ["a"], running: [] }, ["b"]],
    ["interrupted counts as finished", list(["c", "interrupted"]), { done: [], running: ["c"] }, ["c"]],
    ["remembered: nothing", list(["a", "done"]), { done: ["a"], running: [] }, []],
    ["still running", list(["a", "running"]), { done: [], running: ["a"] }, []],
    ["a device or an odd state is no job", list(["d", "done", "device"], ["e", "вдруг"], ["f", "toString"]), { done: [], running: ["e", "f"] }, []],
    ["a broken memory reads as a first pulse", list(["a", "done"]), { done: "a" }, []],
  ];
  for (const [what, items, seen, want] of cases) assert.deepEqual(plain(jobs57.news(items, seen).fresh), want, what);
  const news = jobs57.news([...list(["a", "done"], ["r", "running"]), null, { id: 5, state: "done" }], { done: [], running: [] });
  assert.deepEqual(plain(news.next), { done: ["a"], running: ["r"] });
  assert.equal(news.running, 1);
  const words = ["running", "done", "interrupted", "failed", "ready", "вдруг", "constructor", undefined].map(jobs57.word);
  assert.deepEqual(words, ["В работе", "Готово", "Прервано", "Ошибка", "С другого устройства", null, null, null]);
});

test("a job start: one id per draft until the start is answered, the summary without a model", () => {
  const d = jobs57.draft();
  const first = d.id("Отчёт");
  assert.match(first, /^[0-9a-f-]{36}$/);
  assert.equal(d.id("Отчёт"), first, "a retry after a lost answer is the same job");
  const other = d.id("Отчёт за май");
  assert.notEqual(other, first, "a changed draft is a new job");
  d.started();
  assert.notEqual(d.id("Отчёт за май"), other, "the same text started again on purpose is a new job");
  assert.deepEqual(plain(jobs57.start({ id: "x", text: "t", summary: true })),
    { action: "start", id: "x", text: "t", model: 0, gatewayId: "", mode: "auto", local: "summary" });
  assert.deepEqual(plain(jobs57.start({ id: "x", text: "t", model: 8, gatewayId: "slot-08", mode: "manual", device: "dev", proof: "p" })),
    { action: "start", id: "x", text: "t", model: 8, gatewayId: "slot-08", mode: "manual", local: "", device: "dev", proof: "p" });
});

test("the heartbeat waits 55 s, and only the service's refusal forgets a device", () => {
  assert.deepEqual([0, 54999, 55000].map((t) => inner.beatDue(0, t)), [false, false, true]);
  const cases = [
    ["Устройство отключено, зарегистрируй его снова", true],
    ["Сначала ЗАРЕГИСТРИРУЙ устройство", true],
    ["Нужен код защиты", false],             // the guard's lock
    ["Нет связи", false],
    ["Ошибка сервера", false],
    ["Проверь подключение и вход в аккаунт", false],
    [undefined, false],
  ];
  for (const [message, forget] of cases) assert.equal(inner.forgetsDevice(message), forget, String(message));
});

test("the iCalendar writer: CRLF, escapes with the backslash first, UTC times, DTSTAMP, folding between characters", () => {
  const start = Date.UTC(2026, 11, 31, 9, 5, 7);
  const title = "Купить\\молоко; хлеб, сыр\nи чай " + "ё".repeat(40) + "😀";
  const text = cal.icsCalendar([{ uid: "u-1@irta", start, end: start + 15 * 60000, title, alarm: "Irta" }], Date.UTC(2026, 0, 2, 3, 4, 5));
  assert.ok(text.endsWith("\r\n") && !/[^\r]\n/.test(text));
  const lines = text.split("\r\n");
  for (const l of lines) assert.ok(Buffer.byteLength(l) <= 75, l);
  const unfolded = text.replace(/\r\n /g, "");
  assert.ok(!unfolded.includes("\uFFFD"));
  for (const want of ["PRODID:-//Irta AI//RU", "UID:u-1@irta", "DTSTAMP:20260102T030405Z", "DTSTART:20261231T090507Z", "DTEND:20261231T092007Z",
    "SUMMARY:Купить\\\\молоко\\; хлеб\\, сыр и чай " + "ё".repeat(40) + "😀", "ACTION:DISPLAY", "DESCRIPTION:Irta", "TRIGGER:PT0S"]) {
    assert.ok(unfolded.split("\r\n").includes(want), want);
  }
  // folding never cuts a character: each folded piece is valid UTF-8 by itself
  for (const l of lines) assert.equal(Buffer.from(l).toString(), l);
});

test("project files: type, size, six at most, 5000 characters together", () => {
  const t3000 = "а".repeat(3000);
  const cases = [
    ["план.txt", 100, [], "текст", true],
    ["ЗАМЕТКИ.MD", 100, [], "текст", true],
    ["таблица.csv", 20000, [], "x", true],
    ["большой.txt", 20001, [], "x", false],
    ["отчёт.pdf", 10, [], "x", false],
    ["второй.txt", 6000, [t3000], t3000, false],     // two of 3000 characters: the second is refused
    ["седьмой.txt", 1, ["1", "2", "3", "4", "5", "6"], "7", false],
    ["ровно.txt", 1, ["а".repeat(4999)], "б", true],
  ];
  for (const [name, size, texts, text, want] of cases) assert.equal(inner.fileFits(name, size, texts, text), want, name);
});

test("projectData stays valid JSON within 11500 characters: recent rows go first, then file texts", () => {
  const project = { id: "p", name: "Ремонт", notes: "Кухня", files: [{ name: "смета.txt", text: "😀".repeat(2400) }, { name: "план.md", text: "\"\\\n".repeat(1200) }] };
  const chat = (id, q) => [[q, "ответ " + "я".repeat(400), "Ирта", [], null, "p", id], ["с файлом", "нет", "Ирта", [{ id: "f" }], null, "p"],
    ["второй", "ответ", "Ирта", [], null, "p"], ["ждёт", "", "Ирта", [], "wait59:1:2", "p"]];
  const chats = [chat("c1", "один"), [["чужой", "о", "Ирта", [], null, "", "x"]], chat("c2", "два"), chat("c3", "три"), chat("c4", "четыре")];
  const small = JSON.parse(inner.projectData({ ...project, files: [] }, chats, "c1"));
  // three other chats, their last two plain rows each, cut to 300
  assert.deepEqual(small.recent.map((r) => r[0]), ["два", "второй", "три", "второй", "четыре", "второй"]);
  assert.equal(small.recent[0][1].length, 300);
  const text = inner.projectData(project, chats, "c1");
  assert.ok(text.length <= 11500, String(text.length));
  const data = JSON.parse(text);
  assert.equal(data.recent.length, 0);
  assert.ok(!/[\uD800-\uDBFF]$/.test(data.files[0].text) && !/^[\uDC00-\uDFFF]/.test(data.files[0].text));
  assert.equal(data.files[0].text, "😀".repeat(2400));  // the last file is shortened first
  assert.ok(data.files[1].text.length < 3600 && data.files[1].text.length > 0);
  assert.equal(inner.projectData(null, chats), "");
  assert.equal(inner.cutText("a😀", 2), "a");
});
