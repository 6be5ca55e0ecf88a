// The intent router both chat pages load, and the web lookup's answer text.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { pageContext } = require("../support/pagescope");

const file = path.join(__dirname, "../../desktop/client/engine57.js");
const scope = pageContext();
vm.runInContext(fs.readFileSync(file, "utf8"), scope, { filename: "engine57.js" });
const plain = (v) => JSON.parse(JSON.stringify(v));
const route = (text, options) => plain(scope.intent57(text, options));

test("intent57 sorts texts into computer requests, lookups and chat questions", () => {
  const cases = [
    // openings go first, then the routes see the rest
    ["Ирта, открой Telegram", "computer", "открой Telegram"],
    ["привет, ирта, запусти музыку", "computer", "запусти музыку"],
    ["Привет ирта нажми кнопку", "computer", "нажми кнопку"],
    ["пожалуйста, прокрути вниз", "computer", "прокрути вниз"],
    ["можешь мне введи пароль", "computer", "введи пароль"],
    ["  ирта,,  пожалуйста найди файл отчёт.docx  ", "computer", "найди файл отчёт.docx"],
    ["Добавь в файл План.txt: купить билеты", "computer", "Добавь в файл План.txt: купить билеты"],
    ["замени в файле a.txt старое на новое", "computer", "замени в файле a.txt старое на новое"],
    // the computer prefix phrase itself is removed
    ["на компьютере: сделай снимок", "computer", "сделай снимок"],
    ["На ПК, закрой окна", "computer", "закрой окна"],
    ["поручи компьютеру разложить файлы", "computer", "разложить файлы"],
    ["на экране:нажми «Далее»", "computer", "нажми «Далее»"],
    // a verb without its space, or glued to more letters, is no command
    ["открой", "chat", "открой"],
    ["открыть Telegram", "chat", "открыть Telegram"],
    ["на компьютерах медленно", "chat", "на компьютерах медленно"],
    // lookups
    ["найди рецепт борща", "lookup", "рецепт борща", ""],
    ["поищи: погода в Казани", "lookup", "погода в Казани", ""],
    ["ищи,курс рубля", "lookup", "курс рубля", ""],
    ["покажи результаты выборов", "lookup", "выборов", ""],
    ["загугли мне в интернете цены", "lookup", "цены", ""],
    ["поиск на ютубе котики", "lookup", "котики", "youtube"],
    ["найди мне на YouTube обзор", "lookup", "обзор", "youtube"],
    ["найди в рутубе сериал", "lookup", "сериал", "rutube"],
    ["найди лекции с rutube", "lookup", "лекции с rutube", "rutube"],
    ["найди ютуберов про кофе", "lookup", "ютуберов про кофе", "youtube"],
    ["Какие новости сегодня?", "lookup", "Какие новости сегодня?", ""],
    ["последние новости спорта", "lookup", "последние новости спорта", ""],
    ["Что нового в интернете", "lookup", "Что нового в интернете", ""],
    // not lookups
    ["найди", "chat", "найди"],
    ["найди мне", "chat", "найди мне"],
    ["найдите ошибку", "chat", "найдите ошибку"],
    ["мне найди рецепт", "chat", "мне найди рецепт"],
    ["Как найти смысл?", "chat", "Как найти смысл?"],
    ["ирта", "chat", "ирта"],
    ["", "chat", ""],
  ];
  for (const [text, kind, rest, site] of cases) {
    const got = route(text);
    const want = site === undefined ? { kind, text: rest } : { kind, query: rest, site };
    assert.deepEqual(got, want, text);
  }
});

test("the assistant page is a destination of the chat client only, and only for the exact words", () => {
  const cases = [
    ["мои поручения", "assistant"], ["Управление компьютером", "assistant"], ["ирта, инициатива ирты", "assistant"],
    ["помощник", "assistant"], ["помощник нужен", "chat"], ["мои поручения?", "chat"],
  ];
  for (const [text, kind] of cases) {
    assert.equal(route(text, { chat: true }).kind, kind, text);
    assert.equal(route(text).kind, "chat", `${text} in the quick panel`);
  }
});

test("the lookup answer lists source, count and rows, and refuses a reply without rows", () => {
  const reply = {
    source: "Поиск Timeweb",
    rows: [
      { title: "Борщ\nклассический", snippet: "Свёкла, капуста", url: "https://e.test/borsch" },
      { title: "<b>Борщ</b> зелёный", snippet: 7, url: "https://e.test/green" },
    ],
  };
  assert.deepEqual(plain(scope.lookupAnswer57(reply)), {
    source: "Поиск Timeweb",
    text: "Поиск Timeweb · 2\n\nБорщ классический\nСвёкла, капуста\nhttps://e.test/borsch\n\n<b>Борщ</b> зелёный\n\nhttps://e.test/green",
  });
  assert.equal(scope.lookupAnswer57({ source: "Поиск", rows: [] }).text, "Поиск · 0\n\nСовпадений нет. Попробуй уточнить запрос.");
  for (const bad of [null, {}, { rows: "нет" }, { source: "x", rows: { length: 1 } }]) {
    assert.throws(() => scope.lookupAnswer57(bad), { message: "Для поиска войди в облачный чат." });
  }
});
