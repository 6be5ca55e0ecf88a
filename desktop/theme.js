// Provides: applyTheme. Uses: glassMac, irtaWindows, keys.
// Interface style shared by every desktop page: root classes from the stored style and the system.
(() => {
  "use strict";

  const root = document.documentElement;
  const modes = ["auto", "color", "mono"];
  const dark = matchMedia("(prefers-color-scheme: dark)");
  const solid = [matchMedia("(prefers-reduced-transparency: reduce)"), matchMedia("(prefers-contrast: more)")];
  const platform = String(navigator.userAgentData?.platform || navigator.platform || "");
  const onMac = /^Mac/i.test(platform);

  const read = (key) => {
    try { return localStorage.getItem(key); } catch { return null; }
  };
  const write = (key, value) => {
    try { localStorage.setItem(key, value); } catch {}
  };

  // Pages with the glass flag follow `macStyle15`, the rest `interface8`.
  const mode = () => {
    const glass = !!window.glassMac;
    const stored = read(glass ? keys.macStyle : keys.interfaceStyle);
    return modes.includes(stored) ? stored : glass ? "mono" : "auto";
  };

  function applyTheme() {
    const m = mode();
    root.classList.toggle("mac", !!window.glassMac);
    root.classList.toggle("mono", m === "mono" || (m === "auto" && (dark.matches || onMac)));
    root.classList.toggle("opaque", solid.some((q) => q.matches) || read(keys.clear) === "off");
    root.classList.toggle("silverPet", read(keys.silverPet) === "on");
    for (const b of document.querySelectorAll("#scheme [data-mode]")) b.setAttribute("aria-pressed", String(b.dataset.mode === m));
    const pet = document.getElementById("silverPet");
    if (pet) pet.setAttribute("aria-checked", String(read(keys.silverPet) === "on"));
    const clear = document.getElementById("clear8");
    if (clear) clear.setAttribute("aria-checked", String(read(keys.clear) !== "off"));
  }

  if (window.irtaWindows || /^Win/i.test(platform)) root.classList.add("windows");
  window.applyTheme = applyTheme;
  applyTheme();

  // The style controls exist only on the studio page; one listener serves any page that has them.
  document.addEventListener("click", (e) => {
    const target = e.target instanceof Element ? e.target : null;
    const choice = target?.closest("#scheme [data-mode]");
    if (choice && modes.includes(choice.dataset.mode)) {
      write(keys.interfaceStyle, choice.dataset.mode);
      if (window.glassMac) write(keys.macStyle, choice.dataset.mode);
    } else if (target?.closest("#silverPet")) {
      write(keys.silverPet, read(keys.silverPet) === "on" ? "off" : "on");
    } else if (target?.closest("#clear8")) {
      write(keys.clear, read(keys.clear) === "off" ? "on" : "off");
    } else {
      return;
    }
    applyTheme();
  });

  for (const q of [dark, ...solid]) q.addEventListener("change", applyTheme);
  // Another page of the origin changed the shared storage: follow it at once.
  addEventListener("storage", applyTheme);
  document.addEventListener("DOMContentLoaded", applyTheme);

  // Focus rings only while the keyboard is in use.
  document.addEventListener("keydown", (e) => {
    if (e.key === "Tab") document.body?.classList.add("keys12");
  }, true);
  document.addEventListener("pointerdown", () => document.body?.classList.remove("keys12"), true);
})();
