// The GTK controls test application (tests/e2e/fixtures/controls.py) on a test desktop.
const fs = require("node:fs");
const path = require("node:path");
const { until, sleep } = require("./desktop");

const fixture = path.join(__dirname, "..", "e2e", "fixtures", "controls.py");

// Starts the controls application under a program name and waits until the bus lists it.
async function startControls(desktop, name, title = "Пробное окно") {
  const log = path.join(desktop.dir, `${name}.log`);
  fs.writeFileSync(log, "");
  desktop.spawn("/usr/bin/python3", [fixture, name, title, log]);
  await desktop.run("/usr/bin/python3", [fixture, "--wait", name]);
  let seen = 0;
  const lines = () => fs.readFileSync(log, "utf8").split("\n").filter(Boolean);
  return {
    // Lines logged since the last call; waits for at least one when `expect` is set.
    async fresh(expect) {
      if (expect) await until(() => lines().length > seen, { timeout: 3000, what: `${name} logs a press` });
      else await sleep(300);
      const all = lines();
      const out = all.slice(seen);
      seen = all.length;
      return out;
    },
  };
}

module.exports = { startControls, fixture };
