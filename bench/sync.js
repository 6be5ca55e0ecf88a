// The workspace synchronisation in the real chat window, signed in to the service double (which
// answers at once), with 1,000 stored chats: the main-thread work of one run (its synchronous
// slices summed) with 100 chats changed here, with 100 changed on the other device, and with
// nothing changed; one composer keystroke with sync on; and the bytes a push of 100 changed chats
// sends with 1,000 and with 2,000 stored. Prints figures; asserts nothing.
const { startDesktop, startIrta, until } = require("../tests/support/desktop");
const service = require("../tests/service/double");
const { median, figure } = require("./support/measure");

const runs = Number(process.env.RUNS || 7);
const local = "irta://localhost/client/app.html";
const KEY = "irta1:acc-bench";

const seed = (count) => `
  const chats = [];
  for (let i = 0; i < ${count}; i++) chats.push([
    ["Чат " + i + " о поездке, покупках и делах", "Ответ " + i + ": " + "коротко о главном ".repeat(8), "Ирта", [], null, "", "c" + i],
    ["И ещё вопрос " + i, "И ещё ответ " + i + ": " + "подробности ".repeat(12), "Ирта", [], null, "", null]]);
  localStorage.setItem(${JSON.stringify(KEY)}, JSON.stringify({ chats, syncOn: true }));
  return 1`;

// One run with its synchronous slices timed: each ends where the run calls the service, the next
// starts where the answer resumes it.
const timedRun = `
  const api = window.callApi;
  let work = 0, from = performance.now();
  window.callApi = (action, body) => {
    work += performance.now() - from;
    return api(action, body).finally(() => { from = performance.now(); });
  };
  return syncWorkspace().then((ok) => {
    work += performance.now() - from;
    window.callApi = api;
    return { ok, work };
  })`;

async function main() {
  const cloud = await service.start();
  const desktop = await startDesktop();
  const irta = await startIrta(desktop, { env: cloud.env });
  try {
    const { inspect } = irta;
    await irta.loaded("main");
    await irta.loaded("quick");
    await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
    await inspect.navigate("main", cloud.origin + cloud.signIn("bench"));
    await until(() => inspect.eval("main", "return location.pathname === '/app.html'").catch(() => false), { what: "signed in" });

    const open = async (count) => {
      cloud.account("bench").rev = 0;
      cloud.account("bench").data = null;
      await inspect.eval("quick", seed(count));
      await inspect.navigate("main", local + "?login=1&" + count);
      await until(() => inspect.eval("main", "return typeof syncWorkspace === 'function' && account?.code === 'acc-bench' && !!document.querySelector('#app:not([hidden]) #input15')").catch(() => false),
        { what: "chat window rendered", timeout: 60000 });
      await until(() => cloud.account("bench").rev >= 1, { what: "the first push", timeout: 60000 });
      await until(() => inspect.eval("main", "return syncWorkspace()").catch(() => false), { what: "a quiet run" });
    };
    const run = () => inspect.eval("main", timedRun);
    // 100 chats get a row here, saved without the 650 ms trigger racing the measured run
    const changeHere = (n) => inspect.eval("main", `
      const later = window.syncLater; window.syncLater = () => {};
      changeDb((d) => { for (let i = 0; i < 100; i++) d.chats[i * 7 % d.chats.length].push(["Правка ${n} " + i, "о", "Ирта", [], null, "", null]); });
      window.syncLater = later; return 1`);
    const changeThere = (n) => {
      const acc = cloud.account("bench");
      const chats = acc.data.chats.map((c) => c.slice());
      for (let i = 0; i < 100; i++) chats[(i * 11 + 3) % chats.length].push([`Там ${n} ` + i, "о", "Ирта", [], null, "", null, [], false, []]);
      acc.data = { ...acc.data, chats };
      acc.rev++;
    };

    await open(1000);
    const here = [], there = [], idle = [], keys = [];
    for (let i = 0; i < runs; i++) {
      await changeHere(i);
      here.push((await run()).work);
      changeThere(i);
      there.push((await run()).work);
      idle.push((await run()).work);
    }
    // a keystroke: the input handler's work (the stored draft, this device's synced draft, the fit)
    await inspect.eval("main", "document.getElementById('input15').focus(); return 1");
    for (let i = 0; i < runs * 3; i++) {
      keys.push(await inspect.eval("main", `const input = document.getElementById('input15');
        input.value += "а"; const t = performance.now(); input.dispatchEvent(new Event("input")); return performance.now() - t`));
    }
    figure("sync run, 100 chats changed here (1,000 stored)", `${median(here).toFixed(1)} ms`, "≤ 150 ms");
    figure("sync run, 100 chats changed elsewhere (1,000 stored)", `${median(there).toFixed(1)} ms`, "≤ 150 ms");
    figure("sync run, nothing changed (1,000 stored)", `${median(idle).toFixed(1)} ms`, "≤ 10 ms");
    figure("composer keystroke with sync on (1,000 stored)", `${median(keys).toFixed(1)} ms`, "≤ 16 ms");

    const pushBytes = async (count) => {
      await open(count);
      const before = cloud.calls("sync").length;
      await changeHere("b");
      await run();
      return cloud.calls("sync").slice(before).filter((r) => r.json && r.json.action === "push").reduce((n, r) => n + r.body.length, 0);
    };
    const small = await pushBytes(1000), large = await pushBytes(2000);
    figure("push of 100 changed chats, 1,000 stored", `${(small / 1024).toFixed(1)} KiB`, "≈ 2,000 stored");
    figure("push of 100 changed chats, 2,000 stored", `${(large / 1024).toFixed(1)} KiB`, "≈ 1,000 stored");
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
