// The tray menu over its exported D-Bus menu: structure, start at login, quiet mode, the studio, quitting.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until, sleep } = require("../support/desktop");
const { startTray } = require("./tools/tray");
const service = require("../service/double");

// 1280 × 800 screen, 1260 × 760 work area: the mascot's corner is 1102, 602.
const margins = { right: 20, bottom: 40 };
const corner = { x: 1102, y: 602 };

async function start(t, { env, ...options } = {}) {
  const desktop = await startDesktop({ margins, ...options });
  t.after(() => desktop.stop());
  const tray = await startTray(desktop);
  const irta = await launch(desktop, { env });
  t.after(() => irta.stop());
  await tray.waitRegistered();
  await ready(irta, "mascot");
  const win = (label) => irta.inspect.window(label);
  const at = (label, check, what) => until(async () => {
    const w = await win(label);
    return check(w) && (w || true);
  }, { what: `${label}: ${what}` });
  return { desktop, tray, irta, win, at };
}

test("the tray item carries the icon, the tooltip and the menu", async (t) => {
  const { tray, desktop, irta } = await start(t);
  const item = await tray.item();
  assert.doesNotMatch(irta.stderr(), /^Ирта:/m, "a tray host shows the menu: nothing to say");
  assert.equal(item.Title, "Ирта AI");
  assert.equal(item.Status, "Active");
  // A themed icon in the user's icon folder, found by name.
  assert.equal(item.IconName, "irta-tray");
  assert.equal(item.IconThemePath, path.join(desktop.env.XDG_DATA_HOME, "icons"));
  for (const file of ["scalable/apps/irta-tray.svg", "symbolic/apps/irta-tray-symbolic.svg"])
    assert.match(fs.readFileSync(path.join(item.IconThemePath, "hicolor", file), "utf8"), /^<svg /, file);
  const shape = (entries) => entries.map((e) => (e.children.length ? [e.label, shape(e.children)] : e.toggle ? `${e.label} [${e.state}]` : e.label));
  assert.deepEqual(shape(await tray.layout()), [
    "Открыть чат",
    "Студия Ирты",
    // The test desktop's openbox holds Alt+Space: the item names the fallback that works.
    ["Инструменты", ["Быстрый вопрос · Alt + Shift + Space", "Текст из приложения · Alt + Shift + X"]],
    ["Управление", ["Показать Ирту в углу", "Скрыть маскота", "Вернуть маскота в центр", "Не беспокоить [0]", "Запускать при входе [0]"]],
    "Завершить работу Ирты",
  ]);
});

test("without a tray host the start says where the menu is, and Ctrl + right press on the star opens it", async (t) => {
  const desktop = await startDesktop({ margins });
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "mascot", "main");
  const notes = irta.stderr().split("\n").filter((l) => l.startsWith("Ирта:"));
  assert.equal(notes.length, 1, irta.stderr());
  assert.match(notes[0], /трее не показан.*Ctrl \+ правой кнопке мыши на звезде/);

  const m = await irta.inspect.window("mascot");
  await desktop.xdotool("mousemove", String(m.x + 52), String(m.y + 52));
  await desktop.xdotool("keydown", "ctrl");
  await desktop.xdotool("click", "3");
  await desktop.xdotool("keyup", "ctrl");
  // A popup window of the program beside the mascot; it holds the keyboard, its first item is "Открыть чат".
  await until(async () => {
    const shown = (await desktop.run("xdotool", ["search", "--onlyvisible", "--pid", String(irta.proc.pid), "."], { allowFail: true })).stdout;
    return shown.trim().split("\n").filter((id) => id && Number(id) !== m.xid).length > 0;
  }, { what: "menu shown" });
  await desktop.xdotool("key", "Down", "Return");
  await until(async () => (await irta.inspect.window("main")).visible, { what: "chat opened from the popup menu" });
  assert.equal(await irta.inspect.window("appearance"), undefined, "the press did not reach the page as a studio request");
});

