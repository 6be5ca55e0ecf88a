// End-to-end harness: a private X display (Xvfb) with openbox, xcompmgr and a D-Bus session,
// the real executable with its inspection channel, and clean-up of only what it started.
const { spawn, execFile } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const root = path.resolve(__dirname, "../..");
const executable = process.env.IRTA_EXE || path.join(root, "build", "irta");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// A wait that does not keep the test process alive by itself.
const grace = (ms) => new Promise((r) => setTimeout(r, ms).unref());

// A page with its libraries may take this long to load on a machine shared by many test runs.
const pageLoad = 30000;

// The deadline only bounds a failure: on a loaded machine the first frames of a software-GL
// page come late, and a passing wait never takes longer than its state does.
async function until(check, { timeout = 30000, every = 50, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(every);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last && last.message ? last.message : JSON.stringify(last)})`);
}

function run(cmd, args, env, opts = {}) {
  return new Promise((resolve, reject) => {
    execFile(cmd, args, { env, timeout: opts.timeout || 20000, maxBuffer: 16 << 20, encoding: opts.encoding || "utf8" },
      (err, stdout, stderr) => (err && !opts.allowFail ? reject(Object.assign(err, { stdout, stderr })) : resolve({ stdout, stderr, code: err ? err.code : 0 })));
  });
}

// Openbox configuration: margins make the work area differ from the screen; `held` names more
// key combinations openbox keeps for itself (its own spelling, "A-S-x").
function openboxConfig(dir, margins, held = []) {
  const m = { top: 0, bottom: 0, left: 0, right: 0, ...(margins || {}) };
  const file = path.join(dir, "openbox.xml");
  fs.writeFileSync(file, `<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>${m.top}</top><bottom>${m.bottom}</bottom><left>${m.left}</left><right>${m.right}</right></margins>
  <focus><focusNew>no</focusNew></focus>
  <placement><policy>Smart</policy></placement>
  <keyboard><keybind key="A-space"><action name="ShowMenu"><menu>client-menu</menu></action></keybind>${held.map((k) => `<keybind key="${k}"><action name="Unfocus"/></keybind>`).join("")}</keyboard>
