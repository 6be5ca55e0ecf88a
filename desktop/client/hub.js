// Provides: account, workspaceKey18, db, changeDb, addRow18, bootAccount, runAccount, connect18, irtaPulse. Uses: keys, row, callApi, signed18, device18, importQuick, takeSkills, deliverRoutines, openMiniThread, composerState18, toast, renderHistory, navigate, syncWorkspace, syncLater, irtaOrigin, irtaQuiet, irtaPeek.
// The account the page works for, its workspace record and the clocks of its life: imports,
// synchronisation, the day check, the activity pulse and the account poll.
(() => {
  "use strict";

  const TEXT = {
    failed: "Не удалось загрузить аккаунт. Обнови страницу.",
    unsaved: "Не удалось сохранить сообщение. Проверь доступ к хранилищу браузера.",
  };
  const EVERY = { sync: 12000, day: 15000, pulse: 12000, pulseGap: 8000, poll: 60000 };
  const NOTICES_KEPT = 200;
  const profileDefaults = { enabled: false, memory: "", tasks: [], time: "09:00", daily: false };

  let account = null;
  let modelSlots18 = null;  // the service's `models` slots, null until known
  let db = { chats: [] };
  // The record's text as storage holds it: memory returns to it when a write fails.
  let stored = null;
  // The code's record could not be read nor set aside: nothing is written over it.
  let held = false;

  const codeOf = () => (account && typeof account.code === "string" && account.code ? account.code : device18);
  const workspaceKey18 = () => keys.workspace(codeOf());

  // ---- the workspace record ----

  const record = (value) => value && typeof value === "object" && !Array.isArray(value);
  const fresh = (value) => {
    if (!Array.isArray(value.chats)) value.chats = [];
    return value;
  };

  // What boot finds under the code's key, the older single record, or neither. Pure over a
  // Storage-like object: { db, text, held, moved, aside } where `text` is what storage holds now.
  // An unreadable record is copied to a key of its own before the code's key is used again;
  // the older record is removed only once its copy is stored.
  function openRecord(store, code, now = Date.now()) {
    const key = keys.workspace(code);
    const parse = (text) => {
      try {
        const v = JSON.parse(text);
        return record(v) ? v : null;
      } catch {
        return null;
      }
    };
    const text = store.getItem(key);
    if (text !== null) {
      const value = parse(text);
      if (value) return { db: fresh(value), text, held: false, moved: false, aside: null };
      const aside = key + ":unread:" + now;
      try {
        store.setItem(aside, text);
      } catch {
        return { db: fresh({}), text, held: true, moved: false, aside: null };
      }
      store.removeItem(key);
      return { db: fresh({}), text: null, held: false, moved: false, aside };
    }
    const older = store.getItem(keys.workspaceOld);
    const value = older === null ? null : parse(older);
    if (!value) return { db: fresh({}), text: null, held: false, moved: false, aside: null };
    try {
      store.setItem(key, older);
    } catch {
      // the older record stays where it is, and this page works on it without writing it
      return { db: fresh(value), text: null, held: true, moved: false, aside: null };
    }
    store.removeItem(keys.workspaceOld);
    return { db: fresh(value), text: older, held: false, moved: true, aside: null };
  }

  function loadDb() {
    const opened = openRecord(localStorage, codeOf());
    db = opened.db;
    stored = opened.text;
    held = opened.held;
    if (opened.aside) console.warn("workspace record kept aside under", opened.aside);
  }

  const restore = () => {
    db = stored === null ? fresh({}) : fresh(JSON.parse(stored));
  };

  // The one writer of the record: mutate, write, and on any failure return memory to what
  // storage holds and answer false (the caller shows its own text). After false, references
  // into the record are stale: look the conversation up again by its id.
  function changeDb(mutate) {
    if (held) return false;
    let text;
    try {
      mutate(db);
      fresh(db);
      text = JSON.stringify(db);
      localStorage.setItem(workspaceKey18(), text);
    } catch (e) {
      if (!(e instanceof DOMException)) console.error(e);
      restore();
      return false;
    }
    stored = text;
    window.syncLater?.();
    return true;
  }

  const idOf = (chat) => (Array.isArray(chat) && Array.isArray(chat[0]) ? chat[0][row.id] : undefined);

  // Adds a row to the conversation with that id, or as a new conversation when there is none.
  // Answers the conversation as the record now holds it, or null when storage refused the row
  // (the text is shown and the record is as it was).
  // The conversation moves to the top: the history is newest first.
  function addRow18(chatId, newRow) {
    let target = null;
    const ok = changeDb((d) => {
      const at = chatId ? d.chats.findIndex((c) => idOf(c) === chatId) : -1;
      if (at >= 0) {
        target = d.chats.splice(at, 1)[0];
        target.push(newRow);
      } else {
        newRow[row.id] = crypto.randomUUID();
        target = [newRow];
      }
      d.chats.unshift(target);
    });
    if (ok) return target;
    window.toast?.(TEXT.unsaved);
    return null;
  }

  // Tools enabled before signing in join the record's `on`, once.
  function mergeSkills() {
    let before;
    try {
      before = JSON.parse(sessionStorage.getItem(keys.skillsBefore));
    } catch {
      return;
    }
    if (!Array.isArray(before)) return;
    const extra = before.filter((i) => Number.isInteger(i) && i >= 0);
    const ok = changeDb((d) => {
      const on = Array.isArray(d.on) ? d.on.filter((i) => Number.isInteger(i)) : [];
      d.on = [...new Set([...on, ...extra])].sort((a, b) => a - b);
    });
    if (ok) sessionStorage.removeItem(keys.skillsBefore);
  }

  // ---- account boot ----

  function adopt(state) {
    const profile = record(state.profile) ? state.profile : {};
    account = { ...state, profile: { ...profileDefaults, ...profile } };
  }

  // State, account, record and imports; the shell renders afterwards and then calls runAccount.
  // A failure rejects with the text the shell shows on its boot screen.
  async function bootAccount() {
    try {
      const state = await callApi("state");
      if (!record(state) || typeof state.code !== "string" || !state.code) throw new Error(TEXT.failed);
      adopt(state);
      loadDb();
      mergeSkills();
    } catch {
      throw new Error(TEXT.failed);
    }
    importQuick();
    if (signed18) {
      try {
        const reply = await callApi("models");
        modelSlots18 = record(reply) && Array.isArray(reply.slots) ? reply.slots : null;
      } catch {}
      window.syncWorkspace?.();
    }
    return account;
  }

  // Synchronisation and the poll wait for a quiet page.
  function dialogOpen18() {
    return !!document.querySelector('dialog[open], [aria-modal="true"]');
  }
  function quiet() {
    const composing = window.composerState18?.();
    return !document.hidden && !(composing && composing.busy) && !dialogOpen18();
  }

  // Registered before the shell's own listeners (this file loads first), so they read the new record.
  function storageChanged(e) {
    if (!e.key || !account) return;
    const code = codeOf();
    if (e.key.startsWith(keys.handoffPrefix(code))) importQuick();
    else if (e.key === keys.expand(code) && e.newValue) openMiniThread();
    else if (e.key === keys.quickSkill(code) && e.newValue) takeSkills();
    else if (e.key === workspaceKey18() && e.newValue !== null && e.newValue !== stored) {
      // another page of this origin wrote the record: take it, it is what storage holds
      loadDb();
      window.renderHistory?.();
    }
  }

  function focused() {
    importQuick();
    pulse();
    if (signed18 && quiet()) window.syncWorkspace?.();
  }

  // ---- the clocks ----

  let running = false;
  let lastPulse = 0;

  // The activity pulse: waiting quick-panel skills come in, then the day plan is checked.
  function pulse(force = false) {
    if (!account) return;
    const now = Date.now();
    if (!force && now - lastPulse < EVERY.pulseGap) return;
    lastPulse = now;
    takeSkills();
    dayCheck();
  }
  const irtaPulse = () => pulse();

  // Open tasks of the profile whose time has come, not shown before.
  function dueNotices(profile, seen, now) {
    const tasks = Array.isArray(profile && profile.tasks) ? profile.tasks : [];
    const fresh = [];
    for (const t of tasks) {
      if (!record(t) || t.done || typeof t.title !== "string" || typeof t.at !== "number" || t.at > now) continue;
      const id = "task:" + t.at + ":" + t.title;
      if (!seen.includes(id)) fresh.push({ id, text: t.title });
    }
    return fresh;
  }

  // Reminders come whether or not the window is shown; quiet mode holds them back.
  function dayCheck() {
    if (!account || window.irtaQuiet) return;
    window.deliverRoutines?.();
    const key = keys.notices(codeOf());
    let seen;
    try {
      seen = JSON.parse(localStorage.getItem(key));
    } catch {}
    if (!Array.isArray(seen)) seen = [];
    const fresh = dueNotices(account.profile, seen, Date.now());
    if (!fresh.length) return;
    try {
      localStorage.setItem(key, JSON.stringify([...seen, ...fresh.map((n) => n.id)].slice(-NOTICES_KEPT)));
    } catch {
      return;  // shown once stored, never twice
    }
    const text = fresh.map((n) => n.text).join(" · ");
    window.toast?.(text);
    if (typeof window.Notification === "function" && window.Notification.permission === "granted" && document.hidden) {
      try {
        new window.Notification("Ирта · Напоминания", { body: text });
      } catch {}
    }
  }

  // Identity, profile and counters: what a re-render shows of the account.
  const shown = (a) => JSON.stringify([a.identity ?? null, a.profile ?? null, a.counters ?? null]);
  let reloading = false;

  // A form in use keeps its page: the focused field belongs to a form or a dialog.
  const formInUse = () => {
    const el = document.activeElement;
    return !!(el && el !== document.body && el.closest && el.closest("form, dialog, [aria-modal='true']"));
  };

  async function poll() {
    if (!account || reloading || !quiet()) return;
    let state;
    try {
      state = await callApi("state");
    } catch {
      return;
    }
    if (!record(state) || typeof state.code !== "string" || !state.code) return;
    if (state.code !== account.code) {
      reloading = true;
      location.reload();
      return;
    }
    const before = shown(account);
    adopt(state);
    if (shown(account) === before || formInUse()) return;
    window.renderHistory?.();
    const route = location.hash.slice(1);
    if (route && route !== "chat") window.navigate?.(route);
  }

  function syncTurn() {
    if (signed18 && quiet()) window.syncWorkspace?.();
  }

  // Started once by the shell after its first render (which then opens a pending quick-panel
  // conversation with openMiniThread).
  function runAccount() {
    if (running) return;
    running = true;
    setInterval(dayCheck, EVERY.day);
    setInterval(() => {
      const composing = window.composerState18?.();
      if (!document.hidden || (composing && composing.busy)) pulse();
    }, EVERY.pulse);
    if (signed18) setInterval(syncTurn, EVERY.sync);
    setInterval(poll, EVERY.poll);
    document.addEventListener("visibilitychange", () => {
      if (document.hidden) return;
      dayCheck();
      syncTurn();
    });
    pulse(true);
  }

  // Opens the service's chat page, where the user signs in; its "В приложение" comes back with ?login.
  function connect18() {
    localStorage.setItem(keys.cloud, "on");
    location.assign(window.irtaOrigin + "/app.html");
  }

  {
    const url = new URL(location.href);
    if (url.searchParams.has("login")) {
      localStorage.setItem(keys.cloud, "on");
      history.replaceState(null, "", url.pathname + "#chat");
    }
  }

  window.addEventListener("storage", storageChanged);
  window.addEventListener("focus", focused);

  // Read-only for the other modules; configurable so a test can stand in for the account.
  Object.defineProperty(window, "account", { get: () => account, configurable: true, enumerable: true });
  Object.defineProperty(window, "db", { get: () => db, configurable: true, enumerable: true });
  Object.assign(window, { workspaceKey18, changeDb, addRow18, bootAccount, runAccount, connect18, irtaPulse });
  // Test hook: the page tests read these inner names; the product defines no irtaPeek.
  // (The model slots wait for the model choice screen, which reads them from here once it lands.)
  window.irtaPeek?.({ openRecord, dueNotices, modelSlots: () => modelSlots18, poll, pulse });
})();
