// The studio in the real host: opened from the tray, a colour and a material picked with the
// pointer change the mascot's pixels on screen; closed with "Готово" and opened again, it keeps the look.
// Its web process of its own: it ends with the studio, and a lost one does not keep the studio away.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch, ready } = require("./tools/pages");
const { startDesktop, until, sleep, webProcesses } = require("../support/desktop");
const { startTray } = require("./tools/tray");

// The first studio in a web process takes a few seconds on software rendering.
const SLOW = 30000;

test("a colour and a material chosen in the studio reach the mascot on screen and stay after reopening", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const tray = await startTray(desktop);
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await tray.waitRegistered();
  await ready(irta, "mascot");
  await until(() => irta.inspect.eval("mascot", "return !document.getElementById('pet').hasAttribute('data-loading63')"), { what: "mascot shown" });
  const m = await irta.inspect.window("mascot");

  // RGB bytes of the mascot's window as the X server shows it.
  let shots = 0;
  const grab = async () => {
    const file = path.join(desktop.dir, `screen${shots++}.png`);
    await desktop.screenshot(file);
    const { stdout } = await desktop.run("convert", [file, "-crop", `${m.width}x${m.height}+${m.x}+${m.y}`, "+repage", "-depth", "8", "rgb:-"], { encoding: "buffer" });
    return stdout;
  };
  // Mean colour of the body: the clearly coloured pixels (not the grey desktop, the white outline or eyes).
  const body = (px) => {
    const sum = [0, 0, 0];
    let n = 0;
    for (let i = 0; i < px.length; i += 3) {
      const c = [px[i], px[i + 1], px[i + 2]];
      if (Math.max(...c) - Math.min(...c) < 40) continue;
      n++;
      c.forEach((v, k) => { sum[k] += v; });
    }
    return n ? sum.map((s) => s / n) : [0, 0, 0];
  };
  // Spread of the brightness over the star (everything but the grey desktop): a metal body's bands
  // and highlights spread it far more than the flat drawing's gentle gradient.
  const spread = (px) => {
    const light = [];
    for (let i = 0; i < px.length; i += 3) {
      const c = [px[i], px[i + 1], px[i + 2]];
      if (Math.max(...c) - Math.min(...c) < 12 && Math.abs(c[0] - 128) < 12) continue;
      light.push(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]);
    }
    const mean = light.reduce((a, b) => a + b, 0) / light.length;
    return Math.sqrt(light.reduce((a, b) => a + (b - mean) ** 2, 0) / light.length);
  };

  await until(async () => {
    const [r, , b] = body(await grab());
    return b > r + 100;
  }, { what: "the default blue star on screen", timeout: SLOW, every: 250 });

  const openStudio = async () => {
    await tray.click("Студия Ирты");
    await until(async () => (await irta.inspect.window("appearance"))?.visible, { what: "studio open" });
    await ready(irta, "appearance");
    await until(() => irta.inspect.eval("appearance", "return document.body.classList.contains('shown')"), { what: "studio drawn", timeout: SLOW });
    return irta.inspect.window("appearance");
  };
  // A real pointer click in the middle of an element of the studio page, once the screen shows
  // it there (not the bare desktop), as a user would wait for it.
  const click = async (studio, selector) => {
    const [x, y] = (await irta.inspect.eval("appearance",
      `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]`))
      .map((v, i) => String(Math.round(v + (i ? studio.y : studio.x))));
    await until(async () => {
      const file = path.join(desktop.dir, "point.png");
      await desktop.screenshot(file);
      const { stdout } = await desktop.run("convert", [file, "-crop", `1x1+${x}+${y}`, "+repage", "-depth", "8", "rgb:-"], { encoding: "buffer" });
      return [...stdout].some((c) => Math.abs(c - 128) > 40);
    }, { what: `${selector} on screen`, timeout: SLOW, every: 250 });
    await desktop.xdotool("mousemove", x, y, "click", "1");
  };

  let studio = await openStudio();
  await click(studio, '#colors [title="Розовый"]');
  const pink = await until(async () => {
    const px = await grab();
    const [r, , b] = body(px);
    return r > b + 30 && px;
  }, { what: "a pink star on screen", timeout: SLOW, every: 250 });

  const flat = spread(pink);
  await click(studio, "#material button:nth-child(6)");   // "Металл"
  // The drawing in metal stands in until the 3D body is ready; wait for the body.
  const metal = await until(async () => {
    const px = await grab();
    return spread(px) > flat + 12 && px;
  }, { what: "the metal star on screen", timeout: SLOW, every: 250 });
  const [r1, , b1] = body(metal);
  assert.ok(r1 > b1, `still pink in metal: ${r1} ${b1}`);

  await click(studio, "#done");
  await until(async () => (await irta.inspect.window("appearance")) === undefined, { what: "studio closed by Готово" });

  studio = await openStudio();
  const shown = await irta.inspect.eval("appearance", `return JSON.stringify({
    hex: document.getElementById("hex").value,
    colour: document.querySelector("#colors [aria-pressed=true]")?.title,
    material: document.querySelector("#material [aria-pressed=true]")?.textContent.trim(),
  })`);
  assert.deepEqual(JSON.parse(shown), { hex: "#EC60AC", colour: "Розовый", material: "Металл" });
  // The mascot kept the pink metal look.
  const now = await grab();
  assert.ok(spread(now) > flat + 12, `the mascot still shows the metal body: ${spread(now)} against ${flat}`);
  const [r2, , b2] = body(now);
  assert.ok(r2 > b2, `still pink: ${r2} ${b2}`);
});

