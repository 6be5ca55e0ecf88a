// Answer rendering in a DOM implementation: markdown to cleaned HTML, charts, code boxes, fallbacks, the preview document.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { JSDOM } = require("jsdom");

const pages = process.env.IRTA_PAGES || path.resolve(__dirname, "../../build/pages");
const SCRIPTS = ["kits68/marked.js", "kits68/prism.js", "kits68/purify.js", "preview71.js", "markdown70.js"];
const sources = Object.fromEntries(SCRIPTS.map((f) => [f, fs.readFileSync(path.join(pages, "client", f), "utf8")]));

// A page with the rendering scripts loaded; `before` may break the environment between scripts.
function page({ skip = [], before } = {}) {
  const dom = new JSDOM(`<!doctype html><body><div class="md70" id="answer"></div><div class="md70" id="other"></div></body>`,
    { runScripts: "outside-only", pretendToBeVisual: true });
  const w = dom.window;
  w.irtaPeek = (names) => Object.assign(w, names);  // the page files' test hook
  for (const f of SCRIPTS) {
    if (f === "markdown70.js" && before) before(w);
    if (!skip.includes(f)) w.eval(sources[f]);
  }
  return w;
}

const shared = page();
function render(md, w = shared, id = "answer") {
  const root = w.document.getElementById(id);
  root.innerHTML = w.rich68(md);
  return root;
}

