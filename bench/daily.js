// The skills store in the real chat window: the day check's delivery with nothing due over 1,000
// chats (and whether it writes storage), the store drawn with 200 own skills, one "Найти навык"
// keystroke, and the free editor over 6,500 characters. Prints figures; asserts nothing.
const { startDesktop, startIrta, until } = require("../tests/support/desktop");
const service = require("../tests/service/double");
const { median, range, figure, timed } = require("./support/measure");

const runs = Number(process.env.RUNS || 15);

// 1,000 chats, 200 own skills, the morning digest already delivered today and English due later.
const seed = `
  const chats = [];
  for (let i = 0; i < 1000; i++) chats.push([["Чат " + i + " о делах", "Ответ " + i, "Ирта", [], null, null, "c" + i]]);
  const created = [];
  for (let i = 0; i < 200; i++) created.push({ id: crypto.randomUUID(), title: "Навык " + i + " для писем и постов", text: "Перепиши текст {текст} живее, вариант " + i, icon: "📝", ai: i % 2 === 0 });
  const t = new Date(), pad = (n) => String(n).padStart(2, "0");
  const today = t.getFullYear() + "-" + pad(t.getMonth() + 1) + "-" + pad(t.getDate());
  localStorage.clear();
  localStorage.setItem("irta1:device18", JSON.stringify({ chats, created, schedule: { morning: "00:00", english: "23:59" }, sent: { morning: today } }));
  return 1`;

async function main() {
  const cloud = await service.start();
  const desktop = await startDesktop();
  const irta = await startIrta(desktop, { env: cloud.env });
  try {
    const { inspect } = irta;
    await irta.loaded("main");
    await irta.loaded("quick");
    await inspect.eval("quick", seed);
    // frames come only to a shown window
    await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
    await until(async () => (await inspect.window("main")).visible, { what: "chat shown" });
    const address = "irta://localhost/client/app.html?bench35";
    await inspect.navigate("main", address);
    await until(() => inspect.eval("main", `return location.href === ${JSON.stringify(address)} && !!document.querySelector("#app:not([hidden]) #chat15")`),
      { what: "chat page", timeout: 60000, every: 50 });

    const check = await inspect.eval("main", `
      let writes = 0;
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (...a) { writes++; return set.apply(this, a); };
      for (let i = 0; i < 20; i++) deliverRoutines();
      // the page's clock is coarse: batches of 100 checks, each batch's time per check
      const times = [];
      for (let i = 0; i < ${runs}; i++) {
        const t = performance.now();
        for (let k = 0; k < 100; k++) deliverRoutines();
        times.push((performance.now() - t) / 100);
      }
      Storage.prototype.setItem = set;
      times.sort((a, b) => a - b);
      return { median: times[times.length >> 1], worst: times[times.length - 1], writes, chats: db.chats.length }`);
    console.log(`day check's delivery, nothing due, ${check.chats} chats: median ${check.median.toFixed(3)} ms, worst batch ${check.worst.toFixed(3)} ms per check, storage writes ${check.writes}`);
    figure("day check with nothing due, 1,000 chats", `${check.median.toFixed(3)} ms, ${check.writes} writes`, "≤ 1 ms, no write");

    const store = [];
    for (let i = 0; i < runs; i++) {
      await inspect.eval("main", `navigate("chat"); return 1`);
      await inspect.eval("main", `await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1`);
      // the route is drawn on the hash change that navigate makes
      store.push(await inspect.eval("main", timed(`navigate("store");
        for (let i = 0; document.querySelectorAll(".routine35").length < 210; i++) {
          if (i > 2000) throw new Error("store drawn with " + document.querySelectorAll(".routine35").length + " routines");
          await new Promise((r) => setTimeout(r, 0));
        }`)));
    }
    console.log(`store with 200 own skills, to the frame that shows it: median ${median(store).toFixed(1)} ms (${range(store)})`);
    figure("skills store drawn with 200 own skills", `${median(store).toFixed(1)} ms`, "≤ 100 ms");

    const keys = [];
    const word = "навык 19";
    for (let round = 0; round < 2; round++) {
      for (let i = 1; i <= word.length; i++) {
        keys.push(await inspect.eval("main", timed(`const s = document.querySelector(".search35"); s.value = ${JSON.stringify(word.slice(0, i))}; s.dispatchEvent(new Event("input"));`)));
      }
    }
    // the keystroke's own work, without the wait for the next two frames
    const work = await inspect.eval("main", `
      const s = document.querySelector(".search35"), times = [];
      for (let i = 0; i < ${runs * 4}; i++) {
        const t = performance.now();
        s.value = i % 2 ? "навык 19" : "навык 1";
        s.dispatchEvent(new Event("input"));
        document.body.offsetHeight;  // with the layout it causes
        times.push(performance.now() - t);
      }
      times.sort((a, b) => a - b);
      return times[times.length >> 1]`);
    console.log(`"Найти навык" keystroke over 210 routines: to the frame that shows it ${median(keys).toFixed(1)} ms (${range(keys)}), its work with layout ${work.toFixed(1)} ms`);
    figure("skills store: one search keystroke (work and layout)", `${work.toFixed(1)} ms`, "≤ 16 ms");
    figure("skills store: one search keystroke, to its frame", `${median(keys).toFixed(1)} ms`, "—");

    const clean = await inspect.eval("main", `
      let text = "";
      const part = "превет ,мир.Как дела?  В настоящий момент «цитата  тут» и https://example.com/a  и ivan@mail.ru . ";
      while (text.length + part.length <= 6500) text += part;
      text = text.padEnd(6500, "а");
      for (let i = 0; i < 3; i++) cleanCopy(text, "Структура");
      const times = [];
      for (let i = 0; i < ${runs}; i++) { const t = performance.now(); cleanCopy(text, "Структура"); times.push(performance.now() - t); }
      times.sort((a, b) => a - b);
      return { median: times[times.length >> 1], worst: times[times.length - 1], length: text.length }`);
    console.log(`cleanCopy of ${clean.length} characters ("Структура"): median ${clean.median.toFixed(2)} ms, worst ${clean.worst.toFixed(2)} ms`);
    figure("free editor (cleanCopy), 6,500 characters", `${clean.median.toFixed(2)} ms`, "≤ 20 ms");
  } finally {
    await irta.stop();
    await desktop.stop();
    await cloud.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
