// ---- Tools: remembering, skills, background jobs, continuing a chat, the risk check, lookups ------

const TOOL_TEXT = {
  needFact: "Введи факт",
  saveFact: "Сохранить в памяти аккаунта?",
  factUsed: "Запомнила. Смогу учесть это в других чатах.",
  factStored: "Запись сохранена. Чтобы использовать её в ответах, включи память в разделе «Моя Ирта».",
  skillIncomplete: "Укажи название и инструкцию через двоеточие",
  skillWaiting: "Открой основной чат для импорта предыдущего навыка",
  skillSaved: "Сохранила. Навык появится в основном чате при открытии.",
  skillExample: "Создай навык «Редактор»: Исправь ошибки в {текст}",
  jobNeedsText: "Нужен текст без картинки",
  jobSent: "Отправлено. Результат появится в задачах.",
  jobAbout: "Отправить текст из поля на сервер",
  noResult: "Пока нет результата",
  noChats: "Пока нет личных бесед. Открой основной чат и включи синхронизацию, чтобы увидеть диалоги с других устройств.",
  replace: "Заменить текущий временный разговор?",
  pasteText: "Вставь текст",
};
const CHATS_LISTED = 12;

const cut = (text, length) => (text.length > length ? text.slice(0, length - 1) + "…" : text);

// Runs one tool action under `busy`; a failure ends as a readable text and clears busy.
async function toolAction(work) {
  if (busy) return;
  busy = true;
  field.readOnly = true;
  try {
    await work();
  } catch (e) {
    result(errorText(e), { plain: true });
    setStatus("");
  } finally {
    busy = false;
    field.readOnly = false;
  }
}

// The skill created here that the chat window has not taken over yet, if any.
function waitingSkill(code) {
  let raw = null;
  try {
    raw = localStorage.getItem("quickSkill:" + code);
  } catch {}
  if (!raw) return null;
  try {
    const skill = JSON.parse(raw);
    return skill && typeof skill.title === "string" && typeof skill.text === "string" ? skill : { broken: true };
  } catch {
    return { broken: true };
  }
}

function rememberText() {
  if (busy) return;
  const text = field.value.trim();
  if (!text) {
    grow();
    setStatus(TOOL_TEXT.needFact);
    return;
  }
  return (async () => {
    if ((await approval14(`${TOOL_TEXT.saveFact}\n\n${text}`, "Сохранить")) !== "yes") return;
    await toolAction(async () => {
      const state = await account();
      await api("memory", { action: "add", text });
      field.value = "";
      fitField();
      result(state?.profile?.enabled ? TOOL_TEXT.factUsed : TOOL_TEXT.factStored, { plain: true });
      mood("happy");
    });
  })();
}

// A skill definition typed as a question (see parseSkill).
function createSkill(skill) {
  return toolAction(async () => {
    const state = await account();
    if (!skill.title || !skill.text) {
      grow();
      setStatus(TOOL_TEXT.skillIncomplete);
      return;
    }
    const kind = skill.ai ? "С ИИ" : "Шаблон";
    if ((await approval14(`Сохранить навык «${skill.title}»?\n${skill.text}\n${kind}`, "Сохранить")) !== "yes") return;
    if (waitingSkill(state.code)) {
      setStatus(TOOL_TEXT.skillWaiting);
      return;
    }
    await api("skill", {
      code: state.code,
      skill: { id: crypto.randomUUID(), title: skill.title, text: skill.text, ai: skill.ai, icon: "✨" },
    });
    field.value = "";
    fitField();
    result(TOOL_TEXT.skillSaved, { plain: true });
    mood("done");
  });
}

function useSkill(skill) {
  const prompt = skillPrompt(skill.text, field.value);
  if (skill.ai === false) {
    result(prompt, { plain: true });
    return;
  }
  field.value = prompt.slice(0, FIELD_LIMIT);
  fitField();
  field.focus();
}

function skillsMenu() {
  return toolAction(async () => {
    const state = await account();
    const mine = await api("personal", { code: state.code });
    const waiting = waitingSkill(state.code);
    const skills = [];
    for (const s of [waiting, ...(Array.isArray(mine?.created) ? mine.created : [])]) {
      if (!s || typeof s.title !== "string" || typeof s.text !== "string") continue;
      if (s.id && skills.some((k) => k.id === s.id)) continue;
      skills.push(s);
    }
    showChoices("Мои навыки", [
      { label: "Создать навык", about: "Напиши название и действие", run: () => {
        field.value = TOOL_TEXT.skillExample;
        fitField();
      } },
      ...skills.map((s) => ({ label: s.title, about: s.text.slice(0, 80), run: () => useSkill(s) })),
    ]);
  });
}

