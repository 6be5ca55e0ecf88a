// The message tools' rules without a page: branches, answering again, the temporary dialog's
// history, search snippets, the shelf's look check and the initiative offer.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pageContext } = require("../support/pagescope");

const desktop = path.join(__dirname, "../../desktop");
const scope = pageContext();
for (const f of ["keys.js", "style.js", "outfit.js", "client/flow68.js"]) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
const rules = scope.flow68;
const plain = (v) => JSON.parse(JSON.stringify(v));

// Four rows; the first carries the conversation id, the third is a quick-panel row of six fields.
const chat = () => [
  ["Вопрос 0", "Ответ 0", "Ирта", [], null, "p1", "src", ["факт"], true],
  ["Вопрос 1", "Ответ 1", "Ирта", [{ id: "f", name: "a.png", size: 1, image: true }], null, null, null, []],
  ["Вопрос 2", "Ответ 2", "Ирта", [], null, null],
  ["Вопрос 3", "Ответ 3", "Ирта", [], null, null, null, []],
];

test("branches are deep copies of the rows before or up to the row, the first with a new id", () => {
  const cases = [
    // mode, row, questions of the branch
    ["continue", 2, ["Вопрос 0", "Вопрос 1", "Вопрос 2"]],
    ["edit", 2, ["Вопрос 0", "Вопрос 1"]],
    ["continue", 0, ["Вопрос 0"]],
    ["edit", 0, null],
    ["edit", 9, null],
  ];
  for (const [mode, index, want] of cases) {
    const source = chat();
    const before = plain(source);
    const rows = rules.branchRows(source, index, mode, "new-id");
    assert.deepEqual(plain(source), before, "the source never changes");
    if (want === null) { assert.equal(rows, null, mode + index); continue; }
    assert.deepEqual(plain(rows.map((r) => r[0])), want, mode + index);
    assert.equal(rows[0][6], "new-id");
    assert.ok(rows.slice(1).every((r) => r.length <= 6 || r[6] === null), "only the first row names the conversation");
    rows[1]?.[3].push("x");
    assert.deepEqual(plain(source), before, "no list is shared with the source");
  }
  // The first row of the quick panel's six fields gets its id in place, not after a gap.
  const short = rules.branchRows([["В", "О", "Ирта", [], null, null]], 0, "continue", "n");
  assert.deepEqual(plain(short), [["В", "О", "Ирта", [], null, null, "n"]]);
});

test("a short row grows to the star with the fields' defaults", () => {
  const r = rules.withDefaults(["В", "О", "Ирта", [], null, null], 8);
  assert.deepEqual(plain(r), ["В", "О", "Ирта", [], null, null, null, [], false]);
});

test("answering again: the last five rows before as history; refused for attachments, flags or while sending", () => {
  const long = Array.from({ length: 8 }, (_, i) => [`В${i}`, `О${i}`, "Ирта", [], null, null]);
  const { body } = rules.againRequest(long, 7, { model: 3, slot: "slot-03", project: "p" });
  assert.deepEqual(plain(body), { text: "В7", mode: "manual", model: 3, gatewayId: "slot-03", project: "p",
    history: [["В2", "О2"], ["В3", "О3"], ["В4", "О4"], ["В5", "О5"], ["В6", "О6"]] });
  assert.deepEqual(plain(rules.againRequest(long, 0, { model: 0 }).body.history), []);
  const refused = "Повтор доступен для текстового вопроса";
  const cases = [
    [chat(), 1, {}],                                   // an attachment
    [[["В", "О", "Ирта", [], "file59:x", null]], 0, {}],  // a received file
    [chat(), 3, { busy: true }],
    [[["  ", "О", "Ирта", [], null, null]], 0, {}],
  ];
  for (const [c, i, o] of cases) assert.equal(rules.againRequest(c, i, o).error, refused);
});

test("an answer given again is a new conversation: the rows before, then the new row", () => {
  const source = chat();
  const before = plain(source);
  const rows = rules.againRows(source, 3, "Новый ответ", "Qwen 3", "n");
  assert.deepEqual(plain(source), before);
  assert.deepEqual(plain(rows.map((r) => r[0])), ["Вопрос 0", "Вопрос 1", "Вопрос 2", "Вопрос 3"]);
  assert.deepEqual(plain(rows[3]), ["Вопрос 3", "Новый ответ", "Qwen 3", [], null, null, null, []]);
  assert.equal(rows[0][6], "n");
  // On the first question the new row itself starts the conversation, with an id.
  const first = rules.againRows(source, 0, "А", "M", "n2");
  assert.deepEqual(plain(first), [["Вопрос 0", "А", "M", [], null, "p1", "n2", ["факт"]]]);
});

test("the temporary dialog sends its last four answered turns", () => {
  const turns = Array.from({ length: 6 }, (_, i) => [`в${i}`, `о${i}`]);
  assert.deepEqual(plain(rules.lastTurns(turns)), [["в2", "о2"], ["в3", "о3"], ["в4", "о4"], ["в5", "о5"]]);
  assert.deepEqual(plain(rules.lastTurns([["в", "о"], ["ждёт", null]])), [["в", "о"]]);
});

