// The account the page works for, its boot, and the move from the device to the cloud account.

// The account state from `state` (the service marks device accounts with `device`).
var account = null;

const profileDefaults18 = { enabled: false, memory: "", tasks: [], time: "09:00", daily: false };

async function bootAccount() {
  const state = await callApi("state");
  account = { ...state, profile: { ...profileDefaults18, ...(state && state.profile) } };
  if (typeof importQuick === "function") {
    importQuick();
    openMiniThread();
  }
  return account;
}

// Opens the service's chat page, where the user signs in; its "В приложение" comes back with ?login.
function connect18() {
  localStorage.setItem("cloud18", "on");
  location.assign(window.irtaOrigin + "/app.html");
}

(() => {
  const url = new URL(location.href);
  if (url.searchParams.has("login")) {
    localStorage.setItem("cloud18", "on");
    history.replaceState(null, "", url.pathname + "#chat");
  }
  if (!url.pathname.endsWith("/app.html")) return;
  // After every module has loaded: the boot uses the handoff hooks of later files.
  const boot = () => bootAccount().catch(() => {
    const screen = document.getElementById("boot15");
    if (screen) screen.textContent = "Не удалось загрузить аккаунт. Обнови страницу.";
  });
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", boot, { once: true });
  else boot();
})();
