// Soak: the companion through accelerated days of use in the real host under Xvfb: a mood and the
// quick panel opened and closed every cycle, a drag of the mascot and the studio opened and closed
// every tenth, and relays from the quick panel through the signed-in chat window to the service
// double (RELAYS over the whole soak, 10,000 by default). Samples the written memory of the whole
// tree (and per process, PSS and clean private beside it) every minute, and reports the growth after
// the first hour's equivalent as the slope of the samples from there to the last, so one outside
// event cannot decide it; and per page the counts that grow when a page keeps something per use
// (elements, canvases, frames, resource-timing entries). Prints figures; asserts nothing.
// SOAK_MINUTES sets the length (an hour of soak is the real measure; shorter runs show the slope
// over less). SOAK_DO picks the activities (a comma list of moods, panel, drags, studio, relays; all
// by default) and SOAK_STUDIO_EVERY how many uses apart the drag and the studio come.
const path = require("node:path");
const { startDesktop, startIrta, until, sleep } = require("../tests/support/desktop");
const service = require("../tests/service/double");
const { memory, memoryText, fit, privateByKind, figure } = require("./support/measure");

const minutes = Number(process.env.SOAK_MINUTES || 12);
const cycle = 2000;            // ms between uses
const perHour = 60;            // cycles that stand for an hour of a user's day
const chosen = new Set((process.env.SOAK_DO || "moods,panel,drags,studio,relays").split(",").map((a) => a.trim()));
const does = (a) => chosen.has(a);
const every = Math.max(1, Number(process.env.SOAK_STUDIO_EVERY || 10));
const relays = does("relays") ? Number(process.env.RELAYS || 10000) : 0;
const ACTIONS = ["state", "models", "memory"];
const MOODS = ["happy", "thinking", "talk", "done", "curious", "love", "surprised", "proud", "confused", "idle"];