test("search is literal, ignores case, cuts from the original text and never splits a pair", () => {
  const pad = "x".repeat(40);
  const cases = [
    // text, query, snippet (null: no match)
    ["Ответ (скобка) тут", "(", "Ответ (скобка) тут"],
    ["Ответ скобка", "(", null],
    ["ПРИВЕТ мир", "привет", "ПРИВЕТ мир"],
    ["a.b", ".", "a.b"],
    ["ab", "a*", null],
    [pad + "искомое", "искомое", "x".repeat(30) + "искомое"],
    // a pair that the 30-character start would cut: it comes whole
    ["😀" + "y".repeat(29) + "цель", "цель", "😀" + "y".repeat(29) + "цель"],
    ["цель" + "z".repeat(105) + "😀конец", "цель", "цель" + "z".repeat(105) + "😀"],
  ];
  for (const [text, query, want] of cases) assert.equal(rules.snippet(text, query)?.text ?? null, want, JSON.stringify([text.slice(0, 20), query]));
  const rows = [["первый вопрос", "ответ"], ["второй", "снова ответ"], ["третий", "ответ", "Ирта", [], null, null, null, [], true]];
  const found = rules.searchRows(rows, "ОТВЕТ");
  assert.deepEqual(plain(found.map((f) => f.index)), [2, 0, 1], "starred first");
  assert.ok(found[0].text.startsWith("★ "));
  assert.equal(rules.searchRows(rows, "нет такого").length, 0);
  assert.equal(rules.searchRows(rows, "  ").length, 0);
});

test("a shelf look passes only as [valid look, at most 18 valid layers]", () => {
  const check = { validLook: scope.validLook, validLayer: scope.validLayer, LAYER_MAX: scope.LAYER_MAX };
  const look = [3247615, 100, 100, 0, 0, 1, 0, 6, 0];
  const layer = [3, 16777216, 100, 100, 100];
  const cases = [
    [JSON.stringify([look, []]), true],
    [JSON.stringify([look, Array(18).fill(layer)]), true],
    [JSON.stringify([look, Array(19).fill(layer)]), false],
    [JSON.stringify([[...look.slice(0, 8), 0.5], []]), false],    // a float in the look
    [JSON.stringify([look, [[3, 0, 100.5, 100, 100]]]), false],   // a float in a layer
    [JSON.stringify([look.map(String), []]), false],             // strings
    [JSON.stringify([[...look, 0], []]), false],                 // ten numbers
    [JSON.stringify([look, [[0, 0, 100, 100, 100]]]), false],     // no such accessory
    [JSON.stringify([look]), false],
    ["не JSON", false],
    [JSON.stringify({ look, layers: [] }), false],
  ];
  for (const [text, ok] of cases) assert.equal(rules.shelfLook(text, check) !== null, ok, text.slice(0, 60));
});

test("the offer follows the setting, quiet hours, freq and what is open", () => {
  const at = (h, m = 0) => new Date(2026, 5, 10, h, m);
  const on = { name: "Оля", enabled: true, freq: 6, quiet: true };
  const task = (title, t, done = false) => ({ title, at: t.getTime(), done });
  const chats = [[["Вопрос", "Ответ", "Ирта", [], null, "pr", "c1"]]];
  const projects = [{ id: "pr", name: "Дача" }];
  const cases = [
    // what, input, text (null: no offer)
    ["off", { intro: { ...on, enabled: false }, now: at(12) }, null],
    ["damaged", { intro: "да", now: at(12), chats }, null],
    ["quiet evening", { intro: on, now: at(22, 30), chats }, null],
    ["quiet morning", { intro: on, now: at(8, 59), chats }, null],
    ["quiet off at night", { intro: { ...on, quiet: false }, now: at(23), chats, projects }, "Продолжим проект «Дача»?"],
    ["too soon", { intro: on, now: at(12), last: at(7).getTime(), chats }, null],
    ["freq passed", { intro: on, now: at(13), last: at(7).getTime(), chats: [[["В", "О", "Ирта", [], null, null, "c"]]] }, "Продолжим последний разговор?"],
    ["hourly", { intro: { ...on, freq: 1 }, now: at(12), last: at(11).getTime(), chats, projects }, "Продолжим проект «Дача»?"],
    ["a last time in the future", { intro: on, now: at(12), last: at(20).getTime(), chats, projects }, "Продолжим проект «Дача»?"],
    ["overdue task", { intro: on, now: at(12), tasks: [task("Позвонить", at(15)), task("Оплатить", at(10))] }, "Осталось дело · Оплатить"],
    ["next task", { intro: on, now: at(12), tasks: [task("Позвонить", at(15)), task("Готово", at(10), true)] }, "Ближайшее дело · Позвонить"],
    ["goal", { intro: on, now: at(12), goals: [{ title: "Сделано", done: true }, { title: "Бег", done: false }] }, "Выберем следующий шаг для цели «Бег»?"],
    ["nothing open", { intro: on, now: at(12) }, null],
  ];
  for (const [what, input, want] of cases) assert.equal(rules.offer(input)?.text ?? null, want, what);
  assert.equal(rules.offer({ intro: on, now: at(12), goals: [{ title: "Бег" }] }).draft, "Предложи один следующий шаг для моей цели: Бег");
});

test("damaged stored settings read as absent", () => {
  for (const v of [null, "x", [], 5]) assert.equal(rules.readIntro(v), null);
  assert.deepEqual(plain(rules.readIntro({ name: "  " + "я".repeat(40), enabled: "yes", freq: 5 })), { name: "я".repeat(32), enabled: false, freq: 24, quiet: true });
  const now = 1e12;
  const cases = [
    ["{", null],
    [JSON.stringify({ until: now - 1, chats: [] }), null],
    [JSON.stringify({ until: "later", chats: [] }), null],
    [JSON.stringify({ until: now + 5, chats: "x" }), null],
    [JSON.stringify({ until: now + 5, chats: [[["В", "О"]], "x", [], [5]] }), [[["В", "О"]]]],
  ];
  for (const [text, want] of cases) assert.deepEqual(plain(rules.readTrash(text, now)), want, text);
  assert.ok(rules.OTP.test("012345"));
  for (const bad of ["12345", "1234567", "12 345", "12a456", "１２３４５６"]) assert.equal(rules.OTP.test(bad), false, bad);
});
