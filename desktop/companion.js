// Provides: clearSnapshot, captureScreen, hostDrop, importIrta, previewDrop, widgetSettings, localAction, pic, originalIrta. Uses: allowed12, approval14, askModeText, attachDocument, busy, byId, controlClearField, controlSay, drawTools, editMode, endScreenTasks, errorText, field, fileRequest, grow, hold, interfaceRequest, irtaBridge, irtaPeek, irtaSelection, keys, mood, notice, parse12, result, run14, screenTasksOn, setStatus, ui13.
// The panel's companion pieces: attachments (snapshots, photos, the screen, drops, incoming files);
// the widget settings and the local actions join them here.
(() => {
  "use strict";

  // ---- Attachments -------------------------------------------------------------------------------

  // The attachment state, changed only here: the snapshot the next question sends and the photo
  // file it was made from.
  let pic = "";              // the attached snapshot as a JPEG data URL
  let originalIrta = null;   // the image file of the last photo chosen from disk, for local conversions

  const SNAPSHOT = {
    side: 1440,          // longer side of a snapshot, in pixels
    quality: 0.78,
    fallback: 0.45,      // for images too detailed at the first quality
    limit: 1400000,      // data URL characters
    screenLimit: 1390000,
    dropBytes: 12000000,
  };
  const PHOTO_NOTE = "Изображение прикреплено. Напиши «В JPEG» или «В PNG» для локальной конвертации. При другом запросе снимок получит модель.";
  const CHECK_NOTE = "Проверь снимок. После нажатия «Отправить» его получит модель. Убери секреты и личные данные.";
  const PHOTO_NAME = /\.(?:png|jpe?g|webp)$/i;
  const IMAGE_URL = /^data:image\/(?:png|jpeg|webp);base64,([A-Za-z0-9+/]*={0,2})$/;

  function bytesOf(base64) {
    const raw = atob(base64);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function decodeImage(blob) {
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(blob);
      const img = new Image();
      img.onload = () => {
        URL.revokeObjectURL(url);
        if (img.naturalWidth > 0 && img.naturalHeight > 0) resolve(img);
        else reject(new Error("empty"));
      };
      img.onerror = () => {
        URL.revokeObjectURL(url);
        reject(new Error("undecodable"));
      };
      img.src = url;
    });
  }

  // Draws the image scaled down so that `bound(w, h)` of it fits `side`, and encodes it as JPEG.
  function encode(img, side, longer, quality) {
    const w = img.naturalWidth || img.width, h = img.naturalHeight || img.height;
    const scale = Math.min(1, side / (longer ? Math.max(w, h) : w));
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round(w * scale));
    canvas.height = Math.max(1, Math.round(h * scale));
    const g = canvas.getContext("2d");
    g.fillStyle = "#fff";  // transparent areas would turn black in a JPEG
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.drawImage(img, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL("image/jpeg", quality);
  }

  function showSnapshot(url) {
    pic = url;
    const preview = byId("preview");
    preview.querySelector("img").src = url;
    preview.hidden = false;
  }

  function clearSnapshot() {
    pic = "";
    const preview = byId("preview");
    preview.hidden = true;
    preview.querySelector("img").removeAttribute("src");
  }

  // Makes a snapshot from a decoded image; false when refused. Throws the text to show.
  function preview(img, note = CHECK_NOTE) {
    originalIrta = null;
    grow();
    if (busy || !img || !(img.naturalWidth || img.width)) return false;
    let url = encode(img, SNAPSHOT.side, true, SNAPSHOT.quality);
    if (url.length > SNAPSHOT.limit) url = encode(img, SNAPSHOT.side, true, SNAPSHOT.fallback);
    if (url.length > SNAPSHOT.limit) throw new Error("Фото слишком детальное для предпросмотра");
    showSnapshot(url);
    notice(note);
    return true;
  }

  async function attachPhoto(file) {
    if (busy) return;
    let img;
    try {
      img = await decodeImage(file);
    } catch {
      grow();
      setStatus("Не удалось прочитать снимок");
      return;
    }
    try {
      if (preview(img, PHOTO_NOTE)) originalIrta = file;
    } catch (e) {
      notice(errorText(e));
    }
  }

  // The main screen through the host, scaled for sending. Also used by the screen tasks.
  async function captureScreen() {
    const base64 = await window.irtaBridge.invoke("visual_step", { op: "capture", x: 0.5, y: 0.5, text: "" });
    if (typeof base64 !== "string" || !base64) throw new Error("Не удалось снять экран");
    const img = await decodeImage(new Blob([bytesOf(base64)], { type: "image/jpeg" }));
    const url = encode(img, SNAPSHOT.side, false, SNAPSHOT.quality);
    if (url.length > SNAPSHOT.screenLimit) throw new Error("Снимок слишком большой");
    return url;
  }

  async function screenSnapshot() {
    if (busy) return;
    if ((await approval14("Снять основной экран? Снимок останется на устройстве до отправки.", "Сделать снимок", null, undefined, { main: true })) !== "yes") return;
    if (busy) return;
    try {
      const url = await captureScreen();
      if (busy) return;
      originalIrta = null;
      grow();
      showSnapshot(url);
      notice(CHECK_NOTE);
    } catch (e) {
      result(errorText(e), { plain: true });
    }
  }

  // A file dropped on the panel, pasted, or received: photos become the snapshot, other files go to
  // the text-file attachment of the tools.
  async function attachFile(file) {
    if (busy) return;
    if (PHOTO_NAME.test(file.name)) {
      if (file.size > SNAPSHOT.dropBytes) {
        notice("Выбери изображение до 12 МБ.");
        return;
      }
      await attachPhoto(file);
    } else if (typeof attachDocument === "function") {
      await attachDocument(file);
    } else {
      notice("Выбери текстовый файл до 11 000 знаков.");
    }
  }

  function dropped(files, fromFileManager) {
    if (busy) return;
    // The host takes drops from other applications; an address list without files here means
    // a drag the host did not read.
    if (fromFileManager && files && files.length === 0) {
      notice("Не удалось получить файл. Выбери его кнопкой «Фото» или открой через «Открыть с помощью» → Ирта.");
      return;
    }
    if (!files || files.length !== 1) {
      notice("Перетащи один файл.");
      return;
    }
    attachFile(files[0]);
  }

  // Host hook: a drop from another application, read by the host. `files` counts the local files
  // dropped (0 when something else was among them); the one file's bytes come in base64 only
  // when within its limit, so a larger file is refused by its size without being read.
  function hostDrop(files, name, size, base64) {
    endDrag();
    if (busy) return;
    if (files !== 1) return dropped([]);
    if (typeof name !== "string" || !(size >= 0)) {
      notice("Не удалось прочитать файл");
      return;
    }
    let file;
    try {
      file = typeof base64 === "string" ? new File([bytesOf(base64)], name) : { name, size };
    } catch {
      notice("Не удалось прочитать файл");
      return;
    }
    dropped([file]);
  }

  // Host hook: a file arrived for the panel.
  async function importIrta() {
    let item;
    try {
      item = await window.irtaBridge.invoke("incoming", {});
    } catch (e) {
      result(errorText(e), { plain: true });
      return;
    }
    if (!Array.isArray(item) || typeof item[0] !== "string" || typeof item[1] !== "string") return;
    mood("wake");
    let file;
    try {
      file = new File([bytesOf(item[1])], item[0]);
    } catch {
      notice("Не удалось прочитать файл");
      return;
    }
    await attachFile(file);
  }

  // Host hook: text or a picture dropped on the mascot.
  async function previewDrop(data) {
    const m = typeof data === "string" ? IMAGE_URL.exec(data) : null;
    if (!m) return irtaSelection(typeof data === "string" ? data : "");
    if (busy) return;
    let img;
    try {
      img = await decodeImage(new Blob([bytesOf(m[1])]));
    } catch {
      grow();
      setStatus("Не удалось открыть изображение");
      return;
    }
    try {
      preview(img, PHOTO_NOTE);
    } catch (e) {
      notice(errorText(e));
    }
  }

  // Clears the drag's highlight; set up with the drag listeners below.
  let endDrag = () => {};

  (() => {
    const picker = byId("pic");
    byId("file").addEventListener("click", () => { if (!busy) picker.click(); });
    picker.addEventListener("change", () => {
      const file = picker.files[0];
      picker.value = "";
      if (file) attachPhoto(file);
    });
    byId("screen").addEventListener("click", screenSnapshot);
    byId("remove").addEventListener("click", () => {
      clearSnapshot();
      field.focus();
    });
    field.addEventListener("paste", (e) => {
      const files = [...(e.clipboardData?.files || [])];
      const image = files.find((f) => f.type.startsWith("image/"));
      if (!image) return;
      e.preventDefault();
      attachPhoto(image);
    });

    // Only file drags light the bar up; a text drag is left to the field. File managers' drags
    // arrive as address lists.
    const types = (e) => [...(e.dataTransfer?.types || [])];
    const carriesFiles = (e) => types(e).includes("Files") || types(e).includes("text/uri-list");
    let depth = 0;
    endDrag = () => {
      depth = 0;
      document.body.classList.remove("fileOver");
    };
    document.addEventListener("dragenter", (e) => {
      if (!carriesFiles(e)) return;
      depth++;
      document.body.classList.add("fileOver");
    });
    document.addEventListener("dragleave", (e) => {
      if (!carriesFiles(e)) return;
      depth = Math.max(0, depth - 1);
      if (!depth) document.body.classList.remove("fileOver");
    });
    document.addEventListener("dragover", (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = busy ? "none" : "copy";
    });
    document.addEventListener("drop", (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      endDrag();
      dropped(e.dataTransfer.files, types(e).includes("text/uri-list"));
    });
  })();

  // ---- Widget settings: the mascot's sounds and floating above other windows ------------------------

  const WIDGET_SWITCHES = [
    { key: keys.sounds, label: "Звуки Ирты", turned: (on) => { if (on) mood("happy"); } },  // the mascot plays a sound
    { key: keys.pin, label: "Поверх окон", turned: (on) => mood(on ? "pin" : "unpin") },
  ];

  // Nothing stored means on.
  function widgetSetting(key) {
    try {
      return localStorage.getItem(key) !== "no";
    } catch {
      return true;
    }
  }

  function widgetSettings() {
    drawTools("Настройки виджета", WIDGET_SWITCHES.map((s) => ({
      label: s.label,
      checked: widgetSetting(s.key),
      run: (button) => {
        const on = !widgetSetting(s.key);
        try {
          localStorage.setItem(s.key, on ? "yes" : "no");
        } catch {}
        button.setAttribute("aria-checked", String(on));
        s.turned(on);
      },
    })));
  }

  // ==== Local actions: what the panel does on this computer instead of asking the chat ====

  const folderSentence = /^(?:ирта[,\s]+)?(?:создай|сделай)\s+(?:новую\s+)?папку\s+на\s+рабочем\s+столе(?:\s+(?:с|под)\s+названием\s+(.+?))?\s*[.!?]?$/iu;
  const knownSentence = /^(?:привет,?\s+)?(?:ирта,?\s+)?(?:открой|запусти)\s+(калькулятор|блокнот|текстовый\s+редактор|проводник|finder)\s*[.!]?$/iu;
  const formatSentence = /(?:^|\s)(?:в\s+формат|в|как|to)\s+\.?(jpe?g|png|webp)[\s.!?…]*$/iu;
  const imageLimit = 24000000;
  const imageTypes = { jpg: "image/jpeg", png: "image/png", webp: "image/webp" };

  // The desktop folder's name, "Новая папка" when none was said, or null for other sentences.
  function folderRequest(text) {
    const m = folderSentence.exec(String(text || "").trim());
    if (!m) return null;
    const name = String(m[1] || "").trim().replace(/^(["«“„'])(.*)(["»”“'])$/u, "$2").trim();
    return name || "Новая папка";
  }

  function knownRequest(text) {
    const m = knownSentence.exec(String(text || "").trim());
    if (!m) return null;
    const word = m[1].toLowerCase().replace(/\s+/gu, " ");
    return { word, id: word === "калькулятор" ? "calc" : word === "finder" || word === "проводник" ? "files" : "notes" };
  }

  function formatRequest(text) {
    const m = formatSentence.exec(String(text || "").trim());
    if (!m) return null;
    const f = m[1].toLowerCase();
    return f === "jpeg" ? "jpg" : f;
  }

  async function desktopFolder(name) {
    grow();
    if (editMode === "ask") {
      controlSay("Включи «С подтверждением» в меню управления компьютером.");
      return;
    }
    try {
      if (!(await allowed12(`Создать папку «${name}» на рабочем столе?`, "Создать"))) {
        controlSay("Создание отменено.");
        return;
      }
      await hold(async () => {
        const used = await irtaBridge.invoke("make_desktop_folder", { name });
        controlSay(`Создала папку «${used}» на рабочем столе.`);
        controlClearField();
        mood("happy");
      });
    } catch (e) {
      controlSay(errorText(e));
    } finally {
      endScreenTasks();
    }
  }

  // Both end alike: an empty field, "Локально" and the done mood; errors go to the answer area.
  // `first` looks before the user is asked: a text it returns is the answer, and nothing is asked.
  async function localStep(question, work, first = async () => "") {
    await hold(async () => {
      try {
        const missing = await first();
        if (missing) {
          controlSay(missing);
          return;
        }
        if (!(await allowed12(question))) {
          controlSay("Отменено");
          return;
        }
        controlSay(await work());
        controlClearField();
        setStatus("Локально");
        mood("done");
      } catch (e) {
        controlSay(errorText(e));
      }
    });
  }

  async function launchKnown(app) {
    await localStep(`Открыть ${app.word}?`, async () => {
      await irtaBridge.invoke("launch_known", { id: app.id });
      return "Запрос на запуск передан системе.";
    }, async () => {
      // an application that is not installed is said at once, before any question
      const there = await irtaBridge.invoke("launch_known", { id: app.id, probe: true }).catch(() => true);
      return there === false ? `На этом компьютере не нашлось приложения «${app.word}». Установи его или назови программу, которая есть.` : "";
    });
  }

  const blobOf = (canvas, type) => new Promise((resolve) => canvas.toBlob(resolve, type, 0.94));

  function blobBase64(blob) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result).replace(/^data:[^,]*,/u, ""));
      reader.onerror = () => reject(new Error("Не удалось прочитать снимок"));
      reader.readAsDataURL(blob);
    });
  }

  async function convertImage(format) {
    await localStep(`Сохранить копию ${format.toUpperCase()} в «Загрузки»?`, async () => {
      const source = originalIrta || (await (await fetch(pic)).blob());
      const img = await decodeImage(source).catch(() => { throw new Error("Не удалось прочитать снимок"); });
      const w = img.naturalWidth;
      const h = img.naturalHeight;
      if (w * h > imageLimit) throw new Error("Максимум 24 мегапикселя.");
      const canvas = document.createElement("canvas");
      canvas.width = w;
      canvas.height = h;
      const g = canvas.getContext("2d");
      // JPEG has no transparency: what was clear becomes white rather than black.
      if (format === "jpg") {
        g.fillStyle = "#fff";
        g.fillRect(0, 0, w, h);
      }
      g.drawImage(img, 0, 0);
      const blob = await blobOf(canvas, imageTypes[format]);
      // A browser that cannot encode a type quietly gives PNG instead.
      if (!blob || blob.type !== imageTypes[format]) throw new Error("Этот формат недоступен на устройстве.");
      const name = await irtaBridge.invoke("export_copy", { format, data: await blobBase64(blob) });
      clearSnapshot();
      return "Готово! Загрузки → " + name;
    });
  }

  // Called before a question goes to the chat; true when the question was taken here.
  async function localAction(question) {
    const text = String(question || "").trim();
    const snapshot = !!pic;
    const folder = snapshot ? null : folderRequest(text);
    if (folder !== null) {
      await desktopFolder(folder);
      return true;
    }
    if (screenTasksOn() && !snapshot && editMode !== "ask" && typeof run14 === "function") {
      run14(text);
      return true;
    }
    const format = snapshot ? formatRequest(text) : null;
    const app = !snapshot && !format ? knownRequest(text) : null;
    const ui = !snapshot && !format && !app ? ui13(text) : null;
    const request = !snapshot && !format && !app && !ui ? parse12(text) : null;
    if (!format && !app && !ui && !request) return false;
    grow();
    if (editMode === "ask") {
      controlSay(askModeText);
      return true;
    }
    if (format) await convertImage(format);
    else if (app) await launchKnown(app);
    else if (ui) await interfaceRequest(ui);
    else await fileRequest(request);
    return true;
  }

  Object.assign(window, { clearSnapshot, captureScreen, hostDrop, importIrta, previewDrop, widgetSettings, localAction });
  Object.defineProperty(window, "pic", { get: () => pic, configurable: true });
  Object.defineProperty(window, "originalIrta", { get: () => originalIrta, configurable: true });
  // Test hook: the page tests read and set these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({
    get pic() { return pic; }, set pic(value) { pic = value; },
    get originalIrta() { return originalIrta; }, set originalIrta(value) { originalIrta = value; },
    preview, dropped,
  });
})();
