// Provides: LOOK_DEFAULT, LOOK_RANGES, PALETTE, MATERIALS, validLook, loadLook, toHex, rgb, contrast, stops, starPicture. Uses: irtaPeek, keys.
// The look vector of the companion: stored form, validity, colours and the star outline.
(() => {
  "use strict";

  const LOOK_DEFAULT = Object.freeze([0x318dff, 100, 100, 0, 0, 0, 0, 6, 0]);
  // Inclusive range of every index: colour, size, opacity, movement, accessory, material, sleep, outline, glow.
  const LOOK_RANGES = Object.freeze([[0, 0xffffff], [55, 118], [35, 100], [0, 2], [0, 18], [0, 5], [0, 3], [0, 14], [0, 24]]);
  const PALETTE = Object.freeze([0x318dff, 0x956aff, 0xec60ac, 0xff9644, 0x30c787, 0x37c3ed, 0xababbd]);
  const MATERIALS = Object.freeze(["flat", "glass", "plush", "silk", "pearl", "metal"]);

  // Gradient stops per material as (offset, k): k > 0 lightens towards white, k < 0 darkens.
  const MATERIAL_STOPS = Object.freeze([
    [[0, .38], [.53, 0], [1, -.28]],
    [[0, .08], [.5, 0], [1, -.06]],
    [[0, .17], [.53, 0], [1, -.19]],
    [[0, .7], [.25, .04], [.47, -.28], [.61, .38], [.78, 0], [1, -.2]],
    [[0, .8], [.27, .1], [.51, .64], [.72, 0], [1, .47]],
    [[0, -.32], [.27, .6], [.39, .04], [.51, .95], [.54, -.54], [.7, 0], [.88, .65], [1, -.12]],
  ]);

  // The rounded five-pointed star in the view box (-12 -12 337 334), turning about (156, 155).
  // Absolute coordinates only (M, C, Z): the motion engine bends it point by point and the
  // mesh builder traces it.
  const silhouette = "M163.6 19.8C176.2 31.1 186.4 44.2 194.2 59.2C202.2 69.4 216 77.8 228.9 80C245.8 79.9 262.1 82.7 278 88.5C300.5 92.4 306.5 106.4 293.6 125.3C286.8 140.7 277.4 154.5 265.6 166.6C258.3 177.3 254.7 193.1 256.5 206C261.8 222 264.2 238.4 263.6 255.3C266.9 277.9 255.4 287.9 233.4 281.5C216.6 279.8 200.7 275.2 185.5 267.7C173 264 156.9 265.4 145.3 271.2C131.7 281.2 116.7 288.5 100.5 293.2C80 303.3 67 295.4 66.2 272.6C62.7 256.1 62.2 239.5 64.6 222.7C64.2 209.7 57.9 194.9 48.8 185.5C35.1 175.7 23.5 163.8 14.1 149.7C-1.8 133.4 1.6 118.6 23.1 110.8C37.7 102.3 53.3 96.7 70 93.9C82.2 89.5 94.4 78.9 100.5 67.4C105.6 51.3 113.4 36.6 123.8 23.3C134.5 3 149.6 1.7 163.6 19.8Z";

  function validLook(v) {
    return Array.isArray(v) && v.length === 9 &&
      v.every((n, i) => Number.isInteger(n) && n >= LOOK_RANGES[i][0] && n <= LOOK_RANGES[i][1]);
  }

  // The stored look: `look7`, else the older palette-based `look6`, else the defaults.
  function loadLook(store) {
    const parsed = (key) => {
      try { return JSON.parse((store || localStorage).getItem(key)); } catch { return null; }
    };
    const now = parsed(keys.look);
    if (validLook(now)) return now.slice();
    const old = parsed(keys.lookOld);
    if (Array.isArray(old) && old.length === 7 && Number.isInteger(old[0]) && old[0] >= 0 && old[0] < PALETTE.length) {
      const look = [PALETTE[old[0]], ...old.slice(1), 6, 0];
      if (validLook(look)) return look;
    }
    return LOOK_DEFAULT.slice();
  }

  function toHex(n) {
    return "#" + (n >>> 0 & 0xffffff).toString(16).padStart(6, "0");
  }

  function rgb(n) {
    return [n >> 16 & 255, n >> 8 & 255, n & 255];
  }

  // Face colour for a body colour: dark on light bodies, white otherwise.
  function contrast(n) {
    const [r, g, b] = rgb(n);
    return 0.28 * r + 0.6 * g + 0.12 * b > 164 ? "#222539" : "#fff";
  }

  // Body gradient for a colour and a material index: [[offset, "#rrggbb"], ...].
  function stops(color, material) {
    const c = rgb(color);
    return (MATERIAL_STOPS[material] || MATERIAL_STOPS[0]).map(([offset, k]) => {
      const ch = c.map((v) => Math.round(k > 0 ? v + (255 - v) * k : v + v * k));
      return [offset, toHex(ch[0] << 16 | ch[1] << 8 | ch[2])];
    });
  }

  // The star as the studio draws it (flat view, material buttons, header badge): the outline in the
  // material's gradient with its texture, and two tilted eyes. `id` keeps each picture's gradient apart.
  function starPicture(svg, look, id) {
    const NS = "http://www.w3.org/2000/svg";
    const el = (name, attrs, kids = []) => {
      const node = document.createElementNS(NS, name);
      for (const [k, val] of Object.entries(attrs)) node.setAttribute(k, String(val));
      node.append(...kids);
      return node;
    };
    const [color, , , , , material, , outlineWidth] = look;
    const sky = el("linearGradient", { id: id + "Sky", x1: 0, y1: 0, x2: material === 4 ? ".9" : ".3", y2: 1 },
      stops(color, material).map(([offset, c]) => el("stop", { offset, "stop-color": c })));
    const cut = el("clipPath", { id: id + "Cut" }, [el("path", { d: silhouette })]);
    const star = el("g", {}, [
      el("path", { d: silhouette, fill: `url(#${id}Sky)`, stroke: "#fff", "stroke-width": outlineWidth, "stroke-linejoin": "round" }),
    ]);
    if (material === 1 || material === 2)
      star.append(el("image", { href: material === 1 ? "glass.png" : "plush.png", x: -19, y: -19, width: 350, height: 350, "clip-path": `url(#${id}Cut)`, preserveAspectRatio: "none" }));
    star.append(el("g", { fill: contrast(color), transform: "rotate(15 170 160)" }, [
      el("ellipse", { cx: 153, cy: 158, rx: 13, ry: 27 }),
      el("ellipse", { cx: 197, cy: 158, rx: 13, ry: 27 }),
    ]));
    svg.replaceChildren(el("defs", {}, [sky, cut]), star);
  }

  Object.assign(window, { LOOK_DEFAULT, LOOK_RANGES, PALETTE, MATERIALS, validLook, loadLook, toHex, rgb, contrast, stops, starPicture });
  // Test hook: the page tests read these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({ silhouette });
})();
