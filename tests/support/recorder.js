// The recording test window of the screen tests: a full-screen GTK window that logs the clicks,
// wheel turns and entry text that reach it.
const fs = require("node:fs");
const path = require("node:path");
const { until } = require("./desktop");

const recorderScript = path.join(__dirname, "..", "e2e", "fixtures", "recorder.py");

// Focuses a window by its exact title; retried, since a window going away meanwhile makes
// xdotool's search fail.
function activate(desktop, name) {
  return until(() => desktop.xdotool("search", "--sync", "--name", `^${name}$`, "windowactivate", "--sync").then(() => true),
    { what: `${name} focused` });
}

async function startRecorder(desktop, name, extra = []) {
  const file = path.join(desktop.dir, `${name}.jsonl`);
  const child = desktop.spawn("/usr/bin/python3", [recorderScript, file, name, ...extra]);
  const events = () => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "")
    .split("\n").filter(Boolean).map((l) => JSON.parse(l));
  await until(() => events().some((e) => e.kind === "ready"), { what: `${name} window` });
  await activate(desktop, name);
  return { child, events, clicks: () => events().filter((e) => e.kind === "click") };
}

module.exports = { startRecorder, activate };
