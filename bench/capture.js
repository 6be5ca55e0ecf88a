// Time of the picture step on a 1920 × 1080 display under Xvfb, less the fixed 330 ms
// pause that lets the hidden windows leave the screen: node bench/capture.js [build]
const path = require("node:path");
const build = path.resolve(process.argv[2] || "build");
process.env.IRTA_EXE = process.env.IRTA_EXE || path.join(build, "irta");
const { startDesktop, startIrta } = require("../tests/support/desktop");

(async () => {
  const desktop = await startDesktop({ width: 1920, height: 1080 });
  try {
    const irta = await startIrta(desktop);
    await irta.loaded("quick");
    const times = [];
    let size = 0;
    for (let i = 0; i < 10; ++i) {
      const ms = await irta.inspect.eval("quick", `const t = performance.now();
        const v = await irtaBridge.invoke("visual_step", { op: "capture", x: 0.5, y: 0.5, text: "" });
        return [performance.now() - t, v.length];`);
      times.push(ms[0] - 330);
      size = ms[1];
    }
    times.sort((a, b) => a - b);
    console.log(`capture 1920x1080: median ${times[5].toFixed(1)} ms, worst ${times[9].toFixed(1)} ms beyond the pause;` +
      ` Base64 ${size} characters`);
    console.log(`@@\tscreen capture 1920x1080, median\t${times[5].toFixed(1)} ms\t`);
    await irta.stop();
  } finally {
    await desktop.stop();
  }
})();
