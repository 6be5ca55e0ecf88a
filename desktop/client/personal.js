// Provides: importQuick, openMiniThread, takeSkills, changeSync, syncLater, syncWorkspace, draft69, drafts69. Uses: keys, row, account, db, changeDb, composerState18, openThread18, renderHistory, toast, signed18, callApi, navigate, confirmAction, modal, addSettingsSection, irtaPeek.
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
})();
