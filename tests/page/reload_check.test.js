// The host's mascot check as the page runs it: a page still being parsed is judged only once its
// document is there, so a slow load is not reloaded half way; a page without the star is.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

// The script text exactly as the host sends it: the C++ literal's adjacent pieces joined.
const header = fs.readFileSync(path.join(__dirname, "../../src/app/app.hpp"), "utf8");
const literal = header.match(/reload_check =\s*((?:"(?:[^"\\]|\\.)*"\s*)+);/);
const script = [...literal[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => JSON.parse(`"${m[1]}"`)).join("");

// A document in the given state; `parse()` finishes it (with or without the star) and fires
// DOMContentLoaded, as the parser does.
function page(readyState) {
  const listeners = [];
  const state = { reloads: 0, star: false };
  const document = {
    readyState,
    querySelector: (s) => (s === "#pet" && state.star ? {} : null),
  };
  const window = {
    document,
    location: { reload: () => state.reloads++ },
    addEventListener: (type, fn) => listeners.push([type, fn]),
  };
  const context = vm.createContext(window);
  window.parse = (star) => {
    state.star = star;
    document.readyState = "interactive";
    for (const [type, fn] of listeners.splice(0)) if (type === "DOMContentLoaded") fn();
  };
  return { run: () => vm.runInContext(script, context), state, parse: window.parse };
}

test("the mascot check reloads only a page that has no star once its document is there", () => {
  const cases = [
    // state at the check, star already there, reloads at once, star after parsing (null: none to come), reloads in all
    ["loading", false, 0, true, 0],
    ["loading", false, 0, false, 1],
    ["complete", false, 1, null, 1],
    ["complete", true, 0, null, 0],
  ];
  for (const [state, before, atOnce, after, reloads] of cases) {
    const p = page(state);
    p.state.star = before;
    p.run();
    assert.equal(p.state.reloads, atOnce, `${state}, star ${before}: at the check`);
    if (after !== null) p.parse(after);
    assert.equal(p.state.reloads, reloads, `${state}, star after parsing ${after}`);
  }
});
