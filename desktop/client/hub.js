// Provides: account, workspaceKey18, db, changeDb, addRow18, bootAccount, runAccount, connect18, irtaPulse, refreshWork, saveProfile, reloadAccount, work33. Uses: keys, row, callApi, signed18, device18, importQuick, takeSkills, deliverRoutines, openMiniThread, composerState18, toast, renderHistory, navigate, syncWorkspace, syncLater, irtaOrigin, irtaQuiet, irtaPeek, prefs, drawWork33, morningText56, jobs57.
// The account the page works for, its workspace record and the clocks of its life: imports,
// synchronisation, the day check, the activity pulse and the account poll.
(() => {
  "use strict";

  const TEXT = {
    failed: "Не удалось загрузить аккаунт. Обнови страницу.",
    unsaved: "Не удалось сохранить сообщение. Проверь доступ к хранилищу браузера.",
  };
  const EVERY = { sync: 12000, day: 15000, pulse: 12000, pulseGap: 8000, poll: 60000, beat: 55000 };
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
    else if (e.key === keys.jobPing(code)) {
      // the quick panel started a job: it counts as running until a list says otherwise
      jobsRunning = true;
      pulse(true);
    }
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
  let lastBeat = 0;
  let jobsRunning = false;   // the last list held a running job, or the quick panel sent one
  let workItems = [];        // the last `activity` list, as served
  let workError = "";
  let listing = false;
  let relist = false;

  const readLocal = (key) => {
    try {
      return JSON.parse(localStorage.getItem(key));
    } catch {
      return undefined;
    }
  };

  // The activity pulse: waiting quick-panel skills come in, this device says it is alive, the
  // work list is read and new results announced, then the day plan is checked.
  async function pulse(force = false) {
    if (!account) return;
    const now = Date.now();
    if (!force && now - lastPulse < EVERY.pulseGap) return;
    lastPulse = now;
    takeSkills();
    if (signed18 && listing) relist = true;  // the list in flight may predate a change: one more after it
    else if (signed18) {
      listing = true;
      try {
        await heartbeat(now);
        do {
          relist = false;
          await listWork();
        } while (relist);
      } finally {
        listing = false;
      }
    }
    dayCheck();
  }
  const irtaPulse = () => pulse();
  const refreshWork = () => pulse(true);

  // ---- devices: the heartbeat and when a registration is forgotten

  // The service's own refusal of a device, by its words; a guard lock, a lost connection or a
  // server fault leaves the registration as it is.
  const forgetsDevice = (message) => /отключено|зарегистрируй/i.test(String(message ?? ""));
  const beatDue = (last, now) => now - last >= EVERY.beat;

  function deviceProof() {
    const key = keys.proof(codeOf());
    let proof = null;
    try { proof = localStorage.getItem(key); } catch {}
    return proof;
  }

  async function heartbeat(now) {
    const me = record(db.device) && typeof db.device.id === "string" ? db.device : null;
    if (!me || !beatDue(lastBeat, now)) return;
    lastBeat = now;
    try {
      await callApi("activity", { action: "device", id: me.id, name: me.name, device: me.id, proof: deviceProof() });
    } catch (e) {
      if (forgetsDevice(e && e.message)) changeDb((d) => { delete d.device; });
    }
  }

  async function listWork() {
    let reply;
    try {
      const me = record(db.device) ? db.device.id : null;
      reply = await callApi("activity", me ? { action: "list", device: me, proof: deviceProof() } : { action: "list" });
    } catch (e) {
      workError = e && e.message ? String(e.message) : "Ошибка сервера";
      window.drawWork33?.();
      return;
    }
    workError = "";
    const items = record(reply) && Array.isArray(reply.items) ? reply.items : [];
    const mine = record(db.device) ? db.device.id : null;
    workItems = items.filter((it) => record(it) && (it.kind !== "transfer" || (mine && it.to === mine)));
    const key = keys.workSeen(codeOf());
    const seenText = (() => { try { return localStorage.getItem(key); } catch { return null; } })();
    let seen = null;
    try { seen = seenText === null ? null : JSON.parse(seenText); } catch {}
    const news = jobs57.news(workItems, seen);
    jobsRunning = news.running > 0;
    showRunning(news.running);
    window.drawWork33?.();
    if (window.irtaQuiet && news.fresh.length) return;  // announced once quiet mode is off
    const text = JSON.stringify(news.next);
    if (text !== seenText) {
      try {
        localStorage.setItem(key, text);
      } catch {
        return;  // announced once remembered, never twice
      }
    }
    if (!news.fresh.length) return;
    try { localStorage.setItem(keys.taskSignal(codeOf()), String(Date.now())); } catch {}
    window.toast?.("Новый результат в разделе «Задачи»");
    if (document.hidden && window.prefs?.().alerts !== false && notificationsAllowed()) {
      try {
        const n = new window.Notification("Ирта", { body: "Проверь результаты в задачах" });
        n.onclick = () => { window.focus(); window.navigate?.("companion", { tab: "tasks" }); };
      } catch {}
    }
  }

  // The sidebar's "Задачи" carries the number of running jobs.
  function showRunning(count) {
    const nav = document.getElementById("tasks15");
    if (!nav) return;
    let badge = nav.querySelector(".badge33");
    if (!count) return badge?.remove();
    if (!badge) {
      badge = document.createElement("span");
      badge.className = "badge33";
      nav.append(badge);
    }
    badge.textContent = String(count);
    badge.setAttribute("aria-label", "в работе: " + count);
  }

  // ---- the day check: reminders and the morning text

  const notificationsAllowed = () => typeof window.Notification === "function" && window.Notification.permission === "granted";
  const pad = (n) => String(n).padStart(2, "0");
  const localDay = (ms) => {
    const d = new Date(ms);
    return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());
  };
  const taskNotice = (t) => "task:" + t.at + ":" + t.title;
  const openTask = (t) => record(t) && !t.done && typeof t.title === "string" && typeof t.at === "number" && Number.isFinite(t.at);
  const tasksOf = (profile) => (record(profile) && Array.isArray(profile.tasks) ? profile.tasks : []);

  // The minutes of the day an "HH:MM" names, or null.
  function minutesOf(time) {
    const m = /^(\d{1,2}):(\d{2})$/.exec(String(time ?? ""));
    return m && +m[1] < 24 && +m[2] < 60 ? +m[1] * 60 + +m[2] : null;
  }

  // The stored notices: ids, and "upto:" + a task time when more open tasks were shown than 200
  // ids hold: those of the oldest were let go, and no task due by that time is news again.
  const UPTO = "upto:";
  const uptoOf = (seen) => {
    const first = seen.find((id) => id.startsWith(UPTO));
    const n = first ? Number(first.slice(UPTO.length)) : 0;
    return Number.isFinite(n) ? n : 0;
  };

  // Notices due now and not seen: open tasks whose time has come, and the morning text once a
  // local day after the summary's time.
  function dueNotices(profile, seen, now, morning = null) {
    const fresh = [];
    const upto = uptoOf(seen);
    for (const t of tasksOf(profile)) {
      if (!openTask(t) || t.at > now || t.at <= upto) continue;
      const id = taskNotice(t);
      if (!seen.includes(id) && !fresh.some((n) => n.id === id)) fresh.push({ id, text: t.title });
    }
    const at = minutesOf(profile && profile.time);
    const d = new Date(now);
    if (profile && profile.daily === true && at !== null && d.getHours() * 60 + d.getMinutes() >= at) {
      const id = "day:" + localDay(now);
      if (!seen.includes(id)) {
        const text = typeof morning === "function" ? morning(profile) : null;
        if (typeof text === "string" && text) fresh.unshift({ id, text });
      }
    }
    return fresh;
  }

  // The ids kept, at most 200: those that can no longer fire go first (past days, tasks done,
  // deleted or changed), then the oldest; an open task's id is let go only for room, and then
  // "upto:" keeps it quiet.
  function keptNotices(ids, profile, now) {
    const room = NOTICES_KEPT - 1;
    let upto = uptoOf(ids);
    const live = new Set(tasksOf(profile).filter(openTask).map(taskNotice));
    live.add("day:" + localDay(now));
    let list = [...new Set(ids)].filter((id) => !id.startsWith(UPTO));
    if (list.length > room) {
      const dead = list.filter((id) => !live.has(id));
      const drop = new Set(dead.slice(0, list.length - room));
      list = list.filter((id) => !drop.has(id));
    }
    if (list.length > room) {
      const at = (id) => Number(id.split(":")[1]);
      const tasks = list.filter((id) => id.startsWith("task:")).sort((x, y) => at(x) - at(y));
      const gone = tasks.slice(0, list.length - room);
      for (const id of gone) upto = Math.max(upto, at(id));
      const drop = new Set(gone);
      list = list.filter((id) => !drop.has(id)).slice(-room);
    }
    return upto > 0 ? [UPTO + upto, ...list] : list;
  }

  // Reminders come whether or not the window is shown and with the device account too; quiet
  // mode holds them back, and a notice that would reach no one waits for the window.
  function dayCheck() {
    if (!account || window.irtaQuiet) return;
    window.deliverRoutines?.();
    const key = keys.notices(codeOf());
    let seen = readLocal(key);
    if (!Array.isArray(seen)) seen = [];
    seen = seen.filter((id) => typeof id === "string");
    const now = Date.now();
    const fresh = dueNotices(account.profile, seen, now, window.morningText56);
    if (!fresh.length) return;
    const alerts = window.prefs?.().alerts !== false;
    const system = document.hidden && alerts && notificationsAllowed();
    if (document.hidden && !system) return;
    try {
      localStorage.setItem(key, JSON.stringify(keptNotices([...seen, ...fresh.map((n) => n.id)], account.profile, now)));
    } catch {
      return;  // shown once stored, never twice
    }
    const text = fresh.map((n) => n.text).join(" · ");
    window.toast?.(text);
    if (system) {
      try {
        const n = new window.Notification("Ирта · Напоминания", { body: text });
        n.onclick = () => { window.focus(); window.navigate?.("companion", { tab: "plan" }); };
      } catch {}
    }
  }

  // The account as the service has it now, in turn with the profile saves.
  function reloadAccount() {
    const turn = saving.then(async () => {
      const state = await callApi("state");
      if (record(state) && state.code === account.code) adopt(state);
    });
    saving = turn.catch(() => {});
    return turn;
  }

  // ---- the profile: one save at a time, each against the state last adopted

  let saving = Promise.resolve();
  // change(profile) → the edited profile; answers "" when saved, else the failure's text.
  function saveProfile(change) {
    const turn = saving.then(async () => {
      const previous = account.profile;
      const next = change(structuredClone(previous));
      try {
        const state = await callApi("profile", { profile: next, previous });
        if (record(state) && record(state.profile)) adopt({ ...account, ...state });
        else adopt({ ...account, profile: next });
        return "";
      } catch (e) {
        return e && e.message ? String(e.message) : "Ошибка сервера";
      }
    });
    saving = turn;
    return turn;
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
      if (!document.hidden || (composing && composing.busy) || jobsRunning) pulse();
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
  Object.defineProperty(window, "work33", { get: () => ({ items: workItems, error: workError }), configurable: true, enumerable: true });
  Object.assign(window, { workspaceKey18, changeDb, addRow18, bootAccount, runAccount, connect18, irtaPulse, refreshWork, saveProfile, reloadAccount });
  // Test hook: the page tests read these inner names; the product defines no irtaPeek.
  // (The model slots wait for the model choice screen, which reads them from here once it lands.)
  window.irtaPeek?.({ openRecord, dueNotices, keptNotices, forgetsDevice, beatDue, minutesOf, modelSlots: () => modelSlots18, poll, pulse, dayCheck });
})();
