// The host's GTK folder chooser of the shared folder, driven with real keys.
const { until, sleep } = require("./desktop");

const prompt = "Ирта сможет отправлять документы из этой папки по запросу вашего аккаунта";

async function chooser(desktop) {
  let id;
  await until(async () => {
    const r = await desktop.run("xdotool", ["search", "--name", prompt], { allowFail: true });
    id = r.stdout.trim().split("\n")[0];
    return id;
  }, { what: "folder chooser" });
  await desktop.xdotool("windowactivate", "--sync", id);
  return id;
}

async function choose(desktop, folder) {
  await chooser(desktop);
  await desktop.xdotool("key", "ctrl+l");
  await desktop.xdotool("type", "--delay", "10", folder);
  await desktop.xdotool("key", "Delete");
  await sleep(200);
  await desktop.xdotool("key", "Return");
}

module.exports = { prompt, chooser, choose };
