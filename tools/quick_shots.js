#!/usr/bin/env node
// Screenshots of the quick panel in the real host under Xvfb with a compositor, answered by the
// service double: the question before signing in with its way in, the compact bar, the grown panel
// with a rich answer (a table with its chart, code), the model picker, the bar reopened with its
// way back, a wait and its stop, the approval dialog and a screen-task step, light and dark.
// Usage: node tools/quick_shots.js [build folder, default build] [output folder, default out/shots]
const fs = require("node:fs");
const path = require("node:path");
const { out, schemes, backdrops, windowShot, signIn, run, startDesktop, startIrta, until, sleep, service } = require("./support/shots");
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

async function shoot(desktop, irta, name) {
  await irta.inspect.eval("quick", "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1");
  return windowShot(desktop, irta, "quick", path.join(out, `quick-${name}.png`), { margin: 24, steady: true });
}

// Switches the computer control to "С подтверждением" through the tools menu, runs a screen task
// and shoots its first step's question.
async function shootScreenStep(desktop, irta, cloud, shade, shots) {
  const quick = (script) => irta.inspect.eval("quick", script);
  const tap = (selector, text) => quick(`const b = [...document.querySelectorAll(${JSON.stringify(selector)})]
    .find((e) => e.textContent.includes(${JSON.stringify(text)})); if (!b) return false; b.click(); return true;`);
  await until(() => tap("#miniMore", ""), { what: "the tools button" });
  await until(() => tap("#toolbox button", "Управление компьютером"), { what: "the computer-control entry" });
  await until(() => tap("#toolbox button", "С подтверждением"), { what: "confirm mode" });
  await quick("if (menuOn) closeTools(true); return 1");
  cloud.screenPlan("alice", [{ action: "click", reason: "Открываю меню «Файл», чтобы найти экспорт", risk: "normal", x: 0.3, y: 0.4 }]);
  await quick("setScreen14(true); run14('Сохрани открытый документ в PDF'); return 1");
  for (;;) {
    const title = await until(() => quick("return byId('prompt14').open && byId('promptTitle14').textContent"), { what: "a step question", timeout: 60000 });
    if (title.startsWith("Шаг")) break;
    await quick("byId('prompt14').querySelector('.confirm').click(); return 1");
    await until(async () => !(await quick("return byId('prompt14').open")), { what: "closed" });
  }
  shots.push(await shoot(desktop, irta, `step-${shade}`));
  await quick("cancel14(); return 1");
  await until(() => quick("return !busy"), { what: "the task ended" });
}