</openbox_config>
`);
  return file;
}

// Everything any desktop started, so an interrupted test file still ends its own processes.
const started = new Set();
function endAll() {
  for (const child of started) {
    if (child.exitCode === null && child.signalCode === null) {
      try { process.kill(child.pid, "SIGKILL"); } catch {}
    }
  }
}
process.on("exit", endAll);
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.on(signal, () => {
    endAll();
    process.exit(128 + (signal === "SIGINT" ? 2 : signal === "SIGTERM" ? 15 : 1));
  });
}

// Starts a desktop: { env, display, dir, stop, spawn(cmd,args), xdotool(...args) }.
async function startDesktop({ width = 1280, height = 800, margins, held, compositor = true, windowManager = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "irta-e2e-"));
  const runtime = path.join(dir, "run");
  const home = path.join(dir, "home");
  fs.mkdirSync(runtime, { mode: 0o700 });
  fs.mkdirSync(home);
  const children = [];
  const own = (child) => {
    children.push(child);
    started.add(child);
    child.once("exit", () => started.delete(child));
    return child;
  };

  // Xvfb picks a free display number itself and tells it on the descriptor.
  const xvfb = own(spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp", "-noreset"],
    { stdio: ["ignore", "ignore", "ignore", "pipe"] }));
  const display = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve(":" + text.trim());
    });
    xvfb.on("exit", () => reject(new Error("Xvfb did not start")));
    setTimeout(() => reject(new Error("Xvfb timed out")), 10000).unref();
  });

  const env = {
    PATH: process.env.PATH, LANG: "C.UTF-8", DISPLAY: display, HOME: home, XDG_RUNTIME_DIR: runtime,
    XDG_CONFIG_HOME: path.join(home, ".config"), XDG_DATA_HOME: path.join(home, ".local/share"),
    XDG_CACHE_HOME: path.join(home, ".cache"), GDK_BACKEND: "x11", NO_AT_BRIDGE: undefined,
  };
  delete env.NO_AT_BRIDGE;

  // A private session bus; the address arrives on its standard output.
  const dbus = own(spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { env, stdio: ["ignore", "pipe", "ignore"] }));
  env.DBUS_SESSION_BUS_ADDRESS = await new Promise((resolve, reject) => {
    let text = "";
    dbus.stdout.on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve(text.trim());
    });
    setTimeout(() => reject(new Error("dbus-daemon timed out")), 10000).unref();
  });

  if (windowManager) {
    own(spawn("openbox", ["--config-file", openboxConfig(dir, margins, held)], { env, stdio: "ignore" }));
    await until(async () => (await run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], env, { allowFail: true })).stdout.includes("window id"),
      { what: "openbox" });
  }
  if (compositor) own(spawn("xcompmgr", [], { env, stdio: "ignore" }));

  const desktop = {
    dir, env, display, home,
    spawn(cmd, args = [], extraEnv = {}, opts = {}) {
      return own(spawn(cmd, args, { env: { ...env, ...extraEnv }, stdio: opts.stdio || "ignore" }));
    },
    xdotool: (...args) => run("xdotool", args, env),
    run: (cmd, args, opts) => run(cmd, args, env, opts),
    async screenshot(file) {
      await run("import", ["-window", "root", file], env);
      return file;
    },
    // One pixel of the screen as [r, g, b].
    async pixel(x, y) {
      const { stdout } = await run("import", ["-window", "root", "-crop", `1x1+${x}+${y}`, "-depth", "8", "txt:-"], env);
      return stdout.match(/\((\d+),(\d+),(\d+)/).slice(1, 4).map(Number);
    },
    // The box [x, y, width, height] in screen pixels of the dark pixels (a bubble's strip)
    // within a region [x, y, width, height] of the screen; null when there are none.
    async darkBox([x, y, w, h]) {
      const file = path.join(dir, ".dark.png");
      await run("import", ["-window", "root", file], env);
      const { stdout } = await run("convert", [file, "-crop", `${w}x${h}+${x}+${y}`, "+repage",
        "-fx", "(r<0.25 && g<0.25 && b<0.32) ? 1 : 0", "-format", "%@", "info:"], env);
      const m = stdout.trim().match(/^(\d+)x(\d+)\+(\d+)\+(\d+)$/);
      if (!m || Number(m[1]) < 4) return null;
      return [x + Number(m[3]), y + Number(m[4]), Number(m[1]), Number(m[2])];
    },
    async stop() {
      const ended = (child) => child.exitCode !== null || child.signalCode !== null;
      for (const child of children.reverse()) {
        if (!ended(child)) {
          try { process.kill(child.pid, "SIGTERM"); } catch {}
        }
      }
      const deadline = Date.now() + 2000;
      while (children.some((c) => !ended(c)) && Date.now() < deadline) await sleep(20);
      for (const child of children) {
        if (!ended(child)) {
          try { process.kill(child.pid, "SIGKILL"); } catch {}
        }
      }
      // WebKit's helper processes may still be writing caches for a moment after their parent ended.
      for (let i = 0; ; i++) {
        try {
          fs.rmSync(dir, { recursive: true, force: true });
          break;
        } catch (e) {
          if (i === 50) break;  // a leftover temporary folder is not worth failing a test for
          await sleep(100);
        }
      }
    },
  };
  return desktop;
}

// A line-based JSON client of the inspection channel.
function connect(socketPath) {
  return new Promise((resolve, reject) => {
    const sock = net.createConnection(socketPath);
    let buffer = "";
    const waiting = [];
    sock.on("data", (d) => {
      buffer += d;
      let nl;
      while ((nl = buffer.indexOf("\n")) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        const w = waiting.shift();
        if (w) w(JSON.parse(line));
      }
    });
    sock.on("error", reject);
    sock.on("connect", () => {
      // Requests are answered in order, one at a time.
      let chain = Promise.resolve();
      const ask = (request) => {
        const p = chain.then(() => new Promise((r) => { waiting.push(r); sock.write(JSON.stringify(request) + "\n"); }));
        chain = p.catch(() => {});
        return p;
      };
      resolve({
        ask,
        async windows() { return (await ask({ op: "windows" })).value; },
        async window(label) { return (await this.windows()).find((w) => w.label === label); },
        // Evaluates an async function body in a window's page; throws on a script error.
        async eval(label, script) {
          const a = await ask({ op: "eval", label, script });
          if (!a.ok) throw new Error(a.error);
          return a.value;
        },
        async started() { return (await ask({ op: "stats" })).value.started; },
        navigate: (label, uri) => ask({ op: "navigate", label, uri }),
        // A cookie put straight into a window's cookie store (any value, even one no server could set).
        cookie: (label, domain, name, value) => ask({ op: "cookie", label, domain, name, value }),
        close: (label) => ask({ op: "close", label }),
        end: () => sock.end(),
      });
    });
  });
}

// Starts the companion on a desktop and connects to its inspection channel.
// `exe` runs another copy of the executable (for example one beside a stand-in helper).
async function startIrta(desktop, { env = {}, args = [], exe = executable } = {}) {
  const socketPath = path.join(desktop.dir, `inspect-${Date.now()}-${Math.random().toString(16).slice(2)}.sock`);
  const proc = desktop.spawn(exe, args, { IRTA_INSPECT: socketPath, ...env }, { stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  proc.stderr.on("data", (d) => { stderr += d; });
  // The socket's file appears when it is bound, a moment before it listens: retry until it takes.
  const inspect = await until(() => fs.existsSync(socketPath) && connect(socketPath).catch(() => null),
    { what: "inspection socket", timeout: 15000 });
  await until(async () => {
    const m = await inspect.window("mascot");
    return m && m.visible;
  }, { what: "mascot window", timeout: 15000 });
  return {
    proc, inspect, socketPath,
    stderr: () => stderr,
    // Waits until a window's page has finished loading.
    async loaded(label) {
      // A fresh view reports about:blank as complete before its page starts.
      return until(() => inspect.eval(label, "return document.readyState === 'complete' && location.href !== 'about:blank'"),
        { what: `${label} loaded`, timeout: pageLoad });
    },
    async stop() {
      inspect.end();
      if (proc.exitCode === null && proc.signalCode === null) {
        process.kill(proc.pid, "SIGTERM");
        await Promise.race([new Promise((r) => proc.once("exit", r)), grace(3000)]);
        if (proc.exitCode === null && proc.signalCode === null) process.kill(proc.pid, "SIGKILL");
      }
    },
  };
}

// The share of clearly blue pixels (the star's body) in a region [x, y, w, h] of a picture file.
async function blueShare(desktop, file, [x, y, w, h]) {
  const { stdout } = await desktop.run("convert", [file, "-crop", `${w}x${h}+${x}+${y}`, "+repage",
    "-fx", "(b>0.6 && r<0.5) ? 1 : 0", "-format", "%[fx:mean]", "info:"]);
  return Number(stdout);
}

// Every process below `pid` whose program is WebKit's web process (through the sandbox's helpers).
function webProcesses(pid) {
  const parent = new Map();
  for (const p of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      parent.set(Number(p), { ppid: Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]), comm: stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")) });
    } catch {}
  }
  const below = [pid];
  for (let i = 0; i < below.length; i++) for (const [c, { ppid }] of parent) if (ppid === below[i]) below.push(c);
  return below.filter((p) => parent.get(p)?.comm === "WebKitWebProces");
}

module.exports = { startDesktop, startIrta, connect, until, sleep, run, blueShare, webProcesses, executable, root, pageLoad };
