// ---- Skill definitions typed into the quick panel ----------------------------------------------
// "Создай навык «Название»: что делать" becomes { title, text, ai }; anything else gives null.

(() => {
  "use strict";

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

  const api = { parseSkill, skillPrompt };
  Object.assign(globalThis, api);
  if (typeof module === "object" && module && module.exports) Object.assign(module.exports, api);
})();
