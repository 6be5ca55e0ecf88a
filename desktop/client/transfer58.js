// Provides: saveDownload, downloadFile58. Uses: callApi, hostBridge18, addScreen, irtaPeek.
// Files between the devices of an account: sent to the account's file store in pieces with a
// SHA-256 over the whole, fetched back and checked before anything is saved.
(() => {
  "use strict";

  const LIMIT = 10485760;
  const PIECE = 393216;               // bytes; a multiple of 3, so each piece's base64 joins the next
  const PIECE_TEXT = PIECE / 3 * 4;   // its base64 characters
  const TEXT = {
    tooBig: "Файл больше 10 МБ. Выбери файл поменьше.",
    hash: "Контрольная сумма не совпадает. Повтори загрузку.",
    saved: "Сохранено в «Загрузки».",
    browser: "Файл передан браузеру.",
    exists: "Файл уже существует или нет доступа к загрузкам",
    title: "Между устройствами",
    about: "Файлы до 10 МБ для всех устройств аккаунта. Сервер хранит их ограниченное время.",
    none: "Файлов пока нет",
    removeAsk: "Убрать файл с сервера для всех устройств?",
    failedList: "Не удалось загрузить список файлов.",
  };
  const NAME_BYTES = 240;

  // ---- pieces and names ----

  // How many pieces a file of `size` bytes travels in; null when it may not travel at all.
  function pieceCount(size) {
    if (!Number.isInteger(size) || size < 0 || size > LIMIT) return null;
    return Math.ceil(size / PIECE);
  }

  const utf8 = new TextEncoder();
  const bytesOf = (s) => utf8.encode(s).length;
  // The longest head of `s` that fits `limit` UTF-8 bytes, never splitting a character.
  function cut(s, limit) {
    let out = "";
    let used = 0;
    for (const ch of s) {
      const n = bytesOf(ch);
      if (used + n > limit) break;
      out += ch;
      used += n;
    }
    return out;
  }

  // A name the host's save_parcel accepts: its nine characters and control characters become
  // "_", so does a leading "."; over 240 bytes the stem is shortened and the extension kept.
  // `copy` > 1 numbers it as the next free name: "имя (2).pdf".
  function parcelName58(name, copy = 1) {
    let clean = String(name ?? "").replace(/[\u0000-\u001f\u007f-\u009f/\\:*?"<>|]/g, "_").trim();
    if (!clean) clean = "файл";
    if (clean.startsWith(".")) clean = "_" + clean.slice(1);
    const dot = clean.lastIndexOf(".");
    let ext = dot > 0 && clean.length - dot <= 17 ? clean.slice(dot) : "";
    let stem = ext ? clean.slice(0, dot) : clean;
    if (bytesOf(ext) > 64) {
      stem = clean;
      ext = "";
    }
    const mark = copy > 1 ? ` (${copy})` : "";
    return cut(stem, NAME_BYTES - bytesOf(mark + ext)) + mark + ext;
  }

  // ---- bytes and text ----

  // Base64 of bytes in slices, giving the page back between them.
  async function base64Of(bytes) {
    const parts = [];
    for (let at = 0; at < bytes.length; at += PIECE) {
      parts.push(pieceText(bytes.subarray(at, at + PIECE)));
      if (at + PIECE < bytes.length) await breath();
    }
    return parts.join("");
  }
  function pieceText(bytes) {
    let s = "";
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(s);
  }
  // The bytes of one piece's base64, or null when it is not base64.
  function pieceBytes(text) {
    let s;
    try {
      s = atob(text);
    } catch {
      return null;
    }
    const out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
    return out;
  }
  const breath = () => new Promise((r) => setTimeout(r, 0));

  async function sha256(bytes) {
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
    return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
  }

  // ---- the account's file store ----

  // Sends bytes as a new file of the store; on any failure the started file is deleted again.
  async function sendFile58(name, bytes, onProgress) {
    const count = pieceCount(bytes.length);
    if (count === null) throw new Error(TEXT.tooBig);
    const start = await callApi("memory", { action: "fileStart", name: String(name), size: bytes.length, hash: await sha256(bytes) });
    const id = start && typeof start.id === "string" && start.id ? start.id : null;
    if (!id) throw new Error("Ошибка сервера");
    try {
      for (let idx = 0; idx < count; idx++) {
        await callApi("memory", { action: "filePut", id, idx, data: pieceText(bytes.subarray(idx * PIECE, (idx + 1) * PIECE)) });
        onProgress?.((idx + 1) / count);
      }
    } catch (e) {
      try {
        await callApi("memory", { action: "fileDelete", id });
      } catch {}
      throw e;
    }
    return id;
  }

  // Fetches a file of the store whole: { name, size, data (base64), bytes }. Every piece must be
  // there and the size it claims, and the whole must have the hash it was sent with.
  async function fetchFile58(id, onProgress) {
    const first = await callApi("memory", { action: "fileGet", id, idx: 0 });
    const size = first && first.size;
    const count = pieceCount(size);
    if (count === null) throw new Error(typeof size === "number" && size > LIMIT ? TEXT.tooBig : TEXT.hash);
    if (first.count !== count || typeof first.hash !== "string") throw new Error(TEXT.hash);
    const texts = [];
    const bytes = new Uint8Array(size);
    for (let idx = 0; idx < count; idx++) {
      const reply = idx === 0 ? first : await callApi("memory", { action: "fileGet", id, idx });
      const text = reply && reply.data;
      const want = Math.min(PIECE, size - idx * PIECE);
      const piece = typeof text === "string" ? pieceBytes(text) : null;
      // a piece must be exactly its share, and all but the last without padding to join cleanly
      if (!piece || piece.length !== want || (idx < count - 1 && text.length !== PIECE_TEXT)) throw new Error(TEXT.hash);
      bytes.set(piece, idx * PIECE);
      texts.push(text);
      onProgress?.((idx + 1) / count);
    }
    if (await sha256(bytes) !== first.hash.toLowerCase()) throw new Error(TEXT.hash);
    await breath();
    // joined and flattened in a task of its own; the host call that follows is long enough alone
    const data = texts.join("");
    data.charCodeAt(data.length - 1);
    await breath();
    return { name: typeof first.name === "string" ? first.name : "", size, data, bytes };
  }

  // ---- saving ----

  const hostSaving = () => !!window.hostBridge18?.() && location.pathname.endsWith("/client/app.html");

  // Into Downloads through the host under the next free name, or handed to the browser.
  async function saveBase64(name, data, bytes, type) {
    if (hostSaving()) {
      const bridge = window.hostBridge18();
      for (let copy = 1; copy <= 50; copy++) {
        await breath();
        try {
          await bridge.invoke("save_parcel", { name: parcelName58(name, copy), data });
          return TEXT.saved;
        } catch (e) {
          const text = String(e && e.message !== undefined ? e.message : e);
          if (text !== TEXT.exists) throw new Error(text);
        }
      }
      throw new Error(TEXT.exists);
    }
    const blob = new Blob([bytes ?? pieceBytes(data)], { type: type || "application/octet-stream" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = parcelName58(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    return TEXT.browser;
  }

  // The one way a page saves a file: resolves with the text to show, rejects with the failure's.
  async function saveDownload(name, bytes, type) {
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    return saveBase64(name, await base64Of(data), data, type);
  }

  // Fetch, check, save: the text to show either way.
  async function downloadFile58(id, onProgress) {
    try {
      const file = await fetchFile58(id, onProgress);
      return await saveBase64(file.name, file.data, file.bytes);
    } catch (e) {
      return String(e && e.message ? e.message : e);
    }
  }

  // ---- "Между устройствами" ----

  const el = (tag, props = {}, ...children) => {
    const node = Object.assign(document.createElement(tag), props);
    node.append(...children);
    return node;
  };
  const sizeText = (n) => (n >= 1048576 ? `${(n / 1048576).toFixed(1).replace(".", ",")} МБ` : `${Math.max(1, Math.ceil(n / 1024))} КБ`);
  const timeText = (ms) => new Date(ms).toLocaleString("ru-RU", { day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" });

  // The files of the store with their size and expiry, upload, download and removal.
  function transferScreen58(root) {
    const note = el("p", { className: "note58", role: "status" });
    const list = el("ul", { className: "files58" });
    const input = el("input", { type: "file", hidden: true });
    const send = el("button", { type: "button", className: "primary58", textContent: "Отправить файл" });
    root.replaceChildren(el("section", { className: "transfer58" },
      el("h2", { textContent: TEXT.title }), el("p", { className: "about58", textContent: TEXT.about }),
      send, input, note, list));
    const say = (text) => { note.textContent = text; };

    async function refresh() {
      let reply;
      try {
        reply = await callApi("memory", { action: "fileList" });
      } catch (e) {
        return say(e.message || TEXT.failedList);
      }
      const files = Array.isArray(reply && reply.files) ? reply.files.filter((f) => f && typeof f.id === "string" &&
        typeof f.name === "string" && Number.isFinite(f.size)) : null;
      if (!files) return say(TEXT.failedList);
      list.replaceChildren(...files.map(row));
      if (!files.length) list.append(el("li", { className: "empty58", textContent: TEXT.none }));
    }

    function row(file) {
      const item = el("li", { className: "file58" });
      const get = el("button", { type: "button", textContent: "Скачать" });
      const drop = el("button", { type: "button", className: "danger58", textContent: "Удалить" });
      const expires = Number.isFinite(file.expires) ? " · до " + timeText(file.expires) : "";
      item.append(el("div", { className: "info58" }, el("div", { className: "name58", textContent: file.name }),
        el("div", { className: "meta58", textContent: sizeText(file.size) + expires })),
      el("div", { className: "actions58" }, get, " ", drop));
      get.addEventListener("click", async () => {
        get.disabled = true;
        say("Загружаю…");
        say(await downloadFile58(file.id, (part) => say(`Загружаю… ${Math.round(part * 100)} %`)));
        get.disabled = false;
      });
      drop.addEventListener("click", () => {
        const yes = el("button", { type: "button", className: "danger58", textContent: "Удалить" });
        const no = el("button", { type: "button", textContent: "Отмена" });
        const ask = el("div", { className: "confirm58", role: "alertdialog" }, el("span", { textContent: TEXT.removeAsk }), yes, no);
        item.append(ask);
        no.addEventListener("click", () => ask.remove());
        yes.addEventListener("click", async () => {
          try {
            await callApi("memory", { action: "fileDelete", id: file.id });
            say("Файл удалён");
          } catch (e) {
            say(e.message);
          }
          refresh();
        });
      });
      return item;
    }

    send.addEventListener("click", () => input.click());
    input.addEventListener("change", async () => {
      const file = input.files && input.files[0];
      input.value = "";
      if (!file) return;
      if (file.size > LIMIT) return say(TEXT.tooBig);
      send.disabled = true;
      try {
        await sendFile58(file.name, new Uint8Array(await file.arrayBuffer()), (part) => say(`Отправляю… ${Math.round(part * 100)} %`));
        say("Файл отправлен");
      } catch (e) {
        say(e.message);
      }
      send.disabled = false;
      refresh();
    });
    refresh();
  }

  window.addScreen?.("transfer", transferScreen58);
  Object.assign(window, { saveDownload, downloadFile58 });
  // Test hook: the page tests read these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({ pieceCount, parcelName58, sendFile58, fetchFile58, transferScreen58 });
})();
