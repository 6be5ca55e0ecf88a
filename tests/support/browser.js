// Chromium for page tests: a loopback server of the staged page tree (build/pages) and
// a fake invoke bridge that records every command and answers from a table the test sets.
const http = require("node:http");
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "../..");
const pages = process.env.IRTA_PAGES || path.join(root, "build", "pages");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8",
  ".json": "application/json", ".svg": "image/svg+xml", ".png": "image/png", ".jpg": "image/jpeg",
  ".woff2": "font/woff2", ".ttf": "font/ttf", ".wasm": "application/wasm",
};

// Serves build/pages, plus any extra routes a test adds: { "/path": { type, body } }.
function serve(extra = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://localhost");
    const route = extra[url.pathname];
    if (route) {
      res.writeHead(route.status || 200, { "Content-Type": route.type || "text/html; charset=utf-8", ...(route.headers || {}) });
      return res.end(route.body);
    }
    const file = path.join(pages, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ""));
    if (!file.startsWith(pages) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end("not found");
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    const { port } = server.address();
    resolve({ server, origin: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
  }));
}

function chromiumPath() {
  if (process.env.IRTA_CHROMIUM) return process.env.IRTA_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    const p = path.join(dir, "chromium");
    if (fs.existsSync(p)) return p;
  }
  return "/usr/bin/chromium";
}

async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
  });
}

// The page API the host injects, faked: window.irtaBridge with invoke/emit/listen.
// `answers` maps a command name to a value, or to { error: "text" } for a rejection.
function bridgeScript(answers = {}) {
  return `(() => {
    const answers = ${JSON.stringify(answers)};
    window.__calls = [];
    window.__answers = answers;
    const listeners = new Map();
    window.irtaBridge = Object.freeze({
      invoke(name, args = {}) {
        window.__calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
        const a = window.__answers[name];
        if (a && typeof a === "object" && "error" in a) return Promise.reject(a.error);
        return Promise.resolve(a === undefined ? null : a);
      },
      emit(target, event, payload) { window.__calls.push({ emit: event, target, payload }); return Promise.resolve(null); },
      listen(event, fn) {
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event).add(fn);
        return Promise.resolve(() => listeners.get(event).delete(fn));
      },
    });
    window.__irtaDeliver = (event, payload) => { for (const fn of listeners.get(event) || []) fn(payload); };
    // The test hook of the page files: their inner names become window's, to read and to set.
    window.irtaPeek = (names) => {
      for (const [name, d] of Object.entries(Object.getOwnPropertyDescriptors(names))) Object.defineProperty(window, name, { ...d, configurable: true });
    };
  })();`;
}

// A new page with the fake bridge installed before any page script runs.
async function open(browser, url, { answers, viewport } = {}) {
  const context = await browser.newContext({ viewport: viewport || { width: 480, height: 480 } });
  await context.addInitScript(bridgeScript(answers));
  const page = await context.newPage();
  await page.goto(url);
  return { context, page };
}

// One page server, one browser and, with `cloud`, the service double for a whole test file: started
// before its first test, closed after its last (the browser first: the server waits for its
// connections). The fields are there once the tests run. `onRequest` sees every request first.
function browserSuite({ routes, cloud = false, onRequest } = {}) {
  const test = require("node:test");
  const suite = { server: null, browser: null, cloud: null };
  test.before(async () => {
    [suite.server, suite.browser, suite.cloud] = await Promise.all([
      serve(routes), launch(), cloud ? require("../service/double").start() : null]);
    if (onRequest) suite.server.server.prependListener("request", onRequest);
  });
  test.after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
    await suite.cloud?.stop();
  });
  return suite;
}

module.exports = { serve, launch, open, browserSuite, bridgeScript, pages, root };
