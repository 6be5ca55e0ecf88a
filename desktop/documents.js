// Provides: officeEdit, ui13, interfaceRequest. Uses: allowed12, controlClearField, controlSay, errorText, fflate, hold, irtaBridge, irtaPeek, setStatus, spoken, unquote.
// Office documents edited in the page (the host only reads the file and stores the new copy),
// and the interface commands: browser keys, pressing a button, opening a site, a web search.
(() => {
  "use strict";

  // ---- office documents ----

  const officeLimits = { entries: 3000, unpacked: 64000000, text: 16000, chunk: 16384 };
  const wordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  const xmlNs = "http://www.w3.org/XML/1998/namespace";

  // A failure meant for the user, told apart from faults of the code.
  const officeFault = (text) => Object.assign(new Error(text), { irta: true });

  function checkInsert(text) {
    const t = String(text || "");
    // Control characters (and lone surrogates) cannot be written into XML.
    if (!t || t.length > officeLimits.text || /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F\uFFFE\uFFFF]|[\uD800-\uDFFF]/u.test(t))
      throw officeFault("Проверь текст для вставки.");
  }

  function unpackOffice(bytes) {
    let count = 0;
    let total = 0;
    let refused = false;
    // The directory is read first without inflating anything, so a bomb costs nothing.
    fflate.unzipSync(bytes, {
      filter(f) {
        count += 1;
        total += f.originalSize;
        if (f.name.includes("..") || /vbaProject|_xmlsignatures/iu.test(f.name)) refused = true;
        return false;
      },
    });
    if (refused || count > officeLimits.entries || total > officeLimits.unpacked)
      throw officeFault("Слишком большой или подписанный документ.");
    const files = fflate.unzipSync(bytes);
    // Declared sizes can lie; what was really unpacked counts too.
    let real = 0;
    for (const name of Object.keys(files)) real += files[name].length;
    if (real > officeLimits.unpacked) throw officeFault("Слишком большой или подписанный документ.");
    return files;
  }

  function readPart(files, name) {
    const data = files[name];
    if (!data) throw officeFault("Не удалось прочитать структуру документа.");
    const text = fflate.strFromU8(data);
    if (/<!DOCTYPE/iu.test(text)) throw officeFault("Неподдерживаемый XML");
    const doc = new DOMParser().parseFromString(text, "application/xml");
    if (doc.getElementsByTagName("parsererror").length) throw officeFault("Ошибка структуры XML.");
    // The serializer drops the XML declaration; office readers expect it back.
    const decl = /^\uFEFF?\s*(<\?xml[^>]*\?>\s*)/u.exec(text);
    return { name, doc, decl: decl ? decl[1] : "" };
  }

  function writePart(files, part) {
    files[part.name] = fflate.strToU8(part.decl + new XMLSerializer().serializeToString(part.doc));
  }

  const childrenNamed = (el, ns, local) => [...el.childNodes].filter((n) => n.nodeType === 1 && n.namespaceURI === ns && n.localName === local);
  const qualified = (doc, local) => (doc.documentElement.prefix ? doc.documentElement.prefix + ":" + local : local);

  // Word: the text runs that belong to a paragraph itself, not to one nested inside it (text boxes).
  function ownTexts(p) {
    return [...p.getElementsByTagNameNS(wordNs, "t")].filter((t) => {
      let n = t.parentNode;
      while (n && !(n.namespaceURI === wordNs && n.localName === "p")) n = n.parentNode;
      return n === p;
    });
  }

  function setText(t, text) {
    t.textContent = text;
    t.setAttributeNS(xmlNs, "xml:space", "preserve");
  }

  function wordAppend(doc, text) {
    const body = doc.getElementsByTagNameNS(wordNs, "body")[0];
    if (!body) throw officeFault("Не удалось прочитать структуру документа.");
    const w = (local) => doc.createElementNS(wordNs, "w:" + local);
    const p = w("p");
    const r = w("r");
    // One run; line breaks and tabs become what Word uses for them.
    text.split(/(\r\n|\n|\r|\t)/u).forEach((piece) => {
      if (piece === "\t") r.append(w("tab"));
      else if (/^[\r\n]+$/u.test(piece)) r.append(w("br"));
      else if (piece) {
        const t = w("t");
        setText(t, piece);
        r.append(t);
      }
    });
    p.append(r);
    const section = childrenNamed(body, wordNs, "sectPr").pop();
    body.insertBefore(p, section || null);
  }

  function wordReplace(doc, old, text) {
    for (const p of doc.getElementsByTagNameNS(wordNs, "p")) {
      const ts = ownTexts(p);
      const parts = ts.map((t) => t.textContent);
      const at = old ? parts.join("").indexOf(old) : -1;
      if (at < 0) continue;
      const end = at + old.length;
      let start = 0;
      let first = true;
      ts.forEach((t, i) => {
        const s = parts[i];
        const stop = start + s.length;
        if (stop > at && start < end && s.length) {
          if (first) {
            setText(t, s.slice(0, at - start) + text + (end <= stop ? s.slice(end - start) : ""));
            first = false;
          } else {
            setText(t, end < stop ? s.slice(end - start) : "");
          }
        }
        start = stop;
      });
      return;
    }
    throw officeFault("В абзацах не найден точный текст.");
  }

  function editWord(files, req) {
    if (req.op !== "append" && req.op !== "replace") throw officeFault("Для Word доступны добавление и замена текста.");
    const part = readPart(files, "word/document.xml");
    if (req.op === "append") wordAppend(part.doc, req.new);
    else wordReplace(part.doc, req.old, req.new);
    writePart(files, part);
  }

  // Excel: "B2" → [column 2, row 2], or null outside the sheet's grid.
  function cellPlace(address) {
    const m = /^([A-Z]{1,3})([1-9]\d{0,6})$/u.exec(String(address || ""));
    if (!m) return null;
    const col = columnOf(m[1]);
    const row = Number(m[2]);
    return col <= 16384 && row <= 1048576 ? { col, row } : null;
  }

  function columnOf(ref) {
    const m = /^([A-Z]{1,3})/u.exec(String(ref || "").toUpperCase());
    if (!m) return 0;
    let col = 0;
    for (const c of m[1]) col = col * 26 + (c.charCodeAt(0) - 64);
    return col;
  }

  function firstSheet(files) {
    const book = readPart(files, "xl/workbook.xml");
    const rels = readPart(files, "xl/_rels/workbook.xml.rels");
    const sheet = book.doc.getElementsByTagNameNS(book.doc.documentElement.namespaceURI, "sheet")[0];
    const idAttr = sheet && [...sheet.attributes].find((a) => a.localName === "id" && a.namespaceURI);
    const rel = idAttr && [...rels.doc.getElementsByTagNameNS("*", "Relationship")].find((r) => r.getAttribute("Id") === idAttr.value);
    const target = rel && rel.getAttribute("Target");
    if (!target) throw officeFault("Первый лист недоступен.");
    const name = target.startsWith("/") ? target.slice(1) : "xl/" + target;
    if (!name.startsWith("xl/worksheets/") || name.split("/").some((s) => s === ".." || s === "."))
      throw officeFault("Первый лист недоступен.");
    return name;
  }

  // Rows and cells may leave out their position; then it follows the previous one.
  function findOrInsert(parent, ns, local, wanted, positionOf, make) {
    let last = 0;
    for (const el of childrenNamed(parent, ns, local)) {
      const pos = positionOf(el) || last + 1;
      last = pos;
      if (pos === wanted) return el;
      if (pos > wanted) {
        const fresh = make();
        parent.insertBefore(fresh, el);
        return fresh;
      }
    }
    const fresh = make();
    parent.append(fresh);
    return fresh;
  }

  const numberValue = /^-?(?:0|[1-9]\d{0,13})(?:[.,]\d+)?$/u;

  function editExcel(files, req) {
    const place = req.op === "cell" ? cellPlace(req.old) : null;
    if (!place) throw officeFault("Укажи адрес ячейки, например B2.");
    const part = readPart(files, firstSheet(files));
    const doc = part.doc;
    const ns = doc.documentElement.namespaceURI;
    const lock = doc.getElementsByTagNameNS(ns, "sheetProtection")[0];
    if (lock && /^(1|true)$/u.test(lock.getAttribute("sheet") || "")) throw officeFault("Лист защищён.");
    const data = doc.getElementsByTagNameNS(ns, "sheetData")[0];
    if (!data) throw officeFault("Не удалось прочитать структуру документа.");
    const make = (local, attrs) => {
      const el = doc.createElementNS(ns, qualified(doc, local));
      for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
      return el;
    };
    const row = findOrInsert(data, ns, "row", place.row, (el) => Number(el.getAttribute("r")) || 0,
      () => make("row", { r: String(place.row) }));
    const cell = findOrInsert(row, ns, "c", place.col, (el) => columnOf(el.getAttribute("r")),
      () => make("c", { r: req.old }));
    if (childrenNamed(cell, ns, "f").length) throw officeFault("В ячейке формула. Выбери другую.");
    // The row's column span is only a hint, and a new cell may fall outside it.
    row.removeAttribute("spans");
    // Emptied, keeping its style; the value's own metadata goes with the old value.
    while (cell.firstChild) cell.firstChild.remove();
    for (const a of ["t", "vm", "cm"]) cell.removeAttribute(a);
    const value = req.new;
    if (numberValue.test(value)) {
      cell.setAttribute("t", "n");
      const v = make("v", {});
      v.textContent = value.replace(",", ".");
      cell.append(v);
    } else {
      cell.setAttribute("t", "inlineStr");
      const is = make("is", {});
      const t = make("t", {});
      t.textContent = value;
      if (/^\s|\s$|[\r\n\t]/u.test(value)) t.setAttributeNS(xmlNs, "xml:space", "preserve");
      is.append(t);
      cell.append(is);
    }
    for (const d of [...doc.getElementsByTagNameNS(ns, "dimension")]) d.remove();
    writePart(files, part);
  }

  // The whole change on the document's bytes: unpack, edit the one part, pack at level 3.
  function officeChange(bytes, ext, req) {
    checkInsert(req.new);
    let files;
    try {
      files = unpackOffice(bytes);
      if (ext === "docx") editWord(files, req);
      else editExcel(files, req);
    } catch (e) {
      if (e && e.irta) throw e;
      // A damaged package, or a file that is not the format its name says.
      throw officeFault("Не удалось прочитать структуру документа.");
    }
    return fflate.zipSync(files, { level: 3 });
  }

  function bytesFromBase64(text) {
    const s = atob(String(text));
    const out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
    return out;
  }

  function base64FromBytes(bytes) {
    let s = "";
    for (let i = 0; i < bytes.length; i += officeLimits.chunk) s += String.fromCharCode.apply(null, bytes.subarray(i, i + officeLimits.chunk));
    return btoa(s);
  }

  // Reads the document through the host, edits it here, and hands the new copy back.
  async function officeEdit(path, req) {
    checkInsert(req.new);
    const ext = /\.docx$/iu.test(path) ? "docx" : "xlsx";
    const source = await irtaBridge.invoke("office_file", { path, data: null });
    if (typeof source !== "string") throw officeFault("Нет доступа к документу");
    const changed = officeChange(bytesFromBase64(source), ext, req);
    return irtaBridge.invoke("office_file", { path, data: base64FromBytes(changed) });
  }

  // ---- interface commands ----

  const uiPhrases = {
    "новая вкладка": "tab", "открой новую вкладку": "tab", "обнови страницу": "refresh",
    "назад в браузере": "back", "вперёд в браузере": "forward", "вперед в браузере": "forward",
  };
  const uiApps = { "сафари": "Safari", "хром": "Google Chrome", "телеграм": "Telegram" };
  // Addresses that end like a document are files to search, not sites.
  const documentEndings = [".docx", ".xlsx", ".pdf", ".txt", ".md", ".csv", ".png", ".jpg"];
  const siteForm = /^открой\s+(?:(?:сайт|в\s+браузере)\s+)?((?:https:\/\/)?(?:[\p{L}\p{N}](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?\.)+\p{L}{2,}(?::\d{1,5})?(?:[/?#]\S*)?)$/iu;
  const quotedLabel = /^(«[^»]*»|"[^"]*"|“[^”]*”)(.*)$/u;

  function clickRequest(rest) {
    let t = rest.replace(/^на(?:\s+|$)/iu, "").replace(/^(?:кнопку|ссылку)(?:\s+|$)/iu, "");
    let label;
    let app = "";
    const q = quotedLabel.exec(t);
    if (q) {
      label = q[1];
      const tail = /^\s+в\s+(?:приложении\s+)?(.+)$/iu.exec(q[2]);
      if (tail) app = tail[1];
      else if (q[2].trim()) label = t;
    } else {
      const m = /^(.*?)\s+в\s+(?:приложении\s+)?(.+)$/iu.exec(t);
      label = m ? m[1] : t;
      if (m) app = m[2];
    }
    app = unquote(app);
    return { op: "click", value: unquote(label), target: uiApps[app.toLowerCase()] || app };
  }

  // Interface request from a sentence, or null.
  function ui13(text) {
    const t = spoken(text);
    const nav = uiPhrases[t.toLowerCase()];
    if (nav) return { op: "nav", value: nav, target: "" };
    const click = /^нажми(?:\s+([\s\S]*))?$/iu.exec(t);
    if (click) return clickRequest((click[1] || "").trim());
    const site = siteForm.exec(t);
    if (site && !documentEndings.some((e) => site[1].toLowerCase().endsWith(e))) return { op: "site", value: site[1], target: "" };
    const search = /^(?:найди|поищи)\s+(?:в\s+интернете|в\s+браузере|в\s+сети)\s+([\s\S]+)$/iu.exec(t);
    if (search) return { op: "search", value: unquote(search[1]), target: "" };
    return null;
  }

  const navQuestions = { tab: "Открыть вкладку?", refresh: "Обновить страницу?", back: "Перейти назад?", forward: "Перейти вперёд?" };

  function uiQuestion(req) {
    switch (req.op) {
      case "nav": return navQuestions[req.value];
      case "click": return `Нажать «${req.value}» в ${req.target || "последнем активном окне"}?`;
      case "site": return `Открыть сайт ${req.value.replace(/^(?:https:\/\/)+/iu, "")}?`;
      default: return `Искать в Яндексе «${req.value}»?`;
    }
  }

  async function interfaceRequest(req) {
    if (req.op === "click" && (!req.value || req.value.startsWith("-") || req.target.startsWith("-"))) {
      controlSay("Уточни название кнопки.");
      return;
    }
    if (!(await allowed12(uiQuestion(req)))) {
      controlSay("Отменено");
      return;
    }
    await hold(async () => {
      try {
        const text = await irtaBridge.invoke("control_ui", { op: req.op, value: req.value, target: req.target });
        controlSay(String(text));
        controlClearField();
        setStatus("Выполнено");
      } catch (e) {
        controlSay(errorText(e));
      }
    });
  }

  Object.assign(window, { officeEdit, ui13, interfaceRequest });
  // Test hook: the page tests read these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({ officeChange, bytesFromBase64, base64FromBytes });
})();
