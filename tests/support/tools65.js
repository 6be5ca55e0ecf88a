// The local tools for node (the page scripts in a vm context) and the one table of cases that the
// node test, the Chromium test and the benchmark walk. Every answer here is written out by hand.
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const desktop = path.join(__dirname, "../../desktop");

// words.js, data.js and tools65.js as the chat page loads them.
function loadTools65() {
  const scope = vm.createContext({ URL, TextDecoder, module: { exports: {} } });
  scope.window = scope;
  const load = (f) => vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  load("words.js");
  load("client/data.js");
  load("client/tools65.js");
  return scope;
}

const nb = (s) => s.replace(/_/g, "\u00a0");  // "40_000,00" → "40 000,00" with the no-break space

// [index, name, example answer, an input it refuses]
const TOOLS = [
  [0, "Палитра цветов", "#1C3854  #285077  #336699  #7094B8  #B8C9DB", "#GGGGGG"],
  [1, "Маркетплейсы", "Прибыль: 925,00 ₽\nКомиссия: 375,00 ₽\nМаржа: 37,00 %", "2500 1200"],
  [2, "Редактор текста", "Привет, мир! Сайт example.com готов. Заходи", "   "],
  [3, "Анализ данных", "Сумма: 53,50\nСреднее: 13,38\nМинимум: 4,00\nМаксимум: 30,00", "1,2,3"],
  [4, "Форматы фото", nb("Пост: 1_080,00 × 1_350,00 px\nСторис: 1_080,00 × 1_920,00 px"), "0"],
  [5, "Идеи для блога", "1. С чего начать: домашний кофе за пять шагов\n2. Частые ошибки — домашний кофе: как их избежать\n"
    + "3. Личный опыт: что я понял, разбираясь в теме «домашний кофе»", ""],
  [6, "Планировщик", "День 1, 9:00 — Почта\nДень 1, 9:30 — Отчёт\nДень 1, 10:00 — Созвон с командой", " , ,\n"],
  [7, "Карточка товара", "Рюкзак\n\nМатериал: хлопок.\nГлавное преимущество: водоотталкивающая пропитка.\n\n"
    + "Рюкзак — для тех, кто ценит качество каждый день. Водоотталкивающая пропитка — то, что отличает товар от похожих. "
    + "Бережно упакуем и быстро отправим.", "Рюкзак, хлопок"],
  [8, "Путешествия", "Сборы: Казань\n☐ Паспорт и билеты\n☐ Бронь жилья\n☐ Банковская карта и наличные\n☐ Телефон, зарядка и пауэрбанк\n"
    + "☐ Лекарства и аптечка\n☐ Одежда по погоде\n☐ Удобная обувь\n☐ Средства гигиены\n☐ Страховка", ""],
  [9, "Генератор CSS", "background: linear-gradient(135deg, #3B82F6, #9333EA);", "#3B82F6"],
  [10, "Конспект", "• Кофе бодрит утром.\n• Свежий кофе лучше молоть перед варкой.\n• Кофе и вода — главное в чашке.", "а и в, да."],
  [11, "Калькулятор", "50,00", "5 / 0"],
  [12, "Контент-план", "Понедельник — полезный совет: домашний кофе\nВторник — история из опыта: домашний кофе\n"
    + "Среда — разбор частой ошибки: домашний кофе\nЧетверг — вопрос подписчикам: домашний кофе\nПятница — подборка: домашний кофе\n"
    + "Суббота — закулисье: домашний кофе\nВоскресенье — итоги недели: домашний кофе", ""],
  [13, "Типографика", "Подпись: 12,80 px\nТекст: 16,00 px\nH3: 20,00 px\nH2: 25,00 px\nH1: 31,25 px", "-16"],
  [14, "Бюджет", nb("Нужды (50 %): 40_000,00 ₽\nЖелания (30 %): 24_000,00 ₽\nНакопления (20 %): 16_000,00 ₽"), "Infinity"],
  [15, "SEO-анализ", "Слов в тексте: 11\n1. кофе — 3 (27,27 %)\n2. вода — 2 (18,18 %)\n3. бодрит — 1 (9,09 %)\n"
    + "4. мягкая — 1 (9,09 %)\n5. свежий — 1 (9,09 %)", "и в на"],
  [16, "Деловые письма", "Здравствуйте, Анна!\n\nПрошу подготовить отчёт до пятницы. Если понадобятся уточнения или помощь, "
    + "напишите — отвечу в тот же день.\n\nСпасибо!\nС уважением,", "Анна, отчёт"],
  [17, "Чек-лист", "☐ Хлеб\n☐ Молоко\n☐ Кофе", ""],
  [18, "Конверсия", "Конверсия: 2,50 %", "0 25"],
  [19, "Цена клика", "Цена клика: 20,00 ₽", "5000 0"],
  [20, "ROAS", "ROAS: 300,00 %", "150000 0"],
  [21, "Цена лида", "Цена лида: 500,00 ₽", "30000 0"],
  [22, "CTR", "CTR: 1,50 %", "120 0"],
  [23, "Вовлечённость", "Вовлечённость: 5,00 %", "450 0"],
  [24, "Цена со скидкой", nb("Цена со скидкой: 2_541,50 ₽"), "2990 150"],
  [25, "Средний чек", nb("Средний чек: 1_500,00 ₽"), "240000 0"],
  [26, "Запас товара", "Запас товара: 28,33 дн.", "340 0"],
  [27, "Безубыточность", "Безубыточность: 150,00 шт.", "90000 900 900"],
  [28, "Цена проекта", nb("Цена проекта: 100_000,00 ₽"), "40 2500 1"],
  [29, "Темп прироста", "Темп прироста: 25,00 %", "0 150000"],
  [30, "HEX в RGB", "rgb(59, 130, 246)", "#GGGGGG"],
  [31, "RGB в HEX", "#3B82F6", "59 130 256"],
  [32, "Высота макета", "Высота макета: 810,00 px", "1440 0 9"],
  [33, "Размер в rem", "Размер в rem: 1,50 rem", "24 0"],
  [34, "Печать в пикселях", nb("Печать в пикселях: 2_480,00 px"), "210 -300"],
  [35, "Контраст цветов", "Контраст цветов: 21,00:1", "#000000"],
  [36, "Счётчик слов", "Слов: 6\nСимволов: 41\nБез пробелов: 36\nПредложений: 2", "— …"],
  [37, "Время чтения", "Время чтения: 2 с\nСлов: 6", "..."],
  [38, "Без повторов", "Хлеб\nмолоко\nкофе", ""],
  [39, "По алфавиту", "арбуз\nёж\nЕль\nяблоко", ""],
  [40, "Регистр текста", "ВЕРХНИЙ РЕГИСТР:\nПРИВЕТ. КАК ДЕЛА?\n\nнижний регистр:\nпривет. как дела?\n\nКак в предложении:\nПривет. Как дела?", ""],
  [41, "Хештеги", "#кофе #домашнийбариста #утро", "#, !"],
  [42, "Формат JSON", "{\n  \"name\": \"Ирта\",\n  \"tags\": [\n    1,\n    2\n  ]\n}", "{\"a\":}"],
  [43, "Кодирование URL", "%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82%20%D0%BC%D0%B8%D1%80", "\ud800"],
  [44, "Параметры ссылки", "Сайт: example.com\nПуть: /catalog\nutm_source = telegram\nutm_medium = post", "не ссылка"],
  [45, "Имена переменных", "camelCase: imyaPolzovatelya\nPascalCase: ImyaPolzovatelya\nsnake_case: imya_polzovatelya\n"
    + "kebab-case: imya-polzovatelya\nCONSTANT_CASE: IMYA_POLZOVATELYA", "!!!"],
  [46, "CSS-сетка", ".grid {\n  display: grid;\n  grid-template-columns: repeat(3, 1fr);\n  gap: 24px;\n}", "0 24"],
  [47, "Unix-время", "2023-11-14T22:13:20Z", "123456789012"],
  [48, "Результат теста", "Результат теста: 84,00 %", "51 50"],
  [49, "Гипотенуза", "Гипотенуза: 5,00", "3"],
  [50, "Площадь круга", "Площадь круга: 314,16", "--5"],
  [51, "Скорость", "Скорость: 75,00 км/ч", "150 0"],
  [52, "План чтения", "План чтения: 23,00 стр. в день", "320 0"],
  [53, "Температура", "Температура: 23,00 °F", "-300"],
  [54, "Расход топлива", "Расход топлива: 7,50 л/100 км", "45 0"],
  [55, "Разделить счёт", nb("Разделить счёт: 1_600,00 ₽"), "4800 0"],
  [56, "Пересчёт рецепта", "Пересчёт рецепта: 450,00", "300 0 6"],
  [57, "Стоимость встречи", nb("Стоимость встречи: 18_000,00 ₽"), "6 1,5"],
  [58, "Ресурс команды", "Ресурс команды: 300,00 ч", "NaN"],
  [59, "Повестка встречи", "1. Приветствие и цель встречи — 5 мин\n2. Итоги спринта — 10 мин\n3. Планы — 10 мин\n4. Вопросы — 10 мин\n"
    + "5. Итоги и следующие шаги — 5 мин\nВсего: 40 мин", ""],
];

