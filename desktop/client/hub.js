// The account the page works for, its boot, and the move from the device to the cloud account.

// The account state from `state` (the service marks device accounts with `device`).
var account = null;

const profileDefaults18 = { enabled: false, memory: "", tasks: [], time: "09:00", daily: false };

async function bootAccount() {
  const state = await callApi("state");
  account = { ...state, profile: { ...profileDefaults18, ...(state && state.profile) } };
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
  bootAccount().catch(() => {
    const boot = document.getElementById("boot15");
    if (boot) boot.textContent = "Не удалось загрузить аккаунт. Обнови страницу.";
  });
})();
