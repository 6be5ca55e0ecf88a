// Provides: arrowKeys, riskAnswer, chatsToContinue, drawTools, closeTools, attachDocument, setupTools, menuOn. Uses: account, addressTokens, api, approval14, busy, byId, computerTools, decodeText, errorText, field, fitField, grow, hold, irtaPeek, isCompact, mood, notice, row, widgetSettings, wordEdges.
// Tools of the quick panel: the rules behind them (plain functions node can load) and the tools menu.
(() => {
  "use strict";

  // ---- Risk check: signals found in a text, on the device only -----------------------------------

  const RISK_TEXT = {
    secrets: "Просят данные для входа или платежа.",
    haste: "Тебя торопят или пугают блокировкой.",
    money: "Есть просьба перевести деньги или предоставить доступ к устройству.",
    host: "Адрес назначения — ",
    verify: "Адрес требует дополнительной проверки. Сверь домен с официальным.",
    plain: "Ссылка не использует HTTPS.",
    broken: "Не удалось разобрать адрес.",
    advice: "Проверка по признакам не подтверждает безопасность. Не сообщай коды и не открывай сомнительные ссылки. Проверь запрос через знакомый официальный канал.",
    more: "Ещё адресов: ",
  };

  const { start: EDGE, end: EDGE_END } = wordEdges;
  const RISK_WORDS = [
    { signal: RISK_TEXT.secrets, words: [
      /парол/u, /password/u, new RegExp(`${EDGE}(?:pin|пин)(?:[- ]?код|[- ]?code)?${EDGE_END}`, "u"), /пин-?код/u,
      /смс-?код|sms-?код|код (?:из |в )?(?:смс|sms)/u, /код подтвержд|подтвер(?:ди|жд)\p{L}* (?:вход|платеж|платёж|операци|перевод)/u,
      /push-?(?:код|уведомлени)|пуш-?(?:код|уведомлени)/u, /cvv|cvc/u, /seed|сид-? ?фраз|секретн\p{L}* фраз|мнемоническ/u, /код из/u,
    ] },
    { signal: RISK_TEXT.haste, words: [/немедлен/u, /срочн/u, /заблокир/u, /последний шанс/u, /осталось[^.!?\n\d]{0,12}\d+\s*минут/u] },
    { signal: RISK_TEXT.money, words: [
      /безопасн[\s\S]{0,5}?сч[её]т/u, /переведи/u, /перевест[\s\S]{0,6}?деньг/u, /установи[\s\S]{0,12}?(?:apk|приложен)/u, /anydesk/u,
    ] },
  ];

  // Four well-known link shorteners: bit.ly and tinyurl.com worldwide, clck.ru (Яндекс) and cutt.ly, common in Russian mail.
  const SHORTENERS = ["bit.ly", "tinyurl.com", "clck.ru", "cutt.ly"];
  const HOSTS_SHOWN = 20;

  const IPV4 = /^\d{1,3}(?:\.\d{1,3}){3}$/u;

  // What one address says: { host } or { broken: true }, plus the extra-check and plain-link flags.
  function inspectAddress({ raw, scheme }) {
    let url;
    try {
      url = new URL(scheme ? raw : `https://${raw}`);
    } catch {
      return { broken: true };
    }
    const host = url.hostname.replace(/\.$/u, "").toLowerCase();
    if (!host) return { broken: true };
    const short = SHORTENERS.some((s) => host === s || host.endsWith(`.${s}`));
    return {
      host,
      verify: Boolean(url.username || url.password) || IPV4.test(host) || host.includes("xn--") || short,
      plain: url.protocol !== "https:",
    };
  }

  // The signal lines of a text, each at most once, in the fixed order.
  function riskSignals(input) {
    const text = String(input ?? "");
    const lower = text.toLowerCase();
    const lines = [];
    const add = (line) => { if (!lines.includes(line)) lines.push(line); };
    for (const group of RISK_WORDS) if (group.words.some((re) => re.test(lower))) add(group.signal);
    const hosts = new Set();
    for (const token of addressTokens(text)) {
      const seen = inspectAddress(token);
      if (seen.host && !hosts.has(seen.host)) {
        hosts.add(seen.host);
        if (hosts.size <= HOSTS_SHOWN) add(RISK_TEXT.host + seen.host);
      }
      if (seen.verify) add(RISK_TEXT.verify);
      if (seen.plain) add(RISK_TEXT.plain);
      if (seen.broken) add(RISK_TEXT.broken);
    }
    if (hosts.size > HOSTS_SHOWN) add(RISK_TEXT.more + (hosts.size - HOSTS_SHOWN));
    return lines;
  }

  function riskAnswer(text) {
    const lines = riskSignals(text);
    return `${lines.length ? `${lines.join("\n")}\n\n` : ""}${RISK_TEXT.advice}`;
  }

  // ---- Text-file attachment ------------------------------------------------------------------------

  const TEXT_FILE = {
    endings: /\.(?:txt|md|csv|json|log|xml)$/iu,
    bytes: 44000,
    chars: 11000,
    pick: "Выбери текстовый файл до 11 000 знаков.",
    empty: "Нужен непустой текст до 11 000 знаков.",
    together: "Файл и вопрос вместе должны уместиться в 11 000 знаков.",
  };

  // Checked before anything is read.
  function textFileRefusal(name, bytes) {
    if (!TEXT_FILE.endings.test(String(name ?? "")) || !(bytes <= TEXT_FILE.bytes)) return TEXT_FILE.pick;
    return "";
  }

  // Checked on the decoded text against what the field already holds.
  function textRefusal(text, name, fieldLength) {
    if (!text || text.length > TEXT_FILE.chars || text.includes("\0")) return TEXT_FILE.empty;
    if (fieldLength + text.length + String(name).length + 10 > TEXT_FILE.chars) return TEXT_FILE.together;
    return "";
  }

  function withTextFile(field, name, text) {
    return [...(field ? [field] : []), `📎 ${name}`, text].join("\n");
  }

  // ---- Continuing a chat: which earlier chats can go on in the panel -------------------------------

  // Local chats first, then synchronised ones; each a list of rows. Project chats, rows of files and
  // tool runs, and chats seen before (by conversation id, else by the first exchange) are left out.
  function chatsToContinue(local, cloud) {
    const seen = new Set();
    const out = [];
    const list = (v) => (Array.isArray(v) ? v : []);
    for (const chat of [...list(local), ...list(cloud)]) {
      const first = list(chat)[0];
      if (!Array.isArray(first) || first[row.project]) continue;
      const rows = chat.filter((r) => Array.isArray(r) && typeof r[row.question] === "string" && typeof r[row.answer] === "string"
        && !r[row.flag] && !(Array.isArray(r[row.files]) && r[row.files].length) && !String(r[row.author] ?? "").includes("⚡"));
      if (!rows.length) continue;
      const id = first[row.id];
      const key = typeof id === "string" && id ? `id ${id}` : `qa ${JSON.stringify([first[row.question], first[row.answer]])}`;
      if (seen.has(key)) continue;
      seen.add(key);
      out.push(rows);
    }
    return out;
  }


  // ---- The tools menu behind "+" --------------------------------------------------------------------
  // Every drawing of the menu takes a new run number; work started under an older number finds the
  // menu changed and draws nothing.

  let menuOn = false;  // the tools menu is open; other files read it, openTools and closeTools change it
  let toolsRun = 0;

  // True while the menu still shows what was drawn under `run`.
  function toolsOpen(run) {
    return menuOn && run === toolsRun;
  }

  function toolEntry(entry) {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "tool";
    const name = document.createElement("span");
    name.className = "name";
    name.textContent = entry.label;
    b.append(name);
    if (entry.about) {
      b.classList.add("described");
      const about = document.createElement("span");
      about.className = "about";
      about.textContent = entry.about;
      b.append(about);
    }
    if (entry.checked !== undefined) {
      b.setAttribute("role", "menuitemcheckbox");
      b.setAttribute("aria-checked", String(entry.checked));
      b.classList.add("switch");
    } else {
      b.setAttribute("role", "menuitem");
    }
    b.addEventListener("click", () => entry.run(b));
    return b;
  }

  // Draws one page of the menu: a title, "Назад" on sub-pages, then the entries. An entry is
  // {label, about, run} (a button), {label, action, run} (a line with a button of its own),
  // {label, checked, run} (a switch), or {label} (a line of text). Returns the run number.
  function drawTools(title, entries, { sub = true } = {}) {
    toolsRun += 1;
    const box = byId("toolbox");
    box.replaceChildren();
    const heading = document.createElement("h2");
    heading.textContent = title;
    box.append(heading);
    const list = sub ? [{ label: "Назад", run: showTools, back: true }, ...entries] : entries;
    for (const entry of list) {
      if (entry.action) {
        const fact = document.createElement("div");
        fact.className = "fact";
        const text = document.createElement("span");
        text.textContent = entry.label;
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = entry.action;
        b.addEventListener("click", () => entry.run(b));
        fact.append(text, b);
        box.append(fact);
      } else if (entry.run) {
        const b = toolEntry(entry);
        if (entry.back) b.classList.add("back");
        box.append(b);
      } else {
        const p = document.createElement("p");
        p.className = "line";
        p.textContent = entry.label;
        box.append(p);
      }
    }
    box.querySelector("button")?.focus();
    return toolsRun;
  }

  // A short note at the end of the open menu, replacing the one before.
  function toolsNote(text) {
    const box = byId("toolbox");
    box.querySelector(".note")?.remove();
    const p = document.createElement("p");
    p.className = "note";
    p.setAttribute("role", "status");
    p.textContent = text;
    box.append(p);
  }

  // A failure goes where the user looks: the open menu, else the answer area.
  function toolsFailure(text) {
    if (menuOn) toolsNote(text);
    else notice(text);
  }

  const pressAfterGrow = (id) => () => {
    grow();
    byId(id).click();
  };

  const MORE_ACTIONS = [["skills", "Навыки"], ["jobs", "Задачи"], ["resume", "Продолжить чат"], ["translate", "Перевести"],
    ["edit", "Исправить"], ["rewrite", "Переписать"], ["guard", "Проверить риски"]];

  function showTools() {
    return drawTools("Инструменты", [
      { label: "Прикрепить файл", run: () => byId("documentInput").click() },
      { label: "Прикрепить изображение", run: () => byId("pic").click() },
      { label: "Память Ирты", run: memoryTools },
      { label: "Снимок экрана", run: pressAfterGrow("screen") },
      { label: "Управление компьютером", run: () => (typeof computerTools === "function" ? computerTools() : drawTools("Управление компьютером", [])) },
      { label: "Настройки виджета", run: () => widgetSettings() },
      { label: "Ещё действия", run: () => drawTools("Ещё действия", MORE_ACTIONS.map(([id, label]) => ({ label, run: pressAfterGrow(id) }))) },
    ], { sub: false });
  }

  function openTools() {
    menuOn = true;
    document.body.classList.add("popping");
    byId("miniMore").setAttribute("aria-expanded", "true");
    mood("menu");
    showTools();
  }

  // Closing returns the panel to its size before, unless the caller resizes it itself.
  function closeTools(keepSize = false) {
    menuOn = false;
    toolsRun += 1;
    document.body.classList.remove("popping");
    byId("miniMore").setAttribute("aria-expanded", "false");
    byId("toolbox").replaceChildren();
    if (!keepSize) mood(isCompact() ? "fold" : "grow");
  }

  function toggleTools() {
    if (menuOn) {
      closeTools();
      field.focus();
    } else {
      openTools();
    }
  }

  // ---- Memory ---------------------------------------------------------------------------------------

  const MEMORY_TEXT = {
    loading: "Загружаю память…",
    title: "Память Ирты · ",
    remember: "Запомнить текст из поля",
    emptyField: "Сначала введи факт в строке ниже",
    forget: "Забыть",
    forgetAsk: "Забыть запись?",
  };

  async function memoryTools() {
    const run = drawTools("Память Ирты", []);
    toolsNote(MEMORY_TEXT.loading);
    try {
      await account();
      const reply = await api("memory", { action: "list" });
      if (!toolsOpen(run)) return;
      const items = (Array.isArray(reply?.items) ? reply.items : [])
        .filter((item) => item && typeof item.text === "string" && (typeof item.id === "string" || typeof item.id === "number"));
      drawTools(MEMORY_TEXT.title + items.length, [
        { label: MEMORY_TEXT.remember, run: () => {
          if (!field.value.trim()) return toolsNote(MEMORY_TEXT.emptyField);
          grow();
          byId("remember").click();
        } },
        ...items.map((item) => ({ label: item.text, action: MEMORY_TEXT.forget, run: () => forgetFact(item.id) })),
      ]);
    } catch (e) {
      if (toolsOpen(run)) toolsNote(errorText(e));
    }
  }

  async function forgetFact(id) {
    if (busy) return;
    const run = toolsRun;
    if ((await approval14(MEMORY_TEXT.forgetAsk, MEMORY_TEXT.forget)) !== "yes" || busy) return;
    await hold(async () => {
      try {
        await api("memory", { action: "remove", id });
        if (toolsOpen(run)) memoryTools();
      } catch (e) {
        if (toolsOpen(run)) toolsNote(errorText(e));
      }
    }, { readOnly: false });
  }

  // ---- Text-file attachment -------------------------------------------------------------------------

  // A chosen, dropped or received file (a Blob with a name) goes into the field as text.
  async function attachDocument(file) {
    if (busy || !file) return;
    const name = String(file.name ?? "").replace(/[\u0000-\u001f\u007f\u2028\u2029]+/gu, " ").trim();
    const refusal = textFileRefusal(name, file.size);
    if (refusal) return toolsFailure(refusal);
    let text;
    try {
      // never more than the limit and one byte, whatever the size said
      const bytes = new Uint8Array(await file.slice(0, TEXT_FILE.bytes + 1).arrayBuffer());
      if (bytes.length > TEXT_FILE.bytes) return toolsFailure(TEXT_FILE.pick);
      text = decodeText(bytes);
    } catch {
      return toolsFailure(TEXT_FILE.empty);
    }
    const problem = textRefusal(text, name, field.value.length);
    if (problem) return toolsFailure(problem);
    if (field.value && (await approval14("Добавить текст файла к черновику?", "Добавить")) !== "yes") return;
    if (busy) return;
    // checked again: the field may have changed while the question was open
    const late = textRefusal(text, name, field.value.length);
    if (late) return toolsFailure(late);
    field.value = withTextFile(field.value, name, text);
    fitField();
    notice("Текст файла добавлен к вопросу. Проверь его перед отправкой.");
    field.focus();
  }

  // A menu moves with the arrow keys, as menus do: the tools menu and the pick-one menu.
  function arrowKeys(box) {
    box.addEventListener("keydown", (e) => {
      if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
      const buttons = [...box.querySelectorAll("button")];
      if (!buttons.length) return;
      e.preventDefault();
      const at = buttons.indexOf(document.activeElement);
      const step = e.key === "ArrowDown" ? 1 : -1;
      buttons[(at + step + buttons.length) % buttons.length].focus();
    });
  }

  // Called once by the page's start.
  function setupTools() {
    byId("miniMore").setAttribute("aria-haspopup", "menu");
    byId("miniMore").setAttribute("aria-expanded", "false");
    byId("miniMore").addEventListener("click", toggleTools);
    arrowKeys(byId("toolbox"));
    const input = byId("documentInput");
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      input.value = "";
      attachDocument(file);
    });
  }

  Object.assign(window, { arrowKeys, riskAnswer, chatsToContinue, drawTools, closeTools, attachDocument, setupTools });
  Object.defineProperty(window, "menuOn", { get: () => menuOn, configurable: true });
  // Test hook: the page tests read the rules that no other file needs.
  window.irtaPeek?.({ riskSignals, textFileRefusal, textRefusal, withTextFile, TEXT_FILE });
})();