const seventeen = Array.from({ length: 17 }, (_, i) => `Задача ${i + 1}`);
const slots = ["9:00", "9:30", "10:00", "10:30", "11:00", "11:30", "12:00", "12:30", "13:00", "13:30", "14:00", "14:30",
  "15:00", "15:30", "16:00", "16:30"];

// [index, input, answer]: the edges the tools must get right, and inputs they must not take.
const EDGES = [
  [1, "2500 1200 0", nb("Прибыль: 1_300,00 ₽\nКомиссия: 0,00 ₽\nМаржа: 52,00 %")],
  [1, "2500 1200 100", nb("Прибыль: -1_200,00 ₽\nКомиссия: 2_500,00 ₽\nМаржа: -48,00 %")],
  [1, "0 1200 15", ""],
  [1, "2500 1200 100,5", ""],
  [1, "2500 -1200 15", ""],
  [1, "-2500 1200 15", ""],
  [3, "-5 10", "Сумма: 5,00\nСреднее: 2,50\nМинимум: -5,00\nМаксимум: 10,00"],
  [3, "1" + "0".repeat(400), ""],
  [4, "1e999", ""],
  [13, "0", ""],
  [14, "0", ""],
  [6, seventeen.join(", "), [...slots.map((t, i) => `День 1, ${t} — Задача ${i + 1}`), "День 2, 9:00 — Задача 17"].join("\n")],
  [6, "Почта\nОтчёт, Созвон", "День 1, 9:00 — Почта\nДень 1, 9:30 — Отчёт\nДень 1, 10:00 — Созвон"],
  [27, "90000 901 900", nb("Безубыточность: 90_000,00 шт.")],
  [27, "90000 899 900", ""],
  [47, "0", "1970-01-01T00:00:00Z"],
  [47, "99999999999", "5138-11-16T09:46:39Z"],
  [47, "-1", ""],
  [35, "#FFFFFF #000000", "Контраст цветов: 21,00:1"],
  [35, "#777777 #FFFFFF", "Контраст цветов: 4,48:1"],
  [53, "−5", "Температура: 23,00 °F"],
  [53, "-273,15", "Температура: -459,67 °F"],
  [0, "#fff", "#8C8C8C  #C7C7C7  #FFFFFF  #FFFFFF  #FFFFFF"],
  // a tool's own answer pasted back is one number; with an ordinary space it is two
  [14, nb("50_000,00"), nb("Нужды (50 %): 25_000,00 ₽\nЖелания (30 %): 15_000,00 ₽\nНакопления (20 %): 10_000,00 ₽")],
  [14, "50 000,00", ""],
  // the three parts add up to the income to the kopeck
  [14, "100,01", "Нужды (50 %): 50,01 ₽\nЖелания (30 %): 30,00 ₽\nНакопления (20 %): 20,00 ₽"],
  [14, "1000,05", "Нужды (50 %): 500,03 ₽\nЖелания (30 %): 300,02 ₽\nНакопления (20 %): 200,00 ₽"],
  [11, "-3 − 2", "-5,00"],
  [11, "7 ÷ 2 =", "3,50"],
  [11, nb("1_000_000 × 3"), nb("3_000_000,00")],
  [11, "0,001 - 0,001", "0,00"],
  [11, "2 ^ 3", ""],
  // a tool takes a decimal comma only: "2.500" may mean 2500
  [28, "40 2.500", ""],
  [11, "3.5 * 2", ""],
  [3, "1.5 2", ""],
  [2, "сайт   example.com .Пиши на ivan@mail.ru ,файл отчёт.pdf ,ссылка https://a.ru/x?y=1,2 !Готово",
    "сайт example.com. Пиши на ivan@mail.ru, файл отчёт.pdf, ссылка https://a.ru/x?y=1,2! Готово"],
  [2, "Цена 3.5 ,а не 3,5 .Ок", "Цена 3.5, а не 3,5. Ок"],
  [2, "Открой .env  и  www.Example.Com/Path ,потом т.е. всё", "Открой .env и www.Example.Com/Path, потом т.е. всё"],
  [2, "Строка  одна\n\nСтрока две", "Строка одна\n\nСтрока две"],
  [42, "[12345678901234567890, 1.50, 1e5, {}, [], \"a\\\"b\"]", "[\n  12345678901234567890,\n  1.50,\n  1e5,\n  {},\n  [],\n  \"a\\\"b\"\n]"],
  [42, "[".repeat(101) + "]".repeat(101), ""],
  [42, "[".repeat(100) + "]".repeat(100), "[".repeat(99).split("").map((b, i) => `${b}\n${"  ".repeat(i + 1)}`).join("") + "[]"
    + Array.from({ length: 99 }, (_, i) => `\n${"  ".repeat(98 - i)}]`).join("")],
  [43, "a b&c", "a%20b%26c"],
  [44, "example.com/?q=%3Cb%3E&q=2#top", "Сайт: example.com\nПуть: /\nq = <b>\nq = 2\nЯкорь: top"],
  [45, "userName 2fa", "camelCase: userName2fa\nPascalCase: UserName2fa\nsnake_case: user_name_2fa\nkebab-case: user-name-2fa\nCONSTANT_CASE: USER_NAME_2FA"],
  [45, "2 факторный вход", "camelCase: _2FaktornyyVkhod\nPascalCase: _2FaktornyyVkhod\nsnake_case: _2_faktornyy_vkhod\nkebab-case: _2-faktornyy-vkhod\nCONSTANT_CASE: _2_FAKTORNYY_VKHOD"],
  // a word with a hyphen is one word, counted once in the total and in its share
  [15, "Кофе-машина и кофе", "Слов в тексте: 3\n1. кофе-машина — 1 (33,33 %)\n2. кофе — 1 (33,33 %)"],
  [37, Array(400).fill("слово").join(" "), "Время чтения: 134 с (2 мин 14 с)\nСлов: 400"],
  [38, "Кофе\nкофе\nКОФЕ\nчай", "Кофе\nчай"],
  [31, "rgb(59, 130, 246)", "#3B82F6"],
  [31, "59 130 246,5", ""],
  [46, "2,5 24", ""],
  [17, "<b>Хлеб</b>", "☐ <b>Хлеб</b>"],
];

