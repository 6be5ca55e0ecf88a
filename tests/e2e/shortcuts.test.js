// The global shortcuts under a real X server: the panel toggle, its fallback, and the selection.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until } = require("../support/desktop");

const panel = async (irta) => {
  const q = await irta.inspect.window("quick");
  return { visible: q.visible, focused: q.focused };
};

async function press(desktop, irta, keys, visible) {
  await desktop.xdotool("key", keys);
  return until(async () => {
    const p = await panel(irta);
    return p.visible === visible && (!visible || p.focused) && p;
  }, { what: `${keys}: panel ${visible ? "open and focused" : "closed"}`, timeout: 5000 });
}

test("Alt+Space toggles the panel when no other client holds it", async (t) => {
  const desktop = await startDesktop({ windowManager: false });
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "quick");
  await press(desktop, irta, "alt+space", true);
  await press(desktop, irta, "alt+space", false);
  await press(desktop, irta, "alt+space", true);
});

test("with Alt+Space held by the window manager, Alt+Shift+Space toggles; Alt+Shift+X hands over the selection", async (t) => {
  // The test desktop's openbox binds Alt+Space to its window menu.
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "quick");
  await press(desktop, irta, "alt+shift+space", true);
  await press(desktop, irta, "alt+shift+space", false);

  await irta.inspect.eval("quick", "window.irtaSelection = (t) => (window.__texts ||= []).push(t)");
  const select = async (text) => {
    const file = path.join(desktop.dir, `selection-${Date.now()}.txt`);
    fs.writeFileSync(file, text);
    const owner = desktop.spawn("/usr/bin/python3", [path.join(__dirname, "tools/primary.py"), file], {}, { stdio: ["ignore", "pipe", "ignore"] });
    await new Promise((resolve, reject) => {
      owner.stdout.once("data", resolve);
      owner.once("exit", () => reject(new Error("the selection owner ended")));
    });
    return owner;
  };
  const received = (n) => until(async () => {
    const texts = await irta.inspect.eval("quick", "return window.__texts || []");
    return texts.length >= n && texts;
  }, { what: `${n} selections received` });

  const body = 'кавычки " и \\ ; эмодзи 😀👍 ';
  const owner = await select("  \t\n" + body.repeat(1000) + "\n");
  await desktop.xdotool("key", "alt+shift+x");
  const [text] = await received(1);
  const expected = [...body.repeat(1000).trim()].slice(0, 11000).join("");
  assert.equal([...text].length, 11000);
  assert.equal(text, expected);
  assert.equal((await panel(irta)).visible, true);
  process.kill(owner.pid, "SIGTERM");

  // A selected password exports only mask characters: the panel gets an empty text.
  const masked = await select("●●●●●●●●");
  await desktop.xdotool("key", "alt+shift+x");
  const texts = await received(2);
  assert.equal(texts[1], "");
  process.kill(masked.pid, "SIGTERM");
});
