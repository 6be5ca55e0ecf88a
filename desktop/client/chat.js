// Provides: prefs, setPref, toast, notifyReply, addScreen, screenOf, navigate, addSettingsSection. Uses: keys, confirmAction, entrance, clearChats68, dataTools68, irtaQuiet.
// Preferences, toasts, reply notices, the route table the screen modules register into, and the
// settings screen.
(() => {
  "use strict";
  const root = document.documentElement;
  const themes = ["system", "light", "dark"];
  const defaults = { theme: "system", alerts: true, instant: false, newline: false, voice: "" };

  // Stored preferences over the defaults; a broken or odd record reads as the defaults and is
  // left as it is until the user changes a setting.
  function stored() {
    try {
      const v = JSON.parse(localStorage.getItem(keys.settings));
      return v && typeof v === "object" && !Array.isArray(v) ? v : {};
    } catch {
      return {};
    }
  }
  function prefs() {
    const s = stored();
    return {
      theme: themes.includes(s.theme) ? s.theme : defaults.theme,
      alerts: typeof s.alerts === "boolean" ? s.alerts : defaults.alerts,
      instant: typeof s.instant === "boolean" ? s.instant : defaults.instant,
      newline: typeof s.newline === "boolean" ? s.newline : defaults.newline,
      voice: typeof s.voice === "string" ? s.voice : defaults.voice,
    };
  }
  function setPref(name, value) {
    try {
      localStorage.setItem(keys.settings, JSON.stringify({ ...stored(), [name]: value }));
    } catch {
      toast("Не удалось сохранить настройку. Проверь доступ к хранилищу браузера.");
      return false;
    }
    if (name === "theme") applyMode();
    return true;
  }

  // The root's data-mode; `system` leaves the colours to the desktop's scheme, live.
  const applyMode = () => { root.dataset.mode = prefs().theme; };
  applyMode();
  addEventListener("storage", (e) => { if (e.key === keys.settings || e.key === null) applyMode(); });

  let toasts = null;
  function toast(text) {
    if (!document.body) return;
    if (!toasts || !toasts.isConnected) {
      toasts = document.createElement("div");
      toasts.id = "toasts15";
      toasts.setAttribute("role", "status");
      toasts.setAttribute("aria-live", "polite");
      document.body.append(toasts);
    }
    const t = document.createElement("div");
    t.className = "toast15";
    t.textContent = String(text);
    toasts.append(t);
    while (toasts.children.length > 3) toasts.firstElementChild.remove();
    setTimeout(() => t.remove(), 3200);
  }

  // A finished answer: a system notice while the page is hidden and notices are permitted,
  // otherwise the toast; nothing at all with alerts off or in quiet mode.
  function notifyReply() {
    if (!prefs().alerts || window.irtaQuiet) return "none";
    const granted = typeof Notification === "function" && Notification.permission === "granted";
    if (document.hidden && granted) {
      try {
        new Notification("Ирта AI", { body: "Ответ готов" });
        return "system";
      } catch {}
    }
    toast("Ирта ответила");
    return "toast";
  }

  const screens = new Map();
  // A screen module's route: main.js draws `draw(root, params)` for it.
  function addScreen(route, draw) {
    if (typeof route === "string" && typeof draw === "function") screens.set(route, draw);
  }
  const screenOf = (route) => screens.get(route) || null;
  function navigate(route, params = {}) {
    const q = new URLSearchParams(params).toString();
    const hash = "#" + route + (q ? "?" + q : "");
    if (location.hash === hash) dispatchEvent(new HashChangeEvent("hashchange"));
    else location.hash = hash;
  }

  const extraSections = [];
  const addSettingsSection = (draw) => { if (typeof draw === "function") extraSections.push(draw); };

  const el = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  function section(title) {
    const s = el("section", "card15");
    s.append(el("h2", "", title));
    return s;
  }
  function choice(options, value, pick) {
    const group = el("div", "segmented15");
    group.setAttribute("role", "radiogroup");
    for (const [v, label] of options) {
      const b = el("button", "", label);
      b.type = "button";
      b.setAttribute("role", "radio");
      b.setAttribute("aria-checked", String(v === value));
      b.addEventListener("click", () => {
        if (!pick(v)) return;
        for (const o of group.children) o.setAttribute("aria-checked", String(o === b));
      });
      group.append(b);
    }
    return group;
  }
  function toggle(label, name, hint) {
    const row = el("label", "switchRow15");
    const text = el("span", "switchText15");
    text.append(el("span", "", label));
    if (hint) text.append(el("small", "", hint));
    const input = el("input");
    input.type = "checkbox";
    input.setAttribute("role", "switch");
    input.checked = prefs()[name];
    input.addEventListener("change", async () => {
      if (!setPref(name, input.checked)) {
        input.checked = !input.checked;
        return;
      }
      // The system asks once, when the user turns notices on.
      if (name === "alerts" && input.checked && typeof Notification === "function" && Notification.permission === "default") {
        try { await Notification.requestPermission(); } catch {}
      }
    });
    row.append(text, input);
    return row;
  }

  function drawSettings(main) {
    const page = el("div", "page15 settings15");
    page.append(el("h1", "", "Настройки"));
    const look = section("Оформление");
    look.append(choice([["system", "Системная"], ["light", "Светлая"], ["dark", "Тёмная"]], prefs().theme, (v) => setPref("theme", v)));
    const chatSection = section("Чат и уведомления");
    chatSection.append(
      toggle("Ответы и напоминания", "alerts", "Уведомление, когда ответ готов"),
      toggle("Новая строка по Enter", "newline", "Отправка — Ctrl+Enter"),
      toggle("Показывать ответ сразу", "instant", "Без постепенного появления текста"));
    const data = section("Данные");
    data.append(el("p", "note15", "Чаты и файлы хранятся в этом браузере, на этом компьютере."));
    const wipe = el("button", "danger15", "Удалить историю и вложения");
    wipe.type = "button";
    wipe.addEventListener("click", clearHistory);
    data.append(wipe);
    window.dataTools68?.(data);
    page.append(look, chatSection);
    for (const draw of extraSections) {
      try { draw(page, section); } catch {}
    }
    page.append(data);
    main.replaceChildren(page);
    entrance(page.children);
  }

  // The chats live in the workspace record, which later modules own: they take the request.
  async function clearHistory() {
    if (window.clearChats68) return window.clearChats68();
    if (!(await confirmAction("Удалить все чаты и вложения в этом браузере?", "Удалить", { danger: true }))) return;
    dispatchEvent(new Event("clearhistory15"));
  }
  addScreen("settings", drawSettings);

  Object.assign(window, { prefs, setPref, toast, notifyReply, addScreen, screenOf, navigate, addSettingsSection });
})();
