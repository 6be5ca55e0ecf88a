// Provides: intent57, lookupAnswer57, jobs57, routeChat57, proposalButton57. Uses: account, addRow18, callApi, changeDb, db, fileRequest59, hostBridge18, irtaPeek, keys, navigate, renderHistory, requestFile59, toast.
// Intent routing shared by the quick panel and the chat client, the web lookup's answer text and
// the background jobs both pages start and read (`jobs57`); in the chat client also its computer tasks, lookups, answer proposals and hourly nudges, which
// reach the chat's own modules as window hooks (the quick panel has none of them).

(() => {
  "use strict";

  // Polite openings dropped before routing, in this order, each at most once.
  const INTENT_OPENINGS57 = [
    /^(?:привет[,\s]\s*)?ирта[,\s]+/iu,
    /^(?:пожалуйста|можешь)(?:[,\s]+мне)?[,\s]+/iu,
  ];

  const LOOKUP_SITES57 = ["youtube|ютуб", "rutube|рутуб"];
  const SITE_WORDS57 = "youtube|ютубе|ютуб|rutube|рутубе|рутуб";

  // First match wins. `cut` is removed from the text; the rest is what the route acts on.
  const INTENT_RULES57 = [
    { kind: "computer", cut: /^(?:на компьютере|на пк|поручи компьютеру|на экране)[\s:,]\s*/iu },
    { kind: "computer", test: /^(?:открой|запусти|нажми|прокрути|введи|найди файл|добавь в файл|замени в файле)\s/iu },
    { kind: "assistant", test: /^(?:мои поручения|управление компьютером|инициатива ирты|помощник)$/iu, chatOnly: true },
    { kind: "lookup", cut: /^(?:найди|поищи|ищи|покажи результаты|поиск|загугли)[\s:,]\s*/iu },
    { kind: "lookup", test: /^(?:какие новости|последние новости|что нового в интернете)/iu },
  ];

  const QUERY_OPENINGS57 = [
    /^мне(?:[\s,:]+|$)/iu,
    new RegExp(`^(?:в интернете|(?:на|в)\\s+(?:${SITE_WORDS57}))(?=[\\s,:]|$)[\\s,:]*`, "iu"),
  ];

  // Routes one text: { kind: "computer" | "assistant" | "chat", text } or { kind: "lookup", query, site }.
  // `chat` is set by the chat client: only there is the assistant page a destination.
  function intent57(input, { chat = false } = {}) {
    let text = String(input ?? "").trim();
    for (const opening of INTENT_OPENINGS57) text = text.replace(opening, "");
    text = text.trim();
    for (const rule of INTENT_RULES57) {
      if (rule.chatOnly && !chat) continue;
      if (rule.cut) {
        const m = rule.cut.exec(text);
        if (!m) continue;
        const rest = text.slice(m[0].length).trim();
        if (rule.kind === "lookup") return lookupIntent57(text, rest);
        return { kind: rule.kind, text: rest };
      }
      if (rule.test.test(text)) return rule.kind === "lookup" ? lookupIntent57(text, text) : { kind: rule.kind, text };
    }
    return { kind: "chat", text };
  }

  function lookupIntent57(whole, rest) {
    const site = LOOKUP_SITES57.map((words) => new RegExp(words, "iu")).findIndex((re) => re.test(whole));
    let query = rest;
    // "найди мне на ютубе …": both openings go, in this order
    for (const opening of QUERY_OPENINGS57) query = query.replace(opening, "");
    query = query.trim();
    if (!query) return { kind: "chat", text: whole };
    return { kind: "lookup", query, site: ["youtube", "rutube"][site] || "" };
  }

  const LOOKUP_TEXT57 = {
    signIn: "Для поиска войди в облачный чат.",
    none: "Совпадений нет. Попробуй уточнить запрос.",
  };

  // The answer of a `memory` `lookup` reply; throws the sign-in text when the reply has no rows.
  function lookupAnswer57(reply) {
    const rows = reply && Array.isArray(reply.rows) ? reply.rows : null;
    if (!rows) throw new Error(LOOKUP_TEXT57.signIn);
    // one line per field, whatever the service put in it
    const field = (row, name) => (row && typeof row[name] === "string" ? row[name].replace(/\s+/g, " ").trim() : "");
    const source = typeof reply.source === "string" ? reply.source.replace(/\s+/g, " ").trim() : "";
    const body = rows.length
      ? rows.map((row) => [field(row, "title"), field(row, "snippet"), field(row, "url")].join("\n")).join("\n\n")
      : LOOKUP_TEXT57.none;
    return { source, text: `${source} · ${rows.length}\n\n${body}` };
  }


  // ---- background jobs: what both pages send, show and announce ----

  const JOB_WORDS57 = Object.freeze({ running: "В работе", done: "Готово", interrupted: "Прервано", failed: "Ошибка", ready: "С другого устройства" });
  const FINISHED57 = ["done", "interrupted", "failed"];
  const record57 = (v) => !!v && typeof v === "object" && !Array.isArray(v);

  // The word for a job's state, or null for a state this version does not know.
  const jobWord57 = (state) => (typeof state === "string" && Object.hasOwn(JOB_WORDS57, state) ? JOB_WORDS57[state] : null);

  // A listed item that is a job: a record with a text id, of kind `task` (or none), in a known state.
  // Devices, transfers and broken entries are no jobs.
  const isJob57 = (it) => record57(it) && typeof it.id === "string" && (it.kind === undefined || it.kind === "task") && jobWord57(it.state) !== null;

  // The `activity` `start` body; `local` "summary" is the summary without a model.
  function jobStart57({ id, text, model = 0, gatewayId = "", mode = "auto", summary = false, device, proof }) {
    const body = { action: "start", id, text, model, gatewayId, mode, local: summary ? "summary" : "" };
    if (device !== undefined) Object.assign(body, { device, proof });
    return body;
  }

  // One id per draft until a start is answered: a retry after a lost answer carries the same id,
  // and the service starts (and charges) a job once per id.
  function jobDraft57() {
    let text = null, id = null;
    return {
      id(draft) {
        if (draft !== text || !id) [text, id] = [draft, crypto.randomUUID()];
        return id;
      },
      started() { text = id = null; },
    };
  }

  // Which finished jobs to announce, and what to remember. `seen` is { done, running } from the
  // last pulse, or null on the very first one: then everything finished is old news. Remembered
  // ids are only those still listed, so the memory stays the size of the service's list.
  function jobNews57(items, seen) {
    const jobs = (Array.isArray(items) ? items : []).filter(isJob57);
    const done = jobs.filter((j) => FINISHED57.includes(j.state)).map((j) => j.id);
    const running = jobs.filter((j) => j.state === "running").map((j) => j.id);
    const before = record57(seen) && Array.isArray(seen.done) ? seen.done : null;
    // a job running at the last pulse is in no done list yet: it is new once it finishes
    const fresh = before === null ? [] : done.filter((id) => !before.includes(id));
    return { fresh, next: { done, running }, running: running.length };
  }

  // The quick panel started a job: the chat window counts it as running until a list says otherwise.
  function jobPing57(code) {
    try {
      localStorage.setItem(keys.jobPing(code), String(Date.now()));
    } catch {}
  }

  const jobs57 = Object.freeze({ word: jobWord57, isJob: isJob57, start: jobStart57, draft: jobDraft57, news: jobNews57, ping: jobPing57 });


  // ---- the chat client's side ----

  const CHAT57 = {
    computerFailed: "Открой мини-чат Ирты и повтори просьбу.",
    lookupAuthor: "Ирта · поиск",
    soon: "Через несколько минут дело из твоего плана. Загляни в напоминания.",
    pause: "Мы уже час за работой. Сделаем перерыв?",
  };
  const PROPOSAL57 = /^ИРТА → (pc|lookup|memory) · (\S[\s\S]*)$/u;
  const PROPOSAL_LABELS57 = { pc: "Подготовить поручение", lookup: "Искать источники", memory: "Открыть память" };
  const HOUR57 = 3600000;

  const say57 = (text) => (window.toast ? window.toast(text) : console.warn(text));
  const chatId57 = (chat) => (Array.isArray(chat) && Array.isArray(chat[0]) ? chat[0][6] : null);

  // A computer task goes to the quick panel, which asks the user before anything runs there.
  // The composer keeps the text until the host took it.
  async function computer57(goal) {
    const bridge = window.hostBridge18?.();
    if (!bridge) {
      window.navigate?.("assistant");
      return { handled: true, clear: false, chat: null };
    }
    try {
      await bridge.invoke("local_goal", { goal });
      return { handled: true, clear: true, chat: null };
    } catch {
      say57(CHAT57.computerFailed);
      return { handled: true, clear: false, chat: null };
    }
  }

  async function lookup57(question, route, chatId, project) {
    let answer;
    try {
      answer = lookupAnswer57(await window.callApi("memory", { action: "lookup", text: route.query, site: route.site }));
    } catch (e) {
      say57(e && e.message ? e.message : String(e));
      return { handled: true, clear: false, chat: null };
    }
    const chat = window.addRow18(chatId, [question, answer.text, CHAT57.lookupAuthor, [], null, project || ""]);
    return { handled: true, clear: !!chat, chat };
  }

  // The chat's routes for a message before any model sees it: a file from the computer, a task
  // for the computer, the assistant page, a web lookup. { handled: false } leaves it to the model;
  // otherwise `clear` says whether the composer may be emptied and `chat` where a row went.
  async function routeChat57(text, { chat = null, project = "" } = {}) {
    const chatId = chatId57(chat);
    const name = window.fileRequest59?.(text);
    if (name) {
      try {
        const into = await window.requestFile59(text, name, chatId, project);
        return { handled: true, clear: !!into, chat: into };
      } catch (e) {
        say57(e && e.message ? e.message : String(e));
        return { handled: true, clear: false, chat: null };
      }
    }
    const route = intent57(text, { chat: true });
    if (route.kind === "computer" && route.text) return computer57(route.text);
    if (route.kind === "assistant") {
      window.navigate?.("assistant");
      return { handled: true, clear: true, chat: null };
    }
    if (route.kind === "lookup") return lookup57(text, route, chatId, project);
    return { handled: false, clear: false, chat: null };
  }

  // An answer that proposes a next step: { type, text, label }, or null.
  function proposal57(answer) {
    const m = PROPOSAL57.exec(String(answer ?? "").trim());
    if (!m) return null;
    const text = m[2].split("\n")[0].trim();
    return text ? { type: m[1], text, label: PROPOSAL_LABELS57[m[1]] } : null;
  }

  // The chat view's button for a proposal; it runs only when pressed.
  function proposalButton57(answer, { chat = null, project = "" } = {}) {
    const p = proposal57(answer);
    if (!p) return null;
    const button = document.createElement("button");
    button.type = "button";
    button.className = "proposal57";
    button.textContent = p.label;
    button.addEventListener("click", async () => {
      button.disabled = true;
      try {
        if (p.type === "pc") await computer57(p.text);
        else if (p.type === "lookup") await lookup57(p.text, { query: p.text, site: "" }, chatId57(chat), project);
        else window.navigate?.("memory");
        window.renderHistory?.();
      } finally {
        button.disabled = false;
      }
    });
    return button;
  }

  // The hourly nudge due now, or null. `active` counts the minutes the chat was in front.
  function nudge57({ now, tips, last, active, tasks }) {
    const hour = new Date(now).getHours();
    if (tips === false || hour < 9 || hour >= 22) return null;
    if (typeof last === "number" && now - last < HOUR57) return null;
    const soon = (Array.isArray(tasks) ? tasks : []).some((t) => t && !t.done && typeof t.at === "number" &&
      t.at > now && t.at - now <= 15 * 60000);
    if (soon) return CHAT57.soon;
    return active >= 60 ? CHAT57.pause : null;
  }

  let active57 = 0;
  function nudgeTick57() {
    if (document.hidden || !document.hasFocus() || !window.account) return;
    active57++;
    const d = window.db;
    const now = Date.now();
    const text = nudge57({ now, tips: d.tips57, last: d.nudge57, active: active57, tasks: window.account.profile?.tasks });
    if (!text) return;
    if (!window.changeDb((rec) => { rec.nudge57 = now; })) return;
    if (text === CHAT57.pause) active57 = 0;
    say57(text);
  }
  if (typeof window === "object" && typeof window.changeDb === "function") setInterval(nudgeTick57, 60000);

  // On globalThis, which is window in a page: node's tests load this file as well.
  const api = { intent57, lookupAnswer57, jobs57, routeChat57, proposalButton57 };
  Object.assign(globalThis, { intent57, lookupAnswer57, jobs57, routeChat57, proposalButton57 });
  // Test hook: the page tests read these inner names; the product defines no irtaPeek.
  globalThis.irtaPeek?.({ proposal57, nudge57 });
  if (typeof module === "object" && module && module.exports) module.exports = api;
})();
