// Provides: renderHistory, openThread18, composerState18, irtaReveal15. Uses: keys, row, I, entrance, cycleWords, popMenu, prefs, toast, notifyReply, screenOf, navigate, rich68, highlight71, account, bootAccount, runAccount, db, changeDb, workspaceKey18, openMiniThread, callApi, connect18, openHub, releaseNotes65, fileButton59, proposalButton57, routeChat57, messageTools68, decorate68, welcome68, irtaOrigin, draft69, greet33, inProject33, modal, addRow18, chatModels, chatRoute, chatDefaultModel, IrtaEngine, toolSelector65, toolSend65, sendSteps, sendHistory, generate, openModels, signed18, localModel39, composerFiles68, attachments18.
// The chat window's page: boot, hash routes, the sidebar with the history, the chat view and the
// composer, and the composer's send: the steps of send.js in order, then a tool or the model.
(() => {
  "use strict";

  // ---- rules without a page (node tests load them alone)

  // What a key press in the composer does: "send" or nothing. An input method that is composing
  // owns Enter; with `newline` a plain Enter is a new line and Ctrl/Cmd+Enter sends.
  function sendKey({ key, shiftKey = false, ctrlKey = false, metaKey = false, altKey = false, isComposing = false, keyCode = 0 }, newline) {
    if (key !== "Enter" || isComposing || keyCode === 229 || altKey) return null;
    if (newline) return ctrlKey || metaKey ? "send" : null;
    return shiftKey ? null : "send";
  }

  // The composer's height: its content, at least one line, at most min(24 % of the window, 172 px).
  const composerHeight = (content, windowHeight, line = 24) =>
    Math.round(Math.max(line, Math.min(content, windowHeight * 0.24, 172)));

  // Search folds case and "ё"; a chat matches when every word is in one of its questions or answers.
  const fold = (text) => String(text).toLowerCase().replace(/ё/g, "е");
  const words = (query) => fold(query).split(/\s+/).filter(Boolean);
  function chatText(chat) {
    if (!Array.isArray(chat)) return "";
    let text = "";
    for (const r of chat) {
      if (!Array.isArray(r)) continue;
      if (typeof r[0] === "string") text += r[0] + "\n";
      if (typeof r[1] === "string") text += r[1] + "\n";
    }
    return fold(text);
  }
  const matchesAll = (folded, list) => list.every((w) => folded.includes(w));

  // The rows of a thread drawn at once: the last `page`, and `page` more per step upwards.
  const firstShown = (count, shown) => Math.max(0, count - shown);

  // Hash routes: "#name" or "#name?a=1"; unknown names are the chat.
  const known = ["chat", "store", "mine", "companion", "projects", "settings", "profile", "sales", "files", "connections"];
  function parseRoute(hash) {
    const text = String(hash ?? "").replace(/^#/, "");
    const q = text.indexOf("?");
    const name = (q < 0 ? text : text.slice(0, q)).trim().toLowerCase();
    const params = Object.create(null);  // a parameter named __proto__ stays a parameter
    if (q >= 0) {
      try {
        for (const [k, v] of new URLSearchParams(text.slice(q + 1))) if (!Object.hasOwn(params, k)) params[k] = v;
      } catch {}
    }
    return { route: known.includes(name) ? name : "chat", params };
  }

  const rules = { parseRoute, sendKey, composerHeight, fold, chatText, matchesAll, words, firstShown };
  if (typeof module === "object" && module && module.exports) {
    module.exports = rules;
    return;
  }

  // ---- state

  const PAGE = 40;
  const FIRST = 12;  // a window's height of rows at first; the rest come with scrolling up
  const TITLE = 80;
  const DRAFT_MAX = 11000;
  const PASTE_MAX = 20000;  // what the composer takes from one paste and stays quick to type in
  let rendered = false;
  let busy = false;
  let open = { id: null, index: -1 };  // the open chat, by its id (or place when it has none)
  let shown = FIRST;
  let route = "chat";
  let query = "";
  let draftFailed = false;
  const searchCache = new WeakMap();
  const $ = (id) => document.getElementById(id);

  const el = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const button = (cls, label, icon) => {
    const b = el("button", cls);
    b.type = "button";
    if (icon) b.append(I(icon, 18));
    if (label) b.append(el("span", "", label));
    return b;
  };

  // Stored chats are taken as they are: a chat that is not a list, or a row that is not one with
  // two texts, is passed over when drawing and left as stored.
  const goodRow = (r) => Array.isArray(r) && typeof r[row.question] === "string" && typeof r[row.answer] === "string";
  const chatId = (chat) => (Array.isArray(chat) && Array.isArray(chat[0]) && typeof chat[0][row.id] === "string" ? chat[0][row.id] : null);
  function titleOf(chat) {
    const first = Array.isArray(chat) ? chat.find(goodRow) : null;
    const text = first ? first[row.question].slice(0, 400).replace(/\s+/g, " ").trim() : "";
    return text ? text.slice(0, TITLE) : "Новый чат";
  }
  function openChat() {
    const chats = db.chats;
    if (open.id) {
      const i = chats.findIndex((c) => chatId(c) === open.id);
      if (i >= 0) return { chat: chats[i], index: i };
    } else if (open.index >= 0 && Array.isArray(chats[open.index]) && !chatId(chats[open.index])) {
      return { chat: chats[open.index], index: open.index };
    }
    return { chat: null, index: -1 };
  }

  // ---- the page frame

  function drawFrame() {
    const app = $("app");
    const side = el("aside", "side15");
    side.id = "side15";
    const logo = el("a", "logo15");
    logo.href = "#chat";
    logo.append(el("span", "mark15"), el("span", "", "Ирта AI"));
    const nav = el("nav", "nav15");
    nav.setAttribute("aria-label", "Разделы");
    const entries = [
      ["newChat15", "Новый чат", "plus", () => openThread18(null, null)],
      ["search15", "Поиск", "search", toggleSearch],
      ["mine15", "Моя Ирта", "star", () => (screenOf("companion") ? navigate("companion") : openHub())],
      ["tasks15", "Задачи", "tasks", () => go("companion", { tab: "tasks" })],
      ["projects15", "Проекты", "folder", () => go("projects")],
      ["skills15", "Навыки", "spark", () => go("store")],
      ["connections15", "Подключения", "link", () => go("connections")],
    ];
    for (const [id, label, icon, run] of entries) {
      const b = button("navItem15", label, icon);
      b.id = id;
      b.addEventListener("click", run);
      nav.append(b);
    }
    const search = el("div", "searchBox15");
    search.id = "searchBox15";
    search.hidden = true;
    const input = el("input");
    input.id = "searchInput15";
    input.type = "search";
    input.placeholder = "Искать в вопросах и ответах";
    input.setAttribute("aria-label", "Поиск по чатам");
    input.addEventListener("input", () => {
      query = input.value;
      filterHistory();
      $("history15").scrollTop = 0;  // the best matches are the newest, at the top
    });
    input.addEventListener("keydown", (e) => { if (e.key === "Escape") toggleSearch(); });
    search.append(I("search", 16), input);
    const head = el("h3", "historyHead15", "Недавние");
    head.id = "historyHead15";
    const list = el("div", "history15");
    list.id = "history15";
    list.setAttribute("role", "list");
    const foot = el("footer", "sideFoot15");
    const who = el("div", "who15");
    who.id = "who15";
    const settings = button("iconButton15", "", "settings");
    settings.id = "settings15";
    settings.title = "Настройки";
    settings.setAttribute("aria-label", "Настройки");
    settings.addEventListener("click", () => navigate("settings"));
    foot.append(who, settings);
    side.append(logo, nav, search, head, list, foot);

    const main = el("main", "main15");
    main.id = "main15";
    const screen = el("div", "screen15");
    screen.id = "screen15";
    screen.hidden = true;
    main.append(drawChatView(), screen);
    app.replaceChildren(side, main);
  }

  // A route whose screen is not here yet shows the chat, and says so when the user asked for it.
  function go(name, params) {
    if (!screenOf(name)) toast("Этот раздел пока недоступен");
    navigate(name, params);
  }

  function toggleSearch() {
    const box = $("searchBox15");
    box.hidden = !box.hidden;
    $("search15").setAttribute("aria-pressed", String(!box.hidden));
    if (box.hidden) {
      query = "";
      $("searchInput15").value = "";
      filterHistory();
    } else {
      $("searchInput15").focus();
    }
  }

  function drawWho() {
    const who = $("who15");
    if (!who) return;
    const a = account && typeof account === "object" ? account : {};
    const id = a.identity && typeof a.identity === "object" ? a.identity : {};
    const name = [id.nickname, id.name].find((n) => typeof n === "string" && n.trim()) || "На устройстве";
    const avatar = el("span", "avatar15", name.trim()[0].toUpperCase());
    who.replaceChildren(avatar, el("span", "whoName15", name.trim()));
  }

  // ---- the history

  // The list is built when the chats change, a window's worth at once and the rest just after
  // the frame that shows it; a search only shows and hides its items.
  const HEAD = 60;
  let building = 0;
  function renderHistory() {
    const list = $("history15");
    if (!list) return;
    const chats = db.chats;
    const current = openChat().chat;
    const item = (chat, index) => {
      const b = el("button", "chatItem15", titleOf(chat));
      b.type = "button";
      b.setAttribute("role", "listitem");
      if (chat === current) b.setAttribute("aria-current", "true");
      b.dataset.index = String(index);
      return b;
    };
    const build = (from, to) => {
      const frag = document.createDocumentFragment();
      for (let i = from; i < to; i++) if (Array.isArray(chats[i]) && (window.inProject33?.(chats[i]) ?? true)) frag.append(item(chats[i], i));
      return frag;
    };
    const empty = el("p", "empty15");
    empty.id = "historyEmpty15";
    list.replaceChildren(build(0, Math.min(HEAD, chats.length)), empty);
    filterHistory();
    const generation = ++building;
    if (chats.length > HEAD) {
      requestAnimationFrame(() => setTimeout(() => {
        if (generation !== building) return;
        empty.before(build(HEAD, chats.length));
        filterHistory();
      }, 0));
    }
  }

  function filterHistory() {
    const list = $("history15");
    if (!list) return;
    const want = words(query);
    const chats = db.chats;
    let count = 0;
    for (const b of list.querySelectorAll(".chatItem15")) {
      let show = true;
      if (want.length) {
        const chat = chats[Number(b.dataset.index)];
        let folded = searchCache.get(chat);
        if (folded === undefined) searchCache.set(chat, folded = chatText(chat));
        show = matchesAll(folded, want);
      }
      if (b.hidden === show) b.hidden = !show;
      if (show) count++;
    }
    const empty = $("historyEmpty15");
    empty.textContent = want.length ? "Ничего не найдено" : "Здесь появятся твои чаты";
    empty.hidden = count > 0;
    $("historyHead15").textContent = want.length ? "Найдено" : "Недавние";
  }

  function pickChat(e) {
    const b = e.target instanceof Element ? e.target.closest(".chatItem15") : null;
    if (!b) return;
    const index = Number(b.dataset.index);
    const chat = db.chats[index];
    if (!Array.isArray(chat)) return;
    interrupt();
    open = { id: chatId(chat), index };
    shown = FIRST;
    if (route !== "chat") navigate("chat");
    else drawThread();
    for (const item of $("history15").querySelectorAll("[aria-current]")) item.removeAttribute("aria-current");
    b.setAttribute("aria-current", "true");
  }

  // ---- the chat view

  function drawChatView() {
    const view = el("section", "chat15");
    view.id = "chat15";
    const thread = el("div", "thread15");
    thread.id = "thread15";
    thread.setAttribute("aria-live", "polite");
    const form = el("form", "composer15");
    form.id = "composer15";
    const input = el("textarea");
    input.id = "input15";
    input.rows = 1;
    input.placeholder = "Спроси Ирту…";
    input.setAttribute("aria-label", "Сообщение");
    const send = button("send15", "", "send");
    send.type = "submit";
    send.id = "send15";
    send.title = "Отправить";
    send.setAttribute("aria-label", "Отправить");
    const tools = el("span", "toolSlot15");
    tools.id = "toolSlot15";
    const model = button("modelChip15", "", "spark");
    model.id = "model15";
    model.addEventListener("click", () => window.openModels?.());
    form.append(tools, input, model, send);
    const wrap = el("div", "composerWrap15");
    wrap.append(form, el("p", "hint15", "Ирта может ошибаться. Проверяй важное."));
    window.composerFiles68?.(form);
    view.append(thread, wrap);

    let composing = false;
    input.addEventListener("compositionstart", () => { composing = true; });
    input.addEventListener("compositionend", () => { composing = false; });
    input.addEventListener("keydown", (e) => {
      if (sendKey({ key: e.key, shiftKey: e.shiftKey, ctrlKey: e.ctrlKey, metaKey: e.metaKey, altKey: e.altKey,
                    isComposing: e.isComposing || composing, keyCode: e.keyCode }, prefs().newline) !== "send") return;
      e.preventDefault();
      send15();
    });
    input.addEventListener("input", () => {
      fit();
      saveDraft(input.value);
    });
    // A huge paste would leave every later key waiting on its layout: the start of it goes in,
    // and the user is told.
    input.addEventListener("paste", (e) => {
      const text = e.clipboardData ? e.clipboardData.getData("text/plain") : "";
      const room = PASTE_MAX - (input.value.length - (input.selectionEnd - input.selectionStart));
      if (text.length <= room) return;
      e.preventDefault();
      input.setRangeText(text.slice(0, Math.max(0, room)), input.selectionStart, input.selectionEnd, "end");
      input.dispatchEvent(new Event("input"));
      toast("Вставлены первые 20 000 символов: длинный текст лучше приложить файлом.");
    });
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (answering) stopAnswer();
      else send15();
    });
    return view;
  }

  // Measuring means a layout of the whole text: a composer already at its tallest that only
  // grew stays so without one.
  let fitted = { length: 0, height: 0, window: 0 };
  function fit() {
    const input = $("input15");
    if (!input) return;
    const tallest = composerHeight(Infinity, innerHeight);
    const length = input.value.length;
    if (fitted.height === tallest && fitted.window === innerHeight && length >= fitted.length) {
      fitted.length = length;
      return;
    }
    input.style.height = "auto";
    const height = composerHeight(input.scrollHeight, innerHeight);
    input.style.height = height + "px";
    fitted = { length, height, window: innerHeight };
  }

  // The composer's text is written on every input; a refused write never stops the typing.
  function saveDraft(text) {
    window.draft69?.(text);
    try {
      const key = keys.draft(workspaceKey18());
      if (text) localStorage.setItem(key, text);
      else localStorage.removeItem(key);
      draftFailed = false;
    } catch {
      if (!draftFailed) toast("Черновик не сохранился: в браузере нет места.");
      draftFailed = true;
    }
  }
  function loadDraft() {
    let text = null;
    try { text = localStorage.getItem(keys.draft(workspaceKey18())); } catch {}
    setComposer(typeof text === "string" ? text : "", false);
  }
  function setComposer(text, save = true) {
    const input = $("input15");
    if (!input) return;
    input.value = text;
    fit();
    if (save) saveDraft(text);
  }

  function drawWelcome(thread) {
    const box = el("div", "welcome15");
    const a = account || {};
    const intro = db.intro65 && typeof db.intro65 === "object" && typeof db.intro65.name === "string" ? db.intro65.name.trim().slice(0, 32) : "";
    box.append(el("div", "bigMark15"));
    box.append(el("h1", "", intro ? "Привет, " + intro + "!" : "Привет! Я Ирта."));
    const line = el("p", "lead15");
    box.append(line);
    const ideas = el("div", "ideas15");
    for (const idea of ["Составь план на неделю", "Объясни простыми словами, как работает ипотека", "Помоги написать письмо коллеге", "Придумай идеи для выходных"]) {
      const b = el("button", "idea15", idea);
      b.type = "button";
      b.addEventListener("click", () => {
        setComposer(idea);
        $("input15").focus();
      });
      ideas.append(b);
    }
    box.append(ideas);
    if (a.code === "device18") {
      box.append(el("p", "note15", "Чаты хранятся на этом компьютере. Для ответов моделей войди в облачный аккаунт."));
      if (typeof window.irtaOrigin === "string" && window.irtaOrigin) {
        const signIn = el("button", "quiet15", "Войти в аккаунт");
        signIn.type = "button";
        signIn.addEventListener("click", () => connect18());
        box.append(signIn);
      }
    }
    window.greet33?.(box, (text) => { setComposer(text); $("input15").focus(); });
    thread.replaceChildren(box);
    cycleWords(line, ["Спроси о чём угодно.", "Напиши текст, план или письмо.", "Разберём задачу вместе."]);
    window.welcome68?.(box, line);
    entrance(box.children);
  }

  function drawRow(r, index, chat) {
    const item = el("article", "row15");
    item.dataset.row = String(index);
    const q = el("div", "question15", r[row.question]);
    const answer = el("div", "answer15");
    const author = typeof r[row.author] === "string" && r[row.author] ? r[row.author] : "Ирта";
    answer.append(authorLine(author));
    const body = el("div", "md70 text15");
    let html = null;
    try { html = rich68(r[row.answer]); } catch {}
    if (html === null) body.textContent = r[row.answer];
    else body.innerHTML = html;
    answer.append(body);
    const tools = el("div", "tools15");
    // The received file's and the proposal's buttons come from their modules, when loaded.
    const file = typeof fileButton59 === "function" ? fileButton59(r) : null;
    const proposal = typeof proposalButton57 === "function" ? proposalButton57(r[row.answer], { chat, project: r[row.project] || "" }) : null;
    for (const b of [file, proposal]) {
      if (!(b instanceof HTMLElement)) continue;
      b.classList.add("tool15");
      tools.append(b);
    }
    const copy = button("tool15", "Копировать", "copy");
    copy.addEventListener("click", () => copyText(r[row.answer], copy));
    const more = button("tool15 more15", (r[row.star] ? "★ " : "") + "Ещё", "more");
    more.addEventListener("click", () => rowMenu(more, index));
    tools.append(copy, more);
    if (Array.isArray(r[row.facts]) && r[row.facts].length) tools.append(el("span", "facts15", "Память · " + r[row.facts].length));
    answer.append(tools);
    item.append(q, answer);
    return item;
  }

  // An author label with its model's mark; a label that is no catalogue name has the star.
  function authorLine(author) {
    const line = el("div", "author15");
    const model = chatModels.find((m) => m.name === author || m.key === author);
    if (model) {
      const img = el("img", "mark30");
      img.alt = "";
      img.src = `../marks/${model.logo}.svg`;
      line.classList.add("marked30");
      line.append(img);
    }
    line.append(el("span", "", author));
    return line;
  }

  // The composer's tool selector (the enabled tools) and its mode or model.
  function drawComposerTools() {
    const slot = $("toolSlot15"), chip = $("model15"), input = $("input15");
    if (!slot || !chip) return;
    const on = Array.isArray(db.on) ? db.on : [];
    if (on.length) {
      slot.replaceChildren(toolSelector65({ on, selected, field: input, placeholder: "Спроси Ирту…", choose: (i) => { selected = i; } }));
      selected = Number(slot.firstChild.value);
    } else {
      slot.replaceChildren();
      selected = -1;
    }
    slot.hidden = !on.length;
    const auto = autoMode();
    const model = chatModels[storedModel()];
    const local = !window.signed18 && window.localModel39?.();  // a model server on this computer answers
    const name = local || (auto ? IrtaEngine.modes[engineMode()].name : model.name);
    const img = el("img", "mark30");
    img.alt = "";
    img.src = `../marks/${auto || local ? "buddy" : model.logo}.svg`;
    chip.replaceChildren(img, el("span", "", name));
    chip.title = "Модель чата";
    chip.setAttribute("aria-label", "Модель чата: " + name);
  }

  async function copyText(text, b) {
    const label = b.querySelector("span");
    try {
      await navigator.clipboard.writeText(text);
      label.textContent = "Скопировано";
    } catch {
      label.textContent = "Не удалось";
    }
    setTimeout(() => { label.textContent = "Копировать"; }, 1800);
  }

  function rowMenu(anchor, index) {
    const { chat } = openChat();
    const r = chat && chat[index];
    if (!goodRow(r)) return;
    if (window.messageTools68?.(chat, index)) return;
    popMenu(anchor, [
      { label: r[row.star] ? "Снять звёздочку" : "★ Отметить звёздочкой", run: () => star(index) },
      { label: "Копировать вопрос", run: () => navigator.clipboard.writeText(r[row.question]).then(() => toast("Вопрос скопирован"), () => toast("Не удалось скопировать")) },
    ]);
  }
  function star(index) {
    const id = open.id, place = openChat().index;
    const ok = changeDb((d) => {
      const chat = id ? d.chats.find((c) => chatId(c) === id) : d.chats[place];
      if (Array.isArray(chat) && Array.isArray(chat[index])) chat[index][row.star] = !chat[index][row.star];
    });
    if (!ok) return toast("Не удалось сохранить. Проверь доступ к хранилищу браузера.");
    drawThread({ keep: true });
  }

  // The open chat, from its end; earlier rows come in as the top is scrolled into view.
  let earlier = null;
  function drawThread({ keep = false } = {}) {
    const thread = $("thread15");
    if (!thread) return;
    const { chat } = openChat();
    if (!chat && !(answering && !answering.dropped)) {
      drawWelcome(thread);
      return;
    }
    const top = thread.scrollTop, height = thread.scrollHeight;
    const rows = chat || [];
    const from = firstShown(rows.length, shown);
    const frag = document.createDocumentFragment();
    if (from > 0) {
      const more = el("div", "earlier15");
      more.id = "earlier15";
      frag.append(more);
    }
    for (let i = from; i < rows.length; i++) {
      if (!goodRow(rows[i])) continue;
      frag.append(drawRow(rows[i], i, rows));
    }
    if (answering && !answering.dropped) frag.append(answering.view.item);
    thread.replaceChildren(frag);
    for (const code of thread.querySelectorAll(".md70 pre > code")) {
      try { highlight71(code, code.closest(".source70")); } catch {}
    }
    window.decorate68?.(thread, chat);
    if (keep) thread.scrollTop = top + (thread.scrollHeight - height);
    else thread.scrollTop = thread.scrollHeight;
    earlier?.disconnect();
    const marker = $("earlier15");
    if (marker && "IntersectionObserver" in window) {
      earlier = new IntersectionObserver((seen) => {
        if (!seen.some((s) => s.isIntersecting)) return;
        earlier.disconnect();
        shown += PAGE;
        drawThread({ keep: true });
      }, { root: thread, rootMargin: "600px 0px 0px 0px" });
      earlier.observe(marker);
    }
  }

  // ---- sending

  // Hooks of screen modules still to come (the attachments' `pendingFiles68`, the model
  // choice's `openModels`), looked up when called.
  const later = (name) => (typeof window[name] === "function" ? window[name] : null);
  function pendingFiles() {
    try {
      return fileList().length > 0;
    } catch {
      return false;
    }
  }

  const SEND = {
    cloudTitle: "Облачный чат",
    cloudText: "Для ответа модели нужен интернет. Локальные файлы, заметки и черновик останутся на этом устройстве.",
    cloudOpen: "Открыть облачный чат",
    asNote: "Сохранить как заметку",
    memoryTitle: "Память Ирты",
    memoryOn: "Запомнила. Буду учитывать в новых чатах.",
    memoryOff: "Сохранила. Чтобы использовать записи в ответах, включи память в настройках.",
    remembered: "Ирта запомнила · Управление в настройках памяти",
    preparing: " готовит ответ…",
    cut: "Поток прерван. Проверь историю.",
    stop: "Остановить",
    local: "Ирта · без модели",
    hint: "Ирта может ошибаться. Проверяй важное.",
  };
  const OPEN_BLOCK = 2000;  // an open block past this is plain text until it closes

  // The composer's tool and model: the chosen tool (−1 none), auto mode, the engine mode and the
  // stored model index (an invalid stored value is 0).
  let selected = -1;
  const autoMode = () => db.autoModel !== false;
  const engineMode = () => (["auto", "fast", "deep"].includes(db.engine) ? db.engine : "auto");
  function storedModel() {
    let n = NaN;
    try { n = Number(localStorage.getItem(keys.model)); } catch {}
    return Number.isInteger(n) && n >= 0 && chatModels[n] ? n : 0;
  }
  let slots = null;
  async function offeredSlots() {
    if (slots) return slots;
    try {
      const reply = await callApi("models", {});
      if (reply && Array.isArray(reply.slots)) slots = reply.slots;
    } catch {}
    return slots;
  }
  const fileList = () => {
    try {
      const v = later("pendingFiles68")?.();
      return Array.isArray(v) ? v : [];
    } catch {
      return [];
    }
  };
  // What a question in a project carries: the project's fields and its other chats' last turns, as
  // JSON text kept within its budget.
  const projectText = (project, chat) => {
    try { return later("projectData")?.(project, db.chats, chat ? chatId(chat) : null) || null; } catch { return null; }
  };
  const projectNow = () => {
    try { return later("currentProject33")?.() || null; } catch { return null; }
  };

  // One send at a time; the composer is read-only meanwhile and its button stops a model answer.
  let answering = null;  // { controller, dropped, view } while a model answers
  function lockComposer(on) {
    const input = $("input15"), b = $("send15");
    if (!input || !b) return;
    input.readOnly = on;
    b.classList.toggle("stop15", !!answering);
    b.replaceChildren(I(answering ? "stop" : "send", 18));
    b.title = answering ? SEND.stop : "Отправить";
    b.setAttribute("aria-label", b.title);
  }
  function note(text) {
    const hint = document.querySelector(".hint15");
    if (hint) hint.textContent = text || SEND.hint;
  }

  // A chat, project or route switch mid-answer stops it and saves nothing.
  function interrupt() {
    if (!answering) return;
    answering.dropped = true;
    answering.controller.abort();
  }
  function stopAnswer() {
    if (answering) answering.controller.abort();
  }

  // The state a late answer is checked against: any change drops it.
  function snapshot(model) {
    const input = $("input15");
    return JSON.stringify([model, projectNow()?.id ?? "", open, selected, input ? input.value : null, fileList().length]);
  }

  // Ends a send that made a row: composer, draft and attachments cleared, the chat drawn.
  function sent(chat) {
    if (chat) open = { id: chatId(chat), index: 0 };
    setComposer("");
    later("clearFiles68")?.();
    renderHistory();
    drawThread();
    notifyReply();
    $("input15")?.focus();
  }
  // A row of this send in the open chat (or a new one), saved; null when storage refused it. An
  // older chat without an id gets one first, so the row is added where the user sees it.
  function addRow(newRow) {
    newRow[row.project] = newRow[row.project] ?? (projectNow()?.id ?? "");
    let { chat, index } = openChat();
    let id = chatId(chat);
    if (chat && !id) {
      const given = crypto.randomUUID();
      if (changeDb((d) => { if (Array.isArray(d.chats[index]?.[0])) d.chats[index][0][row.id] = given; })) id = given;
    }
    return addRow18(id, newRow);
  }
  // The send's attached files stored under new ids for its row; what was stored goes again when
  // a later step fails, so the store keeps no file that no row names.
  const dropFiles = (metas) => { for (const m of metas) attachments18.delete(m.id).catch(() => {}); };
  async function storeFiles(files) {
    const metas = [];
    try {
      for (const f of files) metas.push(await attachments18.put(f));
    } catch (e) {
      dropFiles(metas);
      throw e;
    }
    return metas;
  }
  const post = (text, answer, label, flag = null, files = []) => {
    const chat = addRow([text, answer, label, files, flag, null]);
    if (chat) sent(chat);
    else dropFiles(files);
    return true;
  };
  function routed(r) {
    if (!r || !r.handled) return false;
    if (r.clear) setComposer("");
    if (r.chat) open = { id: chatId(r.chat), index: 0 };
    renderHistory();
    drawThread();
    return true;
  }

  // main.js's own handlers of the send steps; false passes the message on.
  const own = {
    file: (m, text) => routeChat57(text, { chat: openChat().chat, project: projectNow()?.id ?? "" }).then(routed),
    intent: (m, text) => routeChat57(text, { chat: openChat().chat, project: projectNow()?.id ?? "" }).then(routed),
    local(m, text) {
      if (m.open) {
        const screen = m.open === "history" ? "companion" : m.open;
        if (!screenOf(screen)) return false;
        setComposer("");
        navigate(screen, m.open === "history" ? { tab: "history" } : undefined);
        return true;
      }
      return post(text, m.answer, m.label || SEND.local);
    },
    tasks() {
      if (!screenOf("companion")) return false;
      setComposer("");
      navigate("companion", { tab: "tasks" });
      return true;
    },
    skills() {
      if (!screenOf("store")) return false;
      setComposer("");
      navigate("store");
      return true;
    },
    offline: (m, text) => post(text, String(m), SEND.local),
    async remember(m, text) {
      try {
        await callApi("memory", { action: "add", text: m.text });
      } catch (e) {
        toast(e?.message || "Ошибка сервера");
        return true;
      }
      const on = !!(account && account.profile && account.profile.enabled);
      return post(text, on ? SEND.memoryOn : SEND.memoryOff, SEND.memoryTitle, "memory");
    },
  };

  async function send15() {
    if (busy) return;
    const input = $("input15");
    const text = input.value.trim();
    const files = fileList();
    if (!text && !files.length) return;
    busy = true;
    lockComposer(true);
    try {
      await walk(text, files);
    } catch (e) {
      toast(e && e.message ? e.message : "Не получилось. Попробуй ещё раз.");
    } finally {
      answering = null;
      busy = false;
      lockComposer(false);
      note("");
    }
  }

  // The steps in their order; a step whose handler is not here yet is passed over.
  async function walk(text, files) {
    const plain = selected < 0 && !files.length;
    const state = { chat: !!openChat().chat, project: projectNow()?.id ?? "", signed: !!window.signed18, auto: autoMode(),
      tool: selected, files: files.length, now: Date.now() };
    for (const step of sendSteps) {
      if (step.plain && !plain) continue;
      const handler = step.hook ? later(step.hook) : own[step.name];
      if (!handler) continue;
      let m = null;
      try { m = step.match(text, state); } catch {}
      if (!m) continue;
      if (await handler(m, text) !== false) {
        // a command taken by another module is no draft (one that wrote the composer keeps that)
        if (step.hook && ($("input15")?.value.trim() ?? null) === text) setComposer("");
        return;
      }
    }
    if (($("input15")?.value.trim() ?? null) !== text) return;
    if (selected >= 0) return toolAnswer(text, files);
    if (files.length) {
      const before = snapshot(-1);
      const reply = await later("filesAnswer68")?.(text, files);
      if (!reply || typeof reply.answer !== "string") return;
      return keep(text, reply.answer, reply.label || "Ирта · локально", files, before);
    }
    if (!window.signed18 && !window.localModel39?.()) return cloudDialog(text);
    return modelAnswer(text);
  }

  async function toolAnswer(text, files) {
    const before = snapshot(-1);
    const r = await toolSend65(selected, text, files, { desk: later("openDesk") });
    if (r.desk) return setComposer("");
    if (r.refusal) return toast(r.refusal);
    if (r.check) {
      const box = el("div", "check15");
      box.append(el("p", "", r.check.text), el("p", "hint15", r.check.example ? "Например: " + r.check.example : ""));
      modal({ title: r.check.title, content: box, actions: [{ label: "Понятно", value: true, primary: true }] });
      return;
    }
    if (snapshot(-1) !== before) return;
    return keep(text, r.answer, r.label, files, before);
  }

  // A local answer to a send with files: the files stored, then dropped with the answer when
  // anything changed meanwhile, or when the row cannot be saved.
  async function keep(text, answer, label, files, before) {
    const metas = await storeFiles(files);
    if (snapshot(-1) !== before) return dropFiles(metas);
    post(text, answer, label, null, metas);
  }

  function cloudDialog(text) {
    const m = modal({ title: SEND.cloudTitle, content: SEND.cloudText, className: "cloud15",
      actions: [{ label: SEND.asNote, value: "note" }, { label: SEND.cloudOpen, value: "cloud", primary: true }] });
    m.result.then((v) => {
      if (v === "cloud") connect18();
      else if (v === "note" && $("input15")?.value.trim() === text && !busy) post(text, text, "Заметка", "note");
    });
  }

  // The model's answer, painted as it streams.
  async function modelAnswer(text) {
    const list = await offeredSlots();
    const auto = autoMode();
    const model = auto ? (chatRoute(text, engineMode(), list)[0] ?? chatDefaultModel(list)) : storedModel();
    const label = (!window.signed18 && window.localModel39?.()) || chatModels[model]?.name || IrtaEngine.label(model, list) || "Ирта";
    const before = snapshot(model);
    const found = openChat();
    const project = projectNow();
    const priv = !!later("private68")?.();
    const body = { private68: priv, assistant: auto && !priv, model, gatewayId: IrtaEngine.slotList(list)?.[model] || "",
      text, mode: auto ? engineMode() : "manual", project: project ? projectText(project, found.chat) : null, history: sendHistory(found.chat), style: prefs().style || "" };
    const view = pendingView(text, label);
    answering = { controller: new AbortController(), dropped: false, view };
    lockComposer(true);
    note(label + SEND.preparing);
    const result = await generate(body, { onPart: (piece, all) => view.paint(all), signal: answering.controller.signal });
    const { dropped } = answering;
    view.flush();
    answering = null;
    lockComposer(true);
    if (dropped) return drawThread();
    if (result.error) {
      view.remove();
      toast(result.error);
      return;
    }
    if (result.cut) return view.cut();
    const answer = result.stopped ? result.parts : result.answer;
    if (!answer) return view.remove();
    if (!result.stopped && snapshot(model) !== before) return view.remove();
    const reply = result.reply || {};
    const newRow = [text, answer, label, [], null, project?.id ?? ""];
    if (Array.isArray(reply.facts) && reply.facts.length) newRow[row.facts] = reply.facts.filter((f) => typeof f === "string");
    if (Array.isArray(reply.reasons68) && reply.reasons68.length) newRow[row.reasons] = reply.reasons68;
    const chat = addRow(newRow);
    view.remove();
    if (!chat) return;
    sent(chat);
    if (reply.remembered) toast(SEND.remembered);
  }

  // The answer on its way, under the open chat: the first piece in the next frame, then at most
  // one paint a frame (90 ms at the longest). Closed blocks go through the renderer once; the open
  // block is repainted only while small. The end is followed only while the user is there.
  function pendingView(text, label) {
    const item = el("article", "row15 pending15");
    const answer = el("div", "answer15");
    const body = el("div", "md70 text15");
    const closed = el("div", "closed15"), tail = el("div", "open15");
    closed.hidden = true;
    body.append(el("span", "typing15"));
    answer.append(authorLine(label), body);
    item.append(el("div", "question15", text), answer);
    const thread = $("thread15");
    if (thread.querySelector(".welcome15")) thread.replaceChildren();
    thread.append(item);
    thread.scrollTop = thread.scrollHeight;
    let all = "", done = 0, frame = 0, timer = 0, started = false;
    const html = (md) => {
      try {
        const h = rich68(md);
        if (typeof h === "string") return h;
      } catch {}
      return null;
    };
    const put = (node, md) => {
      const h = html(md);
      if (h === null) node.textContent = md;
      else node.innerHTML = h;
    };
    // Where the text may be cut into closed blocks: the last blank line outside a code fence.
    function boundary(from) {
      let at = from, fence = false, cut = from;
      while (at < all.length) {
        const nl = all.indexOf("\n", at);
        if (nl < 0) break;
        const line = all.slice(at, nl);
        if (/^\s*(```|~~~)/u.test(line)) fence = !fence;
        else if (!fence && !line.trim()) cut = nl + 1;
        at = nl + 1;
      }
      return cut;
    }
    function draw() {
      frame = 0;
      clearTimeout(timer);
      timer = 0;
      if (!item.isConnected) return;
      const follow = thread.scrollHeight - thread.scrollTop - thread.clientHeight < 48;
      if (!started) {
        started = true;
        body.replaceChildren(closed, tail);
      }
      const cut = boundary(done);
      if (cut > done) {
        const block = el("div");
        put(block, all.slice(done, cut));
        closed.hidden = false;
        closed.append(block);
        done = cut;
      }
      const open = all.slice(done);
      if (open.length <= OPEN_BLOCK) put(tail, open);
      else tail.textContent = open;
      if (follow) thread.scrollTop = thread.scrollHeight;
      performance.mark("painted30");
    }
    return {
      paint(text) {
        all = text;
        if (frame) return;
        frame = requestAnimationFrame(draw);
        timer = setTimeout(draw, 90);
      },
      flush() {
        if (frame) { cancelAnimationFrame(frame); draw(); }
      },
      item,
      remove() { item.remove(); },
      cut() {
        item.classList.add("cut15");
        if (!started) body.replaceChildren();
        answer.append(el("p", "cutNote15", SEND.cut));
      },
    };
  }

  // ---- the hooks other modules and the host call

  // Opens a conversation (null: a new chat) with a draft in the composer; a null draft keeps it.
  function openThread18(chat, draft) {
    interrupt();
    const id = chatId(chat);
    const index = chat ? db.chats.findIndex((c) => c === chat || (id && chatId(c) === id)) : -1;
    open = chat && index >= 0 ? { id, index } : { id: null, index: -1 };
    shown = FIRST;
    if (typeof draft === "string") setComposer(draft.slice(0, DRAFT_MAX));
    renderHistory();
    if (route !== "chat") navigate("chat");
    else drawThread();
    $("input15")?.focus();
  }

  function composerState18() {
    const input = $("input15");
    return { busy, pending: pendingFiles(), draft: input ? input.value : "", selected, model: autoMode() ? -1 : storedModel(), chat: openChat().chat };
  }

  // The window was shown: the boot screen waits for its boot; otherwise what the quick panel
  // left is taken, and the window comes to the chat with the composer ready.
  function irtaReveal15() {
    if ($("boot15")) return;
    if (!rendered) return render();
    openMiniThread();
    if (route !== "chat") navigate("chat");
    else $("input15")?.focus();
  }

  // ---- routes and boot

  function drawRoute() {
    const { route: name, params } = parseRoute(location.hash);
    const draw = name === "chat" ? null : screenOf(name);
    if ((draw ? name : "chat") !== route) interrupt();
    route = draw ? name : "chat";
    const chat = $("chat15"), screen = $("screen15");
    if (!chat || !screen) return;
    for (const b of document.querySelectorAll(".nav15 [aria-current], #settings15[aria-current]")) b.removeAttribute("aria-current");
    if (draw) {
      chat.hidden = true;
      screen.hidden = false;
      try {
        draw(screen, params);
      } catch {
        screen.replaceChildren(el("p", "empty15", "Не удалось открыть раздел."));
      }
      if (name === "settings") $("settings15").setAttribute("aria-current", "page");
    } else {
      screen.hidden = true;
      screen.replaceChildren();
      chat.hidden = false;
      drawThread();
    }
  }

  function render() {
    drawFrame();
    drawWho();
    renderHistory();
    drawRoute();
    loadDraft();
    drawComposerTools();
    $("history15").addEventListener("click", pickChat);
    $("boot15")?.remove();
    $("app").hidden = false;
    rendered = true;
    // The first frame with the list, the thread and the composer (the benchmark reads it).
    requestAnimationFrame(() => requestAnimationFrame(() => performance.mark("shown15")));
  }

  function start() {
    const boot = $("boot15");
    const status = boot?.querySelector(".bootText15");
    setTimeout(() => {
      if (rendered || !boot || !boot.isConnected) return;
      status.textContent = "Не удалось загрузить чат. Проверь подключение.";
      boot.querySelector("button").hidden = false;
    }, 12000);
    boot?.querySelector("button")?.addEventListener("click", () => location.reload());

    const url = new URL(location.href);
    if (url.searchParams.has("login")) {
      try { localStorage.setItem(keys.cloud, "on"); } catch {}
      history.replaceState(null, "", url.pathname + "#chat");
    }
    addEventListener("hashchange", () => { if (rendered) drawRoute(); });
    addEventListener("clearhistory15", clearHistory);
    addEventListener("storage", (e) => {
      if (!rendered || (e.key !== null && e.key !== workspaceKey18())) return;
      renderHistory();
      if (!busy) drawThread({ keep: true });
    });
    addEventListener("resize", fit);
    addEventListener("irtamodel30", () => { if (rendered) drawComposerTools(); });
    bootAccount().then(() => {
      render();
      if (url.searchParams.get("models") === "1") later("openModels")?.();
      const skill = url.searchParams.get("skill");
      if (skill) navigate("store", { skill });
      runAccount();
      openMiniThread();
      releaseNotes65();
    }, () => {
      if (status) status.textContent = "Не удалось загрузить аккаунт. Обнови страницу.";
    });
  }

  function clearHistory() {
    const files = new Promise((resolve) => {
      try {
        const r = indexedDB.deleteDatabase("irta-files");
        r.onsuccess = () => resolve(true);
        r.onerror = r.onblocked = () => resolve(false);
      } catch {
        resolve(false);
      }
    });
    const chats = changeDb((d) => { d.chats = []; });
    files.then((ok) => {
      if (!chats || !ok) return toast("Не удалось очистить хранилище");
      open = { id: null, index: -1 };
      renderHistory();
      toast("История удалена");
    });
  }

  Object.assign(window, { renderHistory, openThread18, composerState18, irtaReveal15 });
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
  else start();
})();
