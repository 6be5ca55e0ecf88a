// Provides: openStudio, nativePlatform. Uses: keys, setPref, addSettingsSection, modal, navigate, irtaPlatform, irtaAppearance15.
// Host integration: the platform classes and style sheet, the application style on a Mac, and the
// studio embedded in a modal frame.
(() => {
  "use strict";
  const root = document.documentElement;
  const known = ["mac", "win", "linux", "android", "ios"];
  const asked = (() => {
    try { return new URLSearchParams(location.search).get("native"); } catch { return null; }
  })();
  const platform = known.includes(window.irtaPlatform) ? window.irtaPlatform : known.includes(asked) ? asked : "";
  const phone = platform === "android" || platform === "ios";
  const read = (key) => { try { return localStorage.getItem(key); } catch { return null; } };
  const write = (key, value) => { try { localStorage.setItem(key, value); return true; } catch { return false; } };

  // The application style exists only on a Mac; elsewhere the host keeps the studio's own style,
  // so nothing is sent (a `standard` there would rewrite that style at every start).
  function applyStyle() {
    if (platform !== "mac") {
      if (platform === "win") window.irtaAppearance15?.("standard");
      return;
    }
    const glass = read(keys.macGlass) !== "no";
    root.classList.toggle("glassApp", glass);
    window.irtaAppearance15?.(glass ? "glass" : "standard");
  }

  if (platform) {
    root.classList.add(platform, "client");
    if (phone) root.classList.add("phone");
    const link = document.createElement("link");
    link.rel = "stylesheet";
    link.href = "native.css";
    document.head.append(link);
    if (platform === "mac" && read(keys.macGlass) === null && write(keys.macGlass, "yes")) setPref("theme", "system");
    applyStyle();
    if (platform === "mac") {
      addSettingsSection((page, section) => {
        const s = section("Стиль приложения");
        const group = document.createElement("div");
        group.className = "segmented15";
        const now = read(keys.macGlass) !== "no";
        for (const [value, label] of [["no", "Стандартный"], ["yes", "macOS"]]) {
          const b = document.createElement("button");
          b.type = "button";
          b.textContent = label;
          b.setAttribute("aria-checked", String((value === "yes") === now));
          b.addEventListener("click", () => {
            if (!write(keys.macGlass, value)) return;
            for (const o of group.children) o.setAttribute("aria-checked", String(o === b));
            applyStyle();
          });
          group.append(b);
        }
        s.append(group);
        page.append(s);
      });
    }
  }

  // Phones: the four places at the bottom instead of the sidebar.
  if (phone) {
    document.addEventListener("DOMContentLoaded", () => {
      const bar = document.createElement("nav");
      bar.className = "phoneBar15";
      bar.setAttribute("aria-label", "Разделы");
      for (const [label, run] of [["Чат", () => navigate("chat")], ["Навыки", () => navigate("store")],
        ["Студия", () => openStudio()], ["Настройки", () => navigate("settings")]]) {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = label;
        b.addEventListener("click", run);
        bar.append(b);
      }
      document.body.append(bar);
    }, { once: true });
  }

  // "Студия Ирты" in a modal frame; only the frame's own page of this origin may close it.
  function openStudio() {
    const m = modal({ title: "", dismiss: true, className: "studio15", content: (body) => {
      const frame = document.createElement("iframe");
      frame.src = "companion/appearance.html";
      frame.title = "Студия Ирты";
      body.append(frame);
    } });
    const frame = m.body.querySelector("iframe");
    const onMessage = (e) => {
      if (e.origin === location.origin && e.source === frame.contentWindow && e.data === "closeStudio") m.close(null);
    };
    addEventListener("message", onMessage);
    m.result.then(() => removeEventListener("message", onMessage));
    return m;
  }

  Object.assign(window, { openStudio, nativePlatform: platform });
})();
