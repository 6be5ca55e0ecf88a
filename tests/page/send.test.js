// The chat's send without a DOM: which step takes a message in which composer state, the
// reminders' times across a clock change in two zones, the history a question carries, the model
// list's order, and the streamed answer's reader fed pieces split anywhere.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const desktop = path.join(__dirname, "../../desktop");
function load(env = {}) {
  const scope = vm.createContext({ URL, TextDecoder, TextEncoder, console, module: { exports: {} }, ...env });
  scope.window = scope;
  scope.globalThis = scope;
  scope.irtaPeek = (o) => Object.assign(scope.peek ??= {}, o);
  for (const f of ["keys.js", "words.js", "models.js", "client/models.js", "client/data.js", "client/tools65.js",
    "client/chat59.js", "client/engine57.js", "client/send.js"]) {
    scope.module = { exports: {} };
    vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  }
  return scope;
}
const page = load();
const plain = { chat: true, project: "", signed: true, auto: true, tool: -1, files: 0, now: Date.UTC(2025, 2, 10, 9, 0) };
// The first step whose match takes the message, in the table's order.
const stepOf = (text, state = {}) => {
  const s = { ...plain, ...state };
  const toolOrFiles = s.tool >= 0 || s.files > 0;
  return page.sendSteps.find((st) => !(st.plain && toolOrFiles) && st.match(text, s))?.name ?? "model";
};

test("each message goes to the step meant for it, in order", () => {
  const cases = [
    ["пришли файл отчёт.pdf", {}, "file"],
    ["покажи закреплённые сообщения", {}, "pinned"],
    ["закрепленные сообщения", {}, "pinned"],
    ["поиск в чате", {}, "searchChat"],
    ["поиск в чате", { chat: false }, "intent"],  // no open chat: a web lookup
    ["открой полку", {}, "shelf"],
    ["начни приватный диалог", {}, "private"],
    ["приватность в чате", {}, "model"],           // a word edge, not a prefix
    ["экспортируй последний ответ в pdf", {}, "export"],
    ["сделай презентацию: итоги года", {}, "export"],
    ["15 % от 2400", {}, "local"],
    ["между нами 2+2", {}, "model"],               // private: no local sum, and the engine's offline neither
    ["2+2", { auto: false }, "local"],
    ["мои устройства", {}, "local"],
    ["создай навык «Резюме»: сократи текст", {}, "skillDefinition"],
    ["мои задачи", {}, "tasks"],
    ["запомни итог", {}, "summaryFact"],
    ["запомни итог", { project: "p1" }, "model"],
    ["в фоне: собери отчёт", {}, "background"],
    ["выжимка: Первое. Второе.", {}, "offline"],
    ["выжимка: Первое. Второе.", { auto: false }, "model"],
    ["покажи все сценарии", {}, "skills"],
    ["напомни в 7 выпить воду", {}, "reminder"],
    ["мои напоминания", {}, "reminder"],
    ["бюджет", {}, "routine"],
    ["исправь текст: привет ,мир", {}, "deskShortcut"],
    ["запомни что я люблю чай", {}, "remember"],
    ["ирта, запомни: встреча по средам", {}, "remember"],
    ["запомни что я люблю чай", { project: "p1" }, "model"],
    ["что ты обо мне помнишь?", {}, "memoryForm"],
    ["открой калькулятор", {}, "intent"],
    ["найди котиков на ютубе", {}, "intent"],
    ["исправь ошибки в письме", {}, "autoSkill"],
    ["исправь ошибки в письме", { auto: false }, "model"],
    ["Сколько планет в Солнечной системе?", {}, "model"],
    // a chosen tool or attached files skip every plain step
    ["15 % от 2400", { tool: 11 }, "model"],
    ["запомни что я люблю чай", { files: 1 }, "model"],
  ];
  for (const [text, state, want] of cases) assert.equal(stepOf(text, state), want, `${text} ${JSON.stringify(state)}`);
});

