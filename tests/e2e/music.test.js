// The music probe against players on the test's own session bus: a running stand-in that is
// switched between Paused and Playing, and an activatable one that must never be started.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until } = require("../support/desktop");

const playerScript = path.join(__dirname, "fixtures", "mpris_player.py");

test("music74 follows a player's Playing state, only for the mascot, and starts no player", async (t) => {
  const desktop = await startDesktop({ windowManager: false, compositor: false });
  t.after(() => desktop.stop());

  // A player the bus could start on request; starting it would leave the marker file.
  const marker = path.join(desktop.dir, "started");
  const services = path.join(desktop.home, ".local/share/dbus-1/services");
  fs.mkdirSync(services, { recursive: true });
  fs.writeFileSync(path.join(services, "org.mpris.MediaPlayer2.sleeper.service"),
    `[D-BUS Service]\nName=org.mpris.MediaPlayer2.sleeper\nExec=/usr/bin/touch ${marker}\n`);
  await desktop.run("dbus-send", ["--session", "--type=method_call", "--print-reply", "--dest=org.freedesktop.DBus",
    "/org/freedesktop/DBus", "org.freedesktop.DBus.ReloadConfig"]);
  const activatable = await desktop.run("dbus-send", ["--session", "--type=method_call", "--print-reply",
    "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListActivatableNames"]);
  assert.match(activatable.stdout, /org\.mpris\.MediaPlayer2\.sleeper/, "test bus does not offer the sleeper");

  const status = path.join(desktop.dir, "status");
  fs.writeFileSync(status, "Paused");
  const player = desktop.spawn("/usr/bin/python3", [playerScript, "stand_in", status], {}, { stdio: ["ignore", "pipe", "ignore"] });
  let said = "";
  player.stdout.on("data", (d) => { said += d; });
  await until(() => said.includes("ready"), { what: "stand-in player" });

  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  await irta.loaded("mascot");
  await irta.loaded("quick");
  const ask = (label) => irta.inspect.eval(label,
    `try { return await irtaBridge.invoke("music74", {}); } catch (e) { return "error: " + e; }`);

  const cases = [
    ["Paused", "mascot", false],
    ["Playing", "mascot", true],
    ["Playing", "quick", false],
    ["Stopped", "mascot", false],
    ["Playing", "mascot", true],
    ["Paused", "mascot", false],
  ];
  for (const [state, label, expected] of cases) {
    fs.writeFileSync(status, state);
    assert.equal(await ask(label), expected, `${state} asked from ${label}`);
  }
  assert.equal(fs.existsSync(marker), false, "the probe started a player");

  player.kill();
  await until(async () => !(await desktop.run("dbus-send", ["--session", "--print-reply", "--dest=org.freedesktop.DBus",
    "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"])).stdout.includes("stand_in"), { what: "player gone" });
  assert.equal(await ask("mascot"), false, "no player at all");
});
