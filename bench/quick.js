// The quick panel in the real host: from the shortcut (a real XTest key event) to the field focused
// and ready for typing, and from Enter to the service double's answer drawn (the double answers at
// once). Medians of RUNS (20) presses each. Prints figures; asserts nothing.
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");
const service = require("../tests/service/double");

const runs = Number(process.env.QUICK_RUNS || 20);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// Page-side stamps in wall-clock milliseconds, comparable with this process's Date.now().
const STAMPS = `
  const now = () => performance.timeOrigin + performance.now();
  window.__ready = 0;
  const check = () => {
    if (document.hasFocus() && document.activeElement === byId("ask") && !byId("ask").readOnly) {
      // Ready once the frame with the focused field has been painted.
      requestAnimationFrame(() => setTimeout(() => { if (!window.__ready) window.__ready = now(); }, 0));
    }
  };
  addEventListener("focus", check);
  byId("ask").addEventListener("focus", check);
  window.__drawn = 0;
  new MutationObserver(() => {
    if (!window.__drawn && byId("answer").innerText.includes("Ответ модели"))
      requestAnimationFrame(() => setTimeout(() => { window.__drawn = now(); }, 0));
  }).observe(byId("answer"), { childList: true, subtree: true, characterData: true });
  return 1`;

async function main() {
  const cloud = await service.start();
  const desktop = await startDesktop({ windowManager: false });
  let irta;
  try {
    irta = await startIrta(desktop, { env: cloud.env });
    const { inspect } = irta;
    await sleep(1200);  // past the mascot's start-up reload check
    await until(() => inspect.eval("quick", "return document.readyState === 'complete' && typeof api === 'function'"), { what: "panel page" });
    await inspect.navigate("main", cloud.origin + cloud.signIn("alice"));
    await until(async () => (await inspect.window("main")).address === `${cloud.origin}/app.html`, { what: "signed in" });
    await inspect.eval("quick", STAMPS);

    const open = [];
    for (let i = 0; i < runs + 2; i++) {
      await inspect.eval("quick", "window.__ready = 0; return 1");
      const t0 = Date.now();
      await desktop.xdotool("key", "alt+space");
      const ready = await until(() => inspect.eval("quick", "return window.__ready"), { every: 5, what: "field ready" });
      if (i >= 2) open.push(ready - t0);  // the first presses warm the caches
      await desktop.xdotool("key", "alt+space");
      await until(async () => !(await inspect.window("quick")).visible, { every: 5, what: "panel closed" });
    }

    await desktop.xdotool("key", "alt+space");
    await until(() => inspect.eval("quick", "return window.__ready"), { what: "field ready" });
    const answer = [];
    for (let i = 0; i < runs + 1; i++) {
      await inspect.eval("quick", "window.__drawn = 0; byId('answer').replaceChildren(); byId('ask').value = 'Вопрос номер " + i + "'; return 1");
      const t0 = Date.now();
      await desktop.xdotool("key", "Return");
      const drawn = await until(() => inspect.eval("quick", "return window.__drawn"), { every: 5, what: "answer drawn", timeout: 15000 });
      if (i >= 1) answer.push(drawn - t0);
      await until(() => inspect.eval("quick", "return !busy"), { every: 5 });
    }
    console.log(`shortcut to field ready: median ${median(open).toFixed(1)} ms over ${open.length} presses (min ${Math.min(...open).toFixed(1)}, max ${Math.max(...open).toFixed(1)}); goal ≤ 60 ms`);
    console.log(`Enter to answer drawn: median ${median(answer).toFixed(1)} ms over ${answer.length} questions (min ${Math.min(...answer).toFixed(1)}, max ${Math.max(...answer).toFixed(1)})`);
  } finally {
    await irta?.stop();
    await desktop.stop();
    await cloud.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
