// GTK choosers driven with real keys: the host's folder chooser of the shared folder, and any
// other chooser by its title.
const path = require("node:path");
const { until } = require("./desktop");

const entryProbe = path.join(__dirname, "..", "e2e", "tools", "chooser_entry.py");

const prompt = "Ирта сможет отправлять документы из этой папки по запросу вашего аккаунта";

// The chooser whose title matches `name` (the host's folder chooser by default), made active.
async function chooser(desktop, name = prompt) {
  let id;
  await until(async () => {
    const r = await desktop.run("xdotool", ["search", "--name", name], { allowFail: true });
    id = r.stdout.trim().split("\n")[0];
    return id;
  }, { what: "folder chooser" });
  await desktop.xdotool("windowactivate", "--sync", id);
  return id;
}

// The focused text entry of the chooser titled `title` as the accessibility bus reads it:
// { text, selected } or null.
async function entry(desktop, title = prompt) {
  const r = await desktop.run("/usr/bin/python3", [entryProbe, title]);
  return JSON.parse(r.stdout);
}

// Types a path into the location entry (Ctrl+L already pressed) and presses Return once the
// entry holds exactly that text. The entry completes a name inline, a moment after a typed
// character, but never after a deletion: a last character that matches nothing, taken back,
// leaves no completion to come.
async function enter(desktop, folder, title = prompt) {
  await desktop.xdotool("type", "--delay", "10", folder + "~");
  await desktop.xdotool("key", "BackSpace");
  await until(async () => {
    const e = await entry(desktop, title);
    return e && e.text === folder && e.selected === 0;
  }, { what: `the location entry holding ${folder}` });
  await desktop.xdotool("key", "Return");
}

async function choose(desktop, folder) {
  await chooser(desktop);
  await desktop.xdotool("key", "ctrl+l");
  await enter(desktop, folder);
}

module.exports = { prompt, chooser, choose, enter };
