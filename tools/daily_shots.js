#!/usr/bin/env node
// Screenshots of the skills store in the real chat window under Xvfb, light and dark desktops:
// the store, "Мои навыки", the own skill editor, a routine with its daily time, habits, metrics,
// a tool desk, the writing desk with a result and the "Мой день" conversation.
// Usage: node tools/daily_shots.js [build folder, default build] [output folder, default out/shots]
const { local, until, perScheme, run } = require("./support/shots");

// A week of habits and metrics up to today, two own skills, the digest at 00:00 (due at once).
const seed = `
  const t = new Date(), pad = (n) => String(n).padStart(2, "0");
  const day = Date.UTC(t.getFullYear(), t.getMonth(), t.getDate()) / 86400000 - 1;
  const date = (back) => { const d = new Date(t.getFullYear(), t.getMonth(), t.getDate() - back); return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()); };
  const record = {
    chats: [[["Составь план на неделю", "Понедельник — почта, вторник — отчёт.", "Ирта", [], null, null, "c1"]]],
    created: [
      { id: crypto.randomUUID(), title: "Письмо клиенту", text: "Напиши вежливое письмо клиенту: {текст}", icon: "💼", ai: true },
      { id: crypto.randomUUID(), title: "Стакан воды", text: "Выпей стакан воды и потянись 🙂", icon: "🎯", ai: false },
    ],
    pins: ["homework", "editor"],
    schedule: { morning: "00:00", english: "23:30" },
    habits: [{ name: "Зарядка", days: [day, day - 1, day - 2, day - 4] }, { name: "Чтение 20 минут", days: [day - 1, day - 2] }],
    metrics: [{ name: "Подписчики", values: [5, 4, 3, 2, 1, 0].map((b, i) => ({ date: date(b), n: 1180 + i * 24 })) },
      { name: "Просмотры", values: [{ date: date(1), n: 3400 }, { date: date(0), n: 3125 }] }],
  };
  localStorage.clear();
  localStorage.setItem("profile18", JSON.stringify({ tasks: [{ title: "Созвон с командой", at: Date.now() + 3600000 }, { title: "Оплатить интернет", at: Date.now() - 2 * 86400000 }] }));
  localStorage.setItem("irta1:device18", JSON.stringify(record));
  return 1`;

run(() => perScheme({ prefix: "daily", size: { width: 1280, height: 860 }, settle: 800 }, async ({ inspect, page, shot }) => {
  const go = async (route, params, selector) => {
    await page(`navigate(${JSON.stringify(route)}, ${JSON.stringify(params || {})}); return 1`);
    await until(() => page(`return !!document.querySelector(${JSON.stringify(selector)})`), { what: route, timeout: 30000 });
  };
  await inspect.eval("quick", seed);
  await inspect.navigate("main", local + "?daily");
  await until(() => page(`return location.search === "?daily" && !!document.querySelector("#app:not([hidden]) #input15")`), { what: "chat drawn", timeout: 60000 });
  await until(() => page(`return !!document.querySelector(".chatItem15") && [...document.querySelectorAll(".chatItem15")].some((b) => b.textContent.startsWith("Мой день"))`),
    { what: "Мой день delivered", timeout: 30000 });
  await page(`[...document.querySelectorAll(".chatItem15")].find((b) => b.textContent.startsWith("Мой день")).click(); return 1`);
  await shot("my-day", 1500);
  await go("store", {}, ".routine35");
  await shot("store", 1200);
  await page(`const s = document.querySelector(".search35"); s.value = "ошибки"; s.dispatchEvent(new Event("input")); return 1`);
  await shot("store-search");
  await go("mine", {}, ".routine35");
  await shot("mine");
  await go("store", { edit: "new" }, ".editor35");
  await page(`document.querySelector("[aria-label='Название']").value = "Пост для VK"; document.querySelector("[aria-label='Шаблон или инструкция']").value = "Напиши пост для VK на тему {текст}: коротко, с вопросом в конце."; document.activeElement.blur(); return 1`);
  await shot("editor");
  await go("store", { open: "morning" }, ".schedule35");
  await shot("schedule");
  await go("store", { open: "habit" }, ".records35");
  await shot("habits");
  await go("store", { open: "metrics" }, ".records35");
  await shot("metrics");
  await go("store", { open: "finance" }, ".desk35");
  await page(`document.querySelector(".desk35 .field35").value = "80000"; return 1`);
  await shot("tool-desk");
  await go("store", { open: "editor" }, ".writing35");
  await page(`const f = document.querySelector("[aria-label='Исходный текст']"); f.value = "превет ,команда!В настоящий момент мы зделаем отчёт. Стоит отметить, что сайт example.com  уже работает.";
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Живой язык").click();
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Исправить бесплатно").click(); return 1`);
  await shot("writing-desk");
  await go("store", { open: "plan" }, ".writing35");
  await page(`document.querySelector("[aria-label='Тема публикации']").value = "домашний кофе";
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Идеи бесплатно").click(); return 1`);
  await shot("blog-author");
  // typed in the chat: a skill definition, then a desk shortcut asking for the week's plan
  const typed = async (text, selector) => {
    await go("chat", {}, "#chat15:not([hidden]) #input15");
    await page(`const f = document.getElementById("input15"); f.value = ${JSON.stringify(text)}; f.dispatchEvent(new Event("input"));
      f.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })); return 1`);
    await until(() => page(`return !!document.querySelector(${JSON.stringify(selector)})`), { what: text, timeout: 30000 });
  };
  await typed("Создай навык «Письмо маме»: напиши тёплое письмо маме", ".editor35");
  await shot("editor-from-chat");
  await typed("контент-план — домашний кофе", ".writing35");
  await page(`[...document.querySelectorAll("button")].find((b) => b.textContent === "Идеи бесплатно").click(); return 1`);
  await shot("plan-from-chat");
}));
