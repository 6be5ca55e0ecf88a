// What each page file provides and uses. The pages' classic scripts share one global scope; each
// file is one scope headed by `// Provides: a, b. Uses: x, y.` and publishes exactly its Provides
// on `window`. For each page under desktop/ and desktop/client/ this walks the scripts in order
// and fails when a file uses a name its header does not list, uses one no earlier file (nor the
// host) provides, publishes a name it does not declare, or provides one nobody uses. A later file
// of the page may serve a name only where it is read inside functions, never while loading: the
// pages call across files once every script has run.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const acorn = require("acorn");
const eslintScope = require("eslint-scope");
const { JSDOM } = require("jsdom");

const desktop = path.join(__dirname, "../../desktop");
const src = path.join(__dirname, "../../src");

// Pages left out of the check while a rebuild is under way (none now).
const PENDING = [];

// Third-party files staged from npm at build time (not in the tree): what each one defines.
const KITS = {
  "client/kits68/marked.js": ["marked"],
  "client/kits68/prism.js": ["Prism"],
  "client/kits68/purify.js": ["DOMPurify"],
  "fflate.js": ["fflate"],
  "client/kits68/gsap.js": ["gsap"],
};

// What the host sets on a page before its scripts run (the invoke bridge and the page flags).
const HOST = ["irtaBridge", "irtaPlatform", "irtaQuiet", "irtaHome", "irtaOrigin", "irtaNative", "irtaWindows",
  "glassMac", "irtaShortcuts", "irtaAppearance15",
  // The test hook: page tests define it to read and set a file's inner names; the product never does.
  "irtaPeek"];

// Browser globals: a jsdom window and its prototypes, plus what jsdom leaves out and the pages use.
// `module` is the node tests' `require` door (`typeof module === "object"`); pages never have one.
const BROWSER = (() => {
  const names = new Set(["matchMedia", "ResizeObserver", "TextDecoder", "TextEncoder", "structuredClone", "fetch",
    "Response", "DataTransfer", "createImageBitmap", "OffscreenCanvas", "CSS", "AudioContext", "webkitAudioContext", "module",
    "Notification", "IntersectionObserver", "indexedDB", "Worker"]);
  for (let o = new JSDOM("", { pretendToBeVisual: true }).window; o; o = Object.getPrototypeOf(o))
    for (const n of Object.getOwnPropertyNames(o)) names.add(n);
  for (const n of Object.getOwnPropertyNames(globalThis)) names.add(n);
  return names;
})();
const isGlobalObject = (node) => node && node.type === "Identifier" && (node.name === "window" || node.name === "globalThis");

// The hooks the host calls: every identifier inside a string literal of the host's C++ sources
// (the scripts it evaluates in pages, raw `R"JS(…)JS"` strings and plain ones alike) and every
// identifier of the host's own JS files under src/. Coarse on purpose: a hook the host names
// anywhere in a page script counts as used.
const HOST_WORDS = (() => {
  const words = new Set();
  const add = (text) => { for (const w of text.match(/[A-Za-z_$][\w$]*/g) || []) words.add(w); };
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (/\.js$/.test(e.name)) add(fs.readFileSync(p, "utf8"));
      else if (/\.(cpp|hpp)$/.test(e.name)) {
        const text = fs.readFileSync(p, "utf8");
        for (const m of text.matchAll(/R"(\w*)\(([\s\S]*?)\)\1"|"((?:[^"\\\n]|\\.)*)"/g)) add(m[2] ?? m[3]);
      }
    }
  };
  walk(src);
  return words;
})();

const list = (text) => (text.trim() === "—" ? [] : text.split(",").map((s) => s.trim()).filter(Boolean));

function header(file, text) {
  const m = text.split("\n", 1)[0].match(/^\/\/ Provides: (.*?)\. Uses: (.*?)\.$/);
  return m ? { provides: list(m[1]), uses: list(m[2]) } : null;
}

