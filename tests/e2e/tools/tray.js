// Starts the stand-in tray watcher on a desktop's bus and talks to it line by line.
const path = require("node:path");
const { until } = require("../../support/desktop");

async function startTray(desktop) {
  const child = desktop.spawn("/usr/bin/python3", [path.join(__dirname, "tray.py")], {}, { stdio: ["pipe", "pipe", "inherit"] });
  const lines = [];
  const waiting = [];
  let buffer = "";
  let registered = null;
  child.stdout.on("data", (d) => {
    buffer += d;
    let nl;
    while ((nl = buffer.indexOf("\n")) >= 0) {
      const msg = JSON.parse(buffer.slice(0, nl));
      buffer = buffer.slice(nl + 1);
      if (msg.ready) lines.push(msg);
      else if (msg.registered) registered = msg.registered;
      else if (waiting.length) waiting.shift()(msg);
    }
  });
  await until(() => lines.length > 0, { what: "tray watcher" });
  let chain = Promise.resolve();
  const ask = (request) => {
    const p = chain.then(() => new Promise((resolve, reject) => {
      waiting.push((msg) => (msg.error ? reject(new Error(msg.error)) : resolve(msg.value)));
      child.stdin.write(JSON.stringify(request) + "\n");
    }));
    chain = p.catch(() => {});
    return p;
  };
  const find = (entries, label) => {
    for (const e of entries) {
      if (e.label === label) return e;
      const hit = find(e.children, label);
      if (hit) return hit;
    }
    return null;
  };
  return {
    registered: () => registered,
    waitRegistered: () => until(() => registered, { what: "tray item registered", timeout: 15000 }),
    layout: () => ask({ op: "layout" }),
    item: () => ask({ op: "item" }),
    click: (label) => ask({ op: "click", label }),
    async state(label) { return find(await ask({ op: "layout" }), label).state; },
  };
}

module.exports = { startTray };
