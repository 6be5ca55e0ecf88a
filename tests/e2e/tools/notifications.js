// Starts the stand-in notification service on a desktop's bus and talks to it line by line.
const path = require("node:path");
const { until } = require("../../support/desktop");

async function startNotifications(desktop) {
  const child = desktop.spawn("/usr/bin/python3", [path.join(__dirname, "notifications.py")], {}, { stdio: ["pipe", "pipe", "inherit"] });
  let ready = false;
  let buffer = "";
  const answers = [];
  child.stdout.on("data", (d) => {
    buffer += d;
    for (let nl; (nl = buffer.indexOf("\n")) >= 0;) {
      const msg = JSON.parse(buffer.slice(0, nl));
      buffer = buffer.slice(nl + 1);
      if (msg.ready) ready = true;
      else answers.shift()?.(msg);
    }
  });
  await until(() => ready, { what: "notification service on the bus" });
  let chain = Promise.resolve();
  const ask = (request) => {
    const p = chain.then(() => new Promise((resolve, reject) => {
      answers.push((msg) => (msg.error ? reject(new Error(msg.error)) : resolve(msg.value)));
      child.stdin.write(JSON.stringify(request) + "\n");
    }));
    chain = p.catch(() => {});
    return p;
  };
  return {
    // every notification the desktop was asked to show: { id, app, summary, body, actions }
    shown: () => ask({ op: "shown" }),
    // a click on the bubble: the service's ActionInvoked with the default action
    click: (id) => ask({ op: "click", id }),
  };
}

module.exports = { startNotifications };
