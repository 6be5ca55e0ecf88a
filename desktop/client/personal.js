// Provides: importQuick, openMiniThread, takeSkills, openMemory, openDevices, drawWork33, greet33, projectData, currentProject33, inProject33. Uses: keys, row, account, db, changeDb, saveProfile, reloadAccount, refreshWork, work33, callApi, composerState18, openThread18, renderHistory, toast, modal, confirmAction, navigate, addScreen, entrance, openHub, icsCalendar, decodeText, attachments18, saveDownload, chatDefaultModel, irtaPlatform, irtaPeek.
// What the quick panel hands over to the chat client: conversations, an open request and skills.
// The relay handler in this page writes the keys; these hooks take them over once, through the
// record's one writer.
(() => {
  "use strict";

  const TEXT = {
    moveFailed: "Не удалось перенести разговор. Проверь место в браузере.",
    reopen: "Открой быстрый чат и повтори перенос",
    draftHeld: "Сохрани текущий черновик. Быстрый диалог доступен в истории.",
    skillFailed: "Не удалось импортировать навык",
  };
  const EXPAND_LIMIT = 60000;
  const DRAFT_LIMIT = 11000;
  const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

  const say = (text) => (window.toast ? window.toast(text) : console.warn(text));
  const code = () => (account && account.code ? account.code : "");
  const idOf = (chat) => (Array.isArray(chat) && Array.isArray(chat[0]) ? chat[0][row.id] : undefined);
  const readJson = (key) => {
    try {
      return JSON.parse(localStorage.getItem(key));
    } catch {
      return undefined;
    }
  };

  // A handed-over conversation: rows of three texts and an empty attachment list, the first
  // row carrying the conversation id the key names.
  function handoffRows(rows, id) {
    return Array.isArray(rows) && rows.length > 0 && idOf([rows[0]]) === id &&
      rows.every((r) => Array.isArray(r) && typeof r[row.question] === "string" && typeof r[row.answer] === "string" &&
        typeof r[row.author] === "string" && Array.isArray(r[row.files]) && r[row.files].length === 0);
  }

  function importQuick() {
    if (!code()) return 0;
    const prefix = keys.handoffPrefix(code());
    let added = 0;
    for (const key of Object.keys(localStorage)) {
      if (!key.startsWith(prefix)) continue;
      const id = key.slice(prefix.length);
      const rows = readJson(key);
      if (!handoffRows(rows, id)) continue;  // kept: nothing here may drop what it cannot read
      const ok = changeDb((d) => {
        if (!d.chats.some((c) => idOf(c) === id)) d.chats.unshift(rows);
      });
      if (!ok) {
        say(TEXT.moveFailed);
        break;  // the key stays for the next try
      }
      localStorage.removeItem(key);
      added++;
    }
    if (added) window.renderHistory?.();
    return added;
  }

  // Opens the conversation the quick panel asked for, with its draft, unless the composer holds work.
  function openMiniThread() {
    if (!code()) return;
    const key = keys.expand(code());
    const request = readJson(key);
    localStorage.removeItem(key);
    if (!request || typeof request !== "object" || typeof request.time !== "number" ||
        Date.now() - request.time > EXPAND_LIMIT) return;
    importQuick();
    let chat = null;
    if (request.id) {
      chat = db.chats.find((c) => idOf(c) === request.id) || null;
      if (!chat) return say(TEXT.reopen);
    }
    const draft = typeof request.draft === "string" ? request.draft.slice(0, DRAFT_LIMIT) : "";
    const composing = window.composerState18?.();
    if (composing && (composing.busy || composing.pending || (composing.draft && composing.draft !== draft))) {
      return say(TEXT.draftHeld);
    }
    window.openThread18?.(chat, draft);
  }

  let refused = null;  // the last unreadable skill, already reported

  function takeSkills() {
    if (!code()) return;
    const key = keys.quickSkill(code());
    const raw = localStorage.getItem(key);
    if (raw === null) return;
    let skill;
    try {
      skill = JSON.parse(raw);
    } catch {}
    const good = skill && typeof skill === "object" && UUID.test(String(skill.id)) &&
      typeof skill.title === "string" && typeof skill.text === "string";
    if (!good) {
      // kept for whoever can read it; said once, not at every pulse
      if (raw !== refused) say(TEXT.skillFailed);
      refused = raw;
      return;
    }
    const ok = changeDb((d) => {
      const created = Array.isArray(d.created) ? d.created : [];
      d.created = created.some((s) => s && s.id === skill.id) ? created : [skill, ...created];
    });
    if (!ok) return say(TEXT.skillFailed);  // the key stays for the next pulse
    localStorage.removeItem(key);
  }

  // ==== memory, "Моя Ирта", reminders, background jobs and devices ====

  const DAY = 86400000;
  const STALE = 90 * DAY;
  const FACT_PAGE = 100;
  const LIMITS = { fact: 1600, wishes: 2000, goal: 120, goals: 20, task: 140, job: 11000, paste: 12000, device: 55 };
  const T33 = {
    memoryAbout: "В новых чатах выбранная модель получит твои пожелания и до 8 подходящих записей. Сами чаты хранятся в браузере.",
    memorySaved: "Настройки памяти сохранены",
    memoryFailed: "Не удалось загрузить память.",
    forgetAsk: "Удалить все сохранённые факты и пожелания и выключить память? Переписки и напоминания останутся.",
    forgot: "Память очищена",
    goalsFull: "Можно сохранить до 20 целей",
    taskBad: "Введи задачу и будущее время",
    jobsAbout: "Результаты хранятся 30 дней и доступны на всех твоих устройствах.",
    askAi: "Запустить в фоне за один ответ? Результат сохранится в задачах.",
    askSummary: "Передать текст на сервер и выбрать до четырёх важных предложений?",
    started: "Задача запущена",
    removeAsk: "Удалить результат со всех устройств?",
    replace: "Заменить текущий текст?",
    cloudOnly: "Для этой функции открой облачный чат",
  };

  // ---- rules (the node tests read them through irtaPeek)

  // First matching rule, case-insensitive.
  const CATEGORIES = [
    [/поддерж|тревож|расстра|похвал|настроени/i, "Эмоции"],
    [/обычно|каждый день|по утрам|привык/i, "Привычки"],
    [/^Итог ·/i, "События"],
    [/проект|разрабат|работаю|веду/i, "Проекты"],
    [/цель|планир|хочу/i, "Цели"],
    [/люблю|предпочита|нравится/i, "Предпочтения"],
  ];
  const factCategory = (text) => (CATEGORIES.find(([re]) => re.test(String(text ?? ""))) || [null, "Обо мне"])[1];
  const staleFact = (created, now) => typeof created === "number" && now - created > STALE;

  // "Доброй ночи" before 5, "Доброе утро" before 12, "Добрый день" before 18, then the evening.
  function greeting(hour, name, project) {
    if (project) return String(project);
    const word = hour < 5 ? "Доброй ночи" : hour < 12 ? "Доброе утро" : hour < 18 ? "Добрый день" : "Добрый вечер";
    const first = String(name ?? "").trim().split(/\s+/)[0];
    return word + (first ? ", " + first : "") + "!";
  }

  const startOfDay = (ms) => { const d = new Date(ms); d.setHours(0, 0, 0, 0); return d.getTime(); };
  const goodTask = (t) => !!t && typeof t === "object" && typeof t.title === "string" && typeof t.at === "number" && Number.isFinite(t.at);
  // Today's tasks (by the local calendar), the done ones among them, and open ones past their time.
  function daySummary(tasks, now) {
    const from = startOfDay(now), to = startOfDay(from + DAY + 3600000);
    const list = (Array.isArray(tasks) ? tasks : []).filter(goodTask);
    const today = list.filter((t) => t.at >= from && t.at < to);
    return { today: today.length, done: today.filter((t) => t.done).length, late: list.filter((t) => !t.done && t.at <= now).length };
  }

  // Communication rows: the stored `tone` is a list of choice numbers, 0 for "Авто".
  const TONE = [
    ["Обращение", "На ты", "На вы"], ["Юмор", "Без шуток", "Иногда шути"], ["Эмодзи", "Без эмодзи", "Добавляй эмодзи"],
    ["Инициатива", "Только ответ", "Предлагай следующий шаг"], ["Подробность", "Кратко", "Подробно"],
  ];
  const toneOf = (profile) => TONE.map((_, i) => {
    const v = Array.isArray(profile && profile.tone) ? profile.tone[i] : 0;
    return v === 1 || v === 2 ? v : 0;
  });
  const goalsOf = (profile) => (Array.isArray(profile && profile.goals) ? profile.goals : [])
    .filter((g) => g && typeof g === "object" && typeof g.title === "string");

  const JOB_WORDS = { running: "В работе", done: "Готово", interrupted: "Прервано", failed: "Ошибка", ready: "С другого устройства" };
  const jobWord = (state) => JOB_WORDS[state] || null;

  // ---- the pieces of a screen

  const el33 = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const button33 = (cls, label, run) => {
    const b = el33("button", cls, label);
    b.type = "button";
    if (run) b.addEventListener("click", run);
    return b;
  };
  const card33 = (title) => {
    const c = el33("section", "card15");
    if (title) c.append(el33("h2", "", title));
    return c;
  };
  const switch33 = (label, checked, change, hint) => {
    const r = el33("label", "switchRow15");
    const text = el33("span", "switchText15");
    text.append(el33("span", "", label));
    if (hint) text.append(el33("small", "", hint));
    const input = el33("input");
    input.type = "checkbox";
    input.setAttribute("role", "switch");
    input.checked = !!checked;
    input.addEventListener("change", () => change(input.checked, input));
    r.append(text, input);
    return { row: r, input };
  };
  const errorText = (e) => (e && e.message ? String(e.message) : "Ошибка сервера");
  const profileNow = () => (account && account.profile) || {};
  // One formatter each: a long list formats every line.
  let dates = null, times = null;
  const dateText = (ms) => (dates ??= new Intl.DateTimeFormat("ru-RU", { day: "numeric", month: "long", year: "numeric" })).format(ms);
  const timeText = (ms) => (times ??= new Intl.DateTimeFormat("ru-RU", { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" })).format(ms);

  // A profile change, saved in turn; the failure is shown where the screen shows its notices.
  async function changeProfile(change, notice) {
    const failed = await saveProfile(change);
    if (failed) (notice ? (notice.textContent = failed) : say(failed));
    return !failed;
  }

  // ---- memory

  function memorySummary(profile) {
    if (!profile.enabled) return "Использование памяти выключено";
    return profile.auto ? "Автоматическая" : "По твоей просьбе";
  }

  // "Изменить запись": the client's own dialog; answers the new text or null.
  async function editText(title, text, limit) {
    let field = null;
    const m = modal({ title, content: (body) => {
      field = el33("textarea", "field33");
      field.maxLength = limit;
      field.rows = 5;
      field.value = text;
      body.append(field);
      setTimeout(() => field.focus(), 0);
    }, actions: [{ label: "Отмена", value: false }, { label: "Сохранить", value: true, primary: true }] });
    return (await m.result) === true ? field.value.trim() : null;
  }

  function openMemory() {
    modal({ title: "Память Ирты", className: "memory33", content: (body) => drawMemory(body) });
  }

  function drawMemory(body) {
    const profile = profileNow();
    const notice = el33("p", "notice33");
    notice.setAttribute("role", "status");
    const use = switch33("Использовать память", profile.enabled, (on) => {
      auto.input.disabled = !on;
      if (!on) auto.input.checked = false;
    });
    const auto = switch33("Запоминать автоматически", profile.enabled && profile.auto, () => {});
    auto.input.disabled = !profile.enabled;
    const wishes = el33("textarea", "field33");
    wishes.maxLength = LIMITS.wishes;
    wishes.rows = 3;
    wishes.placeholder = "Пожелания: как ко мне обращаться, что учитывать";
    wishes.setAttribute("aria-label", "Пожелания");
    wishes.value = typeof profile.memory === "string" ? profile.memory : "";
    const save = button33("primary15", "Сохранить настройки", async () => {
      save.disabled = true;
      const ok = await changeProfile((p) => ({ ...p, enabled: use.input.checked, auto: use.input.checked && auto.input.checked, memory: wishes.value.slice(0, LIMITS.wishes) }), notice);
      save.disabled = false;
      if (ok) notice.textContent = T33.memorySaved;
    });
    const list = el33("div", "facts33");
    const add = el33("textarea", "field33");
    add.maxLength = LIMITS.fact;
    add.rows = 2;
    add.placeholder = "Новый факт о тебе";
    add.setAttribute("aria-label", "Новый факт");
    const adding = button33("quiet15", "Добавить факт", async () => {
      const text = add.value.trim();
      if (!text) return;
      adding.disabled = true;
      try {
        drawFacts(list, (await callApi("memory", { action: "add", text })).items, notice);
        add.value = "";
      } catch (e) {
        notice.textContent = errorText(e);
      }
      adding.disabled = false;
    });
    const forget = button33("danger15", "Забыть всё", async () => {
      if (!(await confirmAction(T33.forgetAsk, "Забыть", { danger: true }))) return;
      try {
        await callApi("memory", { action: "clear" });
        await reloadAccount();  // the clear turned memory off and emptied the wishes
        drawMemory(body);
        body.querySelector(".notice33").textContent = T33.forgot;
      } catch (e) {
        notice.textContent = errorText(e);
      }
    });
    const foot = el33("div", "row33");
    foot.append(add, adding);
    body.replaceChildren(el33("p", "note15", T33.memoryAbout), use.row, auto.row, wishes, save, notice,
      el33("h3", "", "Записи"), list, foot, el33("p", "note15", "До 50 ручных записей."), forget);
    list.append(el33("p", "note15", "Загружаю…"));
    callApi("memory", { action: "list" }).then((r) => drawFacts(list, r && r.items, notice),
      () => { list.replaceChildren(el33("p", "note15", T33.memoryFailed)); });
  }

  function drawFacts(list, items, notice) {
    const now = Date.now();
    const facts = (Array.isArray(items) ? items : []).filter((f) => f && typeof f === "object" && typeof f.text === "string");
    if (!facts.length) return list.replaceChildren(el33("p", "note15", "Пока ничего не записано."));
    list.replaceChildren();
    // a hundred at a time: a long memory stays quick to open
    const more = (from) => {
      const frag = document.createDocumentFragment();
      for (const f of facts.slice(from, from + FACT_PAGE)) frag.append(factItem(f));
      if (from + FACT_PAGE < facts.length) {
        const rest = button33("link33 more33", "Показать ещё · " + (facts.length - from - FACT_PAGE), () => {
          rest.remove();
          more(from + FACT_PAGE);
        });
        frag.append(rest);
      }
      list.append(frag);
    };
    more(0);

    function factItem(f) {
      const item = el33("div", "fact33");
      const line = (staleFact(f.created, now) ? "Проверь актуальность · " : "") + factCategory(f.text) + " · " +
        (f.kind === "auto" ? "Автоматически" : "Вручную") + (typeof f.created === "number" ? " · " + dateText(f.created) : "");
      const text = el33("div", "factText33", f.text.slice(0, LIMITS.fact));
      const tools = el33("div", "factTools33");
      tools.append(button33("link33", "Изменить", async () => {
        const next = await editText("Изменить запись", f.text, LIMITS.fact);
        if (next === null || !next || next === f.text) return;
        try { drawFacts(list, (await callApi("memory", { action: "edit", id: f.id, text: next })).items, notice); } catch (e) { notice.textContent = errorText(e); }
      }), button33("link33", "Удалить", async () => {
        try { drawFacts(list, (await callApi("memory", { action: "remove", id: f.id })).items, notice); } catch (e) { notice.textContent = errorText(e); }
      }));
      item.append(text, el33("small", "factLine33", line), tools);
      return item;
    }
  }

  // ---- "Моя Ирта"

  const TABS = [["", "Моя Ирта"], ["tasks", "Задачи"], ["plan", "Сводка и напоминания"]];

  function drawCompanion(root, params = {}) {
    const tab = TABS.some(([t]) => t === params.tab) ? params.tab : "";
    const page = el33("div", "page15 mine33");
    const head = el33("div", "segmented15 tabs33");
    head.setAttribute("role", "tablist");
    for (const [t, label] of TABS) {
      const b = button33("", label, () => navigate("companion", t ? { tab: t } : {}));
      b.setAttribute("role", "tab");
      b.setAttribute("aria-selected", String(t === tab));
      b.setAttribute("aria-checked", String(t === tab));
      head.append(b);
    }
    const title = el33("div", "title33");
    title.append(el33("h1", "", tab === "tasks" ? "Фоновые задачи" : tab === "plan" ? "Сводка и напоминания" : "Моя Ирта"));
    if (typeof window.openHub === "function") title.append(button33("quiet15 hubOpen33", "Центр Ирты", () => window.openHub()));
    page.append(title, head);
    if (tab === "tasks") drawJobs(page);
    else if (tab === "plan") drawPlan(page);
    else drawMine(page);
    root.replaceChildren(page);
    window.entrance?.(page.children);
  }

  function drawMine(page) {
    const profile = profileNow();
    const memory = card33("Память");
    memory.append(el33("p", "lead33", memorySummary(profile)), button33("quiet15", "Открыть память", openMemory));

    const tone = card33("Как общаться");
    const chosen = toneOf(profile);
    TONE.forEach(([label, one, two], i) => {
      const r = el33("div", "toneRow33");
      const group = el33("div", "segmented15");
      group.setAttribute("role", "radiogroup");
      group.setAttribute("aria-label", label);
      ["Авто", one, two].forEach((word, v) => {
        const b = button33("", word, async () => {
          for (const o of group.children) o.setAttribute("aria-checked", String(o === b));
          await changeProfile((p) => {
            const list = toneOf(p);
            list[i] = v;
            return { ...p, tone: list };
          });
        });
        b.setAttribute("role", "radio");
        b.setAttribute("aria-checked", String(chosen[i] === v));
        group.append(b);
      });
      r.append(el33("span", "", label), group);
      tone.append(r);
    });

    const ideas = card33("");
    ideas.append(switch33("Подсказки в новом чате", !profile.hideIdeas, (on) => changeProfile((p) => ({ ...p, hideIdeas: !on }))).row);

    const goals = card33("");
    drawGoals(goals);

    const devices = card33("Мои устройства");
    devices.append(el33("p", "note15", "Отправляй текст между своими устройствами."), button33("quiet15", "Открыть устройства", openDevices));
    page.append(memory, tone, ideas, goals, devices);
  }

  function drawGoals(box) {
    const list = goalsOf(profileNow());
    const done = list.filter((g) => g.done).length;
    const head = el33("h2", "", "Цели · " + done + " из " + list.length);
    const items = el33("ul", "goals33");
    list.forEach((g, i) => {
      const li = el33("li", g.done ? "done33" : "");
      const check = el33("input");
      check.type = "checkbox";
      check.checked = !!g.done;
      check.setAttribute("aria-label", g.title);
      check.addEventListener("change", async () => {
        await changeProfile((p) => ({ ...p, goals: goalsOf(p).map((x, j) => (j === i ? { ...x, done: check.checked } : x)) }));
        drawGoals(box);
      });
      const remove = button33("link33", "Убрать", async () => {
        await changeProfile((p) => ({ ...p, goals: goalsOf(p).filter((_, j) => j !== i) }));
        drawGoals(box);
      });
      li.append(check, el33("span", "", g.title), remove);
      items.append(li);
    });
    const form = el33("form", "row33");
    const input = el33("input", "field33");
    input.maxLength = LIMITS.goal;
    input.placeholder = "Новая цель";
    input.setAttribute("aria-label", "Новая цель");
    const notice = el33("p", "notice33");
    form.append(input, button33("quiet15", "Добавить"));
    form.lastChild.type = "submit";
    form.addEventListener("submit", async (e) => {
      e.preventDefault();
      const title = input.value.trim().slice(0, LIMITS.goal);
      if (!title) return;
      if (goalsOf(profileNow()).length >= LIMITS.goals) return (notice.textContent = T33.goalsFull);
      if (await changeProfile((p) => ({ ...p, goals: [...goalsOf(p), { title, done: false }] }), notice)) drawGoals(box);
    });
    box.replaceChildren(head, items, form, notice);
  }

  // ---- reminders and the day summary

  const localInput = (ms) => {
    const d = new Date(ms - new Date(ms).getTimezoneOffset() * 60000);
    return d.toISOString().slice(0, 16);
  };

  function drawPlan(page) {
    const now = Date.now();
    const profile = profileNow();
    const tasks = (Array.isArray(profile.tasks) ? profile.tasks : []);
    const sum = daySummary(tasks, now);
    const open = tasks.some((t) => goodTask(t) && !t.done);
    const head = card33("");
    head.append(el33("p", "kicker33", "СВОДКА · " + dateText(now)), el33("h2", "", open ? "План на день" : "Время для новых планов"),
      el33("p", "note15 sum33", "На сегодня · " + sum.today + "   ·   Выполнено · " + sum.done + "   ·   Просрочено · " + sum.late));

    const add = card33("");
    const form = el33("form", "row33");
    const title = el33("input", "field33");
    title.maxLength = LIMITS.task;
    title.placeholder = "О чём напомнить?";
    title.setAttribute("aria-label", "О чём напомнить?");
    const when = el33("input", "field33 when33");
    when.type = "datetime-local";
    when.setAttribute("aria-label", "Когда");
    when.value = localInput(now + 3600000);
    const notice = el33("p", "notice33");
    const submit = button33("primary15", "Добавить");
    submit.type = "submit";
    form.append(title, when, submit);
    form.addEventListener("submit", async (e) => {
      e.preventDefault();
      const text = title.value.trim().slice(0, LIMITS.task);
      const at = new Date(when.value).getTime();
      if (!text || !Number.isFinite(at) || at <= Date.now()) return (notice.textContent = T33.taskBad);
      if (await changeProfile((p) => ({ ...p, tasks: [...(Array.isArray(p.tasks) ? p.tasks : []), { title: text, at, done: false }] }), notice)) {
        navigate("companion", { tab: "plan" });
      }
    });
    add.append(form, notice);

    const list = card33("Напоминания");
    const shown = tasks.map((t, i) => [t, i]).filter(([t]) => goodTask(t)).sort((a, b) => a[0].at - b[0].at);
    if (!shown.length) list.append(el33("p", "note15", "Напоминаний пока нет."));
    const ul = el33("ul", "tasks33");
    for (const [t, i] of shown) {
      const li = el33("li", t.done ? "done33" : t.at <= now ? "late33" : "");
      const check = el33("input");
      check.type = "checkbox";
      check.checked = !!t.done;
      check.setAttribute("aria-label", t.title);
      // the task is found again by what it is: another change may have moved it
      const same = (x) => goodTask(x) && x.at === t.at && x.title === t.title;
      check.addEventListener("change", async () => {
        await changeProfile((p) => ({ ...p, tasks: (Array.isArray(p.tasks) ? p.tasks : []).map((x) => (same(x) ? { ...x, done: check.checked } : x)) }));
        navigate("companion", { tab: "plan" });
      });
      const tools = el33("span", "factTools33");
      tools.append(button33("link33", "В календарь", () => exportTask(t)), button33("link33", "Удалить", async () => {
        await changeProfile((p) => ({ ...p, tasks: (Array.isArray(p.tasks) ? p.tasks : []).filter((x) => !same(x)) }));
        navigate("companion", { tab: "plan" });
      }));
      const text = el33("span", "taskText33");
      text.append(el33("span", "", t.title.slice(0, LIMITS.task)), el33("small", "", timeText(t.at)));
      li.append(check, text, tools);
      ul.append(li);
    }
    list.append(ul);

    const daily = card33("Ежедневная сводка");
    const time = el33("input", "field33 when33");
    time.type = "time";
    time.value = /^\d{2}:\d{2}$/.test(profile.time) ? profile.time : "09:00";
    time.setAttribute("aria-label", "Время сводки");
    const on = switch33("Утренняя сводка", profile.daily === true, (v) => changeProfile((p) => ({ ...p, daily: v, time: time.value || "09:00" })));
    time.addEventListener("change", () => changeProfile((p) => ({ ...p, time: time.value || "09:00" })));
    const at = el33("label", "switchRow15");
    at.append(el33("span", "", "Время сводки"), time);
    daily.append(on.row, at);
    page.append(head, add, list, daily);
  }

  function exportTask(t) {
    const text = icsCalendar([{ uid: crypto.randomUUID() + "@irta", start: t.at, end: t.at + 15 * 60000, title: t.title, alarm: "Irta" }]);
    window.saveDownload?.("irta.ics", new TextEncoder().encode(text), "text/calendar");
  }

  // ---- background jobs

  let jobDraft = "";
  let jobId = null;      // one id per draft until a start is confirmed: a retry never pays twice
  let jobStarting = false;
  let openJob = null;    // the id of the job whose answer is shown

  function drawJobs(page) {
    const box = card33("");
    box.append(el33("p", "note15", T33.jobsAbout));
    const text = el33("textarea", "field33");
    text.maxLength = LIMITS.job;
    text.rows = 4;
    text.placeholder = "Что поручить Ирте в фоне?";
    text.setAttribute("aria-label", "Текст задачи");
    text.value = jobDraft;
    text.addEventListener("input", () => {
      if (text.value !== jobDraft) jobId = null;
      jobDraft = text.value;
    });
    const notice = el33("p", "notice33");
    notice.setAttribute("role", "status");
    const row = el33("div", "row33");
    const ai = button33("primary15", "Поручить Ирте · 1 ответ", () => startJob(false));
    const local = button33("quiet15", "Выжимка без ИИ", () => startJob(true));
    row.append(ai, local);
    const list = el33("div", "jobs33");
    list.id = "jobs33";
    box.append(text, row, notice);
    page.append(box, list);

    async function startJob(summary) {
      const body = text.value.trim().slice(0, LIMITS.job);
      if (!body || jobStarting) return;
      if (!(await confirmAction(summary ? T33.askSummary : T33.askAi, "Запустить"))) return;
      if (jobStarting) return;
      jobStarting = true;
      ai.disabled = local.disabled = true;
      jobId ??= crypto.randomUUID();
      const model = summary ? 0 : Number(window.chatDefaultModel?.(null) ?? 0);
      try {
        await callApi("activity", { action: "start", id: jobId, text: body, model, gatewayId: "", mode: "auto", local: summary ? "summary" : "",
          device: db.device && db.device.id, proof: proofOf() });
        jobId = null;
        jobDraft = "";
        text.value = "";
        notice.textContent = T33.started;
        refreshWork();
        setTimeout(refreshWork, 1400);
      } catch (e) {
        notice.textContent = errorText(e);  // the same id goes with the retry
      }
      jobStarting = false;
      ai.disabled = local.disabled = false;
    }
    drawWork33();
    refreshWork();
  }

  function drawWork33() {
    const list = document.getElementById("jobs33");
    if (!list) return;
    const { items, error } = work33;
    const jobs = items.filter((j) => j && typeof j === "object" && (j.kind === undefined || j.kind === "task") && typeof j.id === "string" && jobWord(j.state));
    if (openJob) {
      const job = jobs.find((j) => j.id === openJob);
      if (job) return drawJob(list, job);
      openJob = null;
    }
    const frag = document.createDocumentFragment();
    if (error) frag.append(el33("p", "notice33", error));
    if (!jobs.length && !error) frag.append(el33("p", "note15", "Задач пока нет."));
    for (const j of jobs) {
      const item = el33("div", "job33");
      const title = button33("jobTitle33", typeof j.title === "string" && j.title ? j.title : "Задача", () => {
        openJob = j.id;
        drawWork33();
      });
      item.append(title, el33("span", "state33 " + j.state, jobWord(j.state)));
      if (j.state !== "running") {
        item.append(button33("link33", "Удалить", async () => {
          if (!(await confirmAction(T33.removeAsk, "Удалить", { danger: true }))) return;
          try {
            await callApi("activity", { action: "remove", kind: "task", id: j.id, device: db.device && db.device.id, proof: proofOf() });
          } catch (e) {
            say(errorText(e));
          }
          refreshWork();
        }));
      }
      frag.append(item);
    }
    list.replaceChildren(frag);
  }

  function drawJob(list, job) {
    const answer = typeof job.answer === "string" ? job.answer : typeof job.text === "string" ? job.text : "";
    const box = card33(typeof job.title === "string" && job.title ? job.title : "Задача");
    const text = el33("div", "jobAnswer33", job.state === "running" ? "Ирта ещё работает над задачей." : answer || "Результата нет.");
    const row = el33("div", "row33");
    row.append(button33("primary15", "Вставить в чат", async () => {
      const now = window.composerState18?.();
      if (now && now.draft && !(await confirmAction(T33.replace, "Заменить"))) return;
      openMiniThreadDraft(answer.slice(0, LIMITS.paste));
    }), button33("quiet15", "Скопировать", () => navigator.clipboard.writeText(answer).then(() => say("Скопировано"), () => say("Не удалось скопировать"))),
    button33("quiet15", "Назад", () => { openJob = null; drawWork33(); }));
    box.append(el33("p", "kicker33", jobWord(job.state)), text, row);
    list.replaceChildren(box);
  }

  function openMiniThreadDraft(text) {
    window.openThread18?.(null, text);
  }

  // ---- devices

  function proofOf() {
    const key = keys.proof(code());
    let proof = localStorage.getItem(key);
    if (!proof) {
      proof = crypto.randomUUID();
      try { localStorage.setItem(key, proof); } catch {}
    }
    return proof;
  }

  function openDevices() {
    modal({ title: "Мои устройства", className: "devices33", content: (body) => drawDevices(body) });
  }

  function drawDevices(body) {
    const me = db.device && typeof db.device === "object" ? db.device : null;
    const notice = el33("p", "notice33");
    notice.setAttribute("role", "status");
    const name = el33("input", "field33");
    name.maxLength = LIMITS.device;
    name.setAttribute("aria-label", "Название устройства");
    name.value = (me && me.name) || (window.irtaPlatform === "linux" ? "Linux" : "") || "Устройство";
    const enrol = button33("primary15", me ? "Обновить название" : "Зарегистрировать", async () => {
      const id = me ? me.id : crypto.randomUUID();
      const label = name.value.trim().slice(0, LIMITS.device) || "Устройство";
      enrol.disabled = true;
      try {
        await callApi("activity", { action: "device", id, name: label, enrol: true, device: id, proof: proofOf() });
        if (!changeDb((d) => { d.device = { id, name: label }; })) throw new Error("Недостаточно места в браузере");
        drawDevices(body);
      } catch (e) {
        notice.textContent = errorText(e);
        enrol.disabled = false;
      }
    });
    const list = el33("div", "jobs33");
    const row = el33("div", "row33");
    row.append(name, enrol);
    body.replaceChildren(el33("p", "note15", "Зарегистрируй устройство, чтобы отправлять на него текст. Указано время последней связи, пока приложение работает."),
      row, notice, list);
    const devices = work33.items.filter((d) => d && d.kind === "device" && typeof d.id === "string");
    for (const d of devices) {
      const item = el33("div", "job33");
      const mine = me && d.id === me.id;
      item.append(el33("span", "", (typeof d.name === "string" && d.name ? d.name : "Устройство") + (mine ? " · это устройство" : "")),
        el33("small", "", typeof d.updated === "number" ? timeText(d.updated) : ""));
      if (mine) {
        item.append(button33("link33", "Отключить", async () => {
          try {
            await callApi("activity", { action: "remove", kind: "device", id: d.id, device: d.id, proof: proofOf() });
            changeDb((x) => { delete x.device; });
            refreshWork();
            drawDevices(body);
          } catch (e) {
            notice.textContent = errorText(e);
          }
        }));
      } else {
        item.append(button33("link33", "Передать текст", () => sendTo(d, notice)));
      }
      list.append(item);
    }
  }

  async function sendTo(d, notice) {
    const draft = (window.composerState18?.() || {}).draft || "";
    const text = await editText("Передать текст", draft.slice(0, LIMITS.job), LIMITS.job);
    if (!text) return;
    const me = db.device && typeof db.device === "object" ? db.device : null;
    try {
      await callApi("activity", { action: "transfer", to: d.id, text, title: "От " + (me && me.name ? me.name : "Ирты"), device: me && me.id, proof: proofOf() });
      notice.textContent = "Передано";
    } catch (e) {
      notice.textContent = errorText(e);
    }
  }

  // ---- projects

  const PROJECT = { name: 60, notes: 1800, files: 6, fileName: 80, fileBytes: 20000, chars: 5000, budget: 11500, recentChats: 3, recentText: 300 };
  const T_PROJECT = {
    badFiles: "Проверь формат и объём файлов. Максимум 6 файлов.",
    noRoom: "Недостаточно места в браузере",
    deleteAsk: "Удалить проект, его материалы и все его чаты?",
  };
  let project33 = null;  // the id of the project the user is in
  const projectsOf = (d) => (Array.isArray(d && d.projects) ? d.projects : []).filter((p) => p && typeof p === "object" && typeof p.id === "string" && typeof p.name === "string");
  const currentProject33 = () => (project33 && projectsOf(db).find((p) => p.id === project33)) || null;
  const chatProject = (chat) => (Array.isArray(chat) && Array.isArray(chat[0]) && typeof chat[0][row.project] === "string" ? chat[0][row.project] : "");
  // The sidebar shows the project's conversations inside a project, the personal ones outside.
  const inProject33 = (chat) => chatProject(chat) === (project33 || "");

  // A file the form takes: its name's type and bytes; the texts together stay within 5000 characters.
  function fileFits(name, size, texts, text) {
    return /\.(txt|md|csv)$/i.test(name) && size <= PROJECT.fileBytes && texts.length < PROJECT.files &&
      texts.reduce((n, t) => n + t.length, 0) + text.length <= PROJECT.chars;
  }

  // Cut to n UTF-16 units, never inside a surrogate pair.
  const cutText = (text, n) => {
    let t = String(text).slice(0, n);
    if (/[\uD800-\uDBFF]$/.test(t)) t = t.slice(0, -1);
    return t;
  };

  // What a model question in a project carries: the project and a little of its other chats,
  // as JSON text of at most 11500 characters that is still JSON: the recent rows go first, then
  // the file texts are shortened.
  function projectData(project = currentProject33(), chats = db.chats, openId = null) {
    if (!project) return "";
    const recent = [];
    let taken = 0;
    for (const chat of Array.isArray(chats) ? chats : []) {
      if (taken >= PROJECT.recentChats) break;
      if (chatProject(chat) !== project.id || (openId && chat[0][row.id] === openId)) continue;
      taken++;
      const plain = chat.filter((r) => Array.isArray(r) && typeof r[0] === "string" && typeof r[1] === "string" && !r[row.flag] &&
        !(Array.isArray(r[row.files]) && r[row.files].length));
      for (const r of plain.slice(-2)) recent.push([cutText(r[0], PROJECT.recentText), cutText(r[1], PROJECT.recentText)]);
    }
    const data = {
      name: String(project.name).slice(0, PROJECT.name), notes: typeof project.notes === "string" ? project.notes.slice(0, PROJECT.notes) : "",
      files: (Array.isArray(project.files) ? project.files : []).filter((f) => f && typeof f.name === "string" && typeof f.text === "string")
        .map((f) => ({ name: f.name.slice(0, PROJECT.fileName), text: f.text })),
      recent,
    };
    let text = JSON.stringify(data);
    while (text.length > PROJECT.budget && data.recent.length) {
      data.recent.pop();
      text = JSON.stringify(data);
    }
    // each cut removes at least as many JSON characters as text ones: one or two turns a file
    for (let i = data.files.length - 1; i >= 0 && text.length > PROJECT.budget; i--) {
      const f = data.files[i];
      while (text.length > PROJECT.budget && f.text) {
        f.text = cutText(f.text, Math.max(0, f.text.length - Math.max(1, text.length - PROJECT.budget)));
        text = JSON.stringify(data);
      }
    }
    while (text.length > PROJECT.budget && data.notes) {  // name and notes alone fit; a guard all the same
      data.notes = cutText(data.notes, Math.max(0, data.notes.length - Math.max(1, text.length - PROJECT.budget)));
      text = JSON.stringify(data);
    }
    return text;
  }

  function enterProject(id) {
    project33 = id;
    window.openThread18?.(null, null);  // a new chat in it, and the sidebar follows
  }

  function drawProjects(root) {
    const page = el33("div", "page15 mine33");
    const here = currentProject33();
    page.append(el33("h1", "", here ? here.name : "Проекты"));
    const top = el33("div", "row33 top33");
    top.append(button33("primary15", "Новый проект", () => projectForm(page)));
    if (here) top.append(button33("quiet15", "В личный чат", () => enterProject(null)));
    page.append(top);
    const list = el33("div", "jobs33");
    const projects = projectsOf(db);
    if (!projects.length) list.append(el33("p", "note15", "Проекты держат вместе чаты, инструкции и материалы одной темы."));
    for (const p of projects) {
      const count = db.chats.filter((c) => chatProject(c) === p.id).length;
      const item = el33("div", "job33");
      const name = button33("jobTitle33", p.name, () => enterProject(p.id));
      const files = Array.isArray(p.files) ? p.files.length : 0;
      item.append(name, el33("small", "", "Чатов · " + count + (files ? " · материалов · " + files : "")),
        button33("link33", "Изменить", () => projectForm(page, p)), button33("link33", "Удалить", () => deleteProject(p.id)));
      list.append(item);
    }
    page.append(list);
    root.replaceChildren(page);
    window.entrance?.(page.children);
  }

  function projectForm(page, old = null) {
    const box = card33(old ? "Проект" : "Новый проект");
    const name = el33("input", "field33");
    name.maxLength = PROJECT.name;
    name.placeholder = "Название";
    name.setAttribute("aria-label", "Название проекта");
    name.value = old ? old.name : "";
    const notes = el33("textarea", "field33");
    notes.maxLength = PROJECT.notes;
    notes.rows = 4;
    notes.placeholder = "Инструкции: что Ирте учитывать в чатах проекта";
    notes.setAttribute("aria-label", "Инструкции");
    notes.value = old && typeof old.notes === "string" ? old.notes : "";
    let files = old && Array.isArray(old.files) ? old.files.filter((f) => f && typeof f.name === "string" && typeof f.text === "string") : [];
    const fileList = el33("ul", "goals33");
    const drawFiles = () => fileList.replaceChildren(...files.map((f, i) => {
      const li = el33("li");
      li.append(el33("span", "", f.name), button33("link33", "Убрать", () => { files = files.filter((_, j) => j !== i); drawFiles(); }));
      return li;
    }));
    drawFiles();
    const pick = el33("input");
    pick.type = "file";
    pick.multiple = true;
    pick.accept = ".txt,.md,.csv";
    pick.setAttribute("aria-label", "Материалы");
    const notice = el33("p", "notice33");
    pick.addEventListener("change", async () => {
      const next = [...files];
      for (const f of pick.files) {
        const text = f.size <= PROJECT.fileBytes ? decodeText(new Uint8Array(await f.arrayBuffer())) : "";
        if (typeof text !== "string" || !fileFits(f.name, f.size, next.map((x) => x.text), text)) {
          notice.textContent = T_PROJECT.badFiles;
          continue;
        }
        next.push({ name: f.name.slice(0, PROJECT.fileName), text });
      }
      files = next;
      pick.value = "";
      drawFiles();
    });
    const save = button33("primary15", "Сохранить", () => {
      const title = name.value.trim().slice(0, PROJECT.name);
      if (!title) return (notice.textContent = "Назови проект");
      const id = old ? old.id : crypto.randomUUID();
      const value = { id, name: title, notes: notes.value.slice(0, PROJECT.notes), files };
      // newest first; a refused write leaves the list as it was (changeDb restores it)
      if (!changeDb((d) => { d.projects = [value, ...projectsOf(d).filter((p) => p.id !== id)]; })) return (notice.textContent = T_PROJECT.noRoom);
      enterProject(id);
    });
    const row33 = el33("div", "row33");
    row33.append(save, button33("quiet15", "Отмена", () => drawProjects(page.parentNode)));
    box.append(name, notes, el33("p", "note15", "Материалы: до 6 файлов .txt, .md или .csv, вместе до 5000 символов."), pick, fileList, notice, row33);
    page.append(box);
    name.focus();
  }

  async function deleteProject(id) {
    if (!(await confirmAction(T_PROJECT.deleteAsk, "Удалить", { danger: true }))) return;
    const gone = db.chats.filter((c) => chatProject(c) === id);
    const attached = gone.flatMap((c) => c.flatMap((r) => (Array.isArray(r) && Array.isArray(r[row.files]) ? r[row.files] : [])))
      .map((f) => f && f.id).filter((x) => typeof x === "string");
    const ok = changeDb((d) => {
      d.projects = projectsOf(d).filter((p) => p.id !== id);
      d.chats = d.chats.filter((c) => chatProject(c) !== id);
    });
    if (!ok) return say(T_PROJECT.noRoom);
    for (const a of attached) window.attachments18?.delete(a).catch(() => {});
    if (project33 === id) project33 = null;
    window.renderHistory?.();
    navigate("projects");
  }

  // ---- the greeting of an empty chat and its ideas (which only fill the composer)

  function greet33(box, fill) {
    const a = account || {};
    const id = a.identity && typeof a.identity === "object" ? a.identity : {};
    const name = [id.name, id.nickname].find((n) => typeof n === "string" && n.trim()) || "";
    const h = box.querySelector("h1");
    const here = currentProject33();
    if (h) h.textContent = greeting(new Date().getHours(), a.code === "device18" ? "" : name, here ? here.name : "");
    const ideas = box.querySelector(".ideas15");
    if (!ideas) return;
    const profile = profileNow();
    if (profile.hideIdeas) return ideas.remove();
    const goal = goalsOf(profile).find((g) => !g.done);
    const list = [];
    const newest = db.chats.find((c) => Array.isArray(c) && Array.isArray(c[0]) && inProject33(c));
    if (newest) list.push(["Продолжить чат", () => window.openThread18?.(newest, null)]);
    list.push(goal
      ? ["Следующий шаг", () => fill("Помоги выбрать следующий шаг для цели «" + goal.title + "». ")]
      : ["Составить план", () => fill("Составь план " + (here ? "проекта" : "на день") + ". ")]);
    list.push(here ? ["Материалы", () => navigate("projects")] : ["Напоминания", () => navigate("companion", { tab: "plan" })], ["Навыки", () => navigate("store")]);
    ideas.replaceChildren(...list.map(([label, run]) => button33("idea15", label, run)));
  }

  if (typeof addScreen === "function") {
    addScreen("companion", drawCompanion);
    addScreen("projects", drawProjects);
  }
  window.irtaPeek?.({ factCategory, staleFact, greeting, daySummary, toneOf, jobWord, memorySummary, projectData, fileFits, cutText });

  Object.assign(window, { openMemory, openDevices, drawWork33, greet33, projectData, currentProject33, inProject33 });
  Object.assign(window, { importQuick, openMiniThread, takeSkills });
})();
