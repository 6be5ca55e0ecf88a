// The chat window's side of `relay`: one function, called with the service origin and the quick
// panel's request, that answers as "irta-reply" to the quick panel. Hooks are looked up by name in
// the page's global scope, so both `function` and `let` globals of the page count.
(async (origin, q) => {
  // The page may have left between the host's check and this run.
  const u = location;
  const local = u.protocol + "//" + u.host === "irta://localhost" || u.protocol + "//" + u.host === "http://irta.localhost";
  if (!((u.origin === origin && u.pathname === "/app.html") || (local && u.pathname === "/client/app.html"))) return;
  const id = q.id, action = q.action, data = q.data == null ? {} : q.data, reply = { id };
  try {
    if (action === "connect72") {
      if (typeof connect18 !== "function") throw new Error("Открой облачный чат в приложении");
      reply.value = { ok: true };
      setTimeout(() => connect18(), 400);
    } else if (action === "expand" || action === "skill" || action === "personal") {
      const code = data.code, mine = typeof account === "object" && account ? account.code : undefined;
      if (!code || (mine && mine !== code)) throw new Error("Проверь аккаунт");
      if (action === "personal") {
        const r = JSON.parse(localStorage.getItem("irta1:" + code) ?? "{}") ?? {};
        reply.value = { created: r.created, chats: Array.isArray(r.chats) ? r.chats.slice(0, 8) : r.chats, syncOn: r.syncOn };
      } else if (action === "skill") {
        localStorage.setItem("quickSkill:" + code, JSON.stringify(data.skill));
        if (typeof takeSkills === "function") takeSkills();
      } else {
        if (typeof openMiniThread !== "function") throw new Error("Открой основной чат через меню Ирты и проверь вход");
        if (Array.isArray(data.rows) && data.rows.length) localStorage.setItem("irta:handoff:" + code + ":" + data.id, JSON.stringify(data.rows));
        localStorage.setItem("irta:expand:" + code, JSON.stringify({ id: data.id, draft: data.draft, time: Date.now() }));
        openMiniThread();
      }
    } else {
      let body;
      if (typeof route18 === "function") {
        // The local client answers in the page: its object travels as JSON, like the service's.
        body = JSON.parse(JSON.stringify(await route18(action, data)));
      } else {
        const res = await fetch("/api/" + action, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(data) });
        if (!(res.headers.get("Content-Type") || "").includes("json")) throw new Error("Открой основной чат через меню Ирты и войди в аккаунт");
        body = await res.json();
        if (!res.ok) throw new Error((body && body.error) || "Ошибка сервера");
      }
      reply.value = action === "state"
        ? { visionReady: body.visionReady, code: body.code, profile: { enabled: body.profile?.enabled }, identity: { nickname: body.identity?.nickname } }
        : body;
    }
  } catch (e) {
    reply.error = e instanceof Error ? e.message : String(e);
  }
  window.irtaBridge && irtaBridge.emit("quick", "irta-reply", reply);
})
