// Provides: highlight71. Uses: Prism.
// Code highlighting in answer code boxes, and the sandboxed live preview of their markup blocks.
(() => {
  "use strict";

  // Answers are highlighted on demand, never by Prism scanning the page on its own.
  if (window.Prism) window.Prism.manual = true;

  const HIGHLIGHT_LIMIT = 24000;
  const ALIASES = {
    js: "javascript", ts: "typescript", py: "python", sh: "bash", shell: "bash",
    html: "markup", svg: "markup", "c++": "cpp", "c#": "csharp",
  };
  const MARKUP_START = /^\s*(?:<!doctype\b|<(?:html|div|svg|main|section|body)\b)/i;
  // Elements that load, navigate or embed something: never part of a preview.
  const REMOVED = "base, meta, link, iframe, object, embed, frame, frameset, portal";

  // The page that shows a preview whose scripts are on (served beside this file).
  const FRAME_PAGE = "/client/preview71.html";

  const TEXT = {
    open: "Предпросмотр", close: "Код", phone: "Телефон", wide: "На всю ширину",
    expand: "Развернуть", shrink: "Свернуть", reload: "Обновить", title: "Предпросмотр сайта",
    off: "Скрипты отключены. Запускай только знакомый код.", on: "Скрипты включены.",
    run: "Запустить JS", stop: "Выключить JS",
  };

  // The language a block is highlighted and previewed as; "" when it has none.
  function language(code) {
    const lang = (code.getAttribute("data-lang") || "").toLowerCase();
    if (!lang) return MARKUP_START.test(code.textContent) ? "markup" : "";
    return Object.prototype.hasOwnProperty.call(ALIASES, lang) ? ALIASES[lang] : lang;
  }

  function grammar(lang) {
    const langs = window.Prism && window.Prism.languages;
    if (!lang || !langs || !Object.prototype.hasOwnProperty.call(langs, lang)) return null;
    const g = langs[lang];
    return g && typeof g === "object" ? g : null;
  }

  // `place` takes the highlighted HTML instead of the element (answers built as text splice it in);
  // false leaves the code plain and only readies the box.
  function highlight71(code, box, place) {
    const lang = language(code);
    if (box) {
      if (lang) box.setAttribute("data-kind", lang);
      if (lang === "markup" && !box.querySelector(".preview71")) {
        const button = box.ownerDocument.createElement("button");
        button.type = "button";
        button.className = "preview71";
        button.textContent = TEXT.open;
        const tools = box.querySelector(".tools70") || box;
        tools.prepend(button);
      }
    }
    const g = grammar(lang);
    const text = code.textContent;
    if (!g || text.length > HIGHLIGHT_LIMIT || place === false) return;
    let html;
    try {
      // Prism escapes the source; its output is only spans with token classes.
      html = window.Prism.highlight(text, g, lang);
    } catch {
      return;
    }
    if (place) place(html);
    else code.innerHTML = html;
  }

  function policy(scripts) {
    return [
      "default-src 'none'",
      "style-src 'unsafe-inline'",
      scripts ? "script-src 'unsafe-inline'" : "script-src 'none'",
      "img-src data: blob:",
      "font-src data:",
      "connect-src 'none'",
      "frame-src 'none'",
      "child-src 'none'",
      "worker-src 'none'",
      "object-src 'none'",
      "media-src 'none'",
      "form-action 'none'",
      "base-uri 'none'",
    ].join("; ");
  }

  const parse = (html) => new DOMParser().parseFromString(html, "text/html");

  function strip(doc, scripts) {
    for (const e of doc.querySelectorAll(REMOVED)) e.remove();
    if (!scripts) for (const e of doc.querySelectorAll("script")) e.remove();
    // Links would load outside pages into the frame; in-page anchors keep working.
    for (const e of doc.querySelectorAll("a[href], area[href]"))
      if (!e.getAttribute("href").trim().startsWith("#")) e.removeAttribute("href");
  }

  // Raw text inside style and script elements must not close them early.
  const guardCss = (css) => css.replace(/<\/(style)/gi, "<\\/$1");
  const guardJs = (js) => js.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");

  function dress(doc, css, js, scripts) {
    if (!doc.head) doc.documentElement.prepend(doc.createElement("head"));
    if (!doc.body) doc.documentElement.append(doc.createElement("body"));
    const meta = doc.createElement("meta");
    meta.setAttribute("http-equiv", "Content-Security-Policy");
    meta.setAttribute("content", policy(scripts));
    doc.head.prepend(meta);
    if (css) {
      const style = doc.createElement("style");
      style.textContent = guardCss(css);
      doc.head.append(style);
    }
    if (scripts && js) {
      const script = doc.createElement("script");
      script.textContent = guardJs(js);
      doc.body.append(script);
    }
  }

  // The frame parses the text, not this tree: the text must parse back with the policy first
  // and nothing removed anywhere (markup made to change shape when parsed again fails here).
  function sound(doc, scripts) {
    const first = doc.head && doc.head.firstElementChild;
    if (!first || first.localName !== "meta" || first.getAttribute("content") !== policy(scripts)) return false;
    if (doc.querySelectorAll(REMOVED).length !== 1) return false;
    if (!scripts && doc.querySelector("script")) return false;
    return ![...doc.querySelectorAll("a[href], area[href]")].some((e) => !e.getAttribute("href").trim().startsWith("#"));
  }

  const serialise = (doc) => "<!doctype html>" + doc.documentElement.outerHTML;

  // The frame's document: the markup without loading elements, the answer's CSS, its JS while on.
  function page(markup, css, js, scripts) {
    const doc = parse(markup);
    strip(doc, scripts);
    dress(doc, css, js, scripts);
    const html = serialise(doc);
    if (sound(parse(html), scripts)) return html;
    const empty = parse("");
    dress(empty, "", "", scripts);
    return serialise(empty);
  }

  function hasScript(markup, js) {
    if (js) return true;
    const doc = parse(markup);
    if (doc.querySelector("script")) return true;
    for (const e of doc.querySelectorAll("*"))
      for (const a of e.attributes) if (a.name.toLowerCase().startsWith("on")) return true;
    return false;
  }

  // Blocks of one answer: the caller marks the answer's element with md70.
  function sources(box) {
    const root = box.closest(".md70") || box.parentNode || box;
    const of = (kind) => [...root.querySelectorAll(`.source70[data-kind="${kind}"] code`)].map((c) => c.textContent).join("\n");
    return { css: of("css"), js: of("javascript") };
  }

  const panels = new WeakMap();  // panel -> { box, scripts }

  function button(doc, act, label) {
    const b = doc.createElement("button");
    b.type = "button";
    b.setAttribute("data-act71", act);
    b.textContent = label;
    return b;
  }

  function render(panel) {
    const state = panels.get(panel);
    const code = state.box.querySelector("code");
    const markup = code ? code.textContent : "";
    const { css, js } = sources(state.box);
    const frame = panel.querySelector("iframe");
    const html = page(markup, css, js, state.scripts);
    // The sandbox is read when the frame navigates, so it is set before the new document.
    frame.setAttribute("sandbox", state.scripts ? "allow-scripts" : "");
    if (!state.scripts) {
      frame.removeAttribute("src");
      frame.srcdoc = html;
    } else {
      // A srcdoc document takes its page's policy, which runs no inline script; the preview page
      // has a policy of its own and writes the document it carries after "#". The count makes
      // each render a new load, so "Обновить" runs the scripts again.
      state.run = (state.run || 0) + 1;
      frame.removeAttribute("srcdoc");
      frame.src = `${FRAME_PAGE}?${state.run}#${encodeURIComponent(html)}`;
    }
    const foot = panel.querySelector(".foot71");
    foot.hidden = !hasScript(markup, js);
    foot.querySelector("span").textContent = state.scripts ? TEXT.on : TEXT.off;
    foot.querySelector("button").textContent = state.scripts ? TEXT.stop : TEXT.run;
  }

  function open(box) {
    const doc = box.ownerDocument;
    const panel = doc.createElement("div");
    panel.className = "panel71";
    const bar = doc.createElement("div");
    bar.className = "bar71";
    bar.append(button(doc, "phone", TEXT.phone), button(doc, "expand", TEXT.expand), button(doc, "reload", TEXT.reload));
    const frame = doc.createElement("iframe");
    frame.title = TEXT.title;
    frame.setAttribute("referrerpolicy", "no-referrer");
    frame.setAttribute("sandbox", "");
    const foot = doc.createElement("div");
    foot.className = "foot71";
    foot.append(doc.createElement("span"), button(doc, "scripts", TEXT.run));
    panel.append(bar, frame, foot);
    panels.set(panel, { box, scripts: false });
    box.after(panel);
    render(panel);
  }

  function panelOf(box) {
    const next = box.nextElementSibling;
    return next && panels.has(next) && panels.get(next).box === box ? next : null;
  }

  function toggle(trigger) {
    const box = trigger.closest(".source70");
    if (!box) return;
    const panel = panelOf(box);
    if (panel) {
      if (document.fullscreenElement === panel) document.exitFullscreen().catch(() => {});
      panel.remove();
      trigger.textContent = TEXT.open;
    } else {
      open(box);
      trigger.textContent = TEXT.close;
    }
  }

  async function expand(panel, trigger) {
    if (document.fullscreenElement === panel) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    if (panel.classList.contains("big71")) {
      panel.classList.remove("big71");
      trigger.textContent = TEXT.expand;
      return;
    }
    try {
      await panel.requestFullscreen();
    } catch {
      panel.classList.add("big71");
      trigger.textContent = TEXT.shrink;
    }
  }

  function act(trigger) {
    const panel = trigger.closest(".panel71");
    if (!panel || !panels.has(panel)) return;
    const state = panels.get(panel);
    switch (trigger.getAttribute("data-act71")) {
      case "phone":
        trigger.textContent = panel.classList.toggle("phone71") ? TEXT.wide : TEXT.phone;
        break;
      case "expand":
        expand(panel, trigger);
        break;
      case "reload":
        render(panel);
        break;
      case "scripts":
        state.scripts = !state.scripts;
        render(panel);
        break;
    }
  }

  document.addEventListener("click", (event) => {
    const target = event.target;
    const trigger = target && target.closest ? target.closest("button") : null;
    if (!trigger) return;
    if (trigger.classList.contains("preview71")) toggle(trigger);
    else if (trigger.hasAttribute("data-act71")) act(trigger);
  });

  window.highlight71 = highlight71;
})();