function startJob(ai) {
  const text = field.value.trim();
  if (busy) return;
  if (!text || pic) {
    grow();
    setStatus(TOOL_TEXT.jobNeedsText);
    return;
  }
  return toolAction(async () => {
    const state = await account();
    let model = 0;
    let gatewayId = "";
    if (ai) {
      const slots = await slotsNow();
      model = chooseModel(slots, text);
      gatewayId = IrtaEngine.slotList(slots)?.[model] || "";
    }
    await api("activity", {
      action: "start", id: crypto.randomUUID(), text, model, gatewayId,
      mode: manual >= 0 ? "manual" : engineMode, local: ai ? "" : "summary",
    });
    try {
      localStorage.setItem("jobPing:" + state.code, String(Date.now()));
    } catch {}
    grow();
    setStatus(TOOL_TEXT.jobSent);
  });
}

function jobsMenu() {
  return toolAction(async () => {
    await account();
    const reply = await api("activity", { action: "list" });
    const items = (Array.isArray(reply?.items) ? reply.items : []).filter((i) => i && i.kind === "task");
    const words = (v) => (typeof v === "string" ? v : "");
    showChoices("Фоновые задачи", [
      { label: "Выжимка без ИИ", about: TOOL_TEXT.jobAbout, run: () => startJob(false) },
      { label: "Поручить Ирте · 1 ответ", about: TOOL_TEXT.jobAbout, run: () => startJob(true) },
      ...items.map((i) => ({
        label: words(i.title) || "Задача",
        about: i.state === "running" ? "В работе" : "Открыть",
        run: () => (words(i.answer).trim() ? result(i.answer) : result(TOOL_TEXT.noResult, { plain: true })),
      })),
    ]);
  });
}

async function continueChat(rows) {
  if (busy) return;
  if (keepRows.length && (await approval14(TOOL_TEXT.replace, "Заменить")) !== "yes") return;
  if (busy) return;
  forget();
  const last = rows.slice(-3);
  historyQ = last.map((r) => [r[0].slice(0, 800), r[1].slice(0, 1600)]);
  keepRows = last.map((r) => [r[0], r[1], typeof r[2] === "string" && r[2] ? r[2] : "Ирта", [], null, ""]);
  latestId = "";
  latestLength = -1;  // not handed over: "В чаты" and the hand-over take them as new
  const shown = keepRows.pop();
  drawThread(shown[0]);
  keepRows.push(shown);
  showAnswer(shown[1]);
  byId("saveChat").hidden = false;
  setStatus("");
}

function resumeMenu() {
  return toolAction(async () => {
    const state = await account();
    const mine = await api("personal", { code: state.code });
    let cloud = [];
    if (mine?.syncOn) {
      const pulled = await api("sync", { action: "pull" });
      cloud = pulled?.data?.chats;
    }
    const chats = chatsToContinue(mine?.chats, cloud).slice(0, CHATS_LISTED);
    showChoices("Продолжить в отдельной ветке", chats.length
      ? chats.map((rows) => ({
        label: cut(rows[0][0], 65), about: cut(rows[rows.length - 1][1], 80), run: () => continueChat(rows),
      }))
      : [{ label: TOOL_TEXT.noChats }]);
  });
}

// Works on the device only: the text goes nowhere.
function riskCheck() {
  if (busy) return;
  const text = field.value.trim();
  grow();
  if (!text) {
    setStatus(TOOL_TEXT.pasteText);
    return;
  }
  result(riskAnswer(text), { plain: true });
  setStatus("Локально");
  mood("happy");
}

// A web lookup the intent router found in a question.
function lookup57(query, site) {
  if (busy) return;
  grow();
  setStatus("Ищу…");
  return toolAction(async () => {
    try {
      const found = lookupAnswer57(await api("memory", { action: "lookup", text: query, site }));
      result(found.text, { plain: true });
      field.value = "";
      fitField();
      setStatus(found.source);
      mood("done");
    } catch (e) {
      mood("confused");
      throw e;
    }
  });
}

byId("remember").addEventListener("click", rememberText);
byId("skills").addEventListener("click", skillsMenu);
byId("jobs").addEventListener("click", jobsMenu);
byId("resume").addEventListener("click", resumeMenu);
byId("guard").addEventListener("click", riskCheck);

// The chat window marks a finished background job; the mascot shows it when nothing else runs.
window.addEventListener("storage", (e) => {
  if (session && e.key === "taskSignal:" + session && !busy) mood("done");
});
