// Provides: messageTools68, decorate68, welcome68, clearChats68, dataTools68, openShelf, openGuard, openInitiative, restoreChats, chatCommand68, private68. Uses: keys, row, modal, confirmAction, toast, navigate, account, db, changeDb, workspaceKey18, callApi, cloudCall18, signed18, renderHistory, openThread18, composerState18, chatModels, chatRoute, chatDefaultModel, IrtaEngine, validLook, validLayer, LAYER_MAX, loadLayers, showLock69, openDrafts69, openFiles68, irtaPlatform, irtaPeek, katex.
// The smaller conversation features: the tools of one message (branches, the star, search in the
// conversation, answering again), formulas, clearing and restoring chats, the temporary dialog,
// the shelf between devices, the introduction and initiative, and the account guard panel.
(() => {
  "use strict";

  const R = row;
  const TEXT_MAX = 12000;
  const TRASH_MS = 600000;
  const HOUR = 3600000;
  const SHOWN = 60;  // matches drawn at once: more than a screen, few enough for every keystroke

  // ---- rules without a page (node tests load them alone)

  const goodRow = (r) => Array.isArray(r) && typeof r[R.question] === "string" && typeof r[R.answer] === "string";
  const plainRecord = (v) => !!v && typeof v === "object" && !Array.isArray(v);

  // A branch: a deep copy of the rows before this one ("edit") or up to and including it
  // ("continue"), the first row with a new conversation id. Null when no rows come along.
  function branchRows(chat, index, mode, newId) {
    if (!Array.isArray(chat) || !Number.isInteger(index) || index < 0 || index >= chat.length) return null;
    const rows = JSON.parse(JSON.stringify(chat.slice(0, mode === "edit" ? index : index + 1))).filter(goodRow);
    if (!rows.length) return null;
    for (const r of rows) if (r.length > R.id) r[R.id] = null;
    withDefaults(rows[0], R.id);
    rows[0][R.id] = newId;
    return rows;
  }

  // A short row (the quick panel keeps six fields) grows to `upto` with the fields' defaults.
  function withDefaults(r, upto) {
    const defaults = [ "", "", "Ирта", [], null, null, null, [], false ];
    while (r.length <= upto) r.push(JSON.parse(JSON.stringify(defaults[r.length] ?? null)));
    return r;
  }

  const REPEAT_TEXT_ONLY = "Повтор доступен для текстового вопроса";
  // The `chat` request that answers a row's question again with another model, or { error }.
  function againRequest(chat, index, { model, slot, busy = false, project = null } = {}) {
    const r = Array.isArray(chat) ? chat[index] : null;
    if (busy || !goodRow(r) || !r[R.question].trim() || (Array.isArray(r[R.files]) && r[R.files].length) ||
        (r[R.flag] !== null && r[R.flag] !== undefined)) return { error: REPEAT_TEXT_ONLY };
    const history = chat.slice(0, index).filter(goodRow).slice(-5).map((h) => [h[R.question], h[R.answer]]);
    const body = { text: r[R.question], mode: "manual", model, gatewayId: slot || "", history };
    if (project) body.project = project;
    return { body };
  }

  // The new conversation of an answer given again: the rows before it and the new row.
  function againRows(chat, index, answer, label, newId) {
    const before = branchRows(chat, index, "edit", newId) || [];
    const r = chat[index];
    const facts = Array.isArray(r[R.facts]) ? JSON.parse(JSON.stringify(r[R.facts])) : [];
    const fresh = [r[R.question], answer, label, [], null, r[R.project] ?? null, null, facts];
    if (!before.length) fresh[R.id] = newId;
    return [...before, fresh];
  }

  // The temporary dialog's history: its last four turns as [question, answer].
  const lastTurns = (turns, n = 4) => turns.filter((t) => Array.isArray(t) && typeof t[1] === "string").slice(-n).map(([q, a]) => [q, a]);

  // Where a literal query is in a text, ignoring case, with the snippet cut from the original:
  // 30 characters before the match to 110 after its start, never inside a surrogate pair.
  function snippet(text, query, lower) {
    const q = String(query).toLowerCase();
    if (!q) return null;
    const source = String(text);
    const at = (lower ?? source.toLowerCase()).indexOf(q);
    if (at < 0) return null;
    // Lower-casing keeps the length of nearly every text; where it does not, the cut is from
    // the lower-cased places, still whole pairs.
    let from = Math.max(0, at - 30), to = Math.min(source.length, at + 110);
    const low = (i) => i > 0 && i < source.length && /[\uDC00-\uDFFF]/.test(source[i]) && /[\uD800-\uDBFF]/.test(source[i - 1]);
    if (low(from)) from--;
    if (low(to)) to++;
    return { at, text: source.slice(from, to) };
  }

  // A conversation's searchable texts, starred rows first, made once per search.
  function searchable(chat) {
    const list = [];
    if (!Array.isArray(chat)) return list;
    chat.forEach((r, index) => {
      if (!goodRow(r)) return;
      const text = r[R.question] + " · " + r[R.answer];
      list.push({ index, star: !!r[R.star], text, lower: text.toLowerCase() });
    });
    return [...list.filter((x) => x.star), ...list.filter((x) => !x.star)];
  }

  // Matches of a conversation, starred rows first: { index, text } with "★ " on starred ones.
  function searchRows(chat, query, prepared = searchable(chat), limit = Infinity) {
    if (!String(query).trim()) return [];
    const found = [];
    for (const x of prepared) {
      if (found.length >= limit) break;
      const s = snippet(x.text, query, x.lower.length === x.text.length ? x.lower : undefined);
      if (s) found.push({ index: x.index, star: x.star, text: (x.star ? "★ " : "") + s.text });
    }
    return found;
  }

  // A look from the shelf: JSON of [look vector, layers], else null.
  function shelfLook(text, check) {
    let v;
    try { v = JSON.parse(String(text)); } catch { return null; }
    if (!Array.isArray(v) || v.length !== 2) return null;
    const [look, layers] = v;
    if (!check.validLook(look) || !Array.isArray(layers) || layers.length > check.LAYER_MAX || !layers.every(check.validLayer)) return null;
    return { look, layers };
  }

  // Stored settings read back: anything damaged is absent.
  function readIntro(v) {
    if (!plainRecord(v)) return null;
    const name = typeof v.name === "string" ? v.name.trim().slice(0, 32) : "";
    return { name, enabled: v.enabled === true, freq: [1, 6, 24].includes(v.freq) ? v.freq : 24, quiet: v.quiet !== false };
  }
  function readTrash(text, now) {
    let v;
    try { v = JSON.parse(text); } catch { return null; }
    if (!plainRecord(v) || !Number.isFinite(v.until) || v.until <= now || !Array.isArray(v.chats)) return null;
    return v.chats.filter((c) => Array.isArray(c) && c.length && c.every(Array.isArray));
  }

  // The welcome line's offer, or null: a plain function of the setting, the last offer's time,
  // the local clock and what is open.
  function offer({ intro, last, now, tasks = [], goals = [], chats = [], projects = [] }) {
    const set = readIntro(intro);
    if (!set || !set.enabled) return null;
    const hour = now.getHours();
    if (set.quiet && (hour >= 22 || hour < 9)) return null;
    if (Number.isFinite(last) && now.getTime() - last < set.freq * HOUR && now.getTime() >= last) return null;
    const open = (Array.isArray(tasks) ? tasks : []).filter((t) => plainRecord(t) && !t.done && typeof t.title === "string" && Number.isFinite(t.at));
    if (open.length) {
      const task = open.reduce((a, b) => (b.at < a.at ? b : a));
      return { kind: "task", text: (task.at < now.getTime() ? "Осталось дело" : "Ближайшее дело") + " · " + task.title };
    }
    const goal = (Array.isArray(goals) ? goals : []).find((g) => plainRecord(g) && !g.done && typeof g.title === "string" && g.title.trim());
    if (goal) return { kind: "goal", goal: goal.title, text: "Выберем следующий шаг для цели «" + goal.title + "»?",
      draft: "Предложи один следующий шаг для моей цели: " + goal.title };
    const chat = (Array.isArray(chats) ? chats : []).find((c) => Array.isArray(c) && goodRow(c[0]));
    if (!chat) return null;
    const pid = chat[0][R.project];
    const project = pid ? (Array.isArray(projects) ? projects : []).find((p) => plainRecord(p) && p.id === pid && typeof p.name === "string") : null;
    return { kind: "chat", chat, text: project ? "Продолжим проект «" + project.name + "»?" : "Продолжим последний разговор?" };
  }

  const OTP = /^[0-9]{6}$/;

  const rules = { branchRows, withDefaults, againRequest, againRows, lastTurns, snippet, searchRows, shelfLook, readIntro, readTrash, offer, OTP };
  if (typeof module === "object" && module && module.exports) {
    module.exports = rules;
    return;
  }

  // ---- page helpers

  const el = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const button = (cls, label, run) => {
    const b = el("button", cls, label);
    b.type = "button";
    if (run) b.addEventListener("click", run);
    return b;
  };
  const failText = (e) => (e && typeof e.message === "string" && e.message ? e.message : "Не удалось выполнить действие");
  const chatIdOf = (chat) => (Array.isArray(chat) && Array.isArray(chat[0]) && typeof chat[0][R.id] === "string" ? chat[0][R.id] : null);
  const findChat = (d, id, place) => (id ? d.chats.find((c) => chatIdOf(c) === id) : d.chats[place]);
  const UNSAVED = "Не удалось сохранить. Проверь доступ к хранилищу браузера.";

  // Asks before the composer's work is replaced; true when there is none or the user agreed.
  async function mayReplaceDraft() {
    const s = composerState18();
    if (!s.draft.trim() && !s.pending) return true;
    return confirmAction("Заменить текущий черновик?", "Заменить");
  }

  // A new conversation placed first; removed again when saving fails.
  function placeBranch(rows) {
    const id = rows[0][R.id];
    const ok = changeDb((d) => { d.chats.unshift(rows); });
    if (!ok) {
      changeDb((d) => { d.chats = d.chats.filter((c) => chatIdOf(c) !== id); });
      toast(UNSAVED);
      return null;
    }
    return db.chats.find((c) => chatIdOf(c) === id) || null;
  }

  // ---- message tools

  // "Ещё" under an answer: the screen "Сообщение" with this message's tools.
  function messageTools68(chat, index) {
    const r = Array.isArray(chat) ? chat[index] : null;
    if (!goodRow(r)) return false;
    const id = chatIdOf(chat), place = db.chats.indexOf(chat);
    const m = modal({ title: "Сообщение", className: "flow68", content: (body, close) => {
      body.append(el("p", "quote68", r[R.question].slice(0, 120)));
      const list = el("div", "list68");
      const entry = (label, run) => list.append(button("entry68", label, () => { close(); run(); }));
      entry("Изменить вопрос в новой ветке", () => branch(chat, index, "edit"));
      entry("Продолжить отсюда", () => branch(chat, index, "continue"));
      entry(r[R.star] ? "Открепить" : "Закрепить", () => toggleStar(id, place, index));
      entry("Найти в диалоге", () => openSearch(id, place));
      entry("Создать документ из ответа", () => makeDocument(r[R.answer]));
      entry("Ответить заново в новой ветке", () => answerAgain(id, place, index));
      body.append(list);
    } });
    return m;
  }

  async function branch(chat, index, mode) {
    const r = chat[index];
    if (!(await mayReplaceDraft())) return;
    const rows = branchRows(chat, index, mode, crypto.randomUUID());
    const draft = mode === "edit" ? r[R.question] : "";
    if (!rows) return openThread18(null, draft);
    const placed = placeBranch(rows);
    if (placed) openThread18(placed, draft);
  }

  function toggleStar(id, place, index) {
    const ok = changeDb((d) => {
      const chat = findChat(d, id, place);
      if (!Array.isArray(chat) || !Array.isArray(chat[index])) return;
      withDefaults(chat[index], R.star);
      chat[index][R.star] = !chat[index][R.star];
    });
    if (!ok) return toast(UNSAVED);
    const chat = findChat(db, id, place);
    openThread18(chat, null);
  }

  // The files screen takes the answer when it is here.
  function makeDocument(answer) {
    if (typeof window.openFiles68 === "function") return window.openFiles68({ text: answer });
    toast("Раздел «Файлы» пока недоступен");
  }

  // "В этом диалоге": matches as the user types, a choice scrolls to its question. `pinned`
  // lists the starred rows while the field is empty.
  function openSearch(id, place, { pinned = false } = {}) {
    const chat = findChat(db, id, place);
    if (!Array.isArray(chat)) return;
    modal({ title: pinned ? "Закреплённые сообщения" : "В этом диалоге", className: "flow68 search68", content: (body, close) => {
      const input = el("input", "field68");
      input.type = "search";
      input.placeholder = "Найти в диалоге";
      input.setAttribute("aria-label", "Найти в диалоге");
      const list = el("div", "list68 found68");
      list.setAttribute("role", "list");
      const prepared = searchable(chat);
      const starred = () => prepared.filter((x) => x.star).slice(0, SHOWN).map((x) => ({ index: x.index, text: "★ " + snippet(x.text, x.text).text }));  // its head, whole pairs
      const show = () => {
        const empty = !input.value.trim();
        const found = empty && pinned ? starred() : searchRows(chat, input.value, prepared, SHOWN);
        if (empty && !pinned) return list.replaceChildren();
        if (!found.length) return list.replaceChildren(el("p", "empty15", empty ? "Закреплённых сообщений нет" : "Совпадений нет"));
        list.replaceChildren(...found.map((f) => {
          const b = button("entry68", f.text, () => { close(); scrollToRow(f.index); });
          b.setAttribute("role", "listitem");
          return b;
        }));
        if (found.length >= SHOWN) list.append(el("p", "note15", "Показаны первые " + SHOWN + " совпадений — уточни запрос"));
      };
      input.addEventListener("input", show);
      body.append(input, list);
      show();
      setTimeout(() => input.focus(), 0);
    } });
  }

  // The row may be above the rows drawn yet: earlier ones are drawn as the top comes into view.
  function scrollToRow(index) {
    const thread = document.getElementById("thread15");
    let tries = 0;
    const step = () => {
      const item = thread?.querySelector(`.row15[data-row="${index}"]`);
      if (item) {
        item.scrollIntoView({ block: "start" });
        item.classList.add("hit68");
        setTimeout(() => item.classList.remove("hit68"), 1600);
        return;
      }
      if (!thread || ++tries > 60) return;
      thread.scrollTop = 0;
      setTimeout(step, 50);
    };
    step();
  }

  // "Ответить заново в новой ветке": the offered models, the router's choice preselected.
  async function answerAgain(id, place, index) {
    const chat = findChat(db, id, place);
    const first = againRequest(chat, index, { busy: composerState18().busy });
    if (first.error) return toast(first.error);
    let slots = null;
    try {
      const reply = await callApi("models", {});
      slots = reply && Array.isArray(reply.slots) ? reply.slots : null;
    } catch {}
    const question = chat[index][R.question];
    const offered = chatModels.map((m, i) => i).filter((i) => IrtaEngine.offered(slots, i));
    const routed = chatRoute(question, "auto", slots)[0] ?? chatDefaultModel(slots);
    const m = modal({ title: "Ответить заново", className: "flow68", content: (body) => {
      body.append(el("p", "quote68", question.slice(0, 120)));
      const pick = el("select", "field68");
      pick.id = "again68";
      const label = el("label", "fieldLabel68", "Модель для нового ответа");
      label.htmlFor = pick.id;
      body.append(label);
      for (const i of offered) {
        const o = el("option", "", chatModels[i].name);
        o.value = String(i);
        o.selected = i === routed;
        pick.append(o);
      }
      const go = button("primary15", "Повторить · 1 ответ");
      go.addEventListener("click", async () => {
        const model = Number(pick.value);
        const now = findChat(db, id, place);
        const req = againRequest(now, index, { model, slot: IrtaEngine.slotList(slots)?.[model] || "",
          busy: composerState18().busy, project: now?.[index]?.[R.project] || null });
        if (req.error) return toast(req.error);
        go.disabled = true;
        go.textContent = "Отвечаю…";
        let answer = null;
        try {
          const reply = await callApi("chat", req.body);
          answer = reply && typeof reply.answer === "string" && reply.answer ? reply.answer : null;
        } catch (e) {
          m.close();
          return toast(failText(e));
        }
        m.close();
        if (answer === null) return toast("Войди в облачный аккаунт");
        const source = findChat(db, id, place);
        if (!Array.isArray(source)) return toast("Не удалось выполнить действие");
        const placed = placeBranch(againRows(source, index, answer, chatModels[model].name, crypto.randomUUID()));
        if (placed) openThread18(placed, null);
      });
      body.append(pick, go);
    } });
  }

  // ---- formulas and the search line of a conversation

  let kit = null;
  function loadKatex() {
    kit ??= new Promise((resolve, reject) => {
      const css = el("link");
      css.rel = "stylesheet";
      css.href = "kits68/katex.css";
      document.head.append(css);
      const s = el("script");
      s.src = "kits68/katex.js";
      s.onload = () => (window.katex ? resolve(window.katex) : reject(new Error("katex")));
      s.onerror = () => { kit = null; reject(new Error("katex")); };
      document.head.append(s);
    });
    return kit;
  }
  const TEX = { displayMode: true, throwOnError: false, trust: false, maxExpand: 150, maxSize: 10, strict: "ignore" };
  // Each span once: a typeset one is marked, and later renders skip it.
  function typeset(root) {
    const spans = [...root.querySelectorAll(".math68:not([data-tex68])")];
    if (!spans.length) return null;
    const run = (tex) => {
      for (const span of spans) {
        if (span.dataset.tex68) continue;
        const source = span.textContent;
        span.dataset.tex68 = "1";
        try {
          // One parse of the finished markup is quicker than KaTeX building node by node.
          span.innerHTML = tex.renderToString(source.slice(2, -2), TEX);
        } catch (e) {
          span.textContent = source;
          span.classList.add("texError68");
        }
      }
    };
    if (window.katex) return run(window.katex);
    return loadKatex().then(run, () => {});
  }

  // After each render of a conversation: its formulas, and the search line above the first question.
  function decorate68(thread, chat) {
    if (!(thread instanceof Element) || !Array.isArray(chat)) return;
    typeset(thread);
    const id = chatIdOf(chat), place = db.chats.indexOf(chat);
    const stars = chat.filter((r) => goodRow(r) && r[R.star]).length;
    const line = button("searchLine68", "Поиск в диалоге" + (stars ? " · ★ " + stars : ""), () => openSearch(id, place));
    const firstRow = thread.querySelector(".row15, .earlier15");
    if (firstRow) firstRow.before(line);
    else thread.prepend(line);
  }

  // ---- clearing and restoring

  const trashKey = () => keys.trash(workspaceKey18());

  async function clearChats68() {
    if (!(await confirmAction("Удалить все чаты и вложения в этом браузере?", "Удалить", { danger: true }))) return;
    const backup = await confirmAction("Оставить резервную копию текста на десять минут в этой вкладке?", "Оставить");
    const chats = db.chats;
    if (backup) {
      const text = chats.filter(Array.isArray).map((c) => c.map((r) => (Array.isArray(r) && r.length > R.files ? [...r.slice(0, R.files), [], ...r.slice(R.files + 1)] : r)));
      try {
        sessionStorage.setItem(trashKey(), JSON.stringify({ until: Date.now() + TRASH_MS, chats: text }));
      } catch {
        return toast("Не удалось сохранить резервную копию. Чаты не удалены.");
      }
    }
    // With sync on this device leaves it first: an emptied record that syncs would empty every
    // device, while the question spoke of this browser only.
    const ok = changeDb((d) => {
      if (d.syncOn) {
        d.syncOn = false;
        delete d.syncRev;
        delete d.syncBase;
      }
      d.chats = [];
    });
    if (!ok) return toast("Не удалось очистить хранилище");
    const files = await clearFiles();
    openThread18(null, null);
    toast(files ? "История удалена" : "Не удалось очистить хранилище");
  }

  // Every stored attachment goes. The store is emptied rather than the database deleted: the
  // page's own open connection would hold a deletion blocked for as long as the page lives.
  function clearFiles() {
    return new Promise((resolve) => {
      try {
        const open = indexedDB.open("irta-files", 1);
        open.onupgradeneeded = () => open.result.createObjectStore("attachments", { keyPath: "id" });
        open.onerror = () => resolve(false);
        open.onsuccess = () => {
          const files = open.result;
          try {
            const tx = files.transaction("attachments", "readwrite");
            tx.objectStore("attachments").clear();
            tx.oncomplete = () => { files.close(); resolve(true); };
            tx.onerror = tx.onabort = () => { files.close(); resolve(false); };
          } catch {
            files.close();
            resolve(false);
          }
        };
      } catch {
        resolve(false);
      }
    });
  }

  function restoreChats() {
    let text = null;
    try { text = sessionStorage.getItem(trashKey()); } catch {}
    const chats = text === null ? null : readTrash(text, Date.now());
    if (!chats) return toast("Нет недавних удалений в этой вкладке");
    const have = new Set(db.chats.map(chatIdOf).filter(Boolean));
    const texts = new Set(db.chats.map((c) => JSON.stringify(c)));
    const back = chats.filter((c) => (chatIdOf(c) ? !have.has(chatIdOf(c)) : !texts.has(JSON.stringify(c))));
    const ok = changeDb((d) => { d.chats.unshift(...back); });
    if (!ok) return toast(UNSAVED);
    try { sessionStorage.removeItem(trashKey()); } catch {}
    renderHistory();
    toast(back.length ? "Чаты восстановлены" : "Эти чаты уже на месте");
  }

  function dataTools68(section) {
    section.append(button("quiet15", "Восстановить чаты", restoreChats));
  }

  // ---- the temporary dialog

  // Its turns live in this closure only: no key, no row, no draft; closing forgets them.
  let temporaryOpen = false;
  const private68 = () => temporaryOpen;
  function openTemporary68() {
    const turns = [];
    let slots, sending = false;
    temporaryOpen = true;
    modal({ title: "Временный диалог", className: "flow68 temp68", content: (body) => {
      body.append(el("p", "note15", "Без памяти, сохранения в истории и синхронизации. Текст текущего диалога отправляется модели. Каждый ответ учитывается в лимите."));
      const log = el("div", "turns68");
      log.setAttribute("aria-live", "polite");
      const field = el("textarea", "field68");
      field.maxLength = TEXT_MAX;
      field.rows = 3;
      field.placeholder = "Сообщение";
      field.setAttribute("aria-label", "Сообщение временного диалога");
      field.setAttribute("autocomplete", "off");
      const send = button("primary15", "Отправить");
      const draw = () => log.replaceChildren(...turns.flatMap(([q, a]) => [el("p", "tq68", q), el("p", "ta68", a ?? "…")]));
      const go = async () => {
        const text = field.value.trim().slice(0, TEXT_MAX);
        if (!text || sending) return;
        sending = true;
        send.disabled = true;
        const history = lastTurns(turns);
        const turn = [text, null];
        turns.push(turn);
        field.value = "";
        draw();
        try {
          if (slots === undefined) {
            const reply = await callApi("models", {});
            slots = reply && Array.isArray(reply.slots) ? reply.slots : null;
          }
          const model = chatRoute(text, "auto", slots)[0] ?? chatDefaultModel(slots);
          const reply = await callApi("chat", { text, private68: true, mode: "auto", model, gatewayId: IrtaEngine.slotList(slots)?.[model] || "", history });
          const answer = reply && typeof reply.answer === "string" && reply.answer ? reply.answer : null;
          if (answer === null) throw new Error("Войди в облачный аккаунт");
          turn[1] = answer;
        } catch (e) {
          turns.splice(turns.indexOf(turn), 1);
          if (!field.value) field.value = text;
          toast(e && e.message === "Для этой функции открой облачный чат" ? "Войди в облачный аккаунт" : failText(e));
        }
        sending = false;
        send.disabled = false;
        draw();
        log.scrollTop = log.scrollHeight;
      };
      send.addEventListener("click", go);
      field.addEventListener("keydown", (e) => {
        if (e.key === "Enter" && !e.shiftKey && !e.isComposing) {
          e.preventDefault();
          go();
        }
      });
      const bar = el("div", "bar68");
      bar.append(field, send);
      body.append(log, bar);
      setTimeout(() => field.focus(), 0);
    } }).result.then(() => { turns.length = 0; temporaryOpen = false; });
  }

  // ---- the composer's chat commands, handed here by the send pipeline

  // The pinned rows or the search of the open chat, the shelf ("забрать с полки" takes at once;
  // the command itself is no draft to pass on), or the temporary dialog.
  function chatCommand68(match) {
    const kind = match && typeof match === "object" ? match.kind : null;
    if (kind === "pinned" || kind === "search") {
      const chat = composerState18().chat;
      const place = Array.isArray(chat) ? db.chats.indexOf(chat) : -1;
      if (place < 0) {
        toast("Сначала открой чат");
        return true;
      }
      openSearch(chatIdOf(chat), place, { pinned: kind === "pinned" });
      return true;
    }
    if (kind === "shelf") {
      openShelf({ draft: "", take: match.phrase === "забрать с полки" });
      return true;
    }
    if (kind === "private") {
      openTemporary68();
      return true;
    }
    return false;
  }

  // ---- the shelf between devices

  const SHELF_NOTE = "Одна зашифрованная запись на аккаунт. Доступна сутки, новая заменит предыдущую. Вложения не передаются.";
  const NEED_CLOUD = "Для этой функции войди в облачный аккаунт";
  const DEFAULT_LOOK = [3247615, 100, 100, 0, 0, 1, 0, 6, 0];

  // Shelf and guard calls: `memory` with the account code and the tab's pass, cloud mode only.
  async function relay68(action, data = {}) {
    if (!signed18) throw new Error(NEED_CLOUD);
    const code = account && typeof account.code === "string" ? account.code : "";
    return cloudCall18("memory", { ...data, action, owner59: code });
  }

  // `draft`: the text offered (the composer's draft by default); `take`: what the shelf holds, at once.
  function openShelf({ draft, take: takeNow = false } = {}) {
    const m = modal({ title: "Продолжить на другом устройстве", className: "flow68 shelf68", content: (body) => {
      const info = el("div", "list68");
      const sync = db.syncOn === true ? "Вкл." : "Выкл.";
      info.append(button("entry68", "Автосинхронизация · " + sync, () => { m.close(); navigate("settings"); }),
        button("entry68", "Черновики всех устройств", () => { m.close(); window.openDrafts69?.() ?? toast("Черновики пока недоступны"); }));
      body.append(info, el("p", "note15", SHELF_NOTE));
      const field = el("textarea", "field68");
      field.maxLength = TEXT_MAX;
      field.rows = 4;
      field.setAttribute("aria-label", "Текст для другого устройства");
      field.value = String(draft ?? composerState18().draft).slice(0, TEXT_MAX);
      const result = el("div", "result68");
      result.setAttribute("role", "status");
      const say = (text) => result.replaceChildren(el("p", "", text));
      const act = (label, run, cls = "quiet15") => button(cls, label, async (e) => {
        const b = e.currentTarget;
        b.disabled = true;
        try { await run(); } catch (err) { toast(failText(err)); }
        b.disabled = false;
      });
      const done = "Готово. На другом устройстве открой «+» → «Продолжить» → «Забрать с полки».";
      const row1 = el("div", "actions68");
      row1.append(
        act("Вставить", async () => {
          const text = await navigator.clipboard.readText();
          field.value = String(text).slice(0, TEXT_MAX);
        }),
        act("Оставить текст", async () => {
          const text = field.value.slice(0, TEXT_MAX);
          if (!text.trim()) return say("Добавь текст");
          await relay68("handoffSave", { text, kind: "draft" });
          say(done);
        }, "primary15"),
        act("Оставить образ Ирты", async () => {
          let look = null;
          try { look = JSON.parse(localStorage.getItem(keys.look)); } catch {}
          const payload = validLook(look) ? [look, loadLayers()] : [DEFAULT_LOOK, []];
          await relay68("handoffSave", { text: JSON.stringify(payload), kind: "look" });
          say(done);
        }));
      const take = act("Забрать с полки", async () => showShelf(await relay68("handoffLoad"), result, say, m));
      const guard = button("link68", "Защита аккаунта", () => { m.close(); openGuard(); });
      body.append(field, row1, el("hr"), take, result, guard);
      if (takeNow) setTimeout(() => take.click(), 0);
    } });
  }

  function showShelf(reply, result, say, m) {
    const item = plainRecord(reply) ? reply : {};
    if (typeof item.text !== "string" || !item.text || !["draft", "look"].includes(item.kind)) return say("Полка пуста");
    const box = el("div", "shelfItem68");
    const actions = el("div", "actions68");
    const remove = button("quiet15", "Удалить", async () => {
      try {
        await relay68("handoffClear", { stamp: item.stamp });
        say("Удалено");
      } catch (e) { toast(failText(e)); }
    });
    if (item.kind === "look") {
      box.append(el("p", "", "Сохранён образ Ирты"));
      actions.append(button("primary15", "Применить образ", () => {
        const look = shelfLook(item.text, { validLook, validLayer, LAYER_MAX });
        if (!look) return toast("Не удалось прочитать образ");
        try {
          localStorage.setItem(keys.look, JSON.stringify(look.look));
          localStorage.setItem(keys.outfit, JSON.stringify(look.layers));
        } catch {
          return toast(UNSAVED);
        }
        toast("Образ применён");
      }), remove);
    } else {
      box.append(el("p", "shelfText68", item.text.slice(0, 350)));
      const text = item.text.slice(0, TEXT_MAX);
      actions.append(
        button("quiet15", "Копировать", () => navigator.clipboard.writeText(text).then(() => toast("Скопировано"), () => toast("Не удалось скопировать"))),
        button("primary15", "Вставить в чат", async () => {
          if (!(await mayReplaceDraft())) return;
          m.close();
          openThread18(null, text);
        }), remove);
    }
    box.append(actions);
    result.replaceChildren(box);
  }

  // ---- introduction and initiative

  const introKey = () => keys.intro(workspaceKey18());
  const visitKey = () => keys.visit(workspaceKey18());
  const intro = () => readIntro(db.intro65);
  function lastVisit() {
    try {
      const v = Number(localStorage.getItem(visitKey()));
      return Number.isFinite(v) && v > 0 ? v : null;
    } catch { return null; }
  }

  function saveIntro(patch) {
    const now = intro() || { name: "", enabled: false, freq: 24, quiet: true };
    if (!changeDb((d) => { d.intro65 = { ...now, ...patch }; })) {
      toast(UNSAVED);
      return false;
    }
    return true;
  }

  function openIntro() {
    modal({ title: "Приятно познакомиться", className: "flow68", content: (body, close) => {
      const name = el("input", "field68");
      name.maxLength = 32;
      name.placeholder = "Как тебя зовут?";
      name.setAttribute("aria-label", "Имя");
      const label = el("label", "switchRow15");
      const enabled = el("input");
      enabled.type = "checkbox";
      enabled.setAttribute("role", "switch");
      label.append(el("span", "", "Предлагать вернуться к делам"), enabled);
      const save = button("primary15", "Сохранить", () => {
        if (saveIntro({ name: name.value.trim().slice(0, 32), enabled: enabled.checked })) {
          close();
          openThread18(null, null);
        }
      });
      body.append(name, label, el("p", "note15", "«Между нами» в начале сообщения — и личная память не попадёт в ответ."), save);
      setTimeout(() => name.focus(), 0);
    } });
  }

  function openInitiative() {
    const now = intro() || { name: "", enabled: false, freq: 24, quiet: true };
    modal({ title: "Инициативность", className: "flow68", content: (body) => {
      const group = el("div", "list68");
      group.setAttribute("role", "radiogroup");
      const options = [["Только по запросу", null], ["Каждый час", 1], ["Раз в шесть часов", 6], ["Раз в сутки", 24]];
      const mark = () => {
        const cur = intro() || now;
        for (const [b, freq] of group._items) b.setAttribute("aria-checked", String(freq === null ? !cur.enabled : cur.enabled && cur.freq === freq));
      };
      group._items = options.map(([label, freq]) => {
        const b = button("entry68 radio68", label, () => {
          if (saveIntro(freq === null ? { enabled: false } : { enabled: true, freq })) mark();
        });
        b.setAttribute("role", "radio");
        group.append(b);
        return [b, freq];
      });
      const quiet = el("label", "switchRow15");
      const box = el("input");
      box.type = "checkbox";
      box.setAttribute("role", "switch");
      box.checked = now.quiet;
      box.addEventListener("change", () => { if (!saveIntro({ quiet: box.checked })) box.checked = !box.checked; });
      quiet.append(el("span", "", "Не беспокоить с 22 до 9"), box);
      mark();
      body.append(group, quiet);
    } });
  }

  // The welcome screen: the introduction button once per tab, or the offer in place of the line.
  function welcome68(box, line) {
    if (!(box instanceof Element)) return;
    box.append(button("quiet15 temp68", "Временный диалог", openTemporary68));
    if (!db.intro65 || !readIntro(db.intro65)) {
      let offered = null;
      try { offered = sessionStorage.getItem(introKey()); } catch {}
      if (offered) return;
      try { sessionStorage.setItem(introKey(), "1"); } catch {}
      const b = button("quiet15 intro68", "Познакомиться с Иртой", openIntro);
      (box.querySelector(".ideas15") || box).before(b);
      return;
    }
    if (document.hidden) return;
    const profile = account && plainRecord(account.profile) ? account.profile : {};
    const o = offer({ intro: db.intro65, last: lastVisit(), now: new Date(), tasks: profile.tasks, goals: profile.goals,
      chats: db.chats, projects: db.projects });
    if (!o) return;
    try { localStorage.setItem(visitKey(), String(Date.now())); } catch {}
    const b = el("p", "lead15 offer68", o.text);
    b.tabIndex = 0;
    b.setAttribute("role", "button");
    const run = () => {
      if (o.kind === "task") navigate("companion", { tab: "tasks" });
      else if (o.kind === "goal") openThread18(null, o.draft);
      else openThread18(o.chat, null);
    };
    b.addEventListener("click", run);
    b.addEventListener("keydown", (e) => {
      if (e.key === "Enter" || e.key === " ") {
        e.preventDefault();
        run();
      }
    });
    if (line instanceof Element) line.replaceWith(b);
    else box.append(b);
  }

  // ---- the account guard panel

  const GUARD_NOTE = "Код защищает доступ к аккаунту Ирты на всех устройствах. Локальные копии остаются на устройстве. Действует 12 часов в этой вкладке.";
  const SETUP_NOTE = "Внеси ключ вручную в приложение-аутентификатор. Сохрани резервную копию ключа в защищённом месте. Без неё при потере устройства доступ к этим операциям будет утерян.";

  function deviceLabel() {
    const d = plainRecord(db.device) && typeof db.device.name === "string" && db.device.name.trim() ? db.device.name.trim() : "";
    return (d || window.irtaPlatform || "web").slice(0, 60);
  }

  function openGuard() {
    if (!signed18) return toast(NEED_CLOUD);
    const m = modal({ title: "Защита аккаунта", className: "flow68 guard68", content: (body) => {
      body.append(el("p", "note15", GUARD_NOTE));
      const place = el("div", "guardBody68");
      body.append(place);
      refresh(place);
    } });
    return m;
  }

  async function refresh(place) {
    place.replaceChildren(el("p", "empty15", "Загружаю…"));
    let s;
    try {
      s = await relay68("guardStatus");
    } catch (e) {
      place.replaceChildren(el("p", "empty15", failText(e)));
      return;
    }
    s = plainRecord(s) ? s : {};
    if (s.unlocked === true) return drawSessions(place, s);
    drawVerify(place, s.enabled === true);
  }

  function drawSessions(place, s) {
    const list = el("div", "list68");
    const sessions = Array.isArray(s.sessions) ? s.sessions.filter((x) => plainRecord(x) && typeof x.id === "string") : [];
    for (const x of sessions) {
      const here = x.id === s.current;
      const until = Number.isFinite(x.until68) ? new Date(x.until68).toLocaleString("ru-RU", { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" }) : "";
      const label = (typeof x.label === "string" && x.label ? x.label : "Устройство") + (here ? " · здесь" : "") + (until ? " до " + until : "") + " · Завершить";
      list.append(button("entry68", label, async () => {
        if (!(await confirmAction("Завершить этот сеанс?", "Завершить", { danger: true }))) return;
        try {
          await relay68("guardRevoke", { id: x.id });
        } catch (e) { return toast(failText(e)); }
        if (here) {
          try { sessionStorage.removeItem(keys.pass); } catch {}
          window.showLock69?.();
          return;
        }
        refresh(place);
      }));
    }
    if (!sessions.length) list.append(el("p", "empty15", "Нет открытых сеансов"));
    place.replaceChildren(el("h3", "", "Разрешённые сеансы"), list);
  }

  function drawVerify(place, enabled) {
    const parts = [];
    if (!enabled) {
      const keyBox = el("div", "key68");
      parts.push(el("p", "", SETUP_NOTE), button("quiet15", "Получить ключ", async (e) => {
        e.currentTarget.disabled = true;
        try {
          const r = await relay68("guardSetup");
          const k = plainRecord(r) && typeof r.key === "string" ? r.key : "";
          // Shown for copying only: never stored, and gone with the panel.
          const code = el("code", "secret68", k.replace(/(.{4})/g, "$1 ").trim());
          keyBox.replaceChildren(code);
        } catch (err) { toast(failText(err)); }
        e.currentTarget.disabled = false;
      }), keyBox);
    }
    const field = el("input", "field68 otp68");
    field.inputMode = "numeric";
    field.autocomplete = "one-time-code";
    field.placeholder = "000000";
    field.setAttribute("aria-label", "Код из приложения");
    const error = el("p", "error68");
    error.setAttribute("role", "alert");
    const go = button("primary15", enabled ? "Разрешить" : "Включить защиту", async () => {
      const otp = field.value;
      if (!OTP.test(otp)) return (error.textContent = "Проверь код");
      error.textContent = "";
      go.disabled = true;
      try {
        const r = await relay68("guardVerify", { otp, label: deviceLabel() });
        if (plainRecord(r) && typeof r.pass === "string" && r.pass) {
          sessionStorage.setItem(keys.pass, r.pass);
          return refresh(place);
        }
        error.textContent = "Проверь код";
      } catch (e) {
        error.textContent = e && e.message ? e.message : "Проверь код";
      }
      go.disabled = false;
    });
    field.addEventListener("keydown", (e) => { if (e.key === "Enter") go.click(); });
    place.replaceChildren(...parts, field, go, error);
  }

  Object.assign(window, { messageTools68, decorate68, welcome68, clearChats68, dataTools68, openShelf, openGuard, openInitiative, restoreChats, chatCommand68, private68 });
  window.irtaPeek?.({ flow68: rules, typeset68: typeset });
})();
