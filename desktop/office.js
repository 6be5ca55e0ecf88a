// Provides: officeChange, officeSteps, officeFault, officeLimits, officeText. Uses: —.
// Word and Excel files changed inside the page, shared by the quick panel and the chat client:
// unpack with limits, edit one XML part, pack again. The hosts only read and store the bytes.
(() => {
  "use strict";

  const officeLimits = { entries: 3000, unpacked: 64000000, text: 16000, chunk: 16384 };
  const wordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  const xmlNs = "http://www.w3.org/XML/1998/namespace";

  // A failure meant for the user, told apart from faults of the code.
  const officeFault = (text) => Object.assign(new Error(text), { irta: true });

  function officeText(text) {
    const t = String(text || "");
    // Control characters (and lone surrogates) cannot be written into XML.
    if (!t || t.length > officeLimits.text || /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F\uFFFE\uFFFF]|[\uD800-\uDFFF]/u.test(t))
      throw officeFault("Проверь текст для вставки.");
  }

  function unpackOffice(bytes, zip) {
    let count = 0;
    let total = 0;
    let refused = false;
    // The directory is read first without inflating anything, so a bomb costs nothing.
    zip.unzipSync(bytes, {
      filter(f) {
        count += 1;
        total += f.originalSize;
        if (f.name.includes("..") || /vbaProject|_xmlsignatures/iu.test(f.name)) refused = true;
        return false;
      },
    });
    if (refused || count > officeLimits.entries || total > officeLimits.unpacked)
      throw officeFault("Слишком большой или подписанный документ.");
    const files = zip.unzipSync(bytes);
    // Declared sizes can lie; what was really unpacked counts too.
    let real = 0;
    for (const name of Object.keys(files)) real += files[name].length;
    if (real > officeLimits.unpacked) throw officeFault("Слишком большой или подписанный документ.");
    return files;
  }

  function readPart(files, name) {
    const data = files[name];
    if (!data) throw officeFault("Не удалось прочитать структуру документа.");
    const text = new TextDecoder().decode(data);
    if (/<!DOCTYPE/iu.test(text)) throw officeFault("Неподдерживаемый XML");
    const doc = new DOMParser().parseFromString(text, "application/xml");
    if (doc.getElementsByTagName("parsererror").length) throw officeFault("Ошибка структуры XML.");
    // The serializer drops the XML declaration; office readers expect it back.
    const decl = /^\uFEFF?\s*(<\?xml[^>]*\?>\s*)/u.exec(text);
    return { name, doc, decl: decl ? decl[1] : "" };
  }

  function writePart(files, part) {
    // Blink and WebKit write the declaration themselves when the source had one: kept once.
    const text = new XMLSerializer().serializeToString(part.doc).replace(/^<\?xml[^>]*\?>\s*/u, "");
    files[part.name] = new TextEncoder().encode(part.decl + text);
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

  // The edits are generators: each `yield` ends a step (parse, change, write), where a caller
  // that must keep its page responsive gives the page back.
  function* editWord(files, req) {
    if (req.op !== "append" && req.op !== "replace") throw officeFault("Для Word доступны добавление и замена текста.");
    const part = readPart(files, "word/document.xml");
    yield;
    if (req.op === "append") wordAppend(part.doc, req.new);
    else wordReplace(part.doc, req.old, req.new);
    yield;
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

  function* editExcel(files, req) {
    const place = req.op === "cell" ? cellPlace(req.old) : null;
    if (!place) throw officeFault("Укажи адрес ячейки, например B2.");
    const part = readPart(files, firstSheet(files));
    yield;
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
    yield;
    writePart(files, part);
  }

  // The whole change on the document's bytes: unpack, edit the one part, pack at level 3.
  // `zip` is the page's fflate (the quick panel loads it with the page, the chat client on demand).
  function* changing(bytes, ext, req, zip) {
    officeText(req.new);
    let files;
    try {
      files = unpackOffice(bytes, zip);
      yield;
      yield* (ext === "docx" ? editWord(files, req) : editExcel(files, req));
    } catch (e) {
      if (e && e.irta) throw e;
      // A damaged package, or a file that is not the format its name says.
      throw officeFault("Не удалось прочитать структуру документа.");
    }
    yield;
    return zip.zipSync(files, { level: 3 });
  }

  function officeChange(bytes, ext, req, zip) {
    const steps = changing(bytes, ext, req, zip);
    for (;;) {
      const step = steps.next();
      if (step.done) return step.value;
    }
  }

  // The same change with `pause()` awaited between its steps.
  async function officeSteps(bytes, ext, req, zip, pause) {
    const steps = changing(bytes, ext, req, zip);
    for (;;) {
      const step = steps.next();
      if (step.done) return step.value;
      await pause();
    }
  }

  Object.assign(window, { officeChange, officeSteps, officeFault, officeLimits, officeText });
})();
