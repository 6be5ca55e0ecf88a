// The local model server's address check and its event-stream reader, without a DOM: which
// addresses are taken (and what they become) and which are refused before any request, and the
// reader fed the same replies cut at every place, CRLF, comments and broken shapes included.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const desktop = path.join(__dirname, "../../desktop");
const scope = vm.createContext({ URL, TextDecoder, TextEncoder, console });
scope.window = scope;
scope.irtaPeek = (o) => Object.assign(scope.peek ??= {}, o);
for (const f of ["keys.js", "client/local39.js"]) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
const { checkAddress39: check, eventReader39: reader, messages39: messages, modelIds39: modelIds } = scope.peek;
const plainCopy = (v) => JSON.parse(JSON.stringify(v));

test("loopback http addresses are taken and normalised to the API base; anything else is refused", () => {
  const taken = [
    ["http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1"],
    ["http://localhost:8081/v1", "http://localhost:8081/v1"],
    ["http://[::1]:1234/v1", "http://[::1]:1234/v1"],
    ["  http://127.0.0.1:8080/v1/  ", "http://127.0.0.1:8080/v1"],
    ["http://127.0.0.1:8080/v1/chat/completions", "http://127.0.0.1:8080/v1"],
    ["http://127.0.0.1:8080/v1/models/", "http://127.0.0.1:8080/v1"],
    ["localhost:11434/v1", "http://localhost:11434/v1"],
    ["[::1]:1234", "http://[::1]:1234"],
    ["HTTP://LOCALHOST:8080/V1", "http://localhost:8080/V1"],
    ["http://127.2.3.4/v1", "http://127.2.3.4/v1"],
    ["http://127.0.0.1:80/v1", "http://127.0.0.1/v1"],
  ];
  for (const [input, base] of taken) assert.deepEqual(plainCopy(check(input)), { base }, input);
  assert.deepEqual(plainCopy(check("   ")), { off: true });
  const refused = [
    ["http://192.168.1.5:8080/v1", "Только сервер"],
    ["http://0.0.0.0:8080/v1", "Только сервер"],
    ["http://127.0.0.1.example.com/v1", "Только сервер"],
    ["http://localhost.evil.test/v1", "Только сервер"],
    ["http://[::ffff:127.0.0.1]:8080/v1", "Только сервер"],
    ["http://user:pass@127.0.0.1:8080/v1", "без имени пользователя"],
    ["http://user@localhost:8080/v1", "без имени пользователя"],
    ["https://api.openai.com/v1", "Нужен адрес http://"],
    ["https://127.0.0.1:8080/v1", "Нужен адрес http://"],
    ["file:///etc/passwd", "Нужен адрес http://"],
    ["javascript:alert(1)", "Нужен адрес http://"],
    ["http://127.0.0.1:8080/v1?x=1", "без параметров"],
    ["http://127.0.0.1:8080/v1#top", "без параметров"],
    ["http://127.0.0.1:8080/ v1", "пробелов"],
    ["http://", "Это не адрес"],
  ];
  for (const [input, says] of refused) {
    const r = check(input);
    assert.equal(r.base, undefined, input);
    assert.ok(r.error.includes(says), `${input}: ${r.error}`);
  }
});

const event = (delta, reason = null) => "data: " + JSON.stringify({ choices: [{ index: 0, delta, finish_reason: reason }] }) + "\n\n";
const stream = (pieces, end = "data: [DONE]\n\n") => event({ role: "assistant" }) + event({ content: "" }) +
  pieces.map((p) => event({ content: p })).join("") + event({}, "stop") + end;

// Feeds `text` cut into pieces of `size` characters; answers what the reader ended with and the
// pieces it gave out.
function read(text, size) {
  const got = [];
  const r = reader((piece, all) => got.push([piece, all]));
  for (let i = 0; i < text.length; i += size) if (!r.push(text.slice(i, i + size))) break;
  return { out: plainCopy(r.end()), got };
}

