// Provides: intent57, lookupAnswer57. Uses: —.
// Intent routing shared by the quick panel and the chat client, and the web lookup's answer text.
// Classic script: what it publishes is what both pages call; node loads the same file for tests.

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

  // On globalThis, which is window in a page: node's tests load this file as well.
  Object.assign(globalThis, { intent57, lookupAnswer57 });
  if (typeof module === "object" && module && module.exports) module.exports = { intent57, lookupAnswer57 };
})();
