// The picture step on a display wider than the picture limit: JPEG at most 1600 px on its
// longer side, taken with the mascot out of the way, leaving no folder behind.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startDesktop, startIrta, until, blueShare } = require("../support/desktop");

// Width and height from the first start-of-frame marker of a JPEG.
function jpegSize(bytes) {
  for (let i = 2; i + 9 < bytes.length;) {
    if (bytes[i] !== 0xff) return null;
    const marker = bytes[i + 1];
    const length = bytes.readUInt16BE(i + 2);
    if (marker >= 0xc0 && marker <= 0xc3) return [bytes.readUInt16BE(i + 7), bytes.readUInt16BE(i + 5)];
    i += 2 + length;
  }
  return null;
}

test("capture: a scaled JPEG of the main display without the mascot, and no folder left", async (t) => {
  const desktop = await startDesktop({ width: 2400, height: 1350 });
  t.after(() => desktop.stop());
  const tmp = path.join(desktop.dir, "tmp");
  fs.mkdirSync(tmp);
  const irta = await startIrta(desktop, { env: { TMPDIR: tmp } });
  t.after(() => irta.stop());
  await irta.loaded("quick");
  await irta.loaded("mascot");
  const call = (args) => irta.inspect.eval("quick", `try { return { value: await irtaBridge.invoke("visual_step",
    ${JSON.stringify({ op: "capture", y: 0.5, text: "", ...args })}) }; } catch (e) { return { error: String(e) }; }`);

  assert.deepEqual(await call({ x: 1 }), { error: "Недопустимый шаг" });
  const answer = await call({ x: 0 });
  assert.equal(typeof answer.value, "string", JSON.stringify(answer));
  assert.match(answer.value, /^[A-Za-z0-9+/]+={0,2}$/);
  const picture = Buffer.from(answer.value, "base64");
  assert.deepEqual([...picture.subarray(0, 2)], [0xff, 0xd8]);
  assert.deepEqual(jpegSize(picture), [1600, 900]);
  assert.deepEqual(fs.readdirSync(tmp), [], "capture folder left behind");

  // The mascot is back on screen, but it was not in the picture.
  const mascot = await irta.inspect.window("mascot");
  assert.equal(mascot.visible, true);
  const taken = path.join(desktop.dir, "taken.jpg");
  fs.writeFileSync(taken, picture);
  const region = [mascot.x, mascot.y, mascot.width, mascot.height];
  const f = 1600 / 2400;
  const shot = path.join(desktop.dir, "shot.png");
  await until(async () => blueShare(desktop, await desktop.screenshot(shot), region).then((v) => v > 0.05),
    { what: "the mascot on the screen", every: 200 });
  assert.ok(await blueShare(desktop, taken, region.map((v) => Math.round(v * f))) < 0.01, "mascot in the picture");
});
