// Provides: screenTasksOn, endScreenTasks, askModeText, protected58, allowed12, unquote, spoken, parse12, baseName, fileRequest, controlSay, controlClearField, computerTools, needConfirm, withConfirm, editMode. Uses: answerBox, approval14, busy, byId, closeTools, drawTools, errorText, field, fitField, grow, hold, irtaBridge, irtaPeek, menuOn, mood, officeEdit, receiving57, result, setScreen14, setStatus, shared59, taskScreen14, toggleReceiving57, toggleShare59.
// Computer control: the mode, when an action may run, the sentences that ask for files and
// applications, and carrying those requests out through the host.
(() => {
  "use strict";

  // Not stored: every start of the page is "ask", so nothing acts before the user chooses. Other
  // files read it and change it only through `chooseMode`, `needConfirm` and `withConfirm`.
  let editMode = "ask";

  // A task the user is about to run leaves "Только чат" for "С подтверждением"; "Автономно" stays.
  function needConfirm() {
    if (editMode === "ask") editMode = "confirm";
  }

  // Runs `work` under at least "С подтверждением" and returns to the mode before on every path.
  async function withConfirm(work) {
    const before = editMode;
    needConfirm();
    try {
      return await work();
    } finally {
      editMode = before;
    }
  }

  const controlModes = [
    { id: "ask", title: "Только чат", note: "Действия выключены" },
    { id: "confirm", title: "С подтверждением", note: "Запрашивать разрешение перед действием" },
    { id: "allow", title: "Автономно", note: "Самостоятельные шаги после запуска задачи" },
  ];

  // Screen tasks belong to their own script; these read and end them when it is there.
  const screenTasksOn = () => typeof taskScreen14 !== "undefined" && !!taskScreen14;
  const endScreenTasks = () => { if (typeof setScreen14 === "function") setScreen14(false); };

  const askModeText = "Выбран режим «Только чат». Открой «+» → «Управление компьютером» и выбери режим.";

  // Words that make a sentence ask even in the autonomous mode.
  const sensitiveWords = [
    "удал", "отправ", "платё", "плате", "оплат", "покуп", "купить", "заказ", "перевести деньги", "подписа",
    "публи", "подтвер", "разреш", "доступ", "войти", "логин", "парол", "секрет", "терминал", "консоль",
    "командн", "сброс", "установ", "загрузить на", "очист", "чат с", "банк", "код из",
    "delete", "send", "pay", "buy", "checkout", "remove", "publish", "password", "terminal", "powershell",
    "cmd.exe", "://", "@",
  ];
  const sensitivePatterns = [/настройк[\s\S]*защит/, /\d{6}/];

  function protected58(text) {
    const t = String(text || "").toLowerCase();
    return sensitiveWords.some((w) => t.includes(w)) || sensitivePatterns.some((p) => p.test(t));
  }

  // Resolves true when the action may run: never in "ask", after the dialog in "confirm",
  // and in "allow" without a question unless the message is sensitive.
  async function allowed12(message, label) {
    if (editMode === "ask") return false;
    if (editMode === "allow" && !protected58(message)) return true;
    const answer = await approval14(message, label);
    return answer === "yes" || answer === true;
  }

  // One surrounding pair of quotes goes: guillemets, straight or curly double quotes.
  const quotePairs = [["«", "»"], ['"', '"'], ["“", "”"], ["„", "“"], ["”", "”"]];
  function unquote(text) {
    let t = String(text || "").trim();
    for (const [open, close] of quotePairs) {
      if (t.length >= 2 && t.startsWith(open) && t.endsWith(close)) {
        t = t.slice(open.length, t.length - close.length).trim();
        break;
      }
    }
    return t;
  }

  // The spoken wrapping around a command: a greeting with the name, "пожалуйста" or "можешь",
  // and the final punctuation.
  function spoken(text) {
    return String(text || "").trim()
      .replace(/^(?:привет[,\s]\s*)?ирта(?=[,!\s]|$)[,!\s]*/iu, "")
      .replace(/^(?:пожалуйста|можешь)(?:[,\s]+|$)/iu, "")
      .replace(/[.!?]+$/u, "")
      .trim();
  }

  // Application names as people say them, to the names installed programs carry.
  const appNames = {
    "телеграм": "Telegram", "телеграмм": "Telegram", "сафари": "Safari", "гугл хром": "Google Chrome",
    "хром": "Google Chrome", "музыка": "Music", "заметки": "Notes", "дискорд": "Discord",
    "спотифай": "Spotify", "ворд": "Word", "эксель": "Excel",
  };

  // Cyrillic letters that look like Latin ones, as typed in cell addresses.
  const lookAlikes = { "А": "A", "В": "B", "С": "C", "Е": "E", "Н": "H", "К": "K", "М": "M", "О": "O", "Р": "P", "Т": "T", "Х": "X" };
  const cellAddress = (letters, row) => letters.toUpperCase().replace(/[АВСЕНКМОРТХ]/gu, (c) => lookAlikes[c]) + row;

  // The sentence forms, first match wins; each turns its captures into a request.
  const requestForms = [
    {
      re: /^запиши\s+(?:в\s+)?(?:ячейку\s+)?([a-zа-яё]{1,3})(\d+)\s+(?:в\s+файле|файла|в\s+книге)\s+(.+?)\s*(?::|,|\s+значение\s+)\s*([\s\S]+)$/iu,
      make: (m) => ({ query: m[3], op: "cell", old: cellAddress(m[1], m[2]), new: m[4] }),
    },
    {
      re: /^(?:добавь|запиши|допиши)\s+(?:(?:в\s+конец|в)\s+)?(?:файла|файл)\s+(.+?)\s*(?::|,|\s+(?:текст|строку|слова)\s+)\s*([\s\S]+)$/iu,
      make: (m) => ({ query: m[1], op: "append", old: "", new: m[2] }),
    },
    {
      re: /^(?:замени\s+)?в\s+файле\s+(.+?)(?:\s*[:,]\s*(?:(?:замени|слово|текст)\s+)*|\s+(?:(?:замени|слово|текст)\s+)+)([\s\S]+?)\s+на\s+([\s\S]+)$/iu,
      make: (m) => ({ query: m[1], op: "replace", old: m[2], new: m[3] }),
    },
    {
      re: /^замени\s+([\s\S]+?)\s+на\s+([\s\S]+?)\s+в\s+файле\s+(.+)$/iu,
      make: (m) => ({ query: m[3], op: "replace", old: m[1], new: m[2] }),
    },
    {
      re: /^(найди|покажи|открой)\s+(?:мне\s+)?(?:файлы|файл|документ)(?:\s+(.*))?$/iu,
      make: (m) => ({ query: m[2] || "", op: m[1].toLowerCase() === "открой" ? "open" : "find", old: "", new: "" }),
    },
    {
      re: /^(?:открой|запусти)\s+(?:(?:приложение|программу)\s+)?(.{1,100})$/iu,
      make: (m) => {
        const name = unquote(m[1]);
        return { query: appNames[name.toLowerCase()] || name, op: "open", old: "", new: "", apps: !name.includes(".") };
      },
    },
  ];

  // File or application request from a sentence, or null.
  function parse12(text) {
    const t = spoken(text);
    for (const form of requestForms) {
      const m = form.re.exec(t);
      if (!m) continue;
      const r = form.make(m);
      return { query: unquote(r.query), op: r.op, old: unquote(r.old), new: unquote(r.new), apps: !!r.apps };
    }
    return null;
  }

  // ---- carrying requests out in the page ----

  const requestNoun = (req) => (req.apps ? "приложение" : "файл");

  function baseName(path) {
    const name = String(path).split("/").pop();
    return name.replace(/\.(app|lnk|desktop)$/iu, "");
  }

  function requestQuestion(req, op) {
    switch (op) {
      case "cell": return `Записать «${req.new}» в ${req.old} на первом листе копии`;
      case "append": return `Добавить в конец «${req.new}»`;
      case "replace": return `Заменить первое «${req.old}» на «${req.new}»`;
      case "show": return "Показать в папке";
      default: return "Открыть";
    }
  }

  const isOffice = (path) => /\.(docx|xlsx)$/iu.test(path);
  const editsText = (op) => op === "append" || op === "replace" || op === "cell";

  // One path: ask, then edit in the page (office files) or hand it to the host.
  async function carryOut(req, path, op) {
    if (busy) return;
    if (!(await allowed12(`${requestQuestion(req, op)}?\n${path}`))) {
      setStatus("Отменено");
      return;
    }
    await hold(async () => {
      try {
        const text = editsText(op) && isOffice(path)
          ? await officeEdit(path, req)
          : await irtaBridge.invoke("operate", { path, op, old: req.old, new: req.new });
        controlSay(String(text));
        controlClearField();
        setStatus("На устройстве");
        mood("done");
      } catch (e) {
        controlSay(errorText(e));
      }
    });
  }

  const listLabels = { open: "Открыть", cell: "Записать", append: "Дополнить", replace: "Заменить" };

  function showFound(req, paths) {
    const box = document.createElement("div");
    box.className = "found12";
    const head = document.createElement("p");
    head.textContent = `Выбери ${requestNoun(req)} · ${paths.length}`;
    box.append(head);
    const buttons = req.op === "find" ? [["В папке", "show"], ["Открыть", "open"]] : [[listLabels[req.op], req.op]];
    for (const path of paths) {
      const row = document.createElement("div");
      row.className = "found12-row";
      const name = document.createElement("span");
      name.textContent = path;
      row.append(name);
      for (const [label, op] of buttons) {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = label;
        b.addEventListener("click", () => { if (!busy) carryOut(req, path, op); });
        row.append(b);
      }
      box.append(row);
    }
    controlShow(box);
  }

  // A parsed request: search (after approval), then one match at once or a list to choose from.
  async function fileRequest(req) {
    if (!req.query) {
      controlSay("Уточни название.");
      return;
    }
    if (!(await allowed12(`Искать ${requestNoun(req)} «${req.query}» на этом компьютере?`))) {
      controlSay("Поиск отменён.");
      return;
    }
    const paths = await hold(async () => {
      try {
        controlSay("Ищу на устройстве…");
        const found = await irtaBridge.invoke("locate", { query: req.query, apps: req.apps });
        if (!Array.isArray(found)) return [];
        return req.op === "cell" ? found.filter((p) => /\.xlsx$/iu.test(p)) : found;
      } catch (e) {
        controlSay(errorText(e));
        return null;
      }
    });
    if (!paths) return;
    if (!paths.length) {
      controlSay(req.apps
        ? "Приложение не найдено. Назови его как в списке установленных программ."
        : "Не нашла совпадений в пользовательских папках. Попробуй часть имени.");
      return;
    }
    const exact = baseName(paths[0]).toLowerCase() === req.query.toLowerCase();
    if (paths.length === 1 && req.op !== "find" && (exact || editMode === "confirm")) {
      await carryOut(req, paths[0], req.op);
      return;
    }
    showFound(req, paths);
  }

  // ---- the quick panel around an action ----

  const controlSay = (text) => result(text, { plain: true });

  function controlShow(node) {
    grow();
    answerBox.replaceChildren(node);
  }

  function controlClearField() {
    field.value = "";
    fitField();
  }

  // ---- the computer-control menu ----

  const allowConsent = "До выхода из Ирты текстовые команды смогут открывать приложения и файлы, искать файлы и править текст без запроса. После согласия на передачу экрана Ирта также сможет нажимать кнопки и вводить текст. Она может ошибиться. Разрешить?";
  const menuNotes = [
    "В этом режиме опиши задачу своими словами. Ирта покажет снимок перед запуском. В автономном режиме проверяй ход задачи.",
    "Попробуй «Открой Telegram», «Найди файл Отчёт» или «Добавь в файл План.txt: купить билеты».",
  ];

  async function chooseMode(id) {
    if (id === "allow" && editMode !== "allow") {
      const answer = await approval14(allowConsent, "Разрешить");
      if (answer !== "yes" && answer !== true) return;
    }
    editMode = id;
    if (id === "ask" && screenTasksOn()) endScreenTasks();
  }

  // The page behind "Управление компьютером" in the tools menu.
  function computerTools() {
    const again = () => { if (menuOn) computerTools(); };
    const shared = typeof shared59 !== "undefined" && !!shared59;
    const receiving = typeof receiving57 !== "undefined" && !!receiving57;
    drawTools("Управление компьютером", [
      ...controlModes.map((m) => ({ label: m.title, about: m.note, run: async () => { await chooseMode(m.id); again(); } })),
      { label: shared ? "Отключить папку для телефона" : "Папка для телефона",
        run: async () => { if (typeof toggleShare59 === "function") await toggleShare59(); again(); } },
      { label: receiving ? "Отключить приём поручений" : "Принимать поручения",
        run: async () => { if (typeof toggleReceiving57 === "function") await toggleReceiving57(); again(); } },
      { label: "Задачи на экране", checked: screenTasksOn(), run: () => {
        const on = !screenTasksOn();
        if (on) needConfirm();
        if (typeof setScreen14 === "function") setScreen14(on);
        closeTools();
        field.focus();
      } },
      ...menuNotes.map((label) => ({ label })),
    ]);
    // The current mode is marked.
    const current = controlModes.findIndex((m) => m.id === editMode);
    byId("toolbox").querySelectorAll("button.tool:not(.back)").forEach((b, i) => {
      if (i < controlModes.length) b.setAttribute("aria-pressed", String(i === current));
    });
  }

  Object.assign(window, { screenTasksOn, endScreenTasks, askModeText, protected58, allowed12, unquote, spoken, parse12, baseName, fileRequest, controlSay, controlClearField, computerTools, needConfirm, withConfirm });
  Object.defineProperty(window, "editMode", { get: () => editMode, configurable: true });
  // Test hook: the page tests read and set these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({
    get editMode() { return editMode; }, set editMode(value) { editMode = value; },
    chooseMode,
  });
})();
