// Provides: chatModels, chatRoute, chatDefaultModel. Uses: models, IrtaEngine.
// The chat client's catalogue: the quick panel's models.js with the chat's own names, deep-list
// words and default model. Pure functions over the quick panel's catalogue and engine.
(() => {
  "use strict";

  const NAMES = { 0: "Qwen 3", 5: "Qwen 3.7 Plus", 6: "Qwen 3.8 Max" };
  // A comparison or step-by-step reasoning wants the deep list even in "Ирта Авто".
  const DEEP = /сравни|пошагов|поэтап|разбери|проанализируй|обоснуй|проверь\s+расч[её]т/iu;
  const DEFAULTS = [0, 3, 1, 2, 18, 19, 20];

  const chatModels = Object.freeze(models.map((m, i) => (NAMES[i] ? Object.freeze({ ...m, name: NAMES[i] }) : m)));

  // Candidates best first, as the quick panel's router, with the deep list for reasoning texts.
  function chatRoute(text, mode, slots) {
    const deep = mode !== "fast" && mode !== "deep" && DEEP.test(String(text ?? ""));
    return IrtaEngine.route(text, deep ? "deep" : mode, slots);
  }

  // The first of the chat's defaults that the service offers, 0 if none.
  function chatDefaultModel(slots) {
    return DEFAULTS.find((i) => IrtaEngine.offered(slots, i)) ?? 0;
  }

  Object.assign(window, { chatModels, chatRoute, chatDefaultModel });
})();