// What any rendered answer may contain, per element: the cleaned set plus the boxes built around it.
const OUTPUT = {
  P: [], BR: [], STRONG: [], EM: [], DEL: [], UL: [], OL: ["start"], LI: [], BLOCKQUOTE: [], HR: [],
  H1: [], H2: [], H3: [], H4: [], H5: [], H6: [], A: ["href", "rel", "target"], PRE: [], CODE: ["data-lang"],
  TABLE: [], THEAD: [], TBODY: [], TR: [], TH: [], TD: [], SPAN: ["class", "style"], INPUT: ["checked", "disabled", "type"],
  DIV: ["class", "data-kind"], BUTTON: ["class", "type"], DETAILS: ["class"], SUMMARY: [],
};
function assertOnlyAllowed(root) {
  for (const e of root.querySelectorAll("*")) {
    assert.ok(e.tagName in OUTPUT, `unexpected element ${e.tagName}`);
    for (const a of e.attributes) assert.ok(OUTPUT[e.tagName].includes(a.name), `unexpected ${a.name} on ${e.tagName}`);
    if (e.tagName === "SPAN" && e.hasAttribute("style")) assert.match(e.getAttribute("style"), /^width:\d{1,3}%$/);
    if (e.tagName === "A") assert.match(e.getAttribute("href"), /^https?:\/\//);
    if (e.tagName === "INPUT") assert.deepEqual([e.type, e.disabled], ["checkbox", true]);
  }
}

test("markdown turns into the allowed elements only, with hostile parts shown as text", () => {
  const cases = [
    { md: "a <b onclick=\"x()\">b</b> c", text: "a <b onclick=\"x()\">b</b> c", none: "b" },
    { md: "<div>\n<script>alert(1)</script>\n</div>", text: "<script>alert(1)</script>", none: "div, script" },
    { md: "![кот](https://x.test/cat.png)", text: "![кот](https://x.test/cat.png)", none: "img" },
    { md: "<img src=x onerror=alert(1)>", text: "<img src=x onerror=alert(1)>", none: "img" },
    { md: "**жирный** _курсив_ ~~зачёркнуто~~", sel: ["strong", "em", "del"] },
    { md: "строка 1\nстрока 2", sel: ["p > br"] },
    { md: "> цитата\n\n# H1\n###### H6\n\n---", sel: ["blockquote", "h1", "h6", "hr"] },
    { md: "3. три\n4. четыре", check: (r) => assert.equal(r.querySelector("ol").getAttribute("start"), "3") },
    { md: "- [x] сделано\n- [ ] нет", check: (r) => assert.deepEqual([...r.querySelectorAll("input")].map((i) => i.checked), [true, false]) },
    { md: "| a | b | c |\n|:-:|--:|---|\n| x | y | z |", check: (r) => assert.equal(r.querySelector("td").attributes.length, 0) },
  ];
  for (const c of cases) {
    const root = render(c.md);
    assertOnlyAllowed(root);
    if (c.text) assert.ok(root.textContent.includes(c.text), `${c.md} shows ${root.textContent}`);
    if (c.none) assert.equal(root.querySelector(c.none), null, c.md);
    for (const s of c.sel || []) assert.ok(root.querySelector(s), `${c.md}: ${s}`);
    if (c.check) c.check(root);
  }
});

test("links keep only plain web addresses; everything else shows its label", () => {
  const cases = [
    ["[сайт](https://example.com/a?b=1&c=2)", "https://example.com/a?b=1&c=2", "сайт"],
    ["<http://example.com>", "http://example.com/", "http://example.com"],
    ["смотри www.example.com", "http://www.example.com/", "www.example.com"],
    ["[x](HTTPS://Example.COM/Path)", "https://example.com/Path", "x"],
    ["[вход](https://user:secret@example.com/)", null, "вход"],
    ["[вход](http://user@example.com/)", null, "вход"],
    ["[вход](http://:secret@example.com/)", null, "вход"],
    ["[x](javascript:alert(1))", null, "x"],
    ["[x](JaVaScRiPt:alert(1))", null, "x"],
    ["[x](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==)", null, "x"],
    ["[x](ftp://example.com/file)", null, "x"],
    ["[x](mailto:a@example.com)", null, "x"],
    ["<a@example.com>", null, "a@example.com"],
    ["[x](/relative/path)", null, "x"],
    ["[x](//example.com/protocol-relative)", null, "x"],
    ["[**жирная** ссылка](https://example.com)", "https://example.com/", "жирная ссылка"],
  ];
  for (const [md, href, label] of cases) {
    const root = render(md);
    assertOnlyAllowed(root);
    const a = root.querySelector("a");
    if (href === null) {
      assert.equal(a, null, md);
      assert.ok(root.textContent.includes(label), md);
    } else {
      assert.ok(a, md);
      assert.equal(a.getAttribute("href"), href, md);
      assert.equal(a.textContent, label, md);
      assert.equal(a.getAttribute("target"), "_blank");
      assert.deepEqual(a.getAttribute("rel").split(" ").sort(), ["noopener", "noreferrer"]);
    }
  }
});

test("code blocks carry the leading language characters; formulas keep their escaped source", () => {
  const langs = [
    ["c++ main.cpp", "c++"], ["c#", "c#"], ["objective-c.old", "objective-c.old"], ["py{1,3}", "py"],
    ["a".repeat(30), "a".repeat(24)], ["\"><img src=x>", null], ["", null],
  ];
  for (const [info, lang] of langs) {
    const code = render("```" + info + "\nx = 1\n```").querySelector("pre > code");
    assert.equal(code.getAttribute("data-lang"), lang, info);
    assert.equal(code.textContent, "x = 1");
  }
  const formulas = [
    ["Итог: $$a<b & c$$.", ["$$a<b & c$$"]],
    ["\\[\\frac{1}{2}\\] и $$x^2$$", ["\\[\\frac{1}{2}\\]", "$$x^2$$"]],
    ["$$\\sum_{i=1}^{n}\ni$$", ["$$\\sum_{i=1}^{n}\ni$$"]],
    ["`$$в коде$$`", []],
    ["$$$$", []],
    ["цена $$ без пары", []],
    ["$$</span><img src=x onerror=alert(1)>$$", ["$$</span><img src=x onerror=alert(1)>$$"]],
  ];
  for (const [md, spans] of formulas) {
    const root = render(md);
    assertOnlyAllowed(root);
    assert.deepEqual([...root.querySelectorAll("span.math68")].map((s) => s.textContent), spans, md);
  }
});

test("simple two-column numeric tables get a collapsed chart in whole percent", () => {
  const table = (rows, head = "| Имя | Значение |\n|---|---|") => head + "\n" + rows.map((r) => `| ${r.join(" | ")} |`).join("\n");
  const cases = [
    { md: table([["Янв", "10"], ["Фев", "2,5"], ["Мар", "7.5"]]),
      bars: [["Янв · 10", 100], ["Фев · 2,5", 25], ["Мар · 7.5", 75]] },
    { md: table([["один", "3"]]), bars: [["один · 3", 100]] },
    { md: table([["a", "1"], ["b", "2"], ["c", "0"]]), bars: [["a · 1", 50], ["b · 2", 100], ["c · 0", 0]] },
    { md: table([["a", "2"], ["b", "1"], ["c", "3"]]), bars: [["a · 2", 67], ["b · 1", 33], ["c · 3", 100]] },
    { md: table(Array.from({ length: 15 }, (_, i) => [`r${i}`, `${i + 1}`])), count: 15 },
    { md: table(Array.from({ length: 16 }, (_, i) => [`r${i}`, `${i + 1}`])), bars: null },
    { md: table([["a", "5"], ["b", "-2"], ["c", "1"]]), bars: null },
    { md: table([["a", "0"], ["b", "0"]]), bars: null },
    { md: table([["a", "5"], ["b", ""]]), bars: null },
    { md: table([["a", "5"], ["b", "много"]]), bars: null },
    { md: table([["a", "5 шт"]]), bars: null },
    { md: table([["a", "1e3"]]), bars: null },
    { md: table([["a", "1", "x"]], "| a | b | c |\n|---|---|---|"), bars: null },
    { md: "| Имя | Значение |\n|---|---|", bars: null },
  ];
  for (const c of cases) {
    const root = render(c.md);
    assertOnlyAllowed(root);
    const wrap = root.querySelector(".scroll68");
    assert.equal(wrap.firstElementChild.tagName, "TABLE");
    const chart = wrap.nextElementSibling;
    if (c.bars === null) {
      assert.ok(!chart || !chart.matches("details"), c.md);
      continue;
    }
    assert.ok(chart.matches("details.chart68:not([open])"), c.md);
    assert.equal(chart.querySelector("summary").textContent, "Диаграмма");
    const rows = [...chart.querySelectorAll(".row68")].map((r) =>
      [r.querySelector(".label68").textContent, Number(r.querySelector(".barChart68").getAttribute("style").match(/\d+/)[0])]);
    if (c.count) assert.equal(rows.length, c.count);
    else assert.deepEqual(rows, c.bars, c.md);
  }
});

test("code boxes: language header, copy button, highlighting, markup detection and the preview button", () => {
  const cases = [
    ["js", "const a = 1;", "js", true, false],
    ["ts", "let a: number = 1;", "ts", true, false],
    ["py", "def f():\n    return 1", "py", true, false],
    ["sh", "echo hi", "sh", true, false],
    ["shell", "ls -la", "shell", true, false],
    ["c++", "int main() { return 0; }", "c++", true, false],
    ["c#", "class A { }", "c#", true, false],
    ["CSS", "a { color: red }", "CSS", true, false],
    ["html", "<p>x</p>", "html", true, true],
    ["svg", "<svg></svg>", "svg", true, true],
    ["", "  \n<!DOCTYPE html><html></html>", "Код", true, true],
    ["", "<section>x</section>", "Код", true, true],
    ["", "<BODY>x</BODY>", "Код", true, true],
    ["", "<p>x</p>", "Код", false, false],
    ["", "<divider>", "Код", false, false],
    ["brainfuck", "+++.", "brainfuck", false, false],
    ["extend", "x", "extend", false, false],
    ["markup-templating", "x", "markup-templating", false, false],
  ];
  for (const [lang, code, header, highlighted, preview] of cases) {
    const root = render("```" + lang + "\n" + code + "\n```");
    assertOnlyAllowed(root);
    const box = root.querySelector(".source70");
    const what = `${lang}: ${code}`;
    assert.equal(box.querySelector(".head70 .lang70").textContent, header, what);
    assert.equal(box.querySelector(".copy70").textContent, "Скопировать код");
    assert.equal(box.querySelector("code").textContent, code, what);
    assert.equal(!!box.querySelector("code .token"), highlighted, what);
    assert.equal(box.querySelector(".preview71")?.textContent, preview ? "Предпросмотр" : undefined, what);
  }
  const sized = (n) => "```py\n" + "x = 1\n".repeat(n / 6).slice(0, n - 1) + "y\n```";
  assert.ok(render(sized(24000)).querySelector("code .token"), "24000 characters are highlighted");
  const big = render(sized(30000)).querySelector("code");
  assert.equal(big.querySelector(".token"), null, "30000 characters stay plain");
  assert.equal(big.textContent.length, 30000);

  // Blocks the highlighter is slow on: after the first ones the rest of the answer stays plain.
  const slow = Array.from({ length: 5 }, () => "```js\nconst x = 1;\n" + "$a".repeat(4500) + "\n```").join("\n");
  const painted = [...render(slow).querySelectorAll("code")].map((c) => !!c.querySelector(".token"));
  assert.equal(painted[0], true);
  assert.equal(painted.at(-1), false);
});

test("long, broken or unrenderable answers end as escaped text with line breaks", () => {
  const long = "**a** <b>\n".repeat(5000);
  assert.equal(long.length, 50000);
  // The parse budget is real time; a loaded machine must not run it out here, so the page's
  // clock stands still for this one.
  const still = page();
  still.performance.now = () => 0;
  assert.ok(render(long, still).querySelector("strong"), "50000 characters are still rendered");
  const plain = render(long + "x");
  assert.equal(plain.querySelectorAll("*").length, plain.querySelectorAll("br").length);
  assert.ok(plain.textContent.startsWith("**a** <b>**a**"));
  assert.equal(shared.rich68(null), "");

  // Shapes the parser handles in quadratic time or worse: rendered quickly, or given up for plain text.
  const links = "[a](".repeat(12000);
  assert.ok(render(links).textContent.trim() === links, "unclosed links render as text");
  for (const [name, shape] of [["mixed emphasis", "*a_".repeat(16000)], ["deep quotes", "> ".repeat(20000) + "x"]])
    assert.ok(shared.rich68(shape) === shared.escape70(shape), `${name} end as plain text`);

  const text = "# Заголовок\n<b>\"x\" & y</b>";
  const escaped = "# Заголовок<br>&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;";
  const broken = [
    ["without the parser", { skip: ["kits68/marked.js"] }],
    ["without the cleaner", { skip: ["kits68/purify.js"] }],
    ["with a parser that throws", { before: (w) => { w.marked = { Marked: function () { return { parse() { throw new Error("boom"); } }; } }; } }],
    ["with a cleaner that throws", { before: (w) => { const real = w.DOMPurify; w.DOMPurify = (win) => Object.assign(real(win), { sanitize() { throw new Error("boom"); } }); } }],
  ];
  for (const [name, how] of broken) assert.equal(page(how).rich68(text), escaped, name);

  // Highlighting is optional: without Prism or the preview script the boxes stay plain but present.
  for (const skip of [["kits68/prism.js"], ["preview71.js"]]) {
    const root = render("```py\nx = 1\n```\n**b**", page({ skip }));
    assert.equal(root.querySelector(".source70 code").innerHTML, "x = 1", skip[0]);
    assert.ok(root.querySelector("strong"));
  }
});

test("escape70 escapes the four markup characters and nothing else", () => {
  const cases = [
    ["a & b", "a &amp; b"], ["<x>", "&lt;x&gt;"], ["\"q\"", "&quot;q&quot;"], ["'s'", "'s'"],
    ["&amp;", "&amp;amp;"], ["Привет\n", "Привет\n"], [42, "42"],
  ];
  for (const [input, output] of cases) assert.equal(shared.escape70(input), output);
});

// Preview: the frame's document as the click handlers build it.
function preview(md, w = page()) {
  const root = render(md, w);
  const click = (el) => el.dispatchEvent(new w.MouseEvent("click", { bubbles: true }));
  const opener = root.querySelector(".preview71");
  click(opener);
  const panel = root.querySelector(".panel71");
  const button = (act) => panel.querySelector(`[data-act71="${act}"]`);
  const frame = () => panel.querySelector("iframe");
  // With scripts on the frame loads the preview page, which writes the document after "#".
  const sent = () => frame().hasAttribute("srcdoc") ? frame().srcdoc : decodeURIComponent(frame().getAttribute("src").split("#")[1]);
  const doc = () => new w.DOMParser().parseFromString(sent(), "text/html");
  return { w, root, opener, panel, click, button, frame, doc, foot: panel.querySelector(".foot71") };
}

const POLICY_OFF = ["default-src 'none'", "style-src 'unsafe-inline'", "script-src 'none'", "img-src data: blob:",
  "font-src data:", "connect-src 'none'", "frame-src 'none'", "form-action 'none'", "base-uri 'none'"];

test("the preview document drops loading elements and carries the policy first", () => {
  const hostile = [
    "<!doctype html><html><head><base href='https://evil.test/'><meta charset='utf-8'>",
    "<meta http-equiv='refresh' content='0;url=https://evil.test/'><link rel='stylesheet' href='https://evil.test/a.css'>",
    "</head><body><h1>Привет</h1><iframe src='https://evil.test/'></iframe><object data='x'></object><embed src='x'>",
    "<portal src='https://evil.test/'></portal><script>parent.x = 1</script><a href='https://evil.test/'>уйти</a>",
    "<a href='#низ'>вниз</a><img src='data:image/png;base64,iVBORw0KGgo=' onerror='x()'></body></html>",
  ].join("");
  const cases = [
    ["a full hostile page", hostile],
    ["a frameset page", "<frameset><frame src='https://evil.test/'></frameset>"],
    // Parsed once these hold the refresh as text; written out and parsed again they make it an element.
    ["nested forms around foreign content",
      "<form><math><mtext></form><form><mglyph><style></math><meta http-equiv=refresh content='0;url=https://evil.test/'>"],
    ["headings around foreign content",
      "<math><mtext><h1><a><h6></a></h6><mglyph><svg><mtext><style><a title=\"</style><iframe src='https://evil.test/'>\">"],
  ];
  for (const [name, markup] of cases) {
    const p = preview("```html\n" + markup + "\n```");
    const doc = p.doc();
    assert.equal(p.frame().getAttribute("sandbox"), "", name);
    assert.equal(p.frame().getAttribute("title"), "Предпросмотр сайта");
    assert.equal(p.frame().getAttribute("referrerpolicy"), "no-referrer");
    const meta = doc.head.firstElementChild;
    assert.equal(meta.getAttribute("http-equiv"), "Content-Security-Policy", name);
    for (const rule of POLICY_OFF) assert.ok(meta.getAttribute("content").split("; ").includes(rule), `${name}: ${rule}`);
    assert.equal(doc.querySelectorAll("base, meta, link, iframe, object, embed, frame, frameset, portal").length, 1, name);
    assert.equal(doc.querySelector("script"), null, name);
    for (const a of doc.querySelectorAll("a[href]")) assert.ok(a.getAttribute("href").startsWith("#"), name);
  }
  const kept = preview("```html\n" + hostile + "\n```").doc();
  assert.equal(kept.querySelector("h1").textContent, "Привет");
  assert.ok(kept.querySelector("img[src^='data:']"));
});

test("the preview takes the answer's CSS always and its JavaScript only while scripts are on", () => {
  const md = "```html\n<p id=t>x</p>\n```\n```css\np { color: red }\n```\n```js\ndocument.title = '</script><b>';\n```\n" +
    "```javascript\n<!-- y\n```\n```css\n</style><meta http-equiv=refresh content=0>\n```";
  const w = page();
  render("```css\nbody { display: none }\n```", w, "other");
  const p = preview(md, w);
  const style = () => p.doc().querySelector("style").textContent;
  assert.equal(style(), "p { color: red }\n<\\/style><meta http-equiv=refresh content=0>");
  assert.equal(p.doc().querySelectorAll("meta").length, 1);
  assert.equal(p.doc().querySelector("script"), null);
  assert.equal(p.foot.hidden, false);
  assert.deepEqual([p.foot.querySelector("span").textContent, p.button("scripts").textContent],
    ["Скрипты отключены. Запускай только знакомый код.", "Запустить JS"]);

  p.click(p.button("scripts"));
  assert.equal(p.frame().getAttribute("sandbox"), "allow-scripts");
  assert.match(p.frame().getAttribute("src"), /^\/client\/preview71\.html\?\d+#/);
  assert.equal(p.frame().hasAttribute("srcdoc"), false);
  assert.ok(p.doc().head.firstElementChild.getAttribute("content").split("; ").includes("script-src 'unsafe-inline'"));
  assert.equal(p.doc().querySelector("script").textContent, "document.title = '<\\/script><b>';\n<\\!-- y");
  assert.deepEqual([p.foot.querySelector("span").textContent, p.button("scripts").textContent], ["Скрипты включены.", "Выключить JS"]);

  p.click(p.button("scripts"));
  assert.equal(p.frame().getAttribute("sandbox"), "");
  assert.equal(p.doc().querySelector("script"), null);

  // "Обновить" rebuilds from the blocks as they are now.
  p.root.querySelector(".source70[data-kind='css'] code").textContent = "p { color: blue }";
  p.click(p.button("reload"));
  assert.ok(style().startsWith("p { color: blue }"));
});

test("the scripts footer shows only when the preview has something to run", () => {
  const cases = [
    ["```html\n<p>тихо</p>\n```", true],
    ["```html\n<p onclick='x()'>клик</p>\n```", false],
    ["```html\n<script>1</script>\n```", false],
    ["```html\n<p>x</p>\n```\n```js\n1\n```", false],
    ["```html\n<p>x</p>\n```\n```css\np{}\n```", true],
  ];
  for (const [md, hidden] of cases) assert.equal(preview(md).foot.hidden, hidden, md);
});

test("preview buttons toggle phone width, the enlarged panel and the code view", () => {
  const p = preview("```html\n<p>x</p>\n```");
  assert.equal(p.opener.textContent, "Код");
  assert.deepEqual([...p.panel.querySelectorAll(".bar71 button")].map((b) => b.textContent), ["Телефон", "Развернуть", "Обновить"]);
  const steps = [
    ["phone", "На всю ширину", "phone71", true], ["phone", "Телефон", "phone71", false],
    // No full screen here, so the panel grows instead.
    ["expand", "Свернуть", "big71", true], ["expand", "Развернуть", "big71", false],
  ];
  for (const [act, label, cls, on] of steps) {
    p.click(p.button(act));
    assert.equal(p.button(act).textContent, label);
    assert.equal(p.panel.classList.contains(cls), on);
  }
  p.click(p.opener);
  assert.equal(p.root.querySelector(".panel71"), null);
  assert.equal(p.opener.textContent, "Предпросмотр");
  p.click(p.opener);
  assert.equal(p.root.querySelectorAll(".panel71").length, 1);
});
