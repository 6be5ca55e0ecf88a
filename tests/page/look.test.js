// The look vector and accessory list functions of the pages, without a DOM.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pageContext } = require("../support/pagescope");

const desktop = path.join(__dirname, "../../desktop");

// Loads page scripts into one fresh global scope, as the page does.
function load(...files) {
  const scope = pageContext();
  for (const f of ["keys.js", ...files]) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  return (expr) => vm.runInContext(expr, scope);
}
const store = (items) => ({ getItem: (k) => (k in items ? items[k] : null) });
const plain = (v) => JSON.parse(JSON.stringify(v));

test("loadLook reads look7, converts an older look6 and falls back to the defaults", () => {
  const page = load("style.js");
  const loadLook = page("loadLook");
  const defaults = [0x318dff, 100, 100, 0, 0, 0, 0, 6, 0];
  const cases = [
    { why: "valid look7", items: { look7: "[9699071,80,70,1,0,3,2,10,12]" }, want: [9699071, 80, 70, 1, 0, 3, 2, 10, 12] },
    { why: "look6 palette entry 3", items: { look6: "[3,100,100,0,0,0,0]" }, want: [0xff9644, 100, 100, 0, 0, 0, 0, 6, 0] },
    { why: "damaged look7 falls to look6", items: { look7: "[1,2", look6: "[6,55,35,2,0,5,3]" }, want: [0xababbd, 55, 35, 2, 0, 5, 3, 6, 0] },
    { why: "look7 with eight numbers", items: { look7: "[3247615,100,100,0,0,0,0,6]" }, want: defaults },
    { why: "size above its range", items: { look7: "[3247615,119,100,0,0,0,0,6,0]" }, want: defaults },
    { why: "fractional outline", items: { look7: "[3247615,100,100,0,0,0,0,6.5,0]" }, want: defaults },
    { why: "colour as text", items: { look7: "[\"3247615\",100,100,0,0,0,0,6,0]" }, want: defaults },
    { why: "glow above 24", items: { look7: "[3247615,100,100,0,0,0,0,6,25]" }, want: defaults },
    { why: "look6 palette index past the palette", items: { look6: "[7,100,100,0,0,0,0]" }, want: defaults },
    { why: "look6 with a bad material", items: { look6: "[0,100,100,0,0,6,0]" }, want: defaults },
    { why: "nothing stored", items: {}, want: defaults },
  ];
  for (const c of cases) assert.deepEqual(plain(loadLook(store(c.items))), c.want, c.why);

  // The result is a copy: changing it leaves the defaults alone.
  const first = loadLook(store({}));
  first[0] = 0;
  assert.equal(loadLook(store({}))[0], 0x318dff);
  // A storage that throws reads as the defaults.
  assert.deepEqual(plain(loadLook({ getItem() { throw new Error("denied"); } })), defaults);
});

test("colour helpers: hex text, channels, face colour and material stops", () => {
  const page = load("style.js");
  assert.equal(page("toHex(0x0000ff)"), "#0000ff");
  assert.equal(page("toHex(0xFF9644)"), "#ff9644");
  assert.deepEqual(plain(page("rgb(0x318dff)")), [49, 141, 255]);
  for (const [color, face] of [[0x318dff, "#fff"], [0xababbd, "#222539"], [0xffffff, "#222539"], [0x000000, "#fff"], [0xa4a4a4, "#fff"], [0xa6a6a6, "#222539"]]) {
    assert.equal(page(`contrast(${color})`), face, color.toString(16));
  }
  // Flat blue: lighter at the top, the colour itself at .53, darker at the bottom.
  assert.deepEqual(plain(page("stops(0x318dff, 0)")), [[0, "#7fb8ff"], [0.53, "#318dff"], [1, "#2366b8"]]);
  const counts = page("[0,1,2,3,4,5].map((m) => stops(0x318dff, m).length)");
  assert.deepEqual(plain(counts), [3, 3, 3, 6, 5, 8]);
  // Metal's sharp dark band at .54 darkens every channel.
  assert.deepEqual(plain(page("stops(0x318dff, 5)[4]")), [0.54, "#174175"]);
});

test("the star outline is one absolute path and the mascot page draws the same one", () => {
  const page = load("style.js");
  const d = page("silhouette");
  assert.match(d, /^M[-\d. ]+(C[-\d. ]+)+Z$/, "only absolute M, C and Z: the bending and the mesh builder read it point by point");
  const html = fs.readFileSync(path.join(desktop, "index.html"), "utf8");
  const drawn = html.match(/<path id="outline"[^>]* d="([^"]+)"/);
  assert.ok(drawn, "the outline path is in the page");
  assert.equal(drawn[1], d);
  // It fits the view box (-12 -12 337 334) with room for the widest outline.
  const xs = [], ys = [];
  d.replace(/(-?[\d.]+) (-?[\d.]+)/g, (_, x, y) => { xs.push(+x); ys.push(+y); });
  assert.ok(Math.min(...xs) >= -5 && Math.max(...xs) <= 318 && Math.min(...ys) >= -5 && Math.max(...ys) <= 315);
});

test("accessory lists: a look plus valid groups of five, or nothing", () => {
  const page = load("style.js", "outfit.js");
  const look = "3247615,100,100,0,0,0,0,6,0";
  const cases = [
    { list: `[${look}]`, want: { look: [3247615, 100, 100, 0, 0, 0, 0, 6, 0], layers: [] } },
    { list: `[${look},4,16777216,100,100,60]`, want: { look: [3247615, 100, 100, 0, 0, 0, 0, 6, 0], layers: [[4, 16777216, 100, 100, 60]] } },
    { list: `[${look},4,16777216,100,100]`, want: null },
    { list: `[${look},0,0,100,100,60]`, want: null },
    { list: `[${look},19,0,100,100,60]`, want: null },
    { list: `[${look},4,16777217,100,100,60]`, want: null },
    { list: `[${look},4,0,44,100,60]`, want: null },
    { list: `[${look},4,0,100,201,60]`, want: null },
    { list: `[${look},4,0,100,100,1.5]`, want: null },
    { list: `[1,2,3]`, want: null },
    { list: `"${look}"`, want: null },
    { list: `[${look}${",1,0,100,100,100".repeat(19)}]`, want: null },
  ];
  for (const c of cases) assert.deepEqual(plain(page(`splitOutfit(${c.list})`)), c.want, c.list);
  // The stored layer list: damaged reads as empty; this version wears nothing.
  const loadLayers = page("loadLayers");
  assert.deepEqual(plain(loadLayers(store({ outfit9: "[[4,0,100,100,60]]" }))), [[4, 0, 100, 100, 60]]);
  assert.deepEqual(plain(loadLayers(store({ outfit9: "[[4,0,100]]" }))), []);
  assert.deepEqual(plain(loadLayers(store({ outfit9: "{" }))), []);
  assert.deepEqual(plain(page("wornLayers([[4,0,100,100,60]])")), []);
});
