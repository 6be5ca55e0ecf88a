// Provides: tools65, run, local65, toolSelector65, toolSend65, rolePacks65, figure65. Uses: addressTokens, decodeText, packs65, roles65.
// Answers made in the page without a model: the local tools as one table (indexes are stored in
// `db.on`, packs and synchronised records, so a tool keeps its index for good) and the local answers.
// Node loads this file too; nothing here touches the DOM but the selector.
(() => {
  "use strict";

  // ---- Numbers: read and written in Russian format, by our own code so every engine prints the same

  const NBSP = "\u00a0";
  // Groups of three digits joined by a no-break space ("50 000,00", a tool's own answer pasted back).
  const N = "[-−]?(?:\\d{1,3}(?:[\\u00a0\\u202f]\\d{3})+|\\d+)";
  // Tools take a decimal comma only: "2.500" may well mean two and a half thousand.
  const TOOL_N = `${N}(?:,\\d+)?`;
  const NUMBER = new RegExp(`^${TOOL_N}$`, "u");
  // Ordinary spaces separate numbers; no-break spaces group digits inside one.
  const GAPS = /[\t\n\v\f\r \u1680\u2000-\u200a\u2028\u2029\u205f\u3000]+/u;

  const value = (token) => Number(token.replace(/[\u00a0\u202f]/gu, "").replace("−", "-").replace(",", "."));
  const toNumber = (token) => (NUMBER.test(token) ? value(token) : NaN);

  // Every number of a text separated by spaces, or null when one is not a finite number.
  function numbers(text) {
    const values = String(text).split(GAPS).filter(Boolean).map(toNumber);
    return values.every(Number.isFinite) ? values : null;
  }

  // "1.2345e+25" as plain decimal digits.
  function expand(s) {
    const m = /^(\d+)(?:\.(\d+))?e([+-]\d+)$/u.exec(s);
    if (!m) return s;
    const digits = m[1] + (m[2] || "");
    const point = m[1].length + Number(m[3]);
    if (point <= 0) return `0.${"0".repeat(-point)}${digits}`;
    if (point >= digits.length) return digits + "0".repeat(point - digits.length);
    return `${digits.slice(0, point)}.${digits.slice(point)}`;
  }

  // A number with `decimals` fixed decimals, or (without) at most 14 significant digits. Throws
  // on a non-finite value: `run` and `local65` turn that into no answer.
  function figure(x, decimals) {
    if (!Number.isFinite(x)) throw new RangeError("not a finite number");
    const a = Math.abs(x);
    let s;
    if (decimals === undefined) {
      s = expand(a.toPrecision(14));
      if (s.includes(".")) s = s.replace(/0+$/u, "").replace(/\.$/u, "");
    } else {
      s = a < 1e21 ? a.toFixed(decimals) : expand(a.toPrecision(21)) + (decimals ? `.${"0".repeat(decimals)}` : "");
    }
    const [whole, part] = s.split(".");
    const body = whole.replace(/\B(?=(?:\d{3})+$)/gu, NBSP) + (part ? `,${part}` : "");
    return x < 0 && /[1-9]/u.test(s) ? `-${body}` : body;
  }
  const money = (x) => figure(x, 2);
  const count = (n) => figure(n, 0);

  // ---- Shared readers --------------------------------------------------------------------------

  function colour(text) {
    const m = /^#?([0-9a-f]{6}|[0-9a-f]{3})$/iu.exec(String(text).trim());
    if (!m) return null;
    const h = m[1].length === 3 ? [...m[1]].map((c) => c + c).join("") : m[1];
    return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
  }
  const hex = (rgb) => `#${rgb.map((c) => c.toString(16).padStart(2, "0")).join("").toUpperCase()}`;

  function colours(text, n) {
    const parts = String(text).split(/[\s,]+/u).filter(Boolean);
    const found = parts.map(colour);
    return found.length === n && found.every(Boolean) ? found : null;
  }

  // Items of a list: separated by commas or lines.
  const items = (text) => String(text).split(/[,\n]/u).map((s) => s.trim()).filter(Boolean);
  // Lines when the text has several, else comma-separated items.
  const entries = (text) => (/\n/u.test(text) ? text.split(/\r?\n/u).map((s) => s.trim()).filter(Boolean) : items(text));

  const lower = (s) => s.toLowerCase().replace(/ё/gu, "е");
  const WORD = /[\p{L}\p{N}]+(?:['’-][\p{L}\p{N}]+)*/gu;
  // Words of more than three letters, lower-cased: the ones that carry a text's subject.
  const keyWords = (text) => (lower(text).match(WORD) || []).filter((w) => w.replace(/[^\p{L}]/gu, "").length > 3);

  // The `n` most frequent key words, ties in order of first use.
  function frequent(text, n) {
    const counts = new Map();
    for (const w of keyWords(text)) counts.set(w, (counts.get(w) || 0) + 1);
    return [...counts].sort((a, b) => b[1] - a[1]).slice(0, n);
  }

  function sentences(text) {
    const out = [];
    let from = 0;
    for (const m of text.matchAll(/[.!?…]+(?=\s|$)|\n/gu)) {
      const end = m.index + m[0].length;
      const s = text.slice(from, end).trim();
      if (s) out.push(s);
      from = end;
    }
    const rest = text.slice(from).trim();
    if (rest) out.push(rest);
    return out;
  }

  const clock = (minutes) => `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, "0")}`;

  // ---- Tools 0–17 --------------------------------------------------------------------------------

  // The spacing rules must not split what addressTokens finds ("example.com" is no sentence end),
  // so those spans are set aside first. After "." a space goes only before a capital: "отчёт.pdf",
  // "ivan@mail.ru" and "т.е." are not sentence breaks, and the address check leaves them out.
  function tidy(text) {
    let mark = 0xe000;
    while (mark <= 0xf8ff && text.includes(String.fromCharCode(mark))) mark++;
    if (mark > 0xf8ff) return "";
    const M = String.fromCharCode(mark);
    const kept = [];
    let masked = "";
    let from = 0;
    for (const { raw } of addressTokens(text)) {
      const at = text.indexOf(raw, from);
      if (at < 0) continue;
      masked += text.slice(from, at) + M;
      kept.push(raw);
      from = at + raw.length;
    }
    masked += text.slice(from);
    const out = masked
      .replace(/ {2,}/gu, " ")
      // a space before ".env" or " .5" belongs to the word that follows
      .replace(/ +([,!?]|\.(?![\p{Ll}\p{N}]))/gu, "$1")
      .replace(new RegExp(`([,!?])(?=[\\p{L}${M}])`, "gu"), "$1 ")
      .replace(/\.(?=\p{Lu})/gu, ". ");
    let k = 0;
    return out.replace(new RegExp(M, "gu"), () => kept[k++]);
  }

  function summary(text) {
    const top = frequent(text, 5).map(([w]) => w);
    if (!top.length) return "";
    const scored = sentences(text).map((s, i) => {
      const words = new Set(keyWords(s));
      return { s, i, score: top.filter((w) => words.has(w)).length };
    }).filter((x) => x.score > 0);
    const best = scored.sort((a, b) => b.score - a.score || a.i - b.i).slice(0, 3).sort((a, b) => a.i - b.i);
    return best.map((x) => `• ${x.s}`).join("\n");
  }

  function seo(text) {
    const total = (text.match(WORD) || []).length;
    const top = frequent(text, 5);
    if (!top.length) return "";
    return [`Слов в тексте: ${count(total)}`,
      ...top.map(([w, n], i) => `${i + 1}. ${w} — ${count(n)} (${money((100 * n) / total)} %)`)].join("\n");
  }

  function marketplace(input) {
    const v = numbers(input);
    if (!v || v.length !== 3) return "";
    const [price, costs, fee] = v;
    if (!(price > 0) || costs < 0 || fee < 0 || fee > 100) return "";
    const commission = (price * fee) / 100;
    return [`Прибыль: ${money(price - costs - commission)} ₽`, `Комиссия: ${money(commission)} ₽`,
      `Маржа: ${money(100 - (100 * costs) / price - fee)} %`].join("\n");
  }

  function stats(input) {
    const v = numbers(input);
    if (!v || !v.length) return "";
    let sum = 0;
    let min = Infinity;
    let max = -Infinity;
    for (const x of v) {
      sum += x;
      if (x < min) min = x;
      if (x > max) max = x;
    }
    return [`Сумма: ${money(sum)}`, `Среднее: ${money(sum / v.length)}`, `Минимум: ${money(min)}`, `Максимум: ${money(max)}`].join("\n");
  }

  // One number, finite and above zero.
  function positive(input) {
    const v = numbers(input);
    return v && v.length === 1 && v[0] > 0 ? v[0] : null;
  }

  function photo(input) {
    const w = positive(input);
    if (w === null) return "";
    return [`Пост: ${money(w)} × ${money(Math.round(1.25 * w))} px`, `Сторис: ${money(w)} × ${money(Math.round((16 * w) / 9))} px`].join("\n");
  }

  function planner(input) {
    return items(input).map((task, i) => `День ${Math.floor(i / 16) + 1}, ${clock(9 * 60 + (i % 16) * 30)} — ${task}`).join("\n");
  }

  // [whole, number, operator, number] of a match
  function operate([, x, op, y]) {
    const a = value(x);
    const b = value(y);
    return { "+": a + b, "-": a - b, "−": a - b, "*": a * b, "×": a * b, "/": a / b, "÷": a / b }[op];
  }

  const CALC = new RegExp(`^(${TOOL_N})\\s*([-+−*×/÷])\\s*(${TOOL_N})\\s*=?$`, "u");

  function calculator(input) {
    const m = CALC.exec(input);
    if (!m) return "";
    return money(operate(m));
  }

  function typography(input) {
    const a = positive(input);
    if (a === null) return "";
    return ["Подпись", "Текст", "H3", "H2", "H1"].map((name, k) => `${name}: ${money(a * 1.25 ** (k - 1))} px`).join("\n");
  }

  // Worked in kopecks, so the three parts add up to the income exactly.
  function budget(input) {
    const income = positive(input);
    if (income === null || income * 100 > Number.MAX_SAFE_INTEGER) return "";
    const total = Math.round(income * 100);
    const needs = Math.round(total / 2);
    const wants = Math.round((total * 3) / 10);
    return [`Нужды (50 %): ${money(needs / 100)} ₽`, `Желания (30 %): ${money(wants / 100)} ₽`,
      `Накопления (20 %): ${money((total - needs - wants) / 100)} ₽`].join("\n");
  }

  const topic = (fill) => (input) => (input ? fill(input) : "");

  const BUILT_IN = [
    { emoji: "🎨", name: "Палитра цветов", category: "Дизайн", icon: "palette",
      description: "Пять оттенков цвета: от тёмного к светлому", hint: "Цвет в формате #RRGGBB, например #336699", example: "#336699",
      run(input) {
        const rgb = colour(input);
        if (!rgb) return "";
        return [-0.45, -0.22, 0, 0.3, 0.65]
          .map((t) => hex(rgb.map((c) => Math.round(c * (1 - Math.abs(t)) + 255 * Math.max(t, 0))))).join("  ");
      } },
    { emoji: "🛒", name: "Маркетплейсы", category: "Финансы", icon: "cart",
      description: "Прибыль, комиссия и маржа товара", hint: "Цена, себестоимость и комиссия в % через пробел: 2500 1200 15",
      example: "2500 1200 15", run: marketplace },
    { emoji: "✍️", name: "Редактор текста", category: "Тексты", icon: "edit", text: true, desk: "editor",
      description: "Лишние пробелы и пробелы у знаков препинания", hint: "Вставь текст или приложи файл .txt, .md, .csv, .json",
      example: "Привет ,мир !Сайт example.com готов.Заходи", run: tidy },
    { emoji: "📊", name: "Анализ данных", category: "Расчёты", icon: "chart",
      description: "Сумма, среднее, минимум и максимум ряда чисел", hint: "Числа через пробел или с новой строки: 12 7,5 30 4",
      example: "12 7,5 30 4", run: stats },
    { emoji: "📐", name: "Форматы фото", category: "Дизайн", icon: "image",
      description: "Размеры поста 4:5 и сторис 9:16 по ширине", hint: "Ширина в пикселях: 1080", example: "1080", run: photo },
    { emoji: "💡", name: "Идеи для блога", category: "Тексты", icon: "bulb", desk: "editor",
      description: "Три заголовка на тему", hint: "Тема поста: домашний кофе", example: "домашний кофе",
      run: topic((t) => [`1. С чего начать: ${t} за пять шагов`, `2. Частые ошибки — ${t}: как их избежать`,
        `3. Личный опыт: что я понял, разбираясь в теме «${t}»`].join("\n")) },
    { emoji: "🗓️", name: "Планировщик", category: "Планирование", icon: "calendar",
      description: "Задачи по получасовым слотам с 9:00, 16 в день", hint: "Задачи через запятую или с новой строки",
      example: "Почта, Отчёт, Созвон с командой", run: planner },
    { emoji: "🏷️", name: "Карточка товара", category: "Маркетинг", icon: "tag",
      description: "Описание товара для карточки", hint: "Название, материал, преимущество — через запятую",
      example: "Рюкзак, хлопок, водоотталкивающая пропитка",
      run(input) {
        const parts = items(input);
        if (parts.length < 3) return "";
        const [name, material] = parts;
        const edge = parts.slice(2).join(", ");
        return [`${name}`, "", `Материал: ${material}.`, `Главное преимущество: ${edge}.`, "",
          `${name} — для тех, кто ценит качество каждый день. ${edge[0].toUpperCase()}${edge.slice(1)} — то, что отличает товар от похожих. Бережно упакуем и быстро отправим.`].join("\n");
      } },
    { emoji: "🧳", name: "Путешествия", category: "Жизнь", icon: "plane",
      description: "Чек-лист сборов в поездку", hint: "Куда едешь: Казань", example: "Казань",
      run: topic((t) => [`Сборы: ${t}`, ...["Паспорт и билеты", "Бронь жилья", "Банковская карта и наличные",
        "Телефон, зарядка и пауэрбанк", "Лекарства и аптечка", "Одежда по погоде", "Удобная обувь",
        "Средства гигиены", "Страховка"].map((s) => `☐ ${s}`)].join("\n")) },
    { emoji: "🌈", name: "Генератор CSS", category: "Разработка", icon: "code",
      description: "Градиент из двух цветов для CSS", hint: "Два цвета через пробел: #3B82F6 #9333EA", example: "#3B82F6 #9333EA",
      run(input) {
        const c = colours(input, 2);
        return c ? `background: linear-gradient(135deg, ${hex(c[0])}, ${hex(c[1])});` : "";
      } },
    { emoji: "📝", name: "Конспект", category: "Тексты", icon: "doc", text: true,
      description: "Три главных предложения текста", hint: "Вставь текст или приложи файл .txt, .md, .csv, .json",
      example: "Кофе бодрит утром. Свежий кофе лучше молоть перед варкой. Вода должна быть мягкой. Кофе и вода — главное в чашке. Остальное — привычка.",
      run: summary },
    { emoji: "🧮", name: "Калькулятор", category: "Расчёты", icon: "calc",
      description: "Два числа и действие между ними", hint: "Например: 12,5 * 4", example: "12,5 * 4", run: calculator },
    { emoji: "📅", name: "Контент-план", category: "Тексты", icon: "calendar", desk: "plan",
      description: "План постов на неделю", hint: "Тема канала: домашний кофе", example: "домашний кофе",
      run: topic((t) => [["Понедельник", "полезный совет"], ["Вторник", "история из опыта"], ["Среда", "разбор частой ошибки"],
        ["Четверг", "вопрос подписчикам"], ["Пятница", "подборка"], ["Суббота", "закулисье"], ["Воскресенье", "итоги недели"]]
        .map(([day, kind]) => `${day} — ${kind}: ${t}`).join("\n")) },
    { emoji: "🔤", name: "Типографика", category: "Дизайн", icon: "type",
      description: "Шкала размеров шрифта с шагом 1,25", hint: "Базовый размер в px: 16", example: "16", run: typography },
    { emoji: "💰", name: "Бюджет", category: "Финансы", icon: "wallet",
      description: "Доход по правилу 50/30/20", hint: "Доход за месяц: 80000", example: "80000", run: budget },
    { emoji: "🔍", name: "SEO-анализ", category: "Маркетинг", icon: "search", text: true,
      description: "Пять самых частых слов и их доля", hint: "Вставь текст или приложи файл .txt, .md, .csv, .json",
      example: "Кофе бодрит. Кофе и вода. Вода мягкая, кофе свежий, зерно свежее.", run: seo },
    { emoji: "✉️", name: "Деловые письма", category: "Работа", icon: "mail",
      description: "Вежливое письмо с просьбой и сроком", hint: "Имя, задача, срок — через запятую",
      example: "Анна, подготовить отчёт, пятницы",
      run(input) {
        const parts = items(input);
        if (parts.length < 3) return "";
        const name = parts[0];
        const due = parts[parts.length - 1];
        const task = parts.slice(1, -1).join(", ");
        return [`Здравствуйте, ${name}!`, "", `Прошу ${task} до ${due}. Если понадобятся уточнения или помощь, напишите — отвечу в тот же день.`,
          "", "Спасибо!", "С уважением,"].join("\n");
      } },
    { emoji: "✅", name: "Чек-лист", category: "Планирование", icon: "check",
      description: "Список дел с галочками", hint: "Пункты через запятую или с новой строки", example: "Хлеб, Молоко, Кофе",
      run: (input) => items(input).map((s) => `☐ ${s}`).join("\n") },
  ];

  // ---- The two builders of tools 18 and later -----------------------------------------------------

  // Exactly as many numbers as the example has, all at least 0 (below zero where `negative`); the
  // formula may give NaN for inputs outside its sense.
  function formulaTool({ formula, unit, negative = false, ...row }) {
    const need = row.example.split(" ").length;
    return { ...row, run(input) {
      const v = numbers(input);
      if (!v || v.length !== need || (!negative && v.some((x) => x < 0))) return "";
      const value = formula(...v);
      return Number.isFinite(value) ? `${row.name}: ${money(value)}${unit}` : "";
    } };
  }

  const textTool = ({ text: fn, file = false, ...row }) => ({ ...row, text: file, run: fn });

  const percentOf = (part, whole) => (whole > 0 ? (100 * part) / whole : NaN);
  const per = (a, b) => (b > 0 ? a / b : NaN);

  function luminance(rgb) {
    const [r, g, b] = rgb.map((c) => {
      const s = c / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }

  // Nesting is checked before parsing: engines differ in how deep they go before failing.
  function tooDeep(text, limit) {
    let depth = 0;
    let quoted = false;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quoted) {
        if (c === "\\") i++;
        else if (c === '"') quoted = false;
      } else if (c === '"') quoted = true;
      else if (c === "{" || c === "[") {
        if (++depth > limit) return true;
      } else if (c === "}" || c === "]") depth--;
    }
    return false;
  }

  // Re-indents the text's own tokens: numbers and strings stay as written, where a parse and
  // stringify would turn 12345678901234567890 into 12345678901234567000.
  function formatJson(text) {
    if (tooDeep(text, 100)) return "";
    JSON.parse(text);
    let out = "";
    let depth = 0;
    const line = () => `\n${"  ".repeat(depth)}`;
    const blank = (c) => c === " " || c === "\t" || c === "\n" || c === "\r";
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (c === '"') {
        let j = i + 1;
        while (text[j] !== '"') j += text[j] === "\\" ? 2 : 1;
        out += text.slice(i, j + 1);
        i = j;
      } else if (c === "{" || c === "[") {
        let j = i + 1;
        while (blank(text[j])) j++;
        if (text[j] === (c === "{" ? "}" : "]")) {
          out += c + text[j];
          i = j;
        } else {
          depth++;
          out += c + line();
        }
      } else if (c === "}" || c === "]") {
        depth--;
        out += line() + c;
      } else if (c === ",") out += `,${line()}`;
      else if (c === ":") out += ": ";
      else if (!blank(c)) out += c;
    }
    return out;
  }

  function linkParts(input) {
    if (!input || /\s/u.test(input)) return "";
    const url = new URL(/^[a-z][a-z0-9+.-]*:\/\//iu.test(input) ? input : `https://${input}`);
    if (!url.hostname) return "";
    let path = url.pathname;
    try {
      path = decodeURIComponent(path);
    } catch {}
    const lines = [`Сайт: ${url.hostname}`, `Путь: ${path}`];
    const params = [...url.searchParams];
    lines.push(...(params.length ? params.map(([k, v]) => `${k} = ${v}`) : ["Параметров нет."]));
    if (url.hash) lines.push(`Якорь: ${url.hash.slice(1)}`);
    return lines.join("\n");
  }

  const LATIN = { а: "a", б: "b", в: "v", г: "g", д: "d", е: "e", ё: "e", ж: "zh", з: "z", и: "i", й: "y", к: "k", л: "l",
    м: "m", н: "n", о: "o", п: "p", р: "r", с: "s", т: "t", у: "u", ф: "f", х: "kh", ц: "ts", ч: "ch", ш: "sh", щ: "shch",
    ъ: "", ы: "y", ь: "", э: "e", ю: "yu", я: "ya" };

  function variableNames(input) {
    const words = input.replace(/(\p{Ll})(\p{Lu})/gu, "$1 $2").toLowerCase()
      .replace(/[а-яё]/gu, (c) => LATIN[c]).split(/[^a-z0-9]+/u).filter(Boolean);
    if (!words.length) return "";
    const up = (w) => w[0].toUpperCase() + w.slice(1);
    const safe = (name) => (/^\d/u.test(name) ? `_${name}` : name);
    return [`camelCase: ${safe(words[0] + words.slice(1).map(up).join(""))}`, `PascalCase: ${safe(words.map(up).join(""))}`,
      `snake_case: ${safe(words.join("_"))}`, `kebab-case: ${safe(words.join("-"))}`,
      `CONSTANT_CASE: ${safe(words.join("_").toUpperCase())}`].join("\n");
  }

  // Sorted by our own key ("ё" beside "е", case ignored), so every engine sorts alike.
  function alphabetical(input) {
    const key = (s) => lower(s);
    return entries(input).map((s, i) => ({ s, k: key(s), i }))
      .sort((a, b) => (a.k < b.k ? -1 : a.k > b.k ? 1 : a.i - b.i)).map((x) => x.s).join("\n");
  }

  function unique(input) {
    const seen = new Set();
    return entries(input).filter((s) => !seen.has(lower(s)) && seen.add(lower(s))).join("\n");
  }

  function cases(input) {
    if (!input) return "";
    const small = input.toLowerCase();
    const sentence = small.replace(/(^|[.!?…]\s+|\n\s*)(\p{L})/gu, (m, a, b) => a + b.toUpperCase());
    return ["ВЕРХНИЙ РЕГИСТР:", input.toUpperCase(), "", "нижний регистр:", small, "", "Как в предложении:", sentence].join("\n");
  }

  function hashtags(input) {
    const parts = /[,\n]/u.test(input) ? items(input) : input.split(/\s+/u);
    const tags = [...new Set(parts.map((p) => lower(p).replace(/[^\p{L}\p{N}_]/gu, "")).filter(Boolean))];
    return tags.map((t) => `#${t}`).join(" ");
  }

  function wordCount(input) {
    const words = (input.match(WORD) || []).length;
    if (!words) return "";
    const chars = [...input];
    return [`Слов: ${count(words)}`, `Символов: ${count(chars.length)}`,
      `Без пробелов: ${count(chars.filter((c) => !/\s/u.test(c)).length)}`, `Предложений: ${count(sentences(input).length)}`].join("\n");
  }

  // 180 words a minute: three a second.
  function readingTime(input) {
    const words = (input.match(WORD) || []).length;
    if (!words) return "";
    const s = Math.ceil(words / 3);
    return `Время чтения: ${count(s)} с${s >= 60 ? ` (${count(Math.floor(s / 60))} мин ${s % 60} с)` : ""}\nСлов: ${count(words)}`;
  }

  function grid(input) {
    const v = numbers(input);
    if (!v || v.length !== 2) return "";
    const [columns, gap] = v;
    if (!Number.isInteger(columns) || columns < 1 || columns > 24 || gap < 0 || gap > 1000) return "";
    return [".grid {", "  display: grid;", `  grid-template-columns: repeat(${columns}, 1fr);`, `  gap: ${gap}px;`, "}"].join("\n");
  }

  function agenda(input) {
    const topics = items(input);
    if (!topics.length) return "";
    const rows = [["Приветствие и цель встречи", 5], ...topics.map((t) => [t, 10]), ["Итоги и следующие шаги", 5]];
    let total = 0;
    const lines = rows.map(([t, m], i) => {
      total += m;
      return `${i + 1}. ${t} — ${m} мин`;
    });
    return [...lines, `Всего: ${count(total)} мин`].join("\n");
  }

  const BUILT = [
    formulaTool({ emoji: "🎯", name: "Конверсия", category: "Маркетинг", icon: "target", description: "Доля визитов, ставших заказами",
      hint: "Визиты и заказы через пробел: 1000 25", example: "1000 25", unit: " %", formula: (visits, orders) => percentOf(orders, visits) }),
    formulaTool({ emoji: "🖱️", name: "Цена клика", category: "Маркетинг", icon: "pointer", description: "Сколько стоит один клик",
      hint: "Расход и клики через пробел: 5000 250", example: "5000 250", unit: " ₽", formula: per }),
    formulaTool({ emoji: "📈", name: "ROAS", category: "Маркетинг", icon: "trend", description: "Выручка на рубль рекламы, в процентах",
      hint: "Выручка и расход на рекламу: 150000 50000", example: "150000 50000", unit: " %", formula: percentOf }),
    formulaTool({ emoji: "🧲", name: "Цена лида", category: "Маркетинг", icon: "magnet", description: "Сколько стоит одна заявка",
      hint: "Расход и число заявок: 30000 60", example: "30000 60", unit: " ₽", formula: per }),
    formulaTool({ emoji: "👆", name: "CTR", category: "Маркетинг", icon: "pointer", description: "Доля показов, ставших кликами",
      hint: "Клики и показы: 120 8000", example: "120 8000", unit: " %", formula: percentOf }),
    formulaTool({ emoji: "❤️", name: "Вовлечённость", category: "Маркетинг", icon: "heart", description: "Реакции к охвату, в процентах",
      hint: "Реакции и охват: 450 9000", example: "450 9000", unit: " %", formula: percentOf }),
    formulaTool({ emoji: "🏷️", name: "Цена со скидкой", category: "Финансы", icon: "tag", description: "Цена после скидки",
      hint: "Цена и скидка в %: 2990 15", example: "2990 15", unit: " ₽", formula: (price, off) => (off <= 100 ? price * (1 - off / 100) : NaN) }),
    formulaTool({ emoji: "🧾", name: "Средний чек", category: "Финансы", icon: "receipt", description: "Выручка на один заказ",
      hint: "Выручка и число заказов: 240000 160", example: "240000 160", unit: " ₽", formula: per }),
    formulaTool({ emoji: "📦", name: "Запас товара", category: "Финансы", icon: "box", description: "На сколько дней хватит остатка",
      hint: "Остаток и продажи в день: 340 12", example: "340 12", unit: " дн.", formula: per }),
    formulaTool({ emoji: "⚖️", name: "Безубыточность", category: "Финансы", icon: "scale", description: "Сколько штук продать, чтобы выйти в ноль",
      hint: "Постоянные расходы, цена и себестоимость: 90000 1500 900", example: "90000 1500 900", unit: " шт.",
      formula: (fixed, price, cost) => (price > cost ? Math.ceil(fixed / (price - cost)) : NaN) }),
    formulaTool({ emoji: "💼", name: "Цена проекта", category: "Финансы", icon: "briefcase", description: "Часы, умноженные на ставку",
      hint: "Часы и ставка в час: 40 2500", example: "40 2500", unit: " ₽", formula: (hours, rate) => hours * rate }),
    formulaTool({ emoji: "🚀", name: "Темп прироста", category: "Маркетинг", icon: "trend", description: "На сколько процентов выросло",
      hint: "Было и стало: 120000 150000", example: "120000 150000", unit: " %", formula: (was, now) => (was > 0 ? (100 * (now - was)) / was : NaN) }),
    textTool({ emoji: "🎨", name: "HEX в RGB", category: "Дизайн", icon: "palette", description: "Цвет #RRGGBB в rgb()",
      hint: "Цвет: #3B82F6", example: "#3B82F6", text: (input) => {
        const c = colour(input);
        return c ? `rgb(${c.join(", ")})` : "";
      } }),
    textTool({ emoji: "🖌️", name: "RGB в HEX", category: "Дизайн", icon: "palette", description: "Три канала 0–255 в #RRGGBB",
      hint: "Красный, зелёный и синий через пробел: 59 130 246", example: "59 130 246", text: (input) => {
        const m = /^rgb\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\)$/iu.exec(input);
        const v = m ? m.slice(1).map(Number) : numbers(input);
        return v && v.length === 3 && v.every((c) => Number.isInteger(c) && c >= 0 && c <= 255) ? hex(v) : "";
      } }),
    formulaTool({ emoji: "📏", name: "Высота макета", category: "Дизайн", icon: "ruler", description: "Высота по ширине и пропорции",
      hint: "Ширина и пропорция: 1440 16 9", example: "1440 16 9", unit: " px", formula: (w, a, b) => per(w * b, a) }),
    formulaTool({ emoji: "🔠", name: "Размер в rem", category: "Дизайн", icon: "type", description: "Пиксели в rem",
      hint: "Размер в px и базовый размер: 24 16", example: "24 16", unit: " rem", formula: per }),
    formulaTool({ emoji: "🖨️", name: "Печать в пикселях", category: "Дизайн", icon: "printer", description: "Миллиметры в пиксели при печати",
      hint: "Миллиметры и dpi: 210 300", example: "210 300", unit: " px", formula: (mm, dpi) => Math.round((mm * dpi) / 25.4) }),
    textTool({ emoji: "🌗", name: "Контраст цветов", category: "Дизайн", icon: "contrast", description: "Контраст двух цветов по WCAG",
      hint: "Два цвета через пробел: #000000 #FFFFFF", example: "#000000 #FFFFFF", text: (input) => {
        const c = colours(input, 2);
        if (!c) return "";
        const [a, b] = c.map(luminance);
        return `Контраст цветов: ${money((Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05))}:1`;
      } }),
    textTool({ emoji: "🔢", name: "Счётчик слов", category: "Тексты", icon: "hash", file: true, description: "Слова, символы и предложения",
      hint: "Вставь текст или приложи файл .txt, .md, .csv, .json", example: "Кофе бодрит утром. Чай согревает вечером.", text: wordCount }),
    textTool({ emoji: "⏱️", name: "Время чтения", category: "Тексты", icon: "clock", file: true, description: "Сколько читать текст при 180 словах в минуту",
      hint: "Вставь текст или приложи файл .txt, .md, .csv, .json", example: "Кофе бодрит утром. Чай согревает вечером.", text: readingTime }),
    textTool({ emoji: "🧹", name: "Без повторов", category: "Тексты", icon: "filter", file: true, description: "Убирает повторяющиеся строки",
      hint: "Строки списка или пункты через запятую", example: "Хлеб, молоко, Хлеб, кофе", text: unique }),
    textTool({ emoji: "🔡", name: "По алфавиту", category: "Тексты", icon: "sort", file: true, description: "Сортирует строки по алфавиту",
      hint: "Строки списка или пункты через запятую", example: "ёж, яблоко, Ель, арбуз", text: alphabetical }),
    textTool({ emoji: "🔁", name: "Регистр текста", category: "Тексты", icon: "type", file: true, description: "Текст в верхнем, нижнем регистре и как в предложении",
      hint: "Вставь текст или приложи файл .txt, .md, .csv, .json", example: "пРИВЕТ. кАК ДЕЛА?", text: cases }),
    textTool({ emoji: "#️⃣", name: "Хештеги", category: "Маркетинг", icon: "hash", description: "Слова и фразы в хештеги",
      hint: "Слова через пробел или фразы через запятую", example: "кофе, домашний бариста, утро", text: hashtags }),
    textTool({ emoji: "🧩", name: "Формат JSON", category: "Разработка", icon: "code", file: true, description: "Проверяет JSON и расставляет отступы",
      hint: "Вставь JSON или приложи файл .json", example: "{\"name\":\"Ирта\",\"tags\":[1,2]}", text: formatJson }),
    textTool({ emoji: "🔗", name: "Кодирование URL", category: "Разработка", icon: "link", description: "Текст для вставки в адрес",
      hint: "Текст: привет мир", example: "привет мир", text: (input) => (input ? encodeURIComponent(input) : "") }),
    textTool({ emoji: "🧭", name: "Параметры ссылки", category: "Разработка", icon: "link", description: "Сайт, путь и параметры адреса",
      hint: "Ссылка: https://example.com/catalog?utm_source=telegram", example: "https://example.com/catalog?utm_source=telegram&utm_medium=post",
      text: linkParts }),
    textTool({ emoji: "🔤", name: "Имена переменных", category: "Разработка", icon: "code", description: "Фраза в camelCase, snake_case и другие",
      hint: "Фраза: имя пользователя", example: "имя пользователя", text: variableNames }),
    textTool({ emoji: "🔲", name: "CSS-сетка", category: "Разработка", icon: "grid", description: "CSS для сетки из колонок",
      hint: "Колонки (1–24) и отступ в px: 3 24", example: "3 24", text: grid }),
    textTool({ emoji: "🕰️", name: "Unix-время", category: "Разработка", icon: "clock", description: "Секунды Unix в дату ISO (UTC)",
      hint: "До 11 цифр секунд: 1700000000", example: "1700000000",
      text: (input) => (/^\d{1,11}$/u.test(input) ? new Date(Number(input) * 1000).toISOString().replace(".000Z", "Z") : "") }),
    formulaTool({ emoji: "🎓", name: "Результат теста", category: "Расчёты", icon: "award", description: "Доля верных ответов",
      hint: "Верные ответы и всего вопросов: 42 50", example: "42 50", unit: " %",
      formula: (right, all) => (right <= all ? percentOf(right, all) : NaN) }),
    formulaTool({ emoji: "📐", name: "Гипотенуза", category: "Расчёты", icon: "triangle", description: "Гипотенуза по двум катетам",
      hint: "Два катета: 3 4", example: "3 4", unit: "", formula: Math.hypot }),
    formulaTool({ emoji: "⭕", name: "Площадь круга", category: "Расчёты", icon: "circle", description: "Площадь по радиусу",
      hint: "Радиус: 10", example: "10", unit: "", formula: (r) => Math.PI * r * r }),
    formulaTool({ emoji: "🏎️", name: "Скорость", category: "Расчёты", icon: "gauge", description: "Скорость по пути и времени",
      hint: "Километры и часы: 150 2", example: "150 2", unit: " км/ч", formula: per }),
    formulaTool({ emoji: "📚", name: "План чтения", category: "Расчёты", icon: "book", description: "Сколько страниц читать в день",
      hint: "Страниц и дней: 320 14", example: "320 14", unit: " стр. в день", formula: (pages, days) => Math.ceil(per(pages, days)) }),
    formulaTool({ emoji: "🌡️", name: "Температура", category: "Расчёты", icon: "thermometer", description: "Градусы Цельсия в Фаренгейта",
      hint: "Градусы Цельсия: -5", example: "-5", unit: " °F", negative: true,
      formula: (c) => (c >= -273.15 ? (c * 9) / 5 + 32 : NaN) }),
    formulaTool({ emoji: "⛽", name: "Расход топлива", category: "Расчёты", icon: "fuel", description: "Литры на 100 км",
      hint: "Литры и километры: 45 600", example: "45 600", unit: " л/100 км", formula: (litres, km) => per(100 * litres, km) }),
    formulaTool({ emoji: "🍽️", name: "Разделить счёт", category: "Расчёты", icon: "users", description: "Сколько платит каждый",
      hint: "Сумма и число людей: 4800 3", example: "4800 3", unit: " ₽", formula: (sum, people) => (people >= 1 ? sum / people : NaN) }),
    formulaTool({ emoji: "🥘", name: "Пересчёт рецепта", category: "Расчёты", icon: "chef", description: "Количество на другое число порций",
      hint: "Количество, порций было и нужно: 300 4 6", example: "300 4 6", unit: "", formula: (amount, from, to) => per(amount * to, from) }),
    formulaTool({ emoji: "⏳", name: "Стоимость встречи", category: "Работа", icon: "clock", description: "Во сколько обходится встреча",
      hint: "Участники, часы и ставка в час: 6 1,5 2000", example: "6 1,5 2000", unit: " ₽", formula: (people, hours, rate) => people * hours * rate }),
    formulaTool({ emoji: "👥", name: "Ресурс команды", category: "Работа", icon: "users", description: "Часы команды за период",
      hint: "Люди, часов в день и дней: 5 6 10", example: "5 6 10", unit: " ч", formula: (people, hours, days) => people * hours * days }),
    textTool({ emoji: "🗒️", name: "Повестка встречи", category: "Работа", icon: "list", description: "Повестка с минутами на каждую тему",
      hint: "Темы через запятую или с новой строки", example: "Итоги спринта, Планы, Вопросы", text: agenda }),
  ];

  const tools65 = Object.freeze([...BUILT_IN, ...BUILT].map((t, index) => Object.freeze({ text: false, desk: "", ...t, index })));

  // A tool's answer, or "" when the input does not fit; never throws.
  function run(index, input) {
    try {
      const tool = Number.isInteger(index) ? tools65[index] : undefined;
      if (!tool) return "";
      const out = tool.run(String(input ?? "").trim());
      return typeof out === "string" ? out : "";
    } catch {
      return "";
    }
  }

  // ---- Local answers -------------------------------------------------------------------------------

  const LOCAL_LABEL = "Ирта · без модели";
  const MONTHS = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября", "октября", "ноября", "декабря"];
  const WEEKDAYS = ["воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"];
  const LOCAL_N = `${N}(?:[.,]\\d+)?`;
  const PERCENT = new RegExp(`^(?:сколько(?:\\s+будет)?\\s+)?(${LOCAL_N})\\s*%\\s*от\\s+(${LOCAL_N})\\s*\\??$`, "u");
  const TEN = "\\d{1,10}(?:[.,]\\d{1,10})?";
  const SUM = new RegExp(`^([-−]?${TEN})\\s*([-+−*×/÷])\\s*(${TEN})\\s*=?\\s*\\??$`, "u");
  const PRIVATE = /^(?:между нами|не запоминай|это личное)/u;
  const phrase = (list) => (t) => list.includes(t.replace(/[?!.]+$/u, "").trim());

  // `private` rows stay silent after "между нами", "не запоминай" or "это личное".
  const LOCAL = [
    { name: "devices", match: phrase(["мои устройства", "буфер обмена", "продолжить на другом устройстве"]), open: "devices" },
    { name: "history", match: phrase(["история поручений"]), open: "history" },
    { name: "percent", match: (t) => PERCENT.exec(t), answer: (m) => figure((value(m[1]) * value(m[2])) / 100) },
    { name: "arithmetic", private: true, match: (t) => SUM.exec(t), answer(m) {
      const r = operate(m);
      return Number.isFinite(r) ? figure(r) : "Делить на ноль нельзя.";
    } },
    { name: "time", private: true, match: phrase(["сколько времени", "который час", "время"]),
      answer: (m, at) => clock(at.getHours() * 60 + at.getMinutes()) },
    { name: "date", private: true, match: phrase(["какое сегодня число", "какой сегодня день", "дата"]),
      answer: (m, at) => `${WEEKDAYS[at.getDay()]}, ${at.getDate()} ${MONTHS[at.getMonth()]} ${at.getFullYear()} г.` },
    { name: "note", private: true, match: (t) => /^заметка(?::|\s)\s*\S/u.test(t), answer: () => "Сохранила в этом чате." },
  ];

  // The local answer to a message: { name, open } for a screen, { name, answer, label } for a row,
  // or null. `now` is the page's clock in milliseconds.
  function local65(text, now = Date.now()) {
    const t = lower(String(text ?? "").trim()).replace(/\s+/gu, " ");
    if (!t) return null;
    const quiet = PRIVATE.test(t);
    for (const row of LOCAL) {
      if (row.private && quiet) continue;
      const m = row.match(t);
      if (!m) continue;
      if (row.open) return { name: row.name, open: row.open };
      try {
        return { name: row.name, answer: row.answer(m, new Date(Number(now))), label: LOCAL_LABEL };
      } catch {
        return null;
      }
    }
    return null;
  }

  // ---- The composer's side of a tool run -----------------------------------------------------------

  const TEXT_FILE = { endings: /\.(?:txt|md|csv|json)$/iu, bytes: 48000, chars: 12000 };
  const SEND_TEXT = {
    attach: "Для вложений выбери обычный чат или передай один небольшой текстовый файл текстовому навыку",
    length: "Нужен текст от 1 до 12 000 символов",
    check: "Проверь формат",
  };

  // The tool's input: the draft, or the one text file's trimmed text (limits counted in characters,
  // so 12 000 four-byte characters fit the 48 000 bytes).
  async function toolInput(tool, draft, files) {
    if (!files.length) return { input: String(draft ?? "").trim() };
    const file = files[0]?.file ?? files[0];
    if (files.length !== 1 || !tool.text || typeof file?.slice !== "function" || !TEXT_FILE.endings.test(String(file.name ?? ""))
        || !(file.size <= TEXT_FILE.bytes)) return { refusal: SEND_TEXT.attach };
    let text;
    try {
      const bytes = new Uint8Array(await file.slice(0, TEXT_FILE.bytes + 1).arrayBuffer());
      if (bytes.length > TEXT_FILE.bytes) return { refusal: SEND_TEXT.attach };
      text = decodeText(bytes).trim();
    } catch {
      return { refusal: SEND_TEXT.length };
    }
    let chars = 0;
    for (const _ of text) if (++chars > TEXT_FILE.chars) break;
    if (!chars || chars > TEXT_FILE.chars || text.includes("\0")) return { refusal: SEND_TEXT.length };
    return { input: text };
  }

  // Sends a tool run: { desk } when the writing desk took the text, { refusal } for files it cannot
  // take, { check: { title, text, example } } for an input that does not fit (example "" when the
  // hint shows it), else the row's { answer, label, input }. `desk(kind, text)` is the writing
  // desk's opener, when there is one.
  async function toolSend65(index, draft, files = [], { desk } = {}) {
    const tool = Number.isInteger(index) ? tools65[index] : undefined;
    if (!tool) return { check: { title: SEND_TEXT.check, text: "", example: "" } };
    const list = Array.isArray(files) ? files : [];
    if (!list.length && tool.desk && typeof desk === "function") {
      desk(tool.desk, String(draft ?? "").trim());
      return { desk: tool.desk };
    }
    const got = await toolInput(tool, draft, list);
    if (got.refusal) return got;
    const answer = run(index, got.input);
    // the example once: most hints already end with it
    if (!answer) return { check: { title: SEND_TEXT.check, text: tool.hint, example: tool.hint.includes(tool.example) ? "" : tool.example } };
    // "⚡" keeps tool runs out of the model's history and out of the chats the quick panel continues
    return { answer, label: `⚡ ${tool.name}`, input: got.input };
  }

  // The composer's tool selector: "Без навыка" and the enabled tools (`on`, e.g. db.on) in table
  // order. Choosing one puts its input hint into `field`'s placeholder and calls `choose(index)`.
  function toolSelector65({ on = [], selected = -1, field = null, placeholder = "", choose = () => {} } = {}) {
    const enabled = new Set((Array.isArray(on) ? on : []).map(Number).filter((i) => Number.isInteger(i) && tools65[i]));
    const select = document.createElement("select");
    select.className = "tool-select65";
    select.setAttribute("aria-label", "Навык");
    const option = (text, index) => {
      const o = document.createElement("option");
      o.value = String(index);
      o.textContent = text;
      return o;
    };
    select.append(option("Без навыка", -1));
    for (const tool of tools65) if (enabled.has(tool.index)) select.append(option(`${tool.emoji} ${tool.name}`, tool.index));
    select.value = enabled.has(Number(selected)) ? String(selected) : "-1";
    const apply = () => {
      const tool = tools65[Number(select.value)];
      if (field) field.placeholder = tool ? tool.hint : placeholder;
      select.title = tool ? tool.description : "";
      return tool ? tool.index : -1;
    };
    apply();
    select.addEventListener("change", () => choose(apply()));
    return select;
  }

  // The role packs and, after them, the roles as packs whose example is their first tool's run.
  function rolePacks65() {
    const roles = (Array.isArray(roles65) ? roles65 : []).map((role) => {
      const first = tools65[role.tools[0]];
      return { ...role, question: first?.example ?? "", answer: first ? run(first.index, first.example) : "" };
    });
    return [...(Array.isArray(packs65) ? packs65 : []), ...roles];
  }

  Object.assign(window, { tools65, run, local65, toolSelector65, toolSend65, rolePacks65, figure65: figure });
})();
