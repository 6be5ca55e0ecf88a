// The chat window's rules that need no page: routes, the Enter decision, the composer's height,
// the history search and the rows drawn first.
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");

const rules = require(path.join(__dirname, "../../desktop/client/main.js"));

test("hash routes: known names with their parameters, everything else the chat", () => {
  const cases = [
    ["", "chat", {}],
    ["#", "chat", {}],
    ["#chat", "chat", {}],
    ["#settings", "settings", {}],
    ["#STORE", "store", {}],
    ["#companion?tab=tasks", "companion", { tab: "tasks" }],
    ["#store?skill=a%20b&skill=second", "store", { skill: "a b" }],  // the first value counts
    ["#sales?", "sales", {}],
    ["#nowhere", "chat", {}],
    ["#../settings", "chat", {}],
    ["#<img src=x onerror=alert(1)>", "chat", {}],
    ["#constructor", "chat", {}],
    ["#__proto__?__proto__=x", "chat", { __proto__: null, ["__proto__"]: "x" }],
  ];
  for (const [hash, route, params] of cases) {
    const got = rules.parseRoute(hash);
    assert.equal(got.route, route, hash);
    assert.deepEqual({ ...got.params }, { ...params }, hash);
  }
});

test("Enter sends unless newline is on (then Ctrl or Cmd sends), and never while composing", () => {
  const E = (extra = {}) => ({ key: "Enter", ...extra });
  const cases = [
    // key, newline preference, expected
    [E(), false, "send"],
    [E({ shiftKey: true }), false, null],
    [E({ ctrlKey: true }), false, "send"],
    [E({ altKey: true }), false, null],
    [E(), true, null],
    [E({ shiftKey: true }), true, null],
    [E({ ctrlKey: true }), true, "send"],
    [E({ metaKey: true }), true, "send"],
    [E({ isComposing: true }), false, null],
    [E({ keyCode: 229 }), false, null],  // WebKit's composing key
    [E({ isComposing: true, ctrlKey: true }), true, null],
    [{ key: "a" }, false, null],
    [{ key: "NumpadEnter" }, false, null],
  ];
  for (const [event, newline, want] of cases) assert.equal(rules.sendKey(event, newline), want, JSON.stringify([event, newline]));
});

test("the composer grows with its text up to min(24 % of the window, 172 px)", () => {
  const cases = [
    // content, window height, expected
    [36, 780, 36],
    [10, 780, 24],      // never below a line
    [300, 780, 172],    // 24 % would be 187
    [300, 600, 144],    // 24 % of 600
    [150, 600, 144],
    [100, 600, 100],
    [5000, 400, 96],
  ];
  for (const [content, height, want] of cases) assert.equal(rules.composerHeight(content, height), want, `${content} in ${height}`);
});

test("search finds every word in the questions or the answers, with ё as е and any case", () => {
  const chat = [
    ["Как выбрать ЁЛКУ?", "Смотри на иголки и ствол.", "Ирта", [], null, null, "c1"],
    ["А игрушки?", "Стеклянные шары", "Ирта", [], null, null],
  ];
  const text = rules.chatText(chat);
  const cases = [
    ["елку", true], ["ёлку", true], ["ЕЛКУ", true], ["иголки ствол", true], ["шары елку", true],
    ["стеклянные пластиковые", false], ["Ирта", false],  // the author label is no text of the chat
    ["", true],
  ];
  for (const [query, want] of cases) assert.equal(rules.matchesAll(text, rules.words(query)), want, query);
  // odd stored chats and rows are passed over, not read
  assert.equal(rules.chatText({ rows: 1 }), "");
  assert.equal(rules.chatText([null, "x", [1, 2], ["да", 5]]), "да\n");
});

test("a thread shows its last rows first and a page more per step", () => {
  const cases = [[2000, 40, 1960], [2000, 2040, 0], [10, 40, 0], [0, 40, 0]];
  for (const [count, shown, from] of cases) assert.equal(rules.firstShown(count, shown), from);
});
