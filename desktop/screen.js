// The approval dialog: one modal yes/no question at a time; and the screen tasks' state.

// Screen tasks: `screen14` (screen-task mode, also published as window.taskScreen14) and the
// running task `job14` ({cancel} or null). The task runner itself is added with the screen tasks.
let screen14 = false;
let job14 = null;

const approval = (() => {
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
  if (job14) job14.cancel = true;
}

// Escape goes here before any other handler; true when it had something to cancel.
function escape14() {
  if (!approval.open() && !job14) return false;
  cancel14();
  return true;
}
