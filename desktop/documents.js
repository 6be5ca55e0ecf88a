// Provides: officeEdit, ui13, interfaceRequest. Uses: allowed12, controlClearField, controlSay, errorText, fflate, hold, irtaBridge, irtaPeek, officeChange, officeFault, officeLimits, officeText, setStatus, spoken, unquote.
// Office documents read and stored through the host (the edit itself is office.js's),
// and the interface commands: browser keys, pressing a button, opening a site, a web search.
(() => {
  "use strict";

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
    officeText(req.new);
    const ext = /\.docx$/iu.test(path) ? "docx" : "xlsx";
    const source = await irtaBridge.invoke("office_file", { path, data: null });
    if (typeof source !== "string") throw officeFault("Нет доступа к документу");
    const changed = officeChange(bytesFromBase64(source), ext, req, fflate);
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
  window.irtaPeek?.({ bytesFromBase64, base64FromBytes });
})();
