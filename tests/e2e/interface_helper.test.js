// The interface helper on its own against GTK applications on the accessibility bus:
// which control it presses, when it refuses, and where browser keys go.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFile } = require("node:child_process");
const { startDesktop, until, sleep, root } = require("../support/desktop");

const helper = path.join(process.env.IRTA_BUILD || path.join(root, "build"), "irta-ui");
const { startControls, fixture } = require("../support/controls");

function runHelper(desktop, args, env = {}) {
  return new Promise((resolve) => {
    execFile(helper, args, { env: { ...desktop.env, ...env }, timeout: 20000 }, (err) =>
      resolve(err ? (err.signal ? `signal ${err.signal}` : err.code) : 0));
  });
}

test("interface helper", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());

  await t.test("without an accessibility bus it fails cleanly", async () => {
    assert.equal(await runHelper(desktop, ["Сохранить", "irta-probe", "click"],
      { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent" }), 1);
  });

  await t.test("with no session bus named it fails without starting one", async () => {
    const dir = fs.mkdtempSync(path.join(desktop.dir, "nobus-"));
    const mark = path.join(dir, "launched");
    fs.mkdirSync(path.join(dir, "bin"));
    fs.mkdirSync(path.join(dir, "run"));
    fs.writeFileSync(path.join(dir, "bin/dbus-launch"), `#!/bin/sh\ntouch '${mark}'\nexit 1\n`, { mode: 0o755 });
    const env = { ...desktop.env, XDG_RUNTIME_DIR: path.join(dir, "run"), PATH: `${dir}/bin:${process.env.PATH}` };
    delete env.DBUS_SESSION_BUS_ADDRESS;
    delete env.AT_SPI_BUS_ADDRESS;
    const code = await new Promise((resolve) => execFile(helper, ["Сохранить", "irta-probe", "click"],
      { env, timeout: 20000 }, (err) => resolve(err ? (err.signal ? `signal ${err.signal}` : err.code) : 0)));
    assert.equal(code, 1);
    assert.equal(fs.existsSync(mark), false);
  });

  // Each way of examining the window gets a fresh application, so toggles start from the same state.
  const modes = [
    { mode: "collection", name: "irta-probe", env: {} },
    { mode: "walk", name: "irta-walk", env: { IRTA_ATSPI_WALK: "1" } },
  ];
  const apps = {};
  for (const m of modes) apps[m.name] = await startControls(desktop, m.name, `Окно ${m.mode}`);

  const clicks = [
    { what: "a button by its title", value: "Сохранить", logged: ["clicked Сохранить"] },
    { what: "letter case is ignored", value: "СОХРАНИТЬ", logged: ["clicked Сохранить"] },
    { what: "the description when the title differs", value: "закрыть окно", logged: ["clicked ✕"] },
    { what: "a label of the same text is no control", value: "Открыть", logged: ["clicked Открыть"] },
    { what: "a link", value: "Справка", logged: ["link Справка"] },
    { what: "a check box", value: "Запомнить", logged: ["toggled Запомнить on"] },
    { what: "a radio button", value: "Вариант Б", logged: ["chose Вариант Б"] },
    { what: "a tab, which has no action of its own", value: "Вторая", logged: ["page Вторая"] },
    { what: "a title two buttons share presses nothing", value: "Удалить", logged: null },
    { what: "no control of that title", value: "Печать", logged: null },
    { what: "a disabled control", value: "Отправить", logged: null },
    { what: "part of a title is not the title", value: "Сохран", logged: null },
  ];
  for (const m of modes) {
    await t.test(`click, examining the window by ${m.mode}`, async () => {
      const app = apps[m.name];
      for (const c of clicks) {
        const code = await runHelper(desktop, [c.value, m.name, "click"], m.env);
        assert.equal(code, c.logged ? 0 : 1, c.what);
        assert.deepEqual(await app.fresh(Boolean(c.logged)), c.logged || [], c.what);
      }
    });
  }

  await t.test("an unknown application fails", async () => {
    assert.equal(await runHelper(desktop, ["Сохранить", "нет-такого", "click"]), 1);
    assert.deepEqual(await apps["irta-probe"].fresh(false), []);
  });

  await t.test("browser keys go only to a listed browser; an empty target means the focused application", async () => {
    const browser = await startControls(desktop, "Firefox", "Браузер");
    const probe = apps["irta-probe"];
    const steps = [
      // Pressing in the probe brings it to the front.
      { args: ["Сохранить", "irta-probe", "click"], code: 0, probe: ["clicked Сохранить"], browser: [] },
      { args: ["Сохранить", "", "click"], code: 0, probe: ["clicked Сохранить"], browser: [] },
      { args: ["tab", "", "nav"], code: 1, probe: [], browser: [] },
      { args: ["tab", "irta-probe", "nav"], code: 1, probe: [], browser: [] },
      { args: ["tab", "firefox", "nav"], code: 0, probe: [], browser: ["key ctrl+t"] },
      // The browser is in front now.
      { args: ["back", "", "nav"], code: 0, probe: [], browser: ["key alt+Left"] },
      { args: ["forward", "Firefox", "nav"], code: 0, probe: [], browser: ["key alt+Right"] },
      { args: ["refresh", "Firefox", "nav"], code: 0, probe: [], browser: ["key ctrl+r"] },
      { args: ["Сохранить", "", "click"], code: 0, probe: [], browser: ["clicked Сохранить"] },
      { args: ["home", "Firefox", "nav"], code: 2, probe: [], browser: [] },
    ];
    for (const s of steps) {
      const what = s.args.join(" | ");
      assert.equal(await runHelper(desktop, s.args), s.code, what);
      assert.deepEqual(await browser.fresh(s.browser.length > 0), s.browser, what);
      assert.deepEqual(await probe.fresh(s.probe.length > 0), s.probe, what);
    }
  });

  await t.test("arguments other than value, target and a known operation are refused", async () => {
    for (const args of [["Сохранить", "irta-probe"], ["Сохранить", "irta-probe", "press"], ["Сохранить", "irta-probe", "click", "x"]])
      assert.equal(await runHelper(desktop, args), 2, args.join(" | "));
    assert.deepEqual(await apps["irta-probe"].fresh(false), []);
  });
});
