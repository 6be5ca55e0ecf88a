// Provides: showLock69, fetch. Uses: cloudBody18, cloudCall18, irtaPlatform, keys.
// The account guard: the tab's pass on every API request, and the lock screen that blocks the
// whole page until a valid authenticator code is entered.
(() => {
  "use strict";

  // Requests to /api/ made with fetch carry the workspace and the tab's pass; a 403 that names
  // the guard locks the page.
  const plain = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const url = new URL(typeof input === "string" ? input : input.url, location.href);
    const api = url.origin === location.origin && url.pathname.startsWith("/api/");
    if (api && init && typeof init.body === "string") {
      try {
        const data = JSON.parse(init.body);
        if (data && typeof data === "object" && !Array.isArray(data) && typeof window.cloudBody18 === "function") {
          init = { ...init, body: JSON.stringify(window.cloudBody18(url.pathname.slice(5), data)) };
        }
      } catch {}
    }
    const res = await plain(input, init);
    if (api && res.status === 403) {
      const reply = await res.clone().json().catch(() => null);
      if (reply && reply.locked69) showLock69();
    }
    return res;
  };

  let lockTimer69 = 0;

  function lockScreen69() {
    const box = document.createElement("div");
    box.id = "lock69";
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-modal", "true");
    box.innerHTML = `<style>
      body.locked69 > :not(#lock69) { display: none !important; }
      #lock69 { position: fixed; inset: 0; z-index: 2147483647; display: grid; place-items: center;
        background: light-dark(#f4f6fb, #12151c); font: 15px/1.4 system-ui, sans-serif; color: light-dark(#1d2433, #e6e9f2); }
      #lock69 form { display: grid; gap: 12px; width: min(320px, 86vw); padding: 28px; border-radius: 18px;
        background: light-dark(#fff, #1c2029); box-shadow: 0 12px 40px rgba(20, 30, 60, .16); text-align: center; }
      #lock69 h2 { margin: 0; font-size: 20px; }
      #lock69 input { font-size: 24px; letter-spacing: .3em; text-align: center; padding: 10px; border-radius: 10px;
        border: 1px solid light-dark(#c9d1e3, #3a4150); background: light-dark(#fff, #12151c); color: inherit; }
      #lock69 button { padding: 11px; border: 0; border-radius: 10px; background: #3b6cf6; color: #fff; font-size: 15px; }
      #lock69 .error69 { min-height: 1.4em; margin: 0; color: #c2334b; }
    </style><form novalidate>
      <h2>Вход в Ирту</h2>
      <p>Введи код из приложения-аутентификатора</p>
      <input name="otp" inputmode="numeric" autocomplete="one-time-code" maxlength="6" pattern="[0-9]{6}" aria-label="Код">
      <button type="submit">Продолжить</button>
      <p class="error69" role="alert"></p>
    </form>`;
    const form = box.querySelector("form");
    const error = box.querySelector(".error69");
    form.addEventListener("submit", async (e) => {
      e.preventDefault();
      const otp = form.otp.value.trim();
      if (!/^[0-9]{6}$/.test(otp)) {
        error.textContent = "Проверь код";
        return;
      }
      error.textContent = "";
      try {
        const reply = await window.cloudCall18("memory", { action: "guardVerify", otp, label: window.irtaPlatform || "web" });
        if (reply && typeof reply.pass === "string" && reply.pass) {
          sessionStorage.setItem(keys.pass, reply.pass);
          location.reload();
          return;
        }
        error.textContent = "Проверь код";
      } catch (err) {
        error.textContent = (err && err.message) || "Проверь код";
      }
    });
    return box;
  }

  // Shows the lock screen; it cannot be dismissed and comes back within 400 ms if removed.
  function showLock69() {
    const place = () => {
      document.body.classList.add("locked69");
      if (document.getElementById("lock69")) return;
      document.body.appendChild(lockScreen69());
      document.querySelector("#lock69 input").focus();
    };
    place();
    if (!lockTimer69) lockTimer69 = setInterval(place, 400);
  }

  Object.assign(window, { showLock69 });
})();
