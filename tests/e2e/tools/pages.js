// Waits until a window shows its own page with the page API, past the mascot's start-up reload check.
const { startIrta, startDesktop, until, sleep, pageLoad } = require("../../support/desktop");
const service = require("../../service/double");

// The reload check runs 0.95 s after start-up; hooks a test defines before then may be lost.
const reloadCheck = 1000;

// Starts the companion and notes when its start-up ended.
async function launch(desktop, options) {
  const irta = await startIrta(desktop, options);
  irta.startedAt = Date.now();
  return irta;
}

async function ready(irta, ...labels) {
  await sleep(Math.max(0, irta.startedAt + reloadCheck - Date.now()));
  for (const label of labels) {
    await until(() => irta.inspect.eval(label,
      "return location.protocol === 'irta:' && document.readyState === 'complete' && !!window.irtaBridge"),
    { what: `${label} page ready`, timeout: pageLoad });
  }
}

// The service double, a desktop and the companion on it, each ended when the test ends.
async function withDouble(t) {
  const cloud = await service.start();
  t.after(() => cloud.stop());
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await launch(desktop, { env: cloud.env });
  t.after(() => irta.stop());
  return { cloud, desktop, irta };
}

module.exports = { launch, ready, withDouble };