// Strongly contrasting pixels of a 24 × 24 icon against its strip, out of 576.
async function standsOut(desktop, shot, x, y, background) {
  const { stdout } = await desktop.run("convert", [shot, "-crop", `24x24+${x}+${y}`, "-depth", "8", "txt:-"]);
  const lum = ([r, g, b]) => 0.3 * r + 0.59 * g + 0.11 * b;
  const ground = lum(background);
  return stdout.split("\n").map((l) => /\((\d+),(\d+),(\d+)/.exec(l)).filter(Boolean)
    .filter((m) => Math.abs(lum(m.slice(1, 4).map(Number)) - ground) > 90).length;
}

test("the tray icon, in colour and symbolic, stands out on a dark and on a light panel", async (t) => {
  const { desktop, tray } = await start(t);
  await tray.item();
  const strips = { dark: [[0x1f, 0x24, 0x30], "#1f2430", "#f2f2f2", 40], light: [[0xf2, 0xf2, 0xf2], "#f2f2f2", "#1f2430", 100] };
  for (const [, css, text, y] of Object.values(strips)) {
    const strip = desktop.spawn("/usr/bin/python3", [path.join(__dirname, "tools/panel_strip.py"), css, text, "40", String(y)], {}, { stdio: ["ignore", "pipe", "inherit"] });
    await new Promise((resolve, reject) => {
      strip.stdout.once("data", resolve);
      strip.once("exit", () => reject(new Error("the panel strip ended")));
    });
  }
  const shot = await desktop.screenshot(path.join(desktop.dir, "strips.png"));
  for (const [shade, [ground, , , y]] of Object.entries(strips)) {
    for (const [variant, x] of [["colour", 44], ["symbolic", 76]]) {
      const count = await standsOut(desktop, shot, x, y + 4, ground);
      assert.ok(count > 60, `${variant} icon on the ${shade} strip: ${count} of 576 pixels stand out`);
    }
  }
});

test("start at login: two clicks return to the first state, the mark matching the entry each time", async (t) => {
  const { tray, desktop } = await start(t);
  const entry = path.join(desktop.env.XDG_CONFIG_HOME, "autostart", "irta-ai.desktop");
  const label = "Запускать при входе";
  assert.equal(fs.existsSync(entry), false);
  for (const on of [true, false]) {
    await tray.click(label);
    await until(async () => (await tray.state(label)) === (on ? 1 : 0), { what: `mark ${on}` });
    assert.equal(fs.existsSync(entry), on);
  }
  // The entry starts the executable itself, without arguments.
  await tray.click(label);
  await until(async () => (await tray.state(label)) === 1, { what: "mark on" });
  assert.ok(fs.readFileSync(entry, "utf8").includes(`\nExec=${fs.realpathSync(process.env.IRTA_EXE)}\n`));
});

test("quiet mode hides the mascot and closes the studio; switching it off brings the mascot back to the corner", async (t) => {
  const { tray, irta, win, at } = await start(t);
  await tray.click("Студия Ирты");
  await at("appearance", (w) => w && w.visible, "studio open");
  await tray.click("Вернуть маскота в центр");
  await at("mascot", (w) => w.x === (1280 - 104) / 2 && w.y === (800 - 104) / 2, "centred");

  await tray.click("Не беспокоить");
  await at("mascot", (w) => !w.visible, "hidden");
  assert.equal(await win("appearance"), undefined);
  // A page still loading gets the switch once it has loaded.
  for (const label of ["mascot", "quick", "main"])
    await until(() => irta.inspect.eval(label, "return window.irtaQuiet === true"), { what: `${label}: quiet` });

  await tray.click("Не беспокоить");
  await at("mascot", (w) => w.visible && w.x === corner.x && w.y === corner.y, "back in the corner");
  assert.equal(await irta.inspect.eval("mascot", "return window.irtaQuiet"), false);
  assert.equal(await win("appearance"), undefined);
});

// What the user sees: the X server's geometry of the mascot, not the toolkit's idea of it.
async function onScreen(desktop, xid) {
  const info = (await desktop.run("xwininfo", ["-id", String(xid)])).stdout;
  const number = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)[1]);
  return { x: number("Absolute upper-left X"), y: number("Absolute upper-left Y"), mapped: /Map State:\s+IsViewable/.test(info) };
}

