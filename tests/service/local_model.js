// A model server on this computer as the chat client meets one: plain HTTP on 127.0.0.1, a free
// port per test file, an OpenAI-compatible `/v1/models` and `/v1/chat/completions`.
//
//   const local = await require("../service/local_model").start();
//   local.base                                  // "http://127.0.0.1:PORT/v1"
//   local.knob({ status: 500, message: "Нет памяти" })   // the next request answers so
//   local.requests                              // every request: method, path, headers, body, json,
//                                               // times (each piece's send time), closed, done
//   await local.stop();
//
// The answer is deterministic: the model, the number of messages and the last user text
// (`answerOf`), streamed as `data:` events (a role-only first delta, an empty delta, the pieces,
// a finish delta, `[DONE]`) when the request asks for `stream`, else one JSON reply.
// Knobs (one request each, in order, for the next `…/chat/completions` unless `path` names the
// end of another path, e.g. "/models"):
// { status, message } an error reply (`error.message` when a message is given); { first: ms }
// a late first byte; { pace: ms } between pieces; { pieces: [...] } the content pieces;
// { cut: n } the connection destroyed after n pieces; { stall: n } held open without more after
// n pieces; { crlf: true } CRLF line ends; { splitChar: true } every write cut inside a UTF-8
// character; { comments: true } keep-alive comments and `event:` lines between events;
// { noCors: true } no CORS headers; { redirect: url } a 302 there; { html: true } a web page;
// { json: true } a plain JSON reply even to a streamed request; { models: [ids] } the model list;
// { lines: [...] } these texts (or Buffers) written as they are, then the end.
// The server sends CORS headers by default (a plain browser needs them); the host's road does not.
const http = require("node:http");

const answerOf = (model, messages) => {
  const last = [...messages].reverse().find((m) => m && m.role === "user");
  return `Модель ${model}, сообщений ${messages.length}: ${last ? last.content : ""}`;
};

// The answer in four pieces of about equal length, cut between characters.
function piecesOf(text, n = 4) {
  const chars = [...text];
  const size = Math.ceil(chars.length / n);
  const out = [];
  for (let i = 0; i < chars.length; i += size) out.push(chars.slice(i, i + size).join(""));
  return out;
}

const wait = (ms) => new Promise((r) => setTimeout(r, ms));

async function start({ models = ["qwen-local", "llama-3.2-3b"] } = {}) {
  const service = { requests: [], knobs: [], models };
  const sockets = new Set();

  function takeKnob(path) {
    const i = service.knobs.findIndex((k) => path.endsWith(k.path || "/chat/completions"));
    return i < 0 ? {} : service.knobs.splice(i, 1)[0];
  }

  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => handle(req, res, Buffer.concat(chunks)).catch(() => res.destroy()));
  });
  server.on("connection", (s) => { sockets.add(s); s.on("close", () => sockets.delete(s)); });

  async function handle(req, res, bytes) {
    const path = new URL(req.url, "http://127.0.0.1").pathname;
    const cors = { "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Headers": "Content-Type", "Access-Control-Allow-Methods": "GET, POST" };
    if (req.method === "OPTIONS") {
      res.writeHead(204, cors);
      return res.end();
    }
    const text = bytes.toString("utf8");
    let json = null;
    try { json = JSON.parse(text); } catch {}
    const record = { method: req.method, path, headers: req.headers, body: text, json, times: [], closed: false, done: false };
    service.requests.push(record);
    res.on("close", () => { if (!record.done) record.closed = true; });
    const knob = takeKnob(path);
    const head = knob.noCors ? {} : cors;
    const finish = (status, type, body) => {
      res.writeHead(status, { ...head, "Content-Type": type });
      record.done = true;
      res.end(body);
    };
    if (knob.first) await wait(knob.first);
    if (knob.redirect) {
      res.writeHead(302, { ...head, Location: knob.redirect });
      record.done = true;
      return res.end();
    }
    if (knob.html) return finish(200, "text/html; charset=utf-8", "<!doctype html><html><body><h1>Welcome</h1></body></html>");
    if (knob.status) {
      const body = knob.message !== undefined ? JSON.stringify({ error: { message: knob.message, type: "server_error" } }) : "";
      return finish(knob.status, "application/json", body);
    }
    if (knob.lines) {
      res.writeHead(200, { ...head, "Content-Type": "text/event-stream" });
      for (const l of knob.lines) {
        if (record.closed) return;
        res.write(l);
        record.times.push(Date.now());
        if (knob.pace) await wait(knob.pace);
      }
      record.done = true;
      return res.end();
    }
    if (req.method === "GET" && path === "/v1/models") {
      const ids = knob.models || service.models;
      return finish(200, "application/json", JSON.stringify({ object: "list", data: ids.map((id) => ({ id, object: "model", owned_by: "local" })) }));
    }
    if (req.method !== "POST" || path !== "/v1/chat/completions") {
      return finish(404, "application/json", JSON.stringify({ error: { message: "Not found: " + path } }));
    }
    const model = json && typeof json.model === "string" ? json.model : "";
    const messages = json && Array.isArray(json.messages) ? json.messages : [];
    const answer = answerOf(model, messages);
    if (!(json && json.stream === true) || knob.json) {
      return finish(200, "application/json", JSON.stringify({ id: "cmpl-1", object: "chat.completion", model,
        choices: [{ index: 0, message: { role: "assistant", content: answer }, finish_reason: "stop" }] }));
    }
    const end = knob.crlf ? "\r\n" : "\n";
    const event = (delta, reason = null) => (knob.comments ? `: keep-alive${end}event: message${end}` : "") +
      `data: ${JSON.stringify({ id: "cmpl-1", object: "chat.completion.chunk", model, choices: [{ index: 0, delta, finish_reason: reason }] })}${end}${end}`;
    // a cut comes after what was written has left
    const cut = () => { record.done = true; res.write("", () => res.destroy()); };
    const write = async (s) => {
      const b = Buffer.from(s, "utf8");
      if (!knob.splitChar) return res.write(b);
      // cut inside the first multi-byte character, or in the middle
      let at = b.findIndex((x) => x >= 0xc0);
      at = at < 0 ? b.length >> 1 : at + 1;
      res.write(b.subarray(0, at));
      await wait(5);
      res.write(b.subarray(at));
    };
    res.writeHead(200, { ...head, "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
    await write(event({ role: "assistant" }));
    await write(event({ content: "" }));
    const pieces = knob.pieces || piecesOf(answer);
    for (let i = 0; i < pieces.length; i++) {
      if (record.closed) return;
      if (knob.cut === i) return cut();
      if (knob.stall === i) return;  // held open; the client ends it
      if (i && knob.pace) await wait(knob.pace);
      if (record.closed) return;
      await write(event({ content: pieces[i] }));
      record.times.push(Date.now());
    }
    if (knob.stall === pieces.length) return;
    if (knob.cut === pieces.length) return cut();
    await write(event({}, "stop"));
    await write(`data: [DONE]${end}${end}`);
    record.done = true;
    res.end();
  }

  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  Object.assign(service, {
    port,
    origin: `http://127.0.0.1:${port}`,
    base: `http://127.0.0.1:${port}/v1`,
    knob(k) { service.knobs.push(k); },
    chats: () => service.requests.filter((r) => r.path === "/v1/chat/completions"),
    stop() {
      for (const s of sockets) s.destroy();
      return new Promise((r) => server.close(r));
    },
  });
  return service;
}

module.exports = { start, answerOf };
