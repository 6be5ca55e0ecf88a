// The chat client's local tools and local answers without a DOM: every tool on its example, an input
// it refuses and its edges; the local answers under a fixed clock; the tool side of sending.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadTools65, TOOLS, EDGES, BAD_NUMBERS, NUMBER_TOOLS, COLOUR_TOOLS, LOCALS, TZ } = require("../support/tools65");

process.env.TZ = TZ;

const scope = loadTools65();
const { tools65, run, local65, toolSend65, rolePacks65, packs65, roles65 } = scope;
const plain = (v) => JSON.parse(JSON.stringify(v));

test("one table: sixty tools in their fixed places, text files for exactly the text tools", () => {
  assert.deepEqual(plain(tools65.map((t) => [t.index, t.name])), TOOLS.map(([i, name]) => [i, name]));
  assert.deepEqual(plain(tools65.filter((t) => t.text).map((t) => t.index)), [2, 10, 15, 36, 37, 38, 39, 40, 42]);
  assert.deepEqual(plain(tools65.filter((t) => t.desk).map((t) => [t.index, t.desk])), [[2, "editor"], [5, "editor"], [12, "plan"]]);
  for (const t of tools65) {
    for (const field of ["emoji", "name", "category", "description", "hint", "icon", "example"]) {
      assert.ok(typeof t[field] === "string" && t[field], `${t.index} ${field}`);
    }
    assert.ok(Object.isFrozen(t), t.name);
  }
  assert.ok(Object.isFrozen(tools65));
});

test("every tool: its example gives the answer written here, and a refused input gives nothing", () => {
  for (const [index, name, answer, refused] of TOOLS) {
    assert.equal(run(index, tools65[index].example), answer, `${index} ${name}`);
    assert.equal(run(index, refused), "", `${index} ${name}: ${refused}`);
  }
});

test("the edges: commission 0 and 100, price 0, a negative first number, 17 tasks, break-even, Unix time, contrast, addresses", () => {
  for (const [index, input, answer] of EDGES) assert.equal(run(index, input), answer, `${index}: ${input.slice(0, 60)}`);
});

test("no tool that reads numbers takes a malformed number, and formula tools want exactly their example's count", () => {
  for (const index of NUMBER_TOOLS) for (const bad of BAD_NUMBERS) assert.equal(run(index, bad), "", `${index}: ${bad}`);
  for (const index of COLOUR_TOOLS) assert.equal(run(index, "#GGGGGG"), "", String(index));
  const counted = NUMBER_TOOLS.filter((i) => i !== 3 && i !== 11);
  for (const index of counted) {
    const example = tools65[index].example;
    assert.equal(run(index, `${example} 1`), "", `${index}: one too many`);
    assert.equal(run(index, example.split(" ").slice(0, -1).join(" ")), "", `${index}: one too few`);
  }
  // below zero only where it means something
  assert.equal(run(18, "-1000 25"), "");
  assert.equal(run(53, "-5"), "Температура: 23,00 °F");
});

test("run never throws: a lone surrogate, deep JSON, odd inputs and unknown indexes give nothing", () => {
  const deep = "[".repeat(200000) + "]".repeat(200000);
  const odd = [null, undefined, 42, {}, [], "\ud800", "\udfff x", deep, "\u0000", "😀".repeat(6000)];
  for (const t of tools65) for (const input of odd) assert.equal(typeof run(t.index, input), "string", `${t.index}`);
  assert.equal(run(43, "a\ud800b"), "");
  assert.equal(run(42, deep), "");
  for (const index of [-1, 60, 1.5, "2", null, NaN]) assert.equal(run(index, "текст"), "", String(index));
});

test("long texts of one word or no sentence end still get an answer", () => {
  const word = "а".repeat(12000);
  assert.equal(run(10, word), `• ${word}`);
  assert.equal(run(15, word), `Слов в тексте: 1\n1. ${word} — 1 (100,00 %)`);
  const endless = "кофе чай вода ".repeat(900).trim();
  assert.equal(run(10, endless), `• ${endless}`);
  // "чай" has three letters: not a key word
  assert.equal(run(15, endless), "Слов в тексте: 2\u00a0700\n1. кофе — 900 (33,33 %)\n2. вода — 900 (33,33 %)");
});

test("local answers under a fixed clock: percent, arithmetic, time, date, note, the screens, and silence after a private opening", () => {
  for (const [text, now, want] of LOCALS) assert.deepEqual(plain(local65(text, now)), want, text);
});

// A File as the composer holds it, from bytes.
const file = (name, bytes) => new File([bytes], name);
const utf8 = (text) => new TextEncoder().encode(text);
const ATTACH = "Для вложений выбери обычный чат или передай один небольшой текстовый файл текстовому навыку";
const LENGTH = "Нужен текст от 1 до 12 000 символов";

test("sending a tool run: the label marks it as a tool run, a text that does not fit asks to check the format", async () => {
  assert.deepEqual(plain(await toolSend65(11, "  12,5 * 4 ")), { answer: "50,00", label: "⚡ Калькулятор", input: "12,5 * 4" });
  // the example is named once: in the hint when it shows it, else after it
  assert.deepEqual(plain(await toolSend65(27, "90000 900 900")), {
    check: { title: "Проверь формат", text: "Постоянные расходы, цена и себестоимость: 90000 1500 900", example: "" } });
  assert.deepEqual(plain(await toolSend65(16, "Анна")), {
    check: { title: "Проверь формат", text: "Имя, задача, срок — через запятую", example: "Анна, подготовить отчёт, пятницы" } });
  assert.deepEqual(plain(await toolSend65(60, "x")), { check: { title: "Проверь формат", text: "", example: "" } });
  // the writing desk takes its three tools' text when it is there, and only without files
  const opened = [];
  const desk = (kind, text) => opened.push([kind, text]);
  assert.deepEqual(plain(await toolSend65(12, " кофе ", [], { desk })), { desk: "plan" });
  assert.deepEqual(plain(await toolSend65(5, "кофе", [], { desk })), { desk: "editor" });
  assert.deepEqual(opened, [["plan", "кофе"], ["editor", "кофе"]]);
  assert.equal((await toolSend65(2, "а ,б", [file("a.txt", utf8("в ,г"))], { desk })).answer, "в, г");
  assert.equal((await toolSend65(2, "а ,б")).answer, "а, б");
});

