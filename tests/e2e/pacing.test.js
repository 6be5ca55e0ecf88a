// The resting mascot's frame pacing in the real host while the compositor goes away and comes back:
// the star stays on screen and alive at its resting rate, and never falls into full-speed frames.
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { startDesktop, startIrta, until, blueShare } = require("../support/desktop");

test("frame pacing survives the compositor ending and starting again", async (t) => {
  const desktop = await startDesktop({ compositor: false });
  t.after(() => desktop.stop());
  let compositor = desktop.spawn("xcompmgr");
  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  const page = (script) => irta.inspect.eval("mascot", script);
  await irta.loaded("mascot");
  await until(() => page("return !!window.irtaMotion && irtaMotion.frames > 5"), { what: "engine frames" });

  // Steps per second of the page's own clock, the engine's rate (-1 when it changed meanwhile) and
  // whether the drawing moved.
  const pace = () => page(`
    const m = irtaMotion, f = m.frames, d = m.drawn, t = performance.now(), from = m.rate;
    await new Promise((r) => setTimeout(r, 1500));
    return { steps: (m.frames - f) / ((performance.now() - t) / 1000), rate: from === m.rate ? m.rate : -1, drawn: m.drawn - d };`);
  const shown = async (why) => {
    const w = await irta.inspect.window("mascot");
    const shot = path.join(desktop.dir, `${why}.png`);
    await until(async () => (await blueShare(desktop, await desktop.screenshot(shot), [w.x, w.y, w.width, w.height])) > 0.1,
      { what: `the star on screen ${why}`, timeout: 15000 });
  };
  const resting = async (why) => {
    const p = await until(async () => {
      const p = await pace();
      return [18, 30].includes(p.rate) && p.drawn > 0 && p;
    }, { what: `resting pace ${why}`, timeout: 30000 });
    // Paced steps, not one per display refresh (60 Hz under Xvfb) or a busy loop.
    assert.ok(p.steps > 4 && p.steps < 40, `${why}: ${p.steps.toFixed(1)} steps per second at rate ${p.rate}`);
  };

  await shown("with the compositor");
  await resting("with the compositor");

  const gone = new Promise((r) => compositor.once("exit", r));
  process.kill(compositor.pid, "SIGTERM");
  await gone;
  await shown("without a compositor");
  await resting("without a compositor");

  compositor = desktop.spawn("xcompmgr");
  await shown("with the compositor back");
  await resting("with the compositor back");
  // A mood still plays at full speed and settles back to rest.
  await page("window.mood?.('surprised'); return 1");
  await until(() => page("return irtaMotion.rate === 0"), { what: "full speed for a mood" });
  await resting("after the mood");
});
