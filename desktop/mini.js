// Provides: field, mood, isCompact, byId, closeToolsQuietly, scrollThread, fitField, showPlaceholder, grow, closeChoicesQuietly, foldMini, starShown40. Uses: cancel14, closeTools, escape14, irtaBridge, menuOn, taskScreen14.
// The compact layout: the bar the panel starts as, growing into the panel and folding back, hiding,
// and the size signals that ask the host to follow. Built before the other scripts of the page run.
(() => {
  "use strict";

  const field = document.getElementById("ask");

  // Size signals and moods go the same way: the host resizes the panel or passes the mood to the mascot.
  // The host runs commands side by side, so each signal waits for the one before: a "fold" sent just
  // before a "grow" must not land after it.
  let signals = Promise.resolve();
  function mood(action) {
    signals = signals.then(() => {
      try {
        return window.irtaBridge?.invoke("widget_action", { action }).catch(() => {});
      } catch {}
    });
  }

  const isCompact = () => document.body.classList.contains("compact");
  const byId = (id) => document.getElementById(id);

  // The tools menu and whether it is open (`menuOn`) belong to the tools script.
  function closeToolsQuietly() {
    if (menuOn) closeTools(true);
  }

  function scrollThread() {
    const thread = byId("thread");
    if (thread) thread.scrollTop = thread.scrollHeight;
  }

  // The field is one row in the bar and takes up to a few rows in the grown panel.
  function fitField() {
    field.style.height = "";
    if (isCompact()) return;
    field.style.height = Math.min(field.scrollHeight, 120) + "px";
  }

  function showPlaceholder() {
    if (window.taskScreen14) return;
    field.placeholder = isCompact() ? "Спроси Ирту…" : "Спроси Ирту или вставь текст…";
  }

  function grow() {
    if (menuOn) {
      closeToolsQuietly();
      if (!isCompact()) mood("grow");
    }
    if (isCompact()) {
      document.body.classList.remove("compact");
      mood("grow");
      showPlaceholder();
      fitField();
      requestAnimationFrame(scrollThread);
    }
  }

  function closeChoicesQuietly() {
    const d = byId("choices");
    if (d?.open) d.close();
  }

  function fold(silent = false) {
    closeToolsQuietly();
    closeChoicesQuietly();
    document.body.classList.remove("tools");
    document.body.classList.add("compact");
    showPlaceholder();
    fitField();
    if (!silent) mood("fold");
    field.focus();
  }

  // Host hook: the panel was opened; it starts as the bar, without sending a size signal.
  function foldMini(silent) {
    document.body.classList.add("still");
    fold(silent === true);
    requestAnimationFrame(() => requestAnimationFrame(() => document.body.classList.remove("still")));
  }

  function hidePanel() {
    if (typeof cancel14 === "function") cancel14();
    closeToolsQuietly();
    mood("close");
  }

  // Builds the thread, the compact bar, the fold button, the tools box, the document picker.
  (() => {
    function icon(path, size = 18) {
      const ns = "http://www.w3.org/2000/svg";
      const svg = document.createElementNS(ns, "svg");
      svg.setAttribute("viewBox", "0 0 24 24");
      svg.setAttribute("width", size);
      svg.setAttribute("height", size);
      svg.setAttribute("aria-hidden", "true");
      const p = document.createElementNS(ns, "path");
      p.setAttribute("d", path);
      svg.append(p);
      return svg;
    }

    const ICONS = {
      plus: "M12 5v14M5 12h14",
      send: "M12 19V5M6 11l6-6 6 6",
      expand: "M14 4h6v6M20 4l-7 7M10 20H4v-6M4 20l7-7",
      close: "M6 6l12 12M18 6L6 18",
      fold: "M6 15l6-6 6 6",
      thread: "M4 6h16M4 12h10M4 18h7M17 15l3 3-3 3",
      star: "M12 3l2.7 5.6 6.1.9-4.4 4.3 1 6.1L12 17l-5.4 2.9 1-6.1-4.4-4.3 6.1-.9z",
    };

    function button(id, label, iconName, text) {
      const b = document.createElement("button");
      b.type = "button";
      b.id = id;
      if (iconName) {
        b.append(icon(ICONS[iconName]));
        b.setAttribute("aria-label", label);
        b.title = label;
        b.classList.add("icon");
      } else {
        b.textContent = text || label;
      }
      return b;
    }

    function initMini() {
      document.body.classList.add("native", "compact");

      const answer = byId("answer");
      const thread = document.createElement("div");
      thread.id = "thread";
      const previous = document.createElement("div");
      previous.id = "previous";
      answer.before(thread);
      thread.append(previous, answer);

      const bar = document.createElement("div");
      bar.id = "miniBar";
      field.rows = 1;
      bar.append(button("miniMore", "Инструменты", "plus"), field, button("backThread", "Показать диалог", "thread"),
        button("miniSend", "Отправить", "send"),
        button("showStar", "Показать звёздочку", "star"), button("expand", "Открыть в приложении", "expand"),
        button("miniClose", "Скрыть", "close"));
      byId("footer").before(bar);

      byId("close").before(button("fold", "Свернуть", null, "Свернуть"));

      const toolbox = document.createElement("div");
      toolbox.id = "toolbox";
      toolbox.setAttribute("role", "menu");
      thread.before(toolbox);

      const documents = document.createElement("input");
      documents.type = "file";
      documents.id = "documentInput";
      documents.hidden = true;
      documents.accept = ".txt,.md,.csv,.json,.log,.xml";
      byId("pic").after(documents);

      showPlaceholder();
      field.focus();
    }

    initMini();
  })();

  byId("fold").addEventListener("click", () => fold());
  byId("miniClose").addEventListener("click", hidePanel);
  byId("close").addEventListener("click", hidePanel);
  field.addEventListener("input", fitField);

  // The bar keeps the conversation behind it: one press (the button or ↑ in an empty field) shows it.
  function showThread() {
    grow();
    field.focus();
  }
  byId("backThread").addEventListener("click", showThread);
  // The star hidden by its ×: the bar is the way back to it, with or without a tray.
  const starShown40 = (shown) => document.body.classList.toggle("starHidden", shown === false);
  byId("showStar").addEventListener("click", () => {
    document.body.classList.remove("starHidden");
    mood("wake");
  });
  field.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowUp" || !isCompact() || field.value || !document.body.classList.contains("hasThread")) return;
    e.preventDefault();
    showThread();
  });

  // One Escape for the whole page, in a fixed order: an approval or a screen task, the tools menu,
  // the pick-one menu, and only then hiding the panel.
  window.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || e.defaultPrevented) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (typeof escape14 === "function" && escape14()) return;
    if (menuOn) {
      closeTools();
      field.focus();
      return;
    }
    if (byId("choices").open) {
      byId("choices").close();
      field.focus();
      return;
    }
    hidePanel();
  }, true);

  Object.assign(window, { field, mood, isCompact, byId, closeToolsQuietly, scrollThread, fitField, showPlaceholder, grow, closeChoicesQuietly, foldMini, starShown40 });
})();