// Inputs no tool that reads numbers may take.
const BAD_NUMBERS = ["1e999", "NaN", "Infinity", "--5", "1,2,3", "0x10", "5 ₽", "1_000"];
const NUMBER_TOOLS = [1, 3, 4, 11, 13, 14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 46, 48, 49, 50, 51,
  52, 53, 54, 55, 56, 57, 58];
const COLOUR_TOOLS = [0, 9, 30, 35];

// Local answers under a fixed clock; the tests run in the time zone Europe/Moscow.
const at = (iso) => Date.parse(iso);
const MORNING = at("2026-12-31T07:05:00Z");  // 10:05 in Moscow, a Thursday
const MIDNIGHT = at("2026-12-31T22:30:00Z");  // past midnight in Moscow: already the new year
const TZ = "Europe/Moscow";
const label = "Ирта · без модели";
const said = (name, answer) => ({ name, answer, label });
// [text, clock, answer]
const LOCALS = [
  ["15 % от 2400", MORNING, said("percent", "360")],
  ["Сколько 15% от 2400?", MORNING, said("percent", "360")],
  ["сколько будет 12,5 % от 80000", MORNING, said("percent", nb("10_000"))],
  ["2+2", MORNING, said("arithmetic", "4")],
  ["2 × 3,5 =", MORNING, said("arithmetic", "7")],
  ["10 / 4?", MORNING, said("arithmetic", "2,5")],
  ["0.1+0.2", MORNING, said("arithmetic", "0,3")],
  ["-7 − 3", MORNING, said("arithmetic", "-10")],
  ["1 ÷ 3", MORNING, said("arithmetic", "0,33333333333333")],
  ["9999999999*9999999999", MORNING, said("arithmetic", nb("99_999_999_980_000_000_000"))],
  ["5/0", MORNING, said("arithmetic", "Делить на ноль нельзя.")],
  ["0 / 0 =", MORNING, said("arithmetic", "Делить на ноль нельзя.")],
  ["Который час?", MORNING, said("time", "10:05")],
  ["время", MORNING, said("time", "10:05")],
  ["сколько  времени", MORNING, said("time", "10:05")],
  ["время", MIDNIGHT, said("time", "1:30")],
  ["дата", MORNING, said("date", "четверг, 31 декабря 2026 г.")],
  ["Какой сегодня день?", MORNING, said("date", "четверг, 31 декабря 2026 г.")],
  ["какое сегодня число", MORNING, said("date", "четверг, 31 декабря 2026 г.")],
  ["дата", MIDNIGHT, said("date", "пятница, 1 января 2027 г.")],
  ["дата", at("2027-05-03T09:00:00Z"), said("date", "понедельник, 3 мая 2027 г.")],
  ["заметка: купить хлеб", MORNING, said("note", "Сохранила в этом чате.")],
  ["Заметка позвонить маме", MORNING, said("note", "Сохранила в этом чате.")],
  ["мои устройства", MORNING, { name: "devices", open: "devices" }],
  ["Буфер обмена", MORNING, { name: "devices", open: "devices" }],
  ["продолжить на другом устройстве", MORNING, { name: "devices", open: "devices" }],
  ["история поручений", MORNING, { name: "history", open: "history" }],
  // the private openings keep arithmetic, time, date and notes for the model
  ...["между нами 2+2", "Между нами, который час", "не запоминай: дата", "это личное заметка: код 1234", "не запоминай 5/0",
    "", "   ", "12345678901+1", "2+2+2", "1e3*2", "заметка:", "заметкам нужно место", "как очистить буфер обмена",
    "время летит", "15 % от", "дата рождения Пушкина"].map((text) => [text, MORNING, null]),
];

