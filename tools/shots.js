#!/usr/bin/env node
// Screenshots of the mascot in the real host under Xvfb with a compositor, in three looks
// (default, glass, metal with glow) on a light and a dark desktop.
// Usage: node tools/shots.js [build folder, default build] [output folder, default out/shots]
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "..");
const build = path.resolve(root, process.argv[2] || "build");
const out = path.resolve(root, process.argv[3] || "out/shots");
process.env.IRTA_EXE = process.env.IRTA_EXE || path.join(build, "irta");
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");

const looks = {
  default: [0x318dff, 100, 100, 0, 0, 0, 0, 6, 0],
  glass: [0x318dff, 100, 100, 0, 0, 1, 0, 6, 0],
  "metal-glow": [0x318dff, 100, 100, 0, 0, 5, 0, 6, 16],
};
const backdrops = { light: "#dfe6ee", dark: "#1f2430" };

// A plain desktop-type window behind everything, in one colour.
const backdropScript = `
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk
w = Gtk.Window()
w.set_type_hint(Gdk.WindowTypeHint.DESKTOP)
w.set_decorated(False)
css = Gtk.CssProvider()
css.load_from_data(("window { background: %s; }" % sys.argv[1]).encode())
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
w.move(0, 0)
w.resize(int(sys.argv[2]), int(sys.argv[3]))
w.show_all()
Gtk.main()
`;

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
    const margin = 28;
    const crop = `${w.width + 2 * margin}x${w.height + 2 * margin}+${w.x - margin}+${w.y - margin}`;
    const shots = [];
    for (const [shade, colour] of Object.entries(backdrops)) {
      const backdrop = desktop.spawn("/usr/bin/python3", ["-c", backdropScript, colour, String(size.width), String(size.height)]);
      await sleep(1200);
      for (const [name, look] of Object.entries(looks)) {
        // Apply the look and hold the style-sheet animations at their start, so shots compare.
        await irta.inspect.eval("mascot", `
          localStorage.setItem("look7", ${JSON.stringify(JSON.stringify(look))});
          applyLook(${JSON.stringify(look)});
          mood("idle");
          for (const a of document.getAnimations()) { a.currentTime = 0; a.pause(); }
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          return document.body.dataset.skin`);
        await sleep(700);
        const full = path.join(out, `.${shade}-${name}-full.png`);
        await desktop.screenshot(full);
        const file = path.join(out, `${name}-${shade}.png`);
        await desktop.run("convert", [full, "-crop", crop, "+repage", file]);
        fs.rmSync(full);
        shots.push(file);
      }
      process.kill(backdrop.pid, "SIGTERM");
      await sleep(300);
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
    console.log([...shots, sheet, path.join(out, "looks-3x.png")].join("\n"));
  } finally {
    if (irta) await irta.stop();
    await desktop.stop();
  }
}

main().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
