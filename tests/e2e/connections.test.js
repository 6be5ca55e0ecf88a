// The connections screen in the real host: a shortcut's search and its link start the user's
// default browser (a recording desktop entry) with the exact address, and the chat window stays.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until } = require("../support/desktop");

const local = "irta://localhost/client/app.html";

// A real click at the centre of an element of the chat window's page, once the window is on
// screen there (the desktop's grey is gone from that point), as a user would wait for it.
async function click(desktop, inspect, selector) {
  // where the window manager put the page, under its frame
  const { xid } = await inspect.window("main");
  const { stdout: info } = await desktop.run("xwininfo", ["-id", String(xid)]);
  const win = { x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)[1]), y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)[1]) };
  const [x, y] = (await until(() => inspect.eval("main", `const e = document.querySelector(${JSON.stringify(selector)});
    if (!e) return null; const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]`), { what: selector }))
    .map((v, i) => String(Math.round(v + (i ? win.y : win.x))));
  await until(async () => {
    const file = path.join(desktop.dir, "point.png");
    await desktop.screenshot(file);
    const { stdout } = await desktop.run("convert", [file, "-crop", `1x1+${x}+${y}`, "+repage", "-depth", "8", "rgb:-"], { encoding: "buffer" });
    return [...stdout].some((c) => Math.abs(c - 128) > 40);
  }, { what: `${selector} on screen`, every: 250 });
  await desktop.xdotool("mousemove", "--sync", x, y);
  await desktop.xdotool("click", "1");
}

test("a shortcut and its link open the default browser with the exact address", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  // The user's browser: a desktop entry for web links that writes down each address it gets.
  const got = path.join(desktop.dir, "browser.txt");
  const script = path.join(desktop.dir, "browser.sh");
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${got}'\n`, { mode: 0o755 });
  const apps = path.join(desktop.env.XDG_DATA_HOME, "applications");
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(path.join(apps, "recording-browser.desktop"), "[Desktop Entry]\nType=Application\nName=Браузер\n" +
    `Exec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nTerminal=false\n`);
  fs.mkdirSync(desktop.env.XDG_CONFIG_HOME, { recursive: true });
  fs.writeFileSync(path.join(desktop.env.XDG_CONFIG_HOME, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=recording-browser.desktop\nx-scheme-handler/http=recording-browser.desktop\n");
  const opened = () => (fs.existsSync(got) ? fs.readFileSync(got, "utf8").split("\n").filter(Boolean) : []);

  const irta = await launch(desktop);
  t.after(() => irta.stop());
  const { inspect } = irta;
  await ready(irta, "quick", "main");
  await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible, { what: "chat window shown" });
  await until(() => inspect.eval("main", "return !!document.getElementById('connections15')"), { what: "the sidebar", timeout: 30000 });
  await click(desktop, inspect, "#connections15");
  await until(() => inspect.eval("main", "return !!document.querySelector('.connections36')"), { what: "the connections screen" });

  const query = "кот & пёс #1 100% 😀";
  const want = "https://www.youtube.com/results?search_query=" + encodeURIComponent(query);
  await inspect.eval("main", `const f = document.querySelector(".find36"); f.value = "ютуб"; f.dispatchEvent(new Event("input")); return 1`);
  await click(desktop, inspect, ".card36:not([hidden])");
  await until(() => inspect.eval("main", "return !!document.querySelector('dialog.site36 input[type=search]')"), { what: "the shortcut dialog" });
  await inspect.eval("main", `document.querySelector("dialog.site36 input[type=search]").value = ${JSON.stringify(query)}; return 1`);
  await click(desktop, inspect, "dialog.site36 button.primary15");
  await until(() => opened().length === 1, { what: "the browser started" });
  assert.deepEqual(opened(), [want]);

  // the link left under the field goes the same way
  await click(desktop, inspect, "dialog.site36 a.out36");
  await until(() => opened().length === 2, { what: "the browser started from the link" });
  assert.deepEqual(opened(), [want, want]);
  assert.equal((await inspect.window("main")).address, local + "#connections", "the chat window stays on its page");
  // a page's own script asking for a window is handed over only for the web
  await inspect.eval("main", "window.open('irta://localhost/quick.html'); window.open('file:///etc/passwd'); window.open('https://example.com/a?b=1#c'); return 1");
  await until(() => opened().length === 3, { what: "the web address handed over" });
  assert.deepEqual(opened().slice(2), ["https://example.com/a?b=1#c"]);
});
