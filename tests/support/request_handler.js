// The relay's request handler exactly as the host hands it to the chat window: the text of
// src/cloud/request_handler.js applied to the service origin and the request. `page` holds the
// chat page's globals the handler reads (location, localStorage, fetch, route18, …); a name
// left out is absent from the page. Resolves with the reply emitted to the quick panel, or
// undefined when none is.
const fs = require("node:fs");
const path = require("node:path");

const file = path.join(__dirname, "../../src/cloud/request_handler.js");
const source = fs.readFileSync(file, "utf8");
const globals = ["location", "localStorage", "fetch", "setTimeout", "account", "route18", "connect18",
  "openMiniThread", "takeSkills", "window", "irtaBridge"];

async function runHandler(page, origin, request) {
  let reply;
  const irtaBridge = {
    emit(target, event, payload) {
      if (target === "quick" && event === "irta-reply") reply = JSON.parse(JSON.stringify(payload));
    },
  };
  const scope = { setTimeout, ...page, irtaBridge };
  scope.window = scope;
  const text = source + "(" + JSON.stringify(origin) + "," + JSON.stringify(request) + ")";
  await new Function(...globals, "return (\n" + text + "\n)")(...globals.map((n) => scope[n]));
  return reply;
}

// A localStorage over a plain object, which records what was written.
function storage(items = {}) {
  const data = { ...items }, writes = [];
  return {
    data, writes,
    getItem: (k) => (k in data ? data[k] : null),
    setItem(k, v) { data[k] = String(v); writes.push([k, String(v)]); },
  };
}

module.exports = { runHandler, storage, file };
