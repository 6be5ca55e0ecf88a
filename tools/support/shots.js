// What every shots tool starts from: its two arguments (build folder, default build; output
// folder, default out/shots), the executable they name, the two colour schemes as GTK themes and
// backdrops, a screenshot cropped to one window, and the ways into the chat window.
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "../..");
const build = path.resolve(root, process.argv[2] || "build");
const out = path.resolve(root, process.argv[3] || "out/shots");
process.env.IRTA_EXE = process.env.IRTA_EXE || path.join(build, "irta");
const { startDesktop, startIrta, until, sleep } = require("../../tests/support/desktop");
const { launch, ready } = require("../../tests/e2e/tools/pages");
const service = require("../../tests/service/double");

const local = "irta://localhost/client/app.html";
// The system's colour scheme reaches the pages through the GTK theme.
const schemes = { light: { GTK_THEME: "Adwaita" }, dark: { GTK_THEME: "Adwaita:dark" } };
const backdrops = { light: "#dfe6ee", dark: "#1f2430" };

// Shoots the desktop into `file`, cropped to `box` ({x, y, width, height}) and `margin` around it.
// With `steady` it shoots until two shots agree: on a loaded machine the compositor shows a new
// frame late.
async function cropShot(desktop, box, file, { margin = 0, steady = false } = {}) {
  const crop = `${box.width + 2 * margin}x${box.height + 2 * margin}+${box.x - margin}+${box.y - margin}`;
  const full = path.join(path.dirname(file), `.${path.basename(file, ".png")}-full.png`);
  let last = null;
  for (let i = 0; i < (steady ? 20 : 1); i++) {
    if (steady) await sleep(250);
    await desktop.screenshot(full);
    await desktop.run("convert", [full, "-crop", crop, "+repage", file]);
    const now = steady && fs.readFileSync(file);
    if (last && now.equals(last)) break;
    last = now;
  }
  fs.rmSync(full);
  return file;
}

const windowShot = async (desktop, irta, label, file, options) => cropShot(desktop, await irta.inspect.window(label), file, options);

// The chat window shown as the user opens it: from the quick panel's "full".
async function showChat(irta) {
  await irta.loaded("quick");
  await irta.loaded("main");
  await irta.inspect.eval("quick", "return irtaBridge.invoke('widget_action', { action: 'full' }).then(() => 1)");
  await until(async () => (await irta.inspect.window("main")).visible, { what: "chat shown" });
}

// Signs `name` in to the double in the main window.
async function signIn(irta, cloud, name) {
  await irta.inspect.navigate("main", cloud.origin + cloud.signIn(name));
  await until(async () => (await irta.inspect.window("main")).address === `${cloud.origin}/app.html`, { what: "signed in" });
}

// The chat page signed in as `name`: the freshly opened page is sometimes replaced once in its
// first seconds, so it waits for one that lasted.
async function openSignedIn(irta, name, address = local + "?login=1") {
  await irta.inspect.navigate("main", address);
  await until(() => irta.inspect.eval("main", `return !!window.account && account.code === ${JSON.stringify("acc-" + name)} && performance.now() > 9000`),
    { what: "signed-in chat", timeout: 60000 });
}

// One host on one desktop beside the double, the `pages` ready: `scene({ cloud, desktop, irta })`.
async function withHost({ size, env = {}, pages = ["main"], before }, scene) {
  fs.mkdirSync(out, { recursive: true });
  const cloud = await service.start();
  if (before) before(cloud);
  const desktop = await startDesktop(size);
  // `env` may be a function of the desktop, for settings that live in its home
  const extra = typeof env === "function" ? env(desktop) : env;
  const irta = await launch(desktop, { env: { ...cloud.env, ...extra } });
  try {
    await ready(irta, ...pages);
    await scene({ cloud, desktop, irta });
  } finally {
    await irta.stop();
    await desktop.stop();
    await cloud.stop();
  }
}

// A fresh host per colour scheme, the chat window shown: `scene({ cloud, desktop, irta, inspect,
// page, shot, shade })`, where `shot(name, settle)` waits `settle` ms and crops the chat window
// into `${prefix}-${name}-${shade}.png`. Prints the files at the end.
async function perScheme({ prefix, size, settle = 700 }, scene) {
  fs.mkdirSync(out, { recursive: true });
  const cloud = await service.start();
  const desktop = await startDesktop(size);
  const files = [];
  try {
    for (const [shade, env] of Object.entries(schemes)) {
      const irta = await startIrta(desktop, { env: { ...cloud.env, ...env } });
      const { inspect } = irta;
      const page = (script) => inspect.eval("main", script);
      const shot = async (name, wait = settle) => {
        await sleep(wait);
        files.push(await windowShot(desktop, irta, "main", path.join(out, `${prefix}-${name}-${shade}.png`)));
      };
      try {
        await showChat(irta);
        await scene({ cloud, desktop, irta, inspect, page, shot, shade });
      } finally {
        await irta.stop();
      }
    }
    console.log(files.join("\n"));
  } finally {
    await desktop.stop();
    await cloud.stop();
  }
}

// Runs a tool's main and ends the process with its failure.
function run(main) {
  main().catch((e) => {
    console.error(e.message || e);
    process.exit(1);
  });
}

module.exports = {
  root, build, out, local, schemes, backdrops, cropShot, windowShot, showChat, signIn, openSignedIn, withHost, perScheme, run,
  startDesktop, startIrta, until, sleep, service,
};
