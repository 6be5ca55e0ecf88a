// The chat window with a full history, in the real host: 1,000 local chats, one of 2,000 rows.
// Load start to the first frame with the list; that first usable frame (the list, the open
// thread's last rows and a composer that takes a key) beside a bare page drawing the same list
// and rows in the same window, runs interleaved; switching chats; one "Поиск" keystroke; and the
// chat web process's written private memory over an empty workspace and after 100 switches.
// Prints figures; asserts nothing.
const fs = require("node:fs");
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");
const service = require("../tests/service/double");
const { median, range, figure, dirty, chatProcess, timed } = require("./support/measure");

const runs = Number(process.env.RUNS || 7);
const local = "irta://localhost/client/app.html";

// The stored record: short chats, and the long one first (the newest), opened at load.
const seed = `
  const chats = [];
  const long = [];
  for (let i = 0; i < 2000; i++) long.push(["Вопрос " + i + ": как лучше разложить задачи недели по дням?",
    "**План " + i + "**\\n\\n- понедельник: почта и встречи\\n- вторник: отчёт\\n- среда: созвон с командой, " + "подробности ".repeat(12), "Ирта", [], null, null]);
  long[0][6] = "long";
  chats.push(long);
  for (let i = 1; i < 1000; i++) chats.push([["Чат " + i + " о поездке, покупках и делах", "Ответ " + i + ": " + "коротко о главном ".repeat(8), "Ирта", [], null, null, "c" + i]]);
  localStorage.clear();
  localStorage.setItem("irta1:device18", JSON.stringify({ chats }));
  return localStorage.getItem("irta1:device18").length`;

// The same list and rows, drawn plainly from the same record.
const bare = `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>bare</title>
<style>body{margin:0;display:grid;grid-template-columns:268px 1fr;height:100vh;font:14px sans-serif}
#l{overflow:auto}#l button{display:block;width:100%;text-align:left;border:0;background:none;padding:7px 10px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
main{display:flex;flex-direction:column;min-height:0}#t{flex:1;overflow:auto;padding:28px}#t p{white-space:pre-wrap}textarea{margin:10px;height:36px}</style></head>
<body><nav id="l"></nav><main><div id="t"></div><textarea id="c"></textarea></main><script>
  const db = JSON.parse(localStorage.getItem("irta1:device18"));
  const l = document.getElementById("l"), t = document.getElementById("t");
  for (const chat of db.chats) { const b = document.createElement("button"); b.textContent = chat[0][0].slice(0, 80); l.append(b); }
  for (const r of db.chats[0].slice(-40)) { for (const x of [r[0], r[1]]) { const p = document.createElement("p"); p.textContent = x; t.append(p); } }
  t.scrollTop = t.scrollHeight;
  document.getElementById("c").focus();
  requestAnimationFrame(() => requestAnimationFrame(() => performance.mark("shown15")));
</script></body></html>`;

const shown = (inspect, address) => until(() => inspect.eval("main", `
  if (location.href !== ${JSON.stringify(address)}) return false;
  const m = performance.getEntriesByName("shown15")[0];
  return m ? m.startTime : false`), { what: "first frame", timeout: 60000, every: 20 });

// The chat window shown with its page loaded, in a fresh companion on the desktop.
async function started(desktop, cloud) {
  const irta = await startIrta(desktop, { env: cloud.env });
  await irta.loaded("main");
  await irta.loaded("quick");
  await irta.inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await irta.inspect.window("main")).visible, { what: "chat shown" });
  return irta;
}

// Written memory of the chat's web process (the one whose memory the history moves), each
// measured in a fresh companion: an empty workspace, the full one, and after 100 switches.
async function memory(desktop, cloud) {
  const measure = async (fill, then) => {
    const irta = await started(desktop, cloud);
    try {
      await irta.inspect.eval("quick", fill ? seed : "localStorage.clear(); return 1");
      const address = local + (fill ? "?full" : "?empty");
      await irta.inspect.navigate("main", address);
      await shown(irta.inspect, address);
      await sleep(3000);
      const pid = chatProcess(irta.proc.pid);
      const at = dirty(pid);
      return { at, then: then ? await then(irta, pid) : null };
    } finally {
      await irta.stop();
    }
  };
  const empty = await measure(false);
  const full = await measure(true, async (irta, pid) => {
    for (let i = 0; i < 100; i++) await irta.inspect.eval("main", `document.querySelectorAll(".chatItem15")[${(i % 99) + 1}].click(); return 1`);
    await sleep(3000);
    return dirty(pid);
  });
  const before = full.at, after = full.then, floor = empty.at;
  console.log(`chat web process, written private memory: empty workspace ${floor.toFixed(0)} MiB, with the history ${before.toFixed(0)} MiB ` +
    `(+${(before - floor).toFixed(0)}), after 100 switches ${after.toFixed(0)} MiB (${(100 * (after - before) / before).toFixed(1)} %)`);
  figure("chat web process: written memory above an empty workspace", `${(before - floor).toFixed(0)} MiB`, "≤ 60 MiB");
  figure("chat web process: growth after 100 switches", `${(100 * (after - before) / before).toFixed(1)} %`, "≤ 5 %");
}

