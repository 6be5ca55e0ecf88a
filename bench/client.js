// The chat client's data layer in the real chat window (the local client page, signed in to the
// service double): a workspace write with 1,000 chats (every change pays it), the boot's read and
// parse of that record, and a 10 MiB file fetched, checked and saved into Downloads, with the
// longest stall of the page's main thread meanwhile (a 5 ms timer's largest gap; WebKitGTK has
// no long-task entries). Prints figures; asserts nothing. The one long task left is the host
// bridge's own send of the whole file's base64 to save_parcel (its JSON.stringify and WebKit's
// postMessage copy of ~14 MB, measured alone at 50-95 ms); the pieces, the hash and the join stay
// under ~20 ms each.
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, until } = require("../tests/support/desktop");
const { launch, ready } = require("../tests/e2e/tools/pages");
const service = require("../tests/service/double");

const runs = Number(process.env.RUNS || 30);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f = (x) => x.toFixed(1);

(async () => {
  const cloud = await service.start();
  const desktop = await startDesktop();
  const irta = await launch(desktop, { env: cloud.env });
  try {
    const main = (script) => irta.inspect.eval("main", script);
    await ready(irta, "main");
    fs.mkdirSync(path.join(desktop.home, "Downloads"), { recursive: true });
    await irta.inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
    await until(async () => (await irta.inspect.window("main")).address === `${cloud.origin}/app.html`);
    await irta.inspect.navigate("main", "irta://localhost/client/app.html?login=1");
    await until(() => main(`return !!window.account && account.code === "acc-alice" && performance.now() > 9000`), { timeout: 60000 });

    const record = await main(`
      const answer = "Ответ Ирты с пояснением и списком шагов. ".repeat(7);
      const ok = changeDb((d) => {
        d.chats = Array.from({ length: 1000 }, (_, i) => [
          ["Вопрос номер " + i + " о планах на неделю", answer, "Ирта", [], null, "", crypto.randomUUID()],
          ["Уточни второй шаг", answer, "Ирта", [], null, ""],
        ]);
      });
      const times = [];
      for (let i = 0; i < ${runs}; i++) {
        const t = performance.now();
        changeDb((d) => { d.chats[i % 1000][0][1] = answer + i; });
        times.push(performance.now() - t);
      }
      const reads = [];
      for (let i = 0; i < ${runs}; i++) {
        const t = performance.now();
        JSON.parse(localStorage.getItem(workspaceKey18())).chats.length;
        reads.push(performance.now() - t);
      }
      return { ok, times, reads, chars: localStorage.getItem(workspaceKey18()).length }`);
    console.log(`workspace write, 1,000 chats (${(record.chars / 1e6).toFixed(2)} M characters): median ${f(median(record.times))} ms, max ${f(Math.max(...record.times))} ms over ${runs}`);
    console.log(`boot read and parse of that record: median ${f(median(record.reads))} ms, max ${f(Math.max(...record.reads))} ms`);
    console.log(`@@\tworkspace write with 1,000 chats (main thread)\t${f(median(record.times))} ms\t≤ 30 ms`);
    console.log(`@@\tworkspace boot read and parse, 1,000 chats\t${f(median(record.reads))} ms\t≤ 40 ms`);
    await main(`changeDb((d) => { d.chats = []; }); return true`);

    const id = cloud.storeFile("alice", "большой файл.bin", require("node:crypto").randomBytes(10485760));
    const file = await main(`
      const id = ${JSON.stringify(id)};
      let last = performance.now(), worst = 0;
      let when = 0; const t0 = performance.now(); const timer = setInterval(() => { const now = performance.now(); if (now - last > worst) { worst = now - last; when = now - t0; } last = now; }, 5);
      const t = performance.now();
      const text = await downloadFile58(id);
      const took = performance.now() - t;
      clearInterval(timer);
      return { text, took, worst, when }`);
    const saved = fs.statSync(path.join(desktop.home, "Downloads", "большой файл.bin")).size;
    console.log(`10 MiB fetched, checked and saved: ${f(file.took)} ms ("${file.text}", ${saved} bytes in Downloads), longest main-thread stall ${f(file.worst)} ms (ending at ${f(file.when)} ms)`);
    console.log(`@@\t10 MiB file fetched, checked, saved\t${f(file.took / 1000 * 1000)} ms\t≤ 4000 ms`);
    console.log(`@@\tlongest main-thread stall during it\t${f(file.worst)} ms\t≤ 50 ms`);
  } finally {
    await irta.stop();
    await desktop.stop();
    await cloud.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
