// The quick panel tools' rules without a DOM: skill definitions, the risk check, the text-file attachment.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pageContext } = require("../support/pagescope");

const desktop = path.join(__dirname, "../../desktop");
const scope = pageContext({ URL });
for (const f of ["keys.js", "words.js", "models.js", "actions.js"]) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
const plain = (v) => JSON.parse(JSON.stringify(v));
const call = (name, ...args) => plain(scope[name](...args));

test("a skill definition gives title, task and kind; other texts are no definition", () => {
  const slot = "\n\n{текст}";
  const cases = [
    ["Создай навык «Редактор»: Исправь ошибки в {текст}", { title: "Редактор", text: "Исправь ошибки в {текст}", ai: true }],
    ["ирта, добавь мне скилл — \"Переводчик\", чтобы переводить на английский",
      { title: "Переводчик", text: `переводить на английский${slot}`, ai: true }],
    ["Ирта сделай навык: “Письмо” — напиши вежливый ответ", { title: "Письмо", text: `напиши вежливый ответ${slot}`, ai: true }],
    ["СДЕЛАЙ НАВЫК Сводка, который выделяет главное", { title: "Сводка", text: `выделяет главное${slot}`, ai: true }],
    ["создай навык Подпись\nшаблон С уважением,\n  Иван без ввода", { title: "Подпись", text: "С уважением, Иван без ввода", ai: false }],
    ["создай навык Ответ: Шаблон Спасибо за {текст}!", { title: "Ответ", text: "Спасибо за {текст}!", ai: false }],
    ["создай навык Шаблонный ответ", { title: "Шаблонный ответ", text: `Шаблонный ответ${slot}`, ai: true }],
    ["добавь навык «Кавычки внутри» текста: x", { title: "«Кавычки внутри» текста", text: `x${slot}`, ai: true }],
    ["создай навык", { title: "", text: "", ai: true }],
    ["создай навык:", { title: "", text: "", ai: true }],
    [`создай навык ${"Д".repeat(60)}: ${"ж".repeat(1800)}`, { title: "Д".repeat(45), text: `${"ж".repeat(1750)}${slot}`, ai: true }],
  ];
  for (const [text, want] of cases) assert.deepEqual(call("parseSkill", text), want, text);

  for (const text of ["создай навыки общения", "как создать навык?", "расскажи, создай навык это что", "создай мне план", "добавь в файл навык"]) {
    assert.equal(scope.parseSkill(text), null, text);
  }
});

test("a chosen skill fills every placeholder with the field, or takes the field on a new line", () => {
  const cases = [
    ["Исправь {текст}, затем повтори {текст}", "кот", "Исправь кот, затем повтори кот"],
    ["Ответь на {текст}", "$& $1", "Ответь на $& $1"],
    ["С уважением", "Иван", "С уважением\nИван"],
    ["С уважением", "", "С уважением"],
  ];
  for (const [skill, field, want] of cases) assert.equal(scope.skillPrompt(skill, field), want, skill);
});

const T = {
  secrets: "Просят данные для входа или платежа.",
  haste: "Тебя торопят или пугают блокировкой.",
  money: "Есть просьба перевести деньги или предоставить доступ к устройству.",
  verify: "Адрес требует дополнительной проверки. Сверь домен с официальным.",
  plain: "Ссылка не использует HTTPS.",
  broken: "Не удалось разобрать адрес.",
  host: (h) => `Адрес назначения — ${h}`,
};

test("every word signal is found, each once and in its fixed order", () => {
  const cases = [
    ["Назови пароль от почты", [T.secrets]],
    ["Продиктуйте PIN-код карты", [T.secrets]],
    ["какой у вас пин?", [T.secrets]],
    ["пришлите код из SMS", [T.secrets]],
    ["Сообщите смс-код", [T.secrets]],
    ["нужен код подтверждения", [T.secrets]],
    ["Подтвердите вход в банк", [T.secrets]],
    ["ждём подтверждения платежа", [T.secrets]],
    ["подтвердите push-уведомление", [T.secrets]],
    ["CVV на обороте", [T.secrets]],
    ["Нужен CVC", [T.secrets]],
    ["введите seed фразу кошелька", [T.secrets]],
    ["сид-фраза из 12 слов", [T.secrets]],
    ["скажите код из письма", [T.secrets]],
    ["Немедленно ответьте", [T.haste]],
    ["СРОЧНО", [T.haste]],
    ["карта будет заблокирована", [T.haste]],
    ["Это последний шанс", [T.haste]],
    ["осталось 15 минут", [T.haste]],
    ["осталось всего 5минут", [T.haste]],
    ["переведите на безопасный счёт", [T.money]],
    ["на безопасный счет", [T.money]],
    ["переведи мне", [T.money]],
    ["нужно перевести все деньги", [T.money]],
    ["нужно перевести ваши деньги", []],  // more than six characters between
    ["установите это приложение", [T.money]],
    ["установи файл bank.apk", [T.money]],
    ["скачайте AnyDesk", [T.money]],
    // all three at once keep the fixed order, whatever order the text has
    ["Скачайте AnyDesk, срочно, и назовите пароль. Пароль!", [T.secrets, T.haste, T.money]],
  ];
  for (const [text, want] of cases) assert.deepEqual(call("riskSignals", text), want, text);
});

