#!/usr/bin/env node
// A streamed answer from a model server on this computer, in the real chat window without an
// account: the stand-in server's send of the first piece → its paint in the page (median of 20),
// through the host's local_model command, curl and the page's event-stream reader. Both clocks
// are this machine's wall clock (the page's timeOrigin plus its mark). Prints figures; asserts
// nothing.
const { startDesktop, until } = require("../tests/support/desktop");
const { launch, ready } = require("../tests/e2e/tools/pages");
const localModel = require("../tests/service/local_model");
const { median, figure } = require("./support/measure");

const local = "irta://localhost/client/app.html";

(async () => {
  const server = await localModel.start();
  const desktop = await startDesktop();
  const irta = await launch(desktop, {});
  try {
    const main = (script) => irta.inspect.eval("main", script);
    await ready(irta, "quick", "main");
    await irta.inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
    await main(`localStorage.setItem("localModel39", ${JSON.stringify(JSON.stringify({ address: server.base, model: "qwen-local" }))}); return 1`);
    await irta.inspect.navigate("main", local + "#chat");
    await until(() => main("return !!document.querySelector('#app:not([hidden]) #input15') && !document.getElementById('boot15')").catch(() => false),
      { timeout: 60000 });
    const first = [];
    for (let i = 0; i < 20; i++) {
      server.knob({ pieces: ["Первый кусок ответа", " и остальное"], pace: 300 });
      const at = server.chats().length;
      await main(`performance.clearMarks("painted30"); const i = document.getElementById("input15");
        i.value = ${JSON.stringify("Вопрос " + i)}; i.dispatchEvent(new Event("input")); document.getElementById("send15").click(); return 1`);
      await until(() => main(`return performance.getEntriesByName("painted30").length > 0`), { every: 20, timeout: 30000 });
      const painted = await main(`return performance.timeOrigin + performance.getEntriesByName("painted30")[0].startTime`);
      await until(() => server.chats()[at]?.times.length > 0, { timeout: 30000 });
      first.push(painted - server.chats()[at].times[0]);
      await until(() => main(`return !document.querySelector(".pending15")`), { timeout: 30000 });
    }
    console.log(`local model: first piece sent → painted: median ${median(first).toFixed(1)} ms (of 20; ${first.map((x) => x.toFixed(0)).join(" ")})`);
    figure("local model: first piece sent → painted (real host)", `${median(first).toFixed(1)} ms`, "≤ 30 ms");
  } finally {
    await irta.stop();
    await desktop.stop();
    await server.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
