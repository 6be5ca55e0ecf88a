// The chat without an account answering through a model server on this computer, in the real
// host: the settings' check and a streamed answer through the host's curl from a server that
// sends no CORS headers, "Остановить" reaching the server, and a redirect to the service double
// that is not followed.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until } = require("../support/desktop");
const service = require("../service/double");
const localModel = require("../service/local_model");

const local = "irta://localhost/client/app.html";

async function click(desktop, inspect, label, selector) {
  const win = await inspect.window(label);
  const [x, y] = await inspect.eval(label, `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2]`);
  await desktop.xdotool("mousemove", "--sync", String(Math.round(win.x + x)), String(Math.round(win.y + y)));
  await desktop.xdotool("click", "1");
}

test("through the host: models listed and a streamed answer without CORS, stop reaches the server, no redirect followed", async (t) => {
  const [cloud, server] = await Promise.all([service.start(), localModel.start()]);
  t.after(() => Promise.all([cloud.stop(), server.stop()]));
  const desktop = await startDesktop({ windowManager: false });
  t.after(() => desktop.stop());
  const irta = await launch(desktop, { env: cloud.env });
  t.after(() => irta.stop());
  const { inspect } = irta;
  await ready(irta, "quick", "main");
  const main = (script) => inspect.eval("main", script);
  await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible, { what: "chat window shown" });
  await inspect.navigate("main", local + "#settings");
  await until(() => main("return !!document.getElementById('address39')").catch(() => false), { what: "the settings", timeout: 30000 });

  server.knob({ path: "/models", noCors: true });
  await main(`const i = document.getElementById("address39"); i.value = ${JSON.stringify(server.base + "/")}; return 1`);
  await click(desktop, inspect, "main", "#check39");
  await until(() => main(`return document.getElementById("status39").textContent.startsWith("Моделей на сервере: 2")`), { what: "the models listed" });
  assert.deepEqual(await main(`return [...document.querySelectorAll("#model39 option")].map((o) => o.textContent)`), ["qwen-local", "llama-3.2-3b"]);
  assert.deepEqual(JSON.parse(await main(`return localStorage.getItem("localModel39")`)), { address: server.base, model: "qwen-local" });

  await inspect.navigate("main", local + "#chat");
  await until(() => main("return !!document.querySelector('#app:not([hidden]) #input15') && !document.getElementById('boot15')").catch(() => false),
    { what: "chat rendered", timeout: 30000 });
  assert.equal(await main(`return document.getElementById("model15").textContent`), "qwen-local", "the composer names the model that answers");
  const send = async (text) => {
    await main(`const i = document.getElementById('input15'); i.value = ${JSON.stringify(text)}; i.dispatchEvent(new Event('input')); return 1`);
    await click(desktop, inspect, "main", "#send15");
  };
  const lastRow = () => main(`const rows = document.querySelectorAll('.row15:not(.pending15)');
    const r = rows[rows.length - 1]; return r ? [r.querySelector('.question15').textContent, r.querySelector('.author15').textContent, r.querySelector('.text15').textContent.trim()] : null`);
  const toasts = () => main(`return [...document.querySelectorAll('.toast15')].map((e) => e.textContent)`);

  server.knob({ noCors: true, pace: 300, crlf: true, comments: true });
  await send("Как дела у локальной модели?");
  await until(() => main(`return !!document.querySelector(".pending15 .closed15, .pending15 .open15")`), { what: "the first piece painted" });
  await until(async () => (await lastRow())?.[0] === "Как дела у локальной модели?", { what: "the answer's row", timeout: 30000 });
  assert.deepEqual(await lastRow(), ["Как дела у локальной модели?", "qwen-local", "Модель qwen-local, сообщений 1: Как дела у локальной модели?"]);
  const asked = server.chats().at(-1);
  assert.equal(asked.headers.cookie, undefined);
  assert.equal(asked.headers.origin, undefined, "curl, not the page's fetch");
  assert.deepEqual(asked.json.messages, [{ role: "user", content: "Как дела у локальной модели?" }]);

  // "Остановить": curl ends, the server sees the close, the painted text is the row
  server.knob({ pieces: ["Половина", " и ещё"], stall: 1 });
  await send("Долгий ответ");
  await until(() => main(`return document.querySelector(".pending15")?.textContent.includes("Половина") ?? false`), { what: "the half painted" });
  await click(desktop, inspect, "main", "#send15");
  await until(async () => (await lastRow())?.[0] === "Долгий ответ", { what: "the stopped row" });
  assert.equal((await lastRow())[2], "Половина");
  await until(() => server.chats().at(-1).closed, { what: "the server saw the close" });

  // a redirect to the service double is not followed: the double records nothing
  const before = cloud.requests.length;
  server.knob({ redirect: cloud.origin + "/api/chat" });
  await send("Куда ты меня ведёшь?");
  await until(async () => (await toasts()).includes("Сервер модели перенаправляет запрос на другой адрес. Такие ответы не принимаются."), { what: "the redirect refused" });
  assert.equal(cloud.requests.length, before);
  assert.equal(await main(`return document.getElementById("input15").value`), "Куда ты меня ведёшь?");
});
