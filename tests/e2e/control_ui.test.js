// control_ui's click and nav from the quick panel: the real helper against a GTK controls app,
// then a host copy beside a stand-in helper for the argument checks and a helper that hangs.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until, sleep, executable } = require("../support/desktop");

const { startControls } = require("../support/controls");
const notPressed = "Не удалось однозначно определить кнопку. Укажи окно и точное название. "
  + "На Mac проверь «Универсальный доступ» и «Автоматизацию».";
const done = "Действие выполнено.";

// Calls control_ui from a window's page without waiting, so the panel can be watched meanwhile.
function caller(inspect) {
  return {
    start: (args, from = "quick") => inspect.eval(from, `
      window.__control = irtaBridge.invoke("control_ui", ${JSON.stringify(args)})
        .then((v) => ({ ok: v }), (e) => ({ error: String(e) }));
      return true;`),
    result: (from = "quick") => inspect.eval(from, "return await window.__control"),
    async call(args, from) {
      await this.start(args, from);
      return this.result(from);
    },
  };
}

// The page is loaded and its bridge is in place (a window's first document may be a blank one).
const bridged = (inspect, label) => until(() => inspect.eval(label,
  "return document.readyState === 'complete' && typeof irtaBridge === 'object'"), { what: `${label} bridge`, timeout: 15000 });

const quickVisible = async (inspect) => (await inspect.window("quick")).visible;

// A copy of the host in a folder of its own, so the helper found beside it is the stand-in.
async function startCopy(desktop, helperScript) {
  const dir = fs.mkdtempSync(path.join(desktop.dir, "copy-"));
  const exe = path.join(dir, "irta");
  fs.copyFileSync(executable, exe);
  fs.chmodSync(exe, 0o755);
  fs.writeFileSync(path.join(dir, "irta-ui"), helperScript, { mode: 0o755 });
  const irta = await startIrta(desktop, { exe });
  for (const label of ["mascot", "quick"]) await bridged(irta.inspect, label);
  return irta;
}

test("control_ui click and nav", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());

  await t.test("through the real helper: one press, or the long text and nothing pressed", async () => {
    const probe = await startControls(desktop, "irta-probe");
    const irta = await startIrta(desktop);
    try {
      await bridged(irta.inspect, "quick");
      const control = caller(irta.inspect);
      const cases = [
        { args: { op: "click", value: "Сохранить", target: "irta-probe" }, answer: { ok: done }, logged: ["clicked Сохранить"] },
        { args: { op: "click", value: "Закрыть окно", target: "irta-probe" }, answer: { ok: done }, logged: ["clicked ✕"] },
        { args: { op: "click", value: "Удалить", target: "irta-probe" }, answer: { error: notPressed }, logged: [] },
        { args: { op: "click", value: "Сохранить", target: "нет-такого" }, answer: { error: notPressed }, logged: [] },
        { args: { op: "nav", value: "tab", target: "irta-probe" }, answer: { error: notPressed }, logged: [] },
        // With the panel out of the way the probe, pressed last, is the focused application again.
        { args: { op: "click", value: "Сохранить", target: "" }, answer: { ok: done }, logged: ["clicked Сохранить"] },
      ];
      for (const c of cases) {
        const what = JSON.stringify(c.args);
        assert.deepEqual(await control.call(c.args), c.answer, what);
        assert.equal(await quickVisible(irta.inspect), true, `panel shown again after ${what}`);
        assert.deepEqual(await probe.fresh(c.logged.length > 0), c.logged, what);
      }
    } finally {
      await irta.stop();
    }
  });

  await t.test("with a stand-in helper: checks, exact arguments, and a helper that hangs", async () => {
    const calls = path.join(desktop.dir, "helper-calls");
    const pids = path.join(desktop.dir, "helper-pids");
    // Logs its pid and arguments (count, then one per line); hangs on "зависни", fails on "откажи".
    const copy = await startCopy(desktop, `#!/bin/sh
printf '%s\\n' "$$" >> '${pids}'
{ printf '%s\\n' "$#"; for a in "$@"; do printf '%s\\n' "$a"; done; } >> '${calls}'
case "$1" in
  зависни) exec sleep 60 ;;
  откажи) exit 1 ;;
esac
exit 0
`);
    const readCalls = () => {
      if (!fs.existsSync(calls)) return [];
      const lines = fs.readFileSync(calls, "utf8").split("\n");
      const out = [];
      for (let i = 0; i + 1 < lines.length;) {
        const n = Number(lines[i]);
        out.push(lines.slice(i + 1, i + 1 + n));
        i += 1 + n;
      }
      return out;
    };
    try {
      const control = caller(copy.inspect);
      // Two-byte letters: the limits count bytes, not characters.
      const v1024 = "ж".repeat(512);
      const t128 = "т".repeat(64);
      const cases = [
        { args: { op: "click", value: v1024, target: "" }, answer: { ok: done }, ran: [v1024, "", "click"] },
        { args: { op: "click", value: v1024 + "x", target: "" }, answer: { error: "Уточни команду" } },
        { args: { op: "click", value: "Сохранить", target: t128 }, answer: { ok: done }, ran: ["Сохранить", t128, "click"] },
        { args: { op: "click", value: "Сохранить", target: t128 + "x" }, answer: { error: "Уточни команду" } },
        { args: { op: "click", value: "Сохранить", target: "" }, from: "mascot", answer: { error: "Уточни команду" } },
        { args: { op: "click", value: "-Сохранить", target: "" }, answer: { error: "Нет такой команды" } },
        { args: { op: "click", value: "Сохранить", target: "-irta-probe" }, answer: { error: "Нет такой команды" } },
        { args: { op: "nav", value: "back", target: "Firefox" }, answer: { ok: done }, ran: ["back", "Firefox", "nav"] },
        { args: { op: "click", value: "откажи", target: "x" }, answer: { error: notPressed }, ran: ["откажи", "x", "click"] },
      ];
      for (const c of cases) {
        const what = JSON.stringify(c.args).slice(0, 120);
        const before = readCalls().length;
        assert.deepEqual(await control.call(c.args, c.from), c.answer, what);
        assert.deepEqual(readCalls().slice(before), c.ran ? [c.ran] : [], what);
        if (c.ran) assert.equal(await quickVisible(copy.inspect), true, `panel shown again after ${what}`);
      }

      // The panel is visible from the calls above; it steps aside while the helper hangs.
      const started = Date.now();
      await control.start({ op: "click", value: "зависни", target: "" });
      await until(async () => !(await quickVisible(copy.inspect)), { what: "panel hidden", timeout: 3000 });
      await until(() => readCalls().some((a) => a[0] === "зависни"), { what: "helper started", timeout: 3000 });
      await sleep(5000);
      assert.equal(await quickVisible(copy.inspect), false, "panel stays hidden while the helper runs");
      assert.deepEqual(await control.result(), { error: notPressed });
      const took = Date.now() - started;
      assert.ok(took > 14000 && took < 22000, `killed after about 15 s (took ${took} ms)`);
      assert.equal(await quickVisible(copy.inspect), true, "panel shown again after the kill");
      const pid = Number(fs.readFileSync(pids, "utf8").trim().split("\n").pop());
      assert.throws(() => process.kill(pid, 0), { code: "ESRCH" }, "the hung helper is gone and reaped");
    } finally {
      await copy.stop();
    }
  });
});
