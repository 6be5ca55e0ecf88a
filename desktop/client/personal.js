// Provides: importQuick, openMiniThread, takeSkills. Uses: keys, row, account, db, changeDb, composerState18, openThread18, renderHistory, toast.
// What the quick panel hands over to the chat client: conversations, an open request and skills.
// The relay handler in this page writes the keys; these hooks take them over once, through the
// record's one writer.
(() => {
  "use strict";

  const TEXT = {
    moveFailed: "Не удалось перенести разговор. Проверь место в браузере.",
    reopen: "Открой быстрый чат и повтори перенос",
    draftHeld: "Сохрани текущий черновик. Быстрый диалог доступен в истории.",
    skillFailed: "Не удалось импортировать навык",
  };
  const EXPAND_LIMIT = 60000;
  const DRAFT_LIMIT = 11000;
  const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

  const say = (text) => (window.toast ? window.toast(text) : console.warn(text));
  const code = () => (account && account.code ? account.code : "");
  const idOf = (chat) => (Array.isArray(chat) && Array.isArray(chat[0]) ? chat[0][row.id] : undefined);
  const readJson = (key) => {
    try {
      return JSON.parse(localStorage.getItem(key));
    } catch {
      return undefined;
    }
  };

  // A handed-over conversation: rows of three texts and an empty attachment list, the first
  // row carrying the conversation id the key names.
  function handoffRows(rows, id) {
    return Array.isArray(rows) && rows.length > 0 && idOf([rows[0]]) === id &&
      rows.every((r) => Array.isArray(r) && typeof r[row.question] === "string" && typeof r[row.answer] === "string" &&
        typeof r[row.author] === "string" && Array.isArray(r[row.files]) && r[row.files].length === 0);
  }

  function importQuick() {
    if (!code()) return 0;
    const prefix = keys.handoffPrefix(code());
    let added = 0;
    for (const key of Object.keys(localStorage)) {
      if (!key.startsWith(prefix)) continue;
      const id = key.slice(prefix.length);
      const rows = readJson(key);
      if (!handoffRows(rows, id)) continue;  // kept: nothing here may drop what it cannot read
      const ok = changeDb((d) => {
        if (!d.chats.some((c) => idOf(c) === id)) d.chats.unshift(rows);
      });
      if (!ok) {
        say(TEXT.moveFailed);
        break;  // the key stays for the next try
      }
      localStorage.removeItem(key);
      added++;
    }
    if (added) window.renderHistory?.();
    return added;
  }

  // Opens the conversation the quick panel asked for, with its draft, unless the composer holds work.
  function openMiniThread() {
    if (!code()) return;
    const key = keys.expand(code());
    const request = readJson(key);
    localStorage.removeItem(key);
    if (!request || typeof request !== "object" || typeof request.time !== "number" ||
        Date.now() - request.time > EXPAND_LIMIT) return;
    importQuick();
    let chat = null;
    if (request.id) {
      chat = db.chats.find((c) => idOf(c) === request.id) || null;
      if (!chat) return say(TEXT.reopen);
    }
    const draft = typeof request.draft === "string" ? request.draft.slice(0, DRAFT_LIMIT) : "";
    const composing = window.composerState18?.();
    if (composing && (composing.busy || composing.pending || (composing.draft && composing.draft !== draft))) {
      return say(TEXT.draftHeld);
    }
    window.openThread18?.(chat, draft);
  }

  let refused = null;  // the last unreadable skill, already reported

  function takeSkills() {
    if (!code()) return;
    const key = keys.quickSkill(code());
    const raw = localStorage.getItem(key);
    if (raw === null) return;
    let skill;
    try {
      skill = JSON.parse(raw);
    } catch {}
    const good = skill && typeof skill === "object" && UUID.test(String(skill.id)) &&
      typeof skill.title === "string" && typeof skill.text === "string";
    if (!good) {
      // kept for whoever can read it; said once, not at every pulse
      if (raw !== refused) say(TEXT.skillFailed);
      refused = raw;
      return;
    }
    const ok = changeDb((d) => {
      const created = Array.isArray(d.created) ? d.created : [];
      d.created = created.some((s) => s && s.id === skill.id) ? created : [skill, ...created];
    });
    if (!ok) return say(TEXT.skillFailed);  // the key stays for the next pulse
    localStorage.removeItem(key);
  }

  Object.assign(window, { importQuick, openMiniThread, takeSkills });
})();