test("a text tool takes one small text file: size first, read bounded, UTF-8 else windows-1251, 1 to 12 000 characters", async () => {
  const sent = async (index, files) => plain(await toolSend65(index, "черновик не в счёт", files));
  // 12 000 four-byte characters are 48 000 bytes: the two limits meet
  const full = "😀".repeat(12000);
  assert.equal((await sent(38, [file("emoji.txt", utf8(full))])).answer, full);
  assert.deepEqual(await sent(38, [file("emoji.txt", utf8(`${full}😀`))]), { refusal: ATTACH });
  assert.deepEqual(await sent(10, [file("big.txt", new Uint8Array(50000).fill(0x61))]), { refusal: ATTACH });
  assert.deepEqual(await sent(10, [file("big.txt", new Uint8Array(48001).fill(0x61))]), { refusal: ATTACH });
  const taken = new Uint8Array(48000).fill(0x20);
  taken.set(utf8("Кофе бодрит утром. Кофе снова."), 100);
  assert.deepEqual(await sent(10, [file("notes.md", taken)]), {
    answer: "• Кофе бодрит утром.\n• Кофе снова.", label: "⚡ Конспект", input: "Кофе бодрит утром. Кофе снова." });
  // windows-1251: "Привет, мир" as a Windows editor saves it
  const cp1251 = new Uint8Array([0xcf, 0xf0, 0xe8, 0xe2, 0xe5, 0xf2, 0x20, 0x2c, 0xec, 0xe8, 0xf0]);
  assert.deepEqual(await sent(2, [file("old.TXT", cp1251)]), { answer: "Привет, мир", label: "⚡ Редактор текста", input: "Привет ,мир" });
  for (const [files, want] of [
    [[file("a.txt", utf8("a")), file("b.txt", utf8("b"))], ATTACH],
    [[file("photo.png", utf8("текст"))], ATTACH],
    [[file("doc.log", utf8("текст"))], ATTACH],
    [[{ file: file("a.txt", utf8("текст")) }, { file: file("b.txt", utf8("x")) }], ATTACH],
    [[file("blank.txt", utf8(" \n\t "))], LENGTH],
    [[file("nul.txt", utf8("до\0после"))], LENGTH],
    [[file("long.txt", utf8("я ".repeat(6001)))], LENGTH],
  ]) assert.deepEqual(await sent(10, files), { refusal: want }, files.map((f) => (f.file ?? f).name).join(", "));
  // a tool that takes no text file refuses any attachment
  assert.deepEqual(await sent(11, [file("a.txt", utf8("2+2"))]), { refusal: ATTACH });
  // the composer's pending entries hold the file beside its metadata
  assert.equal((await sent(36, [{ file: file("a.json", utf8("{\"a\": 1}")), id: "x" }])).answer, "Слов: 2\nСимволов: 8\nБез пробелов: 7\nПредложений: 1");
});

test("a file larger than it says is read no further than the limit and one byte", async () => {
  let asked = null;
  const lying = { name: "a.txt", size: 10, slice(from, to) {
    asked = [from, to];
    return new Blob([new Uint8Array(to - from).fill(0x61)]);
  } };
  assert.deepEqual(plain(await toolSend65(10, "", [lying])), { refusal: ATTACH });
  assert.deepEqual(asked, [0, 48001]);
});

test("packs name tools that exist; every role's example is its first tool run on that tool's example", () => {
  const ids = new Set();
  for (const p of [...packs65, ...roles65]) {
    for (const field of ["id", "title", "icon", "audience", "description"]) assert.ok(typeof p[field] === "string" && p[field], `${p.id} ${field}`);
    assert.ok(!ids.has(p.id), p.id);
    ids.add(p.id);
    assert.ok(p.tools.length > 0 && p.tools.every((i) => tools65[i]?.index === i), p.id);
  }
  for (const p of packs65) assert.ok(p.question && p.answer, p.id);
  const all = rolePacks65();
  assert.equal(all.length, packs65.length + roles65.length);
  for (const role of all.slice(packs65.length)) {
    const first = tools65[role.tools[0]];
    assert.equal(role.question, first.example, role.id);
    assert.ok(role.answer, role.id);
  }
  const cook = all.find((p) => p.id === "cook");
  assert.deepEqual([cook.question, cook.answer], ["300 4 6", "Пересчёт рецепта: 450,00"]);
  // the written answers of the packs are what their tools say
  const answers = Object.fromEntries(packs65.map((p) => [p.id, p.answer]));
  assert.equal(answers.seller, run(1, "2500 1200 15"));
  assert.equal(answers.designer, run(35, "#000000 #FFFFFF"));
  assert.equal(answers.marketer, run(18, "1000 25"));
  assert.equal(answers.author, run(37, Array(400).fill("слово").join(" ")));
  assert.equal(answers.developer, run(47, "1700000000"));
  assert.equal(answers.student, run(52, "320 14"));
  assert.equal(answers.lead, run(57, "6 1 2000"));
  assert.equal(answers.home, run(14, "80000"));
});
