// Provides: mesh61, renderStudio, registerMesh. Uses: contrast, irtaMotion, items, loadLook, LOOK_DEFAULT, lookData, rgb, starPicture, toHex, v, validLook.
// The companion renderer: the star as a lit 3D body in WebGL, live in the mascot (following the
// motion engine's pose) and as a turnable preview in the appearance studio. Any GL trouble ends
// in the SVG drawing, never in an empty mascot.

(() => {
  "use strict";

  const VERTEX_SHADER = `
  attribute vec3 position;
  attribute vec3 normal;
  attribute vec3 tint;
  uniform vec3 move;
  uniform vec3 scale;
  uniform vec2 pose62;
  uniform vec2 pivot62;
  uniform vec4 strain;
  uniform vec2 angles;
  uniform vec2 projection;
  varying vec3 vNormal;
  varying vec3 vTint;
  varying vec3 vPlace;

  // Squash and stretch of the whole body; strain = (squash, twist, lean, sway).
  vec3 warp(vec3 a) {
    float X = a.x / 158.0;
    float Y = a.y / 158.0;
    float weight = clamp((a.x * a.x + a.y * a.y) / 24000.0, 0.0, 1.4);
    float t = 0.16 * strain.y * Y + 0.08 * strain.z * weight;
    float c = cos(t), s = sin(t);
    float x = c * a.x - s * a.z;
    float z = s * a.x + c * a.z;
    float q = max(0.72, strain.x);
    return vec3(x * pow(q, -0.68) + 9.0 * strain.z * Y * Y,
                a.y * q + 11.0 * strain.w * X * X,
                z * pow(q, -0.32) + 17.0 * strain.y * weight + 11.0 * strain.w * Y);
  }

  vec3 view(vec3 p) {
    float cy = cos(angles.x), sy = sin(angles.x), cp = cos(angles.y), sp = sin(angles.y);
    vec3 q = vec3(cy * p.x + sy * p.z, p.y, -sy * p.x + cy * p.z);
    return vec3(q.x, cp * q.y - sp * q.z, sp * q.y + cp * q.z);
  }

  void main() {
    vec3 a = position * scale + move;
    vec3 n = normal / scale;
    float dx = a.x - move.x;
    a.y += pose62.y * dx * dx;
    n.x -= 2.0 * pose62.y * dx * n.y;
    float c = cos(pose62.x), s = sin(pose62.x);
    vec2 r = a.xy - pivot62;
    a.xy = pivot62 + vec2(c * r.x - s * r.y, s * r.x + c * r.y);
    n.xy = vec2(c * n.x - s * n.y, s * n.x + c * n.y);
    n = normalize(n);
    vec3 w = warp(a);
    // The warped normal from small steps along two tangents.
    vec3 aux = abs(n.z) > 0.94 ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0);
    vec3 t1 = normalize(cross(n, aux));
    vec3 t2 = cross(n, t1);
    vec3 d1 = warp(a + 0.5 * t1) - warp(a - 0.5 * t1);
    vec3 d2 = warp(a + 0.5 * t2) - warp(a - 0.5 * t2);
    vNormal = view(normalize(cross(d1, d2)));
    vTint = tint;
    vPlace = w;
    vec3 v = view(w);
    gl_Position = vec4(v.x * projection.x, v.y * projection.y, -v.z / 600.0, 1.0);
  }`;

  const FRAGMENT_SHADER = `
  #ifdef GL_FRAGMENT_PRECISION_HIGH
  precision highp float;
  #else
  precision mediump float;
  #endif
  uniform vec3 color;
  uniform float material;
  uniform float kind;
  varying vec3 vNormal;
  varying vec3 vTint;
  varying vec3 vPlace;

  void main() {
    vec3 n = normalize(vNormal);
    if (n.z < 0.0) n = -n;
    vec3 light = normalize(vec3(-0.6, 0.84, 1.1));
    float l = max(0.0, dot(n, light));
    float rim = pow(1.0 - abs(n.z), 2.5);
    float h = max(0.0, dot(n, normalize(light + vec3(0.0, 0.0, 1.0))));
    vec3 base = color.r < 0.0 ? vTint : color;
    if (kind > 0.5 && kind < 1.5 && color.r >= 0.0)
      base = mix(0.58 * color, 1.25 * color, dot(vTint, vec3(0.3, 0.55, 0.15)));
    vec3 lit = base * (0.57 + 0.51 * l) + vec3(0.06, 0.085, 0.12) * rim;
    vec3 c;
    if (kind > 1.5) {
      c = base * (0.87 + 0.13 * l);
    } else if (material < 0.5) {
      c = base * (0.9 + 0.12 * l) + 0.09 * rim;
    } else if (material < 2.5 && material > 1.5) {
      vec2 p = 1.4 * vPlace.xy + 0.17 * vPlace.z;
      float noise = fract(sin(dot(floor(p), vec2(12.9898, 78.233))) * 43758.5453);
      c = lit * (0.82 + 0.31 * noise) + 0.2 * rim + 0.08 * pow(h, 5.0);
    } else {
      float specular = material > 2.5 && material < 3.5
        ? 0.27 * pow(abs(sin(4.0 * n.y + 2.0 * n.x)), 4.0)
        : 0.58 * pow(h, 54.0) + 0.1 * pow(h, 9.0);
      c = lit;
      if (material > 3.5 && material < 4.5) c += 0.19 + 0.13 * cos(4.0 * n.y + vec3(0.1, 2.0, 4.0));
      if (material > 4.5) c = c * (0.74 + 0.39 * cos(10.0 * n.y)) + 0.4 * pow(h, 25.0);
      // No highlight over the face.
      float mask = kind < 0.5 ? smoothstep(20.0, 90.0, distance(vPlace.xy, vec2(16.0, 0.0))) : 1.0;
      c += specular * (0.22 + 0.78 * mask) + 0.21 * rim;
    }
    gl_FragColor = vec4(c, 1.0);
  }`;

  // GL state shared by both modes.
  const irtaGL = {
    gl: null, program: null, loc: null,
    meshes: new Map(),      // id → { vertices, indices, count }
    requested: new Set(),   // ids whose file was asked for (once each)
    redraw: () => {},
    failed: () => {},
  };

  // Vertex records of a sphere grid 25 × 17 (point and normal on the unit sphere, colour zero),
  // with each position mapped by `shape` and stored in 1/64 units.
  function sphereMesh(shape) {
    const bytes = new Uint8Array(4 + 12 * 425 + 6 * 2 * 24 * 16);
    const view = new DataView(bytes.buffer);
    view.setUint32(0, 425, true);
    for (let j = 0; j <= 16; j++) {
      for (let i = 0; i <= 24; i++) {
        const u = i * Math.PI / 12, t = j * Math.PI / 16;
        const p = [Math.cos(u) * Math.sin(t), Math.sin(u) * Math.sin(t), Math.cos(t)];
        const at = 4 + 12 * (25 * j + i);
        shape(p).forEach((v, d) => view.setInt16(at + 2 * d, Math.round(v * 64), true));
        p.forEach((v, d) => view.setInt8(at + 6 + d, Math.round(v * 127)));
      }
    }
    let at = 4 + 12 * 425;
    for (let j = 1; j <= 16; j++) {
      for (let i = 1; i <= 24; i++) {
        const k = 25 * j + i;
        for (const v of [k, k - 1, k - 26, k, k - 26, k - 25]) { view.setUint16(at, v, true); at += 2; }
      }
    }
    return bytes;
  }

  function uploadMesh(id, bytes) {
    const { gl } = irtaGL;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (bytes.byteLength < 4) throw new Error("mesh " + id + ": too short");
    const n = view.getUint32(0, true);
    const start = 4 + 12 * n;
    const rest = bytes.byteLength - start;
    if (n < 3 || n > 65536 || rest < 6 || rest % 6) throw new Error("mesh " + id + ": damaged layout");
    const indices = new Uint16Array(rest / 2);
    for (let i = 0; i < indices.length; i++) {
      indices[i] = view.getUint16(start + 2 * i, true);
      if (indices[i] >= n) throw new Error("mesh " + id + ": index out of range");
    }
    releaseMesh(id);
    const vertices = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, vertices);
    gl.bufferData(gl.ARRAY_BUFFER, bytes.subarray(4, start), gl.STATIC_DRAW);
    const elements = gl.createBuffer();
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, elements);
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, indices, gl.STATIC_DRAW);
    irtaGL.meshes.set(id, { vertices, indices: elements, count: indices.length });
  }

  function releaseMesh(id) {
    const m = irtaGL.meshes.get(id);
    if (!m) return;
    if (irtaGL.gl) {
      irtaGL.gl.deleteBuffer(m.vertices);
      irtaGL.gl.deleteBuffer(m.indices);
    }
    irtaGL.meshes.delete(id);
  }

  function registerMesh(id, text) {
    if (!irtaGL.gl) return;
    try {
      const raw = atob(String(text));
      const bytes = new Uint8Array(raw.length);
      for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
      uploadMesh(Number(id), bytes);
    } catch (e) {
      console.error("Ирта: сетка", id, e);
      irtaGL.failed(Number(id));
    }
    irtaGL.redraw();
  }

  // A context on the canvas with the program linked and the built-in meshes made; false on any failure.
  function startGL(canvas, builtins) {
    let gl = null;
    try {
      gl = canvas.getContext("webgl", { antialias: true, alpha: true, preserveDrawingBuffer: true, powerPreference: "low-power" });
      if (!gl) throw new Error("no WebGL context");
      const shader = (type, source) => {
        const s = gl.createShader(type);
        gl.shaderSource(s, source);
        gl.compileShader(s);
        if (!gl.getShaderParameter(s, gl.COMPILE_STATUS) && !gl.isContextLost()) throw new Error(gl.getShaderInfoLog(s) || "shader compile failed");
        return s;
      };
      const program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER, VERTEX_SHADER));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER, FRAGMENT_SHADER));
      gl.bindAttribLocation(program, 0, "position");
      gl.bindAttribLocation(program, 1, "normal");
      gl.bindAttribLocation(program, 2, "tint");
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program) || "program link failed");
      gl.useProgram(program);
      const loc = {};
      for (const name of ["move", "scale", "pose62", "pivot62", "color", "material", "kind", "strain", "angles", "projection"])
        loc[name] = gl.getUniformLocation(program, name);
      for (let a = 0; a < 3; a++) gl.enableVertexAttribArray(a);
      gl.enable(gl.DEPTH_TEST);
      gl.clearColor(0, 0, 0, 0);
      Object.assign(irtaGL, { gl, program, loc });
      for (const id of builtins) uploadMesh(id, sphereMesh(id === -1 ? ([x, y, z]) => [12 * x + 7 * y, 24 * y, 9 * z] : (p) => p));
      return true;
    } catch (e) {
      console.error("Ирта: WebGL", e);
      Object.assign(irtaGL, { gl: null, program: null, loc: null });
      irtaGL.meshes.clear();
      return false;
    }
  }

  // Adds the script of a mesh file once per id; it calls registerMesh and is removed after it ran.
  function loadMesh(id, file) {
    if (irtaGL.meshes.has(id) || irtaGL.requested.has(id)) return;
    irtaGL.requested.add(id);
    const s = document.createElement("script");
    s.src = file;
    s.onload = () => {
      s.remove();
      if (!irtaGL.meshes.has(id) && irtaGL.gl) irtaGL.failed(id);
    };
    s.onerror = () => {
      s.remove();
      console.error("Ирта: нет файла сетки", file);
      irtaGL.failed(id);
    };
    document.head.appendChild(s);
  }

  const irtaRGB = (n) => rgb(n).map((c) => c / 255);

  // One draw: a mesh with its placement, size (x, y, depth), twist, bend, colour, material and kind.
  function drawPart(id, { move = [0, 0, 0], size = [1, 1, 1], twist = 0, bend = 0, pivot, color, material = 0, kind = 0 }) {
    const { gl, loc } = irtaGL;
    const m = irtaGL.meshes.get(id);
    if (!m) return;
    gl.uniform3f(loc.move, move[0], move[1], move[2]);
    gl.uniform3f(loc.scale, size[0] / 64, size[1] / 64, size[2] / 64);
    gl.uniform2f(loc.pose62, twist, bend);
    const p = pivot || move;
    gl.uniform2f(loc.pivot62, p[0], p[1]);
    const c = color === undefined ? [-1, 0, 0] : irtaRGB(color);
    gl.uniform3f(loc.color, c[0], c[1], c[2]);
    gl.uniform1f(loc.material, material);
    gl.uniform1f(loc.kind, kind);
    gl.bindBuffer(gl.ARRAY_BUFFER, m.vertices);
    gl.vertexAttribPointer(0, 3, gl.SHORT, false, 12, 0);
    gl.vertexAttribPointer(1, 3, gl.BYTE, true, 12, 6);
    gl.vertexAttribPointer(2, 3, gl.UNSIGNED_BYTE, true, 12, 9);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, m.indices);
    gl.drawElements(gl.TRIANGLES, m.count, gl.UNSIGNED_SHORT, 0);
  }

  function beginFrame(size, strain, angles, projection) {
    const { gl, loc } = irtaGL;
    gl.viewport(0, 0, size[0], size[1]);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.uniform4f(loc.strain, strain[0], strain[1], strain[2], strain[3]);
    gl.uniform2f(loc.angles, angles[0], angles[1]);
    gl.uniform2f(loc.projection, projection[0], projection[1]);
  }

  const irtaSat = (v) => Math.min(1, Math.max(0, v));
  const irtaClip = (v) => Math.min(1, Math.max(-1, v || 0));
  const faceInk = (color) => parseInt(contrast(color).slice(1).replace(/^(.)(.)(.)$/, "$1$1$2$2$3$3"), 16);

  // ---------------------------------------------------------------- live mode: the mascot
  function liveMode() {
    const pet = document.getElementById("pet");
    if (!pet || !pet.querySelector("#star")) return;
    const svg = pet.querySelector("svg");
    const body = document.body;
    const CHANNELS = ["x", "y", "r", "s", "gx", "gy", "open", "wink", "bend", "mouth", "curve", "gap", "blush", "swirl", "brow", "tilt", "skew", "split", "lip"];
    const REST = { s: 1, open: 1 };
    const SHADOW = "drop-shadow(0 3px 4px #071a432e)";

    const canvas = document.createElement("canvas");
    canvas.setAttribute("aria-hidden", "true");
    Object.assign(canvas.style, {
      position: "absolute", left: "50%", top: "50%", pointerEvents: "none", display: "none",
      filter: SHADOW,
    });
    pet.insertBefore(canvas, svg);
    let width = 0;
    const fit = () => {
      width = (svg.clientWidth || 72) * 440 / 337;
      canvas.style.width = canvas.style.height = width + "px";
    };
    fit();
    new ResizeObserver(fit).observe(svg);

    let failed = false, stamp = "", checked = false, shadow = SHADOW;

    const showSvg = () => {
      canvas.style.display = "none";
      svg.style.visibility = "";
      stamp = "";
    };
    const showCanvas = () => {
      canvas.style.display = "block";
      svg.style.visibility = "hidden";
      // The look's glow, which the page puts on the drawing, belongs to the 3D body as well; the
      // motion engine's shadow layer, when there is one, casts both under the body.
      const filter = document.getElementById("shade60") ? "none" : svg.style.filter || SHADOW;
      if (filter !== shadow) canvas.style.filter = shadow = filter;
    };
    const reveal = () => {
      if (!pet.hasAttribute("data-loading63")) return;
      void pet.offsetWidth;   // lay out first so the saved scale applies without a transition
      pet.removeAttribute("data-loading63");
    };
    const schedule = () => window.irtaMotion?.schedule?.();
    const fail = (why) => {
      if (why) console.error("Ирта: объёмная звезда недоступна:", why);
      failed = true;
      showSvg();
      reveal();
      schedule();
    };

    irtaGL.redraw = schedule;
    irtaGL.failed = (id) => { if (id === 0) fail("сетка не загрузилась"); };
    canvas.addEventListener("webglcontextlost", (e) => {
      e.preventDefault();
      fail("контекст WebGL потерян");
    });
    // A body that does not arrive in time counts as a failure; with no frame asked for at all
    // there is nothing to give up on, and the drawing is simply shown.
    setTimeout(() => {
      if (!pet.hasAttribute("data-loading63")) return;
      if (irtaGL.requested.has(0) && !irtaGL.meshes.has(0)) fail("сетка не пришла за 10 с");
      else reveal();
    }, 10000);

    // A flat look shows the drawing at once, without waiting for the next engine frame.
    new MutationObserver(() => {
      if (window.lookData && window.lookData[5] === 0) showSvg();
      schedule();
    }).observe(body, { attributes: true, attributeFilter: ["data-skin"] });

    const pageZoom = () => [document.documentElement, body].reduce((z, el) => z * (parseFloat(getComputedStyle(el).zoom) || 1), 1);

    function face(p, ink) {
      const gx = 0.46 * p.gx, gy = -0.55 * p.gy;
      for (const side of [-1, 1]) {
        const cx = 16 + gx + side * (21 + p.split), cy = gy - side * (2 + 0.87 * p.split);
        const o = Math.max(0, p.open - (side > 0 ? p.wink : 0));
        const c = irtaSat(1 - o);
        const w = 12 + 5 * c;
        drawPart(-2, { move: [cx, cy + 7 * c * p.bend, 58], size: [w, 4 + 20 * o, 5], twist: 0.26 * o, bend: -13 * c * p.bend / (w * w), color: ink, kind: 2 });
        if (p.brow > 0.09)
          drawPart(-2, { move: [cx, gy + 35 + 6 * p.brow - side * p.skew, 55], size: [12 * irtaSat(2 * p.brow), 3.4, 3], twist: 0.068 * side * p.tilt, bend: -0.024, color: ink, kind: 2 });
        if (p.blush > 0.09)
          drawPart(-2, { move: [14 + gx + 46 * side, -23 + gy, 54], size: [15 * Math.sqrt(p.blush), 8 * p.blush, 4], twist: -0.1, color: 0xff859b, kind: 2 });
      }
      if (p.mouth > 0.04) {
        const w = Math.max(3, 29 * irtaSat(p.mouth));
        const y = -38 + gy - 9 * p.curve;
        const gap = irtaSat(p.gap);
        drawPart(-2, { move: [15 + gx, y, 55], size: [w, 3.8 + gap * (12 + 5 * p.lip), 5], twist: -0.07, bend: 10 * p.curve / (w * w), color: ink, kind: 2 });
        if (gap > 0.43 && p.lip < 0.65)
          drawPart(-2, { move: [15 + gx, y - 7 * p.gap, 60], size: [0.49 * w, 4 * p.gap, 2], twist: -0.07, color: 0xff879c, kind: 2 });
      }
    }

    // Called by the motion engine on each of its frames.
    window.mesh61 = (pose, velocities, lag, low, clock) => {
      const look = window.lookData || LOOK_DEFAULT;
      for (const id of [...irtaGL.meshes.keys()]) if (id > 0) releaseMesh(id);   // nothing is worn
      if (look[5] === 0 || failed) {
        showSvg();
        reveal();
        return;
      }
      if (!irtaGL.gl && !startGL(canvas, [-1, -2])) return fail("нет WebGL");
      loadMesh(0, "mesh/live61.js");
      if (!irtaGL.meshes.has(0)) {
        showSvg();
        return;
      }
      const p = {};
      for (const c of CHANNELS) p[c] = Number.isFinite(pose?.[c]) ? pose[c] : REST[c] ?? 0;
      const v = velocities || {};
      showCanvas();
      const dpr = Math.min(2, Math.max(1.5, window.devicePixelRatio || 1));
      const backing = Math.min(512, Math.ceil(width * 1.35 * dpr * pageZoom()));
      if (canvas.width !== backing) canvas.width = canvas.height = backing;
      const k = (svg.clientWidth || 72) / 337;
      canvas.style.transform = `translate(-50%, -50%) translate(${p.x * k}px, ${p.y * k}px) rotate(${p.r}deg)`;

      const state = window.irtaMotion?.state ?? body.dataset.state;
      const now = JSON.stringify(look) + backing + ":" + CHANNELS.map((c) => Math.round(p[c] * 100)).join(",");
      if ((low || state === "idle" || state === "sleep") && now === stamp) return;   // the kept image is the same
      stamp = now;

      const strain = [p.s, irtaClip(0.31 * (v.s || 0)), irtaClip(0.06 * lag), irtaClip(0.005 * (v.y || 0))];
      beginFrame([backing, backing], strain, [0.009 * p.gx, 0.008 * p.gy], [1 / 220, 1 / 220]);
      drawPart(0, { color: look[0], material: look[5], kind: 0 });
      face(p, faceInk(look[0]));
      if (!checked) {
        checked = true;
        const error = irtaGL.gl.getError();
        if (error && !irtaGL.gl.isContextLost()) return fail("ошибка GL " + error);
      }
      reveal();
    };
  }

  // ---------------------------------------------------------------- studio mode: the preview
  function studioMode() {
    const surface = document.getElementById("surface");
    const turn = document.getElementById("turn");
    const exact = document.getElementById("exact");
    if (!surface || !turn || !exact) return;
    const $ = (id) => document.getElementById(id);
    const orbit = $("orbit"), front = $("front"), hint = $("hint"), pct = $("pct");
    const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)");
    const ZOOM_MIN = 0.55, ZOOM_MAX = 1.7, PITCH_MAX = 1.5, JOLT_SECONDS = 1.6;

    let yaw = 0, pitch = 0, zoom = 1, mode = "orbit";
    let pending = 0, drawn = "", pressAt = -Infinity, drag = null, usable = true;

    // The look and accessory list being edited (the studio page's `v` and `items`), else the stored ones.
    const currentLook = () => {
      try { if (validLook(window.v)) return window.v; } catch {}
      return loadLook();
    };
    const currentItems = () => {
      try { if (Array.isArray(window.items)) return window.items; } catch {}
      return [];
    };

    function disable3D(why) {
      if (why) console.error("Ирта: объёмный просмотр недоступен:", why);
      usable = false;
      if (orbit) orbit.disabled = true;
      setMode("exact");
    }

    function setMode(next) {
      mode = next === "orbit" && usable ? "orbit" : "exact";
      if (orbit) orbit.setAttribute("aria-pressed", String(mode === "orbit"));
      if (front) front.setAttribute("aria-pressed", String(mode === "exact"));
      if (hint) hint.textContent = mode === "orbit" ? "Потяни, чтобы повернуть" : "Украшения можно двигать мышью";
      turn.style.display = mode === "orbit" ? "" : "none";
      exact.style.display = mode === "orbit" ? "none" : "";
      renderStudio();
    }

    // The star as drawn on screen, on the same scale as the 3D view (222 units to the nearer side).
    function buildExact(look) {
      exact.setAttribute("viewBox", "-66 -67 444 444");
      starPicture(exact, look, "exact");
    }

    function frame(now) {
      pending = 0;
      const look = currentLook();
      const key = JSON.stringify([look, currentItems()]);
      if (key !== drawn) {
        drawn = key;
        buildExact(look);
        const shadow = "drop-shadow(0 10px 9px #11162125)" + (look[8] ? ` drop-shadow(0 0 ${look[8]}px ${toHex(look[0])}99)` : "");
        for (const node of [turn, exact]) {
          node.style.opacity = String(look[2] / 100);
          node.style.filter = shadow;
        }
      }
      const z = zoom * look[1] / 100;
      exact.style.transform = `scale(${z})`;
      if (pct) pct.textContent = Math.round(zoom * 100) + "%";
      if (mode !== "orbit" || !irtaGL.gl) return;
      if (!irtaGL.meshes.has(0)) {
        exact.style.display = "";   // the drawing stands in until the body arrives
        return;
      }
      exact.style.display = "none";
      const w = turn.clientWidth, h = turn.clientHeight;
      if (!w || !h) return;
      const ratio = Math.min(2, window.devicePixelRatio || 1);
      const bw = Math.round(w * ratio), bh = Math.round(h * ratio);
      if (turn.width !== bw || turn.height !== bh) { turn.width = bw; turn.height = bh; }
      const q = z * Math.min(w, h) / 222;
      const age = (now - pressAt) / 1000;
      const moving = !reducedMotion.matches && look[3] !== 2 && age < JOLT_SECONDS;
      const impact = moving ? Math.exp(-4.2 * age) * Math.sin(14 * age) : 0;
      const strain = moving ? [1 + 0.12 * impact, 0.56 * impact, impact, -0.65 * impact] : [1, 0, 0, 0];
      const depth = look[5] === 0 ? 0.19 : 1;
      beginFrame([bw, bh], strain, [yaw, pitch], [q / w, q / h]);
      drawPart(0, { size: [1, 1, depth], color: look[0], material: look[5], kind: 0 });
      const ink = faceInk(look[0]);
      drawPart(-1, { move: [0, 5, 55 * depth], color: ink, material: look[5], kind: 2 });
      drawPart(-1, { move: [38, 0, 55 * depth], color: ink, material: look[5], kind: 2 });
      if (moving) renderStudio();
    }

    function renderStudio() {
      if (pending || document.hidden) return;
      pending = requestAnimationFrame(frame);
    }
    window.renderStudio = renderStudio;

    const setZoom = (z) => {
      zoom = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round(z * 1000) / 1000));
      renderStudio();
    };
    const turnBy = (dYaw, dPitch) => {
      yaw += dYaw;
      pitch = Math.min(PITCH_MAX, Math.max(-PITCH_MAX, pitch + dPitch));
      renderStudio();
    };

    orbit?.addEventListener("click", () => setMode("orbit"));
    front?.addEventListener("click", () => setMode("exact"));
    $("near")?.addEventListener("click", () => setZoom(zoom + 0.1));
    $("far")?.addEventListener("click", () => setZoom(zoom - 0.1));
    $("homePose")?.addEventListener("click", () => {
      yaw = 0;
      pitch = 0;
      setZoom(1);
    });
    surface.addEventListener("wheel", (e) => {
      e.preventDefault();
      setZoom(zoom - 0.001 * e.deltaY);
    }, { passive: false });
    surface.addEventListener("pointerdown", (e) => {
      pressAt = performance.now();
      if (e.button === 0) {
        drag = { x: e.clientX, y: e.clientY, id: e.pointerId };
        try { surface.setPointerCapture(e.pointerId); } catch {}
      }
      renderStudio();
    });
    surface.addEventListener("pointermove", (e) => {
      if (!drag || e.pointerId !== drag.id) return;
      const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
      drag.x = e.clientX;
      drag.y = e.clientY;
      if (mode === "orbit") turnBy(0.014 * dx, 0.013 * dy);
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) surface.addEventListener(type, () => { drag = null; });
    surface.addEventListener("keydown", (e) => {
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      e.preventDefault();
      turnBy(e.key === "ArrowLeft" ? -0.22 : 0.22, 0);
    });
    document.addEventListener("visibilitychange", renderStudio);
    addEventListener("pagehide", () => {
      cancelAnimationFrame(pending);
      pending = 0;
      const gl = irtaGL.gl;
      irtaGL.gl = null;
      irtaGL.meshes.clear();
      gl?.getExtension("WEBGL_lose_context")?.loseContext();
    });

    irtaGL.redraw = renderStudio;
    irtaGL.failed = () => disable3D("сетка не загрузилась");
    turn.addEventListener("webglcontextlost", (e) => {
      e.preventDefault();
      if (irtaGL.gl) disable3D("контекст WebGL потерян");
    });

    if (startGL(turn, [-1])) loadMesh(0, "mesh/0.js");
    else disable3D("нет WebGL");
    setMode(usable ? "orbit" : "exact");
  }

  // Mesh files call this one (tools/mesh.js writes them at build time).
  window.registerMesh = registerMesh;
  liveMode();
  studioMode();
})();
