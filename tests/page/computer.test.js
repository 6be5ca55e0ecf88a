// The computer-control sentences and the permission rule, without a DOM.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pageContext } = require("../support/pagescope");

const desktop = path.join(__dirname, "../../desktop");

function load() {
  const scope = pageContext();
  for (const f of ["office.js", "documents.js", "computer.js"]) vm.runInContext(fs.readFileSync(path.join(desktop, f), "utf8"), scope, { filename: f });
  return (expr) => vm.runInContext(expr, scope);
}
const plain = (v) => JSON.parse(JSON.stringify(v));

test("protected58 finds every sensitive word and pattern, and only those", () => {
  const page = load();
  const sensitive = [
    "Удали файл", "отправь письмо", "платёж", "платеж", "оплати счёт", "покупка", "купить билеты", "заказ пиццы",
    "перевести деньги маме", "подписаться", "опубликуй пост", "подтверди", "разреши доступ", "войти в почту",
    "логин", "пароль", "секретный", "открой терминал", "консоль", "командная строка",
    "Настройки — Защита", "настройки приватности и защиты", "сброс", "установи", "загрузить на сервер",
    "очисти корзину", "чат с мамой", "банк", "код из смс", "DELETE", "send", "pay", "buy", "checkout",
    "remove", "publish", "password", "terminal", "PowerShell", "cmd.exe", "https://x.ru", "a@b", "код 123456",
  ];
  for (const s of sensitive) assert.equal(page(`protected58(${JSON.stringify(s)})`), true, s);
  const calm = ["Открой Telegram", "Найди файл Отчёт", "Добавь в конец «молоко»", "код 12345", "защита настроек",
    "Записать «1,5» в B2 на первом листе копии", "", "Открыть сайт example.com?"];
  for (const s of calm) assert.equal(page(`protected58(${JSON.stringify(s)})`), false, s);
});

test("allowed12: nothing in ask, the dialog in confirm, and in allow only for sensitive messages", async () => {
  const page = load();
  page("var asked = []; var reply = 'yes'; function approval14(m) { asked.push(m); return Promise.resolve(reply); }");
  const cases = [
    // mode, message, dialog answer, result, asked
    ["ask", "Открыть?", "yes", false, false],
    ["ask", "Удалить?", "yes", false, false],
    ["confirm", "Открыть?", "yes", true, true],
    ["confirm", "Открыть?", "no", false, true],
    ["confirm", "Удалить?", "yes", true, true],
    ["allow", "Открыть?", "no", true, false],
    ["allow", "Удалить?", "no", false, true],
    ["allow", "Удалить?", "yes", true, true],
  ];
  for (const [mode, message, reply, want, ask] of cases) {
    page(`editMode = ${JSON.stringify(mode)}; asked = []; reply = ${JSON.stringify(reply)};`);
    assert.equal(await page(`allowed12(${JSON.stringify(message)})`), want, `${mode} ${message} ${reply}`);
    assert.equal(page("asked.length") === 1, ask, `${mode} ${message}: asked`);
  }
});

