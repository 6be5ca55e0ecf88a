// Provides: models, IrtaEngine, parseSkill, skillPrompt. Uses: —.
// The model catalogue, the answer modes and the question engine: which model answers, and what
// the page answers on the device without asking anyone.
(() => {
  "use strict";

  // Catalogue rows: the service's `slots` reply is indexed like this list, so its order is fixed.
  const models = [
    ["Qwen3-14B", "Qwen", "qwen", "qwen3-14b", "Диалоги, тексты и переводы"],
    ["YandexGPT", "Яндекс", "yandexgpt", "yandexgpt", "Русскоязычные задачи"],
    ["GigaChat", "Сбер", "gigachat", "gigachat", "Общение и редактирование"],
    ["DeepSeek V4.1 Flash", "DeepSeek", "deepseek", "deepseek-v4.1-flash", "Быстрые ответы и извлечение данных"],
    ["DeepSeek V4 Pro", "DeepSeek", "deepseek", "deepseek-v4-pro", "Код и многошаговый анализ"],
    ["Qwen3.7 Plus", "Qwen", "qwen", "qwen3.7-plus", "Документы и работа с инструментами"],
    ["Qwen3.8 Max", "Qwen", "qwen", "qwen3.8-max", "Сложное планирование и анализ"],
    ["GPT-6 Luna", "OpenAI", "openai", "gpt-6-luna", "Короткие повседневные запросы"],
    ["GPT-6.1 Terra", "OpenAI", "openai", "gpt-6.1-terra", "Тексты и анализ документов"],
    ["GPT-6.2 Sol", "OpenAI", "openai", "gpt-6.2-sol", "Разработка и сложные задачи"],
    ["GPT-6.3 Astra", "OpenAI", "openai", "gpt-6.3-astra", "Глубокое рассуждение"],
    ["Claude Haiku 5.5", "Anthropic", "claude", "claude-haiku-5.5", "Классификация и короткие ответы"],
    ["Claude Sonnet 5.5", "Anthropic", "claude", "claude-sonnet-5.5", "Работа с текстами и кодом"],
    ["Claude Opus 5.5", "Anthropic", "claude", "claude-opus-5.5", "Длинные задачи и программирование"],
    ["Claude Fable 5.2", "Anthropic", "claude", "claude-fable-5.2", "Исследования и сложный анализ"],
    ["Claude Opus 5", "Anthropic", "claude", "claude-opus-5", "Предыдущая версия Opus"],
    ["Claude Fable 5.1", "Anthropic", "claude", "claude-fable-5.1", "Предыдущая версия Fable"],
    ["Claude Fable 5", "Anthropic", "claude", "claude-fable-5", "Первая версия Fable"],
    ["Mistral 5 Nano", "Mistral", "mistral", "mistral-5-nano", "Короткие ответы и правка текста"],
    ["GLM 5.3 Flash", "Z.ai", "zai", "glm-5.3-flash", "Быстрые сводки и работа с данными"],
    ["Llama 4 Scout", "Meta", "meta", "llama-4-scout", "Объяснения и идеи для проектов"],
    ["MiniMax M3.1 Flash", "MiniMax", "minimax", "minimax-m3.1-flash", "Черновики и творческие задачи"],
    ["Mistral 5 Flash", "Mistral", "mistral", "mistral-5-flash", "Переводы и деловая переписка"],
    ["Sonar", "Perplexity", "perplexity", "sonar", "Поиск информации и обзор источников"],
    ["Gemini 4 Hydrogen", "Google", "gemini", "gemini-4-hydrogen", "Длинные тексты и сравнение идей"],
    ["Grok 4.7", "xAI", "grok", "grok-4.7", "Разбор аргументов и дискуссии"],
    ["Kimi K3.1 Pro", "Moonshot", "kimi", "kimi-k3.1-pro", "Планирование и программирование"],
    ["Gemini 4 Neon", "Google", "gemini", "gemini-4-neon", "Редактура и сложные инструкции"],
    ["Kimi K3", "Moonshot", "kimi", "kimi-k3", "Структура документов и рассуждения"],
    ["Gemini 4 Carbon", "Google", "gemini", "gemini-4-carbon", "Исследования и глубокий анализ"],
  ].map(([name, maker, logo, key, about]) => Object.freeze({ name, maker, logo, key, about }));

  const IrtaEngine = (() => {
    const modes = Object.freeze({
      auto: Object.freeze({ name: "Ирта Авто", about: "Модель и инструменты по задаче" }),
      fast: Object.freeze({ name: "Ирта Быстро", about: "Короткие ответы, приоритет лёгких моделей" }),
      deep: Object.freeze({ name: "Ирта Глубоко", about: "Подробный разбор с проверкой выводов" }),
    });

    const CODE = /код|ошибк.{0,8}(?:js|python)|sql|javascript|rust|python|typescript|алгоритм/i;
    const WRITING = /перепиши|сочин|отредакт|напиши|текст|исправь|переведи/i;
    const LONG = 1500;

    // The service's slots as the page trusts them: one text per catalogue row, empty when not offered.
    // Anything that is not a list means "not known", and then every row counts as offered.
    function slotList(slots) {
      if (!Array.isArray(slots)) return null;
      return models.map((_, i) => (typeof slots[i] === "string" ? slots[i].trim() : ""));
    }

    function offered(slots, index) {
      const list = slotList(slots);
      return !list || list[index] !== "";
    }

    // A row's label: the last part of its slot identifier, or the catalogue name.
    function label(index, slots) {
      const list = slotList(slots);
      const slot = list ? list[index] : "";
      const tail = slot ? slot.split("/").filter(Boolean).pop() : "";
      return tail || models[index]?.name || "";
    }

    function preference(text, mode) {
      if (mode === "fast") return [3, 0, 18, 19, 20];
      if (mode === "deep") return [10, 13, 9, 4, 12, 5, 3, 0];
      const t = String(text || "");
      if (CODE.test(t)) return [12, 4, 3, 0];
      if (WRITING.test(t)) return [8, 2, 1, 0];
      if (t.length > LONG) return [5, 4, 0];
      return [0, 3];
    }

    // Candidates best first: the preferred row the service offers, then every offered row in order.
    // Empty when the service offers nothing.
    function route(text, mode, slots) {
      const all = models.map((_, i) => i).filter((i) => offered(slots, i));
      const first = preference(text, mode).find((i) => offered(slots, i));
      return first === undefined ? all : [first, ...all.filter((i) => i !== first)];
    }

    const NUMBER = String.raw`-?\d+(?:[.,]\d+)?`;
    const SUM = new RegExp(String.raw`^(?:посчитай\s+)?(${NUMBER})\s*([-+*×/÷])\s*(${NUMBER})\s*[=?]?$`, "iu");
    const SUMMARY = /^(?:кратко локально|выжимка|выдели главное)\s*:/iu;

    function arithmetic(text) {
      const m = SUM.exec(text);
      if (!m) return null;
      const a = Number(m[1].replace(",", "."));
      const b = Number(m[3].replace(",", "."));
      const r = { "+": a + b, "-": a - b, "*": a * b, "×": a * b, "/": a / b, "÷": a / b }[m[2]];
      if (!Number.isFinite(r)) return "Проверь числа и деление на ноль.";
      // 14 significant digits hide the binary noise of decimal fractions (0.1 + 0.2).
      return String(Number(r.toPrecision(14)));
    }

    function sentences(text) {
      return text.split(/(?<=[.!?])[ \t\u00a0]+|\r?\n|\r/u).map((s) => s.trim()).filter(Boolean);
    }

    const words = (sentence) => new Set(sentence.toLowerCase().match(/[\p{L}\p{N}]{4,}/gu) || []);

    // Sentences that share words with many others carry the text; long ones are not favoured for length alone.
    function summary(text, keep = 4) {
      const list = sentences(text);
      if (!list.length) return null;
      const sets = list.map(words);
      const frequency = new Map();
      for (const set of sets) for (const w of set) frequency.set(w, (frequency.get(w) || 0) + 1);
      const scored = list.map((s, i) => {
        let sum = 0;
        for (const w of sets[i]) sum += frequency.get(w);
        return { i, score: sum / Math.sqrt(s.length) };
      });
      const best = scored.slice().sort((x, y) => y.score - x.score || x.i - y.i).slice(0, keep).map((x) => x.i);
      return best.sort((x, y) => x - y).map((i) => "• " + list[i]).join("\n");
    }

    // An answer made on the device, or null when the question needs a model.
    function offline(text) {
      const t = String(text || "").trim();
      const sum = arithmetic(t);
      if (sum !== null) return sum;
      const m = SUMMARY.exec(t);
      if (m) return summary(t.slice(m[0].length));
      return null;
    }

    return { modes, route, offline, summary, label, offered, slotList };
  })();

  // ---- Skill definitions typed into the quick panel ----------------------------------------------
  // "Создай навык «Название»: что делать" becomes { title, text, ai }; anything else gives null.

  const SKILL_ASK = /^\s*(?:ирта[,\s]+)?(?:создай|сделай|добавь)\s+(?:мне\s+)?(?:навык|скилл)(?=[\s:—-]|$)\s*(?:[:—-]\s*)?/iu;
  const SKILL_SPLIT = /:| — |, чтобы |, который |\n/u;
  const SKILL_QUOTES = [["«", "»"], ['"', '"'], ["“", "”"], ["„", "“"]];
  const SKILL_TITLE_MAX = 45;
  const SKILL_TEXT_MAX = 1750;
  const SKILL_SLOT = "{текст}";

  function parseSkill(input) {
    const text = String(input ?? "");
    const ask = SKILL_ASK.exec(text);
    if (!ask) return null;
    const definition = text.slice(ask[0].length).trim();
    const split = SKILL_SPLIT.exec(definition);
    let title = (split ? definition.slice(0, split.index) : definition).trim();
    const rest = split ? definition.slice(split.index + split[0].length) : definition;
    const pair = SKILL_QUOTES.find(([open, close]) => title.length > 1 && title.startsWith(open) && title.endsWith(close));
    if (pair) title = title.slice(pair[0].length, -pair[1].length).trim();
    let task = rest.split(/\s*\n\s*/u).join(" ").trim().slice(0, SKILL_TEXT_MAX).trim();
    const template = /^шаблон\s/iu.test(task);
    if (template) task = task.replace(/^шаблон\s+/iu, "");
    if (task && !task.includes(SKILL_SLOT) && !/без ввода/iu.test(task)) task += `\n\n${SKILL_SLOT}`;
    return { title: title.slice(0, SKILL_TITLE_MAX).trim(), text: task, ai: !template };
  }

  // The prompt a chosen skill makes of the field's text.
  function skillPrompt(skillText, fieldText) {
    const text = String(skillText ?? "");
    const value = String(fieldText ?? "");
    if (text.includes(SKILL_SLOT)) return text.split(SKILL_SLOT).join(value);
    return value ? `${text}\n${value}` : text;
  }

  // On globalThis, which is window in a page: node's tests require this file as well.
  Object.assign(globalThis, { models, IrtaEngine, parseSkill, skillPrompt });
  if (typeof module === "object" && module && module.exports) module.exports = { models, IrtaEngine, parseSkill, skillPrompt };
})();
