// ---- Widget settings: the mascot's sounds and floating above other windows ------------------------

const WIDGET_SWITCHES = [
  { key: "sounds11", label: "Звуки Ирты", turned: (on) => { if (on) mood("happy"); } },  // the mascot plays a sound
  { key: "pin11", label: "Поверх окон", turned: (on) => mood(on ? "pin" : "unpin") },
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
    controlHold(true);
    const used = await irtaBridge.invoke("make_desktop_folder", { name });
    controlSay(`Создала папку «${used}» на рабочем столе.`);
    controlClearField();
    mood("happy");
  } catch (e) {
    controlSay(errorText(e));
  } finally {
    controlHold(false);
    endScreenTasks();
  }
}

// Both end alike: an empty field, "Локально" and the done mood; errors go to the answer area.
async function localStep(question, work) {
  controlHold(true);
  try {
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
  } finally {
    controlHold(false);
  }
}

async function launchKnown(app) {
  await localStep(`Открыть ${app.word}?`, async () => {
    await irtaBridge.invoke("launch_known", { id: app.id });
    return "Запрос на запуск передан системе.";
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
