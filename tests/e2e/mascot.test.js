// The mascot page in the real host: its files load under the page's policy and a real click reaches it.
const test = require("node:test");
const assert = require("node:assert/strict");
const { startDesktop, startIrta, until } = require("../support/desktop");

test("the mascot page runs in the host and answers a real click", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  await irta.loaded("mascot");
  await until(() => irta.inspect.eval("mascot", "return location.pathname === '/index.html' && typeof window.pausePet === 'function'"), { what: "mascot page" });
  // The star is revealed with the engine's first drawing, which a loaded machine may hold back.
  await until(() => irta.inspect.eval("mascot", "return !document.getElementById('pet').hasAttribute('data-loading63')"), { what: "star shown" });

  const page = await irta.inspect.eval("mascot", `return {
    hooks: [mood, pausePet, petMoved, applyLook, applyOutfit, resetMotion, applyTheme].map((f) => typeof f),
    styled: getComputedStyle(document.getElementById("pet")).position,
    shown: !document.getElementById("pet").hasAttribute("data-loading63"),
    title: document.getElementById("pet").title,
    network: await fetch("https://example.invalid/").then(() => "reached", () => "blocked"),
    bridge: await irtaBridge.invoke("pet_action", { action: "none" }).then(() => "answered", (e) => typeof e === "string" ? "answered" : String(e)),
  }`);
  assert.deepEqual(page, {
    hooks: Array(7).fill("function"),
    styled: "absolute",
    shown: true,
    title: "Быстрый вопрос · Перетащи, чтобы переместить · Студия · правая кнопка мыши",
    network: "blocked",
    bridge: "answered",
  });

  const w = await irta.inspect.window("mascot");
  await desktop.xdotool("mousemove", String(w.x + 52), String(w.y + 52));
  await desktop.xdotool("click", "1");
  await until(() => irta.inspect.eval("mascot", "return document.body.dataset.state === 'happy'"), { what: "happy after a click" });
  assert.equal(await irta.inspect.eval("mascot", "return localStorage.getItem('tip10')"), "1", "the first entry showed the studio hint");
});