test("every way back to the corner lands there, with the open panel beside the mascot", async (t) => {
  const { tray, desktop, win, at } = await start(t);
  const { xid } = await win("mascot");
  const shows = (x, y, what) => until(async () => {
    const m = await onScreen(desktop, xid);
    return m.mapped && m.x === x && m.y === y;
  }, { what, timeout: 5000 });
  await tray.click("Быстрый вопрос · Alt + Shift + Space");
  await at("quick", (w) => w.visible, "panel open");
  // From the centre, twice (the second return used to stay there), and from the corner itself
  // with the panel opened in between (centred, as no mascot is shown).
  const returns = [
    ["Показать Ирту в углу", true, ["Скрыть маскота", "Показать Ирту в углу"]],
    ["Не беспокоить off", true, ["Не беспокоить", "Не беспокоить"]],
    ["Показать Ирту в углу again", true, ["Скрыть маскота", "Показать Ирту в углу"]],
    ["the corner from the corner", false, ["Скрыть маскота", "Быстрый вопрос · Alt + Shift + Space", "Показать Ирту в углу"]],
  ];
  for (const [how, centreFirst, clicks] of returns) {
    if (centreFirst) {
      await tray.click("Вернуть маскота в центр");
      await shows((1280 - 104) / 2, (800 - 104) / 2, `${how}: centred first`);
    }
    for (const label of clicks) await tray.click(label);
    await shows(corner.x, corner.y, `${how}: back in the corner`);
    // On a failure, say where the panel, the mascot and its X window ended up.
    const panel = await at("quick", (w) => w.visible && w.x === corner.x - 438 - 12 && w.y === corner.y + 52 - 34, `${how}: panel beside`)
      .catch(async (e) => {
        throw new Error(`${e.message}: panel ${JSON.stringify(await win("quick"))}, mascot ${JSON.stringify(await win("mascot"))} on screen ${JSON.stringify(await onScreen(desktop, xid))}`);
      });
    assert.ok(panel);
  }
});

test("the studio opens beside the mascot, is re-placed when open, and is destroyed on close", async (t) => {
  const { tray, irta, win, at } = await start(t);
  await tray.click("Студия Ирты");
  // 820 × 624 to the corner mascot's left, moved up to stay in the work area.
  const first = await at("appearance", (w) => w && w.visible && w.x === corner.x - 820 - 12 && w.y === 760 - 624, "beside the mascot");
  assert.deepEqual([first.width, first.height, first.title], [820, 624, "Студия Ирты"]);
  assert.equal((await win("quick")).visible, false);

  await tray.click("Вернуть маскота в центр");
  await at("mascot", (w) => w.x === 588, "centred");
  await tray.click("Студия Ирты");
  const again = await at("appearance", (w) => w.x === 0 && w.y === 348 + 52 - 312, "re-placed");
  assert.equal(again.xid, first.xid);

  await irta.inspect.close("appearance");
  await until(async () => (await win("appearance")) === undefined, { what: "studio destroyed" });
  await irta.inspect.eval("mascot", "await irtaBridge.invoke('pet_action', { action: 'look' })");
  const fresh = await at("appearance", (w) => w && w.visible, "opened afresh");
  assert.notEqual(fresh.xid, first.xid);
  await ready(irta, "appearance");
  // The studio's web process ends with it: the close is not waited for.
  await irta.inspect.eval("appearance", "irtaBridge.invoke('panel_action', { action: 'close' }); return 1").catch(() => {});
  await until(async () => (await win("appearance")) === undefined, { what: "closed by its page" });
});