test("the studio runs in a web process of its own that ends with it; its style still reaches the other pages; killed, it opens again", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await launch(desktop);
  t.after(() => irta.stop());
  await ready(irta, "mascot", "quick", "main");
  const shared = webProcesses(irta.proc.pid);

  // Opens the studio as the mascot's secondary click does; answers its web process once it is drawn.
  const open = async () => {
    await irta.inspect.eval("mascot", `irtaBridge.invoke("pet_action", { action: "look" }); return 1`);
    await until(async () => (await irta.inspect.window("appearance"))?.visible, { what: "studio open" });
    await ready(irta, "appearance");
    await until(() => irta.inspect.eval("appearance", "return document.body.classList.contains('shown')"), { what: "studio drawn", timeout: SLOW });
    const own = webProcesses(irta.proc.pid).filter((p) => !shared.includes(p));
    assert.equal(own.length, 1, `one web process for the studio beside the others (${shared} before, ${own} new)`);
    return own[0];
  };
  const alive = (pid) => fs.existsSync(`/proc/${pid}`);
  const mono = (label) => irta.inspect.eval(label, "return document.documentElement.classList.contains('mono')");

  let studio = await open();
  assert.deepEqual([await mono("mascot"), await mono("quick")], [false, false]);
  await irta.inspect.eval("appearance", `document.getElementById("tabUi").click(); document.querySelector('#scheme [data-mode="mono"]').click(); return 1`);
  // The style is written to the shared storage in the studio's process and followed by the others.
  for (const label of ["mascot", "quick"]) await until(() => mono(label), { what: `${label} restyled` });
  await irta.inspect.eval("appearance", `irtaBridge.invoke("panel_action", { action: "close" }); return 1`).catch(() => {});  // the window may go before it answers
  await until(async () => !(await irta.inspect.window("appearance")), { what: "studio closed" });
  await until(() => !alive(studio), { what: "the studio's web process ended" });

  studio = await open();
  const look = await irta.inspect.eval("mascot", "return localStorage.getItem('look7') + '|' + localStorage.getItem('interface8')");
  process.kill(studio, "SIGKILL");
  await until(async () => !(await irta.inspect.window("appearance")), { what: "the lost studio closed" });
  // The mascot and the panel go on in their own process, with nothing stored lost.
  assert.ok((await irta.inspect.window("mascot")).visible);
  assert.equal(await irta.inspect.eval("mascot", "return localStorage.getItem('look7') + '|' + localStorage.getItem('interface8')"), look);
  assert.equal(await mono("quick"), true);
  await open();
  assert.equal(await irta.inspect.eval("appearance", `return document.querySelector('#scheme [aria-pressed="true"]')?.dataset.mode`), "mono");
});
