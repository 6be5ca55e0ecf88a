// Provides: openRoutine, openDesk, openSkillEditor, routineDraft, postRoutine, deliverRoutines, cleanCopy, localClock. Uses: keys, row, I, modal, confirmAction, entrance, toast, addScreen, navigate, account, db, changeDb, signed18, callApi, composerState18, openThread18, renderHistory, takeSkills, syncWorkspace, skillPrompt, wordEdges, addressTokens, tools65, run, figure65, rolePacks65, chatModels, chatDefaultModel, irtaQuiet, irtaPeek.
// The skills store: ready routines, the user's own skills, the tool desks, the daily routines of
// "Мой день" and the writing desk. The rules first, as plain functions over input, the record's
// fields and one clock; the screens after them.
(() => {
  "use strict";

  // ---- the clock: local date, minutes and a day number that steps by one every local day

  const pad = (n) => String(n).padStart(2, "0");
  // A day number from the local calendar date, not from milliseconds: a midnight's offset moves
  // with summer time, the calendar does not.
  const dayNumber = (y, m, d) => Date.UTC(y, m, d) / 86400000 - 1;
  function localClock(ms = Date.now()) {
    const t = new Date(ms);
    const y = t.getFullYear(), m = t.getMonth(), d = t.getDate();
    return {
      date: `${y}-${pad(m + 1)}-${pad(d)}`, shown: `${pad(d)}.${pad(m + 1)}.${y}`,
      minutes: t.getHours() * 60 + t.getMinutes(), day: dayNumber(y, m, d), weekday: t.getDay(),
      midnight: new Date(y, m, d).getTime(), month: m, dayOfMonth: d,
    };
  }
  // "YYYY-MM-DD" → its day number, or null.
  function dateDay(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/u.exec(String(text));
    return m ? dayNumber(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : null;
  }
  const dayDate = (day) => {
    const t = new Date((day + 1) * 86400000);
    return `${t.getUTCFullYear()}-${pad(t.getUTCMonth() + 1)}-${pad(t.getUTCDate())}`;
  };
  // "HH:MM" → minutes of the day, or null.
  function timeMinutes(text) {
    const m = /^([01]\d|2[0-3]):([0-5]\d)$/u.exec(String(text));
    return m ? Number(m[1]) * 60 + Number(m[2]) : null;
  }

  // ---- numbers: the tools' Russian formatter, rounded first

  const rounded = (x, decimals) => figure65(Number(x.toFixed(decimals)));
  const NUMBER = /^-?\d+(?:[.,]\d+)?$/u;
  const readNumber = (text) => (NUMBER.test(text) ? Number(text.replace(",", ".")) : NaN);

  // The change from a to b: arrow, b − a and, when a ≠ 0, the change relative to |a|.
  function difference(a, b) {
    const arrow = b > a ? "↑ " : b < a ? "↓ " : "";
    const share = a !== 0 ? ` (${rounded(((b - a) / Math.abs(a)) * 100, 1)} %)` : "";
    return arrow + rounded(b - a, 3) + share;
  }

  // ---- the routines

  const LIMITS = { title: 45, text: 1800, line: 80, field: 1500, tool: 800, prompt: 12000, skills: 500,
    habits: 100, days: 4000, metrics: 100, values: 1000, source: 6500, topic: 200, audience: 100, voice: 700 };
  const ICONS = ["✨", "📝", "💡", "🎯", "💼", "📚", "🎨"];
  // The record keeps the emoji; the page draws its outline icon, the same on every desktop.
  const DRAWN = { "✨": "spark", "📝": "doc", "💡": "help", "🎯": "star", "💼": "work", "📚": "folder", "🎨": "brush" };
  const SLOT = "{текст}";
  const DAILY_TITLE = "Мой день · ";

  const BUILT = [
    { id: "editor", icon: "doc", emoji: "✍️", name: "Редактор текста", category: "Работа", field: "Текст",
      description: "Орфография, живой язык и структура текста — бесплатно или с ИИ",
      aliases: "проверка орфографии гуманизация переписать стиль логика ошибки письмо опечатки" },
    { id: "plan", icon: "chat", emoji: "🗓️", name: "Автор блога", category: "Работа", field: "Тема",
      description: "Идеи и план публикаций на неделю для канала", aliases: "контент-план идеи для блога посты соцсети Telegram VK" },
    { id: "morning", icon: "star", emoji: "☀️", name: "Утренний дайджест", category: "Мой день", field: "",
      description: "Задачи на сегодня, привычки и последние показатели", aliases: "планировщик напоминания задачи" },
    { id: "habit", icon: "tasks", emoji: "✅", name: "Трекер привычек", category: "Мой день", field: "Название привычки",
      description: "Отмечай привычки и смотри, сколько дней подряд", aliases: "" },
    { id: "metrics", icon: "spark", emoji: "📈", name: "Аналитика", category: "Работа", field: "Например, Подписчики 1250",
      description: "Показатели по дням, их история и сравнение трендов", aliases: "мониторинг метрик тренды сравнение" },
    { id: "homework", icon: "help", emoji: "🧮", name: "Помощник с домашкой", category: "Учёба", field: "Вставь условие задания",
      description: "Решает линейные уравнения по шагам и составляет план задания", aliases: "" },
    { id: "english", icon: "user", emoji: "🇬🇧", name: "Английский", category: "Учёба", field: "",
      description: "Короткий диалог дня с переводом и заданием", aliases: "" },
    { id: "finance", icon: "work", emoji: "💰", name: "Финансы", category: "Работа", field: "Числа",
      description: "Бюджет, маржа товара, скидки и точка безубыточности", aliases: "" },
    { id: "design", icon: "brush", emoji: "🎨", name: "Дизайн", category: "Работа", field: "Цвет",
      description: "Палитры, градиенты, шрифты и контраст", aliases: "" },
    { id: "calc", icon: "plus", emoji: "🧾", name: "Расчёты", category: "Мой день", field: "Данные",
      description: "Калькулятор, ряд чисел, счёт на компанию и другие расчёты", aliases: "" },
  ];
  const DESKS = {
    finance: [14, 1, 24, 25, 26, 27, 28],
    design: [0, 4, 9, 13, 30, 31, 32, 33, 34, 35],
    calc: [11, 3, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58],
    metrics: [18, 19, 20, 21, 22, 23, 29],
  };
  const CATEGORIES = ["Все", "Мой день", "Работа", "Учёба", "Свои"];

  const fold = (s) => String(s).toLowerCase().replace(/ё/gu, "е");
  const text = (v, max) => (typeof v === "string" ? v.slice(0, max) : "");
  const record = (v) => v && typeof v === "object" && !Array.isArray(v);
  const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/iu;

  // The user's skills as the store reads them: broken entries passed over, long ones cut.
  function ownSkills(created) {
    if (!Array.isArray(created)) return [];
    const out = [];
    for (const s of created) {
      if (out.length >= LIMITS.skills) break;
      if (!record(s) || typeof s.id !== "string" || !UUID.test(s.id) || typeof s.title !== "string" || typeof s.text !== "string") continue;
      const title = s.title.trim().slice(0, LIMITS.title);
      if (!title) continue;
      const body = s.text.slice(0, LIMITS.text);
      const emoji = ICONS.includes(s.icon) ? s.icon : "✨";
      out.push({ id: s.id, own: true, emoji, icon: DRAWN[emoji], name: title, category: "Свои",
        field: body.includes(SLOT) ? "Текст" : "", description: body.replace(/\s+/gu, " ").trim().slice(0, 140), text: body, ai: s.ai !== false });
    }
    return out;
  }

  // Every routine of the store: the built-in ones, then the user's; desks carry their tools' names.
  function routines(created) {
    const built = BUILT.map((r) => ({ ...r, own: false, ai: false,
      aliases: [r.aliases, ...(DESKS[r.id] || []).map((i) => tools65[i]?.name || "")].join(" ") }));
    return [...built, ...ownSkills(created)];
  }
  const schedulable = (r) => !!r && !r.field && !r.ai;

  const searchText = new WeakMap();
  function matches(r, query, category) {
    if (category && category !== "Все" && r.category !== category) return false;
    const want = fold(query).split(/\s+/u).filter(Boolean);
    if (!want.length) return true;
    let hay = searchText.get(r);
    if (hay === undefined) searchText.set(r, hay = fold(`${r.name} ${r.description} ${r.aliases || ""}`));
    return want.every((w) => hay.includes(w));
  }

  // The record's daily fields as they can be read: odd entries passed over, never rewritten here.
  function schedules(d) {
    const out = new Map();
    if (!record(d.schedule)) return out;
    for (const [id, time] of Object.entries(d.schedule)) if (timeMinutes(time) !== null) out.set(id, time);
    return out;
  }
  const sentOf = (d) => (record(d.sent) ? d.sent : {});
  function habitsOf(d) {
    if (!Array.isArray(d.habits)) return [];
    return d.habits.filter((h) => record(h) && typeof h.name === "string" && h.name.trim()).slice(0, LIMITS.habits)
      .map((h) => ({ name: h.name.trim().slice(0, LIMITS.line),
        days: new Set((Array.isArray(h.days) ? h.days : []).filter(Number.isInteger).slice(-LIMITS.days)), stored: h }));
  }
  function metricsOf(d) {
    if (!Array.isArray(d.metrics)) return [];
    return d.metrics.filter((m) => record(m) && typeof m.name === "string" && m.name.trim()).slice(0, LIMITS.metrics)
      .map((m) => ({ name: m.name.trim().slice(0, LIMITS.line), stored: m,
        values: (Array.isArray(m.values) ? m.values : []).filter((v) => record(v) && dateDay(v.date) !== null && Number.isFinite(v.n))
          .slice(-LIMITS.values) }));
  }
  const dailyChat = (d) => (Array.isArray(d.chats) ? d.chats.find((c) => Array.isArray(c) && Array.isArray(c[0]) && c[0][row.flag] === "daily") : undefined) || null;

  // Which scheduled routines are due now, in time order: the time reached today, not recorded as
  // delivered today, and no row of today's date for it in "Мой день".
  function dueRoutines(d, clock) {
    const list = schedules(d);
    if (!list.size) return [];
    const sent = sentOf(d);
    const all = new Map(routines(d.created).map((r) => [r.id, r]));
    const due = [];
    let rows = null;
    for (const [id, time] of list) {
      const r = all.get(id);
      const at = timeMinutes(time);
      if (!schedulable(r) || at > clock.minutes || sent[id] === clock.date) continue;
      rows ??= (dailyChat(d) || []).filter(Array.isArray);
      if (rows.some((x) => x[row.question] === DAILY_TITLE + clock.shown && x[row.author] === r.name)) continue;
      due.push({ r, at });
    }
    return due.sort((a, b) => a.at - b.at).map((x) => x.r);
  }

  // ---- routine results (plain functions of input, record and clock)

  const WEEKDAYS = ["воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"];
  const SHORT_DAYS = ["Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"];
  const MONTHS = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября", "октября", "ноября", "декабря"];
  const shortDate = (date) => `${date.slice(8, 10)}.${date.slice(5, 7)}`;

  function streakOf(days, today) {
    let from = days.has(today) ? today : today - 1;
    let n = 0;
    while (days.has(from)) { n++; from--; }
    return n;
  }
  function habitText(h, today) {
    return `${h.name} · ${h.days.has(today) ? "выполнено" : "ещё не отмечено"}\nДней подряд: ${streakOf(h.days, today)} · Всего: ${h.days.size}`;
  }
  function metricText(m) {
    const values = m.values;
    if (!values.length) return m.name;
    const last = values[values.length - 1].n;
    let head = `${m.name} · ${rounded(last, 3)}`;
    if (values.length >= 2) head += ` · ${difference(values[values.length - 2].n, last)}`;
    return head + "\n" + values.slice(-5).map((v) => `${shortDate(v.date)}: ${rounded(v.n, 3)}`).join(" → ");
  }

  // "Подписчики 1250" → { name, n } or null.
  function metricInput(input) {
    const m = /^(.+?)\s+(-?\d+(?:[.,]\d+)?)$/u.exec(String(input).trim());
    if (!m || !m[1].trim()) return null;
    const n = readNumber(m[2]);
    return Number.isFinite(n) ? { name: m[1].trim().slice(0, LIMITS.line), n } : null;
  }

  function trends(input) {
    const lines = String(input).split(/\r?\n/u).map((l) => l.trim()).filter(Boolean);
    if (!lines.length) return { error: "Для каждой темы нужны два числа, например Видео 50 90" };
    const out = [];
    for (const line of lines) {
      const m = /^(.+?)\s+(\S+)\s+(\S+)$/u.exec(line);
      const looks = (t) => /^[-+]?(?:\d|[.,]\d)[\d.,]*(?:e[-+]?\d+)?$|^[-+]?(?:nan|infinity|∞)$/iu.test(t);
      if (!m || !looks(m[2]) || !looks(m[3])) return { error: "Для каждой темы нужны два числа, например Видео 50 90" };
      const [a, b] = [m[2], m[3]].map((t) => Number(t.replace(",", ".").replace("∞", "Infinity")));
      if (!Number.isFinite(a) || !Number.isFinite(b)) return { error: "Проверь числа" };
      out.push({ topic: m[1], a, b });
    }
    out.sort((x, y) => (y.b - y.a) - (x.b - x.a));
    return { text: "Сравнение трендов\n" + out.map((t) => `${t.topic} · ${rounded(t.a, 3)} → ${rounded(t.b, 3)} · ${difference(t.a, t.b)}`).join("\n") };
  }

  function homework(input) {
    const task = String(input).trim();
    const t = task.replace(/\s+/gu, "").toLowerCase().replace(/х/gu, "x").replace(/−/gu, "-");
    const m = /^(-|-?\d{1,8})?x(?:([+-])(\d{1,8}))?=(-?\d{1,8})$/u.exec(t);
    if (!m) {
      return `План работы над заданием «${task}»\n1. Прочитай условие и выпиши, что дано и что нужно найти.\n` +
        "2. Вспомни правило или формулу по теме задания.\n3. Реши по шагам, записывая каждый шаг.\n" +
        "4. Проверь ответ: подставь его в условие или сравни с примером.";
    }
    const a = m[1] === undefined ? 1 : m[1] === "-" ? -1 : Number(m[1]);
    const b = m[2] ? Number(m[2] + m[3]) : 0;
    const c = Number(m[4]);
    const f = (x) => rounded(x, 6);
    let out = `${task}\n1. Вычитаем (${f(b)}) из обеих частей. Получаем ${f(a)}x = ${f(c - b)}.\n2. `;
    if (a !== 0) out += `Делим обе части на ${f(a)}. Получаем x = ${f((c - b) / a)}.\n3. Подставь ответ вместо x. Получилось ${f(c)}?`;
    else out += c === b ? "Равенство верно при любом x." : "Равенство невозможно. Решений нет.";
    return out;
  }
  const HOMEWORK_AI = "Помоги разобраться с заданием. Объясняй пошагово и задай вопрос для самопроверки.";

  const DIALOGUES = [
    ["— Good morning! How are you?\n— I'm fine, thanks. And you?", "— Доброе утро! Как дела?\n— Хорошо, спасибо. А у тебя?", "Ответь на вопрос «How are you?» тремя разными способами."],
    ["— Could I have a coffee, please?\n— Sure. Anything else?", "— Можно мне кофе, пожалуйста?\n— Конечно. Что-нибудь ещё?", "Закажи по-английски чай и кусок пирога."],
    ["— Where is the station?\n— Go straight and turn left.", "— Где вокзал?\n— Идите прямо и поверните налево.", "Объясни по-английски дорогу от дома до магазина."],
    ["— What do you do?\n— I work as a designer.", "— Чем ты занимаешься?\n— Я работаю дизайнером.", "Расскажи о своей работе или учёбе в двух предложениях."],
    ["— What are your plans for the weekend?\n— I'm going to visit my friends.", "— Какие планы на выходные?\n— Собираюсь навестить друзей.", "Напиши три плана на выходные с going to."],
    ["— How much is this?\n— It's twenty dollars.", "— Сколько это стоит?\n— Двадцать долларов.", "Спроси цену трёх вещей и назови числа словами."],
    ["— Sorry, I'm late!\n— No problem, we've just started.", "— Извини, я опоздал!\n— Ничего, мы только начали.", "Извинись по-английски за опоздание и объясни причину."],
  ];
  function english(clock) {
    const [en, ru, task] = DIALOGUES[((clock.day % 7) + 7) % 7];
    return `Диалог дня\n\n${en}\n\nПеревод:\n${ru}\n\nЗадание: ${task}`;
  }

  // The morning digest: open tasks due by today's end, the habits, the last metrics.
  function morning(d, profile, clock) {
    const tasks = (record(profile) && Array.isArray(profile.tasks) ? profile.tasks : [])
      .filter((t) => record(t) && !t.done && typeof t.title === "string" && Number.isFinite(t.at) && localClock(t.at).day <= clock.day)
      .sort((a, b) => a.at - b.at);
    const habits = habitsOf(d);
    const metrics = metricsOf(d).filter((m) => m.values.length);
    const lines = [`Сегодня ${WEEKDAYS[clock.weekday]}, ${clock.dayOfMonth} ${MONTHS[clock.month]}. ` +
      (tasks.length ? `Задач на сегодня: ${tasks.length}.` : "Задач на сегодня нет.")];
    for (const t of tasks) {
      const at = localClock(t.at);
      lines.push(`${at.day < clock.day ? "Просрочено" : `${pad(Math.floor(at.minutes / 60))}:${pad(at.minutes % 60)}`} · ${t.title}`);
    }
    for (const h of habits) lines.push(`${h.days.has(clock.day) ? "✓ " : "○ "}${h.name}`);
    if (metrics.length) lines.push("", "Последние показатели", ...metrics.slice(-5).map(metricText));
    return lines.join("\n");
  }

  // An own skill's prompt: the quick panel's template rule, within the composer's limit.
  function ownPrompt(skill, input) {
    const out = skillPrompt(skill.text, input);
    return out.length > LIMITS.prompt ? null : out;
  }

  // ---- the writing desk's free modes

  const MISSPELLINGS = [
    [["превет", "привеит"], "привет"], [["зделать"], "сделать"], [["зделал"], "сделал"], [["зделаем"], "сделаем"],
    [["пожалуста", "пожалуйсто"], "пожалуйста"], [["вообщем", "вобщем"], "в общем"], [["севодня"], "сегодня"],
    [["сегодняшнийй"], "сегодняшний"], [["завтро"], "завтра"], [["интерестный"], "интересный"], [["интерестно"], "интересно"],
    [["текcт"], "текст"], [["ашибка"], "ошибка"], [["ашибки", "ошипки"], "ошибки"], [["орфаграфия"], "орфография"],
    [["граммотный"], "грамотный"], [["приложэние"], "приложение"], [["пишиться"], "пишется"], [["потому-что"], "потому что"],
    [["будующее"], "будущее"], [["учавствовать"], "участвовать"], [["получитьсяь"], "получиться"], [["кампьютер"], "компьютер"],
    [["спосибо"], "спасибо"], [["сдесь"], "здесь"], [["лудше"], "лучше"], [["щас"], "сейчас"], [["нравитьсяся"], "нравится"],
    [["проблемма"], "проблема"], [["расказать"], "рассказать"], [["расскажуь"], "расскажу"], [["програма"], "программа"],
    [["незнаю"], "не знаю"], [["прийдёт"], "придёт"], [["придти"], "прийти"], [["поэтомуто"], "поэтому-то"], [["скоко"], "сколько"],
    [["когдато"], "когда-то"], [["каторый"], "который"], [["помошник"], "помощник"], [["возможнасть"], "возможность"],
  ];
  const RIGHT = new Map(MISSPELLINGS.flatMap(([wrong, right]) => wrong.map((w) => [w, right])));
  const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/gu, "\\$&");
  // Longest first, so "зделаем" is never read as "зделал" and a tail.
  const WRONG = new RegExp(`(${wordEdges.start})(${[...RIGHT.keys()].sort((a, b) => b.length - a.length).map(escape).join("|")})${wordEdges.end}`, "giu");
  // The replacement in the wrong word's case: all capitals, a first capital, or as listed.
  function caseLike(word, right) {
    if (word.length > 1 && word === word.toUpperCase() && word !== word.toLowerCase()) return right.toUpperCase();
    if (word[0] !== word[0].toLowerCase()) return right[0].toUpperCase() + right.slice(1);
    return right;
  }
  const PLAIN = [
    ["в настоящий момент", "сейчас"], ["на сегодняшний день", "сегодня"], ["в целях того, чтобы", "чтобы"],
    ["в связи с тем, что", "потому что"], ["осуществлять проверку", "проверять"], ["произвести оплату", "оплатить"],
    ["имеет возможность", "может"], ["в случае если", "если"], ["по причине того, что", "потому что"],
    ["представляет собой", "это"], ["в течение данного периода", "за это время"],
  ].map(([from, to]) => [new RegExp(`(${wordEdges.start})${escape(from)}${wordEdges.end}`, "giu"), to]);
  const OPENERS = /^([ \t]*)(?:стоит|необходимо|хотелось бы) отметить, что\s*/gimu;
  const BREAKS = ["Во-первых", "Во-вторых", "Кроме того", "Например", "Итак", "В итоге", "Поэтому", "В результате", "Вывод"];
  const BREAK = new RegExp(`([.!?…])[ \\t]+(?=(?:${BREAKS.map(escape).join("|")})${wordEdges.end})`, "gu");
  // What the editor never touches: quotes, code, e-mail addresses; the web addresses and domain
  // names come from addressTokens.
  const SPANS = /```[\s\S]*?```|`[^`\n]+`|«[^»]*»|"[^"\n]*"|“[^”\n]*”|[\p{L}\p{N}._%+-]+@(?:[\p{L}\p{N}-]+\.)+\p{L}{2,}/gu;

  // Free editing: the text with its protected parts kept as they are; mode "Корректура",
  // "Живой язык" or "Структура".
  function cleanCopy(input, mode = "Корректура") {
    const source = String(input ?? "");
    let mark = 0xe000;
    while (mark <= 0xf8ff && source.includes(String.fromCharCode(mark))) mark++;
    if (mark > 0xf8ff) return source;
    const M = String.fromCharCode(mark);
    const kept = [];
    let masked = source.replace(SPANS, (m) => { kept.push(m); return M; });
    let from = 0, out = "";
    // addresses found in the masked text, masked in turn; their order is the text's order
    const late = [];
    for (const { raw } of addressTokens(masked)) {
      const at = masked.indexOf(raw, from);
      if (at < 0 || raw.includes(M)) continue;
      out += masked.slice(from, at) + M;
      late.push([out.length - 1, raw]);
      from = at + raw.length;
    }
    masked = out + masked.slice(from);
    // the marks in text order: merge the quoted and the address spans back by position
    let t = masked
      .replace(/[ \t]{2,}/gu, " ")
      .replace(/[ \t]+([,.;:!?])/gu, "$1")
      .replace(new RegExp(`([,!?;:])(?=[\\p{L}])`, "gu"), "$1 ")
      .replace(/(\p{Script=Cyrillic})\.(?=\p{Script=Cyrillic})/gu, "$1. ")
      .replace(WRONG, (all, edge, word) => edge + caseLike(word, RIGHT.get(word.toLowerCase())));
    // a word said twice at a sentence start: "Я я думаю" → "Я думаю"
    t = t.replace(/(^|[.!?…]\s+|\n\s*)([\p{L}]+)\s+([\p{L}]+)(?=[^\p{L}\p{N}]|$)/gu,
      (all, lead, a, b) => (a.toLowerCase() === b.toLowerCase() ? lead + a : all));
    if (mode !== "Корректура") {
      for (const [re, to] of PLAIN) t = t.replace(re, (all, edge, at, whole) => edge + caseLike(whole.slice(at + edge.length, at + all.length), to));
      t = t.replace(OPENERS, "$1");
    }
    t = t.replace(/(^|[.!?…]\s+|\n\s*)(\p{Ll})/gu, (all, lead, ch) => lead + ch.toUpperCase());
    if (mode === "Структура") t = t.replace(BREAK, "$1\n\n");
    // put the spans back: the marks stand in text order for two lists, told apart by a rebuild
    return restore(t, M, masked, kept, late);
  }
  // The marks of `masked` stand for quoted spans (in `kept`, by order) or addresses (in `late`, by
  // their place in `masked`); the edited text keeps the marks in the same order.
  function restore(edited, M, masked, kept, late) {
    const order = [];
    let q = 0, l = 0;
    for (let i = 0; i < masked.length; i++) {
      if (masked[i] !== M) continue;
      if (l < late.length && late[l][0] === i) order.push(late[l++][1]);
      else order.push(kept[q++]);
    }
    let k = 0;
    return edited.replace(new RegExp(M, "gu"), () => order[k++] ?? "");
  }

  const words = (s) => (String(s).match(/[\p{L}\p{N}]+(?:[-'’][\p{L}\p{N}]+)*/gu) || []).length;
  function resultInfo(before, after) {
    const w = words(after);
    return `${before === after ? "Без изменений · " : ""}${w} слов · ${[...after].length} знаков · ${Math.ceil(w / 200)} мин чтения`;
  }

  // The free blog outline: ideas around the topic, formats by channel, a call to action every third.
  const CHANNELS = { "Telegram": ["Короткий пост", "Разбор со скриншотами", "Опрос"], "VK": ["Клип", "Карусель", "Пост с опросом"],
    "Короткие видео": ["Сценарий", "Демонстрация", "Ответ на комментарий"] };
  const GOALS = { "Сохранения": "Сохрани, чтобы не потерять.", "Обсуждение": "Напиши в комментариях, как у тебя.",
    "Заявки": "Напиши в личные сообщения — помогу разобраться." };
  const IDEAS = [
    ["С чего начать: «%»", "пять простых шагов для новичка"],
    ["Частые ошибки в теме «%»", "три ошибки и как их избежать"],
    ["Мой опыт: «%»", "что получилось, что нет и почему"],
    ["«%» за 5 минут", "короткая инструкция с одним примером"],
    ["Мифы о «%»", "что на самом деле работает"],
    ["Подборка: лучшее по теме «%»", "инструменты, книги и люди"],
    ["Вопрос читателям о «%»", "что для вас сложнее всего"],
  ];
  const SPECIAL = [
    [/ии|нейросет|\bai\b|chatgpt|искусствен/iu, [["Нейросеть и «%»: честный тест", "что она делает лучше человека, а что хуже"], ["Промпт дня для темы «%»", "запрос, который можно повторить"]]],
    [/фото|видео|дизайн|монтаж|съёмк|съемк/iu, [["До и после: «%»", "один кадр, три правки"], ["Разбор работы: «%»", "что бы я изменил в композиции"]]],
    [/рецепт|кух|готов|блюд|выпечк|еда/iu, [["Рецепт недели: «%»", "ингредиенты и шаги на одной карточке"], ["Кухонный лайфхак: «%»", "как сэкономить время"]]],
  ];
  function ideaList(topic) {
    const list = IDEAS.slice();
    const special = SPECIAL.find(([re]) => re.test(topic));
    if (special) special[1].forEach((idea, i) => { list[1 + i * 3] = idea; });
    return list.map(([title, about]) => [title.replace("%", topic), about]);
  }
  function blogOutline({ topic, audience, channel, goal, mode, shift = 0 }, clock) {
    const formats = CHANNELS[channel] || CHANNELS.Telegram;
    const cta = GOALS[goal] || GOALS["Сохранения"];
    const ideas = ideaList(topic);
    const week = mode === "План на неделю";
    const head = [topic, channel, audience || "читатели канала", goal].join(" · ");
    const lines = [];
    for (let i = 0; i < (week ? 7 : 3); i++) {
      const [title, about] = ideas[(i + shift * 3) % 7];
      let line = `${title} — ${about}. Формат: ${formats[i % 3]}.`;
      if ((i + 1) % 3 === 0) line += ` ${cta}`;
      if (week) {
        const day = localClock(clock.midnight + (i + 1) * 86400000 + 3600000 * 3);
        lines.push(`${i + 1}. ${SHORT_DAYS[day.weekday]}, ${day.shown.slice(0, 5)} · ${line}`);
      } else lines.push(`${i + 1}. ${line}`);
    }
    return `${head}\n\n${lines.join("\n")}`;
  }

  // The writing desk's request to a model, as JSON text.
  function deskRequest(desk, settings, clock) {
    const base = { text: settings.text, mode: settings.mode, voice: settings.voice || "", date: clock.date };
    return JSON.stringify(desk === "editor" ? base : { ...base, audience: settings.audience, channel: settings.channel, goal: settings.goal });
  }

  const BAD_RESULT = /NaN|Infinity|undefined|null|∞/u;

  const rules = { localClock, dateDay, dayDate, timeMinutes, difference, routines, ownSkills, matches, schedules, habitsOf, metricsOf,
    dueRoutines, streakOf, habitText, metricText, metricInput, trends, homework, english, morning, ownPrompt, cleanCopy,
    resultInfo, blogOutline, deskRequest, DESKS, BUILT, LIMITS, DAILY_TITLE };
  // Node's tests read the rules through the test hook; in a page they stay inside.
  if (typeof document === "undefined") {
    window.irtaPeek?.(rules);
    return;
  }

  // ---- the page

  const el = (tag, cls, content) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (content !== undefined) e.textContent = content;
    return e;
  };
  const button = (cls, label) => {
    const b = el("button", cls, label);
    b.type = "button";
    return b;
  };
  const unsaved = () => toast("Не удалось сохранить. Проверь доступ к хранилищу браузера.");
  const byId = (id) => routines(db.created).find((r) => r.id === id) || null;

  // ---- results into the chat

  function routineDraft(prompt) {
    const value = String(prompt ?? "");
    if (value.length > LIMITS.prompt) { toast("Сократи запрос"); return false; }
    const state = window.composerState18?.();
    const go = () => openThread18(null, value);
    if (state && state.draft.trim() && state.draft !== value) {
      confirmAction("Заменить черновик сообщения?", "Заменить").then((yes) => { if (yes) go(); });
      return true;
    }
    go();
    return true;
  }

  function postRoutine(title, result, label = "Ирта · навык", project = null) {
    const target = addRowToOpen([String(title), String(result), String(label), [], null, project]);
    if (!target) return false;
    openThread18(target, null);
    return true;
  }
  // The open conversation is the last one the chat showed; a new one when none.
  function addRowToOpen(newRow) {
    let target = null;
    const ok = changeDb((d) => {
      newRow[row.id] = crypto.randomUUID();
      target = [newRow];
      d.chats.unshift(target);
    });
    if (!ok) { unsaved(); return null; }
    renderHistory();
    return target;
  }

  // ---- daily delivery

  let pendingToast = "";
  let delivering = false;
  const held = () => !!window.irtaQuiet || !!window.composerState18?.()?.busy || !!document.querySelector("dialog[open], [aria-modal='true']");

  async function deliverRoutines() {
    if (delivering || !account || held()) return 0;
    const clock = localClock();
    if (!dueRoutines(db, clock).length) return 0;
    delivering = true;
    try {
      if (signed18 && typeof window.syncWorkspace === "function") {
        try { await window.syncWorkspace(); } catch {}
        if (held()) return 0;
      }
      const due = dueRoutines(db, clock);
      if (!due.length) return 0;
      const rows = due.map((r) => [DAILY_TITLE + clock.shown, resultOf(r, "", clock), r.name, [], "daily"]);
      const ok = changeDb((d) => {
        let chat = dailyChat(d);
        const list = rows.slice();
        if (!chat) {
          chat = [];
          d.chats.push(chat);
        }
        for (const r of list) {
          if (!chat.length) r[row.id] = crypto.randomUUID();
          chat.push(r);
        }
        if (!record(d.sent)) d.sent = {};
        for (const r of due) d.sent[r.id] = clock.date;
      });
      if (!ok) return 0;
      renderHistory();
      say(DAILY_TITLE + due.map((r) => r.name).join(", "));
      return due.length;
    } finally {
      delivering = false;
    }
  }
  // A toast given while the window is hidden waits until it is shown.
  function say(line) {
    if (document.hidden) pendingToast = line;
    else toast(line);
  }
  document.addEventListener("visibilitychange", () => {
    if (document.hidden || !pendingToast) return;
    toast(pendingToast);
    pendingToast = "";
  });

  // The text a routine without field makes now.
  function resultOf(r, input, clock) {
    if (r.id === "morning") return morning(db, account && account.profile, clock);
    if (r.id === "english") return english(clock);
    if (r.own) return ownPrompt(r, input) ?? "";
    return "";
  }

  // ---- the store

  let tab = "all";
  let filter = "Все";
  let query = "";

  function pinsOf() {
    return new Set(Array.isArray(db.pins) ? db.pins.filter((p) => typeof p === "string") : []);
  }
  function togglePin(id) {
    const on = pinsOf().has(id);
    const ok = changeDb((d) => {
      const pins = Array.isArray(d.pins) ? d.pins : [];
      d.pins = on ? pins.filter((p) => p !== id) : [...pins, id];
    });
    if (!ok) return unsaved();
    toast(on ? "Удалено из «Моих»" : "Добавлено в «Мои»");
  }

  function card(r, pins, times) {
    const c = el("article", "routine35");
    c.dataset.id = r.id;
    const open = button("routineOpen35");
    const mark = el("span", "emoji35");
    mark.append(I(r.icon, 20));
    open.append(mark, el("strong", "", r.name), el("span", "about35", r.description));
    const time = times.get(r.id);
    const meta = (r.ai ? "1 ответ ИИ" : "Бесплатно") + " · " + (time && schedulable(r) ? "Ежедневно в " + time : r.category);
    open.append(el("small", "meta35", meta));
    open.addEventListener("click", () => openRoutine(r.id));
    const pin = button("pin35", pins.has(r.id) ? "★" : "☆");
    pin.title = pins.has(r.id) ? "Убрать из «Моих»" : "Добавить в «Мои»";
    pin.setAttribute("aria-label", pin.title);
    pin.setAttribute("aria-pressed", String(pins.has(r.id)));
    pin.addEventListener("click", () => {
      togglePin(r.id);
      const now = pinsOf().has(r.id);
      pin.textContent = now ? "★" : "☆";
      pin.setAttribute("aria-pressed", String(now));
      if (tab === "mine" && !now) drawList();
    });
    c.append(open, pin);
    return c;
  }

  // The cards are built when the list changes; a search or a filter only shows and hides them.
  let listBox = null;
  let cards = [];
  let emptyNote = null;
  function drawList() {
    if (!listBox || !listBox.isConnected) return;
    const pins = pinsOf();
    const times = schedules(db);
    const all = routines(db.created);
    const shown = tab === "mine" ? all.filter((r) => pins.has(r.id) || r.own || (times.has(r.id) && schedulable(r))) : all;
    cards = shown.map((r) => [r, card(r, pins, times)]);
    emptyNote = el("p", "empty15");
    const frag = document.createDocumentFragment();
    for (const [, c] of cards) frag.append(c);
    frag.append(emptyNote);
    listBox.replaceChildren(frag);
    filterList();
  }
  function filterList() {
    let n = 0;
    for (const [r, c] of cards) {
      const show = matches(r, query, tab === "mine" ? "Все" : filter);
      if (c.hidden === show) c.hidden = !show;
      if (show) n++;
    }
    if (!emptyNote) return;
    emptyNote.textContent = tab === "mine" && !query ? "Здесь будут закреплённые, свои и ежедневные навыки" : "Ничего не найдено";
    emptyNote.hidden = n > 0;
  }

  function drawStore(root, params = {}) {
    if (params.open) return drawRoutine(root, params.open, params);
    // the quick panel's "open in the chat" names a skill
    if (params.skill && byId(params.skill)) return drawRoutine(root, params.skill);
    if (params.edit) return drawEditor(root, params.edit, params);
    // a skill the quick panel relayed meanwhile comes in before the list is drawn
    window.takeSkills?.();
    const page = el("div", "page15 store35");
    const head = el("div", "storeHead35");
    head.append(el("h1", "", "Магазин навыков"));
    const add = button("primary15", "Новый навык");
    add.addEventListener("click", () => navigate("store", { edit: "new" }));
    head.append(add);
    const tabs = el("div", "segmented15");
    tabs.setAttribute("role", "tablist");
    for (const [id, label] of [["all", "Обзор"], ["mine", "Мои навыки"]]) {
      const b = button("", label);
      b.setAttribute("role", "tab");
      b.setAttribute("aria-checked", String(tab === id));
      b.setAttribute("aria-selected", String(tab === id));
      b.addEventListener("click", () => navigate(id === "mine" ? "mine" : "store"));
      tabs.append(b);
    }
    const search = el("input", "search35");
    search.type = "search";
    search.placeholder = "Найти навык";
    search.setAttribute("aria-label", "Найти навык");
    search.value = query;
    search.addEventListener("input", () => { query = search.value; filterList(); });
    const bar = el("div", "storeBar35");
    bar.append(tabs, search);
    const filters = el("div", "filters35");
    if (tab === "all") {
      for (const f of CATEGORIES) {
        const b = button("chip35", f);
        b.setAttribute("aria-pressed", String(f === filter));
        b.addEventListener("click", () => {
          filter = f;
          for (const o of filters.children) o.setAttribute("aria-pressed", String(o === b));
          filterList();
        });
        filters.append(b);
      }
    }
    listBox = el("div", "grid35");
    page.append(head, bar, filters, listBox);
    if (tab === "all") page.append(drawPacks());
    root.replaceChildren(page);
    drawList();
    entrance([head, bar, filters]);
  }

  // The role packs: each turns its local tools on or off in the composer's tool selector.
  function drawPacks() {
    const box = el("section", "packs35");
    box.append(el("h2", "", "Наборы инструментов для чата"));
    box.append(el("p", "note15", "Включённые инструменты появляются в чате, в списке «Навык», и работают без модели."));
    const grid = el("div", "grid35");
    const on = () => new Set(Array.isArray(db.on) ? db.on.filter(Number.isInteger) : []);
    for (const p of rolePacks65()) {
      const c = el("article", "pack35");
      c.append(el("strong", "", p.title), el("span", "about35", p.audience), el("small", "meta35", p.tools.map((i) => tools65[i]?.name).filter(Boolean).join(", ")));
      const b = button("quiet15");
      const label = () => { b.textContent = p.tools.every((i) => on().has(i)) ? "Выключить" : "Включить"; };
      label();
      b.addEventListener("click", () => {
        const all = p.tools.every((i) => on().has(i));
        const ok = changeDb((d) => {
          const list = new Set(Array.isArray(d.on) ? d.on.filter(Number.isInteger) : []);
          for (const i of p.tools) all ? list.delete(i) : list.add(i);
          d.on = [...list].sort((x, y) => x - y);
        });
        if (!ok) return unsaved();
        toast(all ? "Инструменты выключены" : "Инструменты включены в чате");
        label();
      });
      c.append(b);
      grid.append(c);
    }
    box.append(grid);
    return box;
  }

  // What the chat's shortcuts name, as the store's ids, with the desk's tool to start on.
  const SHORTCUTS = {
    "анализ данных": ["calc", 3], "палитра цветов": ["design", 0], "мониторинг метрик": ["metrics"],
    "отслеживание трендов": ["metrics"], калькулятор: ["calc", 11], бюджет: ["finance", 14],
    habits: ["habit"], calculator: ["calc"], digest: ["morning"],
  };
  const DESK_MODES = { editor: ["Корректура", "Живой язык", "Структура"], plan: ["Идеи", "План на неделю"] };

  // A text for the writing desk (the composer's tool run hands its draft over) waits in the
  // session; `mode` is the desk's mode to start in, when the request named one.
  function openRoutine(id, text = "", { mode = "" } = {}) {
    const [known, tool] = Object.hasOwn(SHORTCUTS, id) ? SHORTCUTS[id] : [String(id)];
    const r = byId(known);
    if (!r) return toast("Навык не найден");
    const params = { open: r.id };
    if (Number.isInteger(tool)) params.tool = String(tool);
    if (DESK_MODES[r.id]) {
      if (typeof text === "string" && text) {
        try { sessionStorage.setItem(keys.desk(r.id), text.slice(0, LIMITS.source)); } catch {}
      }
      if (DESK_MODES[r.id].includes(mode)) params.mode = mode;
    }
    navigate("store", params);
  }

  // The writing desk from a chat shortcut ({ kind, text }, and the message as typed) or from a
  // tool run (kind, draft). The typed request picks the mode: "живее" the lively editor,
  // "контент" the week's plan; a shortcut about a blog ("автор блога", "идеи для блога") is the
  // blog author's, whatever desk the shortcut table named.
  function openDesk(what, typed = "") {
    const shortcut = record(what);
    const asked = shortcut ? what : { kind: what, text: typed };
    const request = String(typed ?? "");
    const kind = asked.kind === "plan" || (shortcut && /^[^:—]*блог/iu.test(request)) ? "plan" : "editor";
    const mode = kind === "editor" ? (/живее/iu.test(request) ? "Живой язык" : "") : (/контент/iu.test(request) ? "План на неделю" : "");
    openRoutine(kind, typeof asked.text === "string" ? asked.text : "", { mode });
  }

  // A skill definition typed in the chat: the editor of a new skill, filled in, nothing saved yet.
  function openSkillEditor(skill) {
    const s = record(skill) ? skill : {};
    navigate("store", { edit: "new", title: text(s.title, LIMITS.title), text: text(s.text, LIMITS.text), ai: s.ai === false ? "0" : "1" });
  }

  function backBar(r) {
    const bar = el("div", "back35");
    const back = button("quiet15", "← Магазин навыков");
    back.addEventListener("click", () => navigate(tab === "mine" ? "mine" : "store"));
    bar.append(back);
    if (r && r.own) {
      const edit = button("quiet15", "Изменить");
      edit.addEventListener("click", () => navigate("store", { edit: r.id }));
      bar.append(edit);
    }
    return bar;
  }

  function heading(r) {
    const h = el("h1", "heading35");
    const mark = el("span", "emoji35");
    mark.append(I(r.icon, 22));
    h.append(mark, el("span", "", r.name));
    return h;
  }

  function drawRoutine(root, id, params = {}) {
    const r = byId(id);
    if (!r) {
      root.replaceChildren(el("p", "empty15", "Навык не найден"));
      return;
    }
    if (DESK_MODES[r.id]) return drawDesk(root, r, params.mode);
    const page = el("div", "page15 routinePage35");
    page.append(backBar(r));
    page.append(heading(r), el("p", "note15", r.description));
    if (r.id === "metrics") page.append(drawMetrics(r));
    else if (DESKS[r.id]) page.append(drawToolDesk(r, Number(params.tool)));
    else page.append(drawForm(r));
    if (r.id === "habit") page.append(drawHabits(r));
    if (r.id === "metrics") page.append(drawToolDesk(r, Number(params.tool)));
    if (schedulable(r)) page.append(drawSchedule(r));
    root.replaceChildren(page);
    entrance(page.children);
  }

  function field(r, max) {
    const input = max <= LIMITS.line ? el("input", "field35") : el("textarea", "field35");
    if (input.tagName === "INPUT") input.type = "text";
    input.maxLength = max;
    input.placeholder = r.field;
    input.setAttribute("aria-label", r.field);
    return input;
  }

  function drawForm(r) {
    const box = el("section", "card15 form35");
    const short = r.id === "habit";
    const input = r.field ? field(r, short ? LIMITS.line : LIMITS.field) : null;
    const label = r.ai ? "Подготовить запрос" : r.id === "habit" ? "Отметить за сегодня" : "Запустить в чате";
    const go = button("primary15", label);
    go.addEventListener("click", () => {
      const value = input ? input.value.trim() : "";
      if (input && !value) { toast("Заполни поле"); input.focus(); return; }
      const clock = localClock();
      if (r.id === "habit") return markHabit(value, true);
      if (r.id === "homework") return postRoutine(r.name, homework(value));
      if (r.own) {
        const prompt = ownPrompt(r, value);
        if (prompt === null) return toast("Сократи запрос");
        return r.ai ? routineDraft(prompt) : postRoutine(r.name, prompt);
      }
      postRoutine(r.name, resultOf(r, value, clock));
    });
    if (input) {
      box.append(input);
      input.addEventListener("keydown", (e) => { if (e.key === "Enter" && input.tagName === "INPUT") go.click(); });
    }
    const actions = el("div", "actions35");
    actions.append(go);
    if (r.id === "homework") {
      const ai = button("quiet15", "Разобрать с ИИ · 1 ответ");
      ai.addEventListener("click", () => {
        const value = input.value.trim();
        if (!value) return toast("Заполни поле");
        routineDraft(`${HOMEWORK_AI}\n${value}`);
      });
      actions.append(ai);
    }
    box.append(actions);
    return box;
  }

  // ---- habits

  function markHabit(name, mark, post = true) {
    const today = localClock().day;
    const key = fold(name.trim());
    let found = null;
    const ok = changeDb((d) => {
      if (!Array.isArray(d.habits)) d.habits = [];
      let h = d.habits.find((x) => record(x) && typeof x.name === "string" && fold(x.name.trim()) === key);
      if (!h) {
        h = { name: name.trim().slice(0, LIMITS.line), days: [] };
        d.habits.push(h);
      }
      if (!Array.isArray(h.days)) h.days = [];
      const has = h.days.includes(today);
      if (mark === true && !has) h.days.push(today);
      if (mark === "toggle") h.days = has ? h.days.filter((x) => x !== today) : [...h.days, today];
      found = h;
    });
    if (!ok) return unsaved();
    const h = habitsOf({ habits: [found] })[0];
    if (post) postRoutine("Трекер привычек", habitText(h, today));
  }

  function records(list, text, remove, pick) {
    const box = el("ul", "records35");
    for (const item of list) {
      const li = el("li");
      const main = button("recordMain35", text(item));
      main.addEventListener("click", () => pick(item));
      const del = button("iconButton15");
      del.append(I("close", 16));
      del.title = "Удалить";
      del.setAttribute("aria-label", "Удалить " + item.name);
      del.addEventListener("click", async () => {
        if (!(await confirmAction("Удалить запись вместе с историей?", "Удалить", { danger: true }))) return;
        if (!changeDb((d) => remove(d, item))) return unsaved();
        li.remove();
      });
      li.append(main, del);
      box.append(li);
    }
    return box;
  }

  function drawHabits() {
    const box = el("section", "card15");
    box.append(el("h2", "", "Мои привычки"));
    const today = localClock().day;
    const list = habitsOf(db);
    if (!list.length) box.append(el("p", "note15", "Напиши название привычки и отметь её за сегодня."));
    else box.append(records(list, (h) => `${h.days.has(today) ? "✓" : "○"} ${h.name} · дней подряд: ${streakOf(h.days, today)}`,
      (d, h) => { d.habits = d.habits.filter((x) => x !== h.stored); },
      (h) => markHabit(h.name, "toggle")));
    return box;
  }

  // ---- metrics

  function drawMetrics(r) {
    const wrap = el("div");
    const box = el("section", "card15 form35");
    const input = field(r, LIMITS.line);
    const save = button("primary15", "Записать значение");
    const history = button("quiet15", "История показателей");
    const compare = button("quiet15", "Сравнить тренды");
    save.addEventListener("click", () => {
      const value = input.value.trim();
      if (!value) return toast("Заполни поле");
      const got = metricInput(value);
      if (!got) return toast("Напиши название и число, например Просмотры 350");
      const date = localClock().date;
      let stored = null;
      const ok = changeDb((d) => {
        if (!Array.isArray(d.metrics)) d.metrics = [];
        let m = d.metrics.find((x) => record(x) && typeof x.name === "string" && fold(x.name.trim()) === fold(got.name));
        if (!m) {
          m = { name: got.name, values: [] };
          d.metrics.push(m);
        }
        if (!Array.isArray(m.values)) m.values = [];
        m.values.push({ date, n: got.n });
        stored = m;
      });
      if (!ok) return unsaved();
      postRoutine(r.name, metricText(metricsOf({ metrics: [stored] })[0]));
    });
    input.addEventListener("keydown", (e) => { if (e.key === "Enter") save.click(); });
    history.addEventListener("click", () => {
      const list = metricsOf(db).filter((m) => m.values.length);
      if (!list.length) return toast("Показателей пока нет");
      postRoutine("История показателей", list.map(metricText).join("\n\n"));
    });
    compare.addEventListener("click", () => modal({ title: "Сравнение трендов", content(body, close) {
      const area = el("textarea", "field35");
      area.placeholder = "Видео 50 90\nСтатьи 30 20";
      area.setAttribute("aria-label", "Темы и два числа");
      area.maxLength = LIMITS.field;
      const go = button("primary15", "Сравнить");
      go.addEventListener("click", () => {
        const got = trends(area.value);
        if (got.error) return toast(got.error);
        close(true);
        postRoutine("Сравнение трендов", got.text);
      });
      body.append(el("p", "note15", "Каждая строка — тема и два числа: было и стало."), area, go);
    } }));
    const actions = el("div", "actions35");
    actions.append(save, history, compare);
    box.append(input, actions);
    const list = el("section", "card15");
    list.append(el("h2", "", "Показатели"));
    const all = metricsOf(db);
    if (!all.length) list.append(el("p", "note15", "Запиши первое значение: название и число."));
    else list.append(records(all, (m) => metricText(m).split("\n")[0], (d, m) => { d.metrics = d.metrics.filter((x) => x !== m.stored); },
      (m) => { input.value = m.name + " "; input.focus(); }));
    wrap.append(box, list);
    return wrap;
  }

  // ---- tool desks

  function drawToolDesk(r, first) {
    const box = el("section", "card15 desk35");
    if (r.id === "metrics") box.append(el("h2", "", "Инструменты маркетолога"));
    const list = DESKS[r.id].map((i) => tools65[i]).filter(Boolean);
    let chosen = list.find((t) => t.index === first) || list[0];
    const picks = el("div", "filters35");
    const about = el("label", "note15");
    const input = el("textarea", "field35");
    input.maxLength = LIMITS.tool;
    input.rows = 2;
    const choose = (t) => {
      chosen = t;
      for (const b of picks.children) b.setAttribute("aria-pressed", String(b.dataset.index === String(t.index)));
      about.textContent = t.description;
      input.placeholder = t.example;
      input.setAttribute("aria-label", t.description);
    };
    for (const t of list) {
      const b = button("chip35", t.name);
      b.dataset.index = String(t.index);
      b.addEventListener("click", () => choose(t));
      picks.append(b);
    }
    const go = button("primary15", "Рассчитать бесплатно");
    go.addEventListener("click", () => {
      const value = input.value.trim();
      const out = run(chosen.index, value);
      if (!out || BAD_RESULT.test(out)) return toast("Проверь данные. Пример ввода — " + chosen.example);
      postRoutine(`${chosen.name} · ${value}`, out);
    });
    choose(chosen);
    const actions = el("div", "actions35");
    actions.append(go);
    box.append(picks, about, input, actions);
    return box;
  }

  // ---- schedule

  function drawSchedule(r) {
    const box = el("section", "card15 schedule35");
    box.append(el("h2", "", "Каждый день в"));
    const line = el("div", "actions35");
    const time = el("input", "time35");
    time.type = "time";
    time.setAttribute("aria-label", "Время");
    const state = el("p", "note15");
    const on = button("primary15");
    const off = button("quiet15", "Выключить");
    const draw = () => {
      const current = schedules(db).get(r.id);
      time.value = current || time.value || "09:00";
      on.textContent = current ? "Изменить" : "Включить";
      off.hidden = !current;
      state.textContent = current ? "Ежедневно в " + current : "";
    };
    on.addEventListener("click", () => {
      const value = timeMinutes(time.value) === null ? "09:00" : time.value;
      const ok = changeDb((d) => {
        if (!record(d.schedule)) d.schedule = {};
        d.schedule[r.id] = value;
      });
      if (!ok) return unsaved();
      toast("Ежедневно в " + value);
      draw();
      deliverRoutines();
    });
    off.addEventListener("click", () => {
      const ok = changeDb((d) => { if (record(d.schedule)) delete d.schedule[r.id]; });
      if (!ok) return unsaved();
      toast("Расписание отключено");
      draw();
    });
    line.append(time, on, off);
    box.append(line, state, el("p", "note15", "Чат «Мой день» · местное время. Если Ирта закрыта, запись появится при следующем входе в этот день."));
    draw();
    return box;
  }

  // ---- own skill editor

  function drawEditor(root, id, filled = {}) {
    const old = id === "new" ? null : ownSkills(db.created).find((s) => s.id === id);
    if (id !== "new" && !old) {
      root.replaceChildren(el("p", "empty15", "Навык не найден"));
      return;
    }
    const page = el("div", "page15 editor35");
    page.append(backBar(null), el("h1", "", old ? "Изменить навык" : "Новый навык"));
    const form = el("form", "card15 form35");
    const title = el("input", "field35");
    title.maxLength = LIMITS.title;
    title.placeholder = "Название";
    title.setAttribute("aria-label", "Название");
    title.value = old ? old.name : text(filled.title, LIMITS.title);
    let icon = old ? old.emoji : ICONS[0];
    const icons = el("div", "filters35");
    icons.setAttribute("aria-label", "Значок");
    for (const e of ICONS) {
      const b = button("chip35 icon35");
      b.append(I(DRAWN[e], 18));
      b.setAttribute("aria-label", e);
      b.setAttribute("aria-pressed", String(e === icon));
      b.addEventListener("click", () => {
        icon = e;
        for (const o of icons.children) o.setAttribute("aria-pressed", String(o === b));
      });
      icons.append(b);
    }
    const body = el("textarea", "field35");
    body.maxLength = LIMITS.text;
    body.rows = 6;
    body.placeholder = "Шаблон или инструкция. {текст} — место для ввода";
    body.setAttribute("aria-label", "Шаблон или инструкция");
    body.value = old ? old.text : text(filled.text, LIMITS.text);
    const aiRow = el("label", "switchRow15");
    aiRow.append(el("span", "", "Отправлять модели (1 ответ ИИ)"));
    const ai = el("input");
    ai.type = "checkbox";
    ai.setAttribute("role", "switch");
    ai.checked = old ? old.ai : filled.ai !== "0";
    aiRow.append(ai);
    const actions = el("div", "actions35");
    const save = button("primary15", "Сохранить");
    save.type = "submit";
    actions.append(save);
    if (old) {
      const del = button("danger15", "Удалить");
      del.addEventListener("click", async () => {
        if (!(await confirmAction("Удалить навык?", "Удалить", { danger: true }))) return;
        const ok = changeDb((d) => {
          d.created = (Array.isArray(d.created) ? d.created : []).filter((s) => !(record(s) && s.id === old.id));
          if (Array.isArray(d.pins)) d.pins = d.pins.filter((p) => p !== old.id);
          if (record(d.schedule)) delete d.schedule[old.id];
          if (record(d.sent)) delete d.sent[old.id];
        });
        if (!ok) return unsaved();
        toast("Навык удалён");
        navigate("mine");
      });
      actions.append(del);
    }
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      const name = title.value.trim();
      const textValue = body.value.trim();
      if (!name || !textValue) return toast("Добавь название и инструкцию");
      const taken = routines(db.created).some((r) => r.id !== (old && old.id) && fold(r.name.trim()) === fold(name));
      if (taken) return toast("Выбери другое название");
      const skill = { id: old ? old.id : crypto.randomUUID(), title: name, text: textValue, icon, ai: ai.checked };
      const ok = changeDb((d) => {
        const rest = (Array.isArray(d.created) ? d.created : []).filter((s) => !(record(s) && s.id === skill.id));
        d.created = [skill, ...rest];
        if ((skill.ai || skill.text.includes(SLOT)) && record(d.schedule)) delete d.schedule[skill.id];
      });
      if (!ok) return unsaved();
      toast("Навык сохранён");
      navigate("store", { open: skill.id });
    });
    form.append(title, icons, body, aiRow, actions);
    page.append(form);
    root.replaceChildren(page);
    title.focus();
  }

  // ---- the writing desk

  let deskTurn = 0;
  function drawDesk(root, r, asked = "") {
    const editor = r.id === "editor";
    const stored = record(db.author) ? db.author : {};
    const s = {
      voice: text(stored.voice, LIMITS.voice), audience: text(stored.audience, LIMITS.audience),
      channel: Object.hasOwn(CHANNELS, stored.channel) ? stored.channel : "Telegram",
      goal: Object.hasOwn(GOALS, stored.goal) ? stored.goal : "Сохранения",
    };
    const seed = sessionStorage.getItem(keys.desk(r.id)) || "";
    sessionStorage.removeItem(keys.desk(r.id));
    const modes = DESK_MODES[r.id];
    let mode = modes.includes(asked) ? asked : editor ? (/живее/iu.test(seed) ? modes[1] : modes[0]) : (/контент/iu.test(seed) ? modes[1] : modes[0]);
    let shift = 0;
    let last = null;
    const page = el("div", "page15 writing35");
    page.append(backBar(r), heading(r));
    const form = el("section", "card15 form35");
    const seg = el("div", "segmented15");
    seg.setAttribute("role", "radiogroup");
    for (const m of modes) {
      const b = button("", m);
      b.setAttribute("role", "radio");
      b.setAttribute("aria-checked", String(m === mode));
      b.addEventListener("click", () => {
        mode = m;
        for (const o of seg.children) o.setAttribute("aria-checked", String(o === b));
      });
      seg.append(b);
    }
    const source = el("textarea", "field35");
    source.maxLength = editor ? LIMITS.source : LIMITS.topic;
    source.rows = editor ? 8 : 2;
    source.placeholder = editor ? "Исходный текст" : "Тема публикации";
    source.setAttribute("aria-label", source.placeholder);
    source.value = seed.slice(0, source.maxLength);
    form.append(seg, source);
    let audience = null, channel = null, goal = null;
    if (!editor) {
      audience = el("input", "field35");
      audience.maxLength = LIMITS.audience;
      audience.placeholder = "Для кого";
      audience.setAttribute("aria-label", "Для кого");
      audience.value = s.audience;
      const select = (options, value, label) => {
        const x = el("select", "field35");
        x.setAttribute("aria-label", label);
        for (const o of options) x.append(new Option(o, o, false, o === value));
        return x;
      };
      channel = select(Object.keys(CHANNELS), s.channel, "Канал");
      goal = select(Object.keys(GOALS), s.goal, "Цель");
      const line = el("div", "actions35");
      line.append(channel, goal);
      form.append(audience, line);
    }
    const voice = el("textarea", "field35");
    voice.maxLength = LIMITS.voice;
    voice.rows = 2;
    voice.placeholder = "Мой стиль: что важно сохранить";
    voice.setAttribute("aria-label", "Что важно сохранить");
    voice.value = s.voice;
    form.append(voice);
    const actions = el("div", "actions35");
    const free = button("primary15", editor ? "Исправить бесплатно" : "Идеи бесплатно");
    const ai = button("quiet15", "С ИИ · 1 ответ");
    actions.append(free, ai);
    form.append(actions);
    const out = el("section", "card15 result35");
    out.hidden = true;
    const info = el("p", "note15 info35");
    const result = el("textarea", "field35 resultText35");
    result.readOnly = true;
    result.rows = 10;
    result.setAttribute("aria-label", "Результат");
    const tools = el("div", "actions35");
    const toEditor = button("quiet15", "В редактор");
    const copy = button("quiet15", "Копировать");
    const toChat = button("quiet15", "В чат");
    const other = button("quiet15", "Другой вариант");
    if (editor) tools.append(copy, toChat);
    else tools.append(other, toEditor, copy, toChat);
    out.append(info, result, tools);
    page.append(form, out);

    const settings = () => ({
      text: source.value.trim(), mode, voice: voice.value.trim(),
      audience: audience ? audience.value.trim() : s.audience, channel: channel ? channel.value : s.channel, goal: goal ? goal.value : s.goal,
    });
    const remember = (x) => {
      changeDb((d) => {
        d.author = { ...(record(d.author) ? d.author : {}), voice: x.voice, ...(editor ? {} : { audience: x.audience, channel: x.channel, goal: x.goal }) };
      });
    };
    const show = (before, after, used) => {
      last = { text: after, mode, ai: used };
      info.textContent = resultInfo(before, after);
      result.value = after;
      out.hidden = false;
    };
    const freeRun = () => {
      const x = settings();
      if (!x.text) return toast("Заполни поле");
      remember(x);
      if (editor) show(x.text, cleanCopy(x.text, mode), false);
      else show("", blogOutline({ topic: x.text, audience: x.audience, channel: x.channel, goal: x.goal, mode, shift }, localClock()), false);
    };
    free.addEventListener("click", () => { shift = 0; freeRun(); });
    other.addEventListener("click", () => { shift = (shift + 1) % 7; freeRun(); });
    ai.addEventListener("click", async () => {
      const x = settings();
      if (!x.text) return toast("Заполни поле");
      if (ai.disabled) return;
      remember(x);
      ai.disabled = true;
      const turn = ++deskTurn;
      try {
        let slots = null;
        try { slots = (await callApi("models"))?.slots ?? null; } catch {}
        const index = chatDefaultModel(slots);
        const gatewayId = Array.isArray(slots) && typeof slots[index] === "string" ? slots[index] : null;
        const reply = await callApi("chat", { model: chatModels[index].key, gatewayId, writing: r.id, text: deskRequest(r.id, x, localClock()) });
        if (turn !== deskTurn || !page.isConnected) return;
        if (reply && typeof reply.answer === "string" && reply.answer) show(x.text, reply.answer, true);
        else toast(reply && typeof reply.error === "string" && reply.error ? reply.error : "ИИ пока недоступен. Бесплатный режим работает.");
      } catch (e) {
        if (page.isConnected) toast(e && e.message ? e.message : "ИИ пока недоступен. Бесплатный режим работает.");
      } finally {
        ai.disabled = false;
      }
    });
    copy.addEventListener("click", async () => {
      if (!last) return;
      try {
        await navigator.clipboard.writeText(result.value);
        toast("Скопировано");
      } catch {
        result.focus();
        result.select();
        toast("Текст выделен");
      }
    });
    toChat.addEventListener("click", () => {
      if (!last) return;
      postRoutine(`${r.name} · ${last.mode}${last.ai ? " · ИИ" : ""}`, last.text);
    });
    toEditor.addEventListener("click", () => {
      const picked = result.selectionStart !== result.selectionEnd ? result.value.slice(result.selectionStart, result.selectionEnd) : result.value;
      if (picked.length > LIMITS.source) return toast("Выдели фрагмент до 6500 знаков");
      sessionStorage.setItem(keys.desk("editor"), picked);
      navigate("store", { open: "editor" });
    });
    root.replaceChildren(page);
    entrance(page.children);
  }

  addScreen("store", (root, params) => { tab = "all"; drawStore(root, params); });
  addScreen("mine", (root, params) => { tab = "mine"; drawStore(root, params); });

  Object.assign(window, { openRoutine, openDesk, openSkillEditor, routineDraft, postRoutine, deliverRoutines, cleanCopy, localClock });
})();
