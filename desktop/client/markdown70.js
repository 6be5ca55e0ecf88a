// Answers as safe rich text: markdown, the allow-list cleaning, tables with bar charts, code boxes and copying.
(() => {
  "use strict";

  const PLAIN_LIMIT = 50000;
  const FORMULA_LIMIT = 20000;  // longest formula source looked for, so unclosed ones stay cheap
  const COPY_FEEDBACK_MS = 1800;
  const CHART_ROWS = 15;

  const TEXT = {
    code: "Код", copy: "Скопировать код", copied: "Скопировано", manual: "Выдели код вручную", chart: "Диаграмма",
  };

  const TAGS = ["p", "br", "strong", "em", "del", "ul", "ol", "li", "blockquote", "h1", "h2", "h3", "h4", "h5", "h6",
    "hr", "a", "pre", "code", "table", "thead", "tbody", "tr", "th", "td", "span", "input"];
  const ATTRS = {
    A: ["href", "rel", "target"], CODE: ["data-lang"], SPAN: ["class"], OL: ["start"],
    INPUT: ["checked", "disabled", "type"],
  };
  const NUMBER = /^\d+(?:[.,]\d+)?$/;
  const LANG = /^[\p{L}\p{N}+#.-]{1,24}/u;

  function escape70(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  }

  const plain = (text) => escape70(text).replace(/\r\n?|\n/g, "<br>");

  // An address a link may carry: http or https, no user name or password. The checked form is the one used.
  function address(href) {
    let url;
    try {
      url = new URL(String(href));
    } catch {
      return null;
    }
    if ((url.protocol !== "http:" && url.protocol !== "https:") || url.username || url.password) return null;
    return url.href;
  }

  // $$…$$ and \[…\] inside a paragraph: kept as escaped source for the typesetter.
  const CLOSERS = { "$$": "$$", "\\[": "\\]" };
  const formula = {
    name: "math68",
    level: "inline",
    start(src) {
      const head = src.slice(0, FORMULA_LIMIT);
      const found = ["$$", "\\["].map((o) => head.indexOf(o)).filter((i) => i >= 0);
      return found.length ? Math.min(...found) : undefined;
    },
    tokenizer(src) {
      const open = src.slice(0, 2);
      const close = CLOSERS[open];
      if (!close) return undefined;
      const end = src.slice(0, FORMULA_LIMIT + 4).indexOf(close, 2);
      if (end <= 2) return undefined;
      return { type: "math68", raw: src.slice(0, end + 2) };
    },
    renderer(token) {
      return `<span class="math68">${escape70(token.raw)}</span>`;
    },
  };

  const renderer = {
    html(token) {
      const shown = escape70(token.text);
      return token.block ? `<p>${shown.replace(/\n+$/, "").replace(/\n/g, "<br>")}</p>\n` : shown;
    },
    image(token) {
      return escape70(token.raw);
    },
    link(token) {
      const label = this.parser.parseInline(token.tokens);
      const href = address(token.href);
      return href ? `<a href="${escape70(href)}" target="_blank" rel="noopener noreferrer">${label}</a>` : label;
    },
    code(token) {
      const lang = LANG.exec((token.lang || "").trim());
      const attr = lang ? ` data-lang="${escape70(lang[0])}"` : "";
      return `<pre><code${attr}>${escape70(token.text.replace(/\n$/, ""))}</code></pre>\n`;
    },
  };

  let parser = null;
  let purifier = null;

  function tools() {
    if (!parser) parser = new window.marked.Marked({ gfm: true, breaks: true, renderer, extensions: [formula] });
    if (!purifier) {
      // An instance of our own, so hooks other page code adds never meet these.
      purifier = window.DOMPurify(window);
      purifier.addHook("uponSanitizeAttribute", (node, data) => {
        const allowed = ATTRS[node.nodeName];
        if (!allowed || !allowed.includes(data.attrName)) data.keepAttr = false;
      });
      purifier.addHook("afterSanitizeAttributes", (node) => {
        if (node.nodeName !== "INPUT") return;
        node.setAttribute("type", "checkbox");
        node.setAttribute("disabled", "");
      });
    }
    return { parser, purifier };
  }

  const CLEAN = {
    ALLOWED_TAGS: [...TAGS, "#text"],
    ALLOWED_ATTR: [...new Set(Object.values(ATTRS).flat())],
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    ALLOW_UNKNOWN_PROTOCOLS: false,
    ALLOWED_URI_REGEXP: /^https?:\/\//i,
    // Every value is checked against the address rule unless named here; only href is an address.
    ADD_URI_SAFE_ATTR: ["rel", "target", "data-lang", "class", "start", "checked", "disabled", "type"],
    KEEP_CONTENT: false,
    RETURN_DOM_FRAGMENT: true,
  };

  function element(doc, tag, className, text) {
    const e = doc.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // Rows of a simple two-column table of non-negative numbers, or null.
  function chartRows(table) {
    const rows = table.querySelectorAll(":scope > tbody > tr");
    if (rows.length < 1 || rows.length > CHART_ROWS) return null;
    const out = [];
    for (const row of rows) {
      const cells = row.children;
      if (cells.length !== 2) return null;
      const value = cells[1].textContent.trim();
      if (!NUMBER.test(value)) return null;
      out.push({ label: `${cells[0].textContent.trim()} · ${value}`, value: Number(value.replace(",", ".")) });
    }
    const largest = Math.max(...out.map((r) => r.value));
    return largest > 0 ? out.map((r) => ({ label: r.label, share: Math.round((r.value / largest) * 100) })) : null;
  }

  function chart(doc, rows) {
    const details = element(doc, "details", "chart68");
    details.append(element(doc, "summary", "", TEXT.chart));
    for (const row of rows) {
      const line = element(doc, "div", "row68");
      const track = element(doc, "span", "track68");
      const bar = element(doc, "span", "barChart68");
      bar.setAttribute("style", `width:${row.share}%`);
      track.append(bar);
      line.append(element(doc, "span", "label68", row.label), track);
      details.append(line);
    }
    return details;
  }

  function decorate(root) {
    const doc = root.ownerDocument;
    for (const a of root.querySelectorAll("a")) {
      const href = address(a.getAttribute("href"));
      if (!href) {
        a.replaceWith(...a.childNodes);
        continue;
      }
      a.setAttribute("href", href);
      a.setAttribute("target", "_blank");
      a.setAttribute("rel", "noopener noreferrer");
    }
    for (const table of root.querySelectorAll("table")) {
      const wrap = element(doc, "div", "scroll68");
      table.replaceWith(wrap);
      wrap.append(table);
      const rows = chartRows(table);
      if (rows) wrap.after(chart(doc, rows));
    }
    for (const pre of root.querySelectorAll("pre")) {
      const code = pre.querySelector(":scope > code");
      if (!code) continue;
      const box = element(doc, "div", "source70");
      const head = element(doc, "div", "head70");
      const buttons = element(doc, "span", "tools70");
      const copy = element(doc, "button", "copy70", TEXT.copy);
      copy.type = "button";
      buttons.append(copy);
      head.append(element(doc, "span", "lang70", code.getAttribute("data-lang") || TEXT.code), buttons);
      pre.replaceWith(box);
      box.append(head, pre);
      if (typeof window.highlight71 === "function") window.highlight71(code, box);
    }
  }

  function rich68(text) {
    const source = String(text ?? "");
    if (source.length > PLAIN_LIMIT) return plain(source);
    try {
      const { parser, purifier } = tools();
      const fragment = purifier.sanitize(parser.parse(source), CLEAN);
      // Decorated in the sanitiser's inert document: nothing loads or runs while it is built.
      const root = fragment.ownerDocument.createElement("div");
      root.append(fragment);
      decorate(root);
      return root.innerHTML;
    } catch {
      return plain(source);
    }
  }

  const feedback = new WeakMap();  // copy button -> timer restoring its label

  function copied(button, label) {
    button.textContent = label;
    clearTimeout(feedback.get(button));
    feedback.set(button, setTimeout(() => { button.textContent = TEXT.copy; }, COPY_FEEDBACK_MS));
  }

  document.addEventListener("click", (event) => {
    const target = event.target;
    const button = target && target.closest ? target.closest(".copy70") : null;
    const code = button && button.closest(".source70")?.querySelector("pre > code");
    if (!code) return;
    let writing;
    try {
      writing = Promise.resolve(navigator.clipboard.writeText(code.textContent));
    } catch (error) {
      writing = Promise.reject(error);
    }
    writing.then(() => copied(button, TEXT.copied), () => {
      copied(button, TEXT.manual);
      // Selected already, so copying by hand is one keystroke.
      const selection = window.getSelection && window.getSelection();
      if (selection) selection.selectAllChildren(code);
    });
  });

  window.escape70 = escape70;
  window.rich68 = rich68;
})();
