// Round trips through the cloud bridge in the real host against the service double: a `state`
// relay (quick panel → chat window → service → quick panel) beside the service page's own fetch
// of the same action (also with the mascot, whose web process the quick panel shares, paused),
// and a `cloud_api` call beside curl run alone. Medians of RUNS (50). WebKit's own fetch of the
// double takes ~40 ms on loopback (most likely delayed ACK against separate header and body writes).
// Prints figures; asserts nothing.
const { execFile } = require("node:child_process");
const { startDesktop, startIrta, until } = require("../tests/support/desktop");
const service = require("../tests/service/double");

const runs = Number(process.env.RUNS || 50);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Times `runs` awaits of `call` inside a page, after five to warm up; milliseconds.
const timed = (call) => `
  const times = [];
  for (let i = 0; i < ${runs} + 5; i++) {
    const t = performance.now();
    await (${call});
    if (i >= 5) times.push(performance.now() - t);
  }
  return times`;

function curlAlone(cloud, cookie) {
  return new Promise((resolve) => {
    const t = process.hrtime.bigint();
    const p = execFile("/usr/bin/curl", ["-q", "--silent", "--connect-timeout", "8", "--max-time", "125", "--header",
      "Content-Type: application/json", "--config", "-", cloud.origin + "/api/state"], { env: { ...process.env, CURL_CA_BUNDLE: cloud.certFile } },
    () => resolve(Number(process.hrtime.bigint() - t) / 1e6));
    p.stdin.end(`header = "Cookie: ${cookie}"\ndata-raw = "{}"\n`);
  });
}

(async () => {
  const cloud = await service.start();
  const desktop = await startDesktop();
  const irta = await startIrta(desktop, { env: cloud.env });
  try {
    const { inspect } = irta;
    const at = (url) => until(() => inspect.eval("main",
      `return location.href === ${JSON.stringify(url)} && document.readyState === "complete" && !!window.irtaBridge`), { timeout: 15000 });
    await until(() => inspect.eval("quick", "return typeof api === 'function' && document.readyState === 'complete'"));
    await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
    await at(cloud.origin + "/app.html");

    const relay = await inspect.eval("quick", timed(`api("state")`));
    const own = await inspect.eval("main", timed(`fetch("/api/state", { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" }).then((r) => r.json())`));
    // The quick panel shares its web process with the mascot: the same trip with the star at rest.
    await inspect.eval("mascot", "window.pausePet?.(true)");
    const resting = await inspect.eval("quick", timed(`api("state")`));
    await inspect.eval("mascot", "window.pausePet?.(false)");
    await inspect.navigate("main", "irta://localhost/client/app.html");
    await at("irta://localhost/client/app.html");
    const direct = await inspect.eval("main", timed(`irtaBridge.invoke("cloud_api", { action: "state", body: "{}" })`));
    const bare = await inspect.eval("quick", timed(`api("personal", { code: "device18" })`));
    const token = [...cloud.sessions.keys()][0];
    const alone = [];
    for (let i = 0; i < runs; i++) alone.push(await curlAlone(cloud, `irta_session=${token}`));

    const f = (x) => x.toFixed(2);
    console.log(`relay state round trip: median ${f(median(relay))} ms over ${runs} (service page's own fetch ${f(median(own))} ms; relay adds ${f(median(relay) - median(own))} ms)`);
    console.log(`relay state round trip with the mascot paused: median ${f(median(resting))} ms (adds ${f(median(resting) - median(own))} ms)`);
    console.log(`relay without the network (personal on the local client page): median ${f(median(bare))} ms`);
    console.log(`cloud_api state round trip: median ${f(median(direct))} ms over ${runs} (curl alone ${f(median(alone))} ms; host adds ${f(median(direct) - median(alone))} ms)`);
  } finally {
    await irta.stop();
    await desktop.stop();
    await cloud.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
