// Provides: v, items. Uses: applyTheme, contrast, irtaBridge, keys, loadLook, LOOK_DEFAULT, LOOK_RANGES, PALETTE, renderStudio, starPicture, toHex.
// The appearance studio: editing the look and the panels' style. Every change is stored and sent
// to the mascot within one frame; the preview (studio.js) reads `v` and `items`.
(() => {
  "use strict";

  var v = loadLook();   // the look being edited
  var items = [];       // accessory layers (no wardrobe in this version)

  (() => {
    const $ = (id) => document.getElementById(id);
    const hex = $("hex"), picker = $("picker");
    const ranges = [
      { input: $("size"), out: $("scale"), percent: false },
      { input: $("tone"), out: $("opacity"), percent: false },
      { input: $("edge"), out: $("widthOut"), percent: true },
      { input: $("halo"), out: $("lightOut"), percent: true },
    ];
    const choices = [...document.querySelectorAll("#material [data-index], #speed [data-index], #sleep [data-index]")];
    const swatches = [...document.querySelectorAll("#colors [data-swatch]")];
    const tabs = [$("tabLook"), $("tabWear"), $("tabUi")];
    const panes = [$("look"), null, $("ui")];
    const HEX = /^#?([0-9a-f]{6})$/i;

    let frame = 0, stamp = "";

    const read = (key) => {
      try { return localStorage.getItem(key); } catch { return null; }
    };
    const write = (key, value) => {
      try { localStorage.setItem(key, value); } catch {}
    };
    const remove = (key) => {
      try { localStorage.removeItem(key); } catch {}
    };
    const invoke = (name, args) => {
      try {
        return Promise.resolve(window.irtaBridge.invoke(name, args)).catch(() => null);
      } catch {
        return Promise.resolve(null);
      }
    };

    // ---- repainting
    function repaint() {
      window.renderStudio?.();
      const colour = toHex(v[0]);
      if (document.activeElement !== hex) {
        hex.value = colour.toUpperCase();
        hex.removeAttribute("aria-invalid");
      }
      picker.value = colour;
      document.documentElement.style.setProperty("--pick", colour);
      const own = !PALETTE.includes(v[0]);
      $("own").classList.toggle("on", own);
      $("own").style.setProperty("--swatch", own ? colour : "");
      $("own").setAttribute("aria-pressed", String(own));
      const ink = contrast(v[0]);
      for (const b of swatches) {
        const c = PALETTE[Number(b.dataset.swatch)];
        const on = c === v[0];
        b.style.setProperty("--swatch", toHex(c));
        b.style.setProperty("--mark", contrast(c));
        b.setAttribute("aria-pressed", String(on));
        b.textContent = on ? "✓" : "";
      }
      $("own").style.setProperty("--mark", ink);
      for (const b of choices) b.setAttribute("aria-pressed", String(v[Number(b.dataset.index)] === Number(b.dataset.value)));
      for (const r of ranges) {
        const i = Number(r.input.dataset.index), min = Number(r.input.min), max = Number(r.input.max);
        const share = Math.round((v[i] - min) / (max - min) * 100);
        r.input.value = String(v[i]);
        r.input.style.setProperty("--fill", share + "%");
        r.out.textContent = (r.percent ? share : v[i]) + " %";
      }
      const dance = read(keys.dance) === "yes";
      $("dance74").textContent = "Танцевать под музыку · " + (dance ? "Вкл" : "Выкл");
      $("dance74").setAttribute("aria-pressed", String(dance));
      // The small stars change only with the colour, the material and the outline.
      const now = JSON.stringify([v[0], v[5], v[7]]);
      if (now !== stamp) {
        stamp = now;
        for (const b of document.querySelectorAll("#material [data-value]")) {
          const look = v.slice();
          look[5] = Number(b.dataset.value);
          starPicture(b.querySelector("svg"), look, "m" + look[5]);
        }
        starPicture($("badge"), v, "badge");
      }
    }

    // ---- storing and sending
    function flush() {
      cancelAnimationFrame(frame);
      frame = 0;
      repaint();
      write(keys.outfit, JSON.stringify(items));
      write(keys.look, JSON.stringify(v));
      return invoke("panel_action", { action: "apply", values: [...v, ...items.flat()] });
    }

    const pendingFlush = () => frame !== 0;
    function change() {
      if (!frame) frame = requestAnimationFrame(flush);
    }
    function set(index, value) {
      const [min, max] = LOOK_RANGES[index];
      if (!Number.isInteger(value) || value < min || value > max) return;
      v[index] = value;
      change();
    }

    // ---- controls of the look
    for (const b of swatches) b.addEventListener("click", () => set(0, PALETTE[Number(b.dataset.swatch)]));
    for (const b of choices) b.addEventListener("click", () => set(Number(b.dataset.index), Number(b.dataset.value)));
    for (const r of ranges) r.input.addEventListener("input", () => set(Number(r.input.dataset.index), Number(r.input.value)));
    picker.addEventListener("input", () => {
      const m = HEX.exec(picker.value);
      if (m) set(0, parseInt(m[1], 16));
    });
    // The keyboard reaches the system picker through the round button under it.
    $("own").addEventListener("click", () => {
      try { picker.showPicker(); } catch { picker.click(); }
    });

    hex.addEventListener("focus", () => hex.select());
    hex.addEventListener("input", () => {
      const m = HEX.exec(hex.value.trim());
      if (m) {
        hex.removeAttribute("aria-invalid");
        set(0, parseInt(m[1], 16));
      } else {
        hex.setAttribute("aria-invalid", "true");
      }
    });
    hex.addEventListener("keydown", (e) => {
      if (e.key === "Enter") {
        e.preventDefault();
        hex.blur();
      }
    });
    hex.addEventListener("blur", () => {
      hex.value = toHex(v[0]).toUpperCase();
      hex.removeAttribute("aria-invalid");
    });

    $("dance74").addEventListener("click", () => {
      write(keys.dance, read(keys.dance) === "yes" ? "no" : "yes");
      repaint();
    });

    // ---- tabs: the hidden middle one opens nothing, its place shows the first
    function showTab(i) {
      const at = panes[i] ? i : 0;
      tabs.forEach((t, k) => {
        t.setAttribute("aria-selected", String(k === at));
        t.tabIndex = k === at ? 0 : -1;
        if (panes[k]) panes[k].hidden = k !== at;
      });
      return tabs[at];
    }
    tabs.forEach((t, i) => t.addEventListener("click", () => showTab(i)));
    $("nav").addEventListener("keydown", (e) => {
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      e.preventDefault();
      const at = tabs.findIndex((t) => t.getAttribute("aria-selected") === "true");
      showTab(at === 0 ? 2 : 0).focus();
    });

    // ---- reset, done, close, drag
    const confirmBox = $("confirm");
    $("reset").addEventListener("click", () => confirmBox.showModal());
    $("confirmNo").addEventListener("click", () => confirmBox.close());
    $("confirmYes").addEventListener("click", () => {
      confirmBox.close();
      v = LOOK_DEFAULT.slice();
      items = [];
      for (const key of [keys.silverPet, keys.interfaceStyle, keys.macStyle, keys.clear]) remove(key);
      window.applyTheme?.();
      change();
    });

    function close() {
      if (pendingFlush()) flush();
      invoke("panel_action", { action: "close" });
    }
    $("done").addEventListener("click", close);
    $("close").addEventListener("click", close);
    document.addEventListener("keydown", (e) => {
      if (e.key === "Escape" && !confirmBox.open && !e.defaultPrevented) {
        e.preventDefault();
        close();
      }
    });
    $("header").addEventListener("pointerdown", (e) => {
      if (e.button !== 0 || (e.target instanceof Element && e.target.closest("button"))) return;
      invoke("panel_action", { action: "drag" });
    });

    // ---- the page follows other pages and the system
    addEventListener("storage", (e) => {
      if (e.key === keys.look || e.key === null) {
        const stored = loadLook();
        if (JSON.stringify(stored) !== JSON.stringify(v) && !pendingFlush()) {
          v = stored;
          repaint();
        }
      }
      if (e.key === keys.dance || e.key === null) repaint();
    });

    showTab(0);
    repaint();
    // Transitions only once the first picture is up: the stored look should not fade in.
    requestAnimationFrame(() => document.body.classList.add("shown"));
  })();

  Object.defineProperty(window, "v", { get: () => v, configurable: true });
  Object.defineProperty(window, "items", { get: () => items, configurable: true });
})();
