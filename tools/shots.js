#!/usr/bin/env node
// Screenshots of the mascot in the real host under Xvfb with a compositor: the flat drawing, the
// 3D star in glass, plush, silk, pearl and metal (and metal with glow), and the drawing the page
// falls back to when GL is lost, on a light and a dark desktop; plus close-ups of the 3D star
// rendered by the host's WebGL at the largest backing (512 px); the tray icon on a dark and a light
// panel strip, the studio hint of the first hover; and the appearance studio's two tabs with the
// system in light and in dark mode.
// Usage: node tools/shots.js [build folder, default build] [output folder, default out/shots]
const fs = require("node:fs");
const path = require("node:path");

const { root, out, schemes, backdrops, cropShot, run, startDesktop, startIrta, until, sleep } = require("./support/shots");
const { backdropScript } = require("./backdrop");

const looks = {
  flat: [0x318dff, 100, 100, 0, 0, 0, 0, 6, 0],
  glass: [0x318dff, 100, 100, 0, 0, 1, 0, 6, 0],
  plush: [0x318dff, 100, 100, 0, 0, 2, 0, 6, 0],
  silk: [0x318dff, 100, 100, 0, 0, 3, 0, 6, 0],
  pearl: [0x318dff, 100, 100, 0, 0, 4, 0, 6, 0],
  metal: [0x318dff, 100, 100, 0, 0, 5, 0, 6, 0],
  "metal-glow": [0x318dff, 100, 100, 0, 0, 5, 0, 6, 16],
  // Last: losing the GL context leaves the drawing for good.
  fallback: [0x318dff, 100, 100, 0, 0, 1, 0, 6, 0],
};
const closeups = ["glass", "plush", "silk", "pearl", "metal"];

// Applies a look and waits until the mascot shows what it should: the 3D canvas for the 3D
// materials, the drawing otherwise. Without a motion engine the renderer gets a resting pose here.
const showLook = (look, { lose = false } = {}) => `
  localStorage.setItem("look7", ${JSON.stringify(JSON.stringify(look))});
  applyLook(${JSON.stringify(look)});
  mood("idle");
  const pet = document.getElementById("pet"), canvas = pet.querySelector("canvas");
  const frame = () => { if (!window.irtaMotion && window.mesh61) mesh61({ x: 0, y: Math.random() / 50, r: 0, s: 1, gx: 0, gy: 0, open: 1 }, {}, 0, false, 0); };
  if (${lose} && canvas) canvas.getContext("webgl")?.getExtension("WEBGL_lose_context")?.loseContext();
  const want3d = !${lose} && ${look[5]} !== 0 && !!canvas;
  for (let i = 0; i < 200; i++) {
    frame();
    if (!canvas || (canvas.style.display === "block") === want3d) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  // Hold the style-sheet animations at their start, so shots compare.
  for (const a of document.getAnimations()) { a.currentTime = 0; a.pause(); }
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  return canvas ? canvas.style.display : "no canvas"`;

// The tray icon as panels show it: the themed icons by name on a dark and a light panel strip.
async function trayShots(desktop) {
  const strips = [["#1f2430", "#f2f2f2", 40], ["#f2f2f2", "#1f2430", 80]];
  const children = [];
  for (const [ground, text, y] of strips) {
    const strip = desktop.spawn("/usr/bin/python3", [path.join(root, "tests/e2e/tools/panel_strip.py"), ground, text, "40", String(y)], {}, { stdio: ["ignore", "pipe", "ignore"] });
    children.push(strip);
    await new Promise((resolve, reject) => {
      strip.stdout.once("data", resolve);
      strip.once("exit", () => reject(new Error("the panel strip ended")));
    });
  }
  const file = await cropShot(desktop, { x: 40, y: 40, width: 64, height: 72 }, path.join(out, "tray-icon.png"));
  const big = path.join(out, "tray-icon-4x.png");
  await desktop.run("convert", [file, "-filter", "point", "-resize", "400%", big]);
  for (const child of children) process.kill(child.pid, "SIGTERM");
  return [file, big];
}

