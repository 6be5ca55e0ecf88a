// The appearance studio page in Chromium with a fake bridge: every control, the one-per-frame
// flush, the hex field, reset, closing, other open pages following it, and damaged storage.
const test = require("node:test");
const assert = require("node:assert/strict");
const { browserSuite, bridgeScript } = require("../support/browser");

const DEFAULTS = [0x318dff, 100, 100, 0, 0, 0, 0, 6, 0];
const noWebGL = `(() => {
  const get = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...a) { return /webgl/i.test(type) ? null : get.call(this, type, ...a); };
})();`;

const suite = browserSuite();

// Storage is seeded once per context, before the first page's scripts run.
async function context({ storage = {}, scripts = [], colorScheme = "light" } = {}) {
  const ctx = await suite.browser.newContext({ viewport: { width: 820, height: 624 }, colorScheme });
  await ctx.addInitScript(bridgeScript());
  await ctx.addInitScript(`if (!localStorage.getItem("seeded")) {
    localStorage.setItem("seeded", "1");
    localStorage.setItem("tip10", "1");
    for (const [k, v] of Object.entries(${JSON.stringify(storage)})) localStorage.setItem(k, v);
  }`);
  for (const s of scripts) await ctx.addInitScript(s);
  return ctx;
}

async function studio(options = {}) {
  const ctx = options.context || await context(options);
  const page = await ctx.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(suite.server.origin + "/appearance.html");
  await page.waitForFunction(() => typeof window.renderStudio === "function");
  return { context: ctx, page, errors };
}

const frames = (page, n = 2) => page.evaluate((n) => new Promise((resolve) => {
  const step = (k) => (k ? requestAnimationFrame(() => step(k - 1)) : resolve());
  step(n);
}), n);
const applies = (page) => page.evaluate(() => window.__calls.filter((c) => c.name === "panel_action" && c.args.action === "apply").map((c) => c.args.values));
const actions = (page) => page.evaluate(() => window.__calls.filter((c) => c.name === "panel_action").map((c) => c.args.action));
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("look7")));
const text = (page, id) => page.evaluate((id) => document.getElementById(id).textContent, id);