test("the event stream is read the same wherever it is cut", () => {
  const pieces = ["При", "вет, ", "мир 🌍", "!\nДа."];
  const whole = pieces.join("");
  const cases = [
    ["plain", stream(pieces)],
    ["CRLF", stream(pieces).replace(/\n/gu, "\r\n")],
    ["CR only", stream(pieces).replace(/\n/gu, "\r")],
    ["comments and event lines", ": keep-alive\n\n" + stream(pieces).replace(/data: /gu, "event: message\nid: 7\ndata: ")],
    ["no space after the colon", stream(pieces).replace(/data: /gu, "data:")],
    ["no [DONE], but a finish reason", stream(pieces, "")],
  ];
  for (const [name, text] of cases) {
    for (const size of [1, 2, 3, 7, 64, text.length]) {
      const { out, got } = read(text, size);
      assert.deepEqual(out, { answer: whole }, `${name}, pieces of ${size}`);
      assert.deepEqual(got.map((g) => g[0]), pieces, `${name}, pieces of ${size}`);
      assert.equal(got.at(-1)[1], whole);
    }
  }
});

test("a plain JSON reply, an error, a cut and odd replies each end with their own text", () => {
  const CUT = "Поток прерван. Проверь историю.";
  const plainReply = JSON.stringify({ choices: [{ message: { role: "assistant", content: "Целиком <b>ответ</b>" } }] });
  const cases = [
    ["a plain JSON reply", plainReply, { answer: "Целиком <b>ответ</b>" }],
    ["an error event", event({ content: "нач" }) + 'data: {"error":{"message":"Контекст переполнен"}}\n\n', { error: "Контекст переполнен" }],
    ["a plain error reply", '{"error":{"message":"model not loaded"}}', { error: "model not loaded" }],
    ["cut after a piece", event({ role: "assistant" }) + event({ content: "Начало" }), { cut: CUT, parts: "Начало" }],
    ["cut before any piece", event({ role: "assistant" }), { cut: CUT, parts: "" }],
    ["an HTML page", "<!doctype html><html><body>Welcome</body></html>", { error: "Сервер ответил страницей, а не ответом модели. Проверь адрес: обычно он кончается на /v1." }],
    ["not JSON at all", "hello there", { error: "Сервер ответил не так, как сервер модели. Проверь адрес." }],
    ["a broken data line", "data: {not json\n\n", { error: "Сервер ответил не так, как сервер модели. Проверь адрес." }],
    ["a broken line after a piece", event({ content: "Кусок" }) + "data: {not json\n\n", { cut: CUT, parts: "Кусок" }],
    ["an empty answer", stream([]), { error: "Модель вернула пустой ответ." }],
    ["a line of two megabytes", "data: " + "x".repeat(2 << 20), { error: "Ответ сервера модели слишком большой." }],
  ];
  for (const [name, text, want] of cases) {
    for (const size of [5, text.length]) assert.deepEqual(read(text, size).out, want, `${name}, pieces of ${size}`);
  }
});

test("endless pieces stop at the bound", () => {
  const r = reader();
  const piece = event({ content: "x".repeat(1000) });
  let n = 0;
  while (r.push(piece)) if (++n > 10000) break;
  assert.ok(n < 10000, "the reader stops asking for more");
  assert.deepEqual(plainCopy(r.end()), { error: "Ответ сервера модели слишком большой." });
});

test("only the question and the history's turns go to the server; model ids are bounded and plain", () => {
  assert.deepEqual(plainCopy(messages({ text: "Вопрос", history: [["q1", "a1"], ["q2", "a2"], "odd", [1, 2]], facts: ["секрет"], project: { name: "p" } })), [
    { role: "user", content: "q1" }, { role: "assistant", content: "a1" },
    { role: "user", content: "q2" }, { role: "assistant", content: "a2" },
    { role: "user", content: "Вопрос" },
  ]);
  const many = { data: [...Array.from({ length: 3000 }, (_, i) => ({ id: "m" + i })), { id: 5 }, { id: "x".repeat(300) }, null, { id: "m1" }] };
  const got = modelIds(JSON.stringify(many));
  assert.equal(got.ids.length, 500);
  assert.equal(got.more, true);
  assert.deepEqual(plainCopy(modelIds('{"data":[{"id":"<img src=x onerror=alert(1)>"},{"id":"a"},{"id":"a"}]}')),
    { ids: ["<img src=x onerror=alert(1)>", "a"], more: false });
  assert.throws(() => modelIds("<html>"), /страницей/u);
  assert.throws(() => modelIds('{"error":{"message":"нет доступа"}}'), /нет доступа/u);
  assert.throws(() => modelIds('{"models":[]}'), /не так/u);
});
