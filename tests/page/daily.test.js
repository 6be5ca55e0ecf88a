// The skills store's rules without a page: the routine results, the search, the free editor, the
// day numbers and the daily delivery's decision in four time zones.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadDaily } = require("../support/daily");

const d = loadDaily();
const plain = (v) => JSON.parse(JSON.stringify(v));
const nb = (s) => s.replace(/_/g, "\u00a0");
// The local time `text` ("2025-03-30 10:30") in zone `tz`, as the page's clock reads it.
function at(tz, text) {
  process.env.TZ = tz;
  const [date, time = "12:00"] = text.split(" ");
  const [y, m, day] = date.split("-").map(Number);
  const [h, min] = time.split(":").map(Number);
  return d.localClock(new Date(y, m - 1, day, h, min).getTime());
}
test.after(() => { delete process.env.TZ; });

test("homework: the linear equations step by step, anything else a plan", () => {
  const cases = [
    ["2х+3=9", "2х+3=9\n1. Вычитаем (3) из обеих частей. Получаем 2x = 6.\n2. Делим обе части на 2. Получаем x = 3.\n3. Подставь ответ вместо x. Получилось 9?"],
    ["-x = 5", "-x = 5\n1. Вычитаем (0) из обеих частей. Получаем -1x = 5.\n2. Делим обе части на -1. Получаем x = -5.\n3. Подставь ответ вместо x. Получилось 5?"],
    ["X-4=-10", "X-4=-10\n1. Вычитаем (-4) из обеих частей. Получаем 1x = -6.\n2. Делим обе части на 1. Получаем x = -6.\n3. Подставь ответ вместо x. Получилось -10?"],
    ["3x=10", "3x=10\n1. Вычитаем (0) из обеих частей. Получаем 3x = 10.\n2. Делим обе части на 3. Получаем x = 3,333333.\n3. Подставь ответ вместо x. Получилось 10?"],
    ["0x+3=3", "0x+3=3\n1. Вычитаем (3) из обеих частей. Получаем 0x = 0.\n2. Равенство верно при любом x."],
    ["0x+3=4", "0x+3=4\n1. Вычитаем (3) из обеих частей. Получаем 0x = 1.\n2. Равенство невозможно. Решений нет."],
    ["99999999x=99999999", "99999999x=99999999\n1. Вычитаем (0) из обеих частей. Получаем 99_999_999x = 99_999_999.\n2. Делим обе части на 99_999_999. Получаем x = 1.\n3. Подставь ответ вместо x. Получилось 99_999_999?"],
  ];
  for (const [task, want] of cases) assert.equal(d.homework(task), nb(want), task);
  for (const task of ["123456789x=1", "2x+3", "реши задачу про поезд", "<b>x</b>=1"]) {
    assert.ok(d.homework(task).startsWith(`План работы над заданием «${task}»\n1. `), task);
    assert.equal(d.homework(task).split("\n").length, 5, task);
  }
});

