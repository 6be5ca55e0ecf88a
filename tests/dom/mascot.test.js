// The mascot page in Chromium with a fake bridge and a controlled clock.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite, bridgeScript } = require("../support/browser");

const suite = browserSuite();

// A Web Audio stand-in that records the notes the page schedules.
const fakeAudio = `(() => {
  const record = window.__audio = { notes: [], resumed: 0, suspended: 0 };
  const param = () => ({ setValueAtTime() {}, exponentialRampToValueAtTime() {}, linearRampToValueAtTime() {} });
  window.AudioContext = class {
    constructor() { if (window.__audioFails) throw new Error("no audio"); this.state = "running"; this.currentTime = 0; this.destination = {}; }
    createOscillator() {
      const o = { type: "sine", frequency: param(), connect: (n) => n, disconnect() {}, start() {}, stop() {} };
      record.notes.push(o);
      return o;
    }
    createGain() { return { gain: param(), connect: (n) => n, disconnect() {} }; }
    resume() { record.resumed++; this.state = "running"; return Promise.resolve(); }
    suspend() { record.suspended++; this.state = "suspended"; return Promise.resolve(); }
  };
})();`;

// Opens the mascot page: storage seeded before the page's scripts run, the clock installed.
// `without` names page scripts left out (answered 404).
async function mascot({ answers = {}, storage = { tip10: "1" }, clock = true, context, without = [] } = {}) {
  const ctx = context || await suite.browser.newContext({ viewport: { width: 104, height: 104 } });
  if (!context) {
    await ctx.addInitScript(bridgeScript(answers));
    await ctx.addInitScript(fakeAudio);
    await ctx.addInitScript(`(() => { for (const [k, v] of Object.entries(${JSON.stringify(storage)})) localStorage.setItem(k, v); })()`);
  }
  for (const file of without) await ctx.route(`**/${file}`, (r) => r.fulfill({ status: 404, body: "" }));
  const page = await ctx.newPage();
  if (clock) {
    // Paused: the page's time moves only through runFor, however slow the machine is.
    await page.clock.install({ time: new Date("2025-03-01T12:00:00") });
    await page.clock.pauseAt(new Date("2025-03-01T12:00:01"));
  }
  await page.goto(suite.server.origin + "/index.html");
  return { context: ctx, page };
}

const state = (page) => page.evaluate(() => document.body.dataset.state);
const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n), name);
const actions = async (page) => (await calls(page, "pet_action")).map((c) => c.args.action);
const bubble = (page) => page.evaluate(() => {
  const n = document.getElementById("notice");
  return n.hidden ? null : n.textContent;
});

