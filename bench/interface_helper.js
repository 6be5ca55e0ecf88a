// Time the interface helper takes to press the last of N buttons, by each way of examining a window.
const fs = require("node:fs");
const path = require("node:path");
const { execFile } = require("node:child_process");
const { startDesktop, root } = require("../tests/support/desktop");

const helper = path.join(process.env.IRTA_BUILD || path.join(root, "build"), "irta-ui");
const fixture = path.join(root, "tests/e2e/fixtures/controls.py");

const runHelper = (desktop, args, env) => new Promise((resolve) => {
  const start = process.hrtime.bigint();
  execFile(helper, args, { env: { ...desktop.env, ...env }, timeout: 60000 }, (err) =>
    resolve({ code: err ? err.code : 0, ms: Number(process.hrtime.bigint() - start) / 1e6 }));
});

(async () => {
  const desktop = await startDesktop({ compositor: false });
  try {
    for (const rows of [0, 200, 2000]) {
      const name = `bench-${rows}`;
      desktop.spawn("/usr/bin/python3", [fixture, name, name, path.join(desktop.dir, `${name}.log`), String(rows)]);
      await desktop.run("/usr/bin/python3", [fixture, "--wait", name]);
      const value = rows ? `кнопка ${rows - 1}` : "Сохранить";
      for (const [mode, env] of [["collection", {}], ["walk", { IRTA_ATSPI_WALK: "1" }]]) {
        const times = [];
        for (let i = 0; i < 3; i++) {
          const r = await runHelper(desktop, [value, name, "click"], env);
          if (r.code !== 0) throw new Error(`${name} ${mode}: exit ${r.code}`);
          times.push(r.ms);
        }
        times.sort((a, b) => a - b);
        console.log(`${rows} extra rows, ${mode}: median ${times[1].toFixed(0)} ms (includes the 180 ms settle)`);
        console.log(`@@\tinterface press, ${rows} extra rows, ${mode}\t${times[1].toFixed(0)} ms\t`);
      }
    }
  } finally {
    await desktop.stop();
  }
})();
