// The quick panel in the real host, driven as a user does: the shortcut, typing a question answered
// by the service double through the chat window, the selection shortcut, a photo handed over by
// the file manager, and the hand-over to the chat window.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until, executable } = require("../support/desktop");
const service = require("../service/double");
const { png } = require("../../tools/textures");

// A small real PNG: a gradient.
function gradient(width, height) {
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) rgba.set([((i % width) * 255) / width, (Math.floor(i / width) * 255) / height, 200, 255], i * 4);
  return png(width, height, rgba);
}

test("the quick panel end to end", async (t) => {
  const cloud = await service.start();
  t.after(() => cloud.stop());
  // No window manager: it would keep Alt+Space for its own menu.
  const desktop = await startDesktop({ windowManager: false });
  t.after(() => desktop.stop());
  const irta = await launch(desktop, { env: cloud.env });
  t.after(() => irta.stop());
  const { inspect } = irta;
  await ready(irta, "quick");
  await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
  await until(async () => (await inspect.window("main")).address === `${cloud.origin}/app.html`, { what: "signed in" });

  const quick = (script) => inspect.eval("quick", script);
  // What the user reads last: an attachment's notice beside the thread, else the answer.
  const shown = "const n = byId('notice'); return (n && !n.hidden ? n : byId('answer')).innerText.trim()";
  const panel = () => inspect.window("quick");

  await t.test("Alt+Space opens the bar focused; a typed question gets the double's answer drawn", async () => {
    await desktop.xdotool("key", "alt+space");
    await until(async () => {
      const p = await panel();
      return p.visible && p.focused && (await quick("return document.activeElement.id === 'ask' && document.hasFocus()"));
    }, { what: "bar open with the field focused" });
    const bar = await panel();
    assert.equal(bar.height, 68);
    assert.equal(await quick("return document.body.classList.contains('compact')"), true);

    await desktop.xdotool("type", "--delay", "20", "How many planets?");
    await until(async () => (await quick("return byId('ask').value")) === "How many planets?", { what: "typed text" });
    await desktop.xdotool("key", "Return");
    const answer = await until(async () => {
      const text = (await quick("return byId('answer').innerText")).trim();
      return text.includes("Ответ модели") && text;
    }, { what: "answer drawn", timeout: 15000 });
    assert.equal(answer, "Ответ модели 0 (slot-00), режим auto, история 0, без изображения: How many planets?");
    await until(async () => (await panel()).height === 410, { what: "panel grown" });
    assert.equal(cloud.calls("chat").length, 1);
    assert.equal(cloud.calls("chat")[0].account, "alice");
  });

  await t.test("Alt+Shift+X with a selection fills the field", async () => {
    const file = path.join(desktop.dir, "selection.txt");
    fs.writeFileSync(file, "  Текст из другого приложения\n");
    const owner = desktop.spawn("/usr/bin/python3", [path.join(__dirname, "tools/primary.py"), file], {}, { stdio: ["ignore", "pipe", "ignore"] });
    t.after(() => { try { process.kill(owner.pid); } catch {} });
    await new Promise((resolve) => owner.stdout.once("data", resolve));
    await desktop.xdotool("key", "alt+shift+x");
    await until(async () => (await quick("return byId('ask').value")) === "Текст из другого приложения", { what: "field filled" });
    assert.equal(await quick("return byId('state').textContent"), "Выбери действие");
    assert.equal(await quick("return document.body.classList.contains('tools')"), true);
    await quick("byId('ask').value = ''; return 1");
  });

  await t.test("a photo handed over by the file manager becomes the snapshot", async () => {
    const photo = path.join(desktop.dir, "Фото.png");
    fs.writeFileSync(photo, gradient(96, 64));
    // "Open with" from a file manager starts a second copy, which hands the file to the running one.
    const second = desktop.spawn(executable, [photo], cloud.env, { stdio: "ignore" });
    await new Promise((resolve) => second.once("exit", resolve));
    await until(async () => quick("return pic.startsWith('data:image/jpeg;base64,')"), { what: "snapshot" });
    assert.equal(await quick("return originalIrta && originalIrta.name"), "Фото.png");
    assert.equal(await quick("return !byId('preview').hidden"), true);
    // with a conversation in the panel the notice stands beside it
    assert.match(await quick(shown), /^Изображение прикреплено/);
    await quick("clearSnapshot(); return 1");
  });

  await t.test("the panel runs only the scripts it ships; an answer's preview still runs its code, without the bridge", async () => {
    // Injected markup of every inline kind: each is refused by the page's policy, which reports it.
    const refused = await quick(`
      window.__ran = [];
      const seen = [];
      document.addEventListener("securitypolicyviolation", (e) => seen.push(e.effectiveDirective));
      const s = document.createElement("script");
      s.textContent = "window.__ran.push('element')";
      document.body.append(s);
      const box = document.createElement("div");
      box.innerHTML = "<img src=x onerror=\\"window.__ran.push('handler')\\"><a id=js href=\\"javascript:window.__ran.push('link')\\">x</a>";
      document.body.append(box);
      box.querySelector("#js").click();
      for (const end = Date.now() + 10000; seen.length < 3 && Date.now() < end;) await new Promise((r) => setTimeout(r, 20));
      box.remove();
      s.remove();
      return { ran: window.__ran, seen: seen.sort() };`);
    assert.deepEqual(refused, { ran: [], seen: ["script-src-attr", "script-src-elem", "script-src-elem"] });

    // The preview's script reports what it can reach; only a running script can post.
    const probe = "<script>" +
      "let reach; try { reach = typeof parent.irtaBridge; } catch { reach = 'closed'; }" +
      "const h = window.webkit && webkit.messageHandlers && webkit.messageHandlers.irta;" +
      "const done = (bridge) => parent.postMessage(JSON.stringify({ own: typeof irtaBridge, top: reach, bridge }), '*');" +
      "if (!h) done('none'); else h.postMessage(JSON.stringify({ kind: 'invoke', token: 'guess', name: 'incoming', args: {} }))" +
      ".then(() => done('answered'), (e) => done('refused: ' + (e && e.message || e)));" +
      "</script>";
    const report = await quick(`
      const got = new Promise((r, no) => {
        addEventListener("message", (e) => r(e.data), { once: true });
        setTimeout(() => no(new Error("the preview did not report")), 20000);
      });
      result(${JSON.stringify("```html\n<p>x</p>" + probe + "\n```")});
      byId("answer").querySelector(".preview71").click();
      byId("answer").querySelector(".foot71 button").click();
      return JSON.parse(await got);`);
    assert.deepEqual(report, { own: "undefined", top: "closed", bridge: "refused: Недоступно" });
  });

  // A real XDND drag from another X client, as from a file manager: press on the source, move onto
  // the panel, release once the panel has answered a position (the source waits for each answer
  // before it sends the next position, so a second dragover means the first was answered).
  await quick("window.__overs = 0; document.addEventListener('dragover', () => window.__overs++); return 1");
  async function dragFiles(files) {
    const p = await panel();
    const source = desktop.spawn("/usr/bin/python3", [path.join(__dirname, "tools/drag_source.py"), p.x > 300 ? "40" : "1100", "40", ...files],
      {}, { stdio: ["ignore", "pipe", "ignore"] });
    t.after(() => { try { process.kill(source.pid); } catch {} });
    let out = "";
    source.stdout.on("data", (d) => { out += d; });
    const [, sx, sy] = (await until(() => /ready (\d+) (\d+)/.exec(out), { what: "drag source shown" })).map(Number);
    const tx = Math.round(p.x + p.width / 2), ty = Math.round(p.y + p.height - 30);
    const overs = () => quick("return window.__overs");
    const before = await overs();
    await desktop.xdotool("mousemove", String(sx), String(sy));
    await desktop.xdotool("mousedown", "1");
    await desktop.xdotool("mousemove", String(sx + 20), String(sy + 20));
    // The source starts its drag on a motion of its own: keep moving until the panel sees it.
    let step = 0;
    await until(async () => {
      await desktop.xdotool("mousemove", String(tx + (step++ % 2)), String(ty));
      return (await overs()) > before && quick("return document.body.classList.contains('fileOver')");
    }, { what: "the panel sees the drag", every: 100 });
    const seen = await overs();
    await desktop.xdotool("mousemove", String(tx + 3), String(ty));
    await until(async () => (await overs()) > seen, { what: "the panel answered a position" });
    await desktop.xdotool("mouseup", "1");
    await until(() => out.includes("done"), { what: "drag ended" });
    process.kill(source.pid);
  }
  const answerText = () => quick(shown);

  await t.test("a photo dragged from another application becomes the snapshot", async () => {
    const photo = path.join(desktop.dir, "Перетащенное фото.png");
    fs.writeFileSync(photo, gradient(120, 80));
    await quick("clearSnapshot(); result('—', { plain: true }); return 1");
    await dragFiles([photo]);
    await until(async () => quick("return pic.startsWith('data:image/jpeg;base64,')"), { what: "snapshot" });
    assert.equal(await quick("return originalIrta && originalIrta.name"), "Перетащенное фото.png");
    assert.equal(await quick("return [originalIrta.size, !byId('preview').hidden, document.body.classList.contains('fileOver')]")
      .then(JSON.stringify), JSON.stringify([fs.statSync(photo).size, true, false]));
    assert.match(await answerText(), /^Изображение прикреплено/);
    assert.equal((await panel()).focused, true);
    await quick("clearSnapshot(); return 1");
  });

  await t.test("a text file dragged in goes to the question; a 13 MB photo and two files are refused", async () => {
    const notes = path.join(desktop.dir, "заметки.txt");
    fs.writeFileSync(notes, "Строка из файла");
    await quick("byId('ask').value = ''; return 1");
    await dragFiles([notes]);
    await until(async () => (await quick("return byId('ask').value")) === "📎 заметки.txt\nСтрока из файла", { what: "text in the field" });
    await quick("byId('ask').value = ''; return 1");

    const big = path.join(desktop.dir, "big.png");
    fs.writeFileSync(big, Buffer.concat([gradient(8, 8), Buffer.alloc(13_000_000)]));
    for (const [what, files, text] of [
      ["13 MB photo", [big], "Выбери изображение до 12 МБ."],
      ["two files", [notes, big], "Перетащи один файл."],
      ["a folder", [desktop.dir], "Перетащи один файл."],
    ]) {
      await quick("result('—', { plain: true }); return 1");
      await dragFiles(files);
      await until(async () => (await answerText()) === text, { what });
      assert.equal(await quick("return pic"), "", what);
    }
  });

  await t.test("'Открыть в приложении' shows the chat window and writes the hand-over keys in its storage", async () => {
    // The chat client takes the rows over; here its hook only has to exist.
    await inspect.eval("main", "window.openMiniThread = () => { window.__opened = (window.__opened || 0) + 1; }; return 1");
    assert.equal((await inspect.window("main")).visible, false);
    await quick("byId('ask').value = 'черновик'; byId('expand').click(); return 1");
    await until(async () => (await inspect.window("main")).visible && !(await panel()).visible, { what: "chat shown, panel hidden" });
    const stored = await inspect.eval("main", `
      const keys = Object.keys(localStorage).filter((k) => k.startsWith("irta:"));
      return { keys, expand: JSON.parse(localStorage.getItem("irta:expand:acc-alice")), opened: window.__opened };`);
    const id = stored.expand.id;
    assert.deepEqual(stored.keys.sort(), [`irta:expand:acc-alice`, `irta:handoff:acc-alice:${id}`]);
    assert.equal(stored.expand.draft, "черновик");
    assert.equal(stored.opened, 1);
    const rows = JSON.parse(await inspect.eval("main", `return localStorage.getItem("irta:handoff:acc-alice:${id}")`));
    assert.equal(rows.length, 1);
    assert.equal(rows[0][0], "How many planets?");
    assert.equal(rows[0][6], id);
  });
});
