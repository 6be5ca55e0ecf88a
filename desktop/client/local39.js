// Provides: localModel39, localApi39, localGenerate39, irtaLocalStream39. Uses: keys, addSettingsSection, hostBridge18, irtaPeek.
// A model server on this computer (an OpenAI-compatible chat-completions API on loopback) that
// answers the chat without an account. Its address and model live on this device only: another
// device's loopback is another machine. Inside the desktop host the requests go through the host
// (curl, which re-checks the address), so the server's CORS settings do not matter; in a plain
// browser they go through fetch.
(() => {
  "use strict";

  const TEXT = {
    title: "Локальная модель",
    note: "Сервер модели на этом компьютере с API, совместимым с OpenAI (llama.cpp, Ollama, LM Studio…). " +
      "Пока ты не вошла в облачный аккаунт, чат отвечает через него, и вопросы не покидают компьютер.",
    address: "Адрес сервера",
    placeholder: "http://127.0.0.1:8080/v1",
    check: "Проверить",
    checking: "Проверяю…",
    model: "Модель",
    off: "Выключено. Оставь адрес пустым, чтобы чат без аккаунта только хранил заметки.",
    turnedOff: "Локальная модель выключена.",
    on: (model) => "Отвечает модель " + model + ".",
    found: (n, model) => "Моделей на сервере: " + n + ". Выбрана " + model + ".",
    more: (n) => " Показаны первые " + n + ".",
    none: "Сервер не назвал ни одной модели.",
    spaces: "В адресе не должно быть пробелов.",
    notAddress: "Это не адрес. Пример: http://127.0.0.1:8080/v1",
    notHttp: "Нужен адрес http:// сервера на этом компьютере.",
    notLocal: "Только сервер на этом компьютере: 127.0.0.1, localhost или [::1].",
    login: "Адрес без имени пользователя и пароля.",
    query: "Адрес без параметров: только сервер и путь, например http://127.0.0.1:8080/v1.",
    unreachable: "Сервер модели не отвечает. Проверь, что он запущен, и адрес в настройках.",
    redirect: "Сервер модели перенаправляет запрос на другой адрес. Такие ответы не принимаются.",
    html: "Сервер ответил страницей, а не ответом модели. Проверь адрес: обычно он кончается на /v1.",
    odd: "Сервер ответил не так, как сервер модели. Проверь адрес.",
    status: (n) => "Сервер модели ответил ошибкой " + n + ".",
    long: "Ответ сервера модели слишком большой.",
    empty: "Модель вернула пустой ответ.",
    cut: "Поток прерван. Проверь историю.",
    noHost: "Эта версия приложения не умеет обращаться к серверу модели.",
    saveFailed: "Не удалось сохранить настройку. Проверь доступ к хранилищу браузера.",
  };

  const LINE_MAX = 1 << 20, TOTAL_MAX = 6000000, ERROR_MAX = 64 * 1024, LIST_MAX = 1 << 20;
  const MODELS_MAX = 500, ID_MAX = 200, MESSAGE_MAX = 400;

  // ---- the address: http on loopback, normalised to the API base (no trailing slash, no endpoint)

  function checkAddress(input) {
    let text = String(input ?? "").trim();
    if (!text) return { off: true };
    if (/\s/u.test(text)) return { error: TEXT.spaces };
    // "localhost:8080/v1" and "[::1]:1234" have no scheme yet; "javascript:…" keeps its own
    if (!text.includes("://") && !/^[a-z][a-z0-9+.-]*:(?!\d)/iu.test(text)) text = "http://" + text;
    let url;
    try { url = new URL(text); } catch { return { error: TEXT.notAddress }; }
    if (url.protocol !== "http:") return { error: TEXT.notHttp };
    if (url.username || url.password) return { error: TEXT.login };
    const host = url.hostname;
    if (!(host === "localhost" || host === "[::1]" || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/u.test(host))) return { error: TEXT.notLocal };
    if (url.search || url.hash || text.includes("?") || text.includes("#")) return { error: TEXT.query };
    const path = url.pathname.replace(/\/+$/u, "").replace(/\/(?:chat\/completions|models)$/u, "").replace(/\/+$/u, "");
    return { base: "http://" + url.host + path };
  }

  // ---- the stored setting: { address, model }, this device only

  function setting() {
    try {
      const v = JSON.parse(localStorage.getItem(keys.localModel));
      if (v && typeof v === "object" && typeof v.address === "string" && typeof v.model === "string") {
        const a = checkAddress(v.address);
        if (a.base) return { address: a.base, model: v.model.slice(0, ID_MAX) };
      }
    } catch {}
    return null;
  }
  function store(value) {
    try {
      if (value) localStorage.setItem(keys.localModel, JSON.stringify(value));
      else localStorage.removeItem(keys.localModel);
    } catch {
      return false;
    }
    dispatchEvent(new Event("irtamodel30"));  // the composer names the model that answers
    return true;
  }
  // The chosen model's id while one is set (its answers carry it as their label), else "".
  const localModel39 = () => setting()?.model || "";

  // ---- reading replies

  const clip = (s) => (s.length > MESSAGE_MAX ? s.slice(0, MESSAGE_MAX) + "…" : s);
  function errorText(e) {
    if (typeof e === "string" && e.trim()) return clip(e.trim());
    if (e && typeof e === "object" && typeof e.message === "string" && e.message.trim()) return clip(e.message.trim());
    return null;
  }
  const looksHtml = (text) => /^\s*</u.test(text);

  // The text of a failed reply: the server's error.message, else the status.
  function failure(status, text) {
    if (status >= 300 && status < 400) return TEXT.redirect;
    try {
      const own = errorText(JSON.parse(text)?.error);
      if (own) return own;
    } catch {}
    return TEXT.status(status);
  }

  // The event stream of a chat completion, fed text split anywhere: `data:` lines, events ended by
  // an empty line, comments and other fields passed over, LF, CRLF or CR line ends. Each content
  // piece goes to `onPiece(piece, all)`. A reply without any `data:` line is read whole at the end
  // as plain JSON. `push` answers false once nothing more is wanted.
  function eventReader(onPiece = () => {}) {
    let carry = [], carried = 0, afterCR = false, data = [], seen = false, raw = "", total = 0;
    let all = "", done = false, failed = null, error = null, finished = false;
    const over = () => done || failed !== null || error !== null;
    function dispatch() {
      if (!data.length) return;
      const d = data.join("\n");
      data = [];
      if (d.trim() === "[DONE]") { done = true; return; }
      let v;
      try { v = JSON.parse(d); } catch { failed = "odd"; return; }
      if (!v || typeof v !== "object") { failed = "odd"; return; }
      if (v.error !== undefined && v.error !== null) { error = errorText(v.error) || TEXT.odd; return; }
      const choice = Array.isArray(v.choices) ? v.choices[0] : null;
      const piece = choice?.delta?.content;
      if (typeof piece === "string" && piece) {
        all += piece;
        onPiece(piece, all);
      }
      if (choice && typeof choice.finish_reason === "string" && choice.finish_reason) finished = true;
    }
    function line(l) {
      if (l === "") return dispatch();
      if (l[0] === ":") return;
      const at = l.indexOf(":");
      const field = at < 0 ? l : l.slice(0, at);
      if (field !== "data") return;
      seen = true;
      const value = at < 0 ? "" : l.slice(at + 1);
      data.push(value[0] === " " ? value.slice(1) : value);
    }
    return {
      push(text) {
        if (over()) return false;
        text = String(text);
        total += text.length;
        if (total > TOTAL_MAX) { failed = "long"; return false; }
        if (!seen) raw += text;
        // the unfinished line is kept in pieces: only the new text is searched, never joined again
        let start = 0;
        if (afterCR) {
          afterCR = false;
          if (text[0] === "\n") start = 1;
        }
        const ends = /[\r\n]/gu;
        while (!over()) {
          ends.lastIndex = start;
          const m = ends.exec(text);
          if (!m) {
            if (start < text.length) { carry.push(text.slice(start)); carried += text.length - start; }
            break;
          }
          const l = carry.join("") + text.slice(start, m.index);
          carry = [];
          carried = 0;
          line(l);
          start = m.index + 1;
          if (m[0] === "\r") {
            if (start === text.length) afterCR = true;
            else if (text[start] === "\n") start++;
          }
        }
        if (seen) raw = "";
        if (carried > LINE_MAX) { failed = "long"; return false; }
        return !over();
      },
      // { answer } | { error } | { cut, parts }
      end() {
        if (!over() && carry.length) line(carry.join(""));
        carry = [];
        if (!over()) dispatch();
        if (error) return { error };
        if (failed === "long") return { error: TEXT.long };
        if (!seen && failed === null) {
          if (looksHtml(raw)) return { error: TEXT.html };
          let v;
          try { v = JSON.parse(raw); } catch { return { error: raw.trim() ? TEXT.odd : TEXT.empty }; }
          const own = v && typeof v === "object" ? errorText(v.error) : null;
          if (own) return { error: own };
          const text = Array.isArray(v?.choices) ? v.choices[0]?.message?.content : undefined;
          if (typeof text !== "string") return { error: TEXT.odd };
          return text ? { answer: text } : { error: TEXT.empty };
        }
        if (failed !== null || !(done || finished)) return all || failed === null ? { cut: TEXT.cut, parts: all } : { error: TEXT.odd };
        return all ? { answer: all } : { error: TEXT.empty };
      },
      get parts() { return all; },
      get began() { return total > 0; },
      // what came before any `data:` line: a whole reply that is no event stream
      get raw() { return seen ? "" : raw; },
    };
  }

  // The model ids of a `…/models` reply: strings, each once, at most MODELS_MAX of them.
  function modelIds(text) {
    if (looksHtml(text)) throw new Error(TEXT.html);
    let v;
    try { v = JSON.parse(text); } catch { throw new Error(TEXT.odd); }
    const own = v && typeof v === "object" ? errorText(v.error) : null;
    if (own) throw new Error(own);
    if (!v || !Array.isArray(v.data)) throw new Error(TEXT.odd);
    const ids = [];
    for (const m of v.data) {
      const id = m && typeof m === "object" ? m.id : null;
      if (typeof id === "string" && id && id.length <= ID_MAX && !ids.includes(id)) ids.push(id);
      if (ids.length > MODELS_MAX) break;
    }
    return { ids: ids.slice(0, MODELS_MAX), more: ids.length > MODELS_MAX };
  }

  // Only the question and the six-row history: as user and assistant turns, then the question.
  function messages(body) {
    const list = [];
    for (const turn of Array.isArray(body?.history) ? body.history : []) {
      if (!Array.isArray(turn) || typeof turn[0] !== "string" || typeof turn[1] !== "string") continue;
      list.push({ role: "user", content: turn[0] }, { role: "assistant", content: turn[1] });
    }
    list.push({ role: "user", content: String(body?.text ?? "") });
    return list;
  }

  // ---- the roads: the host's command, or fetch

  const streams = new Map();
  // The host hands each read's complete lines to this, without their "\n" and without the empty
  // ones, so each line ends its event here: servers of this API send an event's data on one line.
  function irtaLocalStream39(id, lines) {
    const s = streams.get(String(id));
    if (!s || !Array.isArray(lines)) return;
    if (!s.reader.push(lines.filter((l) => typeof l === "string").map((l) => l + "\n\n").join(""))) s.stop();
  }

  // Reads a bounded body as text.
  async function bodyText(res, limit) {
    const pieces = res.body?.getReader();
    if (!pieces) return "";
    const decoder = new TextDecoder();
    let text = "";
    for (;;) {
      const { value, done } = await pieces.read();
      if (done) break;
      text += decoder.decode(value, { stream: true });
      if (text.length > limit) {
        pieces.cancel().catch(() => {});
        throw new Error(TEXT.long);
      }
    }
    return text + decoder.decode();
  }

  // One request to the server. `reader` given: the reply streams into it; otherwise the body is
  // answered whole. Answers { status, text } or { stopped } or throws the text to show.
  async function request(address, path, { body = null, reader = null, signal } = {}) {
    const url = address + path;
    const host = window.hostBridge18?.();
    if (host) {
      const id = reader ? crypto.randomUUID() : "";
      let end = () => {};
      const over = new Promise((resolve) => { end = resolve; });
      const halt = () => host.invoke("local_model", { address: "", stop: id }).catch(() => {});
      const abort = () => { halt(); end({ stopped: true }); };
      if (reader) streams.set(id, { reader, stop: () => { halt(); end({ ended: true }); } });
      signal?.addEventListener("abort", abort, { once: true });
      try {
        const args = { address: url };
        if (body !== null) args.body = body;
        if (id) args.stream = id;
        const reply = await Promise.race([host.invoke("local_model", args), over]);
        if (reply?.stopped || signal?.aborted) return { stopped: true };
        if (reply?.ended) return { status: 200, text: "" };
        if (!reply || typeof reply !== "object" || !Number.isInteger(reply.status) || typeof reply.text !== "string") throw new Error(TEXT.noHost);
        return reply;
      } catch (e) {
        if (signal?.aborted) return { stopped: true };
        throw new Error(e instanceof Error ? e.message : String(e || TEXT.unreachable));
      } finally {
        streams.delete(id);
        signal?.removeEventListener("abort", abort);
      }
    }
    let res;
    try {
      res = await fetch(url, { method: body === null ? "GET" : "POST", body, signal, redirect: "error", credentials: "omit",
        cache: "no-store", headers: body === null ? {} : { "Content-Type": "application/json" } });
    } catch {
      if (signal?.aborted) return { stopped: true };
      throw new Error(TEXT.unreachable);
    }
    if (!res.ok || !reader) {
      try {
        return { status: res.status, text: await bodyText(res, res.ok ? LIST_MAX : ERROR_MAX) };
      } catch (e) {
        if (signal?.aborted) return { stopped: true };
        if (res.ok) throw e;
        return { status: res.status, text: "" };
      }
    }
    const pieces = res.body.getReader();
    const decoder = new TextDecoder();
    try {
      for (;;) {
        const { value, done } = await pieces.read();
        if (done) { reader.push(decoder.decode()); break; }
        if (!reader.push(decoder.decode(value, { stream: true }))) { pieces.cancel().catch(() => {}); break; }
      }
    } catch {
      if (signal?.aborted) return { stopped: true };
      return { status: res.status, text: "", broken: true };
    }
    return { status: res.status, text: "" };
  }

  // The streamed answer to a question, as `generate` answers: { answer, reply } | { error } |
  // { cut, parts } | { stopped, parts }.
  async function localGenerate39(body, { onPart = () => {}, signal } = {}) {
    const set = setting();
    if (!set) return { error: TEXT.unreachable };
    const reader = eventReader(onPart);
    if (signal?.aborted) return { stopped: true, parts: "" };
    const payload = JSON.stringify({ model: set.model, stream: true, messages: messages(body) });
    let reply;
    try {
      reply = await request(set.address, "/chat/completions", { body: payload, reader, signal });
    } catch (e) {
      return reader.began ? { cut: TEXT.cut, parts: reader.parts } : { error: e.message };
    }
    if (reply.stopped) return { stopped: true, parts: reader.parts };
    if (reply.broken) return { cut: TEXT.cut, parts: reader.parts };
    // through the host an error's body came as lines too
    if (reply.status < 200 || reply.status > 299) return { error: failure(reply.status, reader.raw + reply.text) };
    if (reply.text) reader.push(reply.text);
    const out = reader.end();
    return out.answer ? { answer: out.answer, reply: {} } : out;
  }

  async function listModels(address) {
    const reply = await request(address, "/models");
    if (reply.status < 200 || reply.status > 299) throw new Error(failure(reply.status, reply.text));
    return modelIds(reply.text);
  }
  // The chat asks for the list before every question: one answer serves a few minutes.
  const LIST_MS = 300000;
  let listed = null;  // { address, at, ids }
  async function knownModels(address) {
    if (listed && listed.address === address && Date.now() - listed.at < LIST_MS) return listed.ids;
    const { ids } = await listModels(address);
    listed = { address, at: Date.now(), ids };
    return ids;
  }

  // The local device store's `models` and `chat` while a model is set, null otherwise. Only a
  // chat question (a text with its turns) goes to the server: a request made of a file's text or
  // an image, which carries no history, stays with the cloud.
  function localApi39(action, data) {
    const set = setting();
    if (!set) return null;
    if (action === "models") return knownModels(set.address).then((ids) => ({ models: ids, model: set.model }));
    if (action !== "chat" || !data || typeof data !== "object" || !Array.isArray(data.history) || data.image !== undefined) return null;
    return localGenerate39(data && typeof data === "object" ? data : {}).then((r) => {
      if (r.answer) return { answer: r.answer };
      throw new Error(r.error || r.cut);
    });
  }

  // ---- the settings section

  const el = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };

  function drawSection(page, section) {
    const s = section(TEXT.title);
    s.classList.add("local39");
    s.append(el("p", "note15", TEXT.note));
    const set = setting();
    const label = el("label", "field39", TEXT.address);
    const input = el("input");
    input.id = "address39";
    input.type = "text";
    input.inputMode = "url";
    input.spellcheck = false;
    input.autocomplete = "off";
    input.placeholder = TEXT.placeholder;
    input.value = set?.address || "";
    label.append(input);
    const check = el("button", "quiet15", TEXT.check);
    check.type = "button";
    check.id = "check39";
    const line = el("div", "line39");
    line.append(label, check);
    const pickLabel = el("label", "field39", TEXT.model);
    const pick = el("select");
    pick.id = "model39";
    pickLabel.append(pick);
    const status = el("p", "status39", set ? TEXT.on(set.model) : TEXT.off);
    status.id = "status39";
    status.setAttribute("role", "status");
    const showModels = (ids, chosen) => {
      pick.replaceChildren(...ids.map((id) => {
        const o = el("option", "", id);
        o.value = id;
        o.selected = id === chosen;
        return o;
      }));
      pickLabel.hidden = !ids.length;
    };
    showModels(set ? [set.model] : [], set?.model);
    const say = (text, bad = false) => {
      status.textContent = text;
      status.classList.toggle("bad39", bad);
    };

    let run = 0;
    check.addEventListener("click", async () => {
      const mine = ++run;
      const a = checkAddress(input.value);
      if (a.error) return say(a.error, true);
      if (a.off) {
        showModels([], "");
        return store(null) ? say(TEXT.turnedOff) : say(TEXT.saveFailed, true);
      }
      input.value = a.base;
      check.disabled = true;
      say(TEXT.checking);
      try {
        const { ids, more } = await listModels(a.base);
        if (mine !== run) return;
        listed = { address: a.base, at: Date.now(), ids };
        if (!ids.length) return say(TEXT.none, true);
        const before = setting();
        const chosen = before && ids.includes(before.model) ? before.model : ids[0];
        showModels(ids, chosen);
        if (!store({ address: a.base, model: chosen })) return say(TEXT.saveFailed, true);
        say(TEXT.found(ids.length, chosen) + (more ? TEXT.more(ids.length) : ""));
      } catch (e) {
        if (mine === run) say(e.message || TEXT.unreachable, true);
      } finally {
        if (mine === run) check.disabled = false;
      }
    });
    input.addEventListener("keydown", (e) => {
      if (e.key === "Enter" && !e.isComposing) { e.preventDefault(); check.click(); }
    });
    pick.addEventListener("change", () => {
      const a = setting()?.address;
      if (!a) return;
      if (store({ address: a, model: pick.value })) say(TEXT.on(pick.value));
      else say(TEXT.saveFailed, true);
    });
    s.append(line, pickLabel, status);
    page.append(s);
  }
  window.addSettingsSection?.(drawSection);

  window.irtaPeek?.({ checkAddress39: checkAddress, eventReader39: eventReader, messages39: messages, modelIds39: modelIds });
  Object.assign(window, { localModel39, localApi39, localGenerate39, irtaLocalStream39 });
})();
