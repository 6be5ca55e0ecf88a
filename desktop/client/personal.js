// Provides: importQuick, openMiniThread, takeSkills, changeSync, syncLater, syncWorkspace, draft69, drafts69, openMemory, openDevices, drawWork33, greet33, projectData, currentProject33, inProject33, openMemoryForm, startJob, openTasksPanel. Uses: keys, row, account, db, changeDb, composerState18, openThread18, renderHistory, toast, signed18, callApi, navigate, confirmAction, modal, addSettingsSection, irtaPeek, saveProfile, reloadAccount, refreshWork, work33, addScreen, entrance, openHub, icsCalendar, decodeText, attachments18, saveDownload, chatDefaultModel, irtaPlatform, jobs57.
// What the quick panel hands over to the chat client: conversations, an open request and skills.
// The relay handler in this page writes the keys; these hooks take them over once, through the
// record's one writer. Then the workspace synchronisation between this account's devices and
// the drafts it carries.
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

  // ---- synchronisation of the workspace between the account's devices ----
  // Each device keeps its whole record; the service keeps one shared copy with a revision. A run
  // pulls, merges three ways (here, there, and the base both had at the last exchange, item by
  // item by content marks), stores the merge in one write and pushes what changed here.

  const SYNC_TEXT = {
    confirm: "Передать текст чатов, свои навыки, проекты и их текстовые файлы в зашифрованное хранилище аккаунта? Черновики сообщений тоже будут передаваться. Включи синхронизацию на каждом устройстве. Вложения чата останутся здесь.",
    title: "Проекты, навыки и чаты",
    on: "Вкл.",
    off: "Выкл.",
    now: "Обновить сейчас",
    note: "Включи на каждом устройстве с тем же аккаунтом. Синхронизируются тексты чатов и проекты до 1,2 МБ. Выключение останавливает обмен и сохраняет копии.",
    done: "Синхронизировано · ",
    offline: "Нет соединения. Повторим позже.",
    conflict: "Данные изменились",
    badReply: "Сервис ответил непонятно. Повторим позже.",
    unsaved: "Не удалось сохранить синхронизацию. Проверь место в браузере.",
    tooBig: "Запись больше 6 МБ не передаётся. Сократи её и повтори.",
    never: "Ещё не синхронизировано",
    waiting: "Синхронизирую…",
    drafts: "Черновики",
    noDrafts: "Черновиков пока нет",
    replace: "Заменить текущий текст?",
    copy: " · копия",
  };
  const SYNC = { retry: 650, drafts: 20, draftText: 12000, listed: 90, wire: 6000000, reserve: 4096 };
  const KINDS = ["projects", "chats", "skills", "drafts"];
  const FIELD = { projects: "projects", chats: "chats", skills: "created", drafts: "drafts69" };

  // The content mark: FNV-1a and a djb variant over UTF-16 code units, and the length.
  // Stored bases hold these texts: the arithmetic stays exactly so.
  const imul = Math.imul;
  function mark(text) {
    let h = 2166136261, g = 5381;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      h = imul(h ^ c, 16777619);
      g = imul(g, 33) ^ c;
    }
    return h + ":" + g + ":" + text.length;
  }
  const markOf = (item) => mark(JSON.stringify(item));

  const list = (v) => (Array.isArray(v) ? v : []);
  const isItem = (v) => !!v && typeof v === "object" && !Array.isArray(v);
  const keyOf = (kind, item) => (kind === "chats" ? idOf(item) : item.id);

  // A row as it is shared: the ten fields, attachments left on this device.
  function shareRow(r) {
    return [
      r[row.question], r[row.answer], typeof r[row.author] === "string" ? r[row.author] : "Ирта", [],
      r[row.flag] ?? null, typeof r[row.project] === "string" ? r[row.project] : "", r[row.id] ?? null,
      list(r[row.facts]), !!r[row.star], list(r[row.reasons]),
    ];
  }
  // A conversation the other devices can read: rows that start with two texts. Any other stays
  // here only; sent, it would make every other device's pull fail.
  const sharedChat = (c) => Array.isArray(c) && c.length > 0 &&
    c.every((r) => Array.isArray(r) && typeof r[row.question] === "string" && typeof r[row.answer] === "string");
  const sharedDraft = (x) => isItem(x) && typeof x.text === "string";

  // Every conversation and item gets a key before it is shared, and no key serves two items:
  // the record must hold them, else each run would invent new ones. Answers whether d needs
  // (with `look`) or got new keys.
  function assignKeys(d, newId, look = false) {
    let changed = false;
    for (const kind of KINDS) {
      const seen = new Set();
      for (const item of list(d[FIELD[kind]])) {
        if (kind === "chats" ? !sharedChat(item) : kind === "drafts" ? !sharedDraft(item) : !isItem(item)) continue;
        let k = keyOf(kind, item);
        if (typeof k !== "string" || !k || seen.has(k)) {
          if (look) return true;
          k = newId();
          if (kind === "chats") item[0][row.id] = k;
          else item.id = k;
          changed = true;
        }
        seen.add(k);
      }
    }
    return changed;
  }

  // The shared view of a record (keys assigned first).
  function viewOf(d) {
    const drafts = list(d.drafts69).filter(sharedDraft).slice(0, SYNC.drafts);
    return {
      projects: list(d.projects).filter(isItem),
      chats: list(d.chats).filter(sharedChat).map((c) => c.map(shareRow)),
      skills: list(d.created).filter(isItem),
      drafts,
    };
  }

  // The signature: item key → mark over all kinds, as a record field (own keys, "__proto__" too).
  function signature(view) {
    const entries = [];
    for (const kind of KINDS) for (const item of view[kind]) entries.push([keyOf(kind, item), markOf(item)]);
    return Object.fromEntries(entries);
  }
  const marksOf = (sig) => new Map(isItem(sig) ? Object.entries(sig) : []);

  const rowsEqual = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  const prefixOf = (short, long) => short.length <= long.length && short.every((r, i) => rowsEqual(r, long[i]));

  // The three-way merge of local view L and remote view R over base signature B. `sent` marks
  // what a push whose answer never came carried: an item the service holds with that mark is
  // this device's own, unchanged there. Answers { view, copies } (copy key → the local key it
  // came from, so the copy keeps its rows' attachments).
  function combine(L, R, B, { sent = {}, newId = () => crypto.randomUUID() } = {}) {
    const base = B instanceof Map ? B : marksOf(B);
    const mine = sent instanceof Map ? sent : marksOf(sent);
    const view = {};
    const copies = new Map();
    const unchangedThere = (k, m) => base.get(k) === m || mine.get(k) === m;
    for (const kind of KINDS) {
      const remote = new Map();
      const extra = [];
      for (const y of list(R[kind])) {
        const k = keyOf(kind, y);
        if (remote.has(k)) extra.push(y);
        else remote.set(k, y);
      }
      const kept = [];
      for (const x of list(L[kind])) {
        const k = keyOf(kind, x);
        const mx = markOf(x);
        if (!remote.has(k)) {
          if (!base.has(k) || base.get(k) !== mx) kept.push(x);
          continue;
        }
        const y = remote.get(k);
        remote.delete(k);
        const my = markOf(y);
        if (my === mx || unchangedThere(k, my)) kept.push(x);
        else if (base.get(k) === mx) kept.push(y);
        else if (kind === "chats") {
          if (prefixOf(x, y) || prefixOf(y, x)) kept.push(x.length >= y.length ? x : y);
          else {
            const id = newId();
            const copy = x.map((r) => r.slice());
            copy[0][row.id] = id;
            copies.set(id, k);
            kept.push(y, copy);
          }
        } else {
          const copy = { ...x, id: newId() };
          if (kind === "skills") copy.title = String(x.title ?? "") + SYNC_TEXT.copy;
          if (kind === "projects") copy.name = String(x.name ?? "") + SYNC_TEXT.copy;
          kept.push(y, copy);
        }
      }
      const fresh = [...remote.values(), ...extra].filter((y) => {
        const k = keyOf(kind, y);
        const my = markOf(y);
        return !unchangedThere(k, my);
      });
      view[kind] = [...fresh, ...kept];
    }
    return { view, copies };
  }

  // A pull reply of the expected shapes, or null: a skipped item would read as deleted there.
  function readPull(reply) {
    if (!isItem(reply) || !Number.isInteger(reply.rev) || reply.rev < 0) return null;
    const out = { rev: reply.rev, changes: reply.changes === true, data: null };
    if (reply.data === undefined || reply.data === null) return out;
    if (!isItem(reply.data)) return null;
    const data = {};
    for (const kind of KINDS) {
      const items = reply.data[kind] ?? [];
      if (!Array.isArray(items)) return null;
      const good = kind === "chats"
        ? items.every((c) => Array.isArray(c) && c.length > 0 && c.every((r) => Array.isArray(r) &&
            typeof r[0] === "string" && typeof r[1] === "string") && typeof c[0][row.id] === "string" && c[0][row.id])
        : items.every((x) => isItem(x) && typeof x.id === "string" && x.id &&
            (kind !== "drafts" || typeof x.text === "string"));
      if (!good) return null;
      data[kind] = items;
    }
    out.data = data;
    return out;
  }

  // The record's fields from a merged view: drafts newest first, twenty; each row copied and
  // given back its attachments where the local conversation had the same question at that place.
  function storeView(d, view, copies) {
    const before = new Map();
    for (const c of list(d.chats)) if (sharedChat(c)) before.set(idOf(c), c);
    const chats = view.chats.map((c) => {
      const k = idOf(c);
      const old = before.get(copies.get(k) ?? k);
      return c.map((r, i) => {
        const out = r.slice();
        const was = old && old[i];
        out[row.files] = was && was[row.question] === r[row.question] && Array.isArray(was[row.files]) ? was[row.files] : [];
        return out;
      });
    });
    // what could not be shared stays here as it was
    d.chats = [...chats, ...list(d.chats).filter((c) => !sharedChat(c))];
    d.projects = [...view.projects, ...list(d.projects).filter((x) => !isItem(x))];
    d.created = [...view.skills, ...list(d.created).filter((x) => !isItem(x))];
    d.drafts69 = [...view.drafts].sort((a, b) => (Number(b.at) || 0) - (Number(a.at) || 0)).slice(0, SYNC.drafts);
  }

  const sameMarks = (a, b) => a.size === b.size && [...a].every(([k, m]) => b.get(k) === m);

  // UTF-8 bytes of a text, as the host counts a body.
  function utf8Bytes(text) {
    let n = 0;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c < 0x80) n += 1;
      else if (c < 0x800) n += 2;
      else if (c >= 0xd800 && c < 0xdc00) { n += 4; i++; }
      else n += 3;
    }
    return n;
  }

  // What to push: the whole view, or, when the service takes changes, the items new or changed
  // against the base and the keys gone, in batches that each fit the host's body limit.
  // Each batch: { body, marks (key → mark, null for a key dropped) }. Null when one item alone
  // is too large.
  function pushes(view, base, changes) {
    const room = SYNC.wire - SYNC.reserve;
    if (!changes) {
      if (sameMarks(new Map(Object.entries(signature(view))), base)) return [];
      const body = { action: "push", data: view };
      if (utf8Bytes(JSON.stringify(body)) > room) return null;
      return [{ body, marks: new Map(Object.entries(signature(view))) }];
    }
    const now = new Map(Object.entries(signature(view)));
    const drop = [...base.keys()].filter((k) => !now.has(k));
    const batches = [];
    let put = {}, marks = new Map(), size = 0;
    const start = () => {
      put = Object.fromEntries(KINDS.map((k) => [k, []]));
      marks = new Map();
      size = 200;
    };
    start();
    for (const k of drop) {
      marks.set(k, null);
      size += utf8Bytes(JSON.stringify(k)) + 1;
    }
    for (const kind of KINDS) {
      for (const item of view[kind]) {
        const k = keyOf(kind, item);
        const m = now.get(k);
        if (base.get(k) === m) continue;
        const bytes = utf8Bytes(JSON.stringify(item)) + 1;
        if (bytes + 200 > room) return null;
        if (size + bytes > room) {
          batches.push({ put, marks });
          start();
        }
        put[kind].push(item);
        marks.set(k, m);
        size += bytes;
      }
    }
    if (marks.size) batches.push({ put, marks });
    return batches.map((b) => {
      const gone = [...b.marks].filter(([, m]) => m === null).map(([k]) => k);
      return { body: { action: "push", changes: { put: b.put, drop: gone } }, marks: b.marks };
    });
  }

  const conflictOf = (e) => String((e && e.message) || e).startsWith(SYNC_TEXT.conflict);
  // the host's words for a connection that failed say less than the offline text
  const NO_LINK = ["Нет связи", "Нет подключения"];
  const failText = (e) => {
    const text = String((e && e.message) || "");
    return !text || NO_LINK.includes(text) ? SYNC_TEXT.offline : text;
  };

  // One run over an io: { record(), write(mutate) → bool, call(action, body) → reply,
  // stopped() → bool (asked after the pull), newId(), now() }. Answers
  // { ok, text, conflict, merged }. The page and the tests drive the same steps.
  async function syncRun(io) {
    // keys first, stored: a key made only in the view would change at every run
    if (assignKeys(io.record(), io.newId, true)) {
      if (!io.write((d) => assignKeys(d, io.newId))) return { ok: false, text: SYNC_TEXT.unsaved };
    }
    let pulled;
    try {
      pulled = readPull(await io.call("sync", { action: "pull", rev: Number.isInteger(io.record().syncRev) ? io.record().syncRev : 0 }));
    } catch (e) {
      return { ok: false, text: failText(e), conflict: conflictOf(e) };
    }
    if (!pulled) return { ok: false, text: SYNC_TEXT.badReply };
    if (io.stopped()) return { ok: false, stopped: true };
    const d = io.record();
    const hadBase = isItem(d.syncBase);
    let base = marksOf(d.syncBase);
    let merged = false;
    if (pulled.data) {
      const { view, copies } = combine(viewOf(d), pulled.data, base, { sent: d.syncSent, newId: io.newId });
      const remoteSig = signature(pulled.data);
      merged = true;
      // merge, revision and base in one write: a base ahead of the stored content would turn
      // the missing items into deletions everywhere
      const ok = io.write((r) => {
        storeView(r, view, copies);
        r.syncRev = pulled.rev;
        r.syncBase = remoteSig;
        delete r.syncSent;
      });
      if (!ok) return { ok: false, text: SYNC_TEXT.unsaved };
      base = marksOf(remoteSig);
    } else if (!hadBase || d.syncSent) {
      // the same revision: nothing was applied since, a push left unanswered included
      if (!io.write((r) => {
        r.syncRev = pulled.rev;
        if (!isItem(r.syncBase)) r.syncBase = {};
        delete r.syncSent;
      })) return { ok: false, text: SYNC_TEXT.unsaved };
    }
    const view = viewOf(io.record());
    const batches = pushes(view, base, pulled.changes);
    if (!batches) return { ok: false, text: SYNC_TEXT.tooBig, merged };
    let rev = pulled.rev;
    for (const [i, batch] of batches.entries()) {
      if (i > 0 && io.stopped()) return { ok: false, stopped: true, merged };
      // what this push carries is kept until it is answered: an answer lost after the service
      // applied it must not turn this device's next edit into a conflict
      const sent = Object.fromEntries([...batch.marks].filter(([, m]) => m !== null));
      if (!io.write((r) => { r.syncSent = sent; })) return { ok: false, text: SYNC_TEXT.unsaved, merged };
      let reply;
      try {
        reply = await io.call("sync", { ...batch.body, rev });
      } catch (e) {
        return { ok: false, text: failText(e), conflict: conflictOf(e), merged };
      }
      if (!isItem(reply) || !Number.isInteger(reply.rev) || reply.rev < 0) return { ok: false, text: SYNC_TEXT.badReply, merged };
      rev = reply.rev;
      const next = batch.body.changes ? new Map(base) : new Map();
      for (const [k, m] of batch.marks) {
        if (m === null) next.delete(k);
        else next.set(k, m);
      }
      base = next;
      const sig = Object.fromEntries(base);
      // only these fields: what was saved meanwhile stays, and goes with the next run
      if (!io.write((r) => {
        r.syncRev = rev;
        r.syncBase = sig;
        delete r.syncSent;
      })) return { ok: false, text: SYNC_TEXT.unsaved, merged };
    }
    return { ok: true, text: SYNC_TEXT.done + new Date(io.now()).toLocaleTimeString("ru-RU", { hour: "2-digit", minute: "2-digit" }), merged };
  }

  // ---- the run in this page ----

  let syncing = false;
  let ownWrite = false;
  let laterTimer = null;
  let syncStatus = "";

  const dialogOpen = () => !!document.querySelector('dialog[open], [aria-modal="true"]');
  const sendBusy = () => {
    const c = window.composerState18?.();
    return !!(c && c.busy);
  };
  const syncReady = () => signed18 && !!account && !!db && db.syncOn === true;

  function showSyncStatus(text) {
    syncStatus = text;
    const line = document.getElementById("syncStatus69");
    if (line) line.textContent = text;
  }

  // The run's own writes schedule no further run.
  function quietWrite(mutate) {
    ownWrite = true;
    try {
      return changeDb(mutate);
    } finally {
      ownWrite = false;
    }
  }

  function syncLater() {
    if (ownWrite || !syncReady()) return;
    clearTimeout(laterTimer);
    laterTimer = setTimeout(() => window.syncWorkspace?.(), SYNC.retry);
  }

  function redraw() {
    const route = location.hash.slice(1).split("?")[0];
    const c = window.composerState18?.();
    if (dialogOpen() || (c && (c.draft || c.pending)) || !["", "chat", "projects"].includes(route)) return;
    window.renderHistory?.();
    window.navigate?.(route || "chat");
  }

  async function syncWorkspace() {
    if (!syncReady() || syncing || sendBusy() || dialogOpen()) return false;
    syncing = true;
    let result;
    try {
      result = await syncRun({
        record: () => db,
        write: quietWrite,
        call: (action, body) => callApi(action, body),
        stopped: () => !syncReady() || sendBusy() || dialogOpen(),
        newId: () => crypto.randomUUID(),
        now: () => Date.now(),
      });
    } catch (e) {
      console.error(e);
      result = { ok: false, text: SYNC_TEXT.offline };
    } finally {
      syncing = false;
    }
    if (result.stopped) return false;
    if (result.merged) redraw();
    showSyncStatus(result.text || SYNC_TEXT.offline);
    if (result.conflict) {
      clearTimeout(laterTimer);
      laterTimer = setTimeout(() => window.syncWorkspace?.(), SYNC.retry);
    }
    return result.ok;
  }

  async function changeSync(on) {
    if (on && !(await confirmAction(SYNC_TEXT.confirm, "Включить"))) return false;
    if (!changeDb((d) => { d.syncOn = !!on; })) {
      say(SYNC_TEXT.unsaved);
      return false;
    }
    window.renderHistory?.();
    if (location.hash.startsWith("#settings")) window.navigate?.("settings");
    if (on) syncWorkspace();
    return true;
  }

  // ---- drafts ----

  function draft69(text) {
    if (!syncReady() || typeof text !== "string" || text.length > SYNC.draftText) return;
    const c = window.composerState18?.();
    if ((c && c.pending) || document.body.classList.contains("locked69")) return;
    const others = (d) => list(d.drafts69).filter((x) => isItem(x) && x.id !== d.writer69);
    changeDb((d) => {
      if (typeof d.writer69 !== "string" || !d.writer69) d.writer69 = crypto.randomUUID();
      d.drafts69 = text
        ? [{ id: d.writer69, text: text.slice(0, SYNC.draftText), at: Date.now() }, ...others(d).slice(0, SYNC.drafts - 1)]
        : others(d);
    });
  }

  const el = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };

  function putDraft(text) {
    const input = document.getElementById("input15");
    if (!input) return window.openThread18?.(null, text);
    input.value = text;
    input.dispatchEvent(new Event("input"));
    // the composer lives in the chat view: the user goes there with the draft
    const route = location.hash.slice(1).split("?")[0];
    if (route && route !== "chat") window.navigate?.("chat");
    input.focus();
  }

  function drafts69() {
    // this device's own draft is the composer's text already
    const items = list(db.drafts69).filter((x) => isItem(x) && typeof x.text === "string" && x.text && x.id !== db.writer69);
    const m = modal({
      title: SYNC_TEXT.drafts,
      className: "drafts69",
      content: (body, close) => {
        if (!items.length) return body.append(el("p", "note15", SYNC_TEXT.noDrafts));
        const box = el("div", "draftList69");
        box.style.cssText = "display: flex; flex-direction: column; gap: 8px; min-width: min(440px, 70vw)";
        for (const item of items) {
          const b = el("button", "quiet15 draft69");
          b.type = "button";
          b.style.cssText = "display: flex; flex-direction: column; align-items: flex-start; gap: 3px; width: 100%; text-align: left; padding: 10px 14px; height: auto";
          b.append(el("span", "", item.text.slice(0, SYNC.listed)));
          const at = Number(item.at);
          if (Number.isFinite(at) && at > 0) {
            const when = el("small", "", new Date(at).toLocaleString("ru-RU", { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" }));
            when.style.opacity = "0.65";
            b.append(when);
          }
          b.addEventListener("click", async () => {
            close(null);
            const text = item.text.slice(0, SYNC.draftText);
            const c = window.composerState18?.();
            if (c && c.draft && c.draft !== text && !(await confirmAction(SYNC_TEXT.replace, "Заменить"))) return;
            putDraft(text);
          });
          box.append(b);
        }
        body.append(box);
      },
    });
    return m;
  }

  // ---- settings ----

  window.addSettingsSection?.((page, section) => {
    if (!signed18) return;
    const s = section(SYNC_TEXT.title);
    s.classList.add("sync69");
    const on = db.syncOn === true;
    const group = el("div", "segmented15");
    group.setAttribute("role", "radiogroup");
    group.setAttribute("aria-label", SYNC_TEXT.title);
    for (const [value, label] of [[true, SYNC_TEXT.on], [false, SYNC_TEXT.off]]) {
      const b = el("button", "", label);
      b.type = "button";
      b.setAttribute("role", "radio");
      b.setAttribute("aria-checked", String(value === on));
      b.addEventListener("click", () => { if (value !== on) changeSync(value); });
      group.append(b);
    }
    const actions = el("div", "syncActions69");
    actions.style.cssText = "display: flex; flex-wrap: wrap; gap: 8px; margin-top: 12px";
    const now = el("button", "quiet15", SYNC_TEXT.now);
    now.type = "button";
    now.hidden = !on;
    now.addEventListener("click", () => {
      showSyncStatus(SYNC_TEXT.waiting);
      syncWorkspace();
    });
    const list69 = el("button", "quiet15", SYNC_TEXT.drafts);
    list69.type = "button";
    list69.addEventListener("click", drafts69);
    actions.append(now, list69);
    const status = el("p", "syncStatus69", on ? syncStatus || SYNC_TEXT.never : "");
    status.id = "syncStatus69";
    status.setAttribute("role", "status");
    status.hidden = !on;
    s.append(group, actions, status, el("p", "note15", SYNC_TEXT.note));
    page.append(s);
  });

  window.addEventListener("online", () => { if (syncReady()) syncWorkspace(); });

  Object.assign(window, { importQuick, openMiniThread, takeSkills, changeSync, syncLater, syncWorkspace, draft69, drafts69 });
  // Test hook: the node tests drive the run's steps over their own io.
  window.irtaPeek?.({ mark, viewOf, signature, combine, readPull, storeView, pushes, assignKeys, syncRun, utf8Bytes });

  // ==== memory, "Моя Ирта", reminders, background jobs and devices ====

  const DAY = 86400000;
  const STALE = 90 * DAY;
  const FACT_PAGE = 100;
  const LIMITS = { fact: 1600, wishes: 2000, goal: 120, goals: 20, task: 140, job: 11000, paste: 12000, device: 55 };
  const T33 = {
    memoryAbout: "В новых чатах выбранная модель получит твои пожелания и до 8 подходящих записей. Сами чаты хранятся в браузере.",
    memorySaved: "Настройки памяти сохранены",
    memoryFailed: "Не удалось загрузить память.",
    forgetAsk: "Удалить все сохранённые факты и пожелания и выключить память? Переписки и напоминания останутся.",
    forgot: "Память очищена",
    goalsFull: "Можно сохранить до 20 целей",
    taskBad: "Введи задачу и будущее время",
    jobsAbout: "Результаты хранятся 30 дней и доступны на всех твоих устройствах.",
    askAi: "Запустить в фоне за один ответ? Результат сохранится в задачах.",
    askSummary: "Передать текст на сервер и выбрать до четырёх важных предложений?",
    started: "Задача запущена",
    removeAsk: "Удалить результат со всех устройств?",
    replace: "Заменить текущий текст?",
    cloudOnly: "Для этой функции открой облачный чат",
  };

  // ---- rules (the node tests read them through irtaPeek)

  // First matching rule, case-insensitive.
  const CATEGORIES = [
    [/поддерж|тревож|расстра|похвал|настроени/i, "Эмоции"],
    [/обычно|каждый день|по утрам|привык/i, "Привычки"],
    [/^Итог ·/i, "События"],
    [/проект|разрабат|работаю|веду/i, "Проекты"],
    [/цель|планир|хочу/i, "Цели"],
    [/люблю|предпочита|нравится/i, "Предпочтения"],
  ];
  const factCategory = (text) => (CATEGORIES.find(([re]) => re.test(String(text ?? ""))) || [null, "Обо мне"])[1];
  const staleFact = (created, now) => typeof created === "number" && now - created > STALE;

  // "Доброй ночи" before 5, "Доброе утро" before 12, "Добрый день" before 18, then the evening.
  function greeting(hour, name, project) {
    if (project) return String(project);
    const word = hour < 5 ? "Доброй ночи" : hour < 12 ? "Доброе утро" : hour < 18 ? "Добрый день" : "Добрый вечер";
    const first = String(name ?? "").trim().split(/\s+/)[0];
    return word + (first ? ", " + first : "") + "!";
  }

  const startOfDay = (ms) => { const d = new Date(ms); d.setHours(0, 0, 0, 0); return d.getTime(); };
  const goodTask = (t) => !!t && typeof t === "object" && typeof t.title === "string" && typeof t.at === "number" && Number.isFinite(t.at);
  // Today's tasks (by the local calendar), the done ones among them, and open ones past their time.
  function daySummary(tasks, now) {
    const from = startOfDay(now), to = startOfDay(from + DAY + 3600000);
    const list = (Array.isArray(tasks) ? tasks : []).filter(goodTask);
    const today = list.filter((t) => t.at >= from && t.at < to);
    return { today: today.length, done: today.filter((t) => t.done).length, late: list.filter((t) => !t.done && t.at <= now).length };
  }

  // Communication rows: the stored `tone` is a list of choice numbers, 0 for "Авто".
  const TONE = [
    ["Обращение", "На ты", "На вы"], ["Юмор", "Без шуток", "Иногда шути"], ["Эмодзи", "Без эмодзи", "Добавляй эмодзи"],
    ["Инициатива", "Только ответ", "Предлагай следующий шаг"], ["Подробность", "Кратко", "Подробно"],
  ];
  const toneOf = (profile) => TONE.map((_, i) => {
    const v = Array.isArray(profile && profile.tone) ? profile.tone[i] : 0;
    return v === 1 || v === 2 ? v : 0;
  });
  const goalsOf = (profile) => (Array.isArray(profile && profile.goals) ? profile.goals : [])
    .filter((g) => g && typeof g === "object" && typeof g.title === "string");

  const jobWord = (state) => jobs57.word(state);

  // ---- the pieces of a screen

  const el33 = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const button33 = (cls, label, run) => {
    const b = el33("button", cls, label);
    b.type = "button";
    if (run) b.addEventListener("click", run);
    return b;
  };
  const card33 = (title) => {
    const c = el33("section", "card15");
    if (title) c.append(el33("h2", "", title));
    return c;
  };
  const switch33 = (label, checked, change, hint) => {
    const r = el33("label", "switchRow15");
    const text = el33("span", "switchText15");
    text.append(el33("span", "", label));
    if (hint) text.append(el33("small", "", hint));
    const input = el33("input");
    input.type = "checkbox";
    input.setAttribute("role", "switch");
    input.checked = !!checked;
    input.addEventListener("change", () => change(input.checked, input));
    r.append(text, input);
    return { row: r, input };
  };
  const errorText = (e) => (e && e.message ? String(e.message) : "Ошибка сервера");
  const profileNow = () => (account && account.profile) || {};
  // One formatter each: a long list formats every line.
  let dates = null, times = null;
  const dateText = (ms) => (dates ??= new Intl.DateTimeFormat("ru-RU", { day: "numeric", month: "long", year: "numeric" })).format(ms);
  const timeText = (ms) => (times ??= new Intl.DateTimeFormat("ru-RU", { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" })).format(ms);

  // A profile change, saved in turn; the failure is shown where the screen shows its notices.
  async function changeProfile(change, notice) {
    const failed = await saveProfile(change);
    if (failed) (notice ? (notice.textContent = failed) : say(failed));
    return !failed;
  }

  // ---- memory

  function memorySummary(profile) {
    if (!profile.enabled) return "Использование памяти выключено";
    return profile.auto ? "Автоматическая" : "По твоей просьбе";
  }

  // "Изменить запись": the client's own dialog; answers the new text or null.
  async function editText(title, text, limit) {
    let field = null;
    const m = modal({ title, content: (body) => {
      field = el33("textarea", "field33");
      field.maxLength = limit;
      field.rows = 5;
      field.value = text;
      body.append(field);
      setTimeout(() => field.focus(), 0);
    }, actions: [{ label: "Отмена", value: false }, { label: "Сохранить", value: true, primary: true }] });
    return (await m.result) === true ? field.value.trim() : null;
  }

  // The open memory screen's list is read again when the window comes back to the front: a fact
  // the quick panel (or another device) added meanwhile shows.
  let memoryShown = null;  // { body, list, notice }
  addEventListener("focus", () => {
    const m = memoryShown;
    if (!m || !m.body.isConnected) return (memoryShown = null);
    callApi("memory", { action: "list" }).then((r) => { if (memoryShown === m) drawFacts(m.list, r && r.items, m.notice); }, () => {});
  });

  // `fill`: a new fact proposed in the add field; it is stored only when the user adds it.
  function openMemory(fill) {
    modal({ title: "Память Ирты", className: "memory33", content: (body) => drawMemory(body, typeof fill === "string" ? fill : "") });
  }

  function drawMemory(body, fill = "") {
    const profile = profileNow();
    const notice = el33("p", "notice33");
    notice.setAttribute("role", "status");
    const use = switch33("Использовать память", profile.enabled, (on) => {
      auto.input.disabled = !on;
      if (!on) auto.input.checked = false;
    });
    const auto = switch33("Запоминать автоматически", profile.enabled && profile.auto, () => {});
    auto.input.disabled = !profile.enabled;
    const wishes = el33("textarea", "field33");
    wishes.maxLength = LIMITS.wishes;
    wishes.rows = 3;
    wishes.placeholder = "Пожелания: как ко мне обращаться, что учитывать";
    wishes.setAttribute("aria-label", "Пожелания");
    wishes.value = typeof profile.memory === "string" ? profile.memory : "";
    const save = button33("primary15", "Сохранить настройки", async () => {
      save.disabled = true;
      const ok = await changeProfile((p) => ({ ...p, enabled: use.input.checked, auto: use.input.checked && auto.input.checked, memory: wishes.value.slice(0, LIMITS.wishes) }), notice);
      save.disabled = false;
      if (ok) notice.textContent = T33.memorySaved;
    });
    const list = el33("div", "facts33");
    const add = el33("textarea", "field33");
    add.maxLength = LIMITS.fact;
    add.rows = 2;
    add.placeholder = "Новый факт о тебе";
    add.setAttribute("aria-label", "Новый факт");
    add.value = fill;
    const adding = button33("quiet15", "Добавить факт", async () => {
      const text = add.value.trim();
      if (!text) return;
      adding.disabled = true;
      try {
        drawFacts(list, (await callApi("memory", { action: "add", text })).items, notice);
        add.value = "";
      } catch (e) {
        notice.textContent = errorText(e);
      }
      adding.disabled = false;
    });
    const forget = button33("danger15", "Забыть всё", async () => {
      if (!(await confirmAction(T33.forgetAsk, "Забыть", { danger: true }))) return;
      try {
        await callApi("memory", { action: "clear" });
        await reloadAccount();  // the clear turned memory off and emptied the wishes
        drawMemory(body);
        body.querySelector(".notice33").textContent = T33.forgot;
      } catch (e) {
        notice.textContent = errorText(e);
      }
    });
    const foot = el33("div", "row33");
    foot.append(add, adding);
    body.replaceChildren(el33("p", "note15", T33.memoryAbout), use.row, auto.row, wishes, save, notice,
      el33("h3", "", "Записи"), list, foot, el33("p", "note15", "До 50 ручных записей."), forget);
    list.append(el33("p", "note15", "Загружаю…"));
    memoryShown = { body, list, notice };
    // a proposed fact is what the user came for: in view, ready to be edited or added
    if (fill) setTimeout(() => { add.focus(); add.scrollIntoView({ block: "nearest" }); }, 0);
    callApi("memory", { action: "list" }).then((r) => drawFacts(list, r && r.items, notice),
      () => { list.replaceChildren(el33("p", "note15", T33.memoryFailed)); });
  }

  function drawFacts(list, items, notice) {
    const now = Date.now();
    const facts = (Array.isArray(items) ? items : []).filter((f) => f && typeof f === "object" && typeof f.text === "string");
    if (!facts.length) return list.replaceChildren(el33("p", "note15", "Пока ничего не записано."));
    list.replaceChildren();
    // a hundred at a time: a long memory stays quick to open
    const more = (from) => {
      const frag = document.createDocumentFragment();
      for (const f of facts.slice(from, from + FACT_PAGE)) frag.append(factItem(f));
      if (from + FACT_PAGE < facts.length) {
        const rest = button33("link33 more33", "Показать ещё · " + (facts.length - from - FACT_PAGE), () => {
          rest.remove();
          more(from + FACT_PAGE);
        });
        frag.append(rest);
      }
      list.append(frag);
    };
    more(0);

    function factItem(f) {
      const item = el33("div", "fact33");
      const line = (staleFact(f.created, now) ? "Проверь актуальность · " : "") + factCategory(f.text) + " · " +
        (f.kind === "auto" ? "Автоматически" : "Вручную") + (typeof f.created === "number" ? " · " + dateText(f.created) : "");
      const text = el33("div", "factText33", f.text.slice(0, LIMITS.fact));
      const tools = el33("div", "factTools33");
      tools.append(button33("link33", "Изменить", async () => {
        const next = await editText("Изменить запись", f.text, LIMITS.fact);
        if (next === null || !next || next === f.text) return;
        try { drawFacts(list, (await callApi("memory", { action: "edit", id: f.id, text: next })).items, notice); } catch (e) { notice.textContent = errorText(e); }
      }), button33("link33", "Удалить", async () => {
        try { drawFacts(list, (await callApi("memory", { action: "remove", id: f.id })).items, notice); } catch (e) { notice.textContent = errorText(e); }
      }));
      item.append(text, el33("small", "factLine33", line), tools);
      return item;
    }
  }

  // ---- "Моя Ирта"

  const TABS = [["", "Моя Ирта"], ["tasks", "Задачи"], ["plan", "Сводка и напоминания"]];

  function drawCompanion(root, params = {}) {
    const tab = TABS.some(([t]) => t === params.tab) ? params.tab : "";
    const page = el33("div", "page15 mine33");
    const head = el33("div", "segmented15 tabs33");
    head.setAttribute("role", "tablist");
    for (const [t, label] of TABS) {
      const b = button33("", label, () => navigate("companion", t ? { tab: t } : {}));
      b.setAttribute("role", "tab");
      b.setAttribute("aria-selected", String(t === tab));
      b.setAttribute("aria-checked", String(t === tab));
      head.append(b);
    }
    const title = el33("div", "title33");
    title.append(el33("h1", "", tab === "tasks" ? "Фоновые задачи" : tab === "plan" ? "Сводка и напоминания" : "Моя Ирта"));
    if (typeof window.openHub === "function") title.append(button33("quiet15 hubOpen33", "Центр Ирты", () => window.openHub()));
    page.append(title, head);
    if (tab === "tasks") drawJobs(page);
    else if (tab === "plan") drawPlan(page);
    else drawMine(page);
    root.replaceChildren(page);
    window.entrance?.(page.children);
  }

  function drawMine(page) {
    const profile = profileNow();
    const memory = card33("Память");
    memory.append(el33("p", "lead33", memorySummary(profile)), button33("quiet15", "Открыть память", openMemory));

    const tone = card33("Как общаться");
    const chosen = toneOf(profile);
    TONE.forEach(([label, one, two], i) => {
      const r = el33("div", "toneRow33");
      const group = el33("div", "segmented15");
      group.setAttribute("role", "radiogroup");
      group.setAttribute("aria-label", label);
      ["Авто", one, two].forEach((word, v) => {
        const b = button33("", word, async () => {
          for (const o of group.children) o.setAttribute("aria-checked", String(o === b));
          await changeProfile((p) => {
            const list = toneOf(p);
            list[i] = v;
            return { ...p, tone: list };
          });
        });
        b.setAttribute("role", "radio");
        b.setAttribute("aria-checked", String(chosen[i] === v));
        group.append(b);
      });
      r.append(el33("span", "", label), group);
      tone.append(r);
    });

    const ideas = card33("");
    ideas.append(switch33("Подсказки в новом чате", !profile.hideIdeas, (on) => changeProfile((p) => ({ ...p, hideIdeas: !on }))).row);

    const goals = card33("");
    drawGoals(goals);

    const devices = card33("Мои устройства");
    devices.append(el33("p", "note15", "Отправляй текст между своими устройствами."), button33("quiet15", "Открыть устройства", openDevices));
    page.append(memory, tone, ideas, goals, devices);
  }

  function drawGoals(box) {
    const list = goalsOf(profileNow());
    const done = list.filter((g) => g.done).length;
    const head = el33("h2", "", "Цели · " + done + " из " + list.length);
    const items = el33("ul", "goals33");
    list.forEach((g, i) => {
      const li = el33("li", g.done ? "done33" : "");
      const check = el33("input");
      check.type = "checkbox";
      check.checked = !!g.done;
      check.setAttribute("aria-label", g.title);
      check.addEventListener("change", async () => {
        await changeProfile((p) => ({ ...p, goals: goalsOf(p).map((x, j) => (j === i ? { ...x, done: check.checked } : x)) }));
        drawGoals(box);
      });
      const remove = button33("link33", "Убрать", async () => {
        await changeProfile((p) => ({ ...p, goals: goalsOf(p).filter((_, j) => j !== i) }));
        drawGoals(box);
      });
      li.append(check, el33("span", "", g.title), remove);
      items.append(li);
    });
    const form = el33("form", "row33");
    const input = el33("input", "field33");
    input.maxLength = LIMITS.goal;
    input.placeholder = "Новая цель";
    input.setAttribute("aria-label", "Новая цель");
    const notice = el33("p", "notice33");
    form.append(input, button33("quiet15", "Добавить"));
    form.lastChild.type = "submit";
    form.addEventListener("submit", async (e) => {
      e.preventDefault();
      const title = input.value.trim().slice(0, LIMITS.goal);
      if (!title) return;
      if (goalsOf(profileNow()).length >= LIMITS.goals) return (notice.textContent = T33.goalsFull);
      if (await changeProfile((p) => ({ ...p, goals: [...goalsOf(p), { title, done: false }] }), notice)) drawGoals(box);
    });
    box.replaceChildren(head, items, form, notice);
  }

  // ---- reminders and the day summary

  const localInput = (ms) => {
    const d = new Date(ms - new Date(ms).getTimezoneOffset() * 60000);
    return d.toISOString().slice(0, 16);
  };

  let planDraft = null;  // { title, at } a "напомни …" proposed, for the next drawing of the form

  function drawPlan(page) {
    const now = Date.now();
    const draft = planDraft;
    planDraft = null;
    const profile = profileNow();
    const tasks = (Array.isArray(profile.tasks) ? profile.tasks : []);
    const sum = daySummary(tasks, now);
    const open = tasks.some((t) => goodTask(t) && !t.done);
    const head = card33("");
    head.append(el33("p", "kicker33", "СВОДКА · " + dateText(now)), el33("h2", "", open ? "План на день" : "Время для новых планов"),
      el33("p", "note15 sum33", "На сегодня · " + sum.today + "   ·   Выполнено · " + sum.done + "   ·   Просрочено · " + sum.late));

    const add = card33("");
    const form = el33("form", "row33");
    const title = el33("input", "field33");
    title.maxLength = LIMITS.task;
    title.placeholder = "О чём напомнить?";
    title.setAttribute("aria-label", "О чём напомнить?");
    const when = el33("input", "field33 when33");
    when.type = "datetime-local";
    when.setAttribute("aria-label", "Когда");
    when.value = localInput(draft && draft.at > now ? draft.at : now + 3600000);
    if (draft) {
      title.value = draft.title;
      setTimeout(() => title.focus(), 0);
    }
    const notice = el33("p", "notice33");
    const submit = button33("primary15", "Добавить");
    submit.type = "submit";
    form.append(title, when, submit);
    form.addEventListener("submit", async (e) => {
      e.preventDefault();
      const text = title.value.trim().slice(0, LIMITS.task);
      const at = new Date(when.value).getTime();
      if (!text || !Number.isFinite(at) || at <= Date.now()) return (notice.textContent = T33.taskBad);
      if (await changeProfile((p) => ({ ...p, tasks: [...(Array.isArray(p.tasks) ? p.tasks : []), { title: text, at, done: false }] }), notice)) {
        navigate("companion", { tab: "plan" });
      }
    });
    add.append(form, notice);

    const list = card33("Напоминания");
    const shown = tasks.map((t, i) => [t, i]).filter(([t]) => goodTask(t)).sort((a, b) => a[0].at - b[0].at);
    if (!shown.length) list.append(el33("p", "note15", "Напоминаний пока нет."));
    const ul = el33("ul", "tasks33");
    for (const [t, i] of shown) {
      const li = el33("li", t.done ? "done33" : t.at <= now ? "late33" : "");
      const check = el33("input");
      check.type = "checkbox";
      check.checked = !!t.done;
      check.setAttribute("aria-label", t.title);
      // the task is found again by what it is: another change may have moved it
      const same = (x) => goodTask(x) && x.at === t.at && x.title === t.title;
      check.addEventListener("change", async () => {
        await changeProfile((p) => ({ ...p, tasks: (Array.isArray(p.tasks) ? p.tasks : []).map((x) => (same(x) ? { ...x, done: check.checked } : x)) }));
        navigate("companion", { tab: "plan" });
      });
      const tools = el33("span", "factTools33");
      tools.append(button33("link33", "В календарь", () => exportTask(t)), button33("link33", "Удалить", async () => {
        await changeProfile((p) => ({ ...p, tasks: (Array.isArray(p.tasks) ? p.tasks : []).filter((x) => !same(x)) }));
        navigate("companion", { tab: "plan" });
      }));
      const text = el33("span", "taskText33");
      text.append(el33("span", "", t.title.slice(0, LIMITS.task)), el33("small", "", timeText(t.at)));
      li.append(check, text, tools);
      ul.append(li);
    }
    list.append(ul);

    const daily = card33("Ежедневная сводка");
    const time = el33("input", "field33 when33");
    time.type = "time";
    time.value = /^\d{2}:\d{2}$/.test(profile.time) ? profile.time : "09:00";
    time.setAttribute("aria-label", "Время сводки");
    const on = switch33("Утренняя сводка", profile.daily === true, (v) => changeProfile((p) => ({ ...p, daily: v, time: time.value || "09:00" })));
    time.addEventListener("change", () => changeProfile((p) => ({ ...p, time: time.value || "09:00" })));
    const at = el33("label", "switchRow15");
    at.append(el33("span", "", "Время сводки"), time);
    daily.append(on.row, at);
    page.append(head, add, list, daily);
  }

  function exportTask(t) {
    const text = icsCalendar([{ uid: crypto.randomUUID() + "@irta", start: t.at, end: t.at + 15 * 60000, title: t.title, alarm: "Irta" }]);
    window.saveDownload?.("irta.ics", new TextEncoder().encode(text), "text/calendar");
  }

  // ---- background jobs

  let jobDraft = "";
  let jobIds = null;     // one id per draft until a start is answered: a retry never pays twice
  let jobStarting = false;
  let openJob = null;    // the id of the job whose answer is shown
  let jobAsk = null;     // a start the composer asked for: true for the summary, false with a model

  function drawJobs(page) {
    const box = card33("");
    box.append(el33("p", "note15", T33.jobsAbout));
    const text = el33("textarea", "field33");
    text.maxLength = LIMITS.job;
    text.rows = 4;
    text.placeholder = "Что поручить Ирте в фоне?";
    text.setAttribute("aria-label", "Текст задачи");
    text.value = jobDraft;
    text.addEventListener("input", () => {
      jobDraft = text.value;
    });
    const notice = el33("p", "notice33");
    notice.setAttribute("role", "status");
    const row = el33("div", "row33");
    const ai = button33("primary15", "Поручить Ирте · 1 ответ", () => launch(false));
    const local = button33("quiet15", "Выжимка без ИИ", () => launch(true));
    row.append(ai, local);
    const list = el33("div", "jobs33");
    list.id = "jobs33";
    box.append(text, row, notice);
    page.append(box, list);

    async function launch(summary) {
      const body = text.value.trim().slice(0, LIMITS.job);
      if (!body || jobStarting) return;
      // the device account runs no jobs: say so before asking anything
      if (!signed18) return void (notice.textContent = T33.cloudOnly);
      if (!(await confirmAction(summary ? T33.askSummary : T33.askAi, "Запустить"))) return;
      if (jobStarting) return;
      jobStarting = true;
      ai.disabled = local.disabled = true;
      jobIds ??= jobs57.draft();
      const id = jobIds.id(body + (summary ? "\n0" : "\n1"));
      const model = summary ? 0 : Number(window.chatDefaultModel?.(null) ?? 0);
      try {
        await callApi("activity", jobs57.start({ id, text: body, model, summary, device: db.device && db.device.id, proof: proofOf() }));
        jobIds.started();
        jobDraft = "";
        text.value = "";
        notice.textContent = T33.started;
        refreshWork();
        setTimeout(refreshWork, 1400);
      } catch (e) {
        notice.textContent = errorText(e);  // the same id goes with the retry
      }
      jobStarting = false;
      ai.disabled = local.disabled = false;
    }
    drawWork33();
    refreshWork();
    if (jobAsk !== null) {
      const summary = jobAsk;
      jobAsk = null;
      launch(summary);
    }
  }

  function drawWork33() {
    const list = document.getElementById("jobs33");
    if (!list) return;
    const { items, error } = work33;
    const jobs = items.filter(jobs57.isJob);
    if (openJob) {
      const job = jobs.find((j) => j.id === openJob);
      if (job) return drawJob(list, job);
      openJob = null;
    }
    const frag = document.createDocumentFragment();
    if (error) frag.append(el33("p", "notice33", error));
    if (!jobs.length && !error) frag.append(el33("p", "note15", "Задач пока нет."));
    for (const j of jobs) {
      const item = el33("div", "job33");
      const title = button33("jobTitle33", typeof j.title === "string" && j.title ? j.title : "Задача", () => {
        openJob = j.id;
        drawWork33();
      });
      item.append(title, el33("span", "state33 " + j.state, jobWord(j.state)));
      if (j.state !== "running") {
        item.append(button33("link33", "Удалить", async () => {
          if (!(await confirmAction(T33.removeAsk, "Удалить", { danger: true }))) return;
          try {
            await callApi("activity", { action: "remove", kind: "task", id: j.id, device: db.device && db.device.id, proof: proofOf() });
          } catch (e) {
            say(errorText(e));
          }
          refreshWork();
        }));
      }
      frag.append(item);
    }
    list.replaceChildren(frag);
  }

  function drawJob(list, job) {
    const answer = typeof job.answer === "string" ? job.answer : typeof job.text === "string" ? job.text : "";
    const box = card33(typeof job.title === "string" && job.title ? job.title : "Задача");
    const text = el33("div", "jobAnswer33", job.state === "running" ? "Ирта ещё работает над задачей." : answer || "Результата нет.");
    const row = el33("div", "row33");
    row.append(button33("primary15", "Вставить в чат", async () => {
      const now = window.composerState18?.();
      if (now && now.draft && !(await confirmAction(T33.replace, "Заменить"))) return;
      openMiniThreadDraft(answer.slice(0, LIMITS.paste));
    }), button33("quiet15", "Скопировать", () => navigator.clipboard.writeText(answer).then(() => say("Скопировано"), () => say("Не удалось скопировать"))),
    button33("quiet15", "Назад", () => { openJob = null; drawWork33(); }));
    box.append(el33("p", "kicker33", jobWord(job.state)), text, row);
    list.replaceChildren(box);
  }

  function openMiniThreadDraft(text) {
    window.openThread18?.(null, text);
  }

  // ---- devices

  function proofOf() {
    const key = keys.proof(code());
    let proof = localStorage.getItem(key);
    if (!proof) {
      proof = crypto.randomUUID();
      try { localStorage.setItem(key, proof); } catch {}
    }
    return proof;
  }

  function openDevices() {
    modal({ title: "Мои устройства", className: "devices33", content: (body) => drawDevices(body) });
  }

  function drawDevices(body) {
    const me = db.device && typeof db.device === "object" ? db.device : null;
    const notice = el33("p", "notice33");
    notice.setAttribute("role", "status");
    const name = el33("input", "field33");
    name.maxLength = LIMITS.device;
    name.setAttribute("aria-label", "Название устройства");
    name.value = (me && me.name) || (window.irtaPlatform === "linux" ? "Linux" : "") || "Устройство";
    const enrol = button33("primary15", me ? "Обновить название" : "Зарегистрировать", async () => {
      const id = me ? me.id : crypto.randomUUID();
      const label = name.value.trim().slice(0, LIMITS.device) || "Устройство";
      enrol.disabled = true;
      try {
        await callApi("activity", { action: "device", id, name: label, enrol: true, device: id, proof: proofOf() });
        if (!changeDb((d) => { d.device = { id, name: label }; })) throw new Error("Недостаточно места в браузере");
        drawDevices(body);
      } catch (e) {
        notice.textContent = errorText(e);
        enrol.disabled = false;
      }
    });
    const list = el33("div", "jobs33");
    const row = el33("div", "row33");
    row.append(name, enrol);
    body.replaceChildren(el33("p", "note15", "Зарегистрируй устройство, чтобы отправлять на него текст. Указано время последней связи, пока приложение работает."),
      row, notice, list);
    const devices = work33.items.filter((d) => d && d.kind === "device" && typeof d.id === "string");
    for (const d of devices) {
      const item = el33("div", "job33");
      const mine = me && d.id === me.id;
      item.append(el33("span", "", (typeof d.name === "string" && d.name ? d.name : "Устройство") + (mine ? " · это устройство" : "")),
        el33("small", "", typeof d.updated === "number" ? timeText(d.updated) : ""));
      if (mine) {
        item.append(button33("link33", "Отключить", async () => {
          try {
            await callApi("activity", { action: "remove", kind: "device", id: d.id, device: d.id, proof: proofOf() });
            changeDb((x) => { delete x.device; });
            refreshWork();
            drawDevices(body);
          } catch (e) {
            notice.textContent = errorText(e);
          }
        }));
      } else {
        item.append(button33("link33", "Передать текст", () => sendTo(d, notice)));
      }
      list.append(item);
    }
  }

  async function sendTo(d, notice) {
    const draft = (window.composerState18?.() || {}).draft || "";
    const text = await editText("Передать текст", draft.slice(0, LIMITS.job), LIMITS.job);
    if (!text) return;
    const me = db.device && typeof db.device === "object" ? db.device : null;
    try {
      await callApi("activity", { action: "transfer", to: d.id, text, title: "От " + (me && me.name ? me.name : "Ирты"), device: me && me.id, proof: proofOf() });
      notice.textContent = "Передано";
    } catch (e) {
      notice.textContent = errorText(e);
    }
  }

  // ---- projects

  const PROJECT = { name: 60, notes: 1800, files: 6, fileName: 80, fileBytes: 20000, chars: 5000, budget: 11500, recentChats: 3, recentText: 300 };
  const T_PROJECT = {
    badFiles: "Проверь формат и объём файлов. Максимум 6 файлов.",
    noRoom: "Недостаточно места в браузере",
    deleteAsk: "Удалить проект, его материалы и все его чаты?",
  };
  let project33 = null;  // the id of the project the user is in
  const projectsOf = (d) => (Array.isArray(d && d.projects) ? d.projects : []).filter((p) => p && typeof p === "object" && typeof p.id === "string" && typeof p.name === "string");
  const currentProject33 = () => (project33 && projectsOf(db).find((p) => p.id === project33)) || null;
  const chatProject = (chat) => (Array.isArray(chat) && Array.isArray(chat[0]) && typeof chat[0][row.project] === "string" ? chat[0][row.project] : "");
  // The sidebar shows the project's conversations inside a project, the personal ones outside.
  const inProject33 = (chat) => chatProject(chat) === (project33 || "");

  // A file the form takes: its name's type and bytes; the texts together stay within 5000 characters.
  function fileFits(name, size, texts, text) {
    return /\.(txt|md|csv)$/i.test(name) && size <= PROJECT.fileBytes && texts.length < PROJECT.files &&
      texts.reduce((n, t) => n + t.length, 0) + text.length <= PROJECT.chars;
  }

  // Cut to n UTF-16 units, never inside a surrogate pair.
  const cutText = (text, n) => {
    let t = String(text).slice(0, n);
    if (/[\uD800-\uDBFF]$/.test(t)) t = t.slice(0, -1);
    return t;
  };

  // What a model question in a project carries: the project and a little of its other chats,
  // as JSON text of at most 11500 characters that is still JSON: the recent rows go first, then
  // the file texts are shortened.
  function projectData(project = currentProject33(), chats = db.chats, openId = null) {
    if (!project) return "";
    const recent = [];
    let taken = 0;
    for (const chat of Array.isArray(chats) ? chats : []) {
      if (taken >= PROJECT.recentChats) break;
      if (chatProject(chat) !== project.id || (openId && chat[0][row.id] === openId)) continue;
      taken++;
      const plain = chat.filter((r) => Array.isArray(r) && typeof r[0] === "string" && typeof r[1] === "string" && !r[row.flag] &&
        !(Array.isArray(r[row.files]) && r[row.files].length));
      for (const r of plain.slice(-2)) recent.push([cutText(r[0], PROJECT.recentText), cutText(r[1], PROJECT.recentText)]);
    }
    const data = {
      name: String(project.name).slice(0, PROJECT.name), notes: typeof project.notes === "string" ? project.notes.slice(0, PROJECT.notes) : "",
      files: (Array.isArray(project.files) ? project.files : []).filter((f) => f && typeof f.name === "string" && typeof f.text === "string")
        .map((f) => ({ name: f.name.slice(0, PROJECT.fileName), text: f.text })),
      recent,
    };
    let text = JSON.stringify(data);
    while (text.length > PROJECT.budget && data.recent.length) {
      data.recent.pop();
      text = JSON.stringify(data);
    }
    // each cut removes at least as many JSON characters as text ones: one or two turns a file
    for (let i = data.files.length - 1; i >= 0 && text.length > PROJECT.budget; i--) {
      const f = data.files[i];
      while (text.length > PROJECT.budget && f.text) {
        f.text = cutText(f.text, Math.max(0, f.text.length - Math.max(1, text.length - PROJECT.budget)));
        text = JSON.stringify(data);
      }
    }
    while (text.length > PROJECT.budget && data.notes) {  // name and notes alone fit; a guard all the same
      data.notes = cutText(data.notes, Math.max(0, data.notes.length - Math.max(1, text.length - PROJECT.budget)));
      text = JSON.stringify(data);
    }
    return text;
  }

  function enterProject(id) {
    project33 = id;
    window.openThread18?.(null, null);  // a new chat in it, and the sidebar follows
  }

  function drawProjects(root) {
    const page = el33("div", "page15 mine33");
    const here = currentProject33();
    page.append(el33("h1", "", here ? here.name : "Проекты"));
    const top = el33("div", "row33 top33");
    top.append(button33("primary15", "Новый проект", () => projectForm(page)));
    if (here) top.append(button33("quiet15", "В личный чат", () => enterProject(null)));
    page.append(top);
    const list = el33("div", "jobs33");
    const projects = projectsOf(db);
    if (!projects.length) list.append(el33("p", "note15", "Проекты держат вместе чаты, инструкции и материалы одной темы."));
    for (const p of projects) {
      const count = db.chats.filter((c) => chatProject(c) === p.id).length;
      const item = el33("div", "job33");
      const name = button33("jobTitle33", p.name, () => enterProject(p.id));
      const files = Array.isArray(p.files) ? p.files.length : 0;
      item.append(name, el33("small", "", "Чатов · " + count + (files ? " · материалов · " + files : "")),
        button33("link33", "Изменить", () => projectForm(page, p)), button33("link33", "Удалить", () => deleteProject(p.id)));
      list.append(item);
    }
    page.append(list);
    root.replaceChildren(page);
    window.entrance?.(page.children);
  }

  function projectForm(page, old = null) {
    const box = card33(old ? "Проект" : "Новый проект");
    const name = el33("input", "field33");
    name.maxLength = PROJECT.name;
    name.placeholder = "Название";
    name.setAttribute("aria-label", "Название проекта");
    name.value = old ? old.name : "";
    const notes = el33("textarea", "field33");
    notes.maxLength = PROJECT.notes;
    notes.rows = 4;
    notes.placeholder = "Инструкции: что Ирте учитывать в чатах проекта";
    notes.setAttribute("aria-label", "Инструкции");
    notes.value = old && typeof old.notes === "string" ? old.notes : "";
    let files = old && Array.isArray(old.files) ? old.files.filter((f) => f && typeof f.name === "string" && typeof f.text === "string") : [];
    const fileList = el33("ul", "goals33");
    const drawFiles = () => fileList.replaceChildren(...files.map((f, i) => {
      const li = el33("li");
      li.append(el33("span", "", f.name), button33("link33", "Убрать", () => { files = files.filter((_, j) => j !== i); drawFiles(); }));
      return li;
    }));
    drawFiles();
    const pick = el33("input");
    pick.type = "file";
    pick.multiple = true;
    pick.accept = ".txt,.md,.csv";
    pick.setAttribute("aria-label", "Материалы");
    const notice = el33("p", "notice33");
    pick.addEventListener("change", async () => {
      const next = [...files];
      for (const f of pick.files) {
        const text = f.size <= PROJECT.fileBytes ? decodeText(new Uint8Array(await f.arrayBuffer())) : "";
        if (typeof text !== "string" || !fileFits(f.name, f.size, next.map((x) => x.text), text)) {
          notice.textContent = T_PROJECT.badFiles;
          continue;
        }
        next.push({ name: f.name.slice(0, PROJECT.fileName), text });
      }
      files = next;
      pick.value = "";
      drawFiles();
    });
    const save = button33("primary15", "Сохранить", () => {
      const title = name.value.trim().slice(0, PROJECT.name);
      if (!title) return (notice.textContent = "Назови проект");
      const id = old ? old.id : crypto.randomUUID();
      const value = { id, name: title, notes: notes.value.slice(0, PROJECT.notes), files };
      // newest first; a refused write leaves the list as it was (changeDb restores it)
      if (!changeDb((d) => { d.projects = [value, ...projectsOf(d).filter((p) => p.id !== id)]; })) return (notice.textContent = T_PROJECT.noRoom);
      enterProject(id);
    });
    const row33 = el33("div", "row33");
    row33.append(save, button33("quiet15", "Отмена", () => drawProjects(page.parentNode)));
    box.append(name, notes, el33("p", "note15", "Материалы: до 6 файлов .txt, .md или .csv, вместе до 5000 символов."), pick, fileList, notice, row33);
    page.append(box);
    name.focus();
  }

  async function deleteProject(id) {
    if (!(await confirmAction(T_PROJECT.deleteAsk, "Удалить", { danger: true }))) return;
    const gone = db.chats.filter((c) => chatProject(c) === id);
    const attached = gone.flatMap((c) => c.flatMap((r) => (Array.isArray(r) && Array.isArray(r[row.files]) ? r[row.files] : [])))
      .map((f) => f && f.id).filter((x) => typeof x === "string");
    const ok = changeDb((d) => {
      d.projects = projectsOf(d).filter((p) => p.id !== id);
      d.chats = d.chats.filter((c) => chatProject(c) !== id);
    });
    if (!ok) return say(T_PROJECT.noRoom);
    for (const a of attached) window.attachments18?.delete(a).catch(() => {});
    if (project33 === id) project33 = null;
    window.renderHistory?.();
    navigate("projects");
  }

  // ---- the greeting of an empty chat and its ideas (which only fill the composer)

  function greet33(box, fill) {
    const a = account || {};
    const id = a.identity && typeof a.identity === "object" ? a.identity : {};
    const name = [id.name, id.nickname].find((n) => typeof n === "string" && n.trim()) || "";
    const h = box.querySelector("h1");
    const here = currentProject33();
    if (h) h.textContent = greeting(new Date().getHours(), a.code === "device18" ? "" : name, here ? here.name : "");
    const ideas = box.querySelector(".ideas15");
    if (!ideas) return;
    const profile = profileNow();
    if (profile.hideIdeas) return ideas.remove();
    const goal = goalsOf(profile).find((g) => !g.done);
    const list = [];
    const newest = db.chats.find((c) => Array.isArray(c) && Array.isArray(c[0]) && inProject33(c));
    if (newest) list.push(["Продолжить чат", () => window.openThread18?.(newest, null)]);
    list.push(goal
      ? ["Следующий шаг", () => fill("Помоги выбрать следующий шаг для цели «" + goal.title + "». ")]
      : ["Составить план", () => fill("Составь план " + (here ? "проекта" : "на день") + ". ")]);
    list.push(here ? ["Материалы", () => navigate("projects")] : ["Напоминания", () => navigate("companion", { tab: "plan" })], ["Навыки", () => navigate("store")]);
    ideas.replaceChildren(...list.map(([label, run]) => button33("idea15", label, run)));
  }

  // ---- what a typed phrase opens: the screen that does it, filled in; nothing reaches the
  // service until the user confirms it there

  // The composer's text went into a form: the composer empties as if the user had cleared it.
  function takeComposer() {
    const input = document.getElementById("input15");
    if (!input || !input.value) return;
    input.value = "";
    input.dispatchEvent(new Event("input"));
  }

  // The conversation the chat shows: the sidebar marks it (main.js keeps the open chat to itself).
  function shownChat() {
    const item = document.querySelector('#history15 [aria-current="true"]');
    const chat = item ? db.chats[Number(item.dataset.index)] : null;
    return Array.isArray(chat) ? chat : null;
  }

  // "запомни итог": the memory form with the last answer as a dated fact; otherwise the memory form.
  function openMemoryForm(m) {
    if (!m || typeof m !== "object") return false;
    let fill = "";
    if (m.summary) {
      const rows = (shownChat() || []).filter((r) => Array.isArray(r) && typeof r[row.answer] === "string" && r[row.answer].trim());
      if (!rows.length) return false;
      fill = cutText("Итог · " + dateText(Date.now()) + " · " + rows[rows.length - 1][row.answer].trim(), LIMITS.fact);
    }
    takeComposer();
    openMemory(fill);
    return true;
  }

  // "в фоне: …", "фоновая выжимка: …": the jobs panel with the text, asking before it starts.
  function startJob(m) {
    if (!m || typeof m.text !== "string" || !m.text.trim()) return false;
    jobDraft = m.text.trim().slice(0, LIMITS.job);
    jobAsk = m.summary === true;
    openJob = null;
    takeComposer();
    navigate("companion", { tab: "tasks" });
    return true;
  }

  // "напомни …" and the summary questions: the reminders panel, its form holding the proposal.
  function openTasksPanel(m) {
    if (!m || typeof m !== "object") return false;
    const at = typeof m.at === "number" && Number.isFinite(m.at) ? m.at : null;
    planDraft = m.summary ? null : { title: String(m.title ?? "").slice(0, LIMITS.task), at };
    takeComposer();
    navigate("companion", { tab: "plan" });
    return true;
  }

  if (typeof addScreen === "function") {
    addScreen("companion", drawCompanion);
    addScreen("projects", drawProjects);
  }
  window.irtaPeek?.({ factCategory, staleFact, greeting, daySummary, toneOf, jobWord, memorySummary, projectData, fileFits, cutText });

  Object.assign(window, { openMemory, openDevices, drawWork33, greet33, projectData, currentProject33, inProject33, openMemoryForm, startJob, openTasksPanel });
})();
