// Provides: rich68. Uses: DOMPurify, highlight71, irtaPeek, marked.
// Answers as safe rich text: markdown, the allow-list cleaning, tables with bar charts, code boxes and copying.
(() => {
  "use strict";

  const PLAIN_LIMIT = 50000;
  const FORMULA_WINDOW = 4096;  // formulas are found within this many characters of their start
  const LINK_WINDOW = 4096;  // and links too: longer ones stay text
  const PARSE_BUDGET_MS = 500;  // a parse taking longer is given up for the plain text
  const HIGHLIGHT_BUDGET_MS = 250;  // some code shapes take the highlighter seconds: later blocks stay plain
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

  // Work limits for one answer. Some markdown shapes make the parser slow beyond use (long runs of
  // unclosed links or mixed emphasis); those answers end as plain text instead of a frozen page.
  let deadline = Infinity;
  let steps = 0;
  let formulas = false;  // whether the answer holds both ends of some formula at all

  function tick() {
    if ((++steps & 63) === 0 && performance.now() > deadline) throw new Error("too slow to parse");
  }

  const TOKENIZERS = ["space", "code", "fences", "heading", "hr", "blockquote", "list", "html", "def", "table",
    "lheading", "paragraph", "text", "escape", "tag", "reflink", "emStrong", "codespan", "br", "del", "autolink",
    "url", "inlineText"];
  const tokenizer = Object.fromEntries(TOKENIZERS.map((name) => [name, () => { tick(); return false; }]));
  // The link pattern backtracks over all that follows "[" when nothing closes it: look only nearby.
  tokenizer.link = function (src) {
    tick();
    const head = src.slice(0, LINK_WINDOW);
    return head.includes(")") ? window.marked.Tokenizer.prototype.link.call(this, head) : undefined;
  };

  // $$…$$ and \[…\] inside a paragraph: kept as escaped source for the typesetter.
  const CLOSERS = { "$$": "$$", "\\[": "\\]" };
  const formula = {
    name: "math68",
    level: "inline",
    start(src) {
      if (!formulas) return undefined;
      const head = src.slice(0, FORMULA_WINDOW);
      const a = head.indexOf("$$");
      const b = head.indexOf("\\[");
      if (a >= 0 || b >= 0) return a < 0 ? b : b < 0 ? a : Math.min(a, b);
      // None near: end the text run at the window so an opener further on is still seen.
      return src.length > FORMULA_WINDOW ? FORMULA_WINDOW : undefined;
    },
    tokenizer(src) {
      const close = CLOSERS[src.slice(0, 2)];
      if (!close) return undefined;
      const end = src.slice(0, FORMULA_WINDOW).indexOf(close, 2);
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
    if (!parser) parser = new window.marked.Marked({ gfm: true, breaks: true, renderer, tokenizer, extensions: [formula] });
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

  // Highlighted code is spliced into the finished text: parsing it into the tree only to write it out
  // again would double the work. Markers sit on our own code elements; text cannot forge them
  // because "<" in text is always written as "&lt;".
  const PAINT = /<code([^<>]*) data-paint70="(\d+)"><\/code>/g;

  function decorate(root, painted) {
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
    const started = performance.now();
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
      if (typeof window.highlight71 !== "function") continue;
      window.highlight71(code, box, performance.now() - started > HIGHLIGHT_BUDGET_MS ? false : (html) => {
        code.setAttribute("data-paint70", String(painted.length));
        code.textContent = "";
        painted.push(html);
      });
    }
  }

  function rich68(text) {
    const source = String(text ?? "");
    if (source.length > PLAIN_LIMIT) return plain(source);
    try {
      const { parser, purifier } = tools();
      formulas = (source.includes("$$") && source.indexOf("$$") !== source.lastIndexOf("$$")) ||
        (source.includes("\\[") && source.includes("\\]"));
      deadline = performance.now() + PARSE_BUDGET_MS;
      // Newlines between tags are only layout of the generated text (code and text hold none
      // unescaped); dropping them halves the nodes the cleaner walks.
      const html = parser.parse(source).replace(/>\n+</g, "><");
      const fragment = purifier.sanitize(html, CLEAN);
      // Decorated in the sanitiser's inert document: nothing loads or runs while it is built.
      const root = fragment.ownerDocument.createElement("div");
      root.append(fragment);
      const painted = [];
      decorate(root, painted);
      const out = root.innerHTML;
      return painted.length ? out.replace(PAINT, (_, attrs, i) => `<code${attrs}>${painted[Number(i)]}</code>`) : out;
    } catch {
      return plain(source);
    } finally {
      deadline = Infinity;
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

  window.rich68 = rich68;
  // Test hook: the page tests read this inner name; the product defines no irtaPeek.
  window.irtaPeek?.({ escape70 });
})();
