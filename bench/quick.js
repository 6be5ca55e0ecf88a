// The quick panel in the real host: from the shortcut (a real XTest key event) to the field focused
// and ready for typing, and from Enter to the service double's answer drawn (the double answers at
// once). Medians of QUICK_RUNS (20) presses each. Prints figures; asserts nothing.
// The presses come from one running helper that reports when each press left for the X server, so
// starting a tool is not part of the figures.
const path = require("node:path");
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");
const service = require("../tests/service/double");

const runs = Number(process.env.QUICK_RUNS || 20);
const range = (xs) => `median ${median(xs).toFixed(1)} ms over ${xs.length} (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// Page-side stamps in wall-clock milliseconds, comparable with this process's Date.now().
const STAMPS = `
  const now = () => performance.timeOrigin + performance.now();
  window.__ready = 0;
  window.__focused = 0;
  addEventListener("focus", () => { if (!window.__focused) window.__focused = now(); });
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

    const keys = desktop.spawn("/usr/bin/python3", [path.join(__dirname, "quick_keys.py")], {}, { stdio: ["pipe", "pipe", "inherit"] });
    const lines = [];
    keys.stdout.setEncoding("utf8");
    let partial = "";
    keys.stdout.on("data", (d) => {
      partial += d;
      const parts = partial.split("\n");
      partial = parts.pop();
      lines.push(...parts);
    });
    await until(() => lines[0] === "ready", { what: "key helper" });
    lines.shift();
    // Presses the chord and answers the wall-clock time the press was sent; with a screen row,
    // also when that row showed the panel.
    const press = async (chord, spot) => {
      keys.stdin.write([chord, ...(spot || [])].join(" ") + "\n");
      await until(() => lines.length >= (spot ? 2 : 1), { every: 1, what: "key sent", timeout: 10000 });
      return spot ? [Number(lines.shift()), Number(lines.shift())] : Number(lines.shift());
    };
    const load = () => require("node:os").loadavg().map((l) => l.toFixed(2)).join(" ");
    const loadBefore = load();

    const open = [];
    const focus = [];
    const shown = [];
    let spot;  // the bar's middle row on the screen, known once it was shown
    for (let i = 0; i < runs + 2; i++) {
      await inspect.eval("quick", "window.__ready = 0; window.__focused = 0; return 1");
      const [t0, seen] = spot ? await press("alt+space", spot) : [await press("alt+space"), 0];
      const ready = await until(() => inspect.eval("quick", "return window.__ready"), { every: 5, what: "field ready" });
      const focused = await inspect.eval("quick", "return window.__focused");
      if (!spot) {
        const p = await inspect.window("quick");
        spot = [Math.round(p.x + 12), Math.round(p.y + p.height / 2), Math.round(p.width - 24)];
      }
      if (i >= 2) {  // the first presses warm the caches
        open.push(ready - t0);
        focus.push(focused - t0);
        if (seen) shown.push(seen - t0);
      }
      await press("alt+space");
      await until(async () => !(await inspect.window("quick")).visible, { every: 5, what: "panel closed" });
    }

    await press("alt+space");
    await until(() => inspect.eval("quick", "return window.__ready"), { what: "field ready" });
    const answer = [];
    for (let i = 0; i < runs + 1; i++) {
      await inspect.eval("quick", "window.__drawn = 0; byId('answer').replaceChildren(); byId('ask').value = 'Вопрос номер " + i + "'; return 1");
      const t0 = await press("Return");
      const drawn = await until(() => inspect.eval("quick", "return window.__drawn"), { every: 5, what: "answer drawn", timeout: 15000 });
      if (i >= 1) answer.push(drawn - t0);
      await until(() => inspect.eval("quick", "return !busy"), { every: 5 });
    }
    keys.stdin.end();
    console.log(`load average before ${loadBefore}, after ${load()}`);
    console.log(`shortcut to the page focused: ${range(focus)}`);
    console.log(`shortcut to the bar on the screen (pixels): ${shown.length ? range(shown) : "not seen"}`);
    console.log(`shortcut to field focused and painted: ${range(open)}; goal ≤ 60 ms`);
    console.log(`Enter to answer painted: ${range(answer)}`);
    console.log(`@@\tquick panel: shortcut to field ready, median\t${median(open).toFixed(1)} ms\t≤ 60 ms`);
    console.log(`@@\tquick panel: Enter to the double's answer painted, median\t${median(answer).toFixed(1)} ms\t`);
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