// The studio hint of the first hover, while it shows beside the star.
async function hintShot(desktop, irta) {
  const backdrop = desktop.spawn("/usr/bin/python3", ["-c", backdropScript, backdrops.light, "1280", "800"]);
  await sleep(1200);
  await irta.inspect.eval("mascot", "document.documentElement.style.zoom = ''; localStorage.removeItem('tip10'); pausePet(false); return 1");
  const w = await irta.inspect.window("mascot");
  await desktop.xdotool("mousemove", String(w.x - 60), String(w.y + 52));
  await sleep(200);
  await desktop.xdotool("mousemove", String(w.x + 52), String(w.y + 52));
  await until(() => irta.inspect.eval("mascot", "return localStorage.getItem('tip10') === '1'"), { what: "hint shown" });
  // The pointer moves on, as a passing one would, before the button's own tooltip comes up.
  await desktop.xdotool("mousemove", String(w.x - 60), String(w.y - 60));
  await until(() => desktop.darkBox([Math.max(0, w.x - 300), w.y + 24, 704, 104]), { what: "hint on screen", every: 100, timeout: 3000 });
  const full = path.join(out, ".hint-full.png");
  await desktop.screenshot(full);
  const file = path.join(out, "hint.png");
  await desktop.run("convert", [full, "-crop", `${w.width + 240}x${w.height + 40}+${w.x - 220}+${w.y - 20}`, "+repage", "-filter", "point", "-resize", "200%", file]);
  fs.rmSync(full);
  process.kill(backdrop.pid, "SIGTERM");
  return file;
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const size = { width: 1280, height: 800 };
  const desktop = await startDesktop(size);
  let irta;
  try {
    irta = await startIrta(desktop);
    await until(() => irta.inspect.eval("mascot", "return typeof window.applyLook === 'function' && !document.getElementById('pet').hasAttribute('data-loading63')"),
      { what: "mascot page", timeout: 15000 });
    const w = await irta.inspect.window("mascot");
    const shots = [];
    // A fresh page gets a new GL context after the fallback shot lost the old one.
    const reload = async () => {
      await irta.inspect.eval("mascot", "setTimeout(() => location.reload(), 0); return 1");
      await sleep(300);
      await until(() => irta.inspect.eval("mascot", "return document.readyState === 'complete' && typeof mesh61 === 'function' && !document.getElementById('pet').hasAttribute('data-loading63')"),
        { what: "reloaded mascot", timeout: 15000 });
    };
    for (const [shade, colour] of Object.entries(backdrops)) {
      const backdrop = desktop.spawn("/usr/bin/python3", ["-c", backdropScript, colour, String(size.width), String(size.height)]);
      await sleep(1200);
      for (const [name, look] of Object.entries(looks)) {
        await irta.inspect.eval("mascot", showLook(look, { lose: name === "fallback" }));
        await sleep(900);
        shots.push(await cropShot(desktop, w, path.join(out, `${name}-${shade}.png`), { margin: 28 }));
      }
      process.kill(backdrop.pid, "SIGTERM");
      await reload();
    }
    // One sheet: looks across, light row over dark row, at actual size and enlarged three times.
    const rows = Object.keys(backdrops).map((shade) => Object.keys(looks).map((name) => path.join(out, `${name}-${shade}.png`)));
    const sheet = path.join(out, "looks.png");
    const rowFiles = [];
    for (const [i, row] of rows.entries()) {
      const f = path.join(out, `.row${i}.png`);
      await desktop.run("convert", [...row, "+append", f]);
      rowFiles.push(f);
    }
    await desktop.run("convert", [...rowFiles, "-append", sheet]);
    await desktop.run("convert", [sheet, "-filter", "point", "-resize", "300%", path.join(out, "looks-3x.png")]);
    for (const f of rowFiles) fs.rmSync(f);
    // Close-ups: the canvas itself at the largest backing, read back from the host's WebGL, with
    // the engine (if any) paused so the smiling pose stays.
    await irta.inspect.eval("mascot", "pausePet(true); return 1");
    const close = [];
    for (const name of closeups) {
      const url = await irta.inspect.eval("mascot", `document.documentElement.style.zoom = 4;
        ${showLook(looks[name]).replace(/^\s*return .*$/m, "")}
        mesh61({ x: 0, y: 0.5, r: 0, s: 1, gx: 0, gy: 0, open: 1, mouth: 0.6, curve: 0.8 }, {}, 0, false, 0);
        const c = document.querySelector("#pet canvas");
        const data = c.width === 512 && c.style.display === "block" ? c.toDataURL("image/png") : "";
        document.documentElement.style.zoom = "";
        return data`);
      if (!url) throw new Error("no 3D close-up for " + name);
      const file = path.join(out, `closeup-${name}.png`);
      fs.writeFileSync(file, Buffer.from(url.split(",")[1], "base64"));
      close.push(file);
    }
    const closeSheet = path.join(out, "closeups.png");
    await desktop.run("convert", [...close.map((f) => ["(", f, "-background", backdrops.light, "-flatten", ")"]).flat(), "+append", closeSheet]);
    const extra = [...await trayShots(desktop), await hintShot(desktop, irta)];
    await irta.stop();
    irta = null;
    const studio = await studioShots(desktop, size);
    console.log([...shots, sheet, path.join(out, "looks-3x.png"), ...close, closeSheet, ...extra, ...studio].join("\n"));
  } finally {
    if (irta) await irta.stop();
    await desktop.stop();
  }
}

// The studio as a new user first sees it (the default look), both tabs, per colour scheme.
async function studioShots(desktop, size) {
  const files = [];
  for (const [shade, env] of Object.entries(schemes)) {
    const backdrop = desktop.spawn("/usr/bin/python3", ["-c", backdropScript, backdrops[shade], String(size.width), String(size.height)]);
    const irta = await startIrta(desktop, { env });
    try {
      await until(() => irta.inspect.eval("mascot", "return typeof applyLook === 'function'"), { what: "mascot page", timeout: 15000 });
      await irta.inspect.eval("mascot", `localStorage.setItem("look7", JSON.stringify(LOOK_DEFAULT)); applyLook(LOOK_DEFAULT);
        await irtaBridge.invoke("pet_action", { action: "look" }); return 1`);
      await until(async () => (await irta.inspect.window("appearance"))?.visible, { what: "studio window", timeout: 15000 });
      // Drawn, with the 3D body in place (or the drawing, where there is no WebGL).
      await until(() => irta.inspect.eval("appearance", `return document.readyState === "complete" && document.body.classList.contains("shown") &&
        (document.getElementById("exact").style.display === "none" || document.getElementById("orbit").disabled)`), { what: "studio drawn", timeout: 60000 });
      const w = await irta.inspect.window("appearance");
      for (const tab of ["look", "ui"]) {
        await irta.inspect.eval("appearance", `document.getElementById(${JSON.stringify(tab === "look" ? "tabLook" : "tabUi")}).click();
          document.activeElement?.blur();
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1`);
        await sleep(1500);
        files.push(await cropShot(desktop, w, path.join(out, `studio-${tab}-${shade}.png`), { margin: 20 }));
      }
    } finally {
      await irta.stop();
      process.kill(backdrop.pid, "SIGTERM");
    }
  }
  return files;
}

run(main);
