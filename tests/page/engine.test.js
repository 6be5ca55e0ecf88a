// The question engine under node: model routing over the service's slots, the answers made on the
// device (arithmetic and the extractive summary) and row labels.
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { models, IrtaEngine } = require(path.join(__dirname, "../../desktop/models.js"));

// Slots offering exactly the given rows.
const only = (...rows) => models.map((m, i) => (rows.includes(i) ? `vendor/${m.key}` : ""));

test("the catalogue keeps the service's row order and every row has its logo", () => {
  assert.equal(models.length, 30);
  assert.deepEqual([0, 3, 12, 23, 29].map((i) => models[i].name),
    ["Qwen3-14B", "DeepSeek V4.1 Flash", "Claude Sonnet 5.5", "Sonar", "Gemini 4 Carbon"]);
  const fs = require("node:fs");
  for (const m of models) assert.ok(fs.existsSync(path.join(__dirname, "../../desktop/marks", m.logo + ".svg")), m.logo);
});

test("the router prefers by mode and by the text, then lists every offered row", () => {
  const cases = [
    // text, mode, slots, first choice
    ["привет", "auto", null, 0],
    ["почему падает мой SQL запрос", "auto", null, 12],
    ["ошибка на js", "auto", null, 12],
    ["ошибка в файле main.js", "auto", null, 0],
    ["напиши письмо коллеге", "auto", null, 8],
    ["а".repeat(1501), "auto", null, 5],
    ["а".repeat(1500), "auto", null, 0],
    ["что угодно", "fast", null, 3],
    ["что угодно", "deep", null, 10],
    // the preferred rows the service does not offer are skipped in order
    ["что угодно", "deep", only(9, 4, 20), 9],
    ["напиши стих", "auto", only(2, 1), 2],
    // nothing of the preference list offered: the first offered row
    ["привет", "auto", only(17, 25), 17],
  ];
  for (const [text, mode, slots, first] of cases) {
    const list = IrtaEngine.route(text, mode, slots);
    assert.equal(list[0], first, `${mode}: ${text.slice(0, 30)}`);
    assert.equal(new Set(list).size, list.length, "no row twice");
  }
  assert.deepEqual(IrtaEngine.route("привет", "auto", null).length, 30);
  assert.deepEqual(IrtaEngine.route("напиши стих", "auto", only(2, 1)), [2, 1]);
  assert.deepEqual(IrtaEngine.route("привет", "auto", only()), []);
  // a malformed slot entry is not an offer
  assert.deepEqual(IrtaEngine.route("привет", "fast", [null, 7, {}, "x/deepseek"]), [3]);
});

test("row labels come from the slot identifier, else the catalogue name", () => {
  assert.equal(IrtaEngine.label(4, only(4)), "deepseek-v4-pro");
  assert.equal(IrtaEngine.label(4, ["", "", "", "", "a/b/c-model"]), "c-model");
  assert.equal(IrtaEngine.label(4, null), "DeepSeek V4 Pro");
  assert.equal(IrtaEngine.label(4, only(1)), "DeepSeek V4 Pro");
});

test("arithmetic is answered on the device", () => {
  const cases = [
    ["2,5 × 4", "10"],
    ["посчитай 7 - 10", "-3"],
    ["Посчитай -3*-2", "6"],
    ["0.1 + 0.2", "0.3"],
    ["10 ÷ 4 =", "2.5"],
    ["1/3?", "0.33333333333333"],
    ["123456789 * 987654321", "121932631112640000"],
    ["1/0", "Проверь числа и деление на ноль."],
    ["0 / 0", "Проверь числа и деление на ноль."],
    ["2 + 2 + 2", null],
    ["сколько будет 2+2", null],
    ["2,5", null],
    ["привет", null],
  ];
  for (const [text, answer] of cases) assert.equal(IrtaEngine.offline(text), answer, text);
});

test("the extractive summary keeps the four sentences that share the most words, in their order", () => {
  const text = [
    "Выжимка: Погода сегодня солнечная.",
    "Проект «Север» закрыт в срок, бюджет проекта исполнен на 3.5 процента ниже плана.",
    "Кошка спит.",
    "Команда проекта получит премию за проект, бюджет премии согласован.",
    "Следующий проект стартует в марте! Бюджет нового проекта ещё обсуждается?",
  ].join(" ") + "\nБюджет на следующий год утвердят в марте\nОбед был вкусным.";
  const summary = IrtaEngine.offline(text);
  assert.equal(summary, [
    "• Проект «Север» закрыт в срок, бюджет проекта исполнен на 3.5 процента ниже плана.",
    "• Команда проекта получит премию за проект, бюджет премии согласован.",
    "• Бюджет нового проекта ещё обсуждается?",
    "• Бюджет на следующий год утвердят в марте",
  ].join("\n"));
  // every opening counts; a short text keeps all its sentences
  assert.equal(IrtaEngine.offline("кратко локально : Один. Два!"), "• Один.\n• Два!");
  assert.equal(IrtaEngine.offline("ВЫДЕЛИ ГЛАВНОЕ:первое\n\nвторое"), "• первое\n• второе");
  assert.equal(IrtaEngine.offline("выжимка без двоеточия. Текст."), null);
});

test("a sentence's score is divided by the root of its length, so long ones do not win by size", () => {
  // Both sentences hold the shared word once; the shorter one scores higher.
  const short = "Рынок растёт.";
  const long = "Рынок " + "и ещё много других разных слов без повторов ".repeat(3) + "конец.";
  const summary = IrtaEngine.summary([long, short, "Рынок вырос.", "Рынок упал.", "Рынок стоит.", "Другое."].join(" "));
  assert.ok(summary.includes(short));
  assert.ok(!summary.includes("конец."), summary);
});
