// Signs the chat window in to the service double as the service's page would, then brings it back
// to the local client, window closed. The double's session lives as long as the host: each start
// signs in again.
const { ready } = require("./pages");
const { until } = require("../../support/desktop");

const local = "irta://localhost/client/app.html";

async function signIn(irta, cloud, name) {
  await ready(irta, "quick", "main");
  await irta.inspect.navigate("main", cloud.origin + cloud.signIn(name));
  await until(async () => (await irta.inspect.window("main")).address === cloud.origin + "/app.html", { what: "signed in" });
  await irta.inspect.eval("quick", `localStorage.setItem("cloud18", "on"); return 1`);
  await irta.inspect.navigate("main", local);
  await until(() => irta.inspect.eval("main", `return !!window.account && account.code === ${JSON.stringify("acc-" + name)}`).catch(() => false),
    { what: "account", timeout: 60000 });
}

module.exports = { signIn };
