// The skills store's rules for node: the page files it stands on and client/daily.js in one vm
// context, its inner names laid out by the page's test hook.
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pageContext } = require("./pagescope");

const desktop = path.join(__dirname, "../../desktop");

function loadDaily() {
  const scope = pageContext({ URL, TextDecoder });
  for (const f of ["keys.js", "words.js", "models.js", "client/data.js", "client/tools65.js", "client/daily.js"]) {
    vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  }
  return scope;
}

module.exports = { loadDaily };
