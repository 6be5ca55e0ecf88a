// Files opened with the application: from the command line of a first and a second launch, and
// through the installed desktop entry, as a file manager's "Open with" runs it.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until, executable, root, pageLoad } = require("../support/desktop");

const incoming = (irta) => irta.inspect.eval("quick", "return await window.irtaBridge.invoke('incoming', {})");
const exited = (child) => new Promise((resolve) => child.once("exit", (code) => resolve(code)));

// The panel page with its bridge (a blank page before it is "complete" too).
const ready = (irta) => until(() => irta.inspect.eval("quick", "return !!window.irtaBridge && document.readyState === 'complete'"),
  { what: "quick panel page", timeout: pageLoad });

// Counts the panel's import requests from now on.
async function countImports(irta) {
  await irta.inspect.eval("quick", "window.__imports = 0; window.importIrta = () => { window.__imports += 1; }; return true");
}

test("a first launch's file waits for the panel; a second launch hands over only its first file", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  // A real 1 × 1 PNG: the panel page decodes what it imports.
  const picture = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC", "base64");
  const first = path.join(desktop.home, "Снимок экрана.png");
  fs.writeFileSync(first, picture);
  fs.writeFileSync(path.join(desktop.home, "a.txt"), "первый");
  fs.writeFileSync(path.join(desktop.home, "b.txt"), "второй");

  const irta = await startIrta(desktop, { args: [first] });
  t.after(() => irta.stop());
  await ready(irta);
  assert.equal((await irta.inspect.window("quick")).visible, true);
  // The panel page imports the waiting file at start and attaches it, byte for byte.
  const pair = await until(() => irta.inspect.eval("quick", `if (!window.originalIrta) return null;
    const bytes = new Uint8Array(await originalIrta.arrayBuffer());
    return [originalIrta.name, btoa(String.fromCharCode(...bytes))];`), { what: "file imported by the page" });
  assert.equal(pair[0], "Снимок экрана.png");
  assert.deepEqual(Buffer.from(pair[1], "base64"), picture);
  assert.equal(await incoming(irta), null);

  await countImports(irta);
  const second = desktop.spawn(executable,
    ["https://example.com/c.txt", path.join(desktop.home, "a.txt"), path.join(desktop.home, "b.txt")], {}, { stdio: "ignore" });
  // The second instance only forwards its files to the running one and ends.
  assert.equal(await exited(second), 0);
  await until(() => irta.inspect.eval("quick", "return window.__imports === 1"), { what: "import request" });
  assert.deepEqual(await incoming(irta), ["a.txt", Buffer.from("первый").toString("base64")]);
  assert.equal(await incoming(irta), null);
});

test("the desktop entry offers the companion for pictures and text and opens files in the running one", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const entry = path.join(desktop.env.XDG_DATA_HOME, "applications", "ai.irta.Companion.desktop");
  const install = () => desktop.run(path.join(root, "scripts", "desktop-entry.sh"), [executable]);
  await install();
  const installed = fs.statSync(entry);
  await install();
  assert.equal(fs.statSync(entry).mtimeMs, installed.mtimeMs, "a second install leaves the entry alone");
  const valid = await desktop.run("desktop-file-validate", [entry], { allowFail: true });
  assert.equal(valid.code, 0, valid.stdout + valid.stderr);

  // What a file manager's "Open with" lists for each kind the panel accepts.
  const offered = await desktop.run("/usr/bin/python3", ["-c", `
import json, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
kinds = {}
for name in ["a.png", "a.jpg", "a.jpeg", "a.webp", "a.txt", "a.md", "a.csv", "a.json", "a.log", "a.xml"]:
    kind, _ = Gio.content_type_guess(name, None)
    kinds[name] = [a.get_id() for a in Gio.AppInfo.get_all_for_type(kind)]
print(json.dumps(kinds))`]);
  for (const [name, apps] of Object.entries(JSON.parse(offered.stdout))) {
    assert.ok(apps.includes("ai.irta.Companion.desktop"), `${name} is offered: ${apps}`);
  }

  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  await ready(irta);
  await countImports(irta);
  const notes = path.join(desktop.home, "заметки 1.md");
  fs.writeFileSync(notes, "# план");
  await desktop.run("gio", ["launch", entry, notes]);
  await until(() => irta.inspect.eval("quick", "return window.__imports === 1"), { what: "import request" });
  assert.equal((await irta.inspect.window("quick")).visible, true);
  assert.deepEqual(await incoming(irta), ["заметки 1.md", Buffer.from("# план").toString("base64")]);
});