test("metrics and trends: the difference, the last five values, and the refusals", () => {
  const diffs = [[1250, 1300, "↑ 50 (4 %)"], [1300, 1250, "↓ -50 (-3,8 %)"], [0, 5, "↑ 5"], [5, 0, "↓ -5 (-100 %)"],
    [-10, -5, "↑ 5 (50 %)"], [7, 7, "0 (0 %)"], [0.1, 0.3, "↑ 0,2 (200 %)"], [3, 3.12345, "↑ 0,123 (4,1 %)"]];
  for (const [a, b, want] of diffs) assert.equal(d.difference(a, b), want, `${a} → ${b}`);
  const values = ["2026-12-25", "2026-12-26", "2026-12-27", "2026-12-28", "2026-12-30", "2026-12-31"].map((date, i) => ({ date, n: 1000 + i * 50 }));
  assert.equal(d.metricText({ name: "Подписчики", values }),
    nb("Подписчики · 1_250 · ↑ 50 (4,2 %)\n26.12: 1_050 → 27.12: 1_100 → 28.12: 1_150 → 30.12: 1_200 → 31.12: 1_250"));
  assert.equal(d.metricText({ name: "Вес", values: [{ date: "2026-12-31", n: -2.5 }] }), "Вес · -2,5\n31.12: -2,5");
  const inputs = [["Подписчики 1250", { name: "Подписчики", n: 1250 }], ["Доход за день -3,5", { name: "Доход за день", n: -3.5 }],
    ["Просмотры 0.25", { name: "Просмотры", n: 0.25 }], ["Просмотры", null], ["1250", null], ["Рост 1e999", null], ["Рост NaN", null],
    ["Рост --5", null], ["Рост Infinity", null]];
  for (const [input, want] of inputs) assert.deepEqual(plain(d.metricInput(input)), want, input);

  assert.equal(d.trends("Видео 50 90\nСтатьи 30 20\nПодкасты 0 10").text,
    "Сравнение трендов\nВидео · 50 → 90 · ↑ 40 (80 %)\nПодкасты · 0 → 10 · ↑ 10\nСтатьи · 30 → 20 · ↓ -10 (-33,3 %)");
  const refused = [["Видео 1e999 2", "Проверь числа"], ["Видео NaN 2", "Проверь числа"], ["Видео 5 Infinity", "Проверь числа"],
    ["Видео --5 2", "Для каждой темы нужны два числа, например Видео 50 90"], ["Видео 50", "Для каждой темы нужны два числа, например Видео 50 90"],
    ["", "Для каждой темы нужны два числа, например Видео 50 90"]];
  for (const [input, want] of refused) assert.equal(d.trends(input).error, want, input);
});

test("habits: the streak counts back from today when marked, else from yesterday; odd records are passed over", () => {
  const today = 20000;
  const cases = [[[19999, 19998], "○", 2, 2], [[20000, 19999, 19997], "✓", 2, 3], [[], "○", 0, 0], [[19998], "○", 0, 1], [[20000], "✓", 1, 1]];
  for (const [days, mark, streak, total] of cases) {
    const [h] = d.habitsOf({ habits: [{ name: "Вода", days }] });
    assert.equal(d.streakOf(h.days, today), streak, String(days));
    assert.equal(d.habitText(h, today), `Вода · ${mark === "✓" ? "выполнено" : "ещё не отмечено"}\nДней подряд: ${streak} · Всего: ${total}`);
  }
  const odd = { habits: [null, "x", { name: 5 }, { name: "  " }, { name: "Бег", days: "no" }, { name: "Чтение", days: [1, "2", 3.5, 4] }] };
  assert.deepEqual(d.habitsOf(odd).map((h) => [h.name, [...h.days]]), [["Бег", []], ["Чтение", [1, 4]]]);
  assert.equal(d.habitsOf({ habits: Array.from({ length: 300 }, (_, i) => ({ name: "h" + i, days: [] })) }).length, 100);
  assert.deepEqual(d.metricsOf({ metrics: [{ name: "A", values: [{ date: "2026-1-1", n: 1 }, { date: "2026-01-02", n: "2" }, { date: "2026-01-03", n: 3 }] }, 7] })
    .map((m) => plain(m.values)), [[{ date: "2026-01-03", n: 3 }]]);
});

test("the store's search: names, descriptions and aliases, lower-cased with ё as е, by category", () => {
  const own = [{ id: "0b8e1f6a-1c2d-4e5f-8a9b-0c1d2e3f4a5b", title: "Ёлочный пост", text: "Напиши пост про {текст}", icon: "🎨", ai: true }];
  const all = d.routines(own);
  const found = (q, category = "Все") => plain(all.filter((r) => d.matches(r, q, category)).map((r) => r.id));
  assert.deepEqual(found("ОПЕЧАТКИ"), ["editor"]);
  assert.deepEqual(found("telegram"), ["plan"]);
  assert.deepEqual(found("елочный"), [own[0].id]);
  assert.deepEqual(found("палитра"), ["design"]);       // a desk is found by its tools' names
  assert.deepEqual(found("конверсия"), ["metrics"]);
  assert.deepEqual(found("тренды сравнение"), ["metrics"]);
  assert.deepEqual(found("", "Учёба"), ["homework", "english"]);
  assert.deepEqual(found("", "Свои"), [own[0].id]);
  assert.deepEqual(found("нет такого навыка"), []);
});

