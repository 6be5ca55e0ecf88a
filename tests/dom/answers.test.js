// Rendered answers in Chromium: hostile answers run nothing, the preview frame is shut, copying reports back.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { browserSuite, open } = require("../support/browser");
const { audit } = require("./fixtures/hostile");

const fixture = fs.readFileSync(path.join(__dirname, "fixtures", "answer.html"), "utf8");
const hits = [];  // requests the preview frame managed to make
const suite = browserSuite({
  routes: { "/answer.html": { body: fixture } },
  onRequest: (req) => { if (req.url.startsWith("/hit/")) hits.push(req.url); },
});

// A page with the answer area; everything a payload could call or send is recorded in window.__hits.
async function answerPage(options) {
  const { context, page } = await open(suite.browser, `${suite.server.origin}/answer.html`, options);
  await page.evaluate(() => {
    window.__hits = [];
    window.__hit = (n) => window.__hits.push(n);
    window.addEventListener("message", (e) => window.__hits.push(`frame:${e.data}`));
    window.__loads = 0;
    document.addEventListener("load", (e) => { if (e.target.tagName === "IFRAME") window.__loads++; }, true);
  });
  const events = [];
  page.on("dialog", (d) => { events.push(`dialog:${d.message()}`); d.dismiss().catch(() => {}); });
  page.on("popup", (p) => events.push(`popup:${p.url()}`));
  return { context, page, events };
}

test("hostile answers run no script and leave no event attribute or unsafe address", async () => {
  const { context, page, events } = await answerPage();
  const found = await page.evaluate(audit());
  assert.deepEqual(found.hits, []);
  assert.deepEqual(found.bad, []);
  assert.deepEqual(events, []);
  assert.ok(found.frames >= 1);
  assert.equal(page.url(), `${suite.server.origin}/answer.html`);
  await context.close();
});

test("the preview frame runs scripts only while on and never reaches the network or its parent", async () => {
  const { context, page } = await answerPage();
  const o = suite.server.origin;
  const md = [
    "```html",
    `<p id=t>x</p><img src="${o}/hit/img"><link rel=stylesheet href="${o}/hit/css"><iframe src="${o}/hit/frame"></iframe>`,
    `<img src=x onerror="parent.postMessage('handler','*')">`,
    `<form action="${o}/hit/form"><button id=go>go</button></form><a id=out href="${o}/hit/link">out</a>`,
    `<script>`,
    `  parent.postMessage('inline', '*');`,
    `  try { parent.document.title; parent.postMessage('parent reached', '*'); } catch { parent.postMessage('isolated', '*'); }`,
    `  fetch('${o}/hit/fetch').catch(() => {}); new Image().src = '${o}/hit/img2';`,
    `  document.getElementById('go').click(); document.getElementById('out').click();`,
    `</script>`,
    "```",
    "```js",
    "setTimeout(() => parent.postMessage('block', '*'), 300);",
    "```",
    "```css",
    `p { background: url(${o}/hit/bg) } @import url(${o}/hit/import); @font-face { font-family: f; src: url(${o}/hit/font) }`,
    "```",
  ].join("\n");
  await page.evaluate((md) => { document.getElementById("answer").innerHTML = window.rich68(md); }, md);
  const loads = (n) => page.waitForFunction((n) => window.__loads >= n, n);

  await page.click(".preview71");
  await loads(1);
  await page.waitForTimeout(600);
  assert.deepEqual(await page.evaluate(() => window.__hits), []);
  assert.equal(await page.textContent(".foot71 span"), "Скрипты отключены. Запускай только знакомый код.");

  await page.click(".foot71 button");
  await loads(2);
  await page.waitForFunction(() => ["frame:block", "frame:handler", "frame:inline", "frame:isolated"]
    .every((h) => window.__hits.includes(h)));
  assert.deepEqual((await page.evaluate(() => window.__hits)).sort(), ["frame:block", "frame:handler", "frame:inline", "frame:isolated"]);
  assert.equal(await page.textContent(".foot71 span"), "Скрипты включены.");
  assert.deepEqual(hits, []);
  assert.equal(page.url(), `${suite.server.origin}/answer.html`);
  await context.close();
});

test("copying a code block fills the clipboard or asks for a manual copy, then the label returns", async () => {
  const cases = [
    { name: "allowed", grant: true, label: "Скопировано" },
    { name: "refused", refuse: true, label: "Выдели код вручную" },
  ];
  for (const c of cases) {
    const { context, page } = await answerPage();
    if (c.grant) await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: suite.server.origin });
    // Paused: only runFor moves the page's time, however slow the machine is.
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
    await page.evaluate((refuse) => {
      if (refuse) navigator.clipboard.writeText = () => Promise.reject(new DOMException("denied", "NotAllowedError"));
      document.getElementById("answer").innerHTML = window.rich68("```py\nprint('привет')\n```");
    }, !!c.refuse);
    await page.click(".copy70");
    await page.waitForFunction((label) => document.querySelector(".copy70").textContent === label, c.label);
    if (c.grant) assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "print('привет')", c.name);
    if (c.refuse) assert.equal(await page.evaluate(() => String(getSelection())), "print('привет')", c.name);
    await page.clock.runFor(1750);
    assert.equal(await page.textContent(".copy70"), c.label, c.name);
    await page.clock.runFor(100);
    assert.equal(await page.textContent(".copy70"), "Скопировать код", c.name);
    await context.close();
  }
});
