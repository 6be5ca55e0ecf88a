#!/usr/bin/env node
// Screenshots of the message tools in the real chat window under Xvfb, signed in to the service
// double: formulas and the search line, "Сообщение", search in the conversation, answering again,
// the temporary dialog, the shelf, the guard's states, the introduction and an offer; light and dark.
// Usage: node tools/flow68_shots.js [build folder, default build] [output folder, default out/shots]
const path = require("node:path");
const { out, sleep, signIn, openSignedIn, withHost, run } = require("./support/shots");

const chats = [[
  ["Как найти площадь круга?", "Площадь круга — это число пи, умноженное на квадрат радиуса:\n\n$$S = \\pi r^2$$\n\nДля радиуса 3 см: $$S = \\pi \\cdot 3^2 \\approx 28{,}27\\ \\text{см}^2$$", "Ирта", [], null, null, "shots-1", [], true],
  ["А длина окружности?", "Длина окружности: $$C = 2\\pi r$$ При радиусе 3 см это около 18,85 см.", "Ирта", [], null, null, null, []],
  ["Сломанная формула", "Вот ошибка: $$\\frac{1}{$$ и дальше обычный текст.", "Ирта", [], null, null, null, []],
]];

const click = (text, scope = "dialog") => `[...document.querySelectorAll(${JSON.stringify(scope + " button")})].find((b) => b.textContent === ${JSON.stringify(text)}).click();`;
const closeAll = `for (const d of document.querySelectorAll("dialog")) d.remove();`;
const wait = (expr, ms = 8000) => `for (let t = 0; t < ${ms}; t += 100) { if (${expr}) break; await new Promise((r) => setTimeout(r, 100)); }`;

const steps = [
  ["chat", `openThread18(db.chats[0], ""); ${wait("document.querySelector('.math68 .katex')")}`],
  ["message", `document.querySelector('.row15[data-row="1"] .more15').click();`],
  ["search", `document.querySelector(".searchLine68").click(); await new Promise((r) => setTimeout(r, 200));
    const s = document.querySelector("dialog.search68 input"); s.value = "радиус"; s.dispatchEvent(new Event("input"));`],
  ["again", `document.querySelector('.row15[data-row="1"] .more15').click(); ${click("Ответить заново в новой ветке")}
    ${wait("document.querySelector('dialog.flow68 select')")}`],
  ["temporary", `openThread18(null, ""); ${wait("document.querySelector('.temp68')")} document.querySelector(".temp68").click();
    const f = document.querySelector("dialog.temp68 textarea"); f.value = "Как сказать «спасибо» по-японски?"; ${click("Отправить")}
    ${wait("document.querySelector('dialog.temp68 .ta68') && !document.querySelector('dialog.temp68 .primary15').disabled")}
    f.value = "А «пожалуйста»?";`],
  ["shelf", `openShelf(); ${click("Забрать с полки")} ${wait("document.querySelector('dialog.shelf68 .shelfItem68')")}`],
  ["guard-setup", `openGuard(); ${wait("document.querySelector('dialog.guard68 .otp68')")} ${click("Получить ключ")}
    ${wait("document.querySelector('dialog.guard68 .secret68')")}`],
  ["guard-wrong", `openGuard(); ${wait("document.querySelector('dialog.guard68 .otp68')")}
    document.querySelector("dialog.guard68 .otp68").value = "12a45"; ${click("Включить защиту")}`],
  ["guard-sessions", `openGuard(); ${wait("document.querySelector('dialog.guard68 .otp68')")}
    document.querySelector("dialog.guard68 .otp68").value = __code; ${click("Включить защиту")}
    ${wait("document.querySelector('dialog.guard68 .entry68')")}`],
  ["guard-allow", `sessionStorage.removeItem("irtaPass69"); __cloudGuard = true; openGuard(); ${wait("document.querySelector('dialog.guard68 .otp68')")}`],
  ["intro", `sessionStorage.clear(); changeDb((d) => { delete d.intro65; }); openThread18(null, ""); ${wait("document.querySelector('.intro68')")}`],
  ["intro-dialog", `document.querySelector(".intro68").click();`],
  ["offer", `changeDb((d) => { d.intro65 = { name: "Оля", enabled: true, freq: 1, quiet: false }; }); localStorage.removeItem("visit65:" + workspaceKey18());
    openThread18(null, ""); ${wait("document.querySelector('.offer68')")}`],
  ["initiative", `openInitiative();`],
];

run(() => withHost({ size: { width: 1120, height: 800 }, pages: ["quick", "main"] }, async ({ cloud, desktop, irta }) => {
  const page = (script) => irta.inspect.eval("main", script);
  await signIn(irta, cloud, "alice");
  await irta.inspect.eval("quick", `localStorage.setItem("irta1:acc-alice", ${JSON.stringify(JSON.stringify({ chats }))}); return 1`);
  await openSignedIn(irta, "alice");
  await irta.inspect.ask({ op: "show", label: "main" });
  for (const scheme of ["light", "dark"]) {
    cloud.account("alice").guard = false;
    cloud.account("alice").passes.clear();
    cloud.account("alice").shelf = { kind: "draft", stamp: Date.now(), text: "Список на выходные: купить краску для забора, позвонить маме, забрать посылку до 19:00." };
    await page(`setPref("theme", ${JSON.stringify(scheme)}); return 1`);
    for (const [name, script] of steps) {
      const code = cloud.totp("alice");
      if (name === "guard-allow") { cloud.account("alice").guard = true; }
      await page(`${closeAll} window.__code = ${JSON.stringify(code)}; ${script} return 1`);
      await sleep(700);
      const file = path.join(out, `flow68-${name}-${scheme}.png`);
      await desktop.screenshot(file);
      console.log(file);
    }
    await page(`${closeAll} return 1`);
  }
}));
