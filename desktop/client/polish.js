// Provides: modal, confirmAction, popMenu. Uses: I, entrance.
// The shared dialog, action confirmations and pop-up menus.
//
// modal({ title, content, actions, dismiss, className }) → { box, close(value), result }
//   title: text; content: a Node, a text, or a function (body, close) that fills the body;
//   actions: [{ label, value, primary, danger }] buttons at the foot, each closing with its value;
//   dismiss (default true): Esc, "Закрыть" and a click outside close with null; false keeps it open;
//   result: a Promise of the value it closed with (null when dismissed).
(() => {
  "use strict";

  function modal({ title = "", content = null, actions = [], dismiss = true, className = "" } = {}) {
    const dialog = document.createElement("dialog");
    dialog.className = "modal15" + (className ? " " + className : "");
    const frame = document.createElement("div");
    frame.className = "frame15";
    let settle;
    const result = new Promise((r) => { settle = r; });
    let closed = false;
    const close = (value = null) => {
      if (closed) return;
      closed = true;
      dialog.close();
      dialog.remove();
      settle(value);
    };
    if (title || dismiss) {
      const head = document.createElement("header");
      const h = document.createElement("h2");
      h.textContent = String(title);
      head.append(h);
      if (dismiss) {
        const x = document.createElement("button");
        x.type = "button";
        x.className = "iconButton15";
        x.title = "Закрыть";
        x.setAttribute("aria-label", "Закрыть");
        x.append(I("close", 18));
        x.addEventListener("click", () => close(null));
        head.append(x);
      }
      frame.append(head);
    }
    const body = document.createElement("div");
    body.className = "body15";
    if (typeof content === "function") content(body, close);
    else if (content instanceof Node) body.append(content);
    else if (content !== null) {
      const p = document.createElement("p");
      p.textContent = String(content);
      body.append(p);
    }
    frame.append(body);
    if (actions.length) {
      const foot = document.createElement("footer");
      for (const a of actions) {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = String(a.label);
        b.className = a.primary ? "primary15" : a.danger ? "danger15" : "quiet15";
        b.addEventListener("click", () => close(a.value === undefined ? a.label : a.value));
        foot.append(b);
      }
      frame.append(foot);
    }
    dialog.append(frame);
    dialog.addEventListener("cancel", (e) => {
      e.preventDefault();
      if (dismiss) close(null);
    });
    // A press that starts and ends on the backdrop (the dialog box itself, outside its frame).
    let down = false;
    dialog.addEventListener("pointerdown", (e) => { down = e.target === dialog; });
    dialog.addEventListener("click", (e) => {
      if (dismiss && down && e.target === dialog) close(null);
      down = false;
    });
    document.body.append(dialog);
    dialog.showModal();
    // The dialog itself takes the focus, not its first button (whose ring would look pressed).
    frame.tabIndex = -1;
    frame.focus();
    entrance([frame], { y: 6 });
    return { box: dialog, body, close, result };
  }

  // Asks before an action; true only when the user confirmed.
  async function confirmAction(text, yes = "Да", { danger = false } = {}) {
    const m = modal({ title: "", content: text, actions: [{ label: "Отмена", value: false }, { label: yes, value: true, primary: !danger, danger }] });
    return (await m.result) === true;
  }

  let menu = null;
  const dropMenu = () => {
    if (menu) menu.remove();
    menu = null;
  };
  // A pop-up menu under (or above) an anchor: items [{ label, run, danger }].
  function popMenu(anchor, items) {
    dropMenu();
    const box = document.createElement("div");
    box.className = "menu15";
    box.setAttribute("role", "menu");
    for (const item of items) {
      const b = document.createElement("button");
      b.type = "button";
      b.setAttribute("role", "menuitem");
      b.textContent = String(item.label);
      if (item.danger) b.classList.add("danger15");
      b.addEventListener("click", () => {
        dropMenu();
        item.run();
      });
      box.append(b);
    }
    document.body.append(box);
    const r = anchor.getBoundingClientRect();
    const h = box.offsetHeight;
    const below = r.bottom + 4 + h < innerHeight;
    box.style.left = Math.max(8, Math.min(r.left, innerWidth - box.offsetWidth - 8)) + "px";
    box.style.top = (below ? r.bottom + 4 : Math.max(8, r.top - 4 - h)) + "px";
    menu = box;
    box.querySelector("button")?.focus();
  }
  document.addEventListener("pointerdown", (e) => {
    if (menu && !(e.target instanceof Node && menu.contains(e.target))) dropMenu();
  }, true);
  document.addEventListener("keydown", (e) => {
    if (menu && e.key === "Escape") dropMenu();
  });

  Object.assign(window, { modal, confirmAction, popMenu });
})();
