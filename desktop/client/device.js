// Provides: device18, signed18, callApi, route18, cloudBody18, cloudCall18, hostBridge18, attachments18. Uses: keys, account, showLock69, irtaBridge, irtaPlatform, IrtaApi, localApi39.
// Every data call of the chat client: the local device store when not signed in, the cloud
// account through the host (or the page's own origin) when signed in.
(() => {
  "use strict";

  // Without an account the client is this device's own account.
  const device18 = "device18";
  const memoryLimit18 = 150;
  let signed18 = false;
  let cloudCheck18 = null;  // the first `state` through the cloud, awaited by every later call

  const readJson = (key, fallback) => {
    try {
      const v = JSON.parse(localStorage.getItem(key));
      return v && typeof v === "object" ? v : fallback;
    } catch {
      return fallback;
    }
  };

  // The host's invoke bridge, only inside the desktop host.
  function hostBridge18() {
    return window.irtaBridge && ["mac", "win", "linux"].includes(window.irtaPlatform) ? window.irtaBridge : null;
  }

  // The body the service gets: the request data, the device account's workspace, the tab's pass.
  function cloudBody18(action, data) {
    const body = { ...(data && typeof data === "object" ? data : {}) };
    const a = window.account && typeof window.account === "object" ? window.account : null;
    if (a && a.device && action !== "state") body.workspace = a.code;
    const pass = sessionStorage.getItem(keys.pass);
    if (pass) body.pass68 = pass;
    return body;
  }

  const phoneWaits18 = new Map();
  window.addEventListener("message", (e) => {
    const m = e.data;
    const wait = m && typeof m === "object" ? phoneWaits18.get(m.id) : null;
    if (wait) wait(m);
  });

  // The phone host's bridge: {action, body, id} out, a message with the same id back.
  function phoneCall18(action, body) {
    const id = crypto.randomUUID();
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        phoneWaits18.delete(id);
        reject(new Error("Нет связи"));
      }, 135000);
      phoneWaits18.set(id, (m) => {
        clearTimeout(timer);
        phoneWaits18.delete(id);
        if (m.error) reject(new Error(String(m.error)));
        else resolve(typeof m.body === "string" ? m.body : JSON.stringify(m.body));
      });
      window.IrtaApi.postMessage(JSON.stringify({ action, body, id }));
    });
  }

  async function cloudCall18(action, data) {
    const body = JSON.stringify(cloudBody18(action, data));
    const host = hostBridge18();
    let text;
    if (host) {
      text = await host.invoke("cloud_api", { action, body }).catch((e) => { throw new Error(String(e)); });
    } else if (window.IrtaApi && typeof window.IrtaApi.postMessage === "function") {
      text = await phoneCall18(action, body);
    } else {
      const res = await fetch("/api/" + action, { method: "POST", headers: { "Content-Type": "application/json" }, body });
      text = await res.text();
    }
    let reply;
    try {
      reply = JSON.parse(text);
    } catch {
      throw new Error("Проверь подключение и вход в аккаунт");
    }
    if (reply && typeof reply === "object") {
      if (reply.locked69) {
        window.showLock69?.();
        throw new Error(String(reply.error || "Вход в Ирту"));
      }
      if (reply.error) throw new Error(String(reply.error));
    }
    return reply;
  }

  function deviceState18() {
    return { code: device18, identity: { name: "На устройстве" }, profile: readJson(keys.profile, {}) };
  }

  // The local store: profile and memory only; the rest needs the cloud account.
  function deviceApi(action, data = {}) {
    data = data && typeof data === "object" ? data : {};
    if (action === "chat" || action === "models") { const local = window.localApi39?.(action, data); if (local) return local; }
    if (action === "state" || action === "skill") return deviceState18();
    if (action === "profile") {
      if (data.profile && typeof data.profile === "object") localStorage.setItem(keys.profile, JSON.stringify(data.profile));
      return deviceState18();
    }
    // Work items need the cloud: the list is empty, and nothing "starts" that would never run.
    if (action === "activity") {
      if (data.action === "list") return { jobs: [], items: [] };
      throw new Error("Для этой функции открой облачный чат");
    }
    if (action === "memory") {
      let items = readJson(keys.memory, []);
      if (!Array.isArray(items)) items = [];
      const text = typeof data.text === "string" ? data.text : "";
      switch (data.action) {
        case "list":
          break;
        case "add":
          if (text.trim()) items.unshift({ id: crypto.randomUUID(), created: Date.now(), text });
          break;
        case "clear": {
          items = [];
          const profile = readJson(keys.profile, {});
          localStorage.setItem(keys.profile, JSON.stringify({ ...profile, memory: "", enabled: false }));
          break;
        }
        case "remove":
          items = items.filter((m) => m.id !== data.id);
          break;
        case "edit":
        case "update":
          items = items.map((m) => (m.id === data.id ? { ...m, text } : m));
          break;
        default:
          throw new Error("Для этой функции открой облачный чат");
      }
      items = items.slice(0, memoryLimit18);
      localStorage.setItem(keys.memory, JSON.stringify(items));
      return { items };
    }
    throw new Error("Для этой функции открой облачный чат");
  }

  // The data reply of an action: the cloud once a first `state` there named an account,
  // otherwise this device. A failed first try keeps the page local for its whole life.
  async function route18(action, data = {}) {
    if (action === "state" && !cloudCheck18) {
      cloudCheck18 = localStorage.getItem(keys.cloud) === "on"
        ? cloudCall18("state", data).then((s) => (s && typeof s === "object" && s.code ? s : null), () => null)
        : Promise.resolve(null);
      const first = await cloudCheck18;
      if (first) {
        signed18 = true;
        return first;
      }
    } else if (cloudCheck18) {
      await cloudCheck18.then((s) => { if (s) signed18 = true; });
    }
    return signed18 ? cloudCall18(action, data) : deviceApi(action, data);
  }

  const callApi = (action, data) => route18(action, data);

  // ---- attachments: the browser database `irta-files` v1, store `attachments` by id ----
  // A row keeps only { id, name, size, image }; the bytes stay in this browser.

  const IMAGE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp", "image/avif", "image/bmp"];
  const ATTACH_FAILED = "Не удалось сохранить вложение. Проверь место в браузере.";
  let files18 = null;

  function filesDb() {
    files18 ??= new Promise((resolve, reject) => {
      const open = window.indexedDB.open("irta-files", 1);
      open.onupgradeneeded = () => open.result.createObjectStore("attachments", { keyPath: "id" });
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    }).catch((e) => {
      files18 = null;
      throw e;
    });
    return files18;
  }

  async function filesTx(mode, work) {
    const db = await filesDb();
    return new Promise((resolve, reject) => {
      const tx = db.transaction("attachments", mode);
      const request = work(tx.objectStore("attachments"));
      tx.oncomplete = () => resolve(request.result);
      tx.onerror = tx.onabort = () => reject(tx.error || new Error(ATTACH_FAILED));
    });
  }

  const attachments18 = Object.freeze({
    // Stores a file (a File or a Blob with a name) under a new id; answers the row's metadata.
    async put(file, name = file && file.name) {
      if (!(file instanceof Blob)) throw new Error(ATTACH_FAILED);
      const meta = { id: crypto.randomUUID(), name: String(name || "файл"), size: file.size, image: IMAGE_TYPES.includes(file.type) };
      try {
        await filesTx("readwrite", (store) => store.put({ ...meta, type: file.type, data: file }));
      } catch {
        throw new Error(ATTACH_FAILED);
      }
      return meta;
    },
    // The stored file as a Blob of its type, or null when there is none.
    async get(id) {
      const entry = await filesTx("readonly", (store) => store.get(String(id)));
      return entry && entry.data instanceof Blob ? entry.data : null;
    },
    delete: (id) => filesTx("readwrite", (store) => store.delete(String(id))).then(() => undefined),
  });

  Object.defineProperty(window, "signed18", { get: () => signed18, enumerable: true });
  Object.assign(window, { device18, callApi, route18, cloudBody18, cloudCall18, hostBridge18, attachments18 });
})();