async function main() {
  const cloud = await service.start();
  cloud.pages["/bare.html"] = () => bare;
  const desktop = await startDesktop();
  try {
    await memory(desktop, cloud);
    await timing(desktop, cloud);
  } finally {
    await desktop.stop();
    await cloud.stop();
  }
}

async function timing(desktop, cloud) {
  const irta = await started(desktop, cloud);
  const { inspect } = irta;
  try {
    // The bare page reads its copy of the record from the service origin's storage.
    await inspect.navigate("main", cloud.origin + "/other.html");
    await until(() => inspect.eval("main", "return document.readyState === 'complete' && location.pathname === '/other.html'"), { what: "service page" });
    const size = await inspect.eval("main", seed);
    await inspect.eval("quick", seed);

    const irtaMs = [], bareMs = [];
    for (let i = 0; i < runs; i++) {
      const b = `${cloud.origin}/bare.html?${i}`;
      await inspect.navigate("main", b);
      bareMs.push(await shown(inspect, b));
      const a = `${local}?${i}`;
      await inspect.navigate("main", a);
      irtaMs.push(await shown(inspect, a));
    }
    const ratio = median(irtaMs) / median(bareMs);
    const parts = await inspect.eval("main", `const n = performance.getEntriesByType("navigation")[0];
      return [n.responseEnd, n.domContentLoadedEventStart, performance.getEntriesByName("shown15")[0].startTime].map(Math.round)`);
    console.log(`last chat load: page received ${parts[0]} ms, scripts run (DOMContentLoaded) ${parts[1]} ms, first frame ${parts[2]} ms`);
    console.log(`record of ${(size / 1e6).toFixed(2)} M characters; load start to the first frame with the list, thread and composer, ${runs} runs interleaved: ` +
      `chat ${median(irtaMs).toFixed(0)} ms (${range(irtaMs, 0)}), bare page ${median(bareMs).toFixed(0)} ms (${range(bareMs, 0)}), ratio ${ratio.toFixed(2)}`);
    figure("chat window: load start to the list's first frame", `${median(irtaMs).toFixed(0)} ms`, "≤ 300 ms");
    figure("chat window: first usable frame / bare page", ratio.toFixed(2), "≤ 1.2");

    const short = [];
    for (let i = 1; i <= 20; i++) short.push(await inspect.eval("main", timed(`document.querySelectorAll(".chatItem15")[${i}].click();`)));
    const long = [];
    for (let i = 0; i < 5; i++) {
      await inspect.eval("main", `document.querySelectorAll(".chatItem15")[1].click(); return 1`);
      long.push(await inspect.eval("main", timed(`document.querySelectorAll(".chatItem15")[0].click();`)));
    }
    console.log(`switching chats: short ${median(short).toFixed(1)} ms (${range(short)}), to the 2,000-row one ${median(long).toFixed(1)} ms (${range(long)})`);
    figure("chat window: switching to a short chat", `${median(short).toFixed(1)} ms`, "≤ 100 ms");
    figure("chat window: switching to the 2,000-row chat", `${median(long).toFixed(1)} ms`, "≤ 200 ms");

    await inspect.eval("main", `document.getElementById("search15").click(); return 1`);
    const keys = [];
    const word = "поездке";
    for (let i = 1; i <= word.length; i++) {
      keys.push(await inspect.eval("main", timed(`const s = document.getElementById("searchInput15"); s.value = ${JSON.stringify(word.slice(0, i))}; s.dispatchEvent(new Event("input"));`)));
    }
    await inspect.eval("main", `document.getElementById("search15").click(); return 1`);
    console.log(`"Поиск" keystroke over 1,000 chats: median ${median(keys).toFixed(1)} ms (${range(keys)})`);
    figure("chat window: one \"Поиск\" keystroke", `${median(keys).toFixed(1)} ms`, "≤ 50 ms");

  } finally {
    await irta.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
