// Provides: taskScreen14, approval, approval14, cancel14, escape14, setScreen14, run14, job14. Uses: answerWith, api, available72, busy, captureScreen, checkCode, editMode, errorText, field, grow, hold, irtaBridge, irtaPeek, isCompact, menuOn, mood, protected58, result, showPlaceholder.
// The approval dialog: one modal yes/no question at a time; and the screen tasks' state.
(() => {
  "use strict";

  // Screen tasks: `screen14` (screen-task mode, also published as window.taskScreen14) and the
  // running task `job14` ({cancel} or null). The task runner itself is added with the screen tasks.
  let screen14 = false;
  let job14 = null;

  // Built only in a page: the step check below is also loaded without a DOM.
  const approval = typeof document === "undefined" ? null : (() => {
    const dialog = document.createElement("dialog");
    dialog.id = "prompt14";
    dialog.setAttribute("aria-labelledby", "promptTitle14");
    dialog.setAttribute("aria-describedby", "promptText14");
    const title = document.createElement("h2");
    title.id = "promptTitle14";
    const text = document.createElement("p");
    text.id = "promptText14";
    const canvas = document.createElement("canvas");
    canvas.hidden = true;
    const row = document.createElement("div");
    row.className = "buttons";
    const no = document.createElement("button");
    no.type = "button";
    no.className = "cancel";
    no.textContent = "Отмена";
    const yes = document.createElement("button");
    yes.type = "button";
    yes.className = "confirm ink";
    row.append(no, yes);
    dialog.append(title, text, canvas, row);
    document.body.append(dialog);

    let settle = null;  // the open question's answer function

    function draw(image) {
      canvas.hidden = true;
      if (!image) return;
      if (image instanceof HTMLCanvasElement) {
        canvas.width = image.width;
        canvas.height = image.height;
        canvas.getContext("2d").drawImage(image, 0, 0);
        canvas.hidden = false;
        return;
      }
      const img = new Image();
      img.onload = () => {
        if (!settle) return;
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        canvas.getContext("2d").drawImage(img, 0, 0);
        canvas.hidden = false;
      };
      img.src = String(image);
    }

    function finish(answer) {
      if (!settle) return;
      const done = settle;
      settle = null;
      if (dialog.open) dialog.close();
      canvas.width = canvas.height = 0;
      if (isCompact() && !menuOn) mood("fold");
      // The next typed text goes to the field, not to the button that opened the question.
      field.focus();
      done(answer);
    }

    no.addEventListener("click", () => finish("no"));
    yes.addEventListener("click", () => finish("yes"));
    // The dialog's own cancel (Escape reaching it some other way) answers no as well.
    dialog.addEventListener("cancel", (e) => {
      e.preventDefault();
      finish("no");
    });

    function ask(message, confirm, image, heading, main) {
      if (settle) return Promise.resolve("no");
      return new Promise((resolve) => {
        settle = resolve;
        title.textContent = heading || "Ирта";
        text.textContent = String(message ?? "");
        yes.textContent = confirm || "Продолжить";
        draw(image);
        if (isCompact() && !menuOn) mood("menu");
        dialog.showModal();
        (main ? yes : no).focus();
      });
    }

    return { ask, finish, open: () => !!settle };
  })();

  // Asks one question; answers "yes" or "no". A second caller while one is open gets "no" at once.
  // The focus starts on "Отмена" unless `main` asks for the confirming button (a step the user
  // started and only confirms, such as a snapshot).
  function approval14(message, confirm, image, title, { main = false } = {}) {
    return approval.ask(message, confirm, image, title, main);
  }

  // Cancels an open question and a running screen task.
  function cancel14() {
    approval.finish("no");
    if (job14) {
      job14.cancel = true;
      job14.wake();
    }
  }

  // Escape goes here before any other handler; true when it had something to cancel.
  function escape14() {
    if (!approval.open() && !job14) return false;
    cancel14();
    return true;
  }

  // ---- the step answer ----

  const STEP14 = {
    unclear: "Не удалось определить следующий шаг.",
    manual: "Шаг требует ручной проверки.",
    actions: ["click", "scroll", "type", "wait", "done", "stop"],
    reasonLimit: 400,
    typeLimit: 240,
  };

  // Typed text goes to the host as synthetic keys: no control characters (C0, DEL, C1), at most
  // 240 characters counted as code points, as the host counts them.
  function typeable14(text) {
    if (typeof text !== "string" || !text) return false;
    const chars = [...text];
    return chars.length <= STEP14.typeLimit && chars.every((c) => {
      const n = c.codePointAt(0);
      return n >= 0x20 && !(n >= 0x7f && n <= 0x9f);
    });
  }

  const inside14 = (v) => typeof v === "number" && Number.isFinite(v) && v > 0 && v < 1;

  // Checks the model's answer for one screen step. Returns {action, reason, x, y, direction, text};
  // throws the text to stop the task with.
  function step14(answer) {
    const unclear = () => new Error(STEP14.unclear);
    if (typeof answer !== "string") throw unclear();
    let value;
    try {
      value = JSON.parse(answer.replace(/```(?:json)?/gi, "").trim());
    } catch {
      throw unclear();
    }
    if (!value || typeof value !== "object" || Array.isArray(value)) throw unclear();
    const { action, reason } = value;
    if (!STEP14.actions.includes(action)) throw unclear();
    if (typeof reason !== "string" || !reason.trim() || [...reason].length > STEP14.reasonLimit) throw unclear();
    const step = { action, reason: reason.trim() };
    if (action === "done" || action === "stop") return step;
    const manual = () => new Error(STEP14.manual);
    if (value.risk !== "normal") throw manual();
    if (action === "click") {
      if (!inside14(value.x) || !inside14(value.y)) throw manual();
      step.x = value.x;
      step.y = value.y;
    } else if (action === "scroll") {
      if (value.direction !== "up" && value.direction !== "down") throw manual();
      step.direction = value.direction;
    } else if (action === "type") {
      if (!typeable14(value.text)) throw manual();
      step.text = value.text;
    }
    return step;
  }

  // ---- comparing two captures ----

  // A real desktop is never still between two captures: a panel clock, a blinking caret, JPEG noise.
  // Both captures are reduced to a small grid; a cell counts as changed when a channel moved by more
  // than CHANGE14.level. The screen "differs" when more than CHANGE14.share of the cells changed (a
  // raised window, a scrolled page), or when more than CHANGE14.near cells changed close to the point
  // about to be clicked (a menu that opened over the target).
  const CHANGE14 = { width: 256, level: 40, share: 0.004, radius: 0.04, near: 24 };

  // a, b: RGBA pixel arrays of the same w × h grid; point: {x, y} fractions or null.
  function differs14(a, b, w, h, point) {
    if (!a || !b || a.length !== b.length || a.length !== w * h * 4) return true;
    let changed = 0;
    let close = 0;
    const r = CHANGE14.radius * w;
    const px = point ? point.x * w : -1e9;
    const py = point ? point.y * h : -1e9;
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4;
        if (Math.abs(a[i] - b[i]) > CHANGE14.level || Math.abs(a[i + 1] - b[i + 1]) > CHANGE14.level ||
            Math.abs(a[i + 2] - b[i + 2]) > CHANGE14.level) {
          changed++;
          if ((x - px) ** 2 + (y - py) ** 2 <= r * r) close++;
        }
      }
    }
    return changed > CHANGE14.share * w * h || close > CHANGE14.near;
  }

  // ---- screen tasks ----

  const TASK14 = {
    passes: 6,
    stopped: "Остановлено",
    refused: "Отменено",
    repeat: "Повтор действия остановлен. Проверь результат.",
    changed: "Экран изменился. Действие отменено, чтобы не попасть в другое окно.",
    limit: "Достигнут лимит в 6 запросов. Проверь результат.",
    screenShare: "До 6 снимков основного экрана получит ИИ-провайдер. Каждый запрос расходует один ответ.",
    autonomous: " Ирта сама нажимает кнопки, прокручивает и вводит текст. Для остановки нажми «Остановить».",
    confirmed: " Действия требуют подтверждения.",
    labels: { click: "Нажать", type: "Ввести", up: "Прокрутить вверх", down: "Прокрутить вниз" },
    // waits: after a "wait" answer, instead of the question in an autonomous step, after acting
    wait: 950, autonomousPause: 700, settle: 520,
  };

  // Screen-task mode: the field's placeholder tells the user a sentence becomes a task.
  function setScreen14(on) {
    screen14 = !!on;
    window.taskScreen14 = screen14;
    if (screen14) field.placeholder = "Задача на экране…";
    else showPlaceholder();
    // Turning the mode off (also by choosing "Только чат") stops a running task at once.
    if (!screen14 && job14) cancel14();
  }

  // Thrown to end a task with its text; anything else thrown ends it with its own error text.
  class Stop14 extends Error {}

  function newJob14() {
    const job = { cancel: false };
    job.cancelled = new Promise((resolve) => { job.wake = resolve; });
    return job;
  }

  // After every await: a cancel, screen-task mode turned off or the mode back to "ask" ends the task.
  function live14(job) {
    if (job.cancel || !screen14 || editMode === "ask") throw new Stop14(TASK14.stopped);
  }

  // Waits for the promise or the cancel, whichever comes first, then checks the task is still live.
  async function await14(job, promise) {
    const value = await Promise.race([promise, job.cancelled]);
    live14(job);
    return value;
  }

  const pause14 = (job, ms) => await14(job, new Promise((resolve) => setTimeout(resolve, ms)));

  async function ask14(job, message, label, image, title) {
    const answer = await approval14(message, label, image, title);
    live14(job);
    if (answer !== "yes") throw new Stop14(TASK14.refused);
  }

  // The progress text and the "Остановить" button under it.
  function progress14(text) {
    grow();
    const p = document.createElement("p");
    p.className = "message";
    p.textContent = text;
    const stop = document.createElement("button");
    stop.type = "button";
    stop.className = "stop14";
    stop.textContent = "Остановить";
    stop.addEventListener("click", cancel14);
    answerWith(p, stop);
  }

  function loadImage14(url) {
    return new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error("Снимок недоступен"));
      img.src = url;
    });
  }

  // A capture reduced to the comparison grid.
  async function grid14(url) {
    const img = await loadImage14(url);
    const w = CHANGE14.width;
    const h = Math.max(1, Math.round(img.naturalHeight * w / img.naturalWidth));
    const canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    const g = canvas.getContext("2d", { willReadFrequently: true });
    g.drawImage(img, 0, 0, w, h);
    return { w, h, data: g.getImageData(0, 0, w, h).data };
  }

  // The capture with the pointer arrow drawn at the point the step will click.
  async function marked14(url, x, y) {
    const img = await loadImage14(url);
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const g = canvas.getContext("2d");
    g.drawImage(img, 0, 0);
    const scale = Math.max(0.6, canvas.width / 1024);
    g.save();
    g.translate(x * canvas.width, y * canvas.height);
    g.scale(scale, scale);
    // the tip sits on the point
    g.beginPath();
    g.moveTo(0, 0);
    g.lineTo(0, 26);
    g.lineTo(6.5, 20);
    g.lineTo(11, 30);
    g.lineTo(15.5, 28);
    g.lineTo(11, 18.5);
    g.lineTo(19.5, 18.5);
    g.closePath();
    g.shadowColor = "rgba(0, 0, 0, 0.35)";
    g.shadowBlur = 6;
    g.shadowOffsetY = 2;
    g.lineJoin = "round";
    g.lineWidth = 2.3;
    g.strokeStyle = "#ffffff";
    g.stroke();
    g.shadowColor = "transparent";
    g.fillStyle = "#2066ed";
    g.fill();
    g.restore();
    return canvas;
  }

  // The task's passes; returns the text it ends with.
  async function passes14(job, goal, autonomous) {
    progress14("Проверяю доступ…");
    const state = await await14(job, api("state", { visionCheck: true }));
    checkCode(state);
    if (!(await available72(state))) return null;  // it has said why
    live14(job);
    await ask14(job, `Задача «${[...goal].slice(0, 200).join("")}». Закрой личные данные. Ирта покажет основной экран и запросит разрешение на отправку снимков.`,
      "Показать экран", null, "Работа с экраном");
    const steps = [];
    let last = null;  // the last step carried out: {op, x, y, text, grid}
    for (let i = 1; i <= TASK14.passes; i++) {
      live14(job);
      progress14(`Проверяю экран · ${i} из ${TASK14.passes}`);
      const shot = await await14(job, captureScreen());
      if (i === 1) {
        await ask14(job, TASK14.screenShare + (autonomous ? TASK14.autonomous : TASK14.confirmed), "Разрешить", shot, "Передача экрана");
      }
      const reply = await await14(job, api("chat", {
        text: JSON.stringify({ goal, steps }), model: 0, quick: true, mode: "fast", screenStep: true, image: shot,
      }));
      const step = step14(reply?.answer);
      if (step.action === "done") return step.reason;
      if (step.action === "stop") return `Пауза · ${step.reason}`;
      if (i === TASK14.passes) break;
      if (step.action === "wait") {
        await pause14(job, TASK14.wait);
        continue;
      }
      const op = step.action === "scroll" ? step.direction : step.action;
      const x = op === "click" ? step.x : 0.5;
      const y = op === "click" ? step.y : 0.5;
      const text = op === "type" ? step.text : "";
      const planned = await await14(job, grid14(shot));
      const point = op === "click" ? { x, y } : null;
      if (last && last.op === op && (op === "click" || op === "type") && last.x === x && last.y === y && last.text === text &&
          !differs14(last.grid.data, planned.data, planned.w, planned.h, point)) {
        return TASK14.repeat;
      }
      const image = op === "click" ? await await14(job, marked14(shot, x, y)) : shot;
      const told = step.reason + (text ? `\n«${text}»` : "");
      if (autonomous && editMode === "allow" && !protected58(step.reason + text)) {
        progress14(`Шаг ${i} · ${step.reason}`);
        await pause14(job, TASK14.autonomousPause);
      } else {
        await ask14(job, told, TASK14.labels[op], image, `Шаг ${i} из ${TASK14.passes}`);
      }
      // The step was planned on `shot`: act only if the screen still looks like it.
      const now = await await14(job, captureScreen().then(grid14));
      if (differs14(planned.data, now.data, now.w, now.h, point)) return TASK14.changed;
      live14(job);
      await await14(job, window.irtaBridge.invoke("visual_step", { op, x, y, text }));
      steps.push({ op, reason: step.reason });
      last = { op, x, y, text, grid: planned };
      await pause14(job, TASK14.settle);
    }
    return TASK14.limit;
  }

  // Runs a screen task to its end; the end state is the same whatever happened.
  async function run14(goal) {
    if (busy || job14) return;
    const job = newJob14();
    job14 = job;
    let text;
    let failed = false;
    await hold(async () => {
      grow();
      mood("thinking");
      const autonomous = editMode === "allow" && !protected58(goal);
      try {
        text = await passes14(job, String(goal || ""), autonomous);
      } catch (e) {
        text = errorText(e);
        failed = !(e instanceof Stop14);
      } finally {
        job14 = null;
      }
    });
    setScreen14(false);
    if (text !== null) result(text, { plain: true });
    mood(failed ? "confused" : "done");
    field.focus();
  }

  Object.assign(window, { approval, approval14, cancel14, escape14, setScreen14, run14 });
  Object.defineProperty(window, "job14", { get: () => job14, configurable: true });
  // Test hook: the page tests read and set these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({
    get screen14() { return screen14; },
    step14, differs14,
  });
})();