test("parse12 reads every sentence form and the application names", () => {
  const page = load();
  const req = (query, op, extra = {}) => ({ query, op, old: "", new: "", apps: false, ...extra });
  const cases = [
    ["запиши в ячейку В2 в файле Бюджет: 1,5", req("Бюджет", "cell", { old: "B2", new: "1,5" })],
    ["Запиши c10 файла «Отчёт 2024.xlsx», итого", req("Отчёт 2024.xlsx", "cell", { old: "C10", new: "итого" })],
    ["запиши ячейку аа7 в книге План значение 12", req("План", "cell", { old: "AA7", new: "12" })],
    ["Ирта, добавь в файл План.txt: купить билеты", req("План.txt", "append", { new: "купить билеты" })],
    ["допиши в конец файла \"Заметки.md\" строку позвонить маме", req("Заметки.md", "append", { new: "позвонить маме" })],
    ["запиши файл a.txt, две\nстроки", req("a.txt", "append", { new: "две\nстроки" })],
    ["в файле План.txt замени купить на продать", req("План.txt", "replace", { old: "купить", new: "продать" })],
    ["Замени в файле «План.txt»: слово «молоко» на «кефир».", req("План.txt", "replace", { old: "молоко", new: "кефир" })],
    ["замени купить на продать в файле План.txt", req("План.txt", "replace", { old: "купить", new: "продать" })],
    ["привет ирта! пожалуйста найди файл Отчёт", req("Отчёт", "find")],
    ["покажи мне файлы отчет", req("отчет", "find")],
    ["Открой документ «Смета — черновик»", req("Смета — черновик", "open")],
    ["найди файл", req("", "find")],
    ["Открой Telegram", req("Telegram", "open", { apps: true })],
    ["можешь запустить телеграм", null],
    ["можешь запусти телеграм?", req("Telegram", "open", { apps: true })],
    ["открой приложение телеграмм", req("Telegram", "open", { apps: true })],
    ["запусти программу «Гугл Хром»", req("Google Chrome", "open", { apps: true })],
    ["открой хром", req("Google Chrome", "open", { apps: true })],
    ["открой сафари", req("Safari", "open", { apps: true })],
    ["открой музыка", req("Music", "open", { apps: true })],
    ["открой заметки", req("Notes", "open", { apps: true })],
    ["открой дискорд", req("Discord", "open", { apps: true })],
    ["открой спотифай", req("Spotify", "open", { apps: true })],
    ["открой ворд", req("Word", "open", { apps: true })],
    ["открой эксель", req("Excel", "open", { apps: true })],
    ["открой План.txt", req("План.txt", "open")],
    ["Открой \"Visual Studio Code\"", req("Visual Studio Code", "open", { apps: true })],
    // not commands
    ["как открыть файл в ворде?", null],
    ["добавь в файл", null],
    ["запиши в ячейку B2 1,5", null],
    ["напиши про Telegram", null],
    ["открой " + "я".repeat(101), null],
    ["ирташка, открой Telegram", null],
  ];
  for (const [text, want] of cases) assert.deepEqual(plain(page(`parse12(${JSON.stringify(text)})`)), want, text);
});

test("ui13 reads the browser phrases, clicks, sites and searches", () => {
  const page = load();
  const ui = (op, value, target = "") => ({ op, value, target });
  const cases = [
    ["Новая вкладка", ui("nav", "tab")],
    ["открой новую вкладку!", ui("nav", "tab")],
    ["Обнови страницу.", ui("nav", "refresh")],
    ["назад в браузере", ui("nav", "back")],
    ["вперёд в браузере", ui("nav", "forward")],
    ["Вперед в браузере?", ui("nav", "forward")],
    ["нажми Сохранить", ui("click", "Сохранить")],
    ["нажми на кнопку «Войти в систему» в приложении сафари", ui("click", "Войти в систему", "Safari")],
    ["нажми ссылку Далее в хром", ui("click", "Далее", "Google Chrome")],
    ["нажми Отправить в телеграм", ui("click", "Отправить", "Telegram")],
    ["нажми OK в Gedit", ui("click", "OK", "Gedit")],
    ["нажми на кнопку", ui("click", "")],
    ["нажми -rf", ui("click", "-rf")],
    ["открой example.com", ui("site", "example.com")],
    ["открой сайт https://ya.ru/search?text=a", ui("site", "https://ya.ru/search?text=a")],
    ["открой в браузере пример.рф", ui("site", "пример.рф")],
    ["открой localhost.dev:8080/app", ui("site", "localhost.dev:8080/app")],
    ["найди в интернете погода в москве", ui("search", "погода в москве")],
    ["поищи в сети «рецепт борща»", ui("search", "рецепт борща")],
    // not interface commands
    ["открой План.txt", null],
    ["открой сайт отчёт.docx", null],
    ["открой photo.JPG", null],
    ["открой Telegram", null],
    ["новая вкладка в браузере", null],
    ["найди файл отчёт", null],
    ["открой http://example.com", null],
  ];
  for (const [text, want] of cases) assert.deepEqual(plain(page(`ui13(${JSON.stringify(text)})`)), want, text);
});
