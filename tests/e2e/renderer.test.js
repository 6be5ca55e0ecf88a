// The 3D star in the real host: WebKitGTK's WebGL (Mesa, software) under Xvfb with a compositor.
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { startDesktop, startIrta, until } = require("../support/desktop");

// Frames for the renderer when no motion engine is there to call it.
const drive = `if (!window.irtaMotion) mesh61({ x: 0, y: Math.random() / 50, r: 0, s: 1, gx: 0, gy: 0, open: 1 }, {}, 0, false, 0);`;

test("the mascot draws the lit 3D star in the host and falls back to the drawing when flat", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  await irta.loaded("mascot");
  await until(() => irta.inspect.eval("mascot", "return typeof mesh61 === 'function' && typeof registerMesh === 'function'"), { what: "renderer" });

  // The embedded mesh files, run as the page runs them (the default flat look loads none itself).
  const files = await irta.inspect.eval("mascot", `
    const keep = registerMesh, got = {};
    try {
      for (const f of ["0.js", "live61.js"]) {
        await new Promise((resolve, reject) => {
          registerMesh = (id, text) => {
            const raw = atob(text), view = new DataView(Uint8Array.from(raw, (c) => c.charCodeAt(0)).buffer);
            const n = view.getUint32(0, true);
            let top = 0;
            for (let o = 4 + 12 * n; o < raw.length; o += 2) top = Math.max(top, view.getUint16(o, true));
            got[f] = { id, n, top, rest: (raw.length - 4 - 12 * n) % 6 };
          };
          const s = document.createElement("script");
          s.src = "mesh/" + f;
          s.onload = () => { s.remove(); resolve(); };
          s.onerror = () => reject(new Error("no " + f));
          document.head.append(s);
        });
      }
    } finally { registerMesh = keep; }
    return got;`);
  assert.deepEqual(files, {
    "0.js": { id: 0, n: 41814, top: 41813, rest: 0 },
    "live61.js": { id: 0, n: 7368, top: 7367, rest: 0 },
  });

  await irta.inspect.eval("mascot", "applyLook([0x318dff, 100, 100, 0, 0, 1, 0, 6, 0]); return 1");
  const drawn = await until(() => irta.inspect.eval("mascot", `${drive}
    const pet = document.getElementById("pet"), c = pet.querySelector("canvas");
    if (c.style.display !== "block") return null;
    const gl = c.getContext("webgl");
    const at = (x, y) => {
      const out = new Uint8Array(4);
      gl.readPixels(Math.round(c.width / 2 + x * c.width / 440), Math.round(c.height / 2 + y * c.height / 440), 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
      return Array.from(out);
    };
    return { backing: c.width, svg: pet.querySelector("svg").style.visibility, revealed: !pet.hasAttribute("data-loading63"),
      body: at(-20, -75), lit: at(-80, 40), shaded: at(60, -95), corners: [at(-215, -215), at(215, 215)].map((p) => p[3]) };`),
    { what: "the 3D star", timeout: 15000 });
  assert.deepEqual([drawn.backing, drawn.svg, drawn.revealed, drawn.corners], [191, "hidden", true, [0, 0]]);
  assert.equal(drawn.body[3], 255);
  assert.ok(drawn.body[2] > drawn.body[0] + 80 && drawn.body[2] > 180, `body colour ${drawn.body}`);
  const sum = (p) => p[0] + p[1] + p[2];
  assert.ok(sum(drawn.lit) > sum(drawn.shaded) + 30, `lit ${drawn.lit} against shaded ${drawn.shaded}`);

  // What reaches the screen through the compositor is the canvas, not the drawing: turned by
  // 36° (engine paused so the pose stays), the body has a valley where the drawing has its top tip.
  await irta.inspect.eval("mascot", "pausePet(true); return 1");
  const w = await irta.inspect.window("mascot");
  const shot = path.join(desktop.dir, "screen.png");
  const k = 72 / 337;   // screen pixels per star unit
  const onScreen = async (degrees, r) => {
    const a = degrees * Math.PI / 180;
    const x = Math.round(w.x + w.width / 2 + r * Math.cos(a) * k), y = Math.round(w.y + w.height / 2 - r * Math.sin(a) * k);
    const { stdout } = await desktop.run("convert", [shot, "-crop", `1x1+${x}+${y}`, "-depth", "8", "txt:-"]);
    const p = stdout.match(/\((\d+),(\d+),(\d+)/).slice(1, 4).map(Number);
    return p[2] > p[0] + 80 && p[2] > 150;
  };
  await until(async () => {
    await irta.inspect.eval("mascot", "mesh61({ x: 0, y: 0, r: 36, s: 1, gx: 0, gy: 0, open: 1 }, {}, 0, false, 0); return 1");
    await desktop.screenshot(shot);
    // The top tip points at about 95°; the tips of the turned body at 59° and 131°.
    return !(await onScreen(95, 125)) && (await onScreen(131, 125)) && (await onScreen(59, 125));
  }, { what: "the turned 3D body on screen", timeout: 10000, every: 300 });

  const flat = await irta.inspect.eval("mascot", `
    applyLook([0x318dff, 100, 100, 0, 0, 0, 0, 6, 0]);
    await new Promise((r) => requestAnimationFrame(r));
    return [document.querySelector("#pet canvas").style.display, document.querySelector("#pet svg").style.visibility];`);
  assert.deepEqual(flat, ["none", ""]);
});
