// Page files in a node context, as a page runs them: the context is their `window`, and their test
// hook `irtaPeek` lays a file's inner names onto it for the test to read and set.
const vm = require("node:vm");

function pageContext(globals = {}) {
  const scope = vm.createContext({ ...globals });
  scope.window = scope;
  scope.irtaPeek = (names) => {
    for (const [name, d] of Object.entries(Object.getOwnPropertyDescriptors(names))) Object.defineProperty(scope, name, { ...d, configurable: true });
  };
  return scope;
}

module.exports = { pageContext };
