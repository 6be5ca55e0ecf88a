// A model answer streamed through the host's curl, watched on screen: it paints piece by piece,
// "Остановить" keeps what is painted, a chat switch drops it, a cut says so, a reload ends it —
// and curl is gone after each, with the service double seeing the client close.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { ready, withDouble } = require("./tools/pages");
const { until } = require("../support/desktop");

const local = "irta://localhost/client/app.html";

// The host's curl children still running.
function curls(pid) {
  const found = [];
  for (const e of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(e)) continue;
    let stat = "";
    try { stat = fs.readFileSync(`/proc/${e}/stat`, "utf8"); } catch { continue; }
    const close = stat.lastIndexOf(")");
    const [state, ppid] = stat.slice(close + 2).split(" ");
    if (Number(ppid) === pid && state !== "Z" && stat.slice(stat.indexOf("(") + 1, close) === "curl") found.push(Number(e));
  }
  return found;
}

test("a streamed answer in the real host: painted as it comes, stopped, dropped by a switch, cut, ended by a reload", async (t) => {
  const { cloud, desktop, irta } = await withDouble(t);
  const { inspect } = irta;
  await ready(irta, "quick", "main");
  const main = (script) => inspect.eval("main", script);
  await inspect.eval("quick", `localStorage.setItem("irta1:acc-alice", JSON.stringify({ chats: [
    [["Вопрос про Луну", "Про Луну", "Ирта", [], null, null, "moon-1"]],
    [["Вопрос про Солнце", "Про Солнце", "Ирта", [], null, null, "sun-1"]]] })); return 1`);
  await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible, { what: "chat window shown" });
  await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
  await until(() => main("return location.pathname === '/app.html' && document.readyState === 'complete'").catch(() => false), { what: "signed in" });
  await inspect.navigate("main", local + "?login=1");
  await until(() => main("return !!document.querySelector('#app:not([hidden]) #input15') && account?.code === 'acc-alice'").catch(() => false),
    { what: "the cloud account's chat", timeout: 30000 });
  assert.equal(await main("return window.irtaStreams68"), true);

  // Where the page's top left corner is on screen: the client window, inside the frame.
  const origin = async () => {
    const { xid } = await inspect.window("main");
    const { stdout } = await desktop.run("xwininfo", ["-id", String(xid)]);
    return { x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(stdout)[1]), y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(stdout)[1]) };
  };
  // A real click at the centre of the element the expression finds.
  const click = async (find) => {
    const win = await origin();
    const [x, y] = await main(`const r = (${find}).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]`);
    await desktop.xdotool("mousemove", "--sync", String(Math.round(win.x + x)), String(Math.round(win.y + y)));
    await desktop.xdotool("click", "1");
  };
  const openChat = async (title) => {
    await click(`[...document.querySelectorAll('.chatItem15')].find((b) => b.textContent === ${JSON.stringify(title)})`);
    await until(() => main(`return document.querySelector('.chatItem15[aria-current]')?.textContent === ${JSON.stringify(title)}`), { what: `${title} open` });
  };
  const send = async (text) => {
    await main(`const i = document.getElementById('input15'); i.value = ${JSON.stringify(text)}; i.dispatchEvent(new Event('input')); return 1`);
    await click("document.getElementById('send15')");
  };
  // Ink of the answer on its way: pixels on screen that differ from its background.
  let shots = 0;
  const ink = async () => {
    const box = await main(`const a = document.querySelector('.pending15 .answer15'); if (!a) return null;
      const r = a.getBoundingClientRect(); return [r.x, r.y, r.width, r.height].map(Math.round)`);
    if (!box) return -1;
    const win = await origin();
    const file = path.join(desktop.dir, `stream${shots++}.png`);
    await desktop.screenshot(file);
    const { stdout: px } = await desktop.run("convert", [file, "-crop", `${box[2]}x${box[3]}+${win.x + box[0]}+${win.y + box[1]}`,
      "+repage", "-depth", "8", "rgb:-"], { encoding: "buffer" });
    const [r0, g0, b0] = [px[0], px[1], px[2]];
    let n = 0;
    for (let i = 0; i < px.length; i += 3) if (Math.abs(px[i] - r0) + Math.abs(px[i + 1] - g0) + Math.abs(px[i + 2] - b0) > 90) n++;
    return n;
  };
  const stream = () => cloud.streams[cloud.streams.length - 1];
  const rowsOf = () => main("return JSON.stringify(db.chats)");
  const noCurl = () => until(() => curls(irta.proc.pid).length === 0, { what: "curl gone" });

  // Painted piece by piece: more ink on screen after each piece, before the next one is sent.
  const pieces = ["Первая строка ответа.\n\n", "Вторая строка, подлиннее первой.\n\n", "Третья и последняя строка ответа."];
  await openChat("Вопрос про Луну");
  cloud.knob("chat", { stream: { pieces, pace: 2500 } });
  await send("Расскажи по частям");
  let last = 0;
  for (let k = 1; k <= pieces.length; k++) {
    await until(() => stream()?.times.length >= k, { what: `piece ${k} sent` });
    const seen = await until(async () => {
      // a line of text, not the typing dots' animation
      const n = await ink();
      return n > last + 300 ? n : false;
    }, { what: `piece ${k} on screen`, every: 100 });
    if (k < pieces.length) assert.equal(stream().times.length, k, `piece ${k} painted before piece ${k + 1} was sent`);
    last = seen;
  }
  const saved = () => main(`const rows = document.querySelectorAll('.row15:not(.pending15)'); const r = rows[rows.length - 1];
    return r ? [r.querySelector('.question15').textContent, r.querySelector('.text15').textContent] : null`);
  await until(async () => (await saved())?.[0] === "Расскажи по частям", { what: "the answer's row" });
  assert.match((await saved())[1], /Первая строка ответа\.\s*Вторая строка, подлиннее первой\.\s*Третья и последняя строка ответа\./);
  await noCurl();

  // "Остановить": the painted text stays as the row, the double sees the client close.
  cloud.knob("chat", { stream: { pieces: ["Начало, которое останется. ", "А это не придёт."], pace: 60000 } });
  await send("Останови меня");
  await until(async () => (await ink()) > 0 && stream().times.length === 1, { what: "the first piece on screen", every: 100 });
  await until(() => curls(irta.proc.pid).length === 1, { what: "curl running" });
  await click("document.getElementById('send15')");
  await until(async () => (await saved())?.[0] === "Останови меня", { what: "the stopped row" });
  assert.equal((await saved())[1].trim(), "Начало, которое останется.");
  await until(() => stream().closed, { what: "the double saw the close" });
  await noCurl();

  // A chat switch mid-answer: nothing saved anywhere, the question back in the composer.
  await openChat("Вопрос про Луну");
  const before = await rowsOf();
  cloud.knob("chat", { stream: { pieces: ["Это не сохранится. ", "Никогда."], pace: 60000 } });
  await send("Переключусь посреди ответа");
  await until(async () => (await ink()) > 0, { what: "the answer under way", every: 100 });
  await openChat("Вопрос про Солнце");
  await until(() => stream().closed, { what: "the double saw the close" });
  await noCurl();
  assert.equal(await rowsOf(), before, "no chat got a row");
  assert.equal(await main("return document.getElementById('input15').value"), "Переключусь посреди ответа");
  assert.equal(await main("return document.querySelectorAll('.pending15').length"), 0);

  // A cut after the first piece: the painted text with the note under it, no row.
  await main("const i = document.getElementById('input15'); i.value = ''; i.dispatchEvent(new Event('input')); return 1");
  const beforeCut = await rowsOf();
  cloud.knob("chat", { stream: { pieces: ["Оборвётся здесь", " и дальше"], pace: 300, cut: 1 } });
  await send("Оборви поток");
  await until(() => main("return document.querySelector('.cutNote15')?.textContent ?? null"), { what: "the cut's note", timeout: 30000 })
    .then((text) => assert.equal(text, "Поток прерван. Проверь историю."));
  assert.match(await main("return document.querySelector('.cut15 .answer15').textContent"), /Оборвётся здесь/);
  assert.equal(await rowsOf(), beforeCut);
  await noCurl();

  // The page reloaded mid-answer: its curl ends with it, though the service stays silent.
  await main("const i = document.getElementById('input15'); i.value = ''; i.dispatchEvent(new Event('input')); return 1");
  cloud.knob("chat", { stream: { pieces: ["Перед перезагрузкой. ", "После."], pace: 60000 } });
  await send("Перезагрузись");
  await until(async () => (await ink()) > 0 && curls(irta.proc.pid).length === 1, { what: "the answer under way", every: 100 });
  await main("location.reload(); return 1");
  await until(() => stream().closed, { what: "the double saw the close", timeout: 15000 });
  await noCurl();
});
