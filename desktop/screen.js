// The approval dialog: one modal yes/no question at a time; and the screen tasks' state.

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
    done(answer);
  }

  no.addEventListener("click", () => finish("no"));
  yes.addEventListener("click", () => finish("yes"));
  // The dialog's own cancel (Escape reaching it some other way) answers no as well.
  dialog.addEventListener("cancel", (e) => {
    e.preventDefault();
    finish("no");
  });

  function ask(message, confirm, image, heading) {
    if (settle) return Promise.resolve("no");
    return new Promise((resolve) => {
      settle = resolve;
      title.textContent = heading || "Ирта";
      text.textContent = String(message ?? "");
      yes.textContent = confirm || "Продолжить";
      draw(image);
      if (isCompact() && !menuOn) mood("menu");
      dialog.showModal();
      no.focus();
    });
  }

  return { ask, finish, open: () => !!settle };
})();

// Asks one question; answers "yes" or "no". A second caller while one is open gets "no" at once.
function approval14(message, confirm, image, title) {
  return approval.ask(message, confirm, image, title);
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