// Polls from outside the page, whose own timers belong to the test clock.
async function until(page, fn, arg, what = "condition") {
  for (let i = 0; i < 200; i++) {
    const v = await page.evaluate(fn, arg);
    if (v) return v;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error("timed out waiting for " + what);
}

test("press, drag and click on the button", async () => {
  const centre = { x: 52, y: 52 };
  const cases = [
    {
      why: "a 3 px press opens and shows happy",
      run: async (page) => {
        await page.mouse.move(centre.x, centre.y);
        await page.mouse.down();
        await page.mouse.move(centre.x + 3, centre.y);
        await page.mouse.up();
      },
      want: ["open"], mood: "happy",
    },
    {
      why: "a 4 px move starts exactly one drag and the click opens nothing",
      run: async (page) => {
        await page.mouse.move(centre.x, centre.y);
        await page.mouse.down();
        await page.mouse.move(centre.x + 4, centre.y);
        await page.mouse.move(centre.x + 20, centre.y + 9);
        await page.mouse.up();
      },
      want: ["drag"], notMood: "happy",
    },
    {
      why: "keyboard activation opens even right after a drag",
      run: async (page) => {
        await page.mouse.move(centre.x, centre.y);
        await page.mouse.down();
        await page.mouse.move(centre.x, centre.y + 6);
        await page.mouse.up();
        await page.focus("#pet");
        await page.keyboard.press("Enter");
      },
      want: ["drag", "open"], mood: "happy",
    },
    {
      why: "the secondary click opens the studio, not the panel",
      run: (page) => page.mouse.click(centre.x, centre.y, { button: "right" }),
      want: ["look"],
    },
    {
      why: "the hide button says how the star comes back, then hides",
      run: async (page) => {
        await page.mouse.move(90, 14);
        await page.click("#hide");
        await page.click("#hide");
        await page.clock.runFor(2600);
      },
      want: ["tip", "hide"],
    },
    {
      why: "a double click shows excited",
      run: (page) => page.mouse.dblclick(centre.x, centre.y),
      want: ["open", "open"], mood: "excited",
    },
  ];
  for (const c of cases) {
    const { context, page } = await mascot({ answers: { pet_action: { error: "Неизвестная команда" } } });
    await c.run(page);
    assert.deepEqual(await actions(page), c.want, c.why);
    if (c.mood) assert.equal(await state(page), c.mood, c.why);
    if (c.notMood) assert.notEqual(await state(page), c.notMood, c.why);
    await context.close();
  }
});

test("pointer entry wakes or peeks, and shows the studio hint once", async () => {
  const { context, page } = await mascot({ storage: {} });
  assert.match(await page.getAttribute("#pet", "title"), /^Быстрый вопрос · Перетащи, чтобы переместить · Студия · правая кнопка мыши$/);
  await page.mouse.move(52, 52);
  assert.equal(await state(page), "curious");
  assert.equal(await bubble(page), "Студия · правая кнопка мыши");
  assert.equal(await page.evaluate(() => localStorage.getItem("tip10")), "1");
  await page.mouse.move(1, 1);
  await page.clock.runFor(2000);
  await page.evaluate(() => mood("sleep"));
  await page.mouse.move(52, 52, { steps: 12 });  // slowly: a jump this long would scare
  assert.equal(await state(page), "wake");
  assert.equal(await bubble(page), null, "the hint is shown only on the first entry ever");
  await context.close();
});

test("the studio hint goes beside the star when the host can show it there, else into the bubble", async () => {
  const hint = "Студия · правая кнопка мыши";
  const tips = async (page) => (await calls(page, "pet_action")).filter((c) => c.args.action === "tip").map((c) => c.args.text);
  const cases = [
    { why: "the host shows it", answer: true, bubble: null, shown: [hint], after: [hint, ""] },
    { why: "the host cannot", answer: null, bubble: hint, shown: [hint], after: [hint] },
    { why: "the host refuses", answer: { error: "Недоступно" }, bubble: hint, shown: [hint], after: [hint] },
  ];
  for (const c of cases) {
    const { context, page } = await mascot({ storage: {}, answers: { pet_action: c.answer } });
    await page.mouse.move(52, 52);
    await until(page, () => localStorage.getItem("tip10"), null, "hint shown");
    assert.deepEqual(await tips(page), c.shown, c.why);
    assert.equal(await bubble(page), c.bubble, c.why);
    await page.clock.runFor(1700);
    assert.deepEqual(await tips(page), c.after, `${c.why}: taken down with the bubble's time`);
    assert.equal(await bubble(page), null, c.why);
    await context.close();
  }
  // Pausing takes the hint down at once.
  const { context, page } = await mascot({ storage: {}, answers: { pet_action: true } });
  await page.mouse.move(52, 52);
  await until(page, async () => window.__calls.length > 0, null, "hint asked for");
  await page.evaluate(() => pausePet(true));
  assert.deepEqual(await tips(page), [hint, ""]);
  await context.close();
});

// WebKit's entry events carry no movement (Chromium's do), so entries are played as WebKit
// sends them: the speed shows in the position seen before, or in the first move after.
test("a fast pointer entry scares the mascot, a slow one does not", async () => {
  const cases = [
    { why: "from outside the window, 80 px in the first move", before: null, enter: [60, 50], move: [140, 50], mood: "scared" },
    { why: "from outside the window, 3 px in the first move", before: null, enter: [60, 50], move: [63, 50], mood: "curious" },
    { why: "across the window's margin, 70 px", before: [0, 0], enter: [60, 40], move: null, mood: "scared" },
    { why: "across the window's margin, 5 px", before: [55, 40], enter: [60, 40], move: null, mood: "curious" },
  ];
  for (const c of cases) {
    const { context, page } = await mascot();
    await page.evaluate(({ before, enter, move }) => {
      const pet = document.getElementById("pet");
      const at = ([x, y], extra = {}) => ({ screenX: x, screenY: y, bubbles: true, ...extra });
      if (before) document.documentElement.dispatchEvent(new PointerEvent("pointermove", at(before)));
      pet.dispatchEvent(new PointerEvent("pointerenter", { ...at(enter), bubbles: false }));
      if (move) pet.dispatchEvent(new PointerEvent("pointermove", at(move, { movementX: move[0] - enter[0] })));
    }, c);
    assert.equal(await state(page), c.mood, c.why);
    await context.close();
  }
});

test("idle leads to bored and sleep by the sleep setting; never keeps idle", async () => {
  const cases = [
    { sleep: 0, checks: [[85900, "idle"], [200, "bored"], [3000, "bored"], [200, "sleep"], [600000, "sleep"]] },
    { sleep: 1, checks: [[25900, "idle"], [200, "bored"], [3200, "sleep"]] },
    { sleep: 3, checks: [[400000, "idle"], [600000, "idle"]] },
  ];
  for (const c of cases) {
    const look = [0x318dff, 100, 100, 0, 0, 0, c.sleep, 6, 0];
    const { context, page } = await mascot({ storage: { tip10: "1", look7: JSON.stringify(look) } });
    await page.clock.runFor(5000);
    await page.evaluate(() => mood("idle"));
    for (const [ms, want] of c.checks) {
      await page.clock.runFor(ms);
      assert.equal(await state(page), want, `setting ${c.sleep}, ${ms} ms later`);
    }
    await context.close();
  }
});

test("moods return to idle after their duration", async () => {
  const { context, page } = await mascot();
  for (const [name, ms] of [["happy", 2100], ["proud", 1200], ["thinking", 75000], ["shy", 2400], ["bored", 3200], ["constructor", 2400]]) {
    await page.evaluate((n) => mood(n), name);
    await page.clock.runFor(ms - 50);
    assert.equal(await state(page), name);
    await page.clock.runFor(100);
    assert.equal(await state(page), "idle", name);
  }
  await context.close();
});

test("sounds: one per 800 ms, silenced by the settings, and failures ignored", async () => {
  const { context, page } = await mascot();
  const notes = () => page.evaluate(() => window.__audio.notes.map((o) => o.type));
  await page.evaluate(() => mood("happy"));
  assert.deepEqual(await notes(), ["sine", "sine"]);
  await page.clock.runFor(500);
  await page.evaluate(() => mood("wake"));
  assert.equal(await state(page), "wake", "the mood changes though its sound is skipped");
  assert.equal((await notes()).length, 2);
  await page.clock.runFor(300);
  await page.evaluate(() => mood("proud"));
  assert.equal((await notes()).length, 5);
  await page.clock.runFor(1500);
  assert.equal(await page.evaluate(() => window.__audio.suspended), 1, "the context rests 1.5 s after the last sound");
  await page.evaluate(() => mood("love"));
  assert.deepEqual((await notes()).slice(5), Array(5).fill("triangle"), "the purr");
  assert.equal(await page.evaluate(() => window.__audio.resumed), 1);

  const silenced = [
    ["sounds11 is no", () => localStorage.setItem("sounds11", "no")],
    ["quiet mode", () => { window.irtaQuiet = true; }],
    ["no audio at all", () => { window.__audioFails = true; }],
  ];
  for (const [why, setup] of silenced) {
    const fresh = await mascot();
    await fresh.page.evaluate(setup);
    await fresh.page.evaluate(() => mood("done"));
    assert.equal(await fresh.page.evaluate(() => window.__audio.notes.length), 0, why);
    assert.equal(await state(fresh.page), "done", why);
    await fresh.context.close();
  }
  await context.close();
});

test("the speech bubble: shown 1700 ms, silenced by quiet mode and pausing", async () => {
  const { context, page } = await mascot();
  await page.evaluate(() => mood("done"));
  assert.equal(await bubble(page), "Готово!");
  await page.clock.runFor(1000);
  await page.evaluate(() => mood("listen"));
  assert.equal(await bubble(page), "Слушаю…");
  await page.clock.runFor(1600);
  assert.equal(await bubble(page), "Слушаю…", "a new text restarts the 1700 ms");
  await page.clock.runFor(200);
  assert.equal(await bubble(page), null);

  await page.evaluate(() => { window.irtaQuiet = true; window.quietChange(); mood("done"); });
  assert.equal(await bubble(page), null);
  assert.equal(await state(page), "done", "quiet mode keeps the mood");

  await page.evaluate(() => { window.irtaQuiet = false; mood("listen"); pausePet(true); mood("happy"); });
  assert.equal(await bubble(page), null, "pausing hides the bubble");
  assert.equal(await state(page), "listen", "no mood while paused");
  assert.equal(await page.evaluate(() => document.body.classList.contains("paused")), true);
  await page.evaluate(() => { pausePet(false); });
  assert.equal(await state(page), "idle");
  assert.equal(await page.evaluate(() => document.body.classList.contains("paused")), false);
  await context.close();
});

test("file drops: a short text or a small photo goes to the panel", async () => {
  const cases = [
    { why: "12000 characters in 30 KB", file: { name: "notes.txt", type: "text/plain", text: "€я".repeat(6000) }, say: "Проверь файл и вход" },
    { why: "a 2 MB JPEG", file: { name: "photo.jpg", type: "image/jpeg", bytes: 2000000 }, say: "Текст или фото до 1 МБ" },
    { why: "a PDF", file: { name: "paper.pdf", type: "application/pdf", bytes: 100 }, say: "Текст или фото до 1 МБ" },
    { why: "a text file over 40000 bytes", file: { name: "big.MD", type: "text/markdown", text: "a".repeat(40001) }, say: "Текст или фото до 1 МБ" },
    { why: "a short Markdown text", file: { name: "Plan.MD", type: "", text: "# План\nкупить хлеб" }, sent: "# План\nкупить хлеб", mood: "proud" },
    { why: "a small PNG", file: { name: "shot.png", type: "image/png", bytes: 3 }, sent: "data:image/png;base64,AAAA", mood: "proud" },
    { why: "the panel refuses", file: { name: "a.txt", type: "text/plain", text: "привет" }, answers: { drop_preview: { error: "window" } }, say: "Проверь файл и вход" },
  ];
  for (const c of cases) {
    const { context, page } = await mascot({ answers: c.answers || {} });
    await page.evaluate((f) => {
      const parts = f.text !== undefined ? [f.text] : [new Uint8Array(f.bytes)];
      const file = new File(parts, f.name, { type: f.type });
      const data = new DataTransfer();
      data.items.add(file);
      const pet = document.getElementById("pet");
      pet.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
      window.__over = document.body.classList.contains("over");
      pet.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }, c.file);
    assert.equal(await page.evaluate(() => window.__over), true, "dragging a file over highlights the button");
    if (c.say) {
      assert.equal(await until(page, () => !document.getElementById("notice").hidden && document.getElementById("notice").textContent, null, c.why), c.say, c.why);
      assert.equal(await state(page), "surprised", c.why);
    } else {
      await until(page, () => document.body.dataset.state === "proud", null, c.why);
    }
    const sent = await calls(page, "drop_preview");
    if (c.sent) assert.deepEqual(sent.map((s) => s.args), [{ data: c.sent }], c.why);
    if (c.say && !c.answers) assert.equal(sent.length, 0, c.why);
    assert.equal(await page.evaluate(() => document.body.classList.contains("over")), false);
    await context.close();
  }
});

test("window shakes make the mascot dizzy and bumps make it bonk, with cool-downs", async () => {
  const { context, page } = await mascot();
  // Samples as the host sends them: x, y, t, scale, edge x, edge y.
  const feed = (samples) => page.evaluate((list) => list.map((s) => { petMoved(...s); return document.body.dataset.state; }), samples);
  const press = () => page.evaluate(() => {
    document.getElementById("pet").dispatchEvent(new PointerEvent("pointerdown", { button: 0, bubbles: true }));
    document.getElementById("pet").dispatchEvent(new PointerEvent("pointerup", { button: 0, bubbles: true }));
  });
  // Back and forth by 60 physical px (30 logical at scale 2) every 40 ms, far from the edges.
  const shake = (t0, n, x0 = 600) => Array.from({ length: n }, (_, i) => [x0 + (i % 2) * 60, 400, t0 + 40 * i, 2, 300, 300]);

  assert.deepEqual(await feed(shake(1000, 6)), Array(6).fill("idle"), "before any press nothing is detected");
  await press();
  const states = await feed(shake(2000, 5));
  assert.deepEqual(states.slice(0, 4), ["idle", "idle", "idle", "idle"], "three directions do nothing");
  assert.equal(states[4], "dizzy", "the fourth makes it dizzy");
  await page.evaluate(() => mood("idle"));
  assert.deepEqual(await feed(shake(2200, 50)).then((s) => s.filter((m) => m !== "idle")), [], "nothing for 2.5 s");
  assert.equal((await feed(shake(4700, 5))).at(-1), "dizzy", "detected again after the cool-down");

  // Directions spread over more than 1.1 s: each fast move is followed by slow drifting.
  await page.evaluate(() => mood("idle"));
  const spread = [];
  let x = 600;
  for (let k = 0; k < 5; k++) {
    const t = 10000 + 500 * k;
    for (let j = 0; j <= 4; j++) spread.push([x, 400 + j, t + 100 * j, 2, 300, 300]);
    x += k % 2 ? -60 : 60;
    spread.push([x, 404, t + 420, 2, 300, 300]);
  }
  assert.deepEqual((await feed(spread)).filter((m) => m !== "idle"), [], "old directions are forgotten");

  // Right-angle turns are not reversals.
  const zigzag = Array.from({ length: 8 }, (_, i) => [600 + 60 * Math.ceil(i / 2), 400 + 60 * Math.floor(i / 2), 14000 + 40 * i, 2, 300, 300]);
  assert.deepEqual((await feed(zigzag)).filter((m) => m !== "idle"), [], "a staircase is no shake");

  // A fast move away from the near edges is no bump.
  assert.deepEqual(await feed([[1000, 400, 16000, 1, 10, 12], [1030, 400, 16020, 1, 14, 15]]), ["idle", "idle"]);

  // A fast move towards a near edge: bonk, then 1.8 s without detection.
  const bump = (t) => [[1000, 400, t, 1, 40, 15], [1030, 400, t + 20, 1, 10, 12]];
  assert.equal((await feed(bump(20000))).at(-1), "bonk");
  await page.evaluate(() => mood("idle"));
  assert.equal((await feed(bump(21000))).at(-1), "idle", "cooling down");
  assert.equal((await feed(bump(22000))).at(-1), "bonk");

  // resetMotion disarms until the next press; a pause ignores samples.
  await page.evaluate(() => { mood("idle"); resetMotion(); });
  assert.deepEqual((await feed(shake(30000, 6))).filter((m) => m !== "idle"), []);

  // The cool-down goes with the rest of the gesture memory: a new press starts afresh.
  await press();
  assert.equal((await feed(bump(40000))).at(-1), "bonk");
  for (const forget of [() => resetMotion(), () => {}]) {
    await page.evaluate(forget);
    await page.evaluate(() => mood("idle"));
    await press();
    assert.equal((await feed(bump(40500))).at(-1), "bonk", "no cool-down left from before the press");
  }
  await context.close();
});

test("the stored look is drawn at load and invalid looks are ignored", async () => {
  const cases = [
    { why: "older look6", storage: { look6: "[3,100,100,0,0,0,0]" }, look: [0xff9644, 100, 100, 0, 0, 0, 0, 6, 0], top: "#ffbe8b", skin: "flat" },
    { why: "invalid look7, no look6", storage: { look7: "[3247615,100,100,0,0,0,0,6,99]" }, look: [0x318dff, 100, 100, 0, 0, 0, 0, 6, 0], top: "#7fb8ff", skin: "flat" },
    { why: "glass with glow", storage: { look7: "[3247615,80,70,0,0,1,0,9,20]" }, look: [0x318dff, 80, 70, 0, 0, 1, 0, 9, 20], skin: "glass", coat: "glass.png", glow: /drop-shadow\(.*\) drop-shadow\(.*0px 0px 4\.6px.*\)|drop-shadow\(0 0 4\.6px #318dffbb\)/, scale: "0.8", opacity: "0.7" },
    { why: "pearl, motion off", storage: { look7: "[16777215,100,100,2,0,4,0,0,0]" }, look: [0xffffff, 100, 100, 2, 0, 4, 0, 0, 0], skin: "pearl", quiet: true, x2: ".9", face: "rgb(34, 37, 57)" },
  ];
  for (const c of cases) {
    const { context, page } = await mascot({ storage: { tip10: "1", ...c.storage }, without: ["studio.js"] });
    const drawn = await page.evaluate(() => ({
      look: lookData,
      top: document.querySelector("#sky stop").getAttribute("stop-color"),
      x2: document.getElementById("sky").getAttribute("x2"),
      skin: document.body.dataset.skin,
      coat: document.getElementById("coat").getAttribute("href"),
      filter: document.querySelector("#pet svg").style.filter,
      scale: document.getElementById("pet").style.scale,
      opacity: document.getElementById("pet").style.opacity,
      quiet: document.body.classList.contains("quiet"),
      width: document.getElementById("outline").getAttribute("stroke-width"),
      face: getComputedStyle(document.querySelector("#eyes")).fill,
      loading: document.getElementById("pet").hasAttribute("data-loading63"),
      state: document.body.dataset.state,
    }));
    assert.deepEqual(drawn.look, c.look, c.why);
    assert.equal(drawn.skin, c.skin, c.why);
    assert.equal(drawn.width, String(c.look[7]), c.why);
    assert.equal(drawn.loading, false, "without the renderer the page reveals the star itself");
    assert.equal(drawn.state, "idle");
    if (c.top) assert.equal(drawn.top, c.top, c.why);
    assert.equal(drawn.coat, c.coat || null, c.why);
    assert.equal((drawn.filter.match(/drop-shadow/g) || []).length, c.glow ? 2 : 1, c.why);
    if (c.glow) assert.match(drawn.filter, c.glow, c.why);
    if (c.scale) assert.equal(drawn.scale, c.scale, c.why);
    if (c.opacity) assert.equal(drawn.opacity, c.opacity, c.why);
    assert.equal(drawn.quiet, !!c.quiet, c.why);
    if (c.x2) assert.equal(drawn.x2, c.x2, c.why);
    if (c.face) assert.equal(drawn.face, c.face, c.why);

    // Invalid looks and outfit lists change nothing.
    for (const bad of [[1, 2, 3], [0x318dff, 100, 100, 0, 0, 9, 0, 6, 0], "[]", null]) await page.evaluate((v) => applyLook(v), bad);
    await page.evaluate(() => applyOutfit([0xff0000, 100, 100, 0, 0, 0, 0, 6, 0, 4, 0, 100]));
    assert.deepEqual(await page.evaluate(() => lookData), c.look, c.why);
    await context.close();
  }
});

test("another page's changes restyle this one through storage, without a reload", async () => {
  const context = await suite.browser.newContext({ viewport: { width: 104, height: 104 } });
  await context.addInitScript(bridgeScript({}));
  const a = (await mascot({ context, clock: false })).page;
  const b = (await mascot({ context, clock: false })).page;
  await b.evaluate(() => { window.__same = true; });
  assert.equal(await b.evaluate(() => document.documentElement.classList.contains("mono")), false);

  // The style controls as the studio carries them, chosen on page a.
  await a.evaluate(() => {
    document.body.insertAdjacentHTML("beforeend",
      '<div id="scheme"><button data-mode="auto">Авто</button><button data-mode="color">Цветное</button><button data-mode="mono">Монохром</button></div>' +
      '<button id="silverPet" role="switch">Монохромный маскот</button><button id="clear8" role="switch">Прозрачные панели</button>');
    window.applyTheme();
  });
  for (const control of ["#scheme [data-mode=mono]", "#silverPet", "#clear8"]) await a.evaluate((sel) => document.querySelector(sel).click(), control);
  assert.deepEqual(await a.evaluate(() => [...document.querySelectorAll("#scheme button")].map((x) => x.getAttribute("aria-pressed"))), ["false", "false", "true"]);
  assert.equal(await a.getAttribute("#silverPet", "aria-checked"), "true");
  assert.equal(await a.getAttribute("#clear8", "aria-checked"), "false");

  const root = () => b.evaluate(() => ({ classes: [...document.documentElement.classList].sort(), same: window.__same === true, filter: getComputedStyle(document.getElementById("pet")).filter }));
  await until(b, () => document.documentElement.classList.contains("mono"), null, "mono on the other page");
  assert.deepEqual(await root(), { classes: ["mono", "opaque", "silverPet"], same: true, filter: "grayscale(1)" });

  // A look stored by another page is drawn at once.
  await a.evaluate(() => localStorage.setItem("look7", "[9699071,100,100,0,0,3,0,6,0]"));
  await until(b, () => lookData[0] === 9699071 && document.body.dataset.skin === "silk", null, "look on the other page");
  await context.close();
});

test("the interface style follows the stored mode and the system", async () => {
  const cases = [
    { storage: {}, media: { colorScheme: "light" }, want: [] },
    { storage: {}, media: { colorScheme: "dark" }, want: ["mono"] },
    { storage: { interface8: "color" }, media: { colorScheme: "dark" }, want: [] },
    { storage: { interface8: "mono" }, media: { colorScheme: "light" }, want: ["mono"] },
    { storage: { interface8: "bogus" }, media: { colorScheme: "light" }, want: [] },
    { storage: { macStyle15: "color" }, glass: true, media: { colorScheme: "light" }, want: ["mac"] },
    { storage: { interface8: "color" }, glass: true, media: { colorScheme: "light" }, want: ["mac", "mono"] },
    { storage: { clear8: "off" }, media: { colorScheme: "light" }, want: ["opaque"] },
    { storage: {}, media: { colorScheme: "light", contrast: "more" }, want: ["opaque"] },
    { storage: { silverPet: "yes" }, windows: true, media: { colorScheme: "light" }, want: ["windows"] },
  ];
  for (const c of cases) {
    const context = await suite.browser.newContext({ viewport: { width: 104, height: 104 }, colorScheme: c.media.colorScheme, contrast: c.media.contrast });
    await context.addInitScript(bridgeScript({}));
    const flags = `${c.glass ? "window.glassMac = true;" : ""}${c.windows ? "window.irtaWindows = true;" : ""}`;
    await context.addInitScript(`(() => { ${flags} for (const [k, v] of Object.entries(${JSON.stringify(c.storage)})) localStorage.setItem(k, v); })()`);
    const page = await context.newPage();
    await page.goto(suite.server.origin + "/index.html");
    const classes = await page.evaluate(() => [...document.documentElement.classList].sort());
    assert.deepEqual(classes, c.want, JSON.stringify(c));
    await context.close();
  }
});

test("dancing follows the music poll while enabled", async () => {
  const cases = [
    { why: "music playing", storage: { dance74: "yes" }, answers: { music74: true }, dance: true, polls: 3 },
    { why: "music probe failing", storage: { dance74: "yes" }, answers: { music74: { error: "Неизвестная команда" } }, dance: false, polls: 3 },
    { why: "dancing not enabled", storage: { dance74: "no" }, answers: { music74: true }, dance: false, polls: 0 },
  ];
  for (const c of cases) {
    const { context, page } = await mascot({ storage: { tip10: "1", ...c.storage }, answers: c.answers });
    await page.clock.runFor(8100);
    const dancing = await page.evaluate(() => document.body.classList.contains("dance74"));
    assert.equal(dancing, c.dance, c.why);
    assert.equal((await calls(page, "music74")).length, c.polls, c.why);
    if (c.dance) {
      await page.evaluate(() => mood("idle"));
      await page.clock.runFor(400000);
      assert.equal(await state(page), "idle", "a dancing mascot does not fall asleep");
      // Turning dancing off elsewhere stops it and lets the sleep timers run again.
      await page.evaluate(() => {
        localStorage.setItem("dance74", "no");
        dispatchEvent(new StorageEvent("storage", { key: "dance74", newValue: "no" }));
      });
      assert.equal(await page.evaluate(() => document.body.classList.contains("dance74")), false);
      const polled = (await calls(page, "music74")).length;
      await page.clock.runFor(90000);
      assert.equal(await state(page), "sleep");
      assert.equal((await calls(page, "music74")).length, polled, "no polls while disabled");
    }
    await context.close();
  }
});

test("style-sheet motion and sparkles stop with reduced motion, movement off and pausing", async () => {
  const running = (page) => page.evaluate(() => document.getAnimations().filter((a) => a.playState === "running").map((a) => a.animationName || "spark"));
  const cases = [
    { why: "normal", moving: true },
    { why: "reduced motion", reduced: true },
    { why: "movement off", storage: { look7: "[3247615,100,100,2,0,0,0,6,0]" } },
    { why: "paused", pause: true },
  ];
  for (const c of cases) {
    const context = await suite.browser.newContext({ viewport: { width: 104, height: 104 }, reducedMotion: c.reduced ? "reduce" : "no-preference" });
    await context.addInitScript(bridgeScript({}));
    await context.addInitScript(`(() => { for (const [k, v] of Object.entries(${JSON.stringify({ tip10: "1", ...c.storage })})) localStorage.setItem(k, v); })()`);
    // The style sheet is the mascot's drawing only where the motion engine is absent.
    await context.route("**/motion60.js", (r) => r.fulfill({ status: 404, body: "" }));
    const page = await context.newPage();
    await page.goto(suite.server.origin + "/index.html");
    if (c.pause) await page.evaluate(() => pausePet(true));
    const idle = await running(page);
    if (c.moving) assert.deepEqual(idle.sort(), ["blink", "float"], c.why);
    else assert.deepEqual(idle, [], c.why);
    await page.evaluate(() => mood("bonk"));
    const sparks = await page.evaluate(() => document.querySelectorAll("#ring .spark").length);
    assert.equal(sparks, c.moving ? 9 : 0, c.why);
    if (!c.moving) assert.deepEqual(await running(page).then((r) => r.filter((n) => n !== "spark")), [], c.why);
    await context.close();
  }
});
