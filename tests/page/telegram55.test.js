// The personal Telegram panel's rules over Telegram's answers, without a browser: which dialogs
// are personal, how a history reads, and what its summary line says.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const inner = {};
const scope = vm.createContext({ irtaPeek: (names) => Object.assign(inner, names), addEventListener() {} });
scope.window = scope;
vm.runInContext(fs.readFileSync(path.join(__dirname, "../../desktop/client/telegram55.js"), "utf8"), scope);
const { dialogRows, historyLines, historyLine } = inner;
const plain = (v) => JSON.parse(JSON.stringify(v));

test("only people are dialogs: bots, groups, channels, deleted and undescribed peers are skipped", () => {
  const user = (id, more = {}) => ({ _: "user", id, firstName: "Имя" + id, accessHash: "h" + id, ...more });
  const dialog = (peer) => ({ _: "dialog", peer });
  const answer = {
    users: [user(1, { self: true }), user(2, { lastName: "Фамилия" }), user(3, { bot: true }), user(4, { deleted: true }),
      user(5, { firstName: "", username: "nick" }), user(6, { firstName: "\u202eзеркало<b>" }), { _: "userEmpty", id: 7 }, null],
    dialogs: [dialog({ _: "peerUser", userId: 1 }), dialog({ _: "peerUser", userId: 2 }), dialog({ _: "peerUser", userId: 3 }),
      dialog({ _: "peerChat", chatId: 10 }), dialog({ _: "peerChannel", channelId: 11 }), dialog({ _: "peerUser", userId: 4 }),
      dialog({ _: "peerUser", userId: 5 }), dialog({ _: "peerUser", userId: 99 }), dialog({ _: "peerUser", userId: 7 }),
      dialog({ _: "peerUser", userId: 2 }), dialog({ _: "peerUser", userId: 6 }), { _: "dialogFolder" }, null],
  };
  assert.deepEqual(plain(dialogRows(answer, 1).map((r) => [r.id, r.name, r.self])),
    [[1, "Избранное", true], [2, "Имя2 Фамилия", false], [5, "nick", false], [6, "\u202eзеркало<b>", false]]);
  const many = { users: Array.from({ length: 120 }, (_, i) => user(i + 1)), dialogs: Array.from({ length: 120 }, (_, i) => dialog({ _: "peerUser", userId: i + 1 })) };
  assert.equal(dialogRows(many, 0).length, 80);
  for (const broken of [null, {}, { dialogs: "x", users: 5 }]) assert.deepEqual(plain(dialogRows(broken, 1)), []);
});

test("a history reads oldest first with who said it; the line counts the incoming", () => {
  const answer = { messages: [
    { _: "message", id: 9, out: true, message: "мой ответ" },
    { _: "message", id: 7, message: "", media: { _: "messageMediaPhoto" } },
    { _: "messageService", id: 8 },
    { _: "message", id: 5, message: "ж".repeat(5000) },
    { _: "message", id: "x", message: "без номера" },
    null,
  ] };
  const lines = historyLines(answer, "Анна");
  assert.deepEqual(plain(lines.map((l) => [l.who, l.text.length > 50 ? l.text.length : l.text])),
    [["Анна", 4001], ["Анна", "Вложение"], ["Ты", "мой ответ"]]);
  assert.equal(historyLine(lines), "Последние сообщения · 3 · входящих 2");
  const many = { messages: Array.from({ length: 45 }, (_, i) => ({ _: "message", id: i + 1, message: "m" + (i + 1) })) };
  const last = historyLines(many, "Б");
  assert.deepEqual([last.length, last[0].text, last.at(-1).text], [30, "m16", "m45"]);
  assert.equal(historyLine(historyLines({}, "Б")), "Последние сообщения · 0 · входящих 0");
});