test("addresses: each form, the host shown, and the extra checks", () => {
  const cases = [
    ["вот https://example.com/a?b=1.", [T.host("example.com")]],
    ["http://example.com", [T.host("example.com"), T.plain]],
    ["ftp://files.example.org/x", [T.host("files.example.org"), T.plain]],
    ["зайди на www.gosuslugi.ru/login", [T.host("www.gosuslugi.ru")]],
    ["сайт shop.example.com/sale, и всё", [T.host("shop.example.com")]],
    ["пиши на Example.COM:8443/path", [T.host("example.com")]],
    ["https://user:secret@bank.example/", [T.host("bank.example"), T.verify]],
    ["https://bank.ru@evil.example/login", [T.host("evil.example"), T.verify]],
    ["admin:1234@router.example/setup", [T.host("router.example"), T.verify]],
    ["http://192.168.0.1/admin", [T.host("192.168.0.1"), T.verify, T.plain]],
    ["зайди на 185.22.1.5/bank", [T.host("185.22.1.5"), T.verify]],
    ["https://xn--80ak6aa92e.com/", [T.host("xn--80ak6aa92e.com"), T.verify]],
    ["сбербанк-онлайн.рф", [T.host("xn----7sbbbax6afkrcdiwm.xn--p1ai"), T.verify]],
    ["http://999.1.1.1/", [T.broken]],
    ["https://[::1", [T.broken]],
    ["javascript://alert", [T.host("alert"), T.plain]],
    ["mailto://", [T.broken]],
    // one per shortener domain, also under a www. name
    ...["bit.ly", "tinyurl.com", "clck.ru", "cutt.ly"].map((h) => [`https://${h}/x1`, [T.host(h), T.verify]]),
    ["www.bit.ly/x", [T.host("www.bit.ly"), T.verify]],
    ["notbit.ly/x", [T.host("notbit.ly")]],
    // several addresses: hosts in order, each line once
    ["http://a.example http://a.example/2 https://b.example", [T.host("a.example"), T.plain, T.host("b.example")]],
  ];
  for (const [text, want] of cases) assert.deepEqual(call("riskSignals", text), want, text);
});

test("ordinary texts give no signal", () => {
  const texts = [
    "Привет! Как дела? Встретимся в 18.30 у входа.",
    "Прочитай отчёт.pdf и таблицу Итоги.xlsx, версия 1.2.3",
    "Живу в г.Москва, ул.Ленина, т.е. в центре и т.д.",
    "Напиши на ivan.petrov@mail.ru, копия на hr@company.ru",
    "Число пи ≈ 3.14159, а e ≈ 2.71828",
    "Расскажи о безопасности детей в интернете",
    "Купи хлеба, молока и сыра",
    "",
  ];
  for (const text of texts) assert.deepEqual(call("riskSignals", text), [], text);
});

test("the answer puts the signals above the closing advice; a text full of addresses stays readable", () => {
  const advice = "Проверка по признакам не подтверждает безопасность. Не сообщай коды и не открывай сомнительные ссылки. Проверь запрос через знакомый официальный канал.";
  assert.equal(scope.riskAnswer("Срочно оплатите штраф: https://clck.ru/3Abc"),
    `${T.haste}\n${T.host("clck.ru")}\n${T.verify}\n\n${advice}`);
  assert.equal(scope.riskAnswer("Купи хлеба"), advice);

  const flood = Array.from({ length: 900 }, (_, i) => `http://h${i}.example/${"x".repeat(i % 7)}`).join(" ");
  const lines = call("riskSignals", flood);
  assert.equal(lines.filter((l) => l.startsWith("Адрес назначения")).length, 20);
  assert.deepEqual(lines.slice(-1), ["Ещё адресов: 880"]);
  assert.ok(lines.includes(T.plain));
  // long runs with no address in them finish and give nothing
  for (const run of ["x".repeat(11000), "a.".repeat(5500), "1.".repeat(5500), "a@".repeat(5500), "-".repeat(11000)]) {
    assert.deepEqual(call("riskSignals", run), []);
  }
});

test("text files: name, size, characters, NUL and the room left in the field", () => {
  const pick = "Выбери текстовый файл до 11 000 знаков.";
  const empty = "Нужен непустой текст до 11 000 знаков.";
  const together = "Файл и вопрос вместе должны уместиться в 11 000 знаков.";
  const before = [
    ["заметки.txt", 10, ""], ["README.MD", 44000, ""], ["t.csv", 1, ""], ["a.json", 1, ""], ["app.log", 1, ""], ["x.xml", 1, ""],
    ["x.txt", 44001, pick], ["фото.png", 10, pick], ["txt", 10, pick], ["a.txt.exe", 10, pick], ["a.txt", NaN, pick],
  ];
  for (const [name, bytes, want] of before) assert.equal(scope.textFileRefusal(name, bytes), want, name);

  const after = [
    ["a", "a.txt", 0, ""],
    ["", "a.txt", 0, empty],
    ["я".repeat(10985), "a.txt", 0, ""],
    ["я".repeat(11000), "a.txt", 0, together],  // the name and the line breaks need room too
    ["я".repeat(12000), "a.txt", 0, empty],
    ["abc\0def", "a.txt", 0, empty],
    ["я".repeat(10000), "a.txt", 985, ""],  // 985 + 10000 + 5 + 10 = 11000
    ["я".repeat(10000), "a.txt", 986, together],
  ];
  for (const [text, name, field, want] of after) assert.equal(scope.textRefusal(text, name, field), want, `${text.length} + ${field}`);

  assert.equal(scope.withTextFile("", "a.txt", "строка"), "📎 a.txt\nстрока");
  assert.equal(scope.withTextFile("Что тут?", "a.txt", "строка"), "Что тут?\n📎 a.txt\nстрока");
});
