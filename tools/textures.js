#!/usr/bin/env node
// Writes the body textures of the glass and plush materials (desktop/glass.png, desktop/plush.png).
// The image covers the star's view box from (-19, -19), 350 units square; the page clips it to the outline.
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");

function crc32(buf) {
  let c, crc = ~0;
  for (const b of buf) {
    c = (crc ^ b) & 255;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return ~crc >>> 0;
}

function png(width, height, rgba) {
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(td));
    return Buffer.concat([len, td, crc]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(width, 0);
  head.writeUInt32BE(height, 4);
  head.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", head),
    chunk("IDAT", zlib.deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

// A small deterministic generator so the files are reproducible.
function random(seed) {
  return () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 4294967296);
}

function image(size, shade) {
  const data = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const [r, g, b, a] = shade(x, y);
      const i = (y * size + x) * 4;
      data[i] = r; data[i + 1] = g; data[i + 2] = b; data[i + 3] = Math.max(0, Math.min(255, Math.round(a * 255)));
    }
  }
  return png(size, size, data);
}

const smooth = (e0, e1, v) => {
  const t = Math.max(0, Math.min(1, (v - e0) / (e1 - e0)));
  return t * t * (3 - 2 * t);
};

// Glass: a broad soft sheen on the upper left, a bright spot in it, a light edge at the lower right.
function glass(x, y) {
  const u = x - 19, v = y - 19;                  // view-box units
  const rot = (-34 * Math.PI) / 180;
  const dx = u - 118, dy = v - 102;
  const ex = (dx * Math.cos(rot) - dy * Math.sin(rot)) / 78;
  const ey = (dx * Math.sin(rot) + dy * Math.cos(rot)) / 30;
  const sheen = 0.5 * (1 - smooth(0.35, 1, Math.hypot(ex, ey)));
  const spot = 0.75 * (1 - smooth(4, 13, Math.hypot(u - 92, v - 118)));
  const edge = 0.28 * smooth(150, 172, Math.hypot(u - 150, v - 150)) * smooth(0, 60, u + v - 250);
  return [255, 255, 255, Math.min(0.85, sheen + spot + edge)];
}

// Plush: a fine pile of light and dark fibres.
function plushShade() {
  const rnd = random(61);
  return () => {
    const n = rnd();
    if (n < 0.18) return [255, 255, 255, 0.1 + 0.12 * rnd()];
    if (n < 0.34) return [20, 24, 48, 0.08 + 0.1 * rnd()];
    return [0, 0, 0, 0];
  };
}

if (require.main === module) {
  const out = path.join(__dirname, "..", "desktop");
  fs.writeFileSync(path.join(out, "glass.png"), image(350, glass));
  fs.writeFileSync(path.join(out, "plush.png"), image(175, plushShade()));
}

module.exports = { png };