test("every control writes its own look value, stored and sent together", async () => {
  const { context: ctx, page, errors } = await studio();
  const ui = () => page.click("#tabUi");
  const look = () => page.click("#tabLook");
  // Each step changes one index; the outputs follow (outline and glow as a share of their range).
  const steps = [
    { why: "palette", act: () => page.click('#colors [title="Лиловый"]'), index: 0, value: 0x956aff },
    { why: "system picker", act: () => page.fill("#picker", "#12ab34"), index: 0, value: 0x12ab34 },
    { why: "material", act: () => page.click("#material button:has-text('Металл')"), index: 5, value: 5 },
    { why: "size", act: () => page.fill("#size", "80"), index: 1, value: 80, out: ["scale", "80 %"] },
    { why: "opacity", act: () => page.fill("#tone", "35"), index: 2, value: 35, out: ["opacity", "35 %"] },
    { why: "movement", act: async () => { await ui(); await page.click("#speed >> text=Медленное"); }, index: 3, value: 1 },
    { why: "sleep", act: () => page.click("#sleep >> text=Никогда"), index: 6, value: 3 },
    { why: "outline", act: () => page.fill("#edge", "14"), index: 7, value: 14, out: ["widthOut", "100 %"] },
    { why: "glow", act: () => page.fill("#halo", "6"), index: 8, value: 6, out: ["lightOut", "25 %"] },
    { why: "outline thinner", act: () => page.fill("#edge", "3"), index: 7, value: 3, out: ["widthOut", "21 %"] },
    { why: "back to the palette", act: async () => { await look(); await page.click('#colors [title="Серебро"]'); }, index: 0, value: 0xababbd },
  ];
  let want = DEFAULTS.slice();
  for (const s of steps) {
    const before = (await applies(page)).length;
    await s.act();
    await frames(page);
    want[s.index] = s.value;
    assert.deepEqual(await stored(page), want, s.why);
    const sent = await applies(page);
    assert.equal(sent.length, before + 1, `${s.why}: one apply`);
    assert.deepEqual(sent.at(-1), want, `${s.why}: nine numbers and no layers`);
    assert.equal(await page.evaluate(() => localStorage.getItem("outfit9")), "[]");
    if (s.out) assert.equal(await text(page, s.out[0]), s.out[1], s.why);
  }
  // What is shown follows: the chosen buttons pressed, the tick on the chosen swatch, the hex field.
  const shown = await page.evaluate(() => ({
    pressed: [...document.querySelectorAll("#pages [aria-pressed=true]")].map((b) => b.textContent.trim() || b.title),
    ticks: [...document.querySelectorAll("#colors [data-swatch]")].map((b) => b.textContent).join(""),
    hex: document.getElementById("hex").value,
    own: document.getElementById("own").classList.contains("on"),
  }));
  assert.deepEqual(shown, { pressed: ["✓", "Металл", "Авто", "Медленное", "Никогда"], ticks: "✓", hex: "#ABABBD", own: false });
  await page.fill("#picker", "#12ab34");
  await frames(page);
  assert.equal(await page.evaluate(() => document.getElementById("own").classList.contains("on")), true, "a colour of its own marks the round button");
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("a range dragged fast sends at most one apply per frame", async () => {
  const { context: ctx, page } = await studio();
  // Many moves inside one frame flush once, with the last value.
  await page.evaluate(() => {
    const size = document.getElementById("size");
    for (let n = 55; n <= 118; n++) {
      size.value = String(n);
      size.dispatchEvent(new Event("input", { bubbles: true }));
    }
  });
  await frames(page);
  assert.deepEqual((await applies(page)).map((a) => a[1]), [118]);

  // A real pointer drag across the track: never more applies than frames drawn meanwhile.
  await page.evaluate(() => {
    window.__calls.length = 0;
    window.__frames = 0;
    const tick = () => { window.__frames++; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  const box = await page.locator("#size").boundingBox();
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 2, box.y + box.height / 2, { steps: 60 });
  await page.mouse.up();
  await frames(page);
  const [sent, drawn] = await page.evaluate(() => [window.__calls.filter((c) => c.args?.action === "apply").length, window.__frames]);
  assert.ok(sent >= 1 && sent <= drawn, `${sent} applies in ${drawn} frames`);
  assert.equal((await stored(page))[1], 118);
  assert.equal((await applies(page)).at(-1)[1], 118);
  await ctx.close();
});

test("the hex field takes six digits with or without #, and marks anything else invalid", async () => {
  const { context: ctx, page } = await studio();
  const cases = [
    { typed: "#aabbcc", colour: 0xaabbcc, invalid: null },
    { typed: "00ff7f", colour: 0x00ff7f, invalid: null },
    { typed: "#abc", colour: 0x00ff7f, invalid: "true" },
    { typed: "12345g", colour: 0x00ff7f, invalid: "true" },
    { typed: "#C0FFEE", colour: 0xc0ffee, invalid: null },
  ];
  for (const c of cases) {
    await page.click("#hex");
    // Focus selects the text, so typing replaces it.
    assert.equal(await page.evaluate(() => { const h = document.getElementById("hex"); return h.selectionEnd - h.selectionStart; }), 7, c.typed);
    await page.keyboard.type(c.typed);
    await frames(page);
    assert.equal((await stored(page) || DEFAULTS)[0], c.colour, c.typed);
    assert.equal(await page.getAttribute("#hex", "aria-invalid"), c.invalid, c.typed);
    assert.equal(await page.evaluate(() => document.getElementById("hex").matches(":invalid")), c.invalid === "true", `${c.typed}: pattern`);
    // Enter leaves the field, which then shows the current colour in upper case.
    await page.keyboard.press("Enter");
    assert.equal(await page.evaluate(() => document.activeElement.id), "", c.typed);
    assert.equal(await page.inputValue("#hex"), "#" + c.colour.toString(16).padStart(6, "0").toUpperCase(), c.typed);
    assert.equal(await page.getAttribute("#hex", "aria-invalid"), null, c.typed);
  }
  const sent = await applies(page);
  assert.deepEqual(sent.map((a) => a[0]), [0xaabbcc, 0x00ff7f, 0xc0ffee], "invalid entries send nothing");
  await ctx.close();
});

test("\"Сбросить всё\" asks first, then restores the look and the panels' style", async () => {
  const storage = { look7: "[15491244,70,60,1,0,4,2,11,9]", interface8: "mono", macStyle15: "color", silverPet: "on", clear8: "off", dance74: "yes" };
  const { context: ctx, page } = await studio({ storage });
  const root = () => page.evaluate(() => ["mono", "opaque", "silverPet"].filter((c) => document.documentElement.classList.contains(c)));
  assert.deepEqual(await root(), ["mono", "opaque", "silverPet"]);

  await page.click("#reset");
  assert.equal(await page.isVisible("#confirm >> text=Сбросить внешний вид и стиль панелей?"), true);
  await page.click("#confirmNo");
  await frames(page);
  assert.deepEqual(await stored(page), JSON.parse(storage.look7), "cancel keeps everything");
  assert.deepEqual(await applies(page), []);

  await page.click("#reset");
  await page.click("#confirmYes");
  await frames(page);
  assert.deepEqual(await stored(page), DEFAULTS);
  assert.deepEqual((await applies(page)).at(-1), DEFAULTS);
  const keys = await page.evaluate(() => ["silverPet", "interface8", "macStyle15", "clear8", "dance74"].map((k) => localStorage.getItem(k)));
  assert.deepEqual(keys, [null, null, null, null, "yes"], "the style keys go; music is not part of the look");
  assert.deepEqual(await root(), []);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#scheme [aria-pressed=true]")].map((b) => b.dataset.mode)), ["auto"]);
  assert.equal(await page.inputValue("#size"), "100");
  await ctx.close();
});

test("\"Готово\", the close button and Escape send a pending change before closing; the header drags", async () => {
  const { context: ctx, page } = await studio();
  const closers = [
    { why: "Готово", close: () => document.getElementById("done").click() },
    { why: "close button", close: () => document.getElementById("close").click() },
    { why: "Escape", close: () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })) },
  ];
  for (const [i, c] of closers.entries()) {
    // The change and the close in one task: the frame has not flushed yet.
    const swatch = ["Мята", "Персик", "Бирюза"][i];
    await page.evaluate(({ swatch, close }) => {
      window.__calls.length = 0;
      document.querySelector(`#colors [title="${swatch}"]`).click();
      new Function(`(${close})()`)();
    }, { swatch, close: c.close.toString() });
    assert.deepEqual(await actions(page), ["apply", "close"], c.why);
    await frames(page);
    assert.deepEqual(await actions(page), ["apply", "close"], `${c.why}: nothing flushed twice`);
  }
  // Escape answers the open question first, not the window.
  await page.evaluate(() => { window.__calls.length = 0; });
  await page.click("#reset");
  await page.keyboard.press("Escape");
  assert.deepEqual(await actions(page), []);
  assert.equal(await page.isVisible("#confirm"), false);

  const header = await page.locator("#header").boundingBox();
  await page.mouse.move(header.x + 300, header.y + header.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  await page.click("#close");
  assert.deepEqual(await actions(page), ["drag", "close"], "a press on the close button does not drag");
  await ctx.close();
});

test("the tabs: two shown, the hidden middle one leads to the first", async () => {
  const { context: ctx, page } = await studio();
  const open = () => page.evaluate(() => ["look", "ui"].filter((id) => !document.getElementById(id).hidden));
  const wear = await page.evaluate(() => { const t = document.getElementById("tabWear"); return [t.hidden, t.disabled, t.offsetWidth]; });
  assert.deepEqual(wear, [true, true, 0]);
  assert.deepEqual(await open(), ["look"]);
  await page.click("text=Интерфейс");
  assert.deepEqual(await open(), ["ui"]);
  await page.keyboard.press("ArrowLeft");
  assert.deepEqual(await open(), ["look"]);
  assert.equal(await page.evaluate(() => document.activeElement.id), "tabLook");
  await page.keyboard.press("ArrowRight");
  assert.deepEqual(await open(), ["ui"]);
  await ctx.close();
});

test("another open page follows the studio at once: the look and the interface style", async () => {
  const ctx = await context();
  const { page } = await studio({ context: ctx });
  const mascot = await ctx.newPage();
  // Every file either page asks for exists (the mascot's rig61.js among them).
  const missing = [];
  ctx.on("response", (r) => { if (r.status() >= 400) missing.push(r.url()); });
  await page.reload();
  await mascot.goto(suite.server.origin + "/index.html");
  await mascot.waitForFunction(() => typeof window.applyLook === "function");
  assert.equal(await mascot.evaluate(() => lookData[0]), DEFAULTS[0]);

  await page.click('#colors [title="Розовый"]');
  await page.click("#material button:has-text('Плюш')");
  await mascot.waitForFunction(() => lookData[0] === 0xec60ac && document.body.dataset.skin === "plush", null, { timeout: 5000 });
  assert.equal(await mascot.evaluate(() => document.querySelector("#sky stop").getAttribute("stop-color")), "#ef7bba", "the plush gradient of the pink");

  const mono = () => mascot.evaluate(() => document.documentElement.classList.contains("mono"));
  await page.click("#tabUi");
  for (const [mode, on] of [["mono", true], ["color", false], ["auto", false]]) {
    await page.click(`#scheme [data-mode=${mode}]`);
    await mascot.waitForFunction((on) => document.documentElement.classList.contains("mono") === on, on, { timeout: 5000 });
    assert.equal(await mono(), on, mode);
  }
  await page.click("#silverPet");
  await mascot.waitForFunction(() => document.documentElement.classList.contains("silverPet"), null, { timeout: 5000 });
  assert.deepEqual(missing, []);
  await ctx.close();
});

test("the 3D view with WebGL, and the flat view only without it", async () => {
  const cases = [
    { why: "WebGL", scripts: [], orbit: "true", disabled: false },
    { why: "no WebGL", scripts: [noWebGL], orbit: "false", disabled: true },
  ];
  for (const c of cases) {
    const { context: ctx, page, errors } = await studio({ scripts: c.scripts });
    if (!c.disabled) await page.waitForFunction(() => document.getElementById("exact").style.display === "none", null, { timeout: 10000 });
    const state = () => page.evaluate(() => ({
      orbit: document.getElementById("orbit").getAttribute("aria-pressed"),
      disabled: document.getElementById("orbit").disabled,
      canvas: getComputedStyle(document.getElementById("turn")).display !== "none",
      star: document.querySelectorAll("#exact ellipse").length,
    }));
    assert.deepEqual(await state(), { orbit: c.orbit, disabled: c.disabled, canvas: !c.disabled, star: 2 }, c.why);
    // The flat view shows the look being edited, in its own gradient.
    await page.click("#front");
    await page.click('#colors [title="Мята"]');
    await frames(page);
    assert.equal(await page.evaluate(() => document.querySelector("#exact stop:nth-child(2)").getAttribute("stop-color")), "#30c787", c.why);
    assert.equal((await state()).canvas, false, c.why);
    if (!c.disabled) {
      await page.click("#orbit");
      assert.equal((await state()).canvas, true, c.why);
    }
    assert.deepEqual(errors, [], c.why);
    await ctx.close();
  }
});

test("damaged or hostile stored values show defaults for what is unreadable and keep the rest", async () => {
  const pink = [0xec60ac, 70, 60, 1, 0, 4, 2, 11, 9];
  const cases = [
    { why: "look7 not JSON", storage: { look7: "{oops" }, look: DEFAULTS },
    { why: "look7 out of range", storage: { look7: "[1,2,3,4,5,6,7,8,9]" }, look: DEFAULTS },
    { why: "look7 a script", storage: { look7: '"<img src=x onerror=alert(1)>"' }, look: DEFAULTS },
    { why: "outfit9 hostile, look kept", storage: { look7: JSON.stringify(pink), outfit9: '{"__proto__":{"x":1}}' }, look: pink },
    { why: "outfit9 with unknown layers", storage: { look7: JSON.stringify(pink), outfit9: "[[99,0,0,0,0]]" }, look: pink },
    { why: "interface keys of another version", storage: { look7: JSON.stringify(pink), interface8: "neon", clear8: "maybe", silverPet: "1", dance74: "true" }, look: pink },
  ];
  for (const c of cases) {
    const { context: ctx, page, errors } = await studio({ storage: c.storage });
    const seen = await page.evaluate(() => ({
      v: v.slice(),
      items,
      hex: document.getElementById("hex").value,
      scheme: [...document.querySelectorAll("#scheme [aria-pressed=true]")].map((b) => b.dataset.mode),
      clear: document.getElementById("clear8").getAttribute("aria-checked"),
      silver: document.getElementById("silverPet").getAttribute("aria-checked"),
      dance: document.getElementById("dance74").textContent,
    }));
    assert.deepEqual(seen, {
      v: c.look, items: [], hex: "#" + c.look[0].toString(16).toUpperCase(), scheme: ["auto"], clear: "true", silver: "false",
      dance: "Танцевать под музыку · Выкл",
    }, c.why);
    assert.equal(await page.inputValue("#size"), String(c.look[1]), c.why);
    assert.deepEqual(errors, [], c.why);
    await ctx.close();
  }
});

test("the music button toggles dancing for the mascot", async () => {
  const { context: ctx, page } = await studio();
  await page.click("#tabUi");
  for (const [value, label] of [["yes", "Вкл"], ["no", "Выкл"], ["yes", "Вкл"]]) {
    await page.click("#dance74");
    assert.equal(await page.evaluate(() => localStorage.getItem("dance74")), value);
    assert.equal(await text(page, "dance74"), "Танцевать под музыку · " + label);
  }
  assert.deepEqual(await applies(page), [], "not a look change");
  await ctx.close();
});

test("a storage that refuses writes still sends the look to the mascot", async () => {
  const full = "Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };";
  const { context: ctx, page, errors } = await studio({ scripts: [full] });
  await page.click('#colors [title="Мята"]');
  await frames(page);
  assert.deepEqual((await applies(page)).at(-1), [0x30c787, ...DEFAULTS.slice(1)]);
  await page.click("#tabUi");
  await page.click("#scheme [data-mode=mono]");
  assert.deepEqual(errors, []);
  await ctx.close();
});
