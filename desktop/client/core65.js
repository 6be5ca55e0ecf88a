// Provides: openHub, releaseNotes65. Uses: keys, I, modal, entrance, toast, screenOf, navigate, openStudio, showLegal, account, db, callApi, workspaceKey18, nativePlatform, irtaOrigin.
// "Центр Ирты": the entries to the personal screens, the bug report, the version line, and the
// one-time release notes.
(() => {
  "use strict";
  const VERSION = "0.43";
  const RELEASE = 43;
  const el = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };

  // An entry opens its screen when the module that draws it is here; otherwise it stays greyed.
  const screen = (route, params) => (screenOf(route) ? () => navigate(route, params) : null);
  const hook = (name) => (typeof window[name] === "function" ? () => window[name]() : null);

  function groups() {
    const a = account && typeof account === "object" ? account : {};
    return [
      ["Внешний вид", "brush", [["Студия Ирты", () => openStudio()]]],
      ["Персонализация", "heart", [
        ["Личные настройки", screen("profile")], ["Память", hook("openMemory")], ["Инициативность", hook("openInitiative")]]],
      ["Мои устройства", "device", [
        ...(a.device ? [["Связать устройства", hook("openLink")]] : []),
        ["Устройства и буфер обмена", hook("openDevices")], ["Продолжить на другом устройстве", hook("openShelf")],
        ["Защита аккаунта", hook("openGuard")]]],
      ["Работа с Иртой", "work", [
        ["Задачи и полученные тексты", screen("companion", { tab: "tasks" })], ["Файлы и документы", screen("files")], ["История поручений", showJobs], ["Расходы на модели", showCosts]]],
      ["Помощь", "help", [["Восстановить чаты", hook("restoreChats")], ["Сообщить об ошибке", reportBug], ["Документы", () => showLegal()]]],
    ];
  }

  function openHub() {
    const a = account && typeof account === "object" ? account : {};
    const id = a.identity && typeof a.identity === "object" ? a.identity : {};
    const name = [id.nickname, id.name].find((n) => typeof n === "string" && n.trim()) || "На устройстве";
    const m = modal({ title: "Центр Ирты", className: "hub15", content: (body, close) => {
      body.append(el("p", "hubName15", name.trim()));
      for (const [title, icon, entries] of groups()) {
        const g = el("section", "hubGroup15");
        const h = el("h3");
        h.append(I(icon, 16), el("span", "", title));
        g.append(h);
        for (const [label, run] of entries) {
          const b = el("button", "hubEntry15");
          b.type = "button";
          b.append(el("span", "", label), I("chevron", 16));
          if (run) b.addEventListener("click", () => { close(null); run(); });
          else {
            b.disabled = true;
            b.title = "Пока недоступно";
          }
          g.append(b);
        }
        body.append(g);
      }
      const foot = el("p", "hubFoot15");
      foot.append(el("span", "", "Ирта " + VERSION + " · " + (a.update ? "Доступно обновление" : "Проверка версии при подключении к аккаунту")));
      if (typeof window.irtaOrigin === "string" && /^https:\/\//.test(window.irtaOrigin)) {
        const link = el("a", "", "Скачать");
        link.href = window.irtaOrigin + "/download";
        link.target = "_blank";
        link.rel = "noreferrer";
        foot.append(" · ", link);
      }
      body.append(foot);
    } });
    entrance(m.body.querySelectorAll(".hubGroup15"));
    return m;
  }

  // The report carries a category, the version, the platform and the date: nothing from the chats.
  function reportBug() {
    const categories = ["Чат", "Синхронизация", "Интерфейс", "Другое"];
    let chosen = categories[0];
    const m = modal({ title: "Сообщить об ошибке", className: "report15", content: (body) => {
      body.append(el("p", "note15", "Отправим только раздел, версию, платформу и дату. Текст чатов не передаётся."));
      const group = el("div", "segmented15");
      for (const c of categories) {
        const b = el("button", "", c);
        b.type = "button";
        b.setAttribute("aria-checked", String(c === chosen));
        b.addEventListener("click", () => {
          chosen = c;
          for (const o of group.children) o.setAttribute("aria-checked", String(o === b));
        });
        group.append(b);
      }
      body.append(group);
    }, actions: [{ label: "Отмена", value: false }, { label: "Отправить", value: true, primary: true }] });
    m.result.then(async (go) => {
      if (go !== true) return;
      const report = { action: "bugReport", category: chosen, version: VERSION, platform: nativePlatform || "web", date: new Date().toISOString().slice(0, 10) };
      try {
        await callApi("memory", report);
        toast("Спасибо! Отчёт отправлен.");
      } catch (e) {
        toast(e && e.message ? e.message : "Не удалось отправить отчёт");
      }
    });
    return m;
  }

  const stages = { queued: "Ожидает", running: "В работе", done: "Завершено" };
  function showJobs() {
    return modal({ title: "История за 30 дней", content: async (body) => {
      body.append(el("p", "note15", "Хранятся только время и вид поручения."));
      const list = el("div", "jobs15");
      body.append(list);
      try {
        const reply = await callApi("memory", { action: "jobs" });
        const jobs = reply && Array.isArray(reply.jobs) ? reply.jobs : [];
        if (!jobs.length) list.append(el("p", "empty15", "Поручений пока не было"));
        for (const j of jobs.slice(0, 100)) {
          if (!j || typeof j !== "object") continue;
          const line = el("div", "job15");
          const when = typeof j.started === "number" ? new Date(j.started).toLocaleString("ru-RU") : "";
          line.append(el("span", "", j.file59 ? "Запрос файла" : "Задача ПК"), el("span", "hint15", when),
            el("span", "stage15", stages[j.state] || "Ожидает"));
          list.append(line);
        }
      } catch (e) {
        list.append(el("p", "empty15", e && e.message ? e.message : "Не удалось загрузить"));
      }
    } });
  }

  function showCosts() {
    const usage = db.usage65 && typeof db.usage65 === "object" && !Array.isArray(db.usage65) ? db.usage65 : {};
    return modal({ title: "За 30 дней", content: (body) => {
      const rows = Object.entries(usage).filter(([, u]) => u && typeof u === "object");
      if (!rows.length) return body.append(el("p", "empty15", "Пока нет запросов к моделям"));
      const table = el("table", "costs15");
      const head = el("tr");
      for (const t of ["Модель", "Запросы", "Вход", "Выход", "≈ ₽"]) head.append(el("th", "", t));
      table.append(head);
      for (const [model, u] of rows) {
        const tr = el("tr");
        for (const v of [model, u.requests, u.input, u.output, u.cost]) tr.append(el("td", "", String(Number.isFinite(v) ? v : v ?? "—")));
        table.append(tr);
      }
      body.append(table);
    } });
  }

  // Once per release: the notes when the stored number is older, or unset once the user was introduced.
  function releaseNotes65() {
    const key = keys.seenRelease(workspaceKey18());
    let seen = null;
    try { seen = localStorage.getItem(key); } catch { return; }
    const n = Number(seen);
    if (!(seen === null ? db.intro65 : Number.isFinite(n) && n < RELEASE)) return;
    try { localStorage.setItem(key, String(RELEASE)); } catch { return; }
    modal({ title: "Ирта обновилась", content: (body) => {
      for (const text of ["Новое окно чата: история, поиск по вопросам и ответам и черновик, который не теряется.",
        "Разговор из быстрой панели открывается здесь с того же места.", "«Центр Ирты» собирает настройки, устройства и помощь."]) {
        body.append(el("p", "", text));
      }
    }, actions: [{ label: "Понятно", value: true, primary: true }] });
  }

  Object.assign(window, { openHub, releaseNotes65 });
})();
