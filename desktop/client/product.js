// Provides: openModels. Uses: addScreen, saveDownload, keys, db, changeDb, callApi, modal, toast, chatModels, IrtaEngine, modelOrder.
(() => {
  "use strict";

  // ───────────── Profit report "Прибыль по товарам" (route sales) ─────────────
  // A seller's CSV in, profit per product out, exact to the kopeck: amounts are BigInt kopecks
  // read straight from the text, so no sum ever passes through a binary float.

  const SIZE_LIMIT = 2000000;
  const MAX_ROWS = 3000;
  const HEADER = ["Товар", "Выручка", "Себестоимость", "Комиссия", "Логистика", "Реклама"];
  const SAMPLE = [
    ["Рюкзак", 85000, 42500, 12750, 6200, 5800],
    ["Сумка", 39000, 24300, 5850, 5800, 3700],
    ["Кошелёк", 25000, 11000, 3750, 1500, 2100],
  ];
  const TEXT = {
    title: "Прибыль по товарам",
    sub: "Wildberries, Ozon и Яндекс Маркет · бесплатно",
    ask: "Какие товары уходят в минус?",
    privacy: "Расчёты выполняются в браузере. Файл остаётся на устройстве.",
    load: "Загрузить CSV",
    template: "Скачать шаблон",
    sample: "Тестовые данные",
    tooBig: "Выбери CSV до 2 МБ",
    header: "Проверь шесть заголовков по шаблону и количество строк (от 1 до 3 000).",
    row: ": укажи товар и пять сумм в рублях без знака валюты. Для нулевых расходов поставь 0.",
    unread: "Не удалось прочитать файл. Выбери его ещё раз.",
    unsaved: "Не удалось сохранить файл.",
    testReport: "Тестовый отчёт",
    ownReport: "Твой отчёт",
    export: "CSV",
    revenue: "Выручка",
    profit: "Прибыль",
    margin: "Маржа",
    product: "Товар",
    allCovered: "Все позиции покрывают указанные расходы.",
    lossMark: "убыток",
    note: "Прибыль до налогов и прочих расходов. Возвраты учти в выручке.",
  };
  const TEMPLATE_NAME = "irta-template.csv";
  const EXPORT_NAME = "irta-profit.csv";
  const CSV_TYPE = "text/csv;charset=utf-8";
  const NBSP = "\u00a0";
  const VERDICT_NAME = 120;  // characters of a product's name in the line under the totals

  // ── Reading ──

  // Excel in Russian writes CSV in Windows-1251; anything that is not valid UTF-8 is read as that.
  function decodeCsv(bytes) {
    try {
      return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch {
      return new TextDecoder("windows-1251").decode(bytes);
    }
  }

  // One line's fields, or null when a quote is left open or text follows a closing quote.
  // A quoted field keeps separators and doubled quotes; every field is trimmed.
  function splitFields(line, sep) {
    const fields = [];
    const n = line.length;
    let i = 0;
    for (;;) {
      while (i < n && /\s/.test(line[i])) i++;
      if (line[i] === '"') {
        let value = "";
        let k = i + 1;
        for (;;) {
          const q = line.indexOf('"', k);
          if (q < 0) return null;
          value += line.slice(k, q);
          if (line[q + 1] !== '"') { k = q + 1; break; }
          value += '"';
          k = q + 2;
        }
        while (k < n && /\s/.test(line[k])) k++;
        if (k < n && line[k] !== sep) return null;
        fields.push(value);
        if (k >= n) return fields;
        i = k + 1;
        continue;
      }
      const s = line.indexOf(sep, i);
      fields.push(line.slice(i, s < 0 ? n : s).trim());
      if (s < 0) return fields;
      i = s + 1;
    }
  }

  // Rubles as integer kopecks: digits, then one or two after "." or ",", below 10^12 rubles.
  // Spreadsheets group thousands with plain, no-break and narrow no-break spaces.
  const AMOUNT = /^0*(\d{1,12})(?:[.,](\d{1,2}))?$/;
  function kopecks(field) {
    const m = AMOUNT.exec(field.replace(/[ \u00a0\u202f]/g, ""));
    if (!m) return null;
    return BigInt(m[1]) * 100n + BigInt((m[2] || "0").padEnd(2, "0"));
  }

  // The file's text → { rows } or { error }. "Строка N" is the file's own line number; a line of
  // empty fields (the editor's last newline, Excel's ";;;;;") is no row.
  function parseSales(text) {
    const lines = text.replace(/^\ufeff/, "").split("\n");
    const clean = (line) => (line.endsWith("\r") ? line.slice(0, -1) : line);
    const head = clean(lines[0]);
    const sep = head.includes(";") ? ";" : ",";
    const names = splitFields(head, sep);
    // field by field, so one quoted field holding the whole header is no header
    const same = names && names.length === HEADER.length && names.every((n, i) => n.toLowerCase() === HEADER[i].toLowerCase());
    if (!same) return { error: TEXT.header };
    const data = [];
    for (let i = 1; i < lines.length; i++) {
      const fields = splitFields(clean(lines[i]), sep);
      if (fields && fields.every((f) => f === "")) continue;
      // past the limit the file is refused whatever its rows hold
      if (data.length === MAX_ROWS) return { error: TEXT.header };
      data.push({ line: i + 1, fields });
    }
    if (data.length === 0) return { error: TEXT.header };
    const rows = [];
    for (const { line, fields } of data) {
      const amounts = fields && fields.length === 6 ? fields.slice(1).map(kopecks) : [null];
      if (!fields || fields[0] === "" || amounts.includes(null)) return { error: `Строка ${line}${TEXT.row}` };
      const [revenue, cost, commission, logistics, advertising] = amounts;
      rows.push({ name: fields[0], revenue, cost, commission, logistics, advertising });
    }
    return { rows };
  }

  // ── The report ──

  // Profit per row, lowest first (equal profits keep the file's order), the totals and the losses.
  function salesReport(rows) {
    const out = rows.map((r) => ({
      name: r.name,
      revenue: r.revenue,
      profit: r.revenue - (r.cost + r.commission + r.logistics + r.advertising),
    }));
    out.sort((a, b) => (a.profit < b.profit ? -1 : a.profit > b.profit ? 1 : 0));
    let revenue = 0n;
    let profit = 0n;
    let losses = 0;
    for (const r of out) {
      revenue += r.revenue;
      profit += r.profit;
      if (r.profit < 0n) losses++;
    }
    return { rows: out, revenue, profit, losses };
  }

  // A run of digits in groups of three, joined by `space`.
  function grouped(digits, space) {
    let out = digits.slice(0, (digits.length - 1) % 3 + 1);
    for (let i = out.length; i < digits.length; i += 3) out += space + digits.slice(i, i + 3);
    return out;
  }

  // Kopecks as text: the rubles' digits and the two of the kopecks, without a sign.
  function split(k) {
    const s = (k < 0n ? -k : k).toString().padStart(3, "0");
    return [s.slice(0, -2), s.slice(-2)];
  }

  // Russian number format of kopecks: "−1 234 567,05"; no kopecks, no decimals.
  function rubNumber(k) {
    const [rubles, cents] = split(k);
    return (k < 0n ? "−" : "") + grouped(rubles, NBSP) + (cents !== "00" ? "," + cents : "");
  }

  const rub = (k) => rubNumber(k) + NBSP + "₽";

  // 100·profit/revenue from the exact ratio, rounded half away from zero to two decimals.
  function margin(profit, revenue) {
    if (revenue === 0n) return "—";
    const abs = profit < 0n ? -profit : profit;
    let hundredths = (abs * 10000n) / revenue;
    if ((abs * 10000n) % revenue * 2n >= revenue) hundredths++;
    const [whole, decimals] = split(hundredths);
    const text = grouped(whole, NBSP) + "," + decimals + NBSP + "%";
    return (profit < 0n && hundredths > 0n ? "−" : "") + text;
  }

  // The line under the totals as [before, product, after], or null when every row covers its costs.
  function lossLine(report) {
    if (!report.losses) return null;
    const first = report.rows[0];
    return [`Убыточных строк: ${report.losses}. Начни с «`, first.name,
      `». До безубыточности не хватает ${rubNumber(-first.profit)} ₽.`];
  }

  const verdict = (report) => (lossLine(report) || [TEXT.allCovered]).join("");

  // ── Files ──

  // A spreadsheet runs a cell starting with one of these as a formula; an apostrophe keeps it text.
  const FORMULA_START = /^[=+\-@\t\r]/;
  const csvName = (name) => '"' + (FORMULA_START.test(name) ? "'" + name : name).replace(/"/g, '""') + '"';

  // Kopecks as a spreadsheet reads a number in Russian: "-650", "39000,50".
  function plain(k) {
    const [rubles, cents] = split(k);
    return (k < 0n ? "-" : "") + rubles + (cents !== "00" ? "," + cents : "");
  }

  // UTF-8 with a byte-order mark and CRLF lines, as Excel opens them without asking.
  const csvBytes = (lines) => new TextEncoder().encode("\ufeff" + lines.join("\r\n") + "\r\n");

  function profitCsv(report) {
    const lines = [[TEXT.product, TEXT.revenue, TEXT.profit].join(";")];
    for (const r of report.rows) lines.push(csvName(r.name) + ";" + plain(r.revenue) + ";" + plain(r.profit));
    return csvBytes(lines);
  }

  function templateCsv() {
    return csvBytes([HEADER.join(";"), ...SAMPLE.map(([name, ...amounts]) => [csvName(name), ...amounts].join(";"))]);
  }

  // The test report is the template read back, so the two can never disagree.
  function sampleReport() {
    return salesReport(parseSales(decodeCsv(templateCsv())).rows);
  }

  // A chosen file → { report } or { error }; the size is checked before a byte is read, and the
  // read is bounded in case the file grew in between.
  async function readChosen(file) {
    if (file.size > SIZE_LIMIT) return { error: TEXT.tooBig };
    let bytes;
    try {
      bytes = new Uint8Array(await file.slice(0, SIZE_LIMIT + 1).arrayBuffer());
    } catch {
      return { error: TEXT.unread };
    }
    if (bytes.length > SIZE_LIMIT) return { error: TEXT.tooBig };
    const parsed = parseSales(decodeCsv(bytes));
    return parsed.error ? parsed : { report: salesReport(parsed.rows) };
  }

  // ── The page ──

  // The report on screen lives as long as the page: back on the route, the user's own stays.
  let shown = null;
  let picks = 0;
  let draws = 0;
  const SLICE_ROWS = 30;  // rows added a frame: about a screen, some 25 ms of layout in WebKitGTK

  // Dark colours follow the client's theme: its own choice, or the system's when it follows that.
  const DARK = "--s-fg:#e8eaf1;--s-dim:#a2a9ba;--s-line:#2c3040;--s-card:#1f222c;--s-accent:#8c99ff;" +
    "--s-accent-fg:#10121a;--s-loss:#ff8a80;--s-loss-bg:#3a1e1e;--s-alert:#ff8a80";
  const STYLE = `
.sales38{--s-fg:#1b1e27;--s-dim:#5d6474;--s-line:#e3e6ee;--s-card:#f5f7fb;--s-accent:#4a5cf0;
  --s-accent-fg:#fff;--s-loss:#b3261e;--s-loss-bg:#fdecea;--s-alert:#b3261e;
  color:var(--s-fg);max-width:920px;margin:0 auto;padding:24px 20px 40px;box-sizing:border-box}
:root[data-mode="dark"] .sales38{${DARK}}
@media (prefers-color-scheme: dark){:root:not([data-mode="light"]) .sales38{${DARK}}}
.sales38 *{box-sizing:border-box}
.sales38 h1{font-size:26px;line-height:1.2;margin:0 0 4px;font-weight:600}
.sales38 .s-sub{margin:0;color:var(--s-dim);font-size:14px}
.sales38 .s-ask{margin:18px 0 2px;font-size:18px;font-weight:500}
.sales38 .s-privacy{margin:0 0 16px;color:var(--s-dim);font-size:13px}
.sales38 .s-actions{display:flex;flex-wrap:wrap;gap:8px}
.sales38 button{font:inherit;font-size:14px;border-radius:10px;padding:8px 14px;cursor:pointer;
  border:1px solid var(--s-line);background:var(--s-card);color:var(--s-fg)}
.sales38 button:hover{border-color:var(--s-dim)}
.sales38 button:focus-visible{outline:2px solid var(--s-accent);outline-offset:2px}
.sales38 button:disabled{opacity:.6;cursor:default}
.sales38 button.s-main{background:var(--s-accent);border-color:var(--s-accent);color:var(--s-accent-fg)}
.sales38 .s-status{min-height:1.45em;margin:10px 0 0;font-size:14px;color:var(--s-dim)}
.sales38 .s-status.s-alert{color:var(--s-alert);font-weight:500}
.sales38 .s-report{margin-top:18px;border:1px solid var(--s-line);border-radius:14px;padding:16px}
.sales38 .s-head{display:flex;align-items:center;justify-content:space-between;gap:12px}
.sales38 h2{font-size:18px;margin:0;font-weight:600}
.sales38 .s-totals{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,200px),1fr));gap:10px;margin:14px 0}
.sales38 .s-total{background:var(--s-card);border-radius:10px;padding:10px 12px;min-width:0}
.sales38 .s-total span{display:block;color:var(--s-dim);font-size:13px}
.sales38 .s-total strong{display:block;font-size:18px;font-weight:600;overflow-wrap:anywhere}
.sales38 .s-verdict{margin:0 0 14px;overflow-wrap:anywhere}
.sales38 .s-verdict.s-has-loss{color:var(--s-loss);font-weight:500}
.sales38 bdi{unicode-bidi:isolate}
.sales38 .s-wrap{overflow-x:auto}
.sales38 table{width:100%;border-collapse:collapse;font-variant-numeric:tabular-nums}
.sales38 th,.sales38 td{padding:8px 10px;border-bottom:1px solid var(--s-line);text-align:right;vertical-align:top}
.sales38 th{color:var(--s-dim);font-weight:500;font-size:13px}
.sales38 th:first-child,.sales38 td:first-child{text-align:left}
.sales38 td.s-name{unicode-bidi:isolate;overflow-wrap:anywhere;width:100%}
.sales38 td.s-name div{display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:3;overflow:hidden}
.sales38 td.s-money{white-space:nowrap}
.sales38 tr.s-loss td{background:var(--s-loss-bg)}
.sales38 tr.s-loss td.s-profit{color:var(--s-loss);font-weight:600}
.sales38 .s-mark{display:inline-block;margin-left:6px;padding:0 6px;border-radius:6px;font-size:11px;font-weight:600;
  line-height:18px;vertical-align:1px;border:1px solid currentColor;text-transform:uppercase;letter-spacing:.02em}
.sales38 .s-note{margin:12px 0 0;color:var(--s-dim);font-size:13px}
@media (max-width:520px){.sales38{padding:16px 12px 32px}.sales38 .s-report{padding:12px}
  .sales38 table{font-size:14px}.sales38 th,.sales38 td{padding:7px 5px}.sales38 .s-mark{display:block;margin:2px 0 0 auto;width:max-content}}
`;

  function el(tag, props = {}, ...children) {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
      if (k === "class") node.className = v;
      else if (k === "text") node.textContent = v;
      else if (k.startsWith("on")) node.addEventListener(k.slice(2), v);
      else node.setAttribute(k, v);
    }
    node.append(...children);
    return node;
  }

  function ensureStyle() {
    if (document.getElementById("sales38-style")) return;
    document.head.append(el("style", { id: "sales38-style", text: STYLE }));
  }

  function verdictNode(report) {
    const parts = lossLine(report);
    if (!parts) return el("p", { class: "s-verdict", text: TEXT.allCovered });
    // the name is isolated so its own direction marks stay inside it, and cut so the amount stays in sight
    const chars = Array.from(parts[1]);
    const name = chars.length > VERDICT_NAME ? chars.slice(0, VERDICT_NAME).join("") + "…" : parts[1];
    return el("p", { class: "s-verdict s-has-loss" }, parts[0], el("bdi", { text: name, title: parts[1] }), parts[2]);
  }

  function rowNode(r) {
    const tr = document.createElement("tr");
    const name = tr.insertCell();
    name.className = "s-name";
    name.dir = "auto";
    name.append(el("div", { text: r.name }));
    const revenue = tr.insertCell();
    revenue.className = "s-money";
    revenue.textContent = rub(r.revenue);
    const profit = tr.insertCell();
    profit.className = "s-money s-profit";
    profit.textContent = rub(r.profit);
    if (r.profit < 0n) {
      tr.className = "s-loss";
      profit.append(el("span", { class: "s-mark", text: TEXT.lossMark }));
    }
    return tr;
  }

  // The first slice of rows goes in at once, the rest one slice a frame, so a 3,000-row report
  // shows at once and the page keeps answering while the table fills. `current()` is false once
  // another report has replaced this one.
  function tableNode(report, current) {
    const body = el("tbody");
    let next = 0;
    // laying a row out costs far more than making it, so a slice is counted in rows
    const fill = () => {
      const rows = document.createDocumentFragment();
      const end = Math.min(report.rows.length, next + SLICE_ROWS);
      while (next < end) rows.append(rowNode(report.rows[next++]));
      body.append(rows);
      if (next < report.rows.length) requestAnimationFrame(() => { if (current()) fill(); });
    };
    fill();
    return el("div", { class: "s-wrap" }, el("table", {},
      el("thead", {}, el("tr", {},
        el("th", { scope: "col", text: TEXT.product }),
        el("th", { scope: "col", text: TEXT.revenue }),
        el("th", { scope: "col", text: TEXT.profit }))),
      body));
  }

  function drawSales(root) {
    ensureStyle();
    if (!shown) shown = { title: TEXT.testReport, report: sampleReport() };
    const status = el("p", { class: "s-status", role: "status", "aria-live": "polite" });
    const report = el("section", { class: "s-report", "aria-labelledby": "sales38-title" });
    const tell = (text, alert = false) => {
      status.textContent = text;
      status.classList.toggle("s-alert", alert);
    };

    // One download at a time per button: a second press while saving would make a second file.
    async function download(button, name, bytes) {
      button.disabled = true;
      try {
        tell(await saveDownload(name, bytes, CSV_TYPE));
      } catch (e) {
        tell(typeof e === "string" && e ? e : e && e.message ? e.message : TEXT.unsaved, true);
      } finally {
        button.disabled = false;
      }
    }

    function drawReport() {
      const drawn = ++draws;
      const csv = el("button", { type: "button", class: "s-export", text: TEXT.export,
        onclick: () => download(csv, EXPORT_NAME, profitCsv(shown.report)) });
      const r = shown.report;
      report.replaceChildren(
        el("div", { class: "s-head" }, el("h2", { id: "sales38-title", text: shown.title }), csv),
        el("div", { class: "s-totals" },
          el("div", { class: "s-total" }, el("span", { text: TEXT.revenue }), el("strong", { text: rub(r.revenue) })),
          el("div", { class: "s-total" }, el("span", { text: TEXT.profit }), el("strong", { text: rub(r.profit) })),
          el("div", { class: "s-total" }, el("span", { text: TEXT.margin }), el("strong", { text: margin(r.profit, r.revenue) }))),
        verdictNode(r),
        tableNode(r, () => drawn === draws && report.isConnected),
        el("p", { class: "s-note", text: TEXT.note }));
    }

    const input = el("input", { type: "file", accept: ".csv,text/csv,text/plain", hidden: "" });
    input.addEventListener("change", async () => {
      const file = input.files && input.files[0];
      input.value = "";
      if (!file) return;
      const pick = ++picks;
      const result = await readChosen(file);
      if (pick !== picks) return;  // a later choice is already on its way
      if (result.error) return tell(result.error, true);
      shown = { title: TEXT.ownReport, report: result.report };
      tell("");
      drawReport();
    });
    const template = el("button", { type: "button", class: "s-template", text: TEXT.template,
      onclick: () => download(template, TEMPLATE_NAME, templateCsv()) });

    root.replaceChildren(el("div", { class: "sales38" },
      el("h1", { text: TEXT.title }),
      el("p", { class: "s-sub", text: TEXT.sub }),
      el("p", { class: "s-ask", text: TEXT.ask }),
      el("p", { class: "s-privacy", text: TEXT.privacy }),
      el("div", { class: "s-actions" },
        el("button", { type: "button", class: "s-main s-load", text: TEXT.load, onclick: () => input.click() }),
        input,
        template,
        el("button", { type: "button", class: "s-sample", text: TEXT.sample, onclick: () => {
          picks++;
          shown = { title: TEXT.testReport, report: sampleReport() };
          tell("");
          drawReport();
        } })),
      status,
      report));
    drawReport();
  }

  // ───────────── "Модель чата": the answer modes, then the models the service offers ─────────────
  // A mode turns auto mode on; a model turns it off and is kept under its index.

  const MODELS_TEXT = { title: "Модель чата", none: "Список моделей временно недоступен.", modes: "Режимы Ирты", list: "Модели" };

  function storedModelIndex() {
    let n = NaN;
    try { n = Number(localStorage.getItem(keys.model)); } catch {}
    return Number.isInteger(n) && n >= 0 && chatModels[n] ? n : 0;
  }

  async function openModels() {
    let slots = null;
    try {
      const reply = await callApi("models", {});
      slots = reply && Array.isArray(reply.slots) ? reply.slots : [];
    } catch {
      slots = [];
    }
    const auto = db.autoModel !== false;
    const engine = ["auto", "fast", "deep"].includes(db.engine) ? db.engine : "auto";
    const current = storedModelIndex();
    const box = document.createElement("div");
    box.className = "models30";
    const option = (cls, name, about, mark, on, pick) => {
      const b = document.createElement("button");
      b.type = "button";
      b.className = "modelOption30 " + cls;
      b.setAttribute("aria-pressed", String(on));
      const img = document.createElement("img");
      img.alt = "";
      img.src = mark;
      const words = document.createElement("span");
      const n = document.createElement("b");
      n.textContent = name;
      const a = document.createElement("small");
      a.textContent = about;
      words.append(n, a);
      b.append(img, words);
      b.addEventListener("click", () => { pick(); m.close(true); });
      return b;
    };
    const head = (text) => {
      const h = document.createElement("h4");
      h.textContent = text;
      return h;
    };
    box.append(head(MODELS_TEXT.modes));
    for (const [mode, { name, about }] of Object.entries(IrtaEngine.modes)) {
      box.append(option("mode30", name, about, "../marks/buddy.svg", auto && engine === mode, () => choose({ mode })));
    }
    box.append(head(MODELS_TEXT.list));
    const order = slots.length ? modelOrder(current, slots) : [];
    if (!order.length) {
      const p = document.createElement("p");
      p.className = "empty30";
      p.textContent = MODELS_TEXT.none;
      box.append(p);
    }
    for (const i of order) {
      const model = chatModels[i];
      box.append(option("model30", model.name, model.about, `../marks/${model.logo}.svg`,
        !auto && current === i, () => choose({ model: i })));
    }
    const m = modal({ title: MODELS_TEXT.title, content: box, className: "modelsModal30" });
    return m.result;
  }

  function choose({ mode, model }) {
    const ok = changeDb((d) => {
      if (mode) {
        d.engine = mode;
        d.autoModel = true;
      } else d.autoModel = false;
    });
    if (ok && model !== undefined) {
      try { localStorage.setItem(keys.model, String(model)); } catch {}
    }
    if (!ok) toast("Не удалось сохранить выбор. Проверь доступ к хранилищу браузера.");
    dispatchEvent(new Event("irtamodel30"));
  }

  // node's test runner and benchmarks take the plain functions; the page registers the screen.
  if (typeof module === "object" && module && module.exports) {
    module.exports = { decodeCsv, splitFields, parseSales, salesReport, rub, rubNumber, margin, verdict,
      profitCsv, templateCsv, sampleReport, readChosen, TEXT, SIZE_LIMIT };
  } else {
    addScreen("sales", drawSales);
    Object.assign(window, { openModels });
  }
})();
