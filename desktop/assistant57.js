// Provides: offer57, toggleReceiving57, toggleShare59, remote57, receiving57, shared59. Uses: account, answerBox, api, approval, approval14, baseName, busy, byId, errorText, field, FIELD_LIMIT, fitField, grow, hold, irtaBridge, irtaPeek, job14, menuOn, mood, needConfirm, parse12, pic, result, run14, setScreen14, setStatus, ui13, withConfirm.
// Tasks that reach the panel from elsewhere: tasks from other devices of the account, and a task
// typed in the chat window and offered here; and the shared folder other devices fetch documents from.
(() => {
  "use strict";

  // A dialog of the page is open: the approval or the pick-one menu.
  const dialogOpen57 = () => (typeof approval !== "undefined" && approval?.open()) || !!byId("choices")?.open;

  // Host hook: the chat window hands over a task for this computer. It goes into the field for the
  // user to check; nothing runs until they press Enter.
  function offer57(goal) {
    const text = typeof goal === "string" ? goal.slice(0, FIELD_LIMIT) : "";
    if (!text.trim()) return;
    if (busy || dialogOpen57() || field.value.trim() || pic) {
      grow();
      setStatus("Заверши текущий вопрос и повтори запрос");
      return;
    }
    field.value = text;
    needConfirm();
    const command = parse12(text) || ui13(text);
    if (!command) setScreen14(true);
    grow();
    fitField();
    setStatus("Проверь задачу и нажми Enter");
    field.focus();
  }

  // ---- tasks from other devices ----

  let receiving57 = "";    // the account code tasks are accepted for, or empty
  let checking57 = false;  // a turn of the loop is running

  const REMOTE57 = {
    every: 15000,
    signIn: "Сначала войди в облачный чат.",
    arrived: "С другого устройства поступило поручение. Результат будет виден на устройствах аккаунта.",
    refused: "Отклонено на ПК",
    failed: "Не удалось выполнить на ПК",
    kept: "Результат остался на ПК",
    sent: "Ответ передан",
  };

  // The panel is free for a task from elsewhere: nothing runs, no dialog, no draft, no snapshot, no menu.
  const free57 = () => !busy && !job14 && !dialogOpen57() && !field.value.trim() && !pic && !menuOn;

  async function toggleReceiving57() {
    if (receiving57) {
      receiving57 = "";
      return;
    }
    try {
      const state = await account();
      if (typeof state?.code !== "string" || !state.code || state.code === "device18") throw new Error(REMOTE57.signIn);
      receiving57 = state.code;
    } catch (e) {
      result(errorText(e), { plain: true });
    }
  }

  // What a task from elsewhere does here: a file search, opening one application, or a screen task.
  async function carry57(goal) {
    const request = parse12(goal);
    if (request && (request.op === "find" || request.apps)) {
      const list = await hold(async () => {
        const paths = await window.irtaBridge.invoke("locate", { query: request.query, apps: !!request.apps });
        return Array.isArray(paths) ? paths.filter((p) => typeof p === "string") : [];
      });
      if (request.op === "find") return list.length ? list.slice(0, 10).map(baseName).join("\n") : "Файлы не найдены";
      if (list.length !== 1) return "Уточни название приложения";
      if ((await approval14(`Открыть ${list[0]}?`, "Открыть")) !== "yes") return REMOTE57.refused;
      await hold(() => window.irtaBridge.invoke("operate", { path: list[0], op: "open", old: "", new: "" }));
      return "Приложение открыто";
    }
    setScreen14(true);
    await run14(goal);
    return answerBox.textContent.trim().slice(0, 1500) || "Проверь экран компьютера";
  }

  // One turn of the loop; every await is followed by the idle check again.
  async function remote57() {
    if (!receiving57 || checking57 || !free57()) return;
    const code = receiving57;
    const still = () => receiving57 === code && free57();
    checking57 = true;
    try {
      const state = await api("state", { visionCheck: false });
      if (state?.code !== code) {
        receiving57 = "";
        return;
      }
      const reply = await api("memory", { action: "next" });
      const jobs = Array.isArray(reply?.jobs) ? reply.jobs : [];
      const job = jobs.filter((j) => j && typeof j === "object" && !j.file59 && typeof j.id === "string" && j.id &&
        typeof j.goal === "string" && j.goal.trim()).at(-1);
      if (!job || !still()) return;
      mood("remote57");
      const answer = await approval14(`${REMOTE57.arrived}\n\n${job.goal}`, "Принять", null, "Поручение");
      if (!still()) return;
      const claim = await api("memory", { action: "claim", id: job.id });
      const token = typeof claim?.token === "string" ? claim.token : "";
      let text = REMOTE57.refused;
      if (answer === "yes") {
        try {
          text = await withConfirm(() => carry57(job.goal));
        } catch {
          text = REMOTE57.failed;
        }
      }
      if ((await approval14(`Вернуть на устройство?\n${text}`, "Вернуть")) !== "yes") text = REMOTE57.kept;
      await api("memory", { action: "finish", id: job.id, token, text });
      setStatus(REMOTE57.sent);
    } catch (e) {
      setStatus(errorText(e));
    } finally {
      checking57 = false;
    }
  }

  setInterval(remote57, REMOTE57.every);

  // ---- the shared folder ----

  let shared59 = null;     // {code, label} while a folder is shared
  let sharing59 = false;   // a transfer is running

  const SHARE59 = {
    every: 10000,
    slice: 524288,
    signIn: "Сначала войди в облачный аккаунт.",
    consent: "Любое устройство в твоём аккаунте сможет без подтверждений получать документы и картинки до 10 МБ из выбранной папки. Подпапки исключены. Выдели отдельную папку без секретов. Доступ до выхода из приложения или отключения.",
    off: "Доступ отключён",
    changed: "Аккаунт изменился",
  };

  async function stopShare59() {
    shared59 = null;
    try {
      await window.irtaBridge.invoke("share_folder", { enable: false });
    } catch {}
  }

  async function toggleShare59() {
    if (shared59) return stopShare59();
    try {
      const state = await account();
      if (typeof state?.code !== "string" || !state.code || state.code === "device18") throw new Error(SHARE59.signIn);
      if ((await approval14(SHARE59.consent, "Выбрать папку")) !== "yes") return;
      const label = await window.irtaBridge.invoke("share_folder", { enable: true });
      if (typeof label !== "string" || !label) return;
      shared59 = { code: state.code, label };
      share59();
    } catch (e) {
      result(errorText(e), { plain: true });
    }
  }

  async function sha256hex59(bytes) {
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
    return [...digest].map((b) => b.toString(16).padStart(2, "0")).join("");
  }

  // One turn: the last folder request of the queue is claimed, its document sent in slices, and the
  // job finished with what happened. Every call carries the account the folder was shared for.
  async function share59() {
    if (!shared59 || sharing59) return;
    const grant = shared59;
    const call = async (data) => {
      if (shared59 !== grant) throw new Error(SHARE59.off);
      const value = await api("memory", { ...data, owner59: grant.code });
      if (shared59 !== grant) throw new Error(SHARE59.off);
      return value;
    };
    sharing59 = true;
    try {
      const reply = await call({ action: "next" });
      const jobs = Array.isArray(reply?.jobs) ? reply.jobs : [];
      const job = jobs.filter((j) => j && typeof j === "object" && j.file59 && typeof j.id === "string" && j.id &&
        typeof j.goal === "string").at(-1);
      if (!job) return;
      const claim = await call({ action: "claim", id: job.id });
      const token = typeof claim?.token === "string" ? claim.token : "";
      let text;
      let fileId = "";
      let started = "";
      try {
        const doc = await window.irtaBridge.invoke("shared_document", { query: job.goal });
        const name = doc?.name, data = doc?.data;
        // only a plain file name of the folder leaves this computer
        if (typeof name !== "string" || !name || /[\/\\]/.test(name) || typeof data !== "string") throw new Error("Файл недоступен");
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const start = await call({ action: "fileStart", name, size: bytes.length, hash: await sha256hex59(bytes) });
        if (typeof start?.id !== "string" || !start.id) throw new Error("Ошибка сервера");
        started = start.id;
        for (let idx = 0; idx * SHARE59.slice < data.length; idx++) {
          await call({ action: "filePut", id: started, idx, data: data.slice(idx * SHARE59.slice, (idx + 1) * SHARE59.slice) });
        }
        text = `${name} · ${Math.ceil(bytes.length / 1024)} КБ · можно скачать в течение часа`;
        fileId = started;
      } catch (e) {
        if (started) {
          try {
            await api("memory", { action: "fileDelete", id: started, owner59: grant.code });
          } catch {}
        }
        text = errorText(e);
        if (text.includes(SHARE59.changed) || text === SHARE59.off) throw e;
      }
      await call({ action: "finish", id: job.id, token, text, ...(fileId ? { fileId } : {}) });
    } catch (e) {
      const text = errorText(e);
      if (text.includes(SHARE59.changed)) await stopShare59();
      setStatus(text);
    } finally {
      sharing59 = false;
    }
  }

  setInterval(share59, SHARE59.every);

  Object.assign(window, { offer57, toggleReceiving57, toggleShare59, remote57 });
  Object.defineProperty(window, "receiving57", { get: () => receiving57, configurable: true });
  Object.defineProperty(window, "shared59", { get: () => shared59, configurable: true });
  // Test hook: the page tests read and set these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({
    get receiving57() { return receiving57; }, set receiving57(value) { receiving57 = value; },
    get shared59() { return shared59; }, set shared59(value) { shared59 = value; },
    get sharing59() { return sharing59; }, set sharing59(value) { sharing59 = value; },
    share59,
  });
})();