test("the studio and the chat window show their pages on an opaque ground; Escape closes the studio", async (t) => {
  const { tray, desktop, irta, win, at } = await start(t);
  const middle = (w) => [w.x + Math.floor(w.width / 2), w.y + Math.floor(w.height / 2)];
  const desk = await desktop.pixel(640, 400);  // the bare desktop, one colour all over
  for (const [label, item] of [["appearance", "Студия Ирты"], ["main", "Открыть чат"]]) {
    await tray.click(item);
    const w = await at(label, (w) => w && w.visible, `${label} open`);
    await ready(irta, label);
    // What shows in the middle of the window is the page's ground, not the desktop beneath.
    await until(async () => {
      const p = await desktop.pixel(...middle(w));
      return p.reduce((sum, c, i) => sum + Math.abs(c - desk[i]), 0) > 60 && p;
    }, { what: `${label}: opaque page in the middle`, every: 200 });
    if (label === "main") break;
    await desktop.xdotool("mousemove", String(w.x + 40), String(w.y + 40));
    await desktop.xdotool("click", "1");
    await at(label, (w) => w && w.focused, "studio focused");
    await desktop.xdotool("key", "Escape");
    await until(async () => (await win(label)) === undefined, { what: "studio closed by Escape" });
  }
});

test("\"Завершить работу Ирты\" ends the process with status 0", async (t) => {
  const { tray, irta } = await start(t);
  const ended = new Promise((resolve) => irta.proc.once("exit", (code, signal) => resolve({ code, signal })));
  await tray.click("Завершить работу Ирты");
  assert.deepEqual(await ended, { code: 0, signal: null });
  await sleep(500);  // its web processes end after it; the desktop's folder goes once they have
});

// With nothing selected the panel explains how to bring selected text in, naming only a shortcut
// the host could register: openbox may keep Alt+Shift+X as it keeps Alt+Space.
test("the selected-text explanation names the shortcut in effect, or the menu item", async (t) => {
  const cases = [
    { held: [], item: "Текст из приложения · Alt + Shift + X", how: "нажми Alt + Shift + X" },
    { held: ["A-S-x"], item: "Текст из приложения", how: "выбери «Текст из приложения» в меню Ирты" },
  ];
  for (const c of cases) {
    await t.test(c.held.join() || "nothing held", async (t) => {
      const { tray, irta, win } = await start(t, { held: c.held });
      await ready(irta, "quick");
      await tray.click(c.item);
      await until(async () => (await win("quick")).visible, { what: "panel opened by the item" });
      const text = await until(() => irta.inspect.eval("quick", "return document.getElementById('answer')?.innerText.trim()"),
        { what: "explanation" });
      assert.equal(text, `Выдели фрагмент в другом приложении и ${c.how}. Если текст не появился, скопируй и вставь его сюда.`);
    });
  }
});

// A page script the host sends while the page loads (quiet mode switched then) reaches the page
// once it has loaded, instead of the document the load replaces.
test("quiet mode switched while the chat page loads reaches the page that loads", async (t) => {
  const cloud = await service.start();
  t.after(() => cloud.stop());
  const { tray, irta } = await start(t, { env: cloud.env });
  await ready(irta, "main");
  const release = cloud.hold("/app.html");
  t.after(release);
  await irta.inspect.navigate("main", cloud.origin + "/app.html");
  await until(() => cloud.requests.some((r) => r.path === "/app.html"), { what: "the chat page asked for" });
  await tray.click("Не беспокоить");
  await until(async () => !(await irta.inspect.window("mascot")).visible, { what: "mascot put away" });
  release();
  await until(() => irta.inspect.eval("main", `return location.href === ${JSON.stringify(cloud.origin + "/app.html")} && document.readyState === "complete"`),
    { what: "the chat page loaded" });
  assert.equal(await irta.inspect.eval("main", "return window.irtaQuiet"), true);
});
