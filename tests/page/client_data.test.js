// The chat client's data rules without a browser: the record found at boot, the file requests
// and their waiting rows, the pieces and names of transfers, proposals, nudges, the catalogue.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const desktop = path.join(__dirname, "../../desktop");
// One page scope: `window` is the scope itself; `irtaPeek` receives a file's inner names.
function load(...files) {
  const inner = {};
  const scope = vm.createContext({ TextEncoder, URL, console, document: { addEventListener() {} }, location: { href: "http://x/client/app.html" },
    addEventListener() {}, irtaPeek: (names) => Object.assign(inner, names) });
  scope.window = scope;
  for (const f of files) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  for (const name of Object.keys(scope)) if (!(name in inner)) inner[name] = scope[name];  // and what they publish
  return { scope, inner };
}
const plain = (v) => JSON.parse(JSON.stringify(v));

// A Storage that can be told to refuse writes.
function storage(entries = {}, { full = false } = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem(k, v) {
      if (full) throw new Error("QuotaExceededError");
      map.set(k, String(v));
    },
    removeItem: (k) => map.delete(k),
  };
}

test("boot takes the code's record, moves the older one only once stored, keeps an unreadable one aside", () => {
  const { inner } = load("keys.js", "client/hub.js");
  const good = JSON.stringify({ name: "мой", chats: [[["в", "о", "Ирта", [], null, "", "c1"]]] });
  const older = JSON.stringify({ name: "старый", chats: [] });
  const cases = [
    // [what storage holds, full?, expected db name, held, what storage holds afterwards]
    ["the code's record", { "irta1:acc": good, irta1: older }, false, "мой", false, { "irta1:acc": good, irta1: older }],
    ["the older record moves", { irta1: older }, false, "старый", false, { "irta1:acc": older }],
    ["a full storage keeps the older record", { irta1: older }, true, "старый", true, { irta1: older }],
    ["an unreadable older record stays", { irta1: "{oops" }, false, undefined, false, { irta1: "{oops" }],
    ["nothing at all", {}, false, undefined, false, {}],
    ["an unreadable record goes aside", { "irta1:acc": "[1,2" }, false, undefined, false, { "irta1:acc:unread:7": "[1,2" }],
    ["a list is no record either", { "irta1:acc": "[]" }, false, undefined, false, { "irta1:acc:unread:7": "[]" }],
    ["with no room for the aside copy it is held", { "irta1:acc": "[1,2" }, true, undefined, true, { "irta1:acc": "[1,2" }],
  ];
  for (const [what, entries, full, name, held, after] of cases) {
    const store = storage(entries, { full });
    const opened = inner.openRecord(store, "acc", 7);
    assert.equal(opened.db.name, name, what);
    assert.ok(Array.isArray(opened.db.chats), what);
    assert.equal(opened.held, held, what);
    assert.deepEqual(Object.fromEntries(store.map), after, what);
    // what the page holds as stored is what storage holds under the code's key
    assert.equal(opened.text, store.getItem("irta1:acc"), what);
  }
});

test("a message asking for a file from the computer gives the name to look for", () => {
  const { inner } = load("keys.js", "client/chat59.js");
  const cases = [
    ["пришли мне файл отчёт.txt", "отчёт.txt"],
    ["Ирта, отправь с компьютера документ «План на май.docx»!", "План на май.docx"],
    ["скинь мне «смета.xlsx», пожалуйста.", "смета.xlsx"],
    ["перешли файл договор с Петровым", "договор с Петровым"],
    ["найди презентацию про весну и пришли мне", "презентацию про весну"],
    ["пожалуйста, пришли файл \"итоги\"?", "итоги"],
    ["Пришли мне фото.jpg", "фото.jpg"],
    // no file asked for: the chat answers these
    ["пришли мне идеи для ужина", null],
    ["отправь", null],
    ["пришли мне файл", null],
    ["прислать файл отчёт.txt", null],
    ["напомни прислать отчёт.txt", null],
    ["найди рецепт борща", null],
  ];
  for (const [text, name] of cases) assert.equal(inner.fileRequest59(text), name, text);
});

