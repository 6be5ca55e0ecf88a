#!/usr/bin/env node
// Screenshots of sending in the chat window in the real host under Xvfb, light and dark desktops:
// the composer while a model prepares its answer (the stop button, the note line), the answer with
// a table and code under its model's mark, "Модель чата", and "Облачный чат" without an account.
// Usage: node tools/send_shots.js [build folder, default build] [output folder, default out/shots]
const { local, until, signIn, perScheme, run } = require("./support/shots");
const ANSWER = ["Сравнение тарифов:", "", "| Тариф | Цена | Память |", "|---|---|---|", "| Старт | 0 ₽ | 5 ГБ |", "| Про | 490 ₽ | 100 ГБ |", "",
  "Посчитать годовую цену:", "", "```js", "const year = (month) => month * 12;", "console.log(year(490)); // 5880", "```", "", "Итого **Про** выгоднее при активной работе."].join("\n");

run(() => perScheme({ prefix: "send", size: { width: 1180, height: 820 } }, async ({ cloud, irta, inspect, page, shot }) => {
  const open = async (address) => {
    await inspect.navigate("main", address);
    await until(() => page(`return location.href === ${JSON.stringify(address)} && !!document.querySelector('#app:not([hidden]) #input15')
      && (!window.account || performance.now() > 3000)`), { what: "chat drawn", timeout: 60000 });
  };
  const type = (text) => page(`const i = document.getElementById("input15"); i.value = ${JSON.stringify(text)};
    i.dispatchEvent(new Event("input")); document.getElementById("send15").click(); return 1`);

  await signIn(irta, cloud, "vera");
  await inspect.eval("quick", `localStorage.clear(); localStorage.setItem("cloud18", "on"); return 1`);
  await open(local + "?signed");
  await until(() => page("return account.code === 'acc-vera'"), { what: "account" });

  cloud.knob("chat", { delay: 15000, reply: { answer: ANSWER } });
  await type("Сравни тарифы и посчитай цену за год");
  await until(() => page("return !!document.querySelector('.pending15 .typing15')"), { what: "waiting" });
  await shot("waiting");
  await until(() => page("return !!document.querySelector('.row15:not(.pending15) table')"), { what: "answer", timeout: 30000 });
  await shot("answer", 900);

  await page("document.getElementById('model15').click(); return 1");
  await until(() => page("return !!document.querySelector('dialog.modelsModal30 .model30')"), { what: "model list" });
  await shot("models");
  await page("document.querySelectorAll('dialog.modelsModal30 .model30')[1].click(); return 1");
  await shot("model-chosen");

  await inspect.eval("quick", "localStorage.clear(); return 1");
  await open(local + "?device");
  await type("Как прошёл день?");
  await until(() => page("return !!document.querySelector('dialog.cloud15')"), { what: "cloud dialog" });
  await shot("cloud");
}));