test("the steps are one ordered table with unique names", () => {
  const names = page.sendSteps.map((s) => s.name);
  assert.equal(new Set(names).size, names.length);
  assert.ok(names.indexOf("file") < names.indexOf("local") && names.indexOf("local") < names.indexOf("reminder")
    && names.indexOf("reminder") < names.indexOf("remember") && names.indexOf("remember") < names.indexOf("intent"));
  assert.ok(Object.isFrozen(page.sendSteps));
});

test("reminders propose their time in the local zone, across the spring clock change", () => {
  const { reminder } = page.peek;
  const local = (zone, y, mo, d, h, mi) => {
    // the instant that zone shows as that wall time
    for (let guess = Date.UTC(y, mo, d, h, mi) - 3 * 3600000; ; guess += 60000) {
      const parts = new Intl.DateTimeFormat("en-GB", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit",
        hour: "2-digit", minute: "2-digit", hourCycle: "h23" }).formatToParts(new Date(guess));
      const v = Object.fromEntries(parts.map((p) => [p.type, Number(p.value)]));
      if (v.year === y && v.month === mo + 1 && v.day === d && v.hour === h && v.minute === mi) return guess;
    }
  };
  for (const zone of ["Europe/Moscow", "Europe/London"]) {
    process.env.TZ = zone;
    const cases = [
      // text, now (wall time in the zone), proposed wall time or null, title
      ["напомни в 7 выпить воду", [2025, 2, 29, 8, 0], [2025, 2, 30, 7, 0], "выпить воду"],
      ["напомни завтра купить хлеб", [2025, 2, 29, 8, 0], [2025, 2, 30, 9, 0], "купить хлеб"],
      ["напомни мне послезавтра в 18:30 позвонить маме", [2025, 2, 29, 8, 0], [2025, 2, 31, 18, 30], "позвонить маме"],
      ["напомни сегодня в 23.05 выключить свет", [2025, 2, 29, 22, 0], [2025, 2, 29, 23, 5], "выключить свет"],
      ["напомни в 10 созвон", [2025, 2, 30, 8, 0], [2025, 2, 30, 10, 0], "созвон"],
      ["Напомни завтра  позвонить Маше в Ёлкино.", [2025, 2, 29, 8, 0], [2025, 2, 30, 9, 0], "позвонить Маше в Ёлкино"],
      ["напомни полить цветы", [2025, 2, 29, 8, 0], null, "полить цветы"],
      ["напомни в 25 часов", [2025, 2, 29, 8, 0], null, "в 25 часов"],
    ];
    for (const [text, now, want, title] of cases) {
      const r = reminder(text, local(zone, ...now));
      assert.equal(r.title, title, `${zone} ${text}`);
      assert.equal(r.at, want && local(zone, ...want), `${zone} ${text}`);
    }
    // "через" counts real minutes and hours, whatever the wall clock does
    const before = local(zone, 2025, 2, 30, 0, 30);
    assert.equal(reminder("напомни через 3 часа проверить почту", before).at, before + 3 * 3600000);
    assert.equal(reminder("напомни через 15 минут чай", before).title, "чай");
  }
  delete process.env.TZ;
});

test("the history: the last six plain rows, each text cut to 1100", () => {
  const long = "я".repeat(1500);
  const chat = [
    ["q0", "a0", "Qwen 3"], ["q1", "a1", "Qwen 3"], ["q2", "a2", "Qwen 3"],
    ["служебный", "x", "Ирта", [], "memory"],
    ["с файлом", "x", "Ирта", [{ id: "f" }]],
    ["навык", "x", "⚡ Калькулятор"],
    ["q3", long, "Qwen 3"], [long, "a4", "Qwen 3"], ["q5", "a5", "Qwen 3"], ["q6", "a6", "Qwen 3"],
    "не строка", [1, 2],
  ];
  const h = JSON.parse(JSON.stringify(page.sendHistory(chat)));
  assert.deepEqual(h.map(([q]) => q.slice(0, 3)), ["q1", "q2", "q3", "яяя", "q5", "q6"]);
  assert.equal(h[2][1].length, 1100);
  assert.equal(h[3][0].length, 1100);
  assert.deepEqual(JSON.parse(JSON.stringify(page.sendHistory(null))), []);
});

