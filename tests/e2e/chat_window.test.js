// The chat window in the real host, used as a user does: signing in on the service's page and a
// real click on "В приложение", the quick panel's hand-over with Alt+Space, and the local mode of
// a fresh profile with a draft kept across hiding and showing.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until } = require("../support/desktop");
const service = require("../service/double");

const local = "irta://localhost/client/app.html";
const BUSY_TEXT = "Сохрани текущий черновик. Быстрый диалог доступен в истории.";

// A real click at the centre of an element of a window's page (no window manager: no frame).
async function click(desktop, inspect, label, selector) {
  const win = await inspect.window(label);
  const [x, y] = await inspect.eval(label, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2]`);
  await desktop.xdotool("mousemove", "--sync", String(Math.round(win.x + x)), String(Math.round(win.y + y)));
  await desktop.xdotool("click", "1");
}

// The chat window shown as the panel's "full" does it, and its page rendered.
async function showChat(inspect) {
  await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible, { what: "chat window shown" });
}
const rendered = (inspect) => until(() => inspect.eval("main",
  "return !!document.querySelector('#app:not([hidden]) #input15') && !document.getElementById('boot15')"), { what: "chat rendered", timeout: 30000 });
const chatState = (inspect) => inspect.eval("main", `return {
  titles: [...document.querySelectorAll('.chatItem15:not([hidden])')].map((e) => e.textContent),
  current: document.querySelector('.chatItem15[aria-current]')?.textContent ?? null,
  draft: document.getElementById('input15').value,
  toasts: [...document.querySelectorAll('.toast15')].map((e) => e.textContent),
  who: document.querySelector('.whoName15')?.textContent,
  address: location.href }`);

test("signed in through the service, the window takes the account's chats and the quick panel's hand-over", async (t) => {
  const cloud = await service.start();
  t.after(() => cloud.stop());
  // No window manager: it would keep Alt+Space for its own menu.
  const desktop = await startDesktop({ windowManager: false });
  t.after(() => desktop.stop());
  const irta = await launch(desktop, { env: cloud.env });
  t.after(() => irta.stop());
  const { inspect } = irta;
  await ready(irta, "quick", "main");
  const quick = (script) => inspect.eval("quick", script);

  // The account's chats from an earlier session, in the local origin's storage the pages share.
  await quick(`localStorage.setItem("irta1:acc-alice", JSON.stringify({ chats: [[["Прошлый вопрос Алисы", "Ответ", "Ирта", [], null, null, "old-1"]]] })); return 1`);
  await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
  await until(() => inspect.eval("main", "return !!document.getElementById('local18')").catch(() => false), { what: "the service page's button" });
  await showChat(inspect);
  // Notices are the local client's only: the service's page is refused when it asks.
  assert.equal(await inspect.eval("main", "return Notification.requestPermission()"), "denied");
  await click(desktop, inspect, "main", "#local18");
  await until(async () => (await inspect.window("main")).address === local + "#chat", { what: "back in the local client", timeout: 30000 });
  await rendered(inspect);
  let state = await chatState(inspect);
  assert.deepEqual(state.titles, ["Прошлый вопрос Алисы"]);
  assert.equal(state.who, "Alice");
  assert.equal(await inspect.eval("main", "return account.code"), "acc-alice");
  assert.equal(await inspect.eval("main", "return localStorage.getItem('cloud18')"), "on");
  assert.equal(await inspect.eval("main", "return Notification.permission"), "granted");

  // Alt+Space, a question, its answer, a draft, and "Открыть в приложении".
  const askPanel = async (question, draft) => {
    await inspect.close("main");
    await until(async () => !(await inspect.window("main")).visible, { what: "chat hidden" });
    await desktop.xdotool("key", "alt+space");
    await until(async () => (await inspect.window("quick")).visible && (await quick("return document.activeElement.id === 'ask'")), { what: "panel open" });
    // xdotool types Cyrillic by remapping a key and may lose a letter under load: typed again
    const typed = async (text, what) => {
      const type = async () => {
        await quick("byId('ask').value = ''; return 1");
        await desktop.xdotool("type", "--delay", "15", text);
      };
      await type();
      await until(async () => {
        if ((await quick("return byId('ask').value")) === text) return true;
        await type();
        return false;
      }, { what, every: 300 });
    };
    await typed(question, "question typed");
    await desktop.xdotool("key", "Return");
    await until(async () => (await quick("return byId('answer').innerText")).includes("Ответ модели"), { what: "panel answer", timeout: 30000 });
    await typed(draft, "draft typed");
    await click(desktop, inspect, "quick", "#expand");
    await until(async () => (await inspect.window("main")).visible, { what: "chat shown by the panel" });
  };

  await askPanel("Сколько планет", "а луны?");
  await until(async () => (await chatState(inspect)).current === "Сколько планет", { what: "the handed conversation open" });
  state = await chatState(inspect);
  assert.deepEqual(state.titles, ["Сколько планет", "Прошлый вопрос Алисы"]);
  assert.equal(state.draft, "а луны?");
  assert.match(await inspect.eval("main", "return document.querySelector('.text15').textContent"), /Ответ модели .*Сколько планет/);

  // Again, with another draft of the user's own in the composer: nothing of it is lost.
  await inspect.eval("main", `const i = document.getElementById('input15'); i.value = 'мой черновик'; i.dispatchEvent(new Event('input')); return 1`);
  await quick("document.getElementById(\"clear\").click(); return 1");  // a new topic in the panel
  await askPanel("Какая звезда ближе", "и почему?");
  await until(async () => (await chatState(inspect)).toasts.includes(BUSY_TEXT), { what: "the busy composer's message" });
  state = await chatState(inspect);
  assert.deepEqual(state.titles, ["Какая звезда ближе", "Сколько планет", "Прошлый вопрос Алисы"]);
  assert.equal(state.draft, "мой черновик");
  assert.equal(state.current, "Сколько планет");

  // Sending in the real host: a question through curl to the model, a local answer that sends
  // nothing, a web lookup, and a computer task handed to the quick panel's field.
  const send = async (text) => {
    await inspect.eval("main", `const i = document.getElementById('input15'); i.value = ${JSON.stringify(text)}; i.dispatchEvent(new Event('input')); return 1`);
    await click(desktop, inspect, "main", "#send15");
  };
  const lastRow = () => inspect.eval("main", `const rows = document.querySelectorAll('.row15:not(.pending15)');
    const r = rows[rows.length - 1]; return r ? [r.querySelector('.question15').textContent, r.querySelector('.author15').textContent, r.querySelector('.text15').textContent.trim()] : null`);
  const calls = () => cloud.calls("chat").filter((r) => r.json && r.json.quick !== true).length;
  const before = calls();
  await send("Сколько лететь до Марса?");
  await until(async () => (await lastRow())?.[0] === "Сколько лететь до Марса?", { what: "the model's row", timeout: 30000 });
  const [, author, answer] = await lastRow();
  assert.equal(author, "Qwen 3");
  assert.match(answer, /^Ответ модели 0 \(slot-00\), режим auto, история 1, без изображения: Сколько лететь до Марса\?(;.*)?$/);
  assert.equal(calls(), before + 1);
  await send("15 % от 2400");
  await until(async () => (await lastRow())?.[2] === "360", { what: "the local answer" });
  assert.equal((await lastRow())[1], "Ирта · без модели");
  await send("найди котиков на ютубе");
  await until(async () => (await lastRow())?.[1] === "Ирта · поиск", { what: "the lookup's row", timeout: 30000 });
  assert.equal(calls(), before + 1);
  await quick("byId('clear').click(); byId('ask').value = ''; return 1");
  await send("открой калькулятор");
  await until(async () => (await quick("return byId('ask').value")).includes("калькулятор"), { what: "the task in the panel's field", timeout: 30000 });
  assert.equal(calls(), before + 1);
});

test("a fresh profile runs on the device and keeps the draft across hiding and showing", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  const { inspect } = irta;
  await ready(irta, "quick", "main");
  await showChat(inspect);
  await rendered(inspect);
  let state = await chatState(inspect);
  assert.equal(state.who, "На устройстве");
  assert.deepEqual(state.titles, []);
  assert.equal(await inspect.eval("main", "return document.documentElement.className"), "linux client");
  assert.equal(await inspect.eval("main", "return document.title"), "Ирта AI");  // no style signal on Linux

  await click(desktop, inspect, "main", "#input15");
  await until(() => inspect.eval("main", "return document.activeElement.id === 'input15' && document.hasFocus()"), { what: "composer focused" });
  // ASCII: xdotool types other letters by remapping a key, and loses the first one here
  await desktop.xdotool("type", "--delay", "15", "plan na zavtra");
  await until(async () => (await chatState(inspect)).draft === "plan na zavtra", { what: "typed" });
  await inspect.close("main");
  await until(async () => !(await inspect.window("main")).visible, { what: "hidden" });
  await showChat(inspect);
  state = await chatState(inspect);
  assert.equal(state.draft, "plan na zavtra");
  assert.equal(await inspect.eval("main", "return localStorage.getItem('draft:irta1:device18')"), "plan na zavtra");
  // Shown again, the window is ready to type into.
  await until(() => inspect.eval("main", "return document.activeElement.id === 'input15'"), { what: "composer focused after showing" });
});
