#!/usr/bin/env node
// Builds the star body meshes from the shared outline and writes them as page scripts:
// <out>/mesh/0.js (studio, fine) and <out>/mesh/live61.js (mascot, light), both mesh id 0.
// The body is the outline inflated like a stuffed toy: the height is the square root of a
// membrane under even pressure, so the middle is a soft dome, each arm gets a round cross
// section as thick as it is wide, and the edge meets the back half with a vertical tangent.
// Usage: node tools/mesh.js <output folder>
const fs = require("node:fs");
const path = require("node:path");

const CENTRE = [156, 155];   // rotation centre of the star in the page's view box
const SWELL = 1.05;          // the stuffed body fills the outline stroke as well
const DEPTH = 58.5;          // half thickness at the thickest point
const BEND_WEIGHT = 30;      // extra outline samples per radian of turning (rounded tips)
const RESOLUTIONS = [
  { file: "0.js", vertices: 41814, rings: 70 },
  { file: "live61.js", vertices: 7368, rings: 29 },
];

// ---- the outline: absolute M/C/Z commands, flattened to a dense closed polyline in body units
function outlineFrom(styleSource) {
  const m = styleSource.match(/const silhouette = "([^"]+)"/);
  if (!m) throw new Error("silhouette not found in style.js");
  const tokens = m[1].match(/[MCZ]|-?\d*\.?\d+(?:e-?\d+)?/g);
  const cubics = [];
  let at = null;
  for (let i = 0; i < tokens.length;) {
    const op = tokens[i++];
    if (op === "M") at = [+tokens[i++], +tokens[i++]];
    else if (op === "C") {
      const c = [at];
      for (let k = 0; k < 3; k++) c.push([+tokens[i++], +tokens[i++]]);
      cubics.push(c);
      at = c[3];
    } else if (op !== "Z") throw new Error("unexpected path command " + op);
  }
  const points = [];
  for (const c of cubics) {
    for (let s = 0; s < 256; s++) {
      const t = s / 256, u = 1 - t;
      const b = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t];
      const x = b[0] * c[0][0] + b[1] * c[1][0] + b[2] * c[2][0] + b[3] * c[3][0];
      const y = b[0] * c[0][1] + b[1] * c[1][1] + b[2] * c[2][1] + b[3] * c[3][1];
      points.push([SWELL * (x - CENTRE[0]), SWELL * (CENTRE[1] - y)]);
    }
  }
  let area = 0;
  for (let i = 0; i < points.length; i++) {
    const a = points[i], b = points[(i + 1) % points.length];
    area += a[0] * b[1] - b[0] * a[1];
  }
  if (area < 0) points.reverse();   // counter-clockwise seen from the front (+z)
  return points;
}

// Position along the outline by a parameter t in [0, 1) that runs faster on straight stretches
// and slower round the tips, so tips get more samples.
function parameterise(points) {
  const n = points.length;
  const turn = points.map((p, i) => {
    const a = points[(i + n - 1) % n], b = points[(i + 1) % n];
    const d1 = Math.atan2(p[1] - a[1], p[0] - a[0]), d2 = Math.atan2(b[1] - p[1], b[0] - p[0]);
    let d = d2 - d1;
    while (d > Math.PI) d -= 2 * Math.PI;
    while (d < -Math.PI) d += 2 * Math.PI;
    return Math.abs(d);
  });
  const cum = [0];
  for (let i = 0; i < n; i++) {
    const a = points[i], b = points[(i + 1) % n];
    cum.push(cum[i] + Math.hypot(b[0] - a[0], b[1] - a[1]) + BEND_WEIGHT * (turn[i] + turn[(i + 1) % n]) / 2);
  }
  const total = cum[n];
  return (t) => {
    const w = (t - Math.floor(t)) * total;
    let lo = 0, hi = n;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (cum[mid] <= w) lo = mid; else hi = mid;
    }
    const f = (w - cum[lo]) / (cum[lo + 1] - cum[lo] || 1);
    const a = points[lo], b = points[(lo + 1) % n];
    return [a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f];
  };
}

// ---- topology: a pole in the middle, rings of shrunken outlines out to the edge
// Ring k of `rings` sits at the fraction sin(k·π/2/rings) of the outline, so the rings are even
// in angle over the rounded edge; inner rings carry fewer points.
function ringCounts(around, rings) {
  const counts = [];
  for (let k = 1; k <= rings; k++) counts.push(k === rings ? around : Math.max(6, Math.round(around * Math.sin(k * Math.PI / 2 / rings))));
  return counts;
}
const vertexTotal = (counts) => 2 + 2 * counts.slice(0, -1).reduce((a, b) => a + b, 0) + counts[counts.length - 1];

