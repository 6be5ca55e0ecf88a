// Provides: sendSteps, sendHistory, modelOrder, generate, irtaStream68. Uses: row, wordEdges, local65, intent57, fileRequest59, IrtaEngine, parseSkill, chatModels, callApi, cloudBody18, hostBridge18, irtaStreams68, irtaPeek, signed18, localModel39, localGenerate39.
// What a sent message is, as one ordered table of steps, and the model's answer: the history it
// carries, the order of the model list, and the streamed answer read line by line. The composer's
// side (handlers, painting) is main.js's. Node's tests load this file as well.
(() => {
  "use strict";

  const { start: S, end: E } = wordEdges;
  const fold = (t) => String(t ?? "").toLowerCase().replace(/ё/gu, "е").replace(/\s+/gu, " ").trim();
  const bare = (t) => fold(t).replace(/[?!.]+$/u, "").trim();
  const word = (list) => new RegExp(`${S}(?:${list})${E}`, "u");

  // ---- reminders: the title and the time a "напомни …" proposes

  const UNITS = { минут: 1, минуту: 1, минуты: 1, мин: 1, час: 60, часа: 60, часов: 60 };
  const AFTER = new RegExp(`${S}через\\s+(\\d{1,4})\\s+(минуты|минуту|минут|мин|часов|часа|час)${E}`, "u");
  const DAY = new RegExp(`${S}(сегодня|завтра|послезавтра)${E}`, "u");
  const AT = new RegExp(`${S}в\\s+(\\d{1,2})(?:[:.](\\d{2}))?${E}`, "u");
  const SUMMARY = /^(?:покажи\s+)?(?:сводку|сводка|мои дела|мои напоминания|что(?:\s+у меня)?\s+на сегодня|план на сегодня)$/u;

  function reminder(text, now) {
    const t = bare(text);
    if (SUMMARY.test(t)) return { summary: true, title: "", at: null };
    const head = /^напомни(?:\s+мне)?(?=\s|$)/u.exec(t);
    if (!head) return null;
    // Matched on the folded text, cut from the typed one too, so the title keeps its capitals.
    const typed = String(text ?? "").replace(/\s+/gu, " ").trim().replace(/[?!.]+$/u, "").trim();
    let rest = t.slice(head[0].length);
    let kept = typed.length === t.length ? typed.slice(head[0].length) : rest;
    const cut = (m) => {
      rest = rest.slice(0, m.index) + " " + rest.slice(m.index + m[0].length);
      kept = kept.slice(0, m.index) + " " + kept.slice(m.index + m[0].length);
    };
    let at = null;
    const after = AFTER.exec(rest);
    if (after) {
      at = now + Number(after[1]) * UNITS[after[2]] * 60000;
      cut(after);
    } else {
      const day = DAY.exec(rest);
      if (day) cut(day);
      const time = AT.exec(rest);
      const hour = time ? Number(time[1]) : 9, minute = time && time[2] ? Number(time[2]) : 0;
      const good = time && hour <= 23 && minute <= 59;
      if (good) cut(time);
      if (day || good) {
        const d = new Date(now);
        d.setDate(d.getDate() + (day ? ["сегодня", "завтра", "послезавтра"].indexOf(day[1]) : 0));
        d.setHours(good ? hour : 9, good ? minute : 0, 0, 0);
        if (!day && d.getTime() <= now) d.setDate(d.getDate() + 1);
        at = d.getTime();
      }
    }
    return { summary: false, title: kept.replace(/\s+/gu, " ").trim(), at };
  }

  // ---- the steps, in order

  const FORMATS = { word: "docx", docx: "docx", документ: "docx", pdf: "pdf", excel: "xlsx", xlsx: "xlsx", таблицу: "xlsx", pptx: "pptx", презентацию: "pptx" };
  const EXPORT = /^(?:создай|сохрани|сделай|экспортируй)(?:\s+(?:последний\s+)?ответ)?(?:\s+в)?\s+(word|docx|pdf|excel|xlsx|pptx|презентацию|таблицу|документ)(?:\s*[:—]\s*(\S[\s\S]*))?$/iu;
  const exact = (list) => (t) => (list.includes(bare(t)) ? bare(t) : null);
  const DESK = { "редактор текста": "editor", "исправь текст": "editor", "сделай текст живее": "editor",
    "идеи для блога": "editor", "контент-план": "plan", "автор блога": "editor" };
  const ROUTINES = ["анализ данных", "палитра цветов", "мониторинг метрик", "отслеживание трендов", "калькулятор", "бюджет"];

  // Each step: `name`; `plain` when it applies only without a tool and without files; `match`
  // over (text, state) answering what the handler needs, or null; `hook`, the later module's
  // window function that handles it (a step whose hook is absent is passed over). Steps without
  // a hook are main.js's own. state: { chat, project, signed, auto, tool, files, now }.
  const sendSteps = Object.freeze([
    { name: "file", plain: true, match: (t) => window.fileRequest59?.(t) || null },
    { name: "pinned", plain: true, hook: "chatCommand68",
      match: (t) => (/^(?:(?:покажи|открой)\s+)?закрепл[её]нные сообщения$/u.test(bare(t)) ? { kind: "pinned" } : null) },
    { name: "searchChat", plain: true, hook: "chatCommand68", match: (t, s) => (s.chat && bare(t) === "поиск в чате" ? { kind: "search" } : null) },
    { name: "shelf", plain: true, hook: "chatCommand68",
      match: (t) => (["передай черновик", "открой полку", "забрать с полки"].includes(bare(t)) ? { kind: "shelf", phrase: bare(t) } : null) },
    { name: "private", plain: true, hook: "chatCommand68",
      match: (t) => (word("приватный|временный").test(fold(t)) && word("диалог|чат").test(fold(t)) ? { kind: "private" } : null) },
    { name: "export", plain: true, hook: "exportAnswer68", match(t) {
      const m = EXPORT.exec(String(t).trim());
      return m ? { format: FORMATS[m[1].toLowerCase()], text: m[2] ? m[2].trim() : "" } : null;
    } },
    { name: "local", plain: true, match: (t, s) => window.local65(t, s.now) },
    { name: "skillDefinition", plain: true, hook: "openSkillEditor", match: (t) => window.parseSkill(t) },
    { name: "tasks", plain: true, match: exact(["фоновые задачи", "мои задачи"]) },
    { name: "summaryFact", plain: true, hook: "openMemoryForm", match(t, s) {
      if (!s.chat || s.project || bare(t) !== "запомни итог") return null;
      return { summary: true };
    } },
    { name: "background", plain: true, hook: "startJob", match(t) {
      const m = /^(в фоне|выполни в фоне|фоновая выжимка)\s*:\s*(\S[\s\S]*)$/iu.exec(String(t).trim());
      return m ? { text: m[2].trim(), summary: m[1].toLowerCase() === "фоновая выжимка" } : null;
    } },
    { name: "offline", plain: true, match: (t, s) => (s.auto ? window.IrtaEngine.offline(t) : null) },
    { name: "skills", plain: true, match: (t) => (/^(?:покажи\s+)?(?:все сценарии|сценарии|список навыков)$/u.test(bare(t)) ? true : null) },
    { name: "reminder", plain: true, hook: "openTasksPanel", match: (t, s) => reminder(t, s.now) },
    { name: "routine", plain: true, hook: "openRoutine", match: (t) => exact(ROUTINES)(t) },
    { name: "deskShortcut", plain: true, hook: "openDesk", match(t) {
      const m = /^(редактор текста|исправь текст|сделай текст живее|идеи для блога|контент-план|автор блога)(?:\s*[:—]\s*(\S[\s\S]*)|\s*)$/iu.exec(String(t).trim());
      return m ? { kind: DESK[m[1].toLowerCase()], text: m[2] ? m[2].trim() : "" } : null;
    } },
    { name: "remember", plain: true, match(t, s) {
      if (s.project) return null;
      const m = /^(?:ирта[\s,]+)?запомни(?:\s+что)?[\s,:]+(\S[\s\S]*)$/iu.exec(String(t).trim());
      return m && bare(m[1]) !== "итог" ? { text: m[1].trim() } : null;
    } },
    { name: "memoryForm", plain: true, hook: "openMemoryForm", match(t, s) {
      const f = bare(t);
      if (s.project) return null;
      return (/что ты/u.test(f) && /обо мне помнишь|помнишь обо мне/u.test(f)) || ["моя память", "память ирты", "забудь все"].includes(f) ? { form: true } : null;
    } },
    { name: "intent", plain: true, match: (t) => (window.intent57(t, { chat: true }).kind !== "chat" ? true : null) },
    { name: "autoSkill", plain: true, hook: "openRoutine", match(t, s) {
      if (!s.auto || s.project) return null;
      const f = bare(t);
      if ((/^исправь/u.test(f) && word("ошибки|опечатки").test(f)) || /^отредактируй текст/u.test(f)) return "editor";
      if (/^придумай идеи для блога/u.test(f)) return "editor";
      if (/^составь контент/u.test(f) && word("план").test(f)) return "plan";
      const m = /^(?:(?:открой|покажи)\s+)?(трекер привычек|мои привычки|калькулятор|расчеты|урок английского|утренний дайджест)$/u.exec(f);
      return m ? { "трекер привычек": "habits", "мои привычки": "habits", калькулятор: "calculator", расчеты: "calculator",
        "урок английского": "english", "утренний дайджест": "digest" }[m[1]] : null;
    } },
  ]);

  // ---- the model's side

  // The rows a question carries: the open chat's last six plain rows, [question, answer] cut to 1100.
  const HISTORY = 6, CUT = 1100;
  function sendHistory(chat) {
    if (!Array.isArray(chat)) return [];
    const plain = chat.filter((r) => Array.isArray(r) && typeof r[row.question] === "string" && typeof r[row.answer] === "string"
      && !r[row.flag] && !(Array.isArray(r[row.files]) && r[row.files].length) && !String(r[row.author] ?? "").includes("⚡"));
    return plain.slice(-HISTORY).map((r) => [r[row.question].slice(0, CUT), r[row.answer].slice(0, CUT)]);
  }

  // The model list: the current one first, then this order, then any other, each once and only
  // what the service offers.
  const ORDER = [0, 3, 1, 2, 18, 19, 20, 24, 7, 21, 25, 11, 26, 23, 4, 5, 22, 8, 12, 27, 6, 9, 28, 13, 29, 10, 14, 15, 16, 17];
  function modelOrder(current, slots) {
    const all = window.chatModels.map((_, i) => i);
    const seen = new Set();
    return [current, ...ORDER, ...all].filter((i) => {
      if (!Number.isInteger(i) || !window.chatModels[i] || seen.has(i) || !window.IrtaEngine.offered(slots, i)) return false;
      seen.add(i);
      return true;
    });
  }

  // The streamed answer's reader: bytes in pieces split anywhere (inside a character too), one
  // parsed JSON line out at a time. A line over the limit, or a stream over its total, is a cut.
  const LINE_MAX = 1 << 20, TOTAL_MAX = 6000000;
  function lineReader(onLine) {
    const decoder = new TextDecoder("utf-8", { fatal: true });
    let carry = "", total = 0, failed = null;
    // Pieces without a line end wait in a list: searching or growing one long string on every
    // small piece would make a long line cost the square of its length.
    let held = [], heldLength = 0;
    const fail = (why) => { failed ??= why; return false; };
    const take = (text) => {
      if (!text.includes("\n")) {
        held.push(text);
        heldLength += text.length;
        if (carry.length + heldLength > LINE_MAX) return fail("long");
        return !failed;
      }
      if (held.length) {
        carry += held.join("");
        held = [];
        heldLength = 0;
      }
      carry += text;
      let at;
      while (!failed && (at = carry.indexOf("\n")) >= 0) {
        const line = carry.slice(0, at).trim();
        carry = carry.slice(at + 1);
        if (!line) continue;
        let value;
        try { value = JSON.parse(line); } catch { return fail("line"); }
        if (onLine(value) === false) return fail("stopped");
      }
      if (carry.length > LINE_MAX) return fail("long");
      return !failed;
    };
    return {
      get began() { return total > 0; },
      push(bytes) {
        if (failed) return false;
        total += bytes.length;
        if (total > TOTAL_MAX) return fail("total");
        let text;
        try { text = decoder.decode(bytes, { stream: true }); } catch { return fail("utf8"); }
        return take(text);
      },
      // Lines already decoded (the host sends them as text).
      lines(list) {
        if (failed) return false;
        for (const l of list) {
          total += String(l).length;
          if (total > TOTAL_MAX) return fail("total");
          if (!take(String(l) + "\n")) return false;
        }
        return true;
      },
      end() {
        if (failed) return false;
        try { carry += held.join("") + decoder.decode(); } catch { return fail("utf8"); }
        held = [];
        heldLength = 0;
        return take(carry ? "\n" : "");
      },
      get failed() { return failed; },
    };
  }

  const CUT_TEXT = "Поток прерван. Проверь историю.";
  const textOf = (v) => (typeof v === "string" ? v : "");

  // Reads a whole stream into { answer, reply } or { cut }: {part} pieces go to `onPart` as they
  // come, {result} ends it; a plain JSON reply (no lines) is taken whole.
  function streamState(onPart) {
    let parts = "", result = null, odd = false;
    const reader = lineReader((v) => {
      if (result) { odd = true; return false; }
      if (v && typeof v === "object" && !Array.isArray(v)) {
        if (typeof v.part === "string") { parts += v.part; onPart(v.part, parts); return true; }
        if (v.result && typeof v.result === "object" && typeof v.result.answer === "string") { result = v.result; return true; }
        if (typeof v.answer === "string") { result = v; return true; }
        if (typeof v.error === "string" && v.error) { result = { error: v.error }; return true; }
      }
      odd = true;
      return false;
    });
    const finish = () => {
      const ok = reader.end();
      if (!ok || odd || !result) return { cut: CUT_TEXT, parts };
      if (result.error) return { error: result.error, parts };
      return { answer: result.answer, reply: result, parts };
    };
    return { reader, finish };
  }

  // Streams through the host: the host hands each read's complete lines to irtaStream68.
  const streams = new Map();
  const hostStop = (id) => window.hostBridge18?.()?.invoke("cloud_api", { action: "chat", body: "", stop: id }).catch(() => {});
  const ended = new Set();
  function irtaStream68(id, lines) {
    const s = streams.get(String(id));
    if (!s) {
      // a run this document never started (an earlier one of the page left it): ended, not read
      if (typeof id === "string" && !ended.has(id)) { ended.add(id); hostStop(id); }
      return;
    }
    if (!Array.isArray(lines)) return;
    if (!s.reader.lines(lines.filter((l) => typeof l === "string"))) s.stop?.();
  }
  // Leaving the page ends its runs: nobody would read them.
  globalThis.addEventListener?.("pagehide", () => { for (const id of streams.keys()) hostStop(id); });

  // Asks a model. `body` holds the question's fields; `onPart(piece, all)` gets the pieces as
  // they come; `signal` stops it. Answers { answer, reply } or { error } or { cut, parts } or
  // { stopped, parts }.
  async function generate(body, { onPart = () => {}, signal } = {}) {
    if (!window.signed18 && window.localModel39?.()) return window.localGenerate39(body, { onPart, signal });
    const host = window.hostBridge18?.();
    const { reader, finish } = streamState(onPart);
    const stopped = () => ({ stopped: true, parts: finish().parts });
    if (signal?.aborted) return { stopped: true, parts: "" };
    // A host without streamed commands answers one plain `chat`; stop drops it.
    if (host && window.irtaStreams68 !== true) {
      let off = null;
      const over = new Promise((resolve) => { off = () => resolve("stopped"); signal?.addEventListener("abort", off, { once: true }); });
      try {
        const reply = await Promise.race([window.callApi("chat", body), over]);
        if (reply === "stopped" || signal?.aborted) return { stopped: true, parts: "" };
        return reply && typeof reply.answer === "string" && reply.answer ? { answer: reply.answer, reply } : { error: "Ответ не пришёл. Попробуй ещё раз." };
      } catch (e) {
        return signal?.aborted ? { stopped: true, parts: "" } : { error: e?.message || "Ошибка сервера" };
      } finally {
        signal?.removeEventListener("abort", off);
      }
    }
    const data = JSON.stringify(window.cloudBody18("chat", { ...body, stream: true }));
    if (host) {
      const id = crypto.randomUUID();
      let end = null;
      const over = new Promise((resolve) => { end = resolve; });
      const halt = () => { ended.add(id); hostStop(id); };
      // a broken line ends the run at once: a cut, never a row
      streams.set(id, { reader, stop: () => { halt(); end("cut"); } });
      const abort = () => { halt(); end("stopped"); };
      signal?.addEventListener("abort", abort, { once: true });
      try {
        const text = await Promise.race([host.invoke("cloud_api", { action: "chat", body: data, stream: id }), over]);
        if (text === "stopped" || signal?.aborted) return stopped();
        if (text === "cut") return { cut: CUT_TEXT, parts: finish().parts };
        // what came after the last newline, or a plain reply whole, is the command's answer
        if (typeof text === "string" && text.trim() && !reader.failed) reader.lines(text.split("\n"));
      } catch (e) {
        if (signal?.aborted) return stopped();
        return reader.began ? { cut: CUT_TEXT, parts: finish().parts } : { error: String(e?.message || e) };
      } finally {
        streams.delete(id);
        ended.add(id);
        signal?.removeEventListener("abort", abort);
      }
      return finish();
    }
    let res;
    try {
      res = await fetch("/api/chat", { method: "POST", headers: { "Content-Type": "application/json" }, body: data, signal });
    } catch (e) {
      return signal?.aborted ? stopped() : { error: "Проверь подключение и вход в аккаунт" };
    }
    try {
      const pieces = res.body.getReader();
      for (;;) {
        const { value, done } = await pieces.read();
        if (done) break;
        if (!reader.push(value)) { pieces.cancel().catch(() => {}); break; }
      }
    } catch {
      if (signal?.aborted) return stopped();
      return { cut: CUT_TEXT, parts: finish().parts };
    }
    if (signal?.aborted) return stopped();
    return finish();
  }

  const api = { sendSteps, sendHistory, modelOrder, lineReader, generate, irtaStream68, reminder, streamState };
  globalThis.irtaPeek?.({ reminder, streamState });
  Object.assign(window, { sendSteps, sendHistory, modelOrder, generate, irtaStream68 });
  if (typeof module === "object" && module && module.exports) module.exports = api;
})();