(async () => {
  const cloud = await service.start();
  const desktop = await startDesktop();
  let irta;
  try {
    irta = await startIrta(desktop, { env: cloud.env });
    await irta.loaded("mascot");
    await irta.loaded("quick");
    await irta.loaded("main");
    await irta.inspect.navigate("main", cloud.origin + cloud.signIn("soak"));
    await until(() => irta.inspect.eval("main", `return location.href === ${JSON.stringify(cloud.origin + "/app.html")} && document.readyState === "complete" && !!window.irtaBridge`),
      { what: "signed-in chat page", timeout: 20000 });
    await until(() => irta.inspect.eval("mascot", "return !!window.irtaMotion"), { what: "engine" });
    const mascot = (s) => irta.inspect.eval("mascot", s);
    const visible = async (label, want) => until(async () => {
      const w = await irta.inspect.window(label);
      return want ? !!(w && w.visible) : !(w && w.visible);
    }, { what: `${label} ${want ? "shown" : "gone"}`, timeout: 20000 });

    // What a page keeps per use shows first as counts; the web processes' private memory by kind says
    // whether the rest is the heap, buffers handed to the compositor, or files.
    const PROBE = `const all = document.getElementsByTagName("*");
      return [all.length, document.getElementsByTagName("canvas").length, document.getElementsByTagName("iframe").length,
        performance.getEntries().length].join("/")`;
    const probe = async (m) => {
      const pages = [];
      for (const label of ["mascot", "quick", "main", "appearance"]) {
        const w = await irta.inspect.window(label);
        if (!w) continue;
        pages.push(`${label} ${await irta.inspect.eval(label, PROBE).catch(() => "?")}`);
      }
      const kinds = m.by.filter((r) => r.name === "web").map(({ pid: p }) => {
        const k = privateByKind(p);
        return k ? `web ${p} anon ${k.anon.toFixed(0)} heap ${k.heap.toFixed(0)} shm ${k.shm.toFixed(0)} file ${k.file.toFixed(0)}` : "";
      });
      return `    pages (elements/canvases/frames/timing entries): ${pages.join(", ")}\n    private MiB: ${kinds.join("; ")}`;
    };
    const began = Date.now();
    const sample = () => ({ t: (Date.now() - began) / 60000, m: memory(irta.proc.pid) });
    const samples = [];
    const start = sample();
    samples.push(start);
    console.log(`soak, ${minutes} min, a use every ${cycle / 1000} s, ${perHour} uses standing for an hour:`);
    console.log(`  activities: ${[...chosen].join(", ")}; drag and studio every ${every} uses`);
    console.log(`  start: ${memoryText(start.m)}`);
    console.log(await probe(start.m));
    const end = Date.now() + minutes * 60000;
    // The relays of a use go out together, as the panel's own parallel requests do, spread over
    // the uses still to come.
    let sent = 0, failed = 0;
    const relay = async () => {
      const k = Math.ceil((relays - sent) / Math.max(1, (end - Date.now()) / cycle));
      if (k <= 0) return;
      const actions = Array.from({ length: k }, (_, i) => ACTIONS[(sent + i) % ACTIONS.length]);
      sent += k;
      failed += await irta.inspect.eval("quick", `
        const answers = await Promise.allSettled(${JSON.stringify(actions)}.map((a) => api(a, a === "memory" ? { action: "list" } : {})));
        return answers.filter((r) => r.status !== "fulfilled").length`);
    };
    let n = 0, hour = null, last = start, nextReport = Date.now() + 60000;
    while (Date.now() < end) {
      const t = Date.now();
      if (does("moods")) await mascot(`window.mood?.(${JSON.stringify(MOODS[n % MOODS.length])}); return 1`);
      if (does("panel")) {
        await mascot(`await irtaBridge.invoke("pet_action", { action: "open" }); return 1`);
        await visible("quick", true);
        await irta.inspect.eval("quick", `await irtaBridge.invoke("widget_action", { action: "close" }); return 1`);
        await visible("quick", false);
      }
      await relay();
      if (n % every === Math.floor(every / 2)) {
        if (does("drags")) {
          const w = await irta.inspect.window("mascot");
          await desktop.xdotool("mousemove", String(w.x + 52), String(w.y + 52));
          await desktop.xdotool("mousedown", "1");  // a press clears the page's `dragged`
          // Every other drag goes back, so the star stays on the screen however long the soak runs.
          const way = Math.floor(n / every) % 2 ? 1 : -1;
          for (let i = 1; i <= 6; i++) await desktop.xdotool("mousemove", String(w.x + 52 + way * 15 * i), String(w.y + 52 + way * 8 * i));
          await desktop.xdotool("mouseup", "1");
          // A drag puts the studio away: open it only once the page has asked for the drag.
          await until(() => mascot("return dragged"), { what: "drag", timeout: 10000 });
        }
        if (does("studio")) {
          await mascot(`await irtaBridge.invoke("pet_action", { action: "look" }); return 1`);
          await visible("appearance", true);
          await irta.loaded("appearance");
          await irta.inspect.eval("appearance", `irtaBridge.invoke("panel_action", { action: "close" }); return 1`).catch(() => {});  // the window may go before it answers
          await visible("appearance", false);
        }
      }
      n++;
      if (n === perHour) {
        hour = sample();
        samples.push(hour);
        console.log(`  after the first hour's equivalent (${n} uses, ${hour.t.toFixed(1)} min): ${memoryText(hour.m)}`);
        console.log(await probe(hour.m));
      }
      if (Date.now() >= nextReport) {
        last = sample();
        samples.push(last);
        console.log(`  ${last.t.toFixed(1)} min, ${n} uses, ${sent} relays: ${memoryText(last.m)}`);
        console.log(await probe(last.m));
        nextReport += 60000;
      }
      await sleep(Math.max(0, cycle - (Date.now() - t)));
    }
    await sleep(5000);
    last = sample();
    samples.push(last);
    console.log(`  end, ${last.t.toFixed(1)} min, ${n} uses, ${sent} relays (${failed} failed): ${memoryText(last.m)}`);
    console.log(await probe(last.m));
    const after = hour ? samples.filter((s) => s.t >= hour.t) : [];
    if (after.length >= 3) {
      // Growth from the first hour's equivalent to the last sample along the line through every
      // sample in between, relative to that line's value at the hour.
      const growth = (pick) => {
        const line = fit(after.map((s) => [s.t, pick(s.m)]));
        return 100 * line.slope * (last.t - hour.t) / line.at(hour.t);
      };
      const g = { written: growth((m) => m.written), pss: growth((m) => m.pss), clean: growth((m) => m.clean) };
      const span = `${(last.t - hour.t).toFixed(1)} min, ${after.length} samples, ${n - perHour} more uses`;
      console.log(`  growth after the first hour's equivalent, by the slope of the samples (${span}): written ${g.written.toFixed(1)} %; ` +
        `beside it: PSS ${g.pss.toFixed(1)} %, clean private ${g.clean.toFixed(1)} %`);
      for (const r of last.m.by) {
        const line = fit(after.map((s) => [s.t, (s.m.by.find((b) => b.pid === r.pid) || { written: 0 }).written]));
        console.log(`    ${r.name} ${r.pid}: written ${r.written.toFixed(0)} MiB, slope ${(line.slope * 60).toFixed(1)} MiB per hour of soak`);
      }
      figure(`soak: written-memory growth after the first hour (slope, ${minutes} min run)`, `${g.written.toFixed(1)} %`, "≤ 3 %");
    } else {
      console.log("  too few samples after the first hour's equivalent for a slope: run longer (SOAK_MINUTES)");
    }
    figure("soak: written memory of the whole tree at the end", `${last.m.written.toFixed(0)} MiB`, "");
  } finally {
    if (irta) await irta.stop();
    await desktop.stop();
    await cloud.stop();
  }
})().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
