// The personal screens in the real chat window (the local client page, signed in to the service
// double): the day check with 500 tasks already announced and the activity pulse with 500 work
// items already seen (nothing new: each must write nothing), projectData over 300 chats of a
// project, the memory list of 1,000 facts and the projects page of 100 projects over 1,000 chats
// drawn and laid out. Prints figures; asserts nothing.
const { startDesktop, until } = require("../tests/support/desktop");
const { launch, ready } = require("../tests/e2e/tools/pages");
const service = require("../tests/service/double");

const runs = Number(process.env.RUNS || 30);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f = (x) => x.toFixed(2);

(async () => {
  const cloud = await service.start();
  const desktop = await startDesktop();
  const irta = await launch(desktop, { env: cloud.env });
  try {
    const main = (script) => irta.inspect.eval("main", script);
    await ready(irta, "main");
    const now = Date.now();
    const a = cloud.account("bench");
    a.profile.tasks = Array.from({ length: 500 }, (_, i) => ({ title: "Дело " + i, at: now - (i + 1) * 60000, done: i % 3 === 0 }));
    a.activity = Array.from({ length: 500 }, (_, i) => ({ kind: "task", id: "j" + i, title: "Задача " + i, text: "…", state: "done", started: 0, answer: "Готово" }));
    a.memory = Array.from({ length: 1000 }, (_, i) => ({ id: "f" + i, text: "Я обычно пью чай по утрам, запись " + i, created: now - i * 86400000, kind: i % 2 ? "auto" : "manual" }));
    await irta.inspect.navigate("main", cloud.origin + cloud.signIn("bench"));
    await until(async () => (await irta.inspect.window("main")).address === `${cloud.origin}/app.html`);
    await irta.inspect.navigate("main", "irta://localhost/client/app.html?login=1");
    await until(() => main(`return !!window.account && account.code === "acc-bench" && performance.now() > 9000`), { timeout: 60000 });
    await irta.inspect.ask({ op: "show", label: "main" });
    // the first pulse and day check remember what is there; later ones find nothing new
    await main(`await refreshWork(); document.dispatchEvent(new Event("visibilitychange")); return 1`);

    const checks = await main(`
      const setItem = Storage.prototype.setItem;
      let writes = 0;
      Storage.prototype.setItem = function (k, v) { writes++; return setItem.call(this, k, v); };
      const day = [], pulses = [];
      for (let i = 0; i < ${runs}; i++) {
        const t = performance.now();
        document.dispatchEvent(new Event("visibilitychange"));  // the day check (and a sync turn, off here)
        day.push(performance.now() - t);
      }
      const dayWrites = writes;
      // the pulse's own work after the list came back: the double answers at once on loopback,
      // so the time between two awaits is mostly the page's
      for (let i = 0; i < ${runs}; i++) {
        const t = performance.now();
        await refreshWork();
        pulses.push(performance.now() - t);
      }
      Storage.prototype.setItem = setItem;
      return { day, pulses, dayWrites, pulseWrites: writes - dayWrites, items: work33.items.length }`);
    console.log(`day check, 500 tasks, nothing new: median ${f(median(checks.day))} ms, max ${f(Math.max(...checks.day))} ms, storage writes ${checks.dayWrites}`);
    console.log(`activity pulse, ${checks.items} items, nothing new (with the loopback round trip): median ${f(median(checks.pulses))} ms, storage writes ${checks.pulseWrites}`);
    console.log(`@@\tday check, 500 tasks, nothing new (writes: ${checks.dayWrites})\t${f(median(checks.day))} ms\t≤ 1 ms`);
    console.log(`@@\tactivity pulse, 500 items, nothing new, incl. round trip (writes: ${checks.pulseWrites})\t${f(median(checks.pulses))} ms\t≤ 1 ms page work`);

    const data = await main(`
      const answer = "Ответ с подробностями о плитке, смете и сроках. ".repeat(12);
      const project = { id: "bp", name: "Ремонт", notes: "Бюджет и сроки", files: [{ name: "смета.csv", text: "работа;цена\\n".repeat(300) }] };
      const chats = Array.from({ length: 300 }, (_, i) => [["Вопрос " + i, answer, "Ирта", [], null, "bp", "b" + i], ["Ещё", answer, "Ирта", [], null, "bp"]]);
      const times = [];
      let size = 0;
      for (let i = 0; i < ${runs}; i++) {
        const t = performance.now();
        size = projectData(project, chats, "b0").length;
        times.push(performance.now() - t);
      }
      return { times, size }`);
    console.log(`projectData over 300 chats: median ${f(median(data.times))} ms (${data.size} characters)`);
    console.log(`@@\tprojectData over 300 chats\t${f(median(data.times))} ms\t≤ 5 ms`);

    // the list's reply is timed apart: the page draws from the moment it has the facts
    const facts = await main(`
      const call = window.callApi;
      let arrived = 0;
      window.callApi = (action, data) => call(action, data).then((r) => { if (data && data.action === "list") arrived = performance.now(); return r; });
      const t = performance.now();
      openMemory();
      await new Promise((r) => { const wait = () => (document.querySelector(".fact33") ? r() : setTimeout(wait, 0)); wait(); });
      document.querySelector("dialog.memory33").offsetHeight;
      const end = performance.now();
      window.callApi = call;
      document.querySelector("dialog.memory33").close();
      document.querySelector("dialog.memory33").remove();
      return { total: end - t, drawn: end - arrived }`);
    console.log(`memory dialog with 1,000 facts (the first hundred shown, "Показать ещё" for the rest): drawn and laid out ${f(facts.drawn)} ms after the list arrived (${f(facts.total)} ms with the round trip)`);
    console.log(`@@\tmemory dialog, 1,000 facts drawn and laid out\t${f(facts.drawn)} ms\t≤ 100 ms`);

    const projects = await main(`
      changeDb((d) => {
        d.projects = Array.from({ length: 100 }, (_, i) => ({ id: "p" + i, name: "Проект " + i, notes: "", files: [] }));
        d.chats = Array.from({ length: 1000 }, (_, i) => [["Вопрос " + i, "Ответ", "Ирта", [], null, "p" + (i % 100), "c" + i]]);
      });
      const times = [];
      for (let i = 0; i < 10; i++) {
        const box = document.getElementById("screen15");
        const t = performance.now();
        screenOf("projects")(box, {});
        box.hidden = false;
        box.offsetHeight;
        times.push(performance.now() - t);
      }
      return times`);
    console.log(`projects page, 100 projects over 1,000 chats: median ${f(median(projects))} ms, max ${f(Math.max(...projects))} ms`);
    console.log(`@@\tprojects page, 100 projects over 1,000 chats\t${f(median(projects))} ms\t≤ 100 ms`);
  } finally {
    await irta.stop();
    await desktop.stop();
    await cloud.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
