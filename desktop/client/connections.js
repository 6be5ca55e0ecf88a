// Provides: —. Uses: icsCalendar, sites36, addScreen, modal, toast, entrance, callApi, hostBridge18, saveDownload, personalTelegram, irtaPeek.
// The connections screen: site search shortcuts that open a service's own search in the user's
// browser, the note and calendar-event files, and the Telegram entries (personal account,
// the secretary's inbox, the bot chat). Notes and events stay on the device; the secretary sends
// nothing without the token of the preview the user saw.
(() => {
  "use strict";

  const QUERY_MAX = 1200;
  const TITLE_MAX = 100;
  const NOTE_MAX = 100000;
  const REPLY_MAX = 4096;
  const SHOWN_MAX = 2000;  // characters of one incoming message drawn in a row
  const TEXT = {
    title: "Подключения",
    sites: "Поиск по сайтам",
    find: "Найти сервис",
    nothing: "Ничего не нашлось",
    free: ". Доступ к аккаунту не требуется.",
    empty: "Заполни поле",
    route: "Маршрут от моего местоположения",
    noteSaved: "Перенеси файл в папку своего хранилища Obsidian. Текст останется на устройстве.",
    eventNote: "Событие длится один час. Импортируй файл в настройках календаря.",
    noStart: "Укажи дату и время начала",
    telegram: "Telegram",
    personal: "Личный аккаунт",
    personalAbout: "Вход по QR на компьютере. Читать диалоги и писать от своего имени.",
    secretary: "Секретарь",
    secretaryAbout: "Входящие из разрешённых личных чатов. Ответы после подтверждения.",
    bot: "Личный чат с ботом",
    botAbout: "Связать личный чат Telegram с облачным аккаунтом Ирты.",
    desktopOnly: "Личный Telegram доступен в приложении Ирта AI для компьютера.",
    inboxTitle: "Секретарь Telegram",
    inboxAbout: "Сначала свяжи личный чат с ботом Ирты, затем добавь бота секретарём в Telegram: «Настройки → Telegram для бизнеса → Чат-боты».",
    linkFirst: "Сначала подключи бота.",
    notOffered: "Нужна настройка бота владельцем Ирты и вход в облачный аккаунт.",
    pick: "Выбери сообщение для ответа",
    readOnly: "Доступно только чтение",
    quiet: "Нет новых сообщений за последние сутки.",
    check: "Проверить ответ",
    send: "Отправить от моего имени",
    edit: "Изменить",
    sent: "Отправлено",
    loading: "Загружаю…",
    failed: "Не удалось загрузить входящие.",
    tooLong: "Ответ длиннее 4096 символов.",
    unsure: "Проверь статус сообщения в Telegram перед повтором.",
  };

  // ---- the rules (no page needed) ----

  // Lower case with "ё" read as "е", as every search of the client does.
  const searchKey = (s) => String(s ?? "").toLowerCase().replace(/ё/g, "е");
  // The shortcuts whose name, description or aliases hold the query.
  function findSites(sites, query) {
    const q = searchKey(query).trim();
    if (!q) return sites.slice();
    return sites.filter((s) => searchKey(`${s.name} ${s.about} ${s.aliases}`).includes(q));
  }

  // Lone surrogates would make encodeURIComponent throw: they become U+FFFD first.
  const wellFormed = (s) => s.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, "\ufffd");
  // The address a shortcut opens for a query: null when the query is empty.
  function siteAddress(site, query, route = false) {
    const q = wellFormed(String(query ?? "").trim().slice(0, QUERY_MAX));
    if (!q) return null;
    const base = route && site.route ? site.route : site.search;
    return base ? base + encodeURIComponent(q) : null;
  }

  // A note's file name: letters and digits of any script, space, "_" and "-" of the composed
  // title; "Заметка" when nothing is left.
  function noteName(title) {
    const kept = String(title ?? "").normalize("NFC").replace(/[^\p{L}\p{N} _-]/gu, "").trim();
    return (kept || "Заметка") + ".md";
  }

  // ---- the calendar event ----

  // One event of an hour from `start`, stamped `now`, through the pages' one iCalendar writer.
  function eventText({ title, start, now = new Date(), uid = crypto.randomUUID() }) {
    const from = start.getTime();
    return icsCalendar([{ uid: uid + "@irta", start: from, end: from + 3600000, title: String(title) }], now.getTime(), "-//Irta//RU");
  }

  // ---- the secretary's answers, checked ----

  const text = (v) => (typeof v === "string" ? v : null);
  // The messages of an inbox reply that carry a key, a name and a text; anything else is skipped.
  function inboxItems(reply) {
    const items = reply && Array.isArray(reply.items) ? reply.items : [];
    return items.filter((m) => m && text(m.key) && text(m.name) !== null && text(m.text) !== null)
      .map((m) => ({ key: m.key, name: m.name, text: m.text, canReply: m.canReply === true }));
  }
  function inboxStatus(items) {
    if (!items.length) return TEXT.quiet;
    return items.some((m) => m.canReply) ? TEXT.pick : TEXT.readOnly;
  }
  // The Telegram row of the service's list: offered unless it says otherwise, linked only when it says so.
  function telegramLink(reply) {
    const services = reply && Array.isArray(reply.services) ? reply.services : [];
    const t = services.find((s) => s && s.id === "telegram");
    const bot = reply && text(reply.botLink) && /^https:\/\//.test(reply.botLink) ? reply.botLink : null;
    return { offered: !!t && t.offered !== false, linked: !!t && t.connected === true, bot };
  }

  // ---- drawing ----

  const el = (tag, cls, content) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (content !== undefined) e.textContent = content;
    return e;
  };
  const ns = "http://www.w3.org/2000/svg";
  // The shortcut's own mark: its letters in a rounded square, in the text colour.
  function mark(letters, size = 36) {
    const svg = document.createElementNS(ns, "svg");
    svg.setAttribute("viewBox", "0 0 36 36");
    svg.setAttribute("width", String(size));
    svg.setAttribute("height", String(size));
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("class", "mark36");
    const box = document.createElementNS(ns, "rect");
    for (const [k, v] of [["x", 1.5], ["y", 1.5], ["width", 33], ["height", 33], ["rx", 9]]) box.setAttribute(k, String(v));
    const t = document.createElementNS(ns, "text");
    for (const [k, v] of [["x", 18], ["y", 18], ["text-anchor", "middle"], ["dominant-baseline", "central"],
      ["font-size", [...letters].length > 1 ? 13 : 17]]) t.setAttribute(k, String(v));
    t.textContent = letters;
    svg.append(box, t);
    return svg;
  }
  const errorText = (e) => String(e && e.message ? e.message : e);
  // A link or window.open for the web: the desktop host hands it to the user's browser.
  const openOut = (address) => window.open(address, "_blank", "noopener,noreferrer");
  const outLink = (label, address) => {
    const a = el("a", "out36", label);
    a.href = address;
    a.target = "_blank";
    a.rel = "noopener noreferrer";
    return a;
  };
  const hostPage = () => !!window.hostBridge18?.() && location.pathname.endsWith("/client/app.html");

  function field(label, input) {
    const box = el("label", "field36");
    box.append(el("span", "", label), input);
    return box;
  }

  function siteDialog(site) {
    modal({ title: site.name, className: "site36", content: (body) => {
      const head = el("div", "siteHead36");
      head.append(mark(site.mark, 44), el("p", "", site.about + TEXT.free));
      body.append(head);
      if (site.kind === "note") return noteForm(body);
      if (site.kind === "event") return eventForm(body, site);
      const form = el("form", "form36");
      const input = el("input");
      input.type = "search";
      input.maxLength = QUERY_MAX;
      input.placeholder = site.about;
      input.setAttribute("aria-label", site.about);
      let route = null;
      const go = el("button", "primary15", "Перейти в " + site.name + " ↗");
      go.type = "submit";
      const say = el("p", "note36");
      say.setAttribute("role", "status");
      form.append(input);
      if (site.route) {
        const row = el("label", "switchRow15");
        route = el("input");
        route.type = "checkbox";
        route.setAttribute("role", "switch");
        row.append(el("span", "switchText15", TEXT.route), route);
        form.append(row);
      }
      form.append(go, say);
      form.addEventListener("submit", (e) => {
        e.preventDefault();
        const address = siteAddress(site, input.value, !!route?.checked);
        if (!address) {
          say.replaceChildren(TEXT.empty);
          input.focus();
          return;
        }
        openOut(address);
        say.replaceChildren(outLink("Открыть " + site.name + " ↗", address));
      });
      body.append(form);
      setTimeout(() => input.focus(), 0);
    } });
  }

  // Saves a file the client's one way; the status line says what became of it.
  async function save(say, button, name, content, type) {
    button.disabled = true;
    try {
      say.textContent = await saveDownload(name, new TextEncoder().encode(content), type);
      return true;
    } catch (e) {
      say.textContent = errorText(e);
      return false;
    } finally {
      button.disabled = false;
    }
  }

  function noteForm(body) {
    const form = el("form", "form36");
    const title = el("input");
    title.maxLength = TITLE_MAX;
    const area = el("textarea");
    area.maxLength = NOTE_MAX;
    area.rows = 8;
    const go = el("button", "primary15", "Скачать .md");
    go.type = "submit";
    const say = el("p", "note36", TEXT.noteSaved);
    say.setAttribute("role", "status");
    form.append(field("Заголовок", title), field("Текст заметки", area), go, say);
    form.addEventListener("submit", async (e) => {
      e.preventDefault();
      if (!area.value.trim() && !title.value.trim()) {
        say.textContent = TEXT.empty;
        return;
      }
      if (await save(say, go, noteName(title.value), area.value, "text/markdown;charset=utf-8")) say.textContent += " " + TEXT.noteSaved;
    });
    body.append(form);
  }

  function eventForm(body, site) {
    const form = el("form", "form36");
    const title = el("input");
    title.maxLength = TITLE_MAX;
    const start = el("input");
    start.type = "datetime-local";
    const go = el("button", "primary15", "Скачать событие .ics");
    go.type = "submit";
    const say = el("p", "note36", TEXT.eventNote);
    say.setAttribute("role", "status");
    form.append(field("Название", title), field("Начало", start), go, say, outLink("Открыть " + site.name + " ↗", site.open));
    form.addEventListener("submit", async (e) => {
      e.preventDefault();
      const when = start.value ? new Date(start.value) : null;
      if (!title.value.trim()) {
        say.textContent = TEXT.empty;
        return;
      }
      if (!when || Number.isNaN(when.getTime())) {
        say.textContent = TEXT.noStart;
        return;
      }
      if (await save(say, go, "Irta.ics", eventText({ title: title.value.trim(), start: when }), "text/calendar;charset=utf-8"))
        say.textContent += " " + TEXT.eventNote;
    });
    body.append(form);
  }

  function openPersonal() {
    if (hostPage() && typeof window.personalTelegram === "function") return window.personalTelegram();
    modal({ title: "Личный Telegram", content: TEXT.desktopOnly, actions: [{ label: "Понятно", primary: true }] });
  }

  async function linkState() {
    try {
      return telegramLink(await callApi("catalog", { action: "list", service: "telegram" }));
    } catch {
      return { offered: false, linked: false, bot: null };
    }
  }

  async function openBot() {
    const link = await linkState();
    if (!link.offered || !link.bot) return toast(TEXT.notOffered);
    openOut(link.bot);
  }

  function openSecretary() {
    modal({ title: TEXT.inboxTitle, className: "inbox36", content: (body) => {
      const status = el("p", "status36", TEXT.loading);
      status.setAttribute("role", "status");
      const list = el("div", "messages36");
      list.setAttribute("role", "list");
      const reply = el("div", "reply36");
      body.append(el("p", "note36", TEXT.inboxAbout), status, list, reply);
      load(status, list, reply);
    } });
  }

  async function load(status, list, reply) {
    const link = await linkState();
    if (!link.offered || !link.linked) {
      status.textContent = link.offered ? TEXT.linkFirst : TEXT.notOffered;
      return;
    }
    let items;
    try {
      items = inboxItems(await callApi("catalog", { action: "inbox", service: "telegram" }));
    } catch (e) {
      status.textContent = errorText(e) || TEXT.failed;
      return;
    }
    status.textContent = inboxStatus(items);
    list.replaceChildren(...items.map((m) => {
      const b = el("button", "message36");
      b.type = "button";
      b.setAttribute("role", "listitem");
      b.disabled = !m.canReply;
      const who = el("strong", "", m.name);
      who.dir = "auto";
      const said = el("span", "", m.text.length > SHOWN_MAX ? m.text.slice(0, SHOWN_MAX) + "…" : m.text);
      said.dir = "auto";
      b.append(who, said);
      b.addEventListener("click", () => {
        for (const o of list.children) o.removeAttribute("aria-current");
        b.setAttribute("aria-current", "true");
        replyForm(reply, m);
      });
      return b;
    }));
  }

  // Two presses: the preview binds the text to a token and locks it; only that token sends it.
  // Editing drops the token; a send that failed needs a new preview.
  function replyForm(root, message) {
    let token = null;
    let busy = false;
    const area = el("textarea");
    area.maxLength = REPLY_MAX;
    area.rows = 4;
    area.setAttribute("aria-label", "Ответ · " + message.name);
    const to = el("p", "to36");
    const go = el("button", "primary15", TEXT.check);
    go.type = "button";
    const edit = el("button", "quiet15", TEXT.edit);
    edit.type = "button";
    edit.hidden = true;
    const say = el("p", "note36");
    say.setAttribute("role", "status");
    const unlock = () => {
      token = null;
      area.readOnly = false;
      edit.hidden = true;
      to.textContent = "";
      go.textContent = TEXT.check;
    };
    area.addEventListener("input", () => { if (token) unlock(); });
    edit.addEventListener("click", () => { if (!busy) unlock(); });
    go.addEventListener("click", async () => {
      if (busy) return;
      const value = area.value;
      if (!value.trim()) return (say.textContent = TEXT.empty);
      if (value.length > REPLY_MAX) return (say.textContent = TEXT.tooLong);
      busy = true;
      go.disabled = true;
      area.readOnly = true;  // the text previewed is the text that goes
      say.textContent = "";
      try {
        if (!token) {
          const seen = await callApi("catalog", { action: "previewReply", service: "telegram", key: message.key, text: value });
          if (!seen || !text(seen.token)) throw new Error(TEXT.failed);
          token = seen.token;
          area.readOnly = true;
          edit.hidden = false;
          to.textContent = "Получатель — " + (text(seen.name) ?? message.name) + " · " + (text(seen.chat) ?? "");
          go.textContent = TEXT.send;
        } else {
          const used = token;
          token = null;
          let done;
          try {
            done = await callApi("catalog", { action: "sendReply", service: "telegram", key: message.key, text: value, token: used });
          } catch (e) {
            // it may have gone all the same: never sent again by itself, and the user is told to look
            throw new Error(errorText(e) + "\n" + TEXT.unsure);
          }
          if (!done || done.sent !== true) throw new Error(TEXT.unsure);
          unlock();
          area.value = "";
          say.textContent = TEXT.sent;
        }
      } catch (e) {
        unlock();
        say.textContent = errorText(e);
      } finally {
        busy = false;
        go.disabled = false;
      }
    });
    const actions = el("div", "actions36");
    actions.append(go, edit);
    root.replaceChildren(el("h3", "", "Ответ · " + message.name), area, to, actions, say);
    area.focus();
  }

  function card(letters, name, about, run, extra = "") {
    const b = el("button", "card36" + extra);
    b.type = "button";
    const words = el("span", "words36");
    words.append(el("strong", "", name), el("small", "", about));
    b.append(typeof letters === "string" ? mark(letters) : letters, words);
    b.addEventListener("click", run);
    return b;
  }

  const telegramEntries = [
    { name: TEXT.personal, about: TEXT.personalAbout, aliases: "телеграм telegram qr", run: openPersonal },
    { name: TEXT.secretary, about: TEXT.secretaryAbout, aliases: "телеграм telegram входящие", run: openSecretary },
    { name: TEXT.bot, about: TEXT.botAbout, aliases: "телеграм telegram", run: openBot },
  ];

  function drawConnections(root) {
    const page = el("div", "page15 connections36");
    const search = el("input", "find36");
    search.type = "search";
    search.placeholder = TEXT.find;
    search.setAttribute("aria-label", TEXT.find);
    const grid = el("div", "grid36");
    const tg = el("div", "grid36");
    const none = el("p", "empty15", TEXT.nothing);
    const sitesHead = el("h2", "", TEXT.sites);
    const tgHead = el("h2", "", TEXT.telegram);
    const sites = window.sites36 || [];
    const siteCards = sites.map((s) => card(s.mark, s.name, s.about, () => siteDialog(s)));
    const tgCards = telegramEntries.map((t) => card("TG", t.name, t.about, t.run, " tg36"));
    const filter = () => {
      const shown = new Set(findSites(sites, search.value).map((s) => s.id));
      sites.forEach((s, i) => { siteCards[i].hidden = !shown.has(s.id); });
      const tgShown = findSites(telegramEntries.map((t, i) => ({ ...t, id: i })), search.value).map((t) => t.id);
      telegramEntries.forEach((t, i) => { tgCards[i].hidden = !tgShown.includes(i); });
      sitesHead.hidden = !shown.size;
      tgHead.hidden = !tgShown.length;
      none.hidden = shown.size + tgShown.length > 0;
    };
    search.addEventListener("input", filter);
    grid.append(...siteCards);
    tg.append(...tgCards);
    page.append(el("h1", "", TEXT.title), search, none, tgHead, tg, sitesHead, grid);
    filter();
    root.replaceChildren(page);
    entrance(page.children);
  }

  window.addScreen?.("connections", drawConnections);
  // Test hook: the page tests read these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({ findSites, siteAddress, noteName, eventText, inboxItems, inboxStatus, telegramLink, wellFormed });
})();