// [index, input, answer]: every example (input null: the tool's own), every refused input and edge;
// the pages are compared on these character for character.
const RUNS = [...TOOLS.map(([i, , answer]) => [i, null, answer]), ...TOOLS.map(([i, , , bad]) => [i, bad, ""]), ...EDGES];

// Evaluated in a page that loads the tools (Chromium, the chat window): what `run` and `local65`
// answer to those lists.
function answersInPage(runs, locals) {
  return {
    runs: runs.map(([i, input]) => run(i, input ?? tools65[i].example)),
    locals: locals.map(([text, now]) => local65(text, now)),
  };
}
const answersScript = () => `(${answersInPage})(${JSON.stringify(RUNS)}, ${JSON.stringify(LOCALS)})`;

// Compares a page's answers with the table, naming the case that differs.
function sameAnswers(assert, got) {
  got.runs.forEach((g, k) => assert.equal(g, RUNS[k][2], `${RUNS[k][0]}: ${String(RUNS[k][1] ?? "example").slice(0, 60)}`));
  got.locals.forEach((g, k) => assert.deepEqual(g, LOCALS[k][2], LOCALS[k][0]));
}

module.exports = { loadTools65, TOOLS, EDGES, RUNS, BAD_NUMBERS, NUMBER_TOOLS, COLOUR_TOOLS, LOCALS, TZ, desktop, answersScript, sameAnswers };
