// Provides: fileRequest59, requestFile59, fileButton59. Uses: row, db, changeDb, addRow18, callApi, signed18, downloadFile58, renderHistory, toast, irtaPeek.
// Files asked from the computer: the request goes into the account's queue, a waiting row
// stands in the chat until the computer's answer comes, and a received file is fetched whole.
(() => {
  "use strict";

  const TEXT = {
    signIn: "Для получения файла войди в облачный аккаунт.",
    waiting: "Ищу на компьютере… Если ответа нет, включи «Папка для телефона» в мини-чате на ПК.",
    author: "Ирта · файл",
    expired: "Поручение отменено или истекло. Проверь, что Ирта на компьютере запущена.",
    download: "Скачать файл",
  };
  const WAIT = "wait59:";
  const FILE = "file59:";
  const EVERY = 6500;
  const MAX_AGE = 900000;
  const FINISHED = ["done", "failed", "interrupted", "cancelled", "canceled", "expired"];

  const VERB = "(?:пришли|отправь|скинь|перешли)";
  const edge = (words) => new RegExp(`(?<![\\p{L}\\p{N}])(?:${words})(?![\\p{L}\\p{N}])`, "giu");
  const OPENING = /^(?:(?:привет[,\s]\s*)?ирта[,\s]+)?(?:(?:пожалуйста|можешь)[,\s]+)?/iu;
  const SEND = new RegExp(`^${VERB}(?:\\s+|$)`, "iu");
  const FIND_SEND = new RegExp(`^найди\\s+(.+?)\\s+и\\s+${VERB}(?=\\s|$)(.*)$`, "isu");
  const ABOUT_FILE = edge("файл|файлы|файлик|документ|документы|с компьютера|с пк|с ноутбука");
  const REQUEST_WORDS = edge("с компьютера|с пк|с ноутбука|мне|пожалуйста|файл|файлик|документ");
  const EXTENSION = /\.[\p{L}\p{N}]{1,8}$/u;

  // The file name a message asks the computer for, or null when it asks for no file.
  function fileRequest59(input) {
    const text = String(input ?? "").trim().replace(OPENING, "").trim();
    let rest;
    const found = FIND_SEND.exec(text);
    if (found) rest = `${found[1]} ${found[2]}`;
    else if (SEND.test(text)) rest = text.replace(SEND, "");
    else return null;
    const aboutFile = found || new RegExp(ABOUT_FILE.source, "iu").test(rest);
    const name = rest.replace(REQUEST_WORDS, " ").replace(/[«»"“”„'`]/g, "")
      .replace(/\s+/g, " ").trim().replace(/[\s.,!?;:…]+$/u, "").trim();
    if (!name || !(aboutFile || EXTENSION.test(name))) return null;
    return name;
  }

  // What a waiting row becomes: null while it still waits, else its new answer and flag.
  // `jobs` is the service's list, or null when its answer was not a list.
  function waitDecision59(flag, jobs, now) {
    const body = String(flag).slice(WAIT.length);
    const at = body.lastIndexOf(":");
    const id = at > 0 ? body.slice(0, at) : body;
    const time = Number(body.slice(at + 1));
    const old = !Number.isFinite(time) || now - time >= MAX_AGE;
    const job = Array.isArray(jobs) ? jobs.find((j) => j && typeof j === "object" && j.id === id) : undefined;
    const finished = job && FINISHED.includes(job.state);
    if (!finished && (job || !Array.isArray(jobs)) && !old) return null;
    if (!finished) return { answer: TEXT.expired, flag: null };
    const answer = typeof job.answer === "string" && job.answer.trim() ? job.answer : TEXT.expired;
    const file = typeof job.fileId === "string" && job.fileId ? FILE + job.fileId : null;
    return { answer, flag: file };
  }

  const waitingFlags = () => {
    const flags = [];
    for (const chat of db.chats) {
      if (!Array.isArray(chat)) continue;
      for (const r of chat) if (Array.isArray(r) && typeof r[row.flag] === "string" && r[row.flag].startsWith(WAIT)) flags.push(r[row.flag]);
    }
    return flags;
  };

  // Queues the request and adds its waiting row; the conversation, or null when it was not saved.
  async function requestFile59(text, name, chatId, project = "") {
    if (!signed18) throw new Error(TEXT.signIn);
    const reply = await callApi("memory", { action: "queue", file59: true, text: name });
    const id = reply && typeof reply.id === "string" && reply.id && !reply.id.includes(":") ? reply.id : "";
    if (!id) throw new Error(TEXT.signIn);
    return addRow18(chatId, [text, TEXT.waiting, TEXT.author, [], WAIT + id + ":" + Date.now(), project || ""]);
  }

  let checking = false;

  // Waiting rows against the account's jobs: `memory` `jobs` alone leaves the page.
  async function checkFiles59() {
    if (checking || !signed18) return;
    const flags = waitingFlags();
    if (!flags.length) return;
    checking = true;
    try {
      let reply;
      try {
        reply = await callApi("memory", { action: "jobs" });
      } catch {
        return;
      }
      const jobs = reply && Array.isArray(reply.jobs) ? reply.jobs : null;
      const now = Date.now();
      const decided = new Map();
      for (const flag of flags) {
        const d = waitDecision59(flag, jobs, now);
        if (d) decided.set(flag, d);
      }
      if (!decided.size) return;
      const ok = changeDb((d) => {
        for (const chat of d.chats) {
          if (!Array.isArray(chat)) continue;
          for (const r of chat) {
            const change = Array.isArray(r) && decided.get(r[row.flag]);
            if (!change) continue;
            r[row.answer] = change.answer;
            r[row.flag] = change.flag;
          }
        }
      });
      if (ok) window.renderHistory?.();  // a refused write is tried again at the next turn
    } finally {
      checking = false;
    }
  }

  // The chat view's button for a received file, or null for any other row.
  function fileButton59(r) {
    const flag = Array.isArray(r) ? r[row.flag] : null;
    if (typeof flag !== "string" || !flag.startsWith(FILE) || flag.length === FILE.length) return null;
    const button = document.createElement("button");
    button.type = "button";
    button.className = "file59";
    button.textContent = TEXT.download;
    button.addEventListener("click", async () => {
      button.disabled = true;
      button.textContent = "Загружаю…";
      const text = await downloadFile58(flag.slice(FILE.length), (part) => {
        button.textContent = `Загружаю… ${Math.round(part * 100)} %`;
      });
      button.textContent = TEXT.download;
      button.disabled = false;
      window.toast?.(text);
    });
    return button;
  }

  if (typeof window.changeDb === "function") {
    setInterval(checkFiles59, EVERY);
    document.addEventListener("visibilitychange", () => { if (!document.hidden) checkFiles59(); });
  }
  Object.assign(window, { fileRequest59, requestFile59, fileButton59 });
  // Test hook: the page tests read these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({ waitDecision59, checkFiles59 });
})();
