// Whatever a page or a frame inside it posts to the invoke bridge, the host refuses it and
// goes on answering: malformed messages straight to the message handler, in the real host.
const test = require("node:test");
const assert = require("node:assert/strict");
const http = require("node:http");
const { startDesktop, startIrta } = require("../support/desktop");

// A page of another origin that posts what the test asks for and reports the outcome.
function frameServer() {
  const page = `<!doctype html><script>
    addEventListener("message", async (e) => {
      const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.irta;
      if (!h) return parent.postMessage({ outcome: "no handler" }, "*");
      try { parent.postMessage({ outcome: "answered " + await h.postMessage(e.data) }, "*"); }
      catch (err) { parent.postMessage({ outcome: "refused " + err.message }, "*"); }
    });
    parent.postMessage({ ready: true }, "*");
  </script>`;
  const server = http.createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(page);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    origin: `http://localhost:${server.address().port}`,
    close: () => server.close(),
  })));
}

test("the bridge refuses malformed messages and keeps answering", async (t) => {
  const frames = await frameServer();
  t.after(() => frames.close());
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  await irta.loaded("quick");
  const { inspect } = irta;
  // The page API's token, taken from its own next message: the checks behind the token are
  // reached only with it.
  const token = await inspect.eval("quick", `
    const h = window.webkit.messageHandlers.irta;
    const post = h.postMessage.bind(h);
    let token;
    h.postMessage = (m) => { token = JSON.parse(m).token; return post(m); };
    await irtaBridge.invoke("no_such").catch(() => {});
    h.postMessage = post;
    return token;`);
  assert.equal(typeof token, "string");
  // Posts one raw message from the panel's own page; the outcome as the page sees it.
  const post = (message) => inspect.eval("quick", `
    try { return "answered " + await window.webkit.messageHandlers.irta.postMessage(${message}); }
    catch (e) { return "refused " + e.message; }`);
  const stillAnswers = async (why) => {
    assert.equal(await inspect.eval("quick", "return irtaBridge.invoke('incoming')"), null, `${why}: the next good call`);
  };

  await t.test("from a frame of another origin inside the panel page", async () => {
    await inspect.eval("quick", `
      window.__frame = document.createElement("iframe");
      const ready = new Promise((r) => addEventListener("message", (e) => e.data && e.data.ready && r(), { once: true }));
      __frame.src = ${JSON.stringify(frames.origin + "/frame.html")};
      document.body.appendChild(__frame);
      await ready;`);
    const messages = [
      { kind: "invoke", token: 1 },
      { kind: "invoke", token: { a: 1 }, name: "incoming" },
      { kind: "invoke", name: "incoming" },
      { kind: "invoke", token: "guess", name: "incoming" },
    ];
    for (const m of messages) {
      const outcome = await inspect.eval("quick", `
        const got = new Promise((r) => addEventListener("message", (e) => e.data && e.data.outcome && r(e.data.outcome), { once: true }));
        __frame.contentWindow.postMessage(${JSON.stringify(JSON.stringify(m))}, "*");
        return await got;`);
      // WebKit hands every frame the handler: only the token keeps a frame out.
      assert.equal(outcome, "refused Недоступно", JSON.stringify(m));
      await stillAnswers(JSON.stringify(m));
    }
    await inspect.eval("quick", "__frame.remove()");
  });

  await t.test("from the page itself", async () => {
    const text = (m) => JSON.stringify(JSON.stringify(m));
    const cases = [
      ["token a number", text({ kind: "invoke", token: 1, name: "incoming" })],
      ["token an object", text({ kind: "invoke", token: { token }, name: "incoming" })],
      ["token missing", text({ kind: "invoke", name: "incoming" })],
      ["kind missing", text({ token, name: "incoming" })],
      ["kind unknown", text({ kind: "call", token, name: "incoming" })],
      ["args an array", text({ kind: "invoke", token, name: "incoming", args: [] })],
      ["args a string", text({ kind: "invoke", token, name: "incoming", args: "{}" })],
      ["not JSON", JSON.stringify("{kind")],
      ["an object, not a string", `{ kind: "invoke", token: ${JSON.stringify(token)}, name: "incoming" }`],
      ["a number", "5"],
      ["nothing", "undefined"],
    ];
    const before = await inspect.started();
    for (const [why, message] of cases) {
      assert.equal(await post(message), "refused Недоступно", why);
    }
    assert.equal(await inspect.started(), before, "no command ran");
    await stillAnswers("after the malformed messages");
  });

  await t.test("a message of 64 MiB and one byte", async () => {
    const before = await inspect.started();
    // {"kind":"invoke", ..., "args":{"query":"xxx…"}} padded to exactly the limit plus one.
    const outcome = await inspect.eval("quick", `
      const head = JSON.stringify({ kind: "invoke", token: ${JSON.stringify(token)}, name: "locate", args: { apps: false, query: "" } });
      const message = head.slice(0, -3) + "x".repeat((64 << 20) + 1 - head.length) + head.slice(-3);
      if (message.length !== (64 << 20) + 1) return "built " + message.length;
      try { return "answered " + await window.webkit.messageHandlers.irta.postMessage(message); }
      catch (e) { return "refused " + e.message; }`);
    assert.equal(outcome, "refused Слишком большой запрос");
    assert.equal(await inspect.started(), before);
    await stillAnswers("after the large message");
  });
});