test("the model list: the current first, then the fixed order, each once, only what is offered", () => {
  const all = Array.from({ length: 30 }, (_, i) => `slot-${i}`);
  const order = [0, 3, 1, 2, 18, 19, 20, 24, 7, 21, 25, 11, 26, 23, 4, 5, 22, 8, 12, 27, 6, 9, 28, 13, 29, 10, 14, 15, 16, 17];
  assert.deepEqual([...page.modelOrder(0, all)], order);
  assert.deepEqual([...page.modelOrder(7, all)], [7, ...order.filter((i) => i !== 7)]);
  const some = all.map((s, i) => ([3, 7, 12].includes(i) ? s : ""));
  assert.deepEqual([...page.modelOrder(0, some)], [3, 7, 12]);   // the current one is not offered
  assert.deepEqual([...page.modelOrder(12, some)], [12, 3, 7]);
  assert.deepEqual([...page.modelOrder(0, [])], []);
});

test("the stream reader takes pieces split anywhere, a character's bytes too", () => {
  const { streamState } = page.peek;
  const lines = [{ part: "Привет, " }, { part: "мир 🌍\n| a | b |" }, { part: "<b>не разметка</b>" }, { result: { answer: "Привет, мир", facts: ["f"] } }];
  const bytes = Buffer.from(lines.map((l) => JSON.stringify(l)).join("\n") + "\n");
  for (const step of [1, 2, 3, 5, 7, 64, bytes.length]) {
    const parts = [];
    const { reader, finish } = streamState((p) => parts.push(p));
    for (let i = 0; i < bytes.length; i += step) assert.equal(reader.push(new Uint8Array(bytes.subarray(i, i + step))), true);
    const r = finish();
    assert.equal(parts.join(""), "Привет, мир 🌍\n| a | b |<b>не разметка</b>", `step ${step}`);
    assert.equal(r.answer, "Привет, мир");
    assert.deepEqual(JSON.parse(JSON.stringify(r.reply.facts)), ["f"]);
  }
  // a plain JSON reply, with or without its newline
  for (const text of ['{"answer":"целиком"}', '{"answer":"целиком"}\n']) {
    const { reader, finish } = streamState(() => {});
    reader.push(Buffer.from(text));
    assert.equal(finish().answer, "целиком");
  }
});

test("a broken stream is a cut, never an answer", () => {
  const { streamState } = page.peek;
  const cut = "Поток прерван. Проверь историю.";
  const cases = [
    ["not json", ["{\"part\":\"а\"}\n", "<html>\n"]],
    ["a part that is no text", ["{\"part\":5}\n"]],
    ["a result without answer", ["{\"part\":\"а\"}\n", "{\"result\":{}}\n"]],
    ["lines after the result", ["{\"result\":{\"answer\":\"а\"}}\n", "{\"part\":\"б\"}\n"]],
    ["no result", ["{\"part\":\"а\"}\n"]],
    ["invalid UTF-8", [Buffer.from([0x7b, 0x22, 0x70, 0x61, 0x72, 0x74, 0x22, 0x3a, 0x22, 0xff, 0x22, 0x7d, 0x0a])]],
    ["a line over a megabyte", ["{\"part\":\"" + "а".repeat(600000)]],
    ["over 6,000,000 bytes", Array.from({ length: 7 }, () => JSON.stringify({ part: "x".repeat(999980) }) + "\n")],
  ];
  for (const [name, pieces] of cases) {
    const { reader, finish } = streamState(() => {});
    for (const p of pieces) reader.push(new Uint8Array(Buffer.from(p)));
    const r = finish();
    assert.equal(r.cut, cut, name);
    assert.equal(r.answer, undefined, name);
  }
  const { reader, finish } = streamState(() => {});
  reader.push(Buffer.from('{"error":"Лимит исчерпан"}\n'));
  assert.equal(finish().error, "Лимит исчерпан");
});
