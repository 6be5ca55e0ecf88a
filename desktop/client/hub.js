// The account the page works for, its boot, and the move from the device to the cloud account.
// The workspace record's `db` and `changeDb` below are the shell's stand-ins until the data
// layer lands.

// The account state from `state` (the service marks device accounts with `device`).
var account = null;

const profileDefaults18 = { enabled: false, memory: "", tasks: [], time: "09:00", daily: false };

// The account's boot: its state, the workspace record and the quick panel's handoffs. Drawing
// and the pending quick-panel conversation are the shell's, after the first render.
async function bootAccount() {
  const state = await callApi("state");
  account = { ...state, profile: { ...profileDefaults18, ...(state && state.profile) } };
  if (typeof importQuick === "function") importQuick();
  return account;
}

// The record as stored: parsed again only when the stored text changed (another page, or an
// import that wrote it directly).
let record18 = null;
let recordText18 = null;
function workspaceRecord18() {
  const key = workspaceKey18();
  let text = null;
  try { text = localStorage.getItem(key); } catch {}
  if (record18 && text === recordText18) return record18;
  let value = null;
  try { value = JSON.parse(text); } catch {}
  record18 = value && typeof value === "object" && !Array.isArray(value) ? value : {};
  if (!Array.isArray(record18.chats)) record18.chats = [];
  recordText18 = text;
  return record18;
}
Object.defineProperty(window, "db", { get: workspaceRecord18, configurable: true });

// The one writer of the record: on a failed write the record is what it was before the call.
function changeDb(mutate) {
  const before = workspaceRecord18();
  const copy = JSON.parse(JSON.stringify(before));
  mutate(copy);
  const text = JSON.stringify(copy);
  try {
    localStorage.setItem(workspaceKey18(), text);
  } catch {
    return false;
  }
  record18 = copy;
  recordText18 = text;
  return true;
}

// The account's timers after the first render: skills from the quick panel at the pulse, and
// the state poll that reloads the page for another account.
function runAccount() {
  window.irtaPulse = () => { if (typeof takeSkills === "function") takeSkills(); };
  setInterval(async () => {
    if (document.hidden || !account) return;
    try {
      const state = await callApi("state");
      if (state && state.code && state.code !== account.code) location.reload();
    } catch {}
  }, 60000);
}

// Opens the service's chat page, where the user signs in; its "В приложение" comes back with ?login.
function connect18() {
  localStorage.setItem("cloud18", "on");
  location.assign(window.irtaOrigin + "/app.html");
}
