// Start-up (process start to the mascot page loaded) beside a bare WebKitGTK window started the
// same way, and memory (PSS of the whole process tree) at rest. Prints figures; asserts nothing.
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, connect, until, sleep, executable } = require("../tests/support/desktop");

const build = process.env.IRTA_BUILD || path.resolve(__dirname, "../build");
const bare = path.join(build, "bench_bare_webkit");
const runs = Number(process.env.RUNS || 7);

function tree(pid) {
  const all = fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d));
  const parent = new Map();
  for (const p of all) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      parent.set(Number(p), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) for (const [c, pp] of parent) if (pp === out[i]) out.push(c);
  return out;
}

function pss(pid) {
  let kb = 0;
  for (const p of tree(pid)) {
    try {
      const m = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+)/m);
      if (m) kb += Number(m[1]);
    } catch {}
  }
  return kb / 1024;
}

const alive = (child) => child.exitCode === null && child.signalCode === null;
async function stop(child) {
  if (!alive(child)) return;
  const gone = new Promise((r) => child.once("exit", r));
  try { process.kill(child.pid, "SIGTERM"); } catch {}
  await Promise.race([gone, sleep(3000)]);
  if (alive(child)) try { process.kill(child.pid, "SIGKILL"); } catch {}
}

async function timeIrta(desktop, measureMemory) {
  const dir = fs.mkdtempSync(path.join(desktop.dir, "run-"));
  const sock = path.join(dir, "s");
  const t0 = process.hrtime.bigint();
  const child = spawn(executable, [], { env: { ...desktop.env, IRTA_INSPECT: sock, XDG_DATA_HOME: dir, IRTA_APP_ID: "ai.irta.Bench" + Date.now() }, stdio: "ignore" });
  await until(() => fs.existsSync(sock), { every: 2, timeout: 20000 });
  const c = await connect(sock);
  await until(() => c.eval("mascot", "return document.readyState === 'complete' && !!document.querySelector('#pet')").catch(() => false), { every: 5, timeout: 20000 });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  let mem;
  if (measureMemory) {
    await sleep(5000);
    mem = pss(child.pid);
  }
  c.end();
  await stop(child);
  return { ms, mem };
}

async function timeBare(desktop, measureMemory) {
  const t0 = process.hrtime.bigint();
  const child = spawn(bare, [], { env: desktop.env, stdio: ["ignore", "pipe", "ignore"] });
  await new Promise((resolve) => child.stdout.on("data", (d) => String(d).includes("loaded") && resolve()));
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  let mem;
  if (measureMemory) {
    await sleep(5000);
    mem = pss(child.pid);
  }
  await stop(child);
  return { ms, mem };
}

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

(async () => {
  const desktop = await startDesktop();
  try {
    const irta = [], plain = [];
    for (let i = 0; i < runs; i++) {
      plain.push((await timeBare(desktop, false)).ms);
      irta.push((await timeIrta(desktop, false)).ms);
    }
    const memIrta = (await timeIrta(desktop, true)).mem;
    const memBare = (await timeBare(desktop, true)).mem;
    console.log(`start-up, ${runs} runs: irta median ${median(irta).toFixed(0)} ms, bare WebKitGTK window median ${median(plain).toFixed(0)} ms, ratio ${(median(irta) / median(plain)).toFixed(2)}`);
    console.log(`  irta runs: ${irta.map((x) => x.toFixed(0)).join(" ")}; bare runs: ${plain.map((x) => x.toFixed(0)).join(" ")}`);
    console.log(`memory at rest (PSS of the process tree, 5 s after load): irta ${memIrta.toFixed(0)} MiB (three windows), bare ${memBare.toFixed(0)} MiB (one window)`);
  } finally {
    await desktop.stop();
  }
})();
