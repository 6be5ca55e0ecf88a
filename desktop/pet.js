// Provides: quietChange, mood, pausePet, resetMotion, petMoved, applyLook, applyOutfit, paused, last, armed, lookData, shadows, dragged. Uses: contrast, dressStar, irtaBridge, irtaMotion, irtaPeek, irtaQuiet, irtaShortcuts, keys, loadLayers, loadLook, MATERIALS, mesh61, splitOutfit, stops, toHex, validLook, wornLayers.
// The mascot page: pointer and drag handling, moods and their timers, bubble, sparkles, sounds,
// pausing, file drops, dancing to music and applying the look.
(() => {
  "use strict";

  // Page state other scripts read (the motion engine: paused, lookData, last, armed, shadows), only
  // through the read-only properties at the end.
  let paused = false;
  let bored57 = 0;          // boredom timer
  let dragged = false;      // the current press turned into a window drag
  let last = null;          // previous window-move sample { x, y, t, dx, dy }
  let turns = [];           // recent shake directions { a, b, t }
  let cool = 0;             // no gesture is detected before this time (ms, host clock)
  let armed = false;        // gestures count only after a press on the button
  let lookData = null;      // the applied look vector
  let layers = [];          // accessory layers worn
  let shadows = [];         // the drawing's drop shadows [x, y, blur, colour] (px), as its filter lists them

  (() => {
    const body = document.body;
    const pet = document.getElementById("pet");
    const svg = pet.querySelector("svg");
    const sky = document.getElementById("sky");
    const outline = document.getElementById("outline");
    const coat = document.getElementById("coat");
    const ring = document.getElementById("ring");
    const notice = document.getElementById("notice");
    const face = {
      fill: [document.getElementById("eyes")],
      stroke: ["smile", "love", "surprise", "spiral"].map((id) => document.getElementById(id)),
    };
    const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)");
    const onMac = /^Mac/i.test(String(navigator.userAgentData?.platform || navigator.platform || ""));
    // The host names the panel's shortcut it could register; when the desktop keeps Alt+Space,
    // the first hint says which one works instead.
    const panelKey = typeof window.irtaShortcuts?.panel === "string" ? window.irtaShortcuts.panel : "";
    const studio = onMac ? "Студия · клик двумя пальцами" : "Студия · правая кнопка мыши";
    const hint = studio + (panelKey && panelKey !== "Alt + Space" ? ` · вопрос: ${panelKey}` : "");
    let title = "";  // the button's tooltip, taken away while the hint beside the star shows
    const hideNote = panelKey ? `Прячусь. Вернуть: ${panelKey} и ★ в строке вопроса`
      : "Прячусь. Вернуть: меню Ирты в трее или новый запуск Ирты";

    // How long a mood lasts before the page returns to idle (ms); unlisted moods last 2400.
    const DURATION = {
      happy: 2100, thinking: 75000, listen: 30000, talk: 25000, done: 2400, dizzy: 2450, bonk: 1800,
      curious: 1600, proud: 1200, wake: 1450, love: 1800, excited: 2400, bored: 3200,
    };
    const BUBBLE = { done: "Готово!", listen: "Слушаю…" };
    const MELODY = { happy: [610, 810], wake: [290, 440], proud: [520, 650, 780], done: [720, 960], bonk: [520, 350], love: [74, 78, 73, 81, 75] };
    // Per sleep setting (look index 6): boredom after, sleep after (ms); "never" has neither.
    const BORED_AFTER = [86000, 26000, 296000];
    const SLEEP_AFTER = [90000, 30000, 300000];
    const STROKE_MOODS = new Set(["idle", "sleep", "happy", "curious", "wake"]);
    const TEXT_NAME = /\.(txt|md|csv|json)$/i;
    const TEXT_BYTES = 40000, TEXT_CHARS = 11000;
    const IMAGE_TYPES = new Set(["image/png", "image/jpeg", "image/webp"]);
    const IMAGE_BYTES = 1000000;

    let moodTimer = 0, bubbleTimer = 0, pollTimer = 0, suspendTimer = 0;
    let moodSet = false, sleepSetting = null, appliedLook = "", renderedOutfit = "";
    let stroke = 0, strokeAt = 0;
    let press = null;
    // Where the pointer was last seen in the page, and where it entered the button while the
    // entry itself said nothing of its movement (WebKit's entry events carry none).
    let seen = null, entered = null;
    let lastSound = -Infinity, audio = null;
    let polling = false, dancing = false;

    const invoke = (name, args) => {
      try {
        return Promise.resolve(window.irtaBridge.invoke(name, args));
      } catch (e) {
        return Promise.reject(e);
      }
    };
    const quietly = (name, args) => invoke(name, args).catch(() => null);
    const read = (key) => {
      try { return localStorage.getItem(key); } catch { return null; }
    };
    // Moods, pauses and drags go through window's properties so the motion engine's wrappers see them.
    const enter = (name) => window.mood(name);
    const own = (table, key) => (Object.hasOwn(table, key) ? table[key] : undefined);
    const state = () => body.dataset.state;

    // ---- speech bubble
    function say(text) {
      if (window.irtaQuiet || paused) return;
      unhint();
      notice.textContent = text;
      notice.hidden = false;
      clearTimeout(bubbleTimer);
      bubbleTimer = setTimeout(() => { notice.hidden = true; }, 1700);
    }
    function hush() {
      clearTimeout(bubbleTimer);
      notice.hidden = true;
      unhint();
    }
    // The studio hint is wider than this window: the host shows it on one line beside the star
    // and answers true, and the page's own bubble shows it only when the host cannot.
    let beside = false, besideTimer = 0;
    function hintBeside(text = hint, ms = 1700) {
      if (window.irtaQuiet || paused) return;
      // one tooltip at a time: the toolkit's own one of the title waits until this one is gone
      pet.removeAttribute("title");
      invoke("pet_action", { action: "tip", text }).then((shown) => {
        if (shown !== true) return say(text);
        beside = true;
        clearTimeout(besideTimer);
        besideTimer = setTimeout(unhint, ms);
      }, () => say(text));
    }
    function unhint() {
      clearTimeout(besideTimer);
      if (beside) quietly("pet_action", { action: "tip", text: "" });
      beside = false;
      if (title) pet.title = title;
    }

    // ---- sounds
    function sound(name) {
      const notes = own(MELODY, name);
      if (!notes || read(keys.sounds) === "no" || window.irtaQuiet || paused) return;
      const now = Date.now();
      if (now - lastSound < 800) return;
      lastSound = now;
      try {
        if (!audio) audio = new (window.AudioContext || window.webkitAudioContext)();
        if (audio.state === "suspended") audio.resume().catch(() => {});
        const purr = name === "love";
        const start = audio.currentTime;
        notes.forEach((f, i) => {
          const at = start + i * (purr ? 0.19 : 0.075);
          const osc = audio.createOscillator();
          const gain = audio.createGain();
          osc.type = purr ? "triangle" : "sine";
          osc.frequency.setValueAtTime(0.89 * f, at);
          osc.frequency.exponentialRampToValueAtTime(f, at + 0.055);
          gain.gain.setValueAtTime(0.0001, at);
          gain.gain.exponentialRampToValueAtTime(purr ? 0.075 : 0.033, at + 0.035);
          if (purr) for (let s = 1; s <= 8; s++) gain.gain.linearRampToValueAtTime(s % 2 ? 0.02 : 0.065, at + 0.035 + s * 0.018);
          gain.gain.exponentialRampToValueAtTime(0.0001, at + (purr ? 0.29 : 0.21));
          osc.connect(gain);
          gain.connect(audio.destination);
          osc.onended = () => {
            try { osc.disconnect(); gain.disconnect(); } catch {}
          };
          osc.start(at);
          osc.stop(at + 0.31);
        });
        clearTimeout(suspendTimer);
        suspendTimer = setTimeout(() => {
          try { audio.suspend().catch(() => {}); } catch {}
        }, 1500);
      } catch {}
    }

    // ---- sparkle burst around the head
    function burst() {
      if (body.classList.contains("quiet") || reducedMotion.matches) return;
      ring.replaceChildren();
      for (let n = 0; n < 9; n++) {
        const star = document.createElement("span");
        star.className = "spark";
        star.textContent = n % 2 ? "✦" : "★";
        star.style.fontSize = 9 + 3 * (n % 3) + "px";
        star.style.color = ["#ffe08b", "#fff", "#ffb957"][n % 3];
        const frames = [];
        for (let i = 0; i <= 38; i++) {
          const t = i / 38;
          const a = 6.283 * (n / 9 + 1.35 * t);
          const z = Math.sin(a);
          frames.push({
            transform: `translate(${31 * Math.cos(a)}px, ${9 * z - 6 * t}px) rotate(${260 * t}deg) scale(${1 + 0.23 * z})`,
            opacity: Math.min(9 * t, 1, 5 * (1 - t)),
          });
        }
        ring.appendChild(star);
        const run = star.animate(frames, { duration: 1630, delay: 15 * n, fill: "both" });
        run.onfinish = () => star.remove();
      }
    }

    // ---- moods
    function mood(name) {
      if (paused) return;
      name = String(name);
      clearTimeout(moodTimer);
      clearTimeout(bored57);
      moodSet = true;
      const sleepIn = sleepSetting ?? 0;
      if (name === "idle" && sleepIn !== 3) {
        bored57 = setTimeout(() => {
          if (paused || state() !== "idle") return;
          enter("bored");
          clearTimeout(moodTimer);
          moodTimer = setTimeout(() => enter("sleep"), 3200);
        }, BORED_AFTER[sleepIn]);
      }
      sound(name);
      if (name === "bonk" || name === "excited") burst();
      body.dataset.state = name;
      if (own(BUBBLE, name)) say(own(BUBBLE, name));
      if (name === "idle") {
        if (sleepIn !== 3) moodTimer = setTimeout(() => enter("sleep"), SLEEP_AFTER[sleepIn]);
      } else if (name !== "sleep") {
        moodTimer = setTimeout(() => enter("idle"), own(DURATION, name) ?? 2400);
      }
      // A dancing mascot does not get bored or fall asleep.
      if (dancing) {
        clearTimeout(bored57);
        if (name === "idle") clearTimeout(moodTimer);
      }
    }

    function pausePet(flag) {
      paused = !!flag || document.hidden;
      body.classList.toggle("paused", paused);
      clearTimeout(moodTimer);
      clearTimeout(bubbleTimer);
      hush();
      if (!paused) enter("idle");
    }

    function resetMotion() {
      last = null;
      turns = [];
      cool = 0;
      armed = false;
    }

    // ---- window drags reported by the host: bumps against the screen edge and shakes
    function petMoved(x, y, t, scale, dx, dy) {
      if (paused || !armed) return;
      const prev = last;
      last = { x, y, t, dx, dy };
      if (!prev || t - prev.t > 200 || t <= prev.t) {
        turns = [];
        return;
      }
      const s = scale > 0 ? scale : 1;
      const a = (x - prev.x) / s, b = (y - prev.y) / s;
      const speed = Math.hypot(a, b) / (t - prev.t);
      if (speed < 0.48 || t < cool) return;
      if (speed > 1.05 && dx < 22 && dy < 22 && (dx < prev.dx || dy < prev.dy)) {
        enter("bonk");
        cool = t + 1800;
        turns = [];
        return;
      }
      turns = turns.filter((d) => t - d.t <= 1100);
      const end = turns[turns.length - 1];
      if (!end || a * end.a + b * end.b < -0.35 * Math.hypot(a, b) * Math.hypot(end.a, end.b)) turns.push({ a, b, t });
      if (turns.length >= 4) {
        enter("dizzy");
        cool = t + 2500;
        turns = [];
      }
    }

    // ---- look and accessories
    function renderOutfit() {
      const key = JSON.stringify([layers, lookData ? lookData[5] : -1]);
      if (key === renderedOutfit) return;
      renderedOutfit = key;
      const group = document.getElementById("accessory");
      if (typeof dressStar === "function") dressStar(group, layers);
      else group.replaceChildren();
    }

    function setRates() {
      const rate = lookData && lookData[3] === 1 ? 0.5 : 1;
      for (const a of document.getAnimations()) {
        if (a.animationName === "blink" || a.animationName === "float") a.playbackRate = rate;
      }
    }

    function applyLook(v) {
      if (!validLook(v) || JSON.stringify(v) === appliedLook) return;
      appliedLook = JSON.stringify(v);
      lookData = v.slice();
      const [color, size, opacity, movement, , material, sleep, width, glow] = lookData;
      sky.replaceChildren(...stops(color, material).map(([offset, c]) => {
        const stop = document.createElementNS("http://www.w3.org/2000/svg", "stop");
        stop.setAttribute("offset", String(offset));
        stop.setAttribute("stop-color", c);
        return stop;
      }));
      sky.setAttribute("x2", material === 4 ? ".9" : ".3");
      outline.setAttribute("stroke-width", String(width));
      body.dataset.skin = MATERIALS[material];
      if (material === 1 || material === 2) coat.setAttribute("href", material === 1 ? "glass.png" : "plush.png");
      else coat.removeAttribute("href");
      shadows = [[0, 3, 4, "#071a432e"]];
      if (glow) shadows.push([0, 0, +(0.23 * glow).toFixed(2), `${toHex(color)}bb`]);
      svg.style.filter = shadows.map(([x, y, blur, c]) => `drop-shadow(${x} ${y}px ${blur}px ${c})`).join(" ");
      const ink = contrast(color);
      for (const el of face.fill) el.style.fill = ink;
      for (const el of face.stroke) el.style.stroke = ink;
      pet.style.scale = String(size / 100);
      pet.style.opacity = String(opacity / 100);
      body.classList.toggle("quiet", movement === 2);
      renderOutfit();
      const sleepChanged = sleep !== sleepSetting;
      sleepSetting = sleep;
      if (!paused && (!moodSet || sleepChanged)) enter("idle");
      setRates();
    }

    function applyOutfit(list) {
      const parts = splitOutfit(list);
      if (!parts) return;
      layers = wornLayers(parts.layers);
      applyLook(parts.look);
      renderOutfit();
    }

    // ---- dancing to music
    const danceAllowed = () => !paused && !document.hidden && !reducedMotion.matches && read(keys.dance) === "yes";

    function setDancing(on) {
      if (on === dancing) return;
      dancing = on;
      body.classList.toggle("dance74", on);
      if (["sleep", "bored", "idle"].includes(state())) enter("idle");
    }

    async function poll() {
      clearTimeout(pollTimer);
      if (!danceAllowed()) {
        setDancing(false);
        return;
      }
      if (polling) return;
      polling = true;
      let playing = false;
      try {
        playing = !!(await invoke("music74"));
      } catch {}
      polling = false;
      setDancing(playing && danceAllowed());
      clearTimeout(pollTimer);
      if (danceAllowed()) pollTimer = setTimeout(poll, 4000);
    }

    // ---- file drops: a short text or a photo goes to the quick panel
    const readAs = (file, how) => new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error);
      reader[how](file);
    });

    async function dropped(file) {
      let data;
      try {
        if (TEXT_NAME.test(file.name) && file.size <= TEXT_BYTES) {
          data = await readAs(file, "readAsText");
          if ([...data].length > TEXT_CHARS) throw new Error("long");
        } else if (IMAGE_TYPES.has(file.type) && file.size <= IMAGE_BYTES) {
          data = await readAs(file, "readAsDataURL");
        } else {
          say("Текст или фото до 1 МБ");
          return;
        }
        await invoke("drop_preview", { data });
        enter("proud");
      } catch {
        say("Проверь файл и вход");
      }
    }

    const carriesFiles = (e) => !!e.dataTransfer && [...e.dataTransfer.types].includes("Files");
    for (const type of ["dragenter", "dragover"]) {
      document.addEventListener(type, (e) => {
        if (!carriesFiles(e)) return;
        e.preventDefault();
        body.classList.add("over");
      });
    }
    document.addEventListener("dragleave", (e) => {
      if (!e.relatedTarget || !document.documentElement.contains(e.relatedTarget)) body.classList.remove("over");
    });
    document.addEventListener("drop", (e) => {
      e.preventDefault();
      body.classList.remove("over");
      const file = e.dataTransfer && e.dataTransfer.files[0];
      if (pet.contains(e.target)) enter("surprised");
      if (file) dropped(file);
    });

    // ---- pointer on the button
    pet.addEventListener("pointerdown", (e) => {
      if (e.button !== 0) return;
      press = { x: e.screenX, y: e.screenY };
      dragged = false;
      last = null;
      turns = [];
      cool = 0;
      armed = true;
      try { pet.setPointerCapture(e.pointerId); } catch {}
    });
    pet.addEventListener("pointermove", (e) => {
      if (entered) {
        const moved = Math.max(Math.hypot(e.movementX || 0, e.movementY || 0),
          Math.hypot(e.screenX - entered.x, e.screenY - entered.y));
        entered = null;
        if (moved > 60) enter("scared");
      }
      if (press && e.buttons & 1) {
        if (Math.hypot(e.screenX - press.x, e.screenY - press.y) >= 4) {
          dragged = true;
          press = null;
          quietly("pet_action", { action: "drag" });
        }
        return;
      }
      if (e.buttons || paused || !STROKE_MOODS.has(state())) return;
      const now = Date.now();
      if (now - strokeAt > 900) stroke = 0;
      strokeAt = now;
      stroke += Math.min(10, Math.hypot(e.movementX || 0, e.movementY || 0));
      if (stroke > 126) {
        stroke = 0;
        enter("love");
      }
    });
    for (const type of ["pointerup", "pointercancel"]) pet.addEventListener(type, () => { press = null; });
    pet.addEventListener("click", (e) => {
      // A keyboard activation (no pointer clicks counted) is a click of its own: the drag of an
      // earlier press does not hold it back.
      if (e.detail === 0) dragged = false;
      if (!dragged) {
        quietly("pet_action", { action: "open" });
        enter("happy");
      }
    });
    pet.addEventListener("dblclick", () => enter("excited"));
    pet.addEventListener("pointerenter", (e) => {
      if (state() === "sleep") enter("wake");
      else if (state() === "idle") enter("curious");
      if (read(keys.tip) === null) {
        hintBeside();
        try { localStorage.setItem(keys.tip, "1"); } catch {}
      }
      const given = Math.hypot(e.movementX || 0, e.movementY || 0);
      const from = seen ? Math.hypot(e.screenX - seen.x, e.screenY - seen.y) : 0;
      entered = null;
      if (Math.max(given, from) > 60) enter("scared");
      else if (!given && !seen) entered = { x: e.screenX, y: e.screenY };
    });
    // Pointer positions in the page outside the button; gone once the pointer leaves the window.
    document.addEventListener("pointermove", (e) => { seen = { x: e.screenX, y: e.screenY }; });
    document.documentElement.addEventListener("pointerleave", () => { seen = null; entered = null; });
    // The × says how the star comes back before it goes.
    let hiding = 0;
    document.getElementById("hide").addEventListener("click", () => {
      if (hiding) return;
      hintBeside(hideNote, 2600);
      hiding = setTimeout(() => {
        hiding = 0;
        quietly("pet_action", { action: "hide" });
      }, 2600);
    });
    document.addEventListener("contextmenu", (e) => {
      e.preventDefault();
      quietly("pet_action", { action: "look" });
    });

    // ---- the page follows other pages and the system
    addEventListener("storage", (e) => {
      if (e.key === keys.look || e.key === null) applyLook(loadLook());
      if (e.key === keys.outfit || e.key === null) {
        layers = wornLayers(loadLayers());
        renderOutfit();
      }
      if (e.key === keys.dance || e.key === null) poll();
    });
    document.addEventListener("visibilitychange", () => {
      window.pausePet(document.hidden);
      poll();
    });
    reducedMotion.addEventListener("change", poll);
    let classes = body.className.replace(/\bdance74\b/, "").trim();
    new MutationObserver(() => {
      const now = body.className.replace(/\bdance74\b/, "").trim();
      if (now === classes) return;
      classes = now;
      poll();
    }).observe(body, { attributes: true, attributeFilter: ["class"] });
    // Style-sheet animations restart on every mood: give each new one the look's speed.
    document.addEventListener("animationstart", setRates, true);
    window.quietChange = () => {
      if (window.irtaQuiet) hush();
    };

    Object.assign(window, { mood, pausePet, resetMotion, petMoved, applyLook, applyOutfit });

    // ---- start
    const coils = document.querySelector("#spiral path");
    const parts = coils.getAttribute("d").split(/(?=M)/);
    coils.setAttribute("d", parts[0]);
    for (const d of parts.slice(1)) {
      const second = coils.cloneNode();
      second.setAttribute("d", d);
      coils.after(second);
    }
    pet.title += " · " + studio;
    title = pet.title;
    paused = document.hidden;
    body.classList.toggle("paused", paused);
    layers = wornLayers(loadLayers());
    applyLook(loadLook());
    poll();
    // Without the renderer and motion engine nobody else reveals the star.
    addEventListener("load", () => {
      if (typeof window.mesh61 !== "function" || !window.irtaMotion) pet.removeAttribute("data-loading63");
    });
  })();

  Object.defineProperty(window, "paused", { get: () => paused, configurable: true });
  Object.defineProperty(window, "last", { get: () => last, configurable: true });
  Object.defineProperty(window, "armed", { get: () => armed, configurable: true });
  Object.defineProperty(window, "lookData", { get: () => lookData, configurable: true });
  Object.defineProperty(window, "shadows", { get: () => shadows, configurable: true });
  Object.defineProperty(window, "dragged", { get: () => dragged, configurable: true });
  // Test hook: the page tests read these inner names; the product defines no irtaPeek.
  window.irtaPeek?.({
    get turns() { return turns; },
    get layers() { return layers; },
  });
})();
