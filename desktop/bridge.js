// Provides: irtaNative, api. Uses: irtaBridge, requestDesktop16.
// The quick panel's road to the cloud: `api` sends a request through the host to the chat
// window and waits for the "irta-reply" that carries the same id.
(() => {
  "use strict";

  window.irtaNative = true;
  const lost = "Открой основной чат через меню Ирты и проверь вход. Вопрос сохранён в поле.";
  const waiting = new Map();  // id → ending function of a request

  const onReply = (payload) => {
    if (!payload || typeof payload !== "object") return;
    if (payload.desktop16 === true) {
      if (typeof window.requestDesktop16 === "function") window.requestDesktop16(payload);
      return;
    }
    const end = waiting.get(payload.id);
    if (end) end(payload);  // a reply after its time-out finds no waiter and is dropped
  };

  const bridge = window.irtaBridge;
  const subscribed = bridge ? bridge.listen("irta-reply", onReply) : Promise.resolve();
  subscribed.catch(() => {});

  const limit = (action, data) => (action === "chat" ? 100000 : data && data.owner59 ? 30000 : 6500);

  window.api = async (action, data = {}) => {
    await subscribed;
    const id = crypto.randomUUID();
    return new Promise((resolve, reject) => {
      const end = (reply) => {
        if (!waiting.has(id)) return;
        clearTimeout(timer);
        waiting.delete(id);
        const error = reply && reply.error;
        if (error) reject(new Error(String(error)));
        else resolve(reply ? reply.value : undefined);
      };
      const timer = setTimeout(() => end({ error: lost }), limit(action, data));
      waiting.set(id, end);
      Promise.resolve()
        .then(() => window.irtaBridge.invoke("relay", { request: { action, data, id } }))
        .catch((e) => end({ error: e instanceof Error ? e.message : String(e) }));
    });
  };
})();
