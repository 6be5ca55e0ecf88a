// The daily routines in the real host, its wall clock moved by libfaketime (the monotonic clock
// left alone, so timers run as they would): stopped before the time and started after it, one row,
// the toast given with the window, none more after a restart; the clock moved past the time while
// it runs hidden, one row. In a private mount namespace with its own /etc, the system zone moved
// under the running host: east onto a new date, one row; west onto a delivered date, none.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until, sleep, executable } = require("../support/desktop");

const FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const record = JSON.stringify({ chats: [], schedule: { morning: "08:00" } });
const utc = (text) => Date.parse(text + "Z");

// libfaketime's offset file, read at every clock call by the host and its web process alike: it
// lies in the user's theme folder, which the web process's sandbox also reads.
function wallClock(desktop) {
  const file = path.join(desktop.home, ".themes", "irta-clock");
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const set = (ms) => {
    const s = Math.round((ms - Date.now()) / 1000);
    fs.writeFileSync(file, `${s < 0 ? "" : "+"}${s}\n`);
  };
  return { set, env: { LD_PRELOAD: FAKETIME, FAKETIME_TIMESTAMP_FILE: file, FAKETIME_DONT_FAKE_MONOTONIC: "1", FAKETIME_NO_CACHE: "1" } };
}

const rows = (inspect) => inspect.eval("main", `
  const chat = db.chats.find((c) => Array.isArray(c) && c[0] && c[0][4] === "daily") || [];
  return chat.map((r) => r[0] + " | " + r[2])`).catch(() => null);
const toasts = (inspect) => inspect.eval("main", "return [...document.querySelectorAll('.toast15')].map((e) => e.textContent)");
const booted = (irta) => until(() => irta.inspect.eval("main", "return typeof deliverRoutines === 'function' && !!account").catch(() => false),
  { what: "account booted", timeout: 60000 });
const show = async (inspect) => {
  await inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await inspect.window("main")).visible, { what: "chat shown" });
};
// Waits for the rows to be `want`, through the periodic day check; never fewer or more on the way.
async function rowsBecome(inspect, want, what) {
  await until(async () => {
    const got = await rows(inspect);
    if (got && got.length > want.length) assert.fail(`${what}: ${JSON.stringify(got)}`);
    return got && got.length === want.length;
  }, { what, timeout: 60000 });
  assert.deepEqual(await rows(inspect), want, what);
}

const first = "Мой день · 31.12.2026 | Утренний дайджест";
const second = "Мой день · 01.01.2027 | Утренний дайджест";

test("the clock: stopped before the time and started after, one row and its toast with the window; moved past the time while hidden, one row", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const clock = wallClock(desktop);
  const env = { ...clock.env, TZ: "Europe/Moscow" };
  clock.set(utc("2026-12-31T04:30:00"));  // 07:30 in Moscow

  let irta = await startIrta(desktop, { env });
  await irta.loaded("quick");
  await irta.inspect.eval("quick", `localStorage.clear(); localStorage.setItem("irta1:device18", ${JSON.stringify(record)}); return 1`);
  await irta.stop();
  irta = await startIrta(desktop, { env });
  await booted(irta);
  assert.equal(await irta.inspect.eval("main", "return new Date().getHours() * 60 + new Date().getMinutes()") < 8 * 60, true);
  assert.equal(await irta.inspect.eval("main", "return deliverRoutines()"), 0);
  assert.deepEqual(await rows(irta.inspect), []);
  await irta.stop();

  clock.set(utc("2026-12-31T05:30:00"));  // 08:30
  irta = await startIrta(desktop, { env });
  let { inspect } = irta;
  await booted(irta);
  assert.equal((await inspect.window("main")).visible, false);
  await rowsBecome(inspect, [first], "delivered while hidden");
  assert.deepEqual(await toasts(inspect), []);
  await show(inspect);
  await until(async () => (await toasts(inspect)).includes("Мой день · Утренний дайджест"), { what: "the toast on showing", timeout: 10000 });
  await irta.stop();

  irta = await startIrta(desktop, { env });
  inspect = irta.inspect;
  await booted(irta);
  assert.equal(await inspect.eval("main", "return deliverRoutines()"), 0);
  assert.deepEqual(await rows(inspect), [first]);
  // the next morning before the time, then past it: the periodic check, the window hidden
  clock.set(utc("2027-01-01T04:50:00"));
  await sleep(16000);
  assert.deepEqual(await rows(inspect), [first]);
  clock.set(utc("2027-01-01T05:05:00"));
  await rowsBecome(inspect, [first, second], "delivered after the clock moved");
  await show(inspect);
  await until(async () => (await toasts(inspect)).includes("Мой день · Утренний дайджест"), { what: "the toast on showing", timeout: 10000 });
  await irta.stop();
});

test("the system zone moved under the running host: east onto a new date delivers once, west onto a delivered date adds none",
  { skip: process.getuid() !== 0 && "a private mount namespace for /etc needs root" }, async (t) => {
    const desktop = await startDesktop();
    t.after(() => desktop.stop());
    const clock = wallClock(desktop);
    clock.set(utc("2026-12-31T20:30:00"));  // 23:30 in Moscow, 08:30 of 1 January in Kamchatka, 15:30 in New York
    // this host's own /etc, its localtime pointed as the system's settings would point it
    const etc = path.join(desktop.dir, "etc");
    await desktop.run("cp", ["-a", "/etc", etc]);
    const zone = (name) => {
      fs.rmSync(path.join(etc, "localtime"), { force: true });
      fs.symlinkSync("/usr/share/zoneinfo/" + name, path.join(etc, "localtime"));
    };
    zone("Europe/Moscow");
    const start = () => startIrta(desktop, { env: clock.env, exe: "/usr/bin/unshare",
      args: ["-m", "--propagation", "private", "sh", "-c", `mount --bind "$0" /etc && exec "$1"`, etc, executable] });

    let irta = await start();
    await irta.loaded("quick");
    await irta.inspect.eval("quick", `localStorage.clear(); localStorage.setItem("irta1:device18", ${JSON.stringify(record)}); return 1`);
    await irta.stop();
    irta = await start();
    const { inspect } = irta;
    await booted(irta);
    await rowsBecome(inspect, [first], "delivered in Moscow");

    zone("Asia/Kamchatka");
    await until(async () => (await inspect.eval("main", "return new Date().getTimezoneOffset()")) === -720, { what: "the page in the new zone" });
    await rowsBecome(inspect, [first, second], "a new date in the east");

    zone("America/New_York");
    await until(async () => (await inspect.eval("main", "return new Date().getTimezoneOffset()")) === 300, { what: "the page in the west" });
    await sleep(16000);
    assert.equal(await inspect.eval("main", "return deliverRoutines()"), 0);
    assert.deepEqual(await rows(inspect), [first, second]);
    await irta.stop();
  });
