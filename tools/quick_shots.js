#!/usr/bin/env node
// Screenshots of the quick panel in the real host under Xvfb with a compositor, answered by the
// service double: the compact bar, the grown panel with a rich answer (a table with its chart,
// code), the model picker and the approval dialog, on a light and a dark desktop.
// Usage: node tools/quick_shots.js [build folder, default build] [output folder, default out/shots]
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "..");
const build = path.resolve(root, process.argv[2] || "build");
const out = path.resolve(root, process.argv[3] || "out/shots");
process.env.IRTA_EXE = process.env.IRTA_EXE || path.join(build, "irta");
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");
const service = require("../tests/service/double");
const { backdropScript } = require("./backdrop");
const { models } = require("../desktop/models");

const ANSWER = [
  "Вот сравнение по числу звёзд на GitHub (в тысячах):",
  "",
  "| Язык | Звёзды |",
  "|---|---|",
  "| TypeScript | 104 |",
  "| Rust | 98 |",
  "| Go | 124 |",
  "",
  "Проверить это можно так:",
  "",
  "```python",
  "stars = {\"TypeScript\": 104, \"Rust\": 98, \"Go\": 124}",
  "print(max(stars, key=stars.get))  # Go",
  "```",
  "",
  "**Итог:** у Go больше всего звёзд.",
].join("\n");

// Backdrops and the interface style the host's GTK reports to the pages.
const themes = {
  light: { colour: "#dfe6ee", env: { GTK_THEME: "Adwaita" } },
  dark: { colour: "#1f2430", env: { GTK_THEME: "Adwaita:dark" } },
};


async function shoot(desktop, irta, name) {
  await irta.inspect.eval("quick", "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1");
  const w = await irta.inspect.window("quick");
  const margin = 24;
  const crop = `${w.width + 2 * margin}x${w.height + 2 * margin}+${w.x - margin}+${w.y - margin}`;
  const file = path.join(out, `quick-${name}.png`);
  const full = path.join(out, `.${name}-full.png`);
  // On a loaded machine the compositor shows a new frame late: shoot until two shots agree.
  let last = null;
  for (let i = 0; i < 20; i++) {
    await sleep(250);
    await desktop.screenshot(full);
    await desktop.run("convert", [full, "-crop", crop, "+repage", file]);
    const now = fs.readFileSync(file);
    if (last && now.equals(last)) break;
    last = now;
  }
  fs.rmSync(full);
  return file;
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const size = { width: 1280, height: 800 };
  const shots = [];
  const cloud = await service.start();
  try {
    for (const [shade, theme] of Object.entries(themes)) {
      const desktop = await startDesktop(size);
      let irta;
      try {
        desktop.spawn("/usr/bin/python3", ["-c", backdropScript, theme.colour, String(size.width), String(size.height)]);
        irta = await startIrta(desktop, { env: { ...cloud.env, ...theme.env } });
        const { inspect } = irta;
        await sleep(1200);  // past the mascot's start-up reload check
        await until(() => inspect.eval("quick", "return document.readyState === 'complete' && typeof api === 'function'"), { what: "panel page" });
        await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
        await until(async () => (await inspect.window("main")).address === `${cloud.origin}/app.html`, { what: "signed in" });

        await desktop.xdotool("key", "alt+shift+space");
        await until(async () => (await inspect.window("quick")).visible, { what: "panel open" });
        await inspect.eval("quick", "byId('ask').value = 'Сравни популярность языков'; return 1");
        shots.push(await shoot(desktop, irta, `bar-${shade}`));

        cloud.knob("models", { reply: { slots: models.map((m) => `${m.maker.toLowerCase()}/${m.key}`) } });
        cloud.knob("chat", { reply: { answer: ANSWER } });
        await inspect.eval("quick", "byId('send').click(); return 1");
        await until(() => inspect.eval("quick", "return !busy && document.querySelectorAll('#previous .bubble.q').length === 1"), { what: "answer" });
        await inspect.eval("quick", "document.querySelector('#answer details')?.setAttribute('open', ''); byId('thread').scrollTop = byId('answer').offsetTop - 60; return 1");
        shots.push(await shoot(desktop, irta, `answer-${shade}`));

        cloud.knob("models", { reply: { slots: models.map((m) => `${m.maker.toLowerCase()}/${m.key}`) } });
        await inspect.eval("quick", "byId('pick').click(); return 1");
        await until(() => inspect.eval("quick", "return byId('choices').open"), { what: "picker" });
        await inspect.eval("quick", "byId('options').scrollTop = 0; return 1");
        shots.push(await shoot(desktop, irta, `picker-${shade}`));
        await inspect.eval("quick", "byId('choices').close(); byId('fold').click(); return 1");
        await until(async () => (await inspect.window("quick")).height === 68, { what: "folded" });

        await inspect.eval("quick", "byId('screen').click(); return 1");
        await until(async () => (await inspect.window("quick")).height === 410, { what: "room for the dialog" });
        shots.push(await shoot(desktop, irta, `approval-${shade}`));
        await inspect.eval("quick", "cancel14(); return 1");
      } finally {
        if (irta) await irta.stop();
        await desktop.stop();
      }
    }
    const sheet = path.join(out, "quick.png");
    const rows = [];
    for (const shade of Object.keys(themes)) {
      const f = path.join(out, `.quick-${shade}.png`);
      await require("node:util").promisify(require("node:child_process").execFile)("convert",
        [...shots.filter((s) => s.endsWith(`-${shade}.png`)), "-gravity", "north", "-background", themes[shade].colour, "+append", f]);
      rows.push(f);
    }
    await require("node:util").promisify(require("node:child_process").execFile)("convert", [...rows, "-append", sheet]);
    for (const f of rows) fs.rmSync(f);
    console.log([...shots, sheet].join("\n"));
  } finally {
    await cloud.stop();
  }
}

main().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