// The computer-control menu with its described modes, a text file in the field, a paste cut at
// the field's limit with its way on, and the star's × with its note and the bar's way back to it.
async function shootPanelLines(desktop, irta, shade, shots) {
  const quick = (script) => irta.inspect.eval("quick", script);
  await quick("if (menuOn) closeTools(true); byId('ask').value = ''; fitField(); return 1");
  await quick("byId('miniMore').click(); return 1");
  await until(() => quick("const b = [...document.querySelectorAll('#toolbox > button')].find((e) => e.textContent.includes('Управление компьютером')); if (!b) return false; b.click(); return true"),
    { what: "the computer-control page" });
  await until(() => quick("return !!document.querySelector('#toolbox button.described')"), { what: "its modes" });
  shots.push(await shoot(desktop, irta, `control-${shade}`));
  await quick("closeTools(true); return 1");

  await quick("byId('ask').value = 'Что в файле?\\n📎 заметки.txt\\nКупить молоко, позвонить маме'; fitField(); grow(); return 1");
  shots.push(await shoot(desktop, irta, `file-${shade}`));

  const owner = desktop.spawn("xclip", ["-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i"], {}, { stdio: ["pipe", "ignore", "ignore"] });
  owner.stdin.end("Длинный документ. ".repeat(12000));
  await sleep(500);
  await quick("byId('ask').value = ''; byId('ask').focus(); return 1");
  await desktop.xdotool("key", "ctrl+v");
  await until(() => quick("const n = byId('notice'); return !!n && !n.hidden && n.textContent.startsWith('В поле поместились')"), { what: "the cut told" });
  await quick("byId('ask').scrollTop = 0; return 1");
  shots.push(await shoot(desktop, irta, `cut-${shade}`));
  process.kill(owner.pid, "SIGTERM");
  await quick("byId('ask').value = ''; fitField(); mood('close'); return 1");
  await until(async () => !(await irta.inspect.window("quick")).visible, { what: "hidden" });

  const m = await irta.inspect.window("mascot");
  await irta.inspect.eval("mascot", "document.getElementById('hide').click(); return 1");
  await until(() => desktop.darkBox([Math.max(0, m.x - 420), m.y + 24, 420, 56]), { what: "the note beside the star", every: 100 });
  const note = path.join(out, `quick-star-note-${shade}.png`);
  const full = path.join(out, `.star-note-full.png`);
  await desktop.screenshot(full);
  await desktop.run("convert", [full, "-crop", `${m.width + 440}x${m.height + 24}+${m.x - 420}+${m.y - 12}`, "+repage", note]);
  fs.rmSync(full);
  shots.push(note);
  await until(async () => !(await irta.inspect.window("mascot")).visible, { what: "the star hidden" });
  await desktop.xdotool("key", "alt+shift+space");
  await until(async () => (await irta.inspect.window("quick")).visible, { what: "panel open" });
  await until(() => quick("return byId('showStar').getClientRects().length > 0"), { what: "the way back to the star" });
  shots.push(await shoot(desktop, irta, `star-hidden-${shade}`));
  await quick("byId('showStar').click(); return 1");
  await until(async () => (await irta.inspect.window("mascot")).visible, { what: "the star back" });
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const size = { width: 1280, height: 800 };
  const shots = [];
  const cloud = await service.start();
  try {
    for (const [shade, env] of Object.entries(schemes)) {
      const desktop = await startDesktop(size);
      let irta;
      try {
        desktop.spawn("/usr/bin/python3", ["-c", backdropScript, backdrops[shade], String(size.width), String(size.height)]);
        irta = await startIrta(desktop, { env: { ...cloud.env, ...env } });
        const { inspect } = irta;
        await sleep(1200);  // past the mascot's start-up reload check
        await until(() => inspect.eval("quick", "return document.readyState === 'complete' && typeof api === 'function'"), { what: "panel page" });
        // Before signing in: the question's dead end names the way in, with its button.
        await desktop.xdotool("key", "alt+shift+space");
        await until(async () => (await inspect.window("quick")).visible, { what: "panel open" });
        await inspect.eval("quick", "byId('ask').value = 'Сколько планет в Солнечной системе?'; byId('send').click(); return 1");
        await until(() => inspect.eval("quick", "return !!document.querySelector('#answer button.way')"), { what: "the way in" });
        shots.push(await shoot(desktop, irta, `signin-${shade}`));
        await inspect.eval("quick", "mood('close'); return 1");

        await signIn(irta, cloud, "alice");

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
        await inspect.eval("quick", "byId('choices').close(); return 1");

        // Hidden and opened again: the bar, with the way back to the conversation.
        await inspect.eval("quick", "mood('close'); return 1");
        await until(async () => !(await inspect.window("quick")).visible, { what: "hidden" });
        await desktop.xdotool("key", "alt+shift+space");
        await until(async () => (await inspect.window("quick")).visible && (await inspect.window("quick")).height === 68, { what: "reopened as the bar" });
        shots.push(await shoot(desktop, irta, `reopened-${shade}`));

        // A slow answer, stopped: the question stays in the field.
        cloud.knob("chat", { delay: 60000 });
        await inspect.eval("quick", "byId('ask').value = 'Составь план переезда на три месяца'; byId('send').click(); return 1");
        await until(() => inspect.eval("quick", "return !!byId('stopWait')"), { what: "waiting" });
        shots.push(await shoot(desktop, irta, `waiting-${shade}`));
        await inspect.eval("quick", "byId('stopWait').click(); return 1");
        await until(() => inspect.eval("quick", "return !busy"), { what: "stopped" });
        shots.push(await shoot(desktop, irta, `stopped-${shade}`));
        await inspect.eval("quick", "byId('ask').value = ''; byId('fold').click(); return 1");
        await until(async () => (await inspect.window("quick")).height === 68, { what: "folded" });

        await inspect.eval("quick", "byId('screen').click(); return 1");
        await until(async () => (await inspect.window("quick")).height === 410, { what: "room for the dialog" });
        shots.push(await shoot(desktop, irta, `approval-${shade}`));
        await inspect.eval("quick", "cancel14(); return 1");

        // A screen task at its first step: the marked screenshot asks before the click.
        await shootScreenStep(desktop, irta, cloud, shade, shots);
        await shootPanelLines(desktop, irta, shade, shots);
      } finally {
        if (irta) await irta.stop();
        await desktop.stop();
      }
    }
    const sheet = path.join(out, "quick.png");
    const rows = [];
    for (const shade of Object.keys(schemes)) {
      const f = path.join(out, `.quick-${shade}.png`);
      await require("node:util").promisify(require("node:child_process").execFile)("convert",
        [...shots.filter((s) => s.endsWith(`-${shade}.png`)), "-gravity", "north", "-background", backdrops[shade], "+append", f]);
      rows.push(f);
    }
    await require("node:util").promisify(require("node:child_process").execFile)("convert", [...rows, "-append", sheet]);
    for (const f of rows) fs.rmSync(f);
    console.log([...shots, sheet].join("\n"));
  } finally {
    await cloud.stop();
  }
}

run(main);
