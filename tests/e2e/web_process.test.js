// The web processes start with the rendering settings the host chooses for this machine.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { startDesktop, startIrta } = require("../support/desktop");

const KEYS = ["LP_NUM_THREADS", "WEBKIT_SKIA_ENABLE_CPU_RENDERING"];
const gpu = (() => {
  try { return fs.readdirSync("/dev/dri").some((n) => n.startsWith("renderD")); } catch { return false; }
})();

// Every process below `pid` whose program is WebKit's web process (through the sandbox's helpers).
function webProcesses(pid) {
  const parent = new Map();
  for (const p of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      parent.set(Number(p), { ppid: Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]), comm: stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")) });
    } catch {}
  }
  const below = [pid];
  for (let i = 0; i < below.length; i++) for (const [c, { ppid }] of parent) if (ppid === below[i]) below.push(c);
  return below.filter((p) => parent.get(p)?.comm === "WebKitWebProces");
}

function settings(pid) {
  const env = Object.fromEntries(fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").filter(Boolean)
    .map((kv) => [kv.slice(0, kv.indexOf("=")), kv.slice(kv.indexOf("=") + 1)]));
  return Object.fromEntries(KEYS.map((k) => [k, env[k]]));
}

test("web processes get two rasteriser threads and, without a GPU, CPU painting; the user's own values win", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const cases = [
    { what: "defaults", env: {}, want: { LP_NUM_THREADS: "2", WEBKIT_SKIA_ENABLE_CPU_RENDERING: gpu ? undefined : "1" } },
    { what: "the user's values", env: { LP_NUM_THREADS: "3", WEBKIT_SKIA_ENABLE_CPU_RENDERING: "0" },
      want: { LP_NUM_THREADS: "3", WEBKIT_SKIA_ENABLE_CPU_RENDERING: "0" } },
  ];
  for (const c of cases) {
    const irta = await startIrta(desktop, { env: c.env });
    try {
      await irta.loaded("mascot");
      await irta.loaded("main");
      const webs = webProcesses(irta.proc.pid);
      assert.ok(webs.length >= 2, `${c.what}: the mascot's and the chat window's web processes (found ${webs.length})`);
      for (const p of webs) assert.deepEqual(settings(p), c.want, c.what);
    } finally {
      await irta.stop();
    }
  }
});