// Parses one file: its free names (with whether one is read at load time, outside any function),
// the names it publishes on window, and whether its body is one strict scope. A name read only as
// `window.name` is optional: a page without it reads undefined, as a page without a host hook does.
function analyse(file, text) {
  const ast = acorn.parse(text, { ecmaVersion: "latest", sourceType: "script", ranges: true });
  const manager = eslintScope.analyze(ast, { ecmaVersion: 2022, sourceType: "script" });
  const global = manager.globalScope;
  const free = new Map();  // name → { load: read at load time, bare: read as a plain name, not window.name }
  const atLoad = (ref) => {
    for (let s = ref.from; s; s = s.upper) if (s.type === "function" && !isTopIife(s.block)) return false;
    return true;
  };
  const top = ast.body.length === 1 && ast.body[0].type === "ExpressionStatement" ? ast.body[0].expression : null;
  const iife = top && top.type === "CallExpression" && /FunctionExpression$/.test(top.callee.type) ? top.callee : null;
  const isTopIife = (block) => block === iife;
  const note = (name, load, bare) => {
    const was = free.get(name) || { load: false, bare: false };
    free.set(name, { load: was.load || load, bare: was.bare || bare });
  };
  for (const ref of global.through) {
    const name = ref.identifier.name;
    // Assigning a name nobody declared would make an implicit global: count it as publishing.
    if (ref.isWrite() && !ref.isRead()) continue;
    if (!BROWSER.has(name)) note(name, atLoad(ref), true);
  }
  const published = new Set();
  const implicit = global.implicit.variables.map((v) => v.name);
  for (const n of implicit) published.add(n);
  // window.x reads are uses; window.x = … and Object.assign / defineProperty on window publish.
  const visit = (node, parent, inFunction) => {
    if (!node || typeof node.type !== "string") return;
    const fn = /Function/.test(node.type) && node !== iife;
    if (node.type === "MemberExpression" && isGlobalObject(node.object) && !node.computed) {
      const name = node.property.name;
      const target = parent && parent.type === "AssignmentExpression" && parent.left === node;
      if (target) published.add(name);
      else if (!BROWSER.has(name)) note(name, !inFunction, false);
    }
    if (node.type === "CallExpression" && node.callee.type === "MemberExpression" &&
        node.callee.object.type === "Identifier" && node.callee.object.name === "Object" && isGlobalObject(node.arguments[0])) {
      const how = node.callee.property.name;
      const arg = node.arguments[1];
      if (how === "defineProperty" && arg && arg.type === "Literal") published.add(arg.value);
      if ((how === "assign" || how === "defineProperties") && arg && arg.type === "ObjectExpression")
        for (const p of arg.properties) if (p.type === "Property") published.add(p.key.name ?? p.key.value);
    }
    for (const key of Object.keys(node)) {
      if (key === "range" || key === "start" || key === "end") continue;
      const child = node[key];
      if (Array.isArray(child)) for (const c of child) visit(c, node, inFunction || fn);
      else if (child && typeof child.type === "string") visit(child, node, inFunction || fn);
    }
  };
  visit(ast, null, false);
  const strict = !!iife && iife.body.type === "BlockStatement" &&
    iife.body.body[0]?.type === "ExpressionStatement" && iife.body.body[0].directive === "use strict";
  return { free, published, oneScope: strict, implicit };
}

function pageScripts(page) {
  const html = fs.readFileSync(path.join(desktop, page), "utf8");
  const dir = path.dirname(page);
  const scripts = [];
  for (const m of html.matchAll(/<script\b([^>]*)>/g)) {
    const srcAttr = m[1].match(/\bsrc="([^"]+)"/);
    if (!srcAttr || /\btype="module"/.test(m[1])) continue;  // inline ones are frames' own documents
    scripts.push(path.posix.normalize(path.posix.join(dir, srcAttr[1])));
  }
  return scripts;
}

const pages = [...fs.readdirSync(desktop).filter((f) => f.endsWith(".html")),
  ...fs.readdirSync(path.join(desktop, "client")).filter((f) => f.endsWith(".html")).map((f) => "client/" + f)];

// Every file of every page, read once: its header and what it really does.
const files = new Map();
for (const page of pages) {
  for (const file of pageScripts(page)) {
    if (files.has(file) || KITS[file]) continue;
    const text = fs.readFileSync(path.join(desktop, file), "utf8");
    files.set(file, { head: header(file, text), ...analyse(file, text) });
  }
}

// Names with users outside the pages' own files. Each list says where they are.
const OTHER_USERS = new Set([
  // the mesh files tools/mesh.js writes at build time call it
  "registerMesh",
  // the end-to-end tests and tools/quick_shots.js read these in the real host, where no test
  // hook can be installed before the page loads
  "originalIrta", "dragged", "applyLook", "remote57",
  // the day check and the tasks of the companion screen read the local clock
  "localClock",
  // the quick panel's tools and the composer's "Ещё" open routines and the free editor; the send
  // pipeline's steps call their hooks by name (window[step.hook])
  "openRoutine", "routineDraft", "postRoutine", "cleanCopy", "openDesk", "openSkillEditor",
  // the "Центр Ирты" hub's entries look these up by name when drawn
  "openShelf", "openGuard", "openInitiative", "restoreChats",
  // the synchronisation's switch and the drafts list: its settings section calls them today, the
  // personal hub's entries are to come
  "changeSync", "drafts69",
  // the send pipeline looks these up by name (main.js's later(…)); the message tools and the
  // tests open the screen and answer attachments directly; the benchmark drives process68 in the
  // real host
  "files68", "attachments68", "pendingFiles68", "attach68", "process68", "exportAnswer68", "filesAnswer68", "clearFiles68",
  // the hub "Центр Ирты" opens these by name (core65.js's hook("openMemory"))
  "openMemory", "openDevices",
  // the send pipeline's model question in a project carries these (main.js looks currentProject33
  // up by name), and its chat commands and private flag come from flow68.js the same way
  "projectData", "currentProject33", "chatCommand68", "private68",
  // the host's streamed cloud_api hands the answer's lines to it
  "irtaStream68",
  // main.js's send walk looks the steps' hooks up by name (send.js's sendSteps)
  "openMemoryForm", "startJob", "openTasksPanel",
]);

