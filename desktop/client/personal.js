// What the quick panel hands over to the chat client: conversations, an open request and skills.
// The relay handler in this page writes the keys; these hooks take them over once.

const expandLimit18 = 60000;
const draftLimit18 = 11000;
const uuid18 = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

const workspaceKey18 = () => "irta1:" + (account && account.code ? account.code : device18);
const say18 = (text) => (typeof toast === "function" ? toast(text) : console.warn(text));

function workspace18() {
  const db = readJson18(workspaceKey18(), {});
  if (!Array.isArray(db.chats)) db.chats = [];
  return db;
}

// A handed-over conversation: rows of three texts and an empty attachment list, the first
// row carrying the conversation id the key names.
function handoffRows18(rows, id) {
  return Array.isArray(rows) && rows.length > 0 && Array.isArray(rows[0]) && rows[0][6] === id &&
    rows.every((r) => Array.isArray(r) && typeof r[0] === "string" && typeof r[1] === "string" &&
      typeof r[2] === "string" && Array.isArray(r[3]) && r[3].length === 0);
}

function importQuick() {
  if (!account || !account.code) return 0;
  const prefix = "irta:handoff:" + account.code + ":";
  let added = 0;
  for (const key of Object.keys(localStorage)) {
    if (!key.startsWith(prefix)) continue;
    const id = key.slice(prefix.length);
    let rows;
    try {
      rows = JSON.parse(localStorage.getItem(key));
    } catch {
      continue;
    }
    if (!handoffRows18(rows, id)) continue;
    const db = workspace18();
    if (!db.chats.some((c) => Array.isArray(c) && c[0] && c[0][6] === id)) db.chats.unshift(rows);
    try {
      localStorage.setItem(workspaceKey18(), JSON.stringify(db));
    } catch {
      say18("Не удалось перенести разговор. Проверь место в браузере.");
      continue;  // the key stays for the next try
    }
    localStorage.removeItem(key);
    added++;
  }
  if (added && typeof renderHistory === "function") renderHistory();
  return added;
}

// Opens the conversation the quick panel asked for, with its draft, unless the composer holds work.
function openMiniThread() {
  if (!account || !account.code) return;
  const key = "irta:expand:" + account.code;
  const request = readJson18(key, null);
  localStorage.removeItem(key);
  if (!request || typeof request.time !== "number" || Date.now() - request.time > expandLimit18) return;
  importQuick();
  let chat = null;
  if (request.id) {
    chat = workspace18().chats.find((c) => Array.isArray(c) && c[0] && c[0][6] === request.id) || null;
    if (!chat) return say18("Открой быстрый чат и повтори перенос");
  }
  const draft = typeof request.draft === "string" ? request.draft.slice(0, draftLimit18) : "";
  const composing = typeof composerState18 === "function" ? composerState18() : null;
  if (composing && (composing.busy || composing.pending || (composing.draft && composing.draft !== draft))) {
    return say18("Сохрани текущий черновик. Быстрый диалог доступен в истории.");
  }
  if (typeof openThread18 === "function") openThread18(chat, draft);
}

function takeSkills() {
  if (!account || !account.code) return;
  const key = "quickSkill:" + account.code;
  const raw = localStorage.getItem(key);
  if (raw === null) return;
  try {
    const skill = JSON.parse(raw);
    if (skill && typeof skill === "object" && uuid18.test(String(skill.id)) &&
        typeof skill.title === "string" && typeof skill.text === "string") {
      const db = workspace18();
      const created = Array.isArray(db.created) ? db.created : [];
      if (!created.some((s) => s && s.id === skill.id)) db.created = [skill, ...created];
      localStorage.setItem(workspaceKey18(), JSON.stringify(db));
    }
    localStorage.removeItem(key);
  } catch {
    say18("Не удалось импортировать навык");
  }
}

// The quick panel's keys arrive through the shared storage of the local asset origin.
window.addEventListener("storage", (e) => {
  if (!e.key || !account || !account.code) return;
  if (e.key.startsWith("irta:handoff:" + account.code + ":")) importQuick();
  else if (e.key === "irta:expand:" + account.code && e.newValue) openMiniThread();
  else if (e.key === "quickSkill:" + account.code && e.newValue) takeSkills();
});
window.addEventListener("focus", () => importQuick());
