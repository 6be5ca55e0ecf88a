#!/usr/bin/env node
// Screenshots of the local tools in the real chat window under Xvfb, light and dark desktops: the
// composer's selector with a tool's hint in the field, "Проверь формат" for an input it refuses,
// and the rows of the palette, the budget, the planner and the checklist.
// Usage: node tools/tools65_shots.js [build folder, default build] [output folder, default out/shots]
const { local, until, perScheme, run } = require("./support/shots");

const ON = [0, 6, 14, 17, 27];

run(() => perScheme({ prefix: "tools65", size: { width: 1180, height: 820 } }, async ({ inspect, page, shot }) => {
  await inspect.eval("quick", `localStorage.clear();
    localStorage.setItem("irta1:device18", ${JSON.stringify(JSON.stringify({ chats: [], on: ON }))}); return 1`);
  await inspect.navigate("main", local + "?tools");
  await until(() => page(`return location.search === "?tools" && !!document.querySelector("#app:not([hidden]) .tool-select65")`),
    { what: "chat drawn with its tools", timeout: 60000 });
  const choose = (index) => page(`const s = document.querySelector(".tool-select65"); s.value = ${JSON.stringify(String(index))};
    s.dispatchEvent(new Event("change")); document.getElementById("input15").focus(); return 1`);
  const send = async (text) => {
    const before = await page("return document.querySelectorAll('.row15').length");
    await page(`const i = document.getElementById("input15"); i.value = ${JSON.stringify(text)};
      i.dispatchEvent(new Event("input")); document.getElementById("send15").click(); return 1`);
    return before;
  };

  await choose(27);
  await shot("selector");
  await send("90000 900 900");
  await until(() => page("return !!document.querySelector('dialog[open] .check15')"), { what: "Проверь формат" });
  await shot("check");
  await page("document.querySelector('dialog[open] .primary15').click(); return 1");

  for (const [index, input] of [[0, "#336699"], [14, "80000"], [6, "Почта, Отчёт, Созвон с командой"], [17, "Хлеб, Молоко, Кофе"]]) {
    await choose(index);
    const before = await send(input);
    await until(() => page(`return document.querySelectorAll(".row15").length > ${before}`), { what: `the row of ${index}` });
  }
  await page("document.activeElement.blur(); return 1");
  await shot("rows", 900);
  await page("document.querySelector('.row15').scrollIntoView({ block: 'start' }); return 1");
  await shot("rows-first");
}));
