// Provides: packs65, roles65, sites36. Uses: —.
// Themed bundles of local tools for the store and the welcome screen. Tools are named by their
// index in the tool table; a role's example is worked out from its first tool when it is shown.
(() => {
  "use strict";

  const pack = (p) => Object.freeze({ ...p, tools: Object.freeze(p.tools) });

  const packs65 = Object.freeze([
    pack({ id: "seller", title: "Продавец на маркетплейсах", icon: "cart", audience: "Селлерам Wildberries, Ozon и Яндекс Маркета",
      description: "Прибыль и маржа товара, цена со скидкой, средний чек, запас на складе и точка безубыточности.",
      tools: [1, 24, 25, 26, 27, 7, 14],
      question: "Сколько я заработаю на товаре за 2500 ₽ при себестоимости 1200 ₽ и комиссии 15 %?",
      answer: "Прибыль: 925,00 ₽\nКомиссия: 375,00 ₽\nМаржа: 37,00 %" }),
    pack({ id: "designer", title: "Дизайнер", icon: "palette", audience: "Дизайнерам интерфейсов и графики",
      description: "Палитры, градиенты, шкала шрифтов, размеры под соцсети, перевод цветов и проверка контраста.",
      tools: [0, 9, 13, 4, 30, 31, 35, 33, 34, 32],
      question: "Какой контраст у чёрного текста на белом фоне?",
      answer: "Контраст цветов: 21,00:1" }),
    pack({ id: "marketer", title: "Маркетолог", icon: "trend", audience: "Маркетологам и владельцам рекламных кабинетов",
      description: "Конверсия, цена клика и лида, ROAS, CTR, вовлечённость и рост, частые слова текста и хештеги.",
      tools: [18, 19, 20, 21, 22, 23, 29, 15, 41],
      question: "Какая конверсия, если из 1000 визитов получилось 25 заказов?",
      answer: "Конверсия: 2,50 %" }),
    pack({ id: "author", title: "Автор и блогер", icon: "edit", audience: "Тем, кто ведёт блог или канал",
      description: "Чистка текста, идеи и контент-план, конспект, счётчик слов и время чтения.",
      tools: [2, 5, 12, 10, 36, 37, 41],
      question: "Сколько читать пост из 400 слов?",
      answer: "Время чтения: 134 с (2 мин 14 с)\nСлов: 400" }),
    pack({ id: "developer", title: "Разработчик", icon: "code", audience: "Разработчикам и верстальщикам",
      description: "Формат JSON, кодирование URL, разбор ссылок, имена переменных, CSS-сетка, градиенты и Unix-время.",
      tools: [42, 43, 44, 45, 46, 47, 9, 31],
      question: "Какая дата у Unix-времени 1700000000?",
      answer: "2023-11-14T22:13:20Z" }),
    pack({ id: "student", title: "Учёба", icon: "book", audience: "Школьникам и студентам",
      description: "Конспект текста, план чтения, результат теста, гипотенуза, площадь круга и калькулятор.",
      tools: [10, 52, 48, 49, 50, 11, 36],
      question: "Сколько страниц в день читать, чтобы прочесть 320 страниц за 14 дней?",
      answer: "План чтения: 23,00 стр. в день" }),
    pack({ id: "lead", title: "Руководитель", icon: "briefcase", audience: "Тем, кто ведёт команду и проекты",
      description: "Повестка и стоимость встречи, ресурс команды, цена проекта, планировщик, письма и чек-листы.",
      tools: [59, 57, 58, 28, 6, 16, 17],
      question: "Во сколько обходится часовая встреча шести человек при ставке 2000 ₽ в час?",
      answer: "Стоимость встречи: 12\u00a0000,00 ₽" }),
    pack({ id: "home", title: "Дом и поездки", icon: "plane", audience: "Для семьи, поездок и кухни",
      description: "Бюджет 50/30/20, сборы в дорогу, счёт на компанию, расход топлива, рецепт на другое число порций.",
      tools: [14, 8, 55, 54, 56, 53, 17],
      question: "Как разделить доход 80 000 ₽ по правилу 50/30/20?",
      answer: "Нужды (50 %): 40\u00a0000,00 ₽\nЖелания (30 %): 24\u00a0000,00 ₽\nНакопления (20 %): 16\u00a0000,00 ₽" }),
  ]);

  const roles65 = Object.freeze([
    pack({ id: "copywriter", title: "Копирайтер", icon: "edit", audience: "Пишет тексты для сайтов и соцсетей",
      description: "Чистит текст, считает слова и подбирает заголовки.", tools: [2, 36, 5, 15] }),
    pack({ id: "smm", title: "SMM-менеджер", icon: "hash", audience: "Ведёт страницы брендов",
      description: "Хештеги, контент-план и вовлечённость постов.", tools: [41, 12, 23, 22] }),
    pack({ id: "analyst", title: "Аналитик", icon: "chart", audience: "Считает цифры бизнеса",
      description: "Сводка ряда чисел, рост и конверсия.", tools: [3, 29, 18, 25] }),
    pack({ id: "frontend", title: "Верстальщик", icon: "grid", audience: "Собирает страницы по макетам",
      description: "CSS-сетка, размеры в rem, высота макета и контраст.", tools: [46, 33, 32, 35] }),
    pack({ id: "cook", title: "Повар", icon: "chef", audience: "Готовит для большой и маленькой компании",
      description: "Пересчёт рецепта на другое число порций и счёт на всех.", tools: [56, 55, 17] }),
    pack({ id: "teacher", title: "Учитель", icon: "award", audience: "Проверяет работы и готовит уроки",
      description: "Процент верных ответов, конспект и план чтения.", tools: [48, 10, 52] }),
    pack({ id: "traveller", title: "Путешественник", icon: "plane", audience: "Часто в дороге",
      description: "Сборы, расход топлива, скорость и температура в градусах Фаренгейта.", tools: [8, 54, 51, 53] }),
  ]);

  // Site shortcuts: the query, encoded, is appended to `search` (or `route` with the map's route
  // switch on); `note` and `event` are saved as files instead. `mark` is the text of the shortcut's
  // own monochrome mark; `aliases` are the other spellings the search finds.
  const site = (p) => Object.freeze({ aliases: "", ...p });
  const sites36 = Object.freeze([
    site({ id: "rutube", name: "RUTUBE", mark: "R", about: "Найти видео на RUTUBE", aliases: "рутуб", search: "https://rutube.ru/search/?query=" }),
    site({ id: "habr", name: "Хабр", mark: "Х", about: "Найти статьи по теме", search: "https://habr.com/ru/search/?q=" }),
    site({ id: "avito", name: "Авито", mark: "А", about: "Найти объявления", search: "https://www.avito.ru/all?q=" }),
    site({ id: "ozon", name: "Ozon", mark: "O", about: "Найти товары", aliases: "озон", search: "https://www.ozon.ru/search/?text=" }),
    site({ id: "wb", name: "Wildberries", mark: "WB", about: "Найти товары", aliases: "вб вайлдберриз", search: "https://www.wildberries.ru/catalog/0/search.aspx?search=" }),
    site({ id: "kinopoisk", name: "Кинопоиск", mark: "К", about: "Найти фильм, сериал или актёра", search: "https://www.kinopoisk.ru/index.php?kp_query=" }),
    site({ id: "litres", name: "Литрес", mark: "Л", about: "Найти книгу или аудиокнигу", search: "https://www.litres.ru/search/?q=" }),
    site({ id: "dzen", name: "Дзен", mark: "Д", about: "Найти статьи и каналы", search: "https://dzen.ru/search?query=" }),
    site({ id: "youtube", name: "YouTube", mark: "Y", about: "Найти видео на YouTube", aliases: "ютуб", search: "https://www.youtube.com/results?search_query=" }),
    site({ id: "twitch", name: "Twitch", mark: "T", about: "Найти трансляцию или канал", aliases: "твич", search: "https://www.twitch.tv/search?term=" }),
    site({ id: "obsidian", name: "Obsidian", mark: "Ob", about: "Сохранить заметку в Markdown", aliases: "обсидиан", kind: "note" }),
    site({ id: "ymaps", name: "Яндекс Карты", mark: "ЯК", about: "Найти адрес или организацию", search: "https://yandex.ru/maps/?text=" }),
    site({ id: "gmaps", name: "Google Карты", mark: "G", about: "Найти место или построить маршрут",
      search: "https://www.google.com/maps/search/?api=1&query=", route: "https://www.google.com/maps/dir/?api=1&destination=" }),
    site({ id: "2gis", name: "2ГИС", mark: "2Г", about: "Найти место по названию и городу", aliases: "дубльгис 2gis", search: "https://2gis.ru/search/" }),
    site({ id: "ymarket", name: "Яндекс Маркет", mark: "ЯМ", about: "Найти товар и сравнить цены", search: "https://market.yandex.ru/search?text=" }),
    site({ id: "ymusic", name: "Яндекс Музыка", mark: "Я♪", about: "Найти исполнителя или трек", search: "https://music.yandex.ru/search?text=" }),
    site({ id: "ycalendar", name: "Яндекс Календарь", mark: "31", about: "Добавить событие через файл календаря", kind: "event",
      open: "https://calendar.yandex.ru/" }),
  ]);

  Object.assign(window, { packs65, roles65, sites36 });
})();