test("own skills: broken entries passed over, long ones cut, the template's {текст} split literally", () => {
  const id = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
  const created = [{ id: id(1), title: "x".repeat(60), text: "y".repeat(2000), icon: "🚀" }, { id: "nope", title: "A", text: "B" },
    { id: id(2), title: "  ", text: "B" }, null, { id: id(3), title: "<img src=x>", text: "без ввода", ai: false }];
  const own = d.ownSkills(created);
  assert.deepEqual(plain(own.map((s) => [s.name.length, s.text.length, s.emoji, s.ai, s.field])), [[45, 1800, "✨", true, ""], [11, 9, "✨", false, ""]]);
  const skill = { text: "Переведи: {текст}. И ещё раз: {текст}" };
  assert.equal(d.ownPrompt(skill, "$& и $$"), "Переведи: $& и $$. И ещё раз: $& и $$");
  assert.equal(d.ownPrompt(skill, "a".repeat(6000)), null);  // past 12,000 characters
});

test("the free editor: each rule, the protected parts, every misspelling with its capitalisation", () => {
  const cases = [
    ["Корректура", "привет ,мир.Как дела?хорошо", "Привет, мир. Как дела? Хорошо"],
    ["Корректура", "раз  \t два;три:четыре!пять", "Раз два; три: четыре! Пять"],
    ["Корректура", "Я я думаю так. Мы мы тоже.", "Я думаю так. Мы тоже."],
    ["Корректура", "в настоящий момент всё", "В настоящий момент всё"],
    ["Живой язык", "в настоящий момент всё. В связи с тем, что дождь, в случае если нужно", "Сейчас всё. Потому что дождь, если нужно"],
    ["Живой язык", "стоит отметить, что мы правы.\nНеобходимо отметить, что нет.", "Мы правы.\nНет."],
    ["Структура", "Начало. Во-первых, раз. Например, два. Итог.", "Начало.\n\nВо-первых, раз.\n\nНапример, два. Итог."],
    ["Корректура", "цитата «в  настоящий ,момент» и \"a  ,b\" и `x  ,y`", "Цитата «в  настоящий ,момент» и \"a  ,b\" и `x  ,y`"],
    ["Живой язык", "сайт https://ex.com/a?b=1,c  и ivan@mail.ru ,и example.com", "Сайт https://ex.com/a?b=1,c и ivan@mail.ru, и example.com"],
    ["Корректура", "```\nкод  ,тут\n```\nзделаем", "```\nкод  ,тут\n```\nСделаем"],
    ["Корректура", "ПРЕВЕТ и Превет и превет", "ПРИВЕТ и Привет и привет"],
    ["Корректура", "преветский вообщемто незнающий", "Преветский вообщемто незнающий"],
    ["Корректура", "<b>щас</b>", "<b>сейчас</b>"],
  ];
  for (const [mode, input, want] of cases) assert.equal(d.cleanCopy(input, mode), want, `${mode}: ${input}`);
  const list = [["превет", "привет"], ["привеит", "привет"], ["зделать", "сделать"], ["зделал", "сделал"], ["зделаем", "сделаем"],
    ["пожалуста", "пожалуйста"], ["пожалуйсто", "пожалуйста"], ["вообщем", "в общем"], ["вобщем", "в общем"], ["севодня", "сегодня"],
    ["сегодняшнийй", "сегодняшний"], ["завтро", "завтра"], ["интерестный", "интересный"], ["интерестно", "интересно"], ["текcт", "текст"],
    ["ашибка", "ошибка"], ["ашибки", "ошибки"], ["ошипки", "ошибки"], ["орфаграфия", "орфография"], ["граммотный", "грамотный"],
    ["приложэние", "приложение"], ["пишиться", "пишется"], ["потому-что", "потому что"], ["будующее", "будущее"],
    ["учавствовать", "участвовать"], ["получитьсяь", "получиться"], ["кампьютер", "компьютер"], ["спосибо", "спасибо"], ["сдесь", "здесь"],
    ["лудше", "лучше"], ["щас", "сейчас"], ["нравитьсяся", "нравится"], ["проблемма", "проблема"], ["расказать", "рассказать"],
    ["расскажуь", "расскажу"], ["програма", "программа"], ["незнаю", "не знаю"], ["прийдёт", "придёт"], ["придти", "прийти"],
    ["поэтомуто", "поэтому-то"], ["скоко", "сколько"], ["когдато", "когда-то"], ["каторый", "который"], ["помошник", "помощник"],
    ["возможнасть", "возможность"]];
  for (const [wrong, right] of list) assert.equal(d.cleanCopy(`и ${wrong} и`), `И ${right} и`, wrong);
  const text = "Слово ".repeat(1100);
  assert.equal(d.resultInfo(text.trim(), text.trim()), "Без изменений · 1100 слов · 6599 знаков · 6 мин чтения");
  assert.equal(d.resultInfo("a", "привет мир"), "2 слов · 10 знаков · 1 мин чтения");
});

