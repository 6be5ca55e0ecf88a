// Answer rendering inside the real host's WebKit: hostile answers stay inert and the preview frame obeys its switch.
const test = require("node:test");
const assert = require("node:assert/strict");
const { startDesktop, startIrta, until } = require("../support/desktop");
const { audit } = require("../dom/fixtures/hostile");

// The rendering scripts as a page loads them, added to the quick panel's page from the embedded files.
const LOAD = `
  const link = document.createElement("link");
  link.rel = "stylesheet";
  link.href = "/client/markdown70.css";
  document.head.append(link);
  for (const f of ["kits68/marked.js", "kits68/prism.js", "kits68/purify.js", "preview71.js", "markdown70.js"])
    await new Promise((ok, fail) => {
      const s = document.createElement("script");
      s.src = "/client/" + f;
      s.onload = ok;
      s.onerror = () => fail(new Error(f));
      document.head.append(s);
    });
  return typeof window.rich68;`;

test("in the host's web view hostile answers run nothing and the preview runs scripts only while on", async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const irta = await startIrta(desktop);
  t.after(() => irta.stop());
  // The window starts on a blank document; wait for its own page.
  await until(() => irta.inspect.eval("quick", "return location.pathname === '/quick.html' && document.readyState === 'complete'"),
    { what: "quick page" });
  assert.equal(await irta.inspect.eval("quick", LOAD), "function");

  // Only the audit's answers on the page: the panel's own answer area is not under test here.
  const found = await irta.inspect.eval("quick", `document.body.replaceChildren(); return await ${audit()};`);
  assert.deepEqual(found.hits, []);
  assert.deepEqual(found.bad, []);
  assert.ok(found.frames >= 1);

  // One markup answer; its frame reports through messages, which only a running script can send.
  const preview = await irta.inspect.eval("quick", `
    document.body.replaceChildren();
    window.__hits = [];
    const answer = document.createElement("div");
    answer.className = "md70";
    answer.innerHTML = rich68("\`\`\`html\\n<p>x</p><img src=x onerror=\\"parent.postMessage('handler','*')\\"><script>parent.postMessage('inline','*')</script>\\n\`\`\`");
    document.body.append(answer);
    const loaded = () => new Promise((done, fail) => {
      answer.querySelector("iframe").addEventListener("load", done, { once: true });
      setTimeout(() => fail(new Error("the preview frame did not load")), 5000);
    });
    const settle = () => new Promise((r) => setTimeout(r, 500));
    answer.querySelector(".preview71").click();
    await loaded();
    await settle();
    const off = [...window.__hits];
    const frame = answer.querySelector("iframe");
    const wait = loaded();
    answer.querySelector(".foot71 button").click();
    await wait;
    // Enabled, both scripts report; how soon depends on the machine, so wait for them.
    for (const end = Date.now() + 10000; !["frame:handler", "frame:inline"].every((h) => __hits.includes(h)) && Date.now() < end;)
      await new Promise((r) => setTimeout(r, 20));
    return { off, on: [...window.__hits].sort(), sandbox: frame.getAttribute("sandbox"), address: location.href };`);
  assert.deepEqual(preview.off, []);
  assert.deepEqual(preview.on, ["frame:handler", "frame:inline"]);
  assert.equal(preview.sandbox, "allow-scripts");
  assert.equal(preview.address, "irta://localhost/quick.html");
});