// Point counts per ring for an exact vertex total: the nearest even spread, then single rings nudged.
function fitCounts(target, rings) {
  let around = 8;
  while (vertexTotal(ringCounts(around + 1, rings)) <= target) around++;
  const counts = ringCounts(around, rings);
  let diff = target - vertexTotal(counts);
  if (diff % 2) { counts[rings - 1]++; diff--; }
  // Each inner ring point adds two vertices (front and back); spread the rest over the outer rings.
  for (let k = rings - 2; diff > 0; k = k > rings / 2 ? k - 1 : rings - 2) { counts[k]++; diff -= 2; }
  if (vertexTotal(counts) !== target) throw new Error("cannot reach " + target + " vertices");
  return counts;
}

// Joins two closed rings whose points are spread evenly in t (both start at t = 0).
function stitch(inner, outer, tris) {
  const a = inner.length, b = outer.length;
  let i = 0, j = 0;
  while (i < a || j < b) {
    const ta = (i + 1) / a, tb = (j + 1) / b;
    if (j >= b || (i < a && ta <= tb)) {
      tris.push([inner[i], inner[(i + 1) % a], outer[j % b]]);
      i++;
    } else {
      tris.push([inner[i % a], outer[(j + 1) % b], outer[j]]);
      j++;
    }
  }
}

// ---- height: a membrane fixed at the edge under even pressure (P1 finite elements), then
// z = DEPTH·sqrt(h / max h)
function membrane(xy, tris, fixed) {
  const n = xy.length;
  const rows = Array.from({ length: n }, () => new Map());
  const load = new Float64Array(n);
  const add = (i, j, w) => rows[i].set(j, (rows[i].get(j) || 0) + w);
  for (const [p, q, r] of tris) {
    const ids = [p, q, r];
    const [a, b, c] = ids.map((i) => xy[i]);
    const area = Math.abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    if (area < 1e-12) continue;
    for (let e = 0; e < 3; e++) {
      const i = ids[e], j = ids[(e + 1) % 3], k = ids[(e + 2) % 3];
      const u = [xy[i][0] - xy[k][0], xy[i][1] - xy[k][1]];
      const v = [xy[j][0] - xy[k][0], xy[j][1] - xy[k][1]];
      const cot = (u[0] * v[0] + u[1] * v[1]) / Math.abs(u[0] * v[1] - u[1] * v[0]);
      add(i, j, -cot / 2); add(j, i, -cot / 2); add(i, i, cot / 2); add(j, j, cot / 2);
    }
    for (const i of ids) load[i] += area / 3;
  }
  // Conjugate gradients on the free vertices, Jacobi preconditioned.
  const free = [];
  for (let i = 0; i < n; i++) if (!fixed[i]) free.push(i);
  const diag = new Float64Array(n);
  for (const i of free) diag[i] = rows[i].get(i);
  const h = new Float64Array(n);
  const apply = (x, out) => {
    for (const i of free) {
      let s = 0;
      for (const [j, w] of rows[i]) if (!fixed[j]) s += w * x[j];
      out[i] = s;
    }
  };
  const r = new Float64Array(n), z = new Float64Array(n), p = new Float64Array(n), ap = new Float64Array(n);
  for (const i of free) { r[i] = load[i]; z[i] = r[i] / diag[i]; p[i] = z[i]; }
  let rz = 0;
  for (const i of free) rz += r[i] * z[i];
  const norm0 = Math.sqrt(free.reduce((s, i) => s + load[i] * load[i], 0));
  for (let it = 0; it < 20000; it++) {
    apply(p, ap);
    let pap = 0;
    for (const i of free) pap += p[i] * ap[i];
    const alpha = rz / pap;
    let rr = 0;
    for (const i of free) { h[i] += alpha * p[i]; r[i] -= alpha * ap[i]; rr += r[i] * r[i]; }
    if (Math.sqrt(rr) < 1e-10 * norm0) break;
    let rz2 = 0;
    for (const i of free) { z[i] = r[i] / diag[i]; rz2 += r[i] * z[i]; }
    const beta = rz2 / rz;
    rz = rz2;
    for (const i of free) p[i] = z[i] + beta * p[i];
  }
  return h;
}