test("day numbers step by one every local day, across summer time in every zone", () => {
  for (const tz of ["Europe/Moscow", "Europe/London", "America/New_York", "Asia/Kamchatka"]) {
    for (const [from, days] of [["2025-03-25", 14], ["2025-10-22", 14], ["2024-12-30", 4]]) {
      const first = at(tz, from + " 12:00").day;
      for (let i = 1; i < days; i++) {
        const [y, m, dd] = from.split("-").map(Number);
        const clock = d.localClock(new Date(y, m - 1, dd + i, 12).getTime());
        assert.equal(clock.day, first + i, `${tz} ${clock.date}`);
        assert.equal(d.dateDay(clock.date), clock.day, `${tz} ${clock.date}`);
        for (const time of ["00:00", "23:59"]) assert.equal(at(tz, `${clock.date} ${time}`).day, clock.day, `${tz} ${clock.date} ${time}`);
      }
    }
  }
  // east of Greenwich it is the plain midnight count
  const moscow = at("Europe/Moscow", "2025-03-30 09:00");
  assert.equal(moscow.day, Math.floor(new Date(2025, 2, 30).getTime() / 86400000));
  assert.equal(at("Europe/London", "2025-03-30 09:00").day, 20176);
  assert.equal(at("Europe/London", "2025-03-31 09:00").day, 20177);
  assert.equal(d.dayDate(20177), "2025-03-31");
});

