// Provides: personalTelegram. Uses: modal, account, hostBridge18, irtaPeek, irtaTelegramKit.
// The personal Telegram panel: a QR sign-in with the Telegram client library running in the page,
// the user's personal dialogs, and replies sent in the user's name after a confirmation. The login
// lives in this page's memory only and goes to Telegram only; Telegram texts are shown, never kept.
(() => {
  "use strict";

  const TEXT = {
    title: "Личный Telegram",
    how: "В Telegram на телефоне открой «Настройки → Устройства → Подключить устройство». Отсканируй QR-код только для своего аккаунта.",
    connecting: "Подключаюсь к Telegram…",
    notSet: "Для этой сборки владелец Ирты ещё не настроил приложение Telegram.",
    memoryOnly: "Сеанс хранится только в памяти. Перед закрытием приложения нажми «Выйти из Telegram».",
    expired: "Срок входа истёк.",
    retry: "Попробовать снова",
    failed: "Не удалось войти. Проверь подключение к Telegram и повтори вход.",
    password: "Облачный пароль Telegram",
    passwordWrong: "Пароль не подошёл. Попробуй ещё раз.",
    signIn: "Войти",
    scope: "Личные чаты · до 80 недавних диалогов",
    logOut: "Выйти из Telegram",
    logOutFailed: "Проверь сеанс в Telegram → Устройства",
    noDialogs: "Здесь пока нет личных диалогов.",
    dialogsFailed: "Не удалось загрузить список диалогов.",
    back: "‹ Диалоги",
    saved: "Избранное",
    you: "Ты",
    attachment: "Вложение",
    historyFailed: "Не удалось получить историю.",
    reply: "Ответить",
    send: "Отправить от моего имени",
    cancel: "Отмена",
    sendFailed: "Проверь статус сообщения в Telegram перед повтором.",
    tooLong: "Ответ длиннее 4096 символов: сократи его.",
    empty: "Напиши ответ",
  };
  const LOGIN_MS = 150000;
  const DIALOGS = 80;
  const HISTORY = 30;
  const REPLY_MAX = 4096;
  const SHOWN_MAX = 4000;  // a longer Telegram text is cut for display

  // ---- rules over Telegram's answers (plain functions, tested without a browser) ----

  const str = (v) => (typeof v === "string" ? v : "");
  const userName = (u) => [str(u.firstName), str(u.lastName)].filter(Boolean).join(" ") || str(u.username) || String(u.id);
  // The personal dialogs of a messages.getDialogs answer: people only (no bots, groups, channels
  // or peers the answer does not describe), the user's own chat as "Избранное", at most 80.
  function dialogRows(answer, selfId) {
    const users = new Map();
    for (const u of Array.isArray(answer?.users) ? answer.users : [])
      if (u && u._ === "user" && Number.isSafeInteger(u.id)) users.set(u.id, u);
    const rows = [];
    const seen = new Set();
    for (const d of Array.isArray(answer?.dialogs) ? answer.dialogs : []) {
      const id = d && d._ === "dialog" && d.peer?._ === "peerUser" ? d.peer.userId : null;
      const u = users.get(id);
      if (!u || u.bot || u.deleted || seen.has(id)) continue;
      seen.add(id);
      const self = id === selfId || u.self === true;
      rows.push({ id, name: self ? TEXT.saved : userName(u), self, accessHash: u.accessHash ?? null });
      if (rows.length === DIALOGS) break;
    }
    return rows;
  }
  const shown = (s) => (s.length > SHOWN_MAX ? s.slice(0, SHOWN_MAX) + "…" : s);
  // A messages.getHistory answer as lines, oldest first: who ("Ты" or the peer) and the text.
  function historyLines(answer, peerName) {
    const list = (Array.isArray(answer?.messages) ? answer.messages : []).filter((m) => m && m._ === "message" && Number.isSafeInteger(m.id));
    return list.sort((a, b) => a.id - b.id).slice(-HISTORY).map((m) => ({
      out: m.out === true,
      who: m.out === true ? TEXT.you : peerName,
      text: str(m.message) ? shown(str(m.message)) : TEXT.attachment,
    }));
  }
  const historyLine = (lines) => "Последние сообщения · " + lines.length + " · входящих " + lines.filter((l) => !l.out).length;

  // ---- the library, loaded on the panel's first opening ----

  let kit = null;
  let lib = null;  // the library once loaded
  function loadKit() {
    kit ||= new Promise((resolve, reject) => {
      const s = document.createElement("script");
      s.src = "kits68/telegram.js";
      s.onload = () => (window.irtaTelegramKit ? resolve((lib = window.irtaTelegramKit)) : reject(new Error("kit")));
      s.onerror = () => { kit = null; s.remove(); reject(new Error("kit")); };
      document.head.append(s);
    });
    return kit;
  }

  // ---- the one client, in memory ----

  let client = null;   // the Telegram client, while it exists
  let me = null;       // { id, name, account } once signed in
  let attempt = null;  // { abort: AbortController } while a sign-in runs

  // Destroys the client; a signed-in one is logged out first when `logOut` says so.
  async function drop(which, logOut = false) {
    if (!which) return;
    if (which === client) {
      client = null;
      me = null;
    }
    if (logOut) await endSession(which).catch(() => {});
    await which.destroy().catch(() => {});
  }
  // Telegram ends the session; the library's own log-out would set up a new connection, and
  // the client goes right after anyway.
  const endSession = (which) => which.call({ _: "auth.logOut" });
  const accountCode = () => (window.account && typeof window.account.code === "string" ? window.account.code : "");
  // The login never outlives the page.
  window.addEventListener("pagehide", () => { attempt?.abort.abort(); drop(client); });

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  const button = (label, className, run) => {
    const b = el("button", className, label);
    b.type = "button";
    b.addEventListener("click", run);
    return b;
  };

  function personalTelegram() {
    let view = null;
    let closePanel = null;
    const panel = modal({ title: TEXT.title, className: "telegram55", content: (body, close) => { view = body; closePanel = close; } });
    let open = true;
    panel.result.then(() => {
      open = false;
      // the code's pixels go now, not at the next collection
      for (const c of view.querySelectorAll("canvas")) c.width = c.height = 0;
      // Closed before the sign-in completed: the attempt is abandoned and its client goes.
      if (attempt) attempt.abort.abort(new Error("closed"));
      if (client && !me) drop(client);
    });
    const show = (...nodes) => { if (open) view.replaceChildren(...nodes); };

    // A client of another Ирта account is not this user's to see.
    if (me && me.account !== accountCode()) drop(client, true);
    if (me && client) return dialogs(client, view, closePanel);
    if (client) drop(client);
    signIn();

    async function signIn() {
      const status = el("p", "status55", TEXT.connecting);
      status.setAttribute("role", "status");
      const qr = el("canvas", "qr55");
      qr.hidden = true;
      const extra = el("div", "extra55");
      show(el("p", "note55", TEXT.how), status, qr, extra);
      const failed = (text) => {
        status.textContent = text;
        qr.hidden = true;
        extra.replaceChildren(button(TEXT.retry, "primary15", () => { if (!attempt) signIn(); }));
      };
      let settings;
      try {
        settings = await hostBridge18()?.invoke("telegram_config", {});
        if (!settings || !Number.isSafeInteger(settings.apiId) || typeof settings.apiHash !== "string") throw new Error("config");
      } catch {
        // The host's codes are for developers; the user reads one sentence.
        status.textContent = TEXT.notSet;
        return;
      }
      if (!open) return;
      const abort = new AbortController();
      const mine = { abort };
      attempt = mine;
      const timer = setTimeout(() => abort.abort(new Error("timeout")), LOGIN_MS);
      let tg = null;
      let passwordForm = null;
      let scanned = false;
      let wrong = false;
      try {
        const k = await loadKit();
        const server = settings.server && typeof settings.server === "object" ? settings.server : null;
        const crypto = await k.cryptoProvider(server ? str(server.key) : "");
        if (abort.signal.aborted) throw abort.signal.reason;
        tg = new k.TelegramClient({
          apiId: settings.apiId, apiHash: settings.apiHash, storage: new k.MemoryStorage(), crypto,
          transport: k.transport(server ? str(server.address) : ""), logLevel: 0, updates: false,
          initConnectionOptions: { deviceModel: "Irta Desktop", appVersion: "0.19" },
        });
        client = tg;
        settings = null;
        const user = await tg.signInQr({
          abortSignal: abort.signal,
          onQrScanned: () => { scanned = true; },
          onUrlUpdated: (url) => {
            if (abort.signal.aborted) return;
            qr.hidden = false;
            // a code that cannot be drawn ends the attempt as a failed sign-in
            k.drawQr(qr, url, 224, 4).catch(() => abort.abort(new Error("qr")));
            status.textContent = TEXT.memoryOnly;
          },
          password: () => new Promise((resolve, reject) => {
            qr.hidden = true;
            passwordForm = askPassword(extra, resolve, wrong ? TEXT.passwordWrong : "");
            abort.signal.addEventListener("abort", () => reject(abort.signal.reason), { once: true });
          }),
          invalidPasswordCallback: () => { wrong = true; },
        });
        if (abort.signal.aborted || attempt !== mine) {
          // Signed in after the panel closed or the time ran out: that session is ended at once.
          await drop(tg, true);
          return;
        }
        me = { id: user.id, name: str(user.displayName) || String(user.id), account: accountCode() };
        attempt = null;
        clearTimeout(timer);
        if (open) dialogs(tg, view, closePanel);
      } catch {
        const timedOut = abort.signal.reason?.message === "timeout";
        // After a scan the sign-in may have completed at Telegram's end: that session is ended too.
        if (tg) await drop(tg, scanned);
        if (open && attempt === mine) failed(timedOut ? TEXT.expired : TEXT.failed);
      } finally {
        clearTimeout(timer);
        if (attempt === mine) attempt = null;
        passwordForm?.clear();
      }
    }
  }

  // The two-step password: asked in the panel, the field emptied as soon as it is read.
  function askPassword(root, resolve, said) {
    const form = el("form", "password55");
    const input = el("input");
    input.type = "password";
    input.autocomplete = "current-password";
    input.setAttribute("aria-label", TEXT.password);
    const note = el("p", "note55", said);
    note.setAttribute("role", "status");
    form.append(el("h3", "", TEXT.password), input, el("button", "primary15", TEXT.signIn), note);
    let pending = resolve;
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (!pending || !input.value) return;
      const value = input.value;
      input.value = "";
      const answer = pending;
      pending = null;
      note.textContent = TEXT.connecting;
      answer(value);
    });
    root.replaceChildren(form);
    input.focus();
    return { clear() { input.value = ""; } };
  }

  async function dialogs(tg, body, closePanel) {
    const head = el("div", "head55");
    const who = el("strong", "", me.name);
    who.dir = "auto";
    const say = el("p", "note55");
    say.setAttribute("role", "status");
    const out = button(TEXT.logOut, "quiet15", async () => {
      out.disabled = true;
      try {
        await endSession(tg);
        await drop(tg);
        closePanel();
      } catch {
        say.textContent = TEXT.logOutFailed;
        out.disabled = false;
      }
    });
    head.append(who, el("span", "", TEXT.scope), out);
    const list = el("div", "dialogs55");
    list.setAttribute("role", "list");
    body.replaceChildren(head, say, list);
    let rows;
    try {
      const answer = await tg.call({ _: "messages.getDialogs", offsetDate: 0, offsetId: 0, offsetPeer: { _: "inputPeerEmpty" },
        limit: DIALOGS, hash: lib.Long.ZERO });
      rows = dialogRows(answer, me?.id);
    } catch {
      say.textContent = TEXT.dialogsFailed;
      return;
    }
    if (!rows.length) return (say.textContent = TEXT.noDialogs);
    drawDialogs(list, rows, (row) => thread(tg, body, row, closePanel));
  }

  function drawDialogs(list, rows, pick) {
    const made = document.createDocumentFragment();
    for (const row of rows) {
      const b = button(row.name, "dialog55", () => pick(row));
      b.dir = "auto";
      b.setAttribute("role", "listitem");
      made.append(b);
    }
    list.replaceChildren(made);
  }

  const inputPeer = (row) => (row.self ? { _: "inputPeerSelf" } : { _: "inputPeerUser", userId: row.id, accessHash: row.accessHash });

  async function thread(tg, body, row, closePanel) {
    const title = el("h3", "", row.name + " · " + row.id);
    title.dir = "auto";
    const line = el("p", "note55");
    const lines = el("div", "lines55");
    const say = el("p", "note55");
    say.setAttribute("role", "status");
    const compose = el("div", "compose55");
    body.replaceChildren(button(TEXT.back, "quiet15 back55", () => tg === client && dialogs(tg, body, closePanel)), title, line, lines, compose, say);
    try {
      const answer = await tg.call({ _: "messages.getHistory", peer: inputPeer(row), offsetId: 0, offsetDate: 0, addOffset: 0,
        limit: HISTORY, maxId: 0, minId: 0, hash: lib.Long.ZERO });
      const got = historyLines(answer, row.name);
      line.textContent = historyLine(got);
      lines.replaceChildren(...got.map((l) => {
        const p = el("p", l.out ? "line55 out55" : "line55");
        p.dir = "auto";
        p.append(el("strong", "", l.who), " · " + l.text);
        return p;
      }));
      lines.scrollTop = lines.scrollHeight;
    } catch {
      say.textContent = TEXT.historyFailed;
      return;
    }
    replyBox(tg, () => thread(tg, body, row, closePanel), row, compose, say);
  }

  // A reply goes after the user confirms the very text; one press sends once, never again by itself.
  function replyBox(tg, refresh, row, root, say) {
    const area = el("textarea");
    area.rows = 3;
    area.maxLength = REPLY_MAX;
    area.setAttribute("aria-label", TEXT.reply + " · " + row.name);
    const ask = button(TEXT.reply, "primary15", () => {
      const text = area.value;
      if (!text.trim()) return (say.textContent = TEXT.empty);
      if (text.length > REPLY_MAX) return (say.textContent = TEXT.tooLong);
      say.textContent = "";
      area.readOnly = true;
      ask.hidden = true;
      const preview = el("p", "preview55");
      preview.dir = "auto";
      preview.append(el("strong", "", TEXT.you), " · " + text);
      const go = button(TEXT.send, "primary15", async () => {
        if (go.disabled) return;
        go.disabled = true;
        no.disabled = true;
        try {
          await tg.call({ _: "messages.sendMessage", peer: inputPeer(row), message: text, randomId: lib.randomLong() },
            { maxRetryCount: 0 });
        } catch {
          say.textContent = TEXT.sendFailed;
          confirm.remove();
          area.readOnly = false;
          ask.hidden = false;
          return;
        }
        if (tg === client) refresh();
      });
      const no = button(TEXT.cancel, "quiet15", () => {
        confirm.remove();
        area.readOnly = false;
        ask.hidden = false;
        area.focus();
      });
      const confirm = el("div", "confirm55");
      confirm.append(preview, go, no);
      root.append(confirm);
      go.focus();
    });
    root.replaceChildren(area, ask);
  }

  window.irtaPeek?.({ dialogRows, historyLines, historyLine, telegramState: () => ({ client: !!client, signedIn: !!me, attempt: !!attempt }) });
  Object.assign(window, { personalTelegram });
})();
