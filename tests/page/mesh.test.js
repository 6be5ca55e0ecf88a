// The generated star meshes: file form, vertex layout, and a closed, outward-facing solid.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const pages = process.env.IRTA_PAGES || path.resolve(__dirname, "../../build/pages");

// Runs a mesh file as the page would and returns the registerMesh calls it made.
function run(file) {
  const calls = [];
  vm.runInNewContext(fs.readFileSync(path.join(pages, "mesh", file), "utf8"), { registerMesh: (id, text) => calls.push({ id, text }) });
  return calls;
}

function decode(text) {
  const b = Buffer.from(text, "base64");
  const n = b.readUInt32LE(0);
  const vertices = [];
  for (let i = 0; i < n; i++) {
    const o = 4 + 12 * i;
    vertices.push({
      p: [0, 1, 2].map((d) => b.readInt16LE(o + 2 * d) / 64),
      n: [0, 1, 2].map((d) => b.readInt8(o + 6 + d) / 127),
      c: [0, 1, 2].map((d) => b[o + 9 + d]),
    });
  }
  const rest = b.length - 4 - 12 * n;
  const indices = [];
  for (let o = 4 + 12 * n; o + 1 < b.length; o += 2) indices.push(b.readUInt16LE(o));
  return { n, vertices, rest, indices };
}

test("mesh files hold one registration of a closed, white, outward-facing star body", () => {
  const cases = [
    { file: "0.js", vertices: 41814 },
    { file: "live61.js", vertices: 7368 },
  ];
  for (const c of cases) {
    const calls = run(c.file);
    assert.equal(calls.length, 1, c.file);
    assert.equal(calls[0].id, 0, c.file);
    const m = decode(calls[0].text);
    assert.equal(m.n, c.vertices, c.file);
    assert.equal(m.rest % 6, 0, `${c.file}: whole triangles of 16-bit indices`);
    assert.ok(m.indices.every((i) => i < m.n), `${c.file}: indices in range`);
    assert.equal(new Set(m.indices).size, m.n, `${c.file}: every vertex used`);

    // Centred on the rotation centre, y up (a mirrored or upside-down body misses these), ±58.5 deep.
    const span = [0, 1, 2].map((d) => [Math.min(...m.vertices.map((v) => v.p[d])), Math.max(...m.vertices.map((v) => v.p[d]))]);
    const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, `${c.file}: ${what} ${got} (want about ${want})`);
    near(span[0][0], -160, 4, "x min"); near(span[0][1], 152, 4, "x max");
    near(span[1][0], -149, 4, "y min"); near(span[1][1], 160, 6, "y max");
    near(span[2][0], -58.5, 0.1, "z min"); near(span[2][1], 58.5, 0.1, "z max");

    assert.ok(m.vertices.every((v) => v.c.every((x) => x === 255)), `${c.file}: all vertices white`);
    for (const v of m.vertices) {
      const len = Math.hypot(...v.n);
      assert.ok(len > 0.97 && len < 1.03, `${c.file}: unit normals`);
      assert.ok(v.n[0] * v.p[0] + v.n[1] * v.p[1] + v.n[2] * v.p[2] > 0, `${c.file}: normal points out at ${v.p}`);
    }

    // Solid: every edge is shared by exactly two triangles that run it in opposite directions.
    const edges = new Map();
    for (let t = 0; t < m.indices.length; t += 3) {
      const [a, b, cc] = m.indices.slice(t, t + 3);
      assert.ok(a !== b && b !== cc && a !== cc, `${c.file}: degenerate triangle`);
      for (const [p, q] of [[a, b], [b, cc], [cc, a]]) {
        const key = p < q ? `${p},${q}` : `${q},${p}`;
        const e = edges.get(key) || { forward: 0, backward: 0 };
        if (p < q) e.forward++; else e.backward++;
        edges.set(key, e);
      }
    }
    for (const [key, e] of edges) assert.ok(e.forward === 1 && e.backward === 1, `${c.file}: edge ${key} used ${e.forward}+${e.backward}`);
  }
});

test("the fine and light bodies have the same shape", () => {
  const fine = decode(run("0.js")[0].text), light = decode(run("live61.js")[0].text);
  // Heights along the x axis agree between the two resolutions.
  const heightAt = (m, x) => {
    const near = m.vertices.filter((v) => v.p[2] > 0 && Math.abs(v.p[1]) < 6 && Math.abs(v.p[0] - x) < 6);
    return near.reduce((s, v) => s + v.p[2], 0) / near.length;
  };
  for (const x of [-100, -40, 0, 40, 100]) {
    const a = heightAt(fine, x), b = heightAt(light, x);
    assert.ok(Math.abs(a - b) < 4, `height at x=${x}: ${a} vs ${b}`);
  }
});