// Who uses a name: any page file that reads it (declared or not), the host, or OTHER_USERS.
const usedBy = (name, except) => HOST_WORDS.has(name) || OTHER_USERS.has(name) ||
  [...files].some(([f, info]) => f !== except && (info.free.has(name) || (info.head && info.head.uses.includes(name))));

test("the page files and their scripts are found", () => {
  assert.ok(pages.includes("quick.html") && pages.includes("index.html") && pages.includes("appearance.html"));
  assert.ok(files.has("quick.js") && files.has("keys.js") && files.has("client/engine57.js"));
  assert.ok(HOST_WORDS.has("pausePet") && HOST_WORDS.has("irtaSelection"), "the host's hooks are read from src/");
});

for (const page of pages.filter((p) => !PENDING.includes(p))) {
  test(`${page}: each file provides what it says and uses only what came before or the host`, () => {
    const problems = [];
    const provided = new Map(HOST.map((n) => [n, "the host"]));
    const scripts = pageScripts(page);
    const later = new Map();
    scripts.forEach((file, i) => {
      for (const n of KITS[file] || files.get(file)?.head?.provides || []) if (!later.has(n)) later.set(n, i);
    });
    scripts.forEach((file, index) => {
      if (KITS[file]) { for (const n of KITS[file]) provided.set(n, file); return; }
      const info = files.get(file);
      if (!info.head) { problems.push(`${file}: line 1 is not "// Provides: …. Uses: …."`); return; }
      if (!info.oneScope) problems.push(`${file}: the body is not one scope (() => { "use strict"; … })();`);
      for (const n of info.implicit) problems.push(`${file}: assigns the undeclared name ${n}`);
      const { provides, uses } = info.head;
      for (const [name, { load, bare }] of info.free) {
        if (provides.includes(name)) continue;  // reading its own published name back, e.g. window.x
        if (!uses.includes(name)) problems.push(`${file}: uses ${name}, not in its Uses`);
        else if (!provided.has(name) && bare) {
          // A later file may serve a call made after the page has loaded, never the loading itself.
          if (!later.has(name) || later.get(name) <= index) problems.push(`${file}: uses ${name}, provided by no file of the page nor the host`);
          else if (load) problems.push(`${file}: reads ${name} while loading, before ${scripts[later.get(name)]} provides it`);
        }
      }
      for (const name of uses) {
        if (!info.free.has(name)) problems.push(`${file}: lists ${name} in Uses but does not use it`);
      }
      for (const name of info.published) if (!provides.includes(name)) problems.push(`${file}: publishes ${name}, not in its Provides`);
      for (const name of provides) {
        if (!info.published.has(name)) problems.push(`${file}: provides ${name} but does not publish it on window`);
        if (!usedBy(name, file)) problems.push(`${file}: provides ${name}, used by no page file nor the host`);
        if (provided.has(name) && provided.get(name) !== "the host") problems.push(`${file}: provides ${name}, already provided by ${provided.get(name)}`);
        provided.set(name, file);
      }
    });
    assert.deepEqual(problems, []);
  });
}

test("a planted undeclared use is caught", () => {
  const text = "// Provides: shown. Uses: —.\n(() => {\n  \"use strict\";\n  const shown = () => hidden();\n  Object.assign(window, { shown });\n})();\n";
  const info = analyse("planted.js", text);
  assert.deepEqual([...info.free], [["hidden", { load: false, bare: true }]]);
  assert.deepEqual([...info.published], ["shown"]);
  assert.equal(info.oneScope, true);
  const loose = analyse("loose.js", "// Provides: —. Uses: —.\nlet leaked = 1;\nwindow.other = 2;\n");
  assert.equal(loose.oneScope, false);
  assert.deepEqual([...loose.published], ["other"]);
});