test("a name is cleaned into one save_parcel accepts, its extension kept", () => {
  const { inner } = load("keys.js", "client/transfer58.js");
  const clean = inner.parcelName58;
  const bytes = (s) => Buffer.byteLength(s);
  const cases = [
    ["отчёт: май.pdf", 1, "отчёт_ май.pdf"],
    ["a/b\\c:d*e?f\"g<h>i|j.txt", 1, "a_b_c_d_e_f_g_h_i_j.txt"],
    [".bashrc", 1, "_bashrc"],
    ["..", 1, "_."],
    ["строка\nвторая\u0007\u0085.md", 1, "строка_вторая__.md"],
    ["<b>жирный</b>.html", 1, "_b_жирный__b_.html"],
    ["   ", 1, "файл"],
    ["отчёт.pdf", 2, "отчёт (2).pdf"],
    ["без расширения", 3, "без расширения (3)"],
  ];
  for (const [name, copy, want] of cases) assert.equal(clean(name, copy), want, name);
  const long = "ж".repeat(200) + ".docx";  // 405 bytes
  for (const copy of [1, 12]) {
    const got = clean(long, copy);
    assert.ok(bytes(got) <= 240, `${bytes(got)} bytes`);
    assert.ok(got.endsWith(copy > 1 ? ` (${copy}).docx` : "ж.docx"), got);
  }
  const accepted = (n) => n.length > 0 && bytes(n) <= 240 && !n.startsWith(".") && !/[\u0000-\u001f\u007f-\u009f/\\:*?"<>|]/.test(n);
  for (const [name] of cases) assert.ok(accepted(clean(name)), name);
});

test("pieces: a file travels in 393216-byte pieces up to 10485760 bytes", () => {
  const { inner } = load("keys.js", "client/transfer58.js");
  const cases = [[0, 0], [1, 1], [393216, 1], [393217, 2], [10485760, 27], [10485761, null], [-1, null], [1.5, null], ["5", null]];
  for (const [size, count] of cases) assert.equal(inner.pieceCount(size), count, String(size));
});

test("a waiting row keeps waiting while its job is open and young, else takes the answer", () => {
  const { inner } = load("keys.js", "client/chat59.js");
  const now = 10_000_000;
  const flag = (age) => `wait59:j1:${now - age}`;
  const expired = "Поручение отменено или истекло. Проверь, что Ирта на компьютере запущена.";
  const cases = [
    ["open and young", flag(1000), [{ id: "j1", state: "running" }], null],
    ["open and old", flag(900000), [{ id: "j1", state: "running" }], { answer: expired, flag: null }],
    ["gone", flag(1000), [{ id: "other", state: "running" }], { answer: expired, flag: null }],
    ["done with a file", flag(1000), [{ id: "j1", state: "done", answer: "отчёт.txt · 1 КБ", fileId: "f9" }],
      { answer: "отчёт.txt · 1 КБ", flag: "file59:f9" }],
    ["done without a file", flag(1000), [{ id: "j1", state: "done", answer: "Файл недоступен" }], { answer: "Файл недоступен", flag: null }],
    ["done with nothing to say", flag(1000), [{ id: "j1", state: "done", answer: 5, fileId: 7 }], { answer: expired, flag: null }],
    ["jobs not a list, young", flag(1000), null, null],
    ["jobs not a list, old", flag(900001), null, { answer: expired, flag: null }],
    ["a broken time", "wait59:j1:когда", [{ id: "j1", state: "running" }], { answer: expired, flag: null }],
  ];
  for (const [what, f, jobs, want] of cases) assert.deepEqual(plain(inner.waitDecision59(f, jobs, now)), want, what);
});

test("an answer that proposes a step gets its button; others none", () => {
  const { inner } = load("client/engine57.js");
  const cases = [
    ["ИРТА → pc · открой калькулятор", { type: "pc", text: "открой калькулятор", label: "Подготовить поручение" }],
    ["ИРТА → lookup · курс евро\nи ещё строка", { type: "lookup", text: "курс евро", label: "Искать источники" }],
    ["  ИРТА → memory · люблю чай  ", { type: "memory", text: "люблю чай", label: "Открыть память" }],
    ["ИРТА → shell · rm -rf", null],
    ["ИРТА → pc · ", null],
    ["Ответ: ИРТА → pc · открой", null],
    ["ирта → pc · открой", null],
  ];
  for (const [answer, want] of cases) assert.deepEqual(plain(inner.proposal57(answer)), want, answer);
});

test("a nudge comes at most once an hour, in the day, for a task due soon or an hour of work", () => {
  const { inner } = load("client/engine57.js");
  const at = (h, m = 0) => new Date(2026, 11, 31, h, m).getTime();
  const soon = "Через несколько минут дело из твоего плана. Загляни в напоминания.";
  const pause = "Мы уже час за работой. Сделаем перерыв?";
  const task = (minutes, done = false) => ({ title: "звонок", at: at(10) + minutes * 60000, done });
  const cases = [
    ["a task in 15 minutes", { now: at(10), active: 5, tasks: [task(15)] }, soon],
    ["a task in 16 minutes", { now: at(10), active: 5, tasks: [task(16)] }, null],
    ["a task done", { now: at(10), active: 5, tasks: [task(5, true)] }, null],
    ["a task past", { now: at(10), active: 5, tasks: [task(-1)] }, null],
    ["an hour of work", { now: at(10), active: 60, tasks: [] }, pause],
    ["59 minutes", { now: at(10), active: 59 }, null],
    ["before nine", { now: at(8, 59), active: 90 }, null],
    ["at ten at night", { now: at(22), active: 90 }, null],
    ["tips off", { now: at(10), active: 90, tips: false }, null],
    ["a nudge 59 minutes ago", { now: at(10), active: 90, last: at(9, 1) }, null],
    ["a nudge an hour ago", { now: at(10), active: 90, last: at(9) }, pause],
  ];
  for (const [what, input, want] of cases) assert.equal(inner.nudge57(input), want, what);
});

test("the chat's catalogue: its own names, the deep list for reasoning, its default model", () => {
  const { scope } = load("models.js", "client/models.js");
  // the quick panel's file keeps its catalogue and engine in the page's global lexical scope
  const [models, engine] = vm.runInContext("[models, IrtaEngine]", scope);
  assert.deepEqual([0, 5, 6, 3].map((i) => scope.chatModels[i].name), ["Qwen 3", "Qwen 3.7 Plus", "Qwen 3.8 Max", "DeepSeek V4.1 Flash"]);
  assert.equal(models[0].name, "Qwen3-14B");  // the quick panel's catalogue is left as it is
  assert.equal(scope.chatModels.length, models.length);
  const all = null;
  const deep = engine.route("", "deep", all)[0];
  const cases = [
    ["сравни два тарифа", "auto", deep],
    ["Объясни пошагово", undefined, deep],
    ["распиши поэтапно", "auto", deep],
    ["разбери договор", "auto", deep],
    ["проанализируй продажи", "auto", deep],
    ["обоснуй выбор", "auto", deep],
    ["проверь расчёт", "auto", deep],
    ["проверь расчет", "auto", deep],
    ["привет", "auto", 0],
    ["сравни", "fast", 3],  // a chosen mode is kept
  ];
  for (const [text, mode, first] of cases) assert.equal(scope.chatRoute(text, mode, all)[0], first, text);
  const slots = (offered) => Array.from({ length: 30 }, (_, i) => (offered.includes(i) ? `s-${i}` : ""));
  const defaults = [[null, 0], [slots([3, 1]), 3], [slots([2, 18]), 2], [slots([20, 25]), 20], [slots([25]), 0], [slots([]), 0]];
  for (const [s, want] of defaults) assert.equal(scope.chatDefaultModel(s), want, JSON.stringify(s && s.filter(Boolean)));
});