test("the daily decision: once a day from the time on, judged by `sent` and by the rows, in four zones", () => {
  const skill = (n, text, ai) => ({ id: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`, title: "Свой " + n, text, ai });
  const created = [skill(1, "Выпей воды", false), skill(2, "Переведи {текст}", false), skill(3, "Спроси модель", true)];
  const dayRow = (clock, name) => [`Мой день · ${clock.shown}`, "…", name, [], "daily"];
  const due = (tz, time, db) => plain(d.dueRoutines({ created, chats: [], ...db }, at(tz, time)).map((r) => r.id));
  const cases = [
    // zone, local time now, record → ids due
    ["Europe/Moscow", "2026-12-31 10:30", { schedule: { morning: "08:00" } }, ["morning"]],
    ["Europe/Moscow", "2026-12-31 07:59", { schedule: { morning: "08:00" } }, []],
    ["Europe/Moscow", "2026-12-31 08:00", { schedule: { morning: "08:00", english: "07:00" } }, ["english", "morning"]],
    ["Europe/Moscow", "2026-12-31 10:30", { schedule: { morning: "08:00" }, sent: { morning: "2026-12-31" } }, []],
    ["Europe/Moscow", "2026-12-31 10:30", { schedule: { morning: "08:00" }, sent: { morning: "2026-12-30" } }, ["morning"]],
    // a future `sent` (the clock was ahead) blocks nothing
    ["Europe/Moscow", "2026-12-31 10:30", { schedule: { morning: "08:00" }, sent: { morning: "2027-01-05" } }, ["morning"]],
    // only fieldless routines without a model; odd times and deleted routines are passed over
    ["Asia/Kamchatka", "2026-12-31 23:59", { schedule: { [created[0].id]: "09:00", [created[1].id]: "09:00", [created[2].id]: "09:00",
      homework: "09:00", gone: "09:00", english: "25:00", morning: 800 } }, [created[0].id]],
    ["Europe/Moscow", "2026-12-31 10:30", { schedule: null, sent: "x" }, []],
    // spring forward: 02:30 never happens in New York on 9 March 2025, 03:00 comes instead
    ["America/New_York", "2025-03-09 03:01", { schedule: { morning: "02:30" } }, ["morning"]],
    ["America/New_York", "2025-03-09 01:59", { schedule: { morning: "02:30" } }, []],
    // the hour repeated in London on 26 October 2025: delivered in the first, not in the second
    ["Europe/London", "2025-10-26 01:45", { schedule: { morning: "01:30" }, sent: { morning: "2025-10-26" } }, []],
    ["Asia/Kamchatka", "2025-06-01 00:30", { schedule: { english: "00:00" }, sent: { english: "2025-05-31" } }, ["english"]],
  ];
  for (const [tz, time, db, want] of cases) assert.deepEqual(due(tz, time, db), want, `${tz} ${time} ${JSON.stringify(db)}`);

  // the rows count too: a clock moved back onto a delivered date, or another device's row
  const clock = at("America/New_York", "2026-12-31 10:30");
  const chats = [[["вопрос", "ответ", "Ирта", [], null]], [dayRow(clock, "Утренний дайджест")]];
  chats[1][0][6] = "id";
  assert.deepEqual(due("America/New_York", "2026-12-31 10:30", { schedule: { morning: "08:00", english: "08:00" }, sent: { morning: "2027-01-01" }, chats }), ["english"]);
  assert.deepEqual(due("America/New_York", "2027-01-01 10:30", { schedule: { morning: "08:00" }, sent: { morning: "2026-12-31" }, chats }), ["morning"]);
});

test("the writing desk's request and the blog outline", () => {
  const clock = at("Europe/Moscow", "2026-12-31 10:00");
  const settings = { text: "Текст", mode: "Живой язык", voice: "на ты", audience: "мамы", channel: "VK", goal: "Заявки" };
  assert.deepEqual(JSON.parse(d.deskRequest("editor", settings, clock)), { text: "Текст", mode: "Живой язык", voice: "на ты", date: "2026-12-31" });
  assert.deepEqual(JSON.parse(d.deskRequest("plan", settings, clock)),
    { text: "Текст", mode: "Живой язык", voice: "на ты", date: "2026-12-31", audience: "мамы", channel: "VK", goal: "Заявки" });
  const ideas = d.blogOutline({ topic: "домашний кофе", audience: "", channel: "Telegram", goal: "Обсуждение", mode: "Идеи" }, clock).split("\n");
  assert.equal(ideas[0], "домашний кофе · Telegram · читатели канала · Обсуждение");
  assert.equal(ideas.length, 5);
  assert.match(ideas[2], /^1\. С чего начать: «домашний кофе» — .* Формат: Короткий пост\.$/);
  assert.match(ideas[4], /^3\. .* Формат: Опрос\. Напиши в комментариях, как у тебя\.$/);
  const week = d.blogOutline({ topic: "нейросети для бизнеса", audience: "мамы", channel: "Короткие видео", goal: "Заявки", mode: "План на неделю", shift: 1 }, clock).split("\n");
  assert.deepEqual(week.slice(2).map((l) => l.slice(0, 13)), ["1. Пт, 01.01 ", "2. Сб, 02.01 ", "3. Вс, 03.01 ", "4. Пн, 04.01 ", "5. Вт, 05.01 ", "6. Ср, 06.01 ", "7. Чт, 07.01 "]);
  assert.match(week[2], /«нейросети для бизнеса» за 5 минут/u);  // "Другой вариант" starts three ideas on
  assert.match(week.join("\n"), /Нейросеть и «нейросети для бизнеса»/u);
});
