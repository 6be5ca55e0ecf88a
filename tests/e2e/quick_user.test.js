// The quick panel as a new user meets it, in the real host under openbox against the service
// double: a question before signing in and its way out, the focus after each dialog, the thread
// after hiding and reopening, a wait stopped, a notice beside the last answer. Keys and clicks are
// real X events; what is asserted is what the user sees.
const test = require("node:test");
const assert = require("node:assert/strict");
const { ready, withDouble } = require("./tools/pages");
const { until } = require("../support/desktop");
const { chooser } = require("../support/chooser");

test("the quick panel as a new user finds it", async (t) => {
  const { cloud, desktop, irta } = await withDouble(t);
  const { inspect } = irta;
  await ready(irta, "quick", "main");

  const quick = (script) => inspect.eval("quick", script);
  const panel = () => inspect.window("quick");
  const field = () => quick("return byId('ask').value");
  const focusInField = () => quick("return document.activeElement === byId('ask') && document.hasFocus()");

  // A real click on an element of a window's page.
  async function click(label, selector) {
    await until(() => inspect.eval(label, `const e = document.querySelector(${JSON.stringify(selector)});
      return !!e && e.getClientRects().length > 0;`), { what: `${selector} shown` });
    // the panel grows and moves beside the star: click once it stands at its size
    if (label === "quick") {
      await until(async () => (await panel()).height === ((await quick("return isCompact() && !document.querySelector('dialog[open]') && !menuOn")) ? 68 : 410),
        { what: "the panel at its size" });
    }
    const r = await inspect.eval(label, `const b = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return [b.x + b.width / 2, b.y + b.height / 2];`);
    const w = await inspect.window(label);
    await desktop.xdotool("mousemove", String(Math.round(w.x + r[0])), String(Math.round(w.y + r[1])));
    await desktop.xdotool("click", "1");
  }
  // Latin texts: for a Cyrillic letter xdotool remaps a spare key code first,
  // and a key pressed in that moment can come out as another.
  async function type(text) {
    await desktop.xdotool("type", "--delay", "15", text);
  }
  // Opens the panel as a user does: a click on the star.
  async function openPanel() {
    const m = await inspect.window("mascot");
    await desktop.xdotool("mousemove", String(m.x + 52), String(m.y + 52));
    await desktop.xdotool("click", "1");
    await until(async () => (await panel()).visible && (await panel()).focused && focusInField(), { what: "panel open, field focused" });
  }
  // The window manager settles the focus of a window shown again a moment later: the user's next
  // keys come after it, so they do here.
  async function keyboardBack(what) {
    let since = 0;
    await until(async () => {
      if (!((await panel()).focused && (await focusInField()))) since = 0;
      else if (!since) since = Date.now();
      return since && Date.now() - since > 400;
    }, { what });
  }
  const messageShown = () => quick("return byId('answer').querySelector('.message')?.textContent || ''");

  await t.test("not signed in: the answer names the way in and its button opens the sign-in", async () => {
    await openPanel();
    // openbox keeps Alt+Space: the first note says which shortcut opens the panel here
    await until(async () => (await quick("return byId('answer').innerText")).includes(
      "Alt + Space здесь занято системой: открывай меня сочетанием Alt + Shift + Space."), { what: "the shortcut named" });
    await type("How many planets?");
    await desktop.xdotool("key", "Return");
    await until(async () => (await messageShown()) === "Для этой функции открой облачный чат", { what: "the dead end" });
    assert.equal(await quick("return byId('answer').querySelector('button.way')?.textContent"), "Войти в облачный чат");
    assert.equal(await field(), "How many planets?", "the question stays");
    await click("quick", "#answer button.way");
    await until(async () => (await inspect.window("main")).visible && (await inspect.window("main")).address === `${cloud.origin}/app.html`,
      { what: "the chat window on the service's sign-in" });
    // signing in there, as the user does
    await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
    await until(async () => (await inspect.window("main")).address === `${cloud.origin}/app.html`, { what: "signed in" });
  });

  await t.test("signed in, the question kept in the field gets its answer", async () => {
    await openPanel();
    // the panel opened as the bar; the field still holds the question
    assert.equal(await field(), "How many planets?");
    await desktop.xdotool("key", "Return");
    await until(async () => (await quick("return byId('answer').innerText")).includes("Ответ модели"), { what: "answer", timeout: 60000 });
    assert.equal(await field(), "");
  });

  await t.test("after Escape and reopening, the bar shows the way back and ↑ brings the thread", async () => {
    await desktop.xdotool("key", "Escape");
    await until(async () => !(await panel()).visible, { what: "hidden" });
    await openPanel();
    assert.equal((await panel()).height, 68);
    assert.equal(await quick("return byId('backThread').getClientRects().length > 0"), true, "the way back is shown");
    await desktop.xdotool("key", "Up");
    await until(async () => (await panel()).height === 410, { what: "grown" });
    const thread = await quick("return [byId('previous').innerText, byId('answer').innerText]");
    assert.match(thread[0], /How many planets\?/);
    assert.match(thread[1], /Ответ модели/);
    assert.equal(await focusInField(), true);
  });

  await t.test("the model picker moves with the arrow keys, under no tooltip of its button", async () => {
    assert.equal(await quick("return byId('pick').title"), "");
    await click("quick", "#pick");
    await until(() => quick("return byId('choices').open"), { what: "the picker" });
    const first = await quick("return document.activeElement.textContent");
    await desktop.xdotool("key", "Down");
    await until(async () => (await quick("return document.activeElement.textContent")) !== first, { what: "the next entry" });
    assert.equal(await quick("return document.activeElement.closest('#options') !== null"), true);
    await desktop.xdotool("key", "Escape");
    await until(async () => !(await quick("return byId('choices').open")), { what: "closed" });
    await until(focusInField, { what: "back in the field" });
  });

  await t.test("a slow answer can be stopped: the question stays, the field is writable and focused", async () => {
    cloud.knob("chat", { delay: 60000 });
    const asked = cloud.calls("chat").length;
    await type("A long question");
    await desktop.xdotool("key", "Return");
    await until(() => quick("return !!byId('stopWait') && byId('ask').readOnly"), { what: "waiting with a stop" });
    // stopped once the question is with the service: its slow answer is this question's, not a later one's
    await until(() => cloud.calls("chat").length > asked, { what: "the question sent" });
    await click("quick", "#stopWait");
    await until(async () => (await messageShown()).startsWith("Остановлено."), { what: "stopped" });
    assert.deepEqual(await quick("return [byId('ask').value, byId('ask').readOnly, busy]"), ["A long question", false, false]);
    await until(focusInField, { what: "the field focused" });
    await desktop.xdotool("key", "ctrl+a");
    await type("New");
    await until(async () => (await field()) === "New", { what: "typing goes on" });
    await quick("byId('ask').value = ''; return 1");
  });

  await t.test("after a dialog, the snapshot's confirmation and «Копия», typed keys reach the field", async () => {
    // the snapshot: its question starts on «Сделать снимок», so Enter takes it
    await click("quick", "#miniMore");
    await click("quick", "#toolbox button:nth-of-type(4)");
    await until(() => quick("return byId('prompt14').open"), { what: "the snapshot question" });
    assert.equal(await quick("return document.activeElement.textContent"), "Сделать снимок");
    await desktop.xdotool("key", "Return");
    await until(() => quick("return pic.startsWith('data:image/jpeg')"), { what: "snapshot" });
    await keyboardBack("the panel has the keyboard back");
    await type("a");
    await until(async () => (await field()) === "a", { what: "typed after the snapshot" });

    // a dialog closed with the mouse on «Отмена»: the next keys are the field's
    await click("quick", "#expand");
    await until(() => quick("return byId('prompt14').open"), { what: "the hand-over question" });
    await click("quick", "#prompt14 .cancel");
    await until(async () => !(await quick("return byId('prompt14').open")), { what: "closed" });
    await type("b");
    await until(async () => (await field()) === "ab", { what: "typed after «Отмена»" });
    await desktop.xdotool("key", "Return");
    await until(async () => (await quick("return byId('answer').innerText")).includes("с изображением"), { what: "asked with the snapshot", timeout: 60000 });
    assert.equal(await focusInField(), true);

    await click("quick", "#copy");
    await until(async () => (await quick("return byId('state').textContent")) === "Готово", { what: "copied" });
    await type("c");
    await until(async () => (await field()) === "c", { what: "typed after the copy" });
    await quick("byId('ask').value = ''; return 1");
  });

  await t.test("a notice of an attachment stands beside the last answer, not in its place", async () => {
    const before = await quick("return byId('answer').innerText");
    await click("quick", "#miniMore");
    await click("quick", "#toolbox button:nth-of-type(4)");
    await until(() => quick("return byId('prompt14').open"), { what: "the snapshot question" });
    await desktop.xdotool("key", "Return");
    await until(() => quick("return !!byId('notice') && !byId('notice').hidden"), { what: "the notice" });
    assert.match(await quick("return byId('notice').textContent"), /^Проверь снимок/);
    assert.equal(await quick("return byId('answer').innerText"), before);
    await quick("clearSnapshot(); return 1");
  });

  const noticeShown = () => quick("const n = byId('notice'); return n && !n.hidden ? n.textContent : byId('answer').innerText");
  // The clipboard, owned by xclip for as long as it runs, as a copying application would own it.
  let clipOwner = null;
  async function setClipboard(data, type = "UTF8_STRING") {
    if (clipOwner) process.kill(clipOwner.pid, "SIGTERM");
    clipOwner = desktop.spawn("xclip", ["-quiet", "-selection", "clipboard", "-t", type, "-i"], {}, { stdio: ["pipe", "ignore", "ignore"] });
    clipOwner.stdin.end(data);
    const want = type === "UTF8_STRING" ? "UTF8_STRING" : type;
    await until(async () => (await desktop.run("xclip", ["-selection", "clipboard", "-t", "TARGETS", "-o"], { allowFail: true })).stdout.includes(want),
      { what: "the clipboard taken" });
  }
  const CHOOSER = "^(Select File|Select Files|Open File|Open Files|Выбор файла|Выбор файлов|Открыть файл|Открыть файлы)$";
  // An entry of the tools menu's page, by its text, with a real click.
  async function menuEntry(text) {
    const at = await until(() => quick(`const i = [...document.querySelectorAll("#toolbox > button")].findIndex((b) => b.textContent === ${JSON.stringify(text)});
      return i >= 0 ? i + 1 : null`), { what: `«${text}» in the menu` });
    await click("quick", `#toolbox > button:nth-of-type(${at})`);
  }
  async function translate() {
    await click("quick", "#miniMore");
    await menuEntry("Ещё действия");
    await menuEntry("Перевести");
  }

  await t.test("«Перевести» on an empty field takes the clipboard, and says so when it holds no text", async () => {
    await quick("byId('ask').value = ''; return 1");
    await setClipboard("Good morning");
    await translate();
    await until(async () => (await field()) === "Good morning", { what: "the clipboard in the field" });
    assert.equal(await quick("return byId('state').textContent"), "Проверь и повтори");
    await until(focusInField, { what: "the field focused" });

    await quick("byId('ask').value = ''; return 1");
    await setClipboard(require("node:fs").readFileSync(require("node:path").join(__dirname, "../../desktop/glass.png")), "image/png");
    const answerBefore = await quick("return byId('answer').innerText");
    await translate();
    await until(async () => (await noticeShown()).startsWith("В буфере обмена нет текста."), { what: "no text said" });
    assert.equal(await quick("return byId('answer').innerText"), answerBefore, "the last answer stays");
    assert.equal(await field(), "");
    await until(focusInField, { what: "the field focused" });
  });

  await t.test("a paste longer than the field is cut where the user is told, with the file road offered", async () => {
    // a clipboard of 200 000 characters, as a large copied document would leave it
    await setClipboard("о".repeat(200000));
    await quick("byId('ask').value = ''; return 1");
    await until(focusInField, { what: "the field focused" });
    await desktop.xdotool("key", "ctrl+v");
    await until(async () => (await noticeShown()).includes("В поле поместились первые 11\u00a0000 знаков из 200\u00a0000."), { what: "the cut told" });
    assert.equal((await field()).length, 11000);
    // the same through a text button on an empty field
    await quick("byId('ask').value = ''; return 1");
    await translate();
    await until(async () => (await field()).length === 11000, { what: "the clipboard in the field, cut" });
    assert.match(await noticeShown(), /первые 11\u00a0000 знаков из 200\u00a0000/);

    // the road offered: the text-file chooser; closed with Escape, the keys are the field's again
    await quick("byId('notice').scrollIntoView({ block: 'nearest' }); return 1");
    await click("quick", "#notice button.way");
    await chooser(desktop, CHOOSER);
    await desktop.xdotool("key", "Escape");
    await until(async () => !(await desktop.run("xdotool", ["search", "--name", CHOOSER], { allowFail: true })).stdout.trim(),
      { what: "the chooser closed" });
    await quick("byId('ask').value = ''; return 1");
    await keyboardBack("the panel has the keyboard back after the chooser");
    await type("d");
    await until(async () => (await field()) === "d", { what: "typed after the chooser" });
    await quick("byId('ask').value = ''; return 1");
    if (clipOwner) process.kill(clipOwner.pid, "SIGTERM");
  });

  await t.test("the star's × says how it comes back, and the panel brings it back without a tray", async () => {
    // the host handed the star the shortcut that works here
    assert.equal(await inspect.eval("mascot", "return window.irtaShortcuts?.panel"), "Alt + Shift + Space");
    await desktop.xdotool("key", "Escape");
    await until(async () => !(await panel()).visible, { what: "the panel hidden" });
    const m = await inspect.window("mascot");
    await desktop.xdotool("mousemove", String(m.x + 52), String(m.y + 52));
    await click("mascot", "#hide");
    // the note stands beside the star before it goes
    await until(() => desktop.darkBox([Math.max(0, m.x - 420), m.y + 24, 420, 56]), { what: "the note beside the star", every: 100 });
    assert.equal((await inspect.window("mascot")).visible, true);
    await until(async () => !(await inspect.window("mascot")).visible, { what: "the star hidden" });

    await desktop.xdotool("key", "alt+shift+space");
    await until(async () => (await panel()).visible && (await panel()).focused, { what: "the panel open" });
    await until(() => quick("return byId('showStar').getClientRects().length > 0"), { what: "the way back to the star shown" });
    await click("quick", "#showStar");
    await until(async () => (await inspect.window("mascot")).visible, { what: "the star back" });
    await until(async () => (await quick("return byId('showStar').getClientRects().length")) === 0, { what: "the way back gone" });
  });
});
