// The web processes start with the rendering settings the host chooses for this machine.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { startDesktop, startIrta, webProcesses } = require("../support/desktop");

const KEYS = ["LP_NUM_THREADS", "WEBKIT_SKIA_ENABLE_CPU_RENDERING"];
const gpu = (() => {
  try { return fs.readdirSync("/dev/dri").some((n) => n.startsWith("renderD")); } catch { return false; }
})();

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
