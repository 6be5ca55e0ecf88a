// The host frame under a real X display: start-up window set, bridge, navigation and close handling.
const test = require("node:test");
const assert = require("node:assert/strict");
const { startDesktop, startIrta, until, sleep } = require("../support/desktop");

test("start-up shows only the mascot; the chat and quick windows exist hidden", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  const list = await irta.inspect.windows();
  const byLabel = Object.fromEntries(list.map((w) => [w.label, w]));
  assert.deepEqual(Object.keys(byLabel).sort(), ["main", "mascot", "quick"]);
  assert.equal(byLabel.mascot.visible, true);
  assert.equal(byLabel.main.visible, false);
  assert.equal(byLabel.quick.visible, false);
  assert.equal(byLabel.mascot.address, "irta://localhost/index.html");
  assert.equal(byLabel.main.address, "irta://localhost/client/app.html");
  assert.equal(byLabel.quick.address, "irta://localhost/quick.html");
});