function body(outline, target, rings) {
  const at = parameterise(outline);
  const counts = fitCounts(target, rings);
  // Front: pole, rings 1..rings (the last is the edge, shared with the back).
  const xy = [[0, 0]];
  const front = [];
  counts.forEach((m, k) => {
    const rho = k === rings - 1 ? 1 : Math.sin((k + 1) * Math.PI / 2 / rings);
    const ring = [];
    for (let i = 0; i < m; i++) {
      const p = at(i / m);
      ring.push(xy.length);
      xy.push([rho * p[0], rho * p[1]]);
    }
    front.push(ring);
  });
  const tris = [];
  const fan = front[0];
  for (let i = 0; i < fan.length; i++) tris.push([0, fan[i], fan[(i + 1) % fan.length]]);
  for (let k = 0; k + 1 < front.length; k++) stitch(front[k], front[k + 1], tris);
  // Every front triangle counter-clockwise seen from +z.
  for (const t of tris) {
    const [a, b, c] = t.map((i) => xy[i]);
    if ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]) < 0) t.reverse();
  }
  const edge = new Set(front[front.length - 1]);
  const fixed = xy.map((_, i) => edge.has(i));
  const h = membrane(xy, tris, fixed);
  const top = Math.max(...h);
  const height = Array.from(h, (v) => (v > 0 ? DEPTH * Math.sqrt(v / top) : 0));

  // Back: a mirror copy of every vertex off the edge.
  const frontCount = xy.length;
  const backOf = new Int32Array(frontCount).fill(-1);
  const pos = xy.map((p, i) => [p[0], p[1], height[i]]);
  for (let i = 0; i < frontCount; i++) {
    if (edge.has(i)) { backOf[i] = i; continue; }
    backOf[i] = pos.length;
    pos.push([xy[i][0], xy[i][1], -height[i]]);
  }
  const all = tris.concat(tris.map(([a, b, c]) => [backOf[a], backOf[c], backOf[b]]));
  if (pos.length !== target) throw new Error(`built ${pos.length} vertices, wanted ${target}`);

  // Vertex normals: area-weighted face normals of the closed surface.
  const nrm = pos.map(() => [0, 0, 0]);
  for (const [a, b, c] of all) {
    const p = pos[a], q = pos[b], r = pos[c];
    const u = [q[0] - p[0], q[1] - p[1], q[2] - p[2]], v = [r[0] - p[0], r[1] - p[1], r[2] - p[2]];
    const f = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
    for (const i of [a, b, c]) for (let d = 0; d < 3; d++) nrm[i][d] += f[d];
  }
  return { pos, nrm: nrm.map((n) => { const l = Math.hypot(...n) || 1; return n.map((v) => v / l); }), tris: all };
}

// The little-endian layout the page reads: count, 12-byte vertex records, 16-bit indices.
function encode({ pos, nrm, tris }) {
  const n = pos.length;
  if (n > 65535) throw new Error("too many vertices for 16-bit indices");
  const buf = Buffer.alloc(4 + 12 * n + 6 * tris.length);
  buf.writeUInt32LE(n, 0);
  const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));
  pos.forEach((p, i) => {
    const o = 4 + 12 * i;
    for (let d = 0; d < 3; d++) buf.writeInt16LE(clamp(Math.round(p[d] * 64), -32768, 32767), o + 2 * d);
    for (let d = 0; d < 3; d++) buf.writeInt8(clamp(Math.round(nrm[i][d] * 127), -127, 127), o + 6 + d);
    buf.fill(255, o + 9, o + 12);   // white
  });
  let o = 4 + 12 * n;
  for (const t of tris) for (const i of t) { buf.writeUInt16LE(i, o); o += 2; }
  return buf;
}

function main() {
  const out = process.argv[2];
  if (!out) {
    console.error("usage: node tools/mesh.js <output folder>");
    process.exit(2);
  }
  const outline = outlineFrom(fs.readFileSync(path.join(__dirname, "../desktop/style.js"), "utf8"));
  const dir = path.join(out, "mesh");
  fs.mkdirSync(dir, { recursive: true });
  for (const r of RESOLUTIONS) {
    const data = encode(body(outline, r.vertices, r.rings));
    // Written beside and renamed, so an interrupted build never leaves half a file.
    const file = path.join(dir, r.file);
    fs.writeFileSync(file + ".part", `registerMesh(0, "${data.toString("base64")}");\n`);
    fs.renameSync(file + ".part", file);
  }
}

if (require.main === module) main();
module.exports = { outlineFrom, body, encode };
