// Provides: irtaMotion. Uses: armed, keys, last, lookData, paused, shadows.
// Mascot motion: mood poses on springs, blinks, gaze and drag inertia, a drawn face, and a frame rate that drops at rest.
// Three layers: the tables (poses, rhythm, habits), a pure stepper (a motion state and a time step
// give the next state; node's tests run it with no page) and the engine with its view, which keeps
// the clock, takes the page's events and applies each state to the drawing's layers.
(() => {
  "use strict";

  // ==== Tables ===================================================================================

  const CHANNELS = ["x", "y", "r", "s", "gx", "gy", "open", "wink", "bend", "mouth", "curve", "gap",
    "blush", "swirl", "brow", "tilt", "skew", "split", "lip"];
  const STIFF = { open: 42, wink: 42, bend: 42, swirl: 42, y: 26, s: 26, r: 26 };
  const SIDES = [1, -1, 1];
  const FLAIRS = [1, 0.87, 1.14];
  const WAKERS = new Set(["happy", "love", "content", "curious"]);
  const DEMOS = new Set(["idle", "happy", "excited", "dizzy", "sleep", "wake", "curious", "thinking", "offended", "love",
    "content", "shy", "scared", "surprised", "bored", "confused", "bonk", "talk", "listen", "proud"]);

  // The face's rhythm, in seconds of the motion clock: a blink every 2.2 to 6.3 s, a second one
  // 0.22 s later in 19 % of them, a glance every 0.65 to 2.65 s within 8 × 5 units; the gaze holds
  // 1.6 s after the pointer's last move; a drag's throw keeps 78 % per 60th of a second; the slow
  // look runs the clock at 0.83.
  const RHYTHM = {
    blinkEvery: 2.2, blinkSpread: 4.1, twice: 0.19, twiceAfter: 0.22,
    glanceEvery: 0.65, glanceSpread: 2, glanceX: 8, glanceY: 5,
    gazeHold: 1.6, dragKeep: 0.78, slowLook: 0.83,
  };

  // The hours the user is usually at the computer: night from 22:00 to 6:00; a start counts for its
  // hour once per half hour, up to 100; the third start at an hour greets "excited", others "happy".
  const HABIT = { key: keys.motionHours, nightFrom: 22, nightTo: 6, apart: 1800000, most: 100, eager: 3 };
  const SVG = "http://www.w3.org/2000/svg";

  const clamp = (v, lo = 0, hi = 1) => Math.min(hi, Math.max(lo, v));
  const pulse = (t, a, d) => Math.exp(-(((t - a) / d) ** 2));
  const fade = (t, a, c) => clamp((t - a) / (c - a));
  const isResting = (mood) => mood === "idle" || mood === "sleep";

  function restPose() {
    const p = {};
    for (const c of CHANNELS) p[c] = 0;
    p.s = 1;
    p.open = 1;
    return p;
  }

  function zeroPose() {
    const p = {};
    for (const c of CHANNELS) p[c] = 0;
    return p;
  }

  // Body rows: values replace, += adds. `c` carries the clocks, the variant and the gaze.
  const JUMPS = { proud: 17, excited: 45 };
  function hop(p, c, mood) {
    const { t, k, side } = c;
    const cc = pulse(t, 0.13, 0.105), a = pulse(t, 0.46, 0.19), l = pulse(t, 0.74, 0.085), h = pulse(t, 1, 0.13);
    const jump = JUMPS[mood] || 33;
    p.y = 13 * cc - jump * a + 12 * l - (k === 1 ? 20 : 8) * h;
    p.s = 1 - 0.23 * cc + 0.19 * pulse(t, 0.3, 0.095) - 0.2 * l + 0.065 * h;
    p.r = mood === "excited" ? side * 360 * fade(t, 0.2, 0.82) : side * (-9 * cc + 17 * a - 6 * l + 5 * h);
    p.mouth = 1;
    p.curve = 1;
    p.gap = mood === "excited" ? 0.95 : 0.5 * a + 0.19;
    p.open = 1 - 0.92 * pulse(t, 0.57, 0.36);
    p.bend = 1;
    p.blush = 0.55;
    p.brow = mood === "excited" ? 0.72 : 0;
    p.wink = k === 2 ? pulse(t, 1.34, 0.19) : 0;
  }

  function fond(p, c) {
    const { k, side, X, Y, w } = c;
    p.open = 0.03;
    p.bend = 1;
    p.x = 13 * X;
    p.y = -6 + 4 * w + 8 * Y;
    p.r = 7 * side + 6 * w + 8 * X;
    p.s = 1.04 + 0.033 * w;
    p.mouth = 1;
    p.curve = 1;
    p.blush = 1;
    p.gx = 12 * X;
    p.gy = 4 + 8 * Y;
    p.gap = k === 2 ? 0.22 : 0;
  }

  function attentive(p, c) {
    const { side, X, Y, w } = c;
    p.r = 10 * side + 12 * X;
    p.y = -7 + 2 * w;
    p.s = 1.065;
    p.open = 1.18;
    p.gx = 21 * X + 5 * side;
    p.gy = 15 * Y;
    p.mouth = 0.48;
    p.gap = 0.27;
    p.brow = 0.5;
  }

  function reel(p, c, mood) {
    const { t, side } = c;
    const f = mood === "bonk" ? 1 - fade(t, 0.65, 1.7) : 1 - fade(t, 1.15, 2.4);
    p.r = side * f * (23 * Math.sin(8 * t) + 9 * Math.sin(4 * t));
    p.x = 15 * f * Math.cos(8 * t);
    p.y = 6 + 7 * f * Math.sin(16 * t);
    p.s = 1 - 0.19 * pulse(t, 0.1, 0.09);
    p.split = 11 * f * Math.sin(10 * t);
    p.swirl = mood === "dizzy" ? f : 0;
    p.open = mood === "bonk" ? 1 - pulse(t, 0.17, 0.18) : 1;
    p.gy = 10 * f * Math.cos(9 * t);
    p.mouth = 0.65;
    p.curve = -0.5;
    p.gap = 0.5 * f;
  }

  function startle(p, c, mood) {
    const { t, side } = c;
    const scared = mood === "scared";
    const q = pulse(t, 0.23, 0.17);
    p.s = 1 - 0.2 * pulse(t, 0.07, 0.06) + 0.16 * q;
    p.y = 4 - 22 * q;
    p.x = scared ? 16 * side * q : 0;
    p.open = 1.3 + 0.2 * q;
    p.gx = scared ? 17 * side * Math.sin(7 * t) : 0;
    p.gy = -6;
    p.mouth = 0.65;
    p.gap = 0.92 - 0.42 * fade(t, 0.65, 1.6);
    p.brow = 1;
    p.r = side * (scared ? -14 : 6) * q;
  }

  const BODY = {
    idle(p, c) {
      const { t, u, k, b } = c;
      if (c.night) {
        p.open = 0.82 + 0.08 * b;
        p.r += 4;
        p.y += 3;
      } else {
        p.r += 1.2 * Math.sin(0.77 * u);
        p.y += 0.8 * Math.sin(1.03 * u);
        p.gx += 0.6 * p.r;
      }
      if (k === 1 && t > 4 && t < 6) p.r += 6 * Math.sin((t - 4) * Math.PI / 2);
      if (k === 2 && t > 7 && t < 9) {
        p.gx -= 11;
        p.gy -= 5;
      }
    },
    happy: hop, excited: hop, done: hop, proud: hop,
    sleep(p, c) {
      const { t, k, side } = c;
      const beta = Math.sin(1.65 * t);
      p.open = 1 - fade(t, 0, 0.72);
      p.bend = -0.5;
      p.y = 13 + 4 * beta;
      p.s = 0.92 - 0.04 * beta;
      p.r = side * (9 + 2 * beta - 4 * pulse(t, 3 + k, 0.09));
      p.gx = 0;
      p.gy = 6;
      p.mouth = 0.45;
      p.curve = 0.28;
      p.gap = 0.13 * (1 + beta);
    },
    wake(p, c) {
      const { t, side } = c;
      p.open = fade(t, 0.32, 0.68);
      p.wink = 1 - fade(t, 0.74, 1);
      p.bend = 0.6;
      p.mouth = 0.88;
      p.curve = 0.85;
      p.gap = pulse(t, 0.68, 0.24);
      p.r = side * (11 - 12 * fade(t, 0.25, 0.91));
      p.s = 0.87 + 0.13 * fade(t, 0.18, 0.75) + 0.2 * pulse(t, 0.68, 0.18);
      p.y = 10 - 23 * pulse(t, 0.68, 0.24) - 10 * fade(t, 0.7, 1);
      p.blush = 0.4;
    },
    love: fond, content: fond,
    shy(p, c) {
      const { t, k, side } = c;
      p.blush = fade(t, 0, 0.4);
      p.open = 0.63;
      p.gy = 10;
      p.gx = -14 * side * (1 - fade(t, 1, 1.6));
      if (k === 2) p.wink = pulse(t, 1.35, 0.22);
      p.r = -13 * side;
      p.s = 0.92;
      p.y = 11;
      p.mouth = 0.72;
      p.curve = 0.84;
    },
    curious: attentive, listen: attentive,
    thinking(p, c) {
      const { t, k, side } = c;
      p.gx = side * (11 + 5 * Math.sin(2 * t));
      p.gy = -15;
      p.r = side * (7 + 4 * Math.sin(2 * t));
      p.mouth = 0.52;
      p.curve = -0.26;
      p.open = 0.88;
      p.wink = k === 1 ? 0.25 : 0;
    },
    talk(p, c) {
      const { t, side, w } = c;
      p.mouth = 1;
      p.curve = 0.5;
      p.gap = 0.48 + 0.38 * Math.sin(15 * t) * Math.cos(3 * t);
      p.y = 4 * w;
      p.r = 4 * side * w;
    },
    offended(p, c) {
      const { t, side } = c;
      p.r = -16 * side;
      p.x = -8 * side;
      p.gx = side * (-19 + 27 * pulse(t, 1.65, 0.24));
      p.gy = 8;
      p.open = 0.48;
      p.bend = -0.65;
      p.mouth = 0.83;
      p.curve = -0.8;
      p.y = 9;
      p.wink = 0.38 * (1 - fade(t, 1.25, 1.7));
    },
    bored(p, c) {
      const { t, side, w } = c;
      p.open = 0.67 - 0.64 * pulse(t, 1.3, 0.49);
      p.gx = 15 * side * Math.cos(2 * t);
      p.gy = -8 * w;
      p.mouth = 0.61;
      p.gap = pulse(t, 1.28, 0.43);
      p.s = 1 + 0.105 * pulse(t, 1.3, 0.41);
      p.r = 12 * side * w;
      p.bend = -0.6;
    },
    dizzy: reel, bonk: reel,
    scared: startle, surprised: startle,
    confused(p, c) {
      const { t, side } = c;
      p.r = side * (17 - 29 * fade(t, 0.82, 1.12));
      p.open = 0.95;
      p.wink = 0.42;
      p.gx = 12 * side * Math.cos(3 * t);
      p.gy = -7;
      p.mouth = 0.6;
      p.curve = -0.6;
    },
  };

  // Expression rows, applied after the body: brows, lids and mouth carry the feeling.
  const FACE = {
    excited(p, { t }) {
      Object.assign(p, { open: 1.24 - 0.97 * pulse(t, 0.17, 0.11), gap: 0.98, curve: 0.9, blush: 0.84, brow: 0.67, lip: 0.3 });
    },
    happy(p, { t }) {
      Object.assign(p, { open: 0.12 + 0.88 * fade(t, 1.15, 1.52), bend: 1.15, curve: 1.18, mouth: 1.08, gap: 0.33 + 0.28 * pulse(t, 0.5, 0.32) });
    },
    proud(p, { side, w }) {
      Object.assign(p, { open: 0.24, bend: 0.66, gy: -11, gap: 0, curve: 0.6, mouth: 0.74, r: -10 * side, y: -8 + 2 * w, wink: 0 });
    },
    done(p, { t, side }) {
      Object.assign(p, { r: side * (8 - 14 * pulse(t, 0.63, 0.16)), open: 1, wink: pulse(t, 0.76, 0.27), gap: 0.08, gy: 8 * pulse(t, 0.63, 0.16) });
    },
    surprised(p) {
      Object.assign(p, { open: 1.28, lip: 1, mouth: 0.54, gap: 1, gy: -2, gx: 0, r: 0, brow: 0.76, tilt: 0 });
    },
    scared(p, { side, w }) {
      Object.assign(p, { open: 1.08, brow: 1, tilt: -8, curve: -1, gap: 0.28, mouth: 0.83, lip: 0.1, r: side * (15 - 4 * w), gy: 7 });
    },
    confused(p, { t, side }) {
      Object.assign(p, { brow: 1, tilt: 4, skew: 10 * side, curve: -0.14, open: 0.89, wink: 0.56 * fade(t, 0.33, 0.56), gx: 6 * side });
    },
    offended(p) {
      Object.assign(p, { brow: 1, tilt: 9, curve: -1.1, mouth: 0.66, open: 0.5, gy: 4 });
    },
    thinking(p, { side }) {
      Object.assign(p, { brow: 0.78, tilt: 4, skew: -8 * side, mouth: 0.4, lip: 0.45, gap: 0.14 });
    },
    love(p, { side, w, X }) {
      Object.assign(p, { bend: 1.18, mouth: 0.87, curve: 1.14, gap: 0.1, r: 7 * side + 8 * w + 12 * X });
    },
    content(p, { t }) {
      Object.assign(p, { open: 0.06, bend: -0.53, blush: 0.37, mouth: 0.56, curve: 0.58, gap: 0, y: 7 + 3 * Math.sin(3 * t),
        s: 0.97 + 0.035 * Math.sin(3 * t), r: 3 * Math.sin(3 * t) });
    },
    shy(p) {
      Object.assign(p, { open: 0.45, bend: 0.39, blush: 1, curve: 0.68, gap: 0, mouth: 0.55 });
    },
    curious(p, { side }) {
      Object.assign(p, { brow: 0.83, skew: 9 * side, tilt: -3, open: 1.05, wink: 0.2, curve: 0.26, mouth: 0.46 });
    },
    listen(p, { t }) {
      Object.assign(p, { brow: 0, open: 0.98, gap: 0, curve: 0.46, gy: 0, r: 3 * Math.sin(3 * t), y: -3 + 5 * pulse(t, 0.72, 0.18) });
    },
    bored(p) {
      Object.assign(p, { lip: 0.74, brow: 0.4, tilt: -5 });
    },
    bonk(p, { t }) {
      Object.assign(p, { open: 0.04 + 0.96 * fade(t, 0.65, 1.3), bend: -1.15, brow: 0.96, tilt: -8, curve: -1, gap: 0.05 });
    },
    dizzy(p, { t, w }) {
      Object.assign(p, { swirl: 0, split: 7 * Math.sin(9 * t), gx: 10 * Math.cos(7 * t), gy: 8 * Math.sin(7 * t), skew: 6 * w, brow: 0.6, lip: 0.72 });
    },
  };

  // Second beats for variants 1 and 2, so a repeated mood does not play the same way twice.
  function cheer(p, { k, side }, B, L) {
    if (k === 1) p.wink += L;
    p.x += 15 * side * B;
    if (k === 2) p.y -= 12 * L;
    p.gap += 0.42 * B;
  }
  function ponder(p, { side }, B, L) {
    p.gx -= 22 * side * B;
    p.r += side * (10 * L - 17 * B);
    p.wink += 0.42 * B;
  }
  function nuzzle(p, { side }, B, L) {
    p.y += 10 * side * B;
    p.r += 13 * side * B;
    p.gap += 0.35 * B;
    p.open += 0.36 * L;
  }
  function sulk(p, { side }, B, L) {
    p.gx += 16 * side * B;
    p.wink += 0.7 * B;
    p.y -= 7 * L;
    p.curve += 0.6 * L;
  }
  function flinch(p, { side }, B, L) {
    p.r += 12 * side * B;
    p.split += 5 * B;
    p.open -= 0.7 * B;
    p.gx -= 14 * side * L;
  }
  const BEATS = {
    happy: cheer, excited: cheer, done: cheer, proud: cheer,
    curious: ponder, listen: ponder, thinking: ponder,
    content: nuzzle, love: nuzzle, shy: nuzzle,
    confused: sulk, offended: sulk, bored: sulk,
    scared: flinch, surprised: flinch, bonk: flinch, dizzy: flinch,
    sleep(p, { t, k, side }) {
      p.gap += 0.4 * pulse(t, 4 + k, 0.45);
      p.r += 2 * side * Math.sin(0.9 * t);
    },
    wake(p, { side }, B, L) {
      p.r += 12 * side * B;
      p.wink += 0.5 * L;
      p.s += 0.075 * B;
    },
    talk(p, { t, side }, B) {
      p.gx += 8 * side * Math.sin(3 * t);
      p.r += 7 * side * B;
    },
  };

  // The pose a mood aims for at clock u, t seconds into the mood.
  // o: { mood, t, u, k, side, flair, gaze: [x, y], glance: [x, y], night, blink, drag: [x, y], low }
  function targetPose(o) {
    const { mood, t, u, k = 0, side = 1, flair = 1, night = false, low = false } = o;
    const [X, Y] = o.gaze || [0, 0];
    const glance = o.glance || [0, 0];
    const drag = o.drag || [0, 0];
    const blink = o.blink === undefined ? -Infinity : o.blink;
    const b = Math.sin(2.35 * u + 0.23 * Math.sin(0.72 * u));
    const w = Math.sin(5 * t);
    const c = { t, u, k, side, X, Y, b, w, night };
    const p = restPose();
    p.y = 3 * b;
    p.r = 1.7 * Math.sin(1.52 * u);
    p.s = 1 - 0.014 * b;
    p.gx = 15 * X + glance[0];
    p.gy = 11 * Y + glance[1];
    if (BODY[mood]) BODY[mood](p, c, mood);
    if (FACE[mood]) FACE[mood](p, c);
    if (mood !== "sleep" && mood !== "wake") p.open *= 1 - Math.exp(-(((u - blink - 0.065) / 0.058) ** 2));
    p.y = p.y * flair + 0.45 * drag[1];
    p.x += 0.5 * drag[0];
    p.r += 0.7 * drag[0];
    p.s += 0.004 * Math.abs(drag[1]) - 0.004 * Math.abs(drag[0]);
    if ((k === 1 || k === 2) && BEATS[mood]) {
      const B = k === 1 ? pulse(t, 0.92, 0.22) : pulse(t, 1.28, 0.22);
      BEATS[mood](p, c, B, pulse(t, 1.65, 0.23));
    }
    if (low) {
      p.x = p.y = p.r = p.gx = p.gy = 0;
      p.s = 1;
    }
    return p;
  }

  // Springs in equal sub-steps of at most 1/120 s, so the frame rate does not change the motion.
  // spring: { pose, vel, lag, lagVel }, changed in place.
  function integrate(spring, target, dt) {
    const n = Math.max(1, Math.ceil(120 * dt - 1e-9));
    const h = dt / n;
    const { pose, vel } = spring;
    for (let i = 0; i < n; i++) {
      for (const c of CHANNELS) {
        const f = STIFF[c] || 20;
        vel[c] += h * (f * f * (target[c] - pose[c]) - 1.64 * f * vel[c]);
        pose[c] += vel[c] * h;
      }
      spring.lagVel += h * (165 * (pose.r - spring.lag) - 14 * spring.lagVel);
      spring.lag += h * spring.lagVel;
    }
    return spring;
  }

  // Frames per second for the engine's situation; 0 means every display frame.
  function frameRate({ low, mood, saving, active, restFor }) {
    if (low) return 8;
    if (mood === "sleep") return 12;
    const idle = isResting(mood) && !active;
    const long = restFor > 12000;
    if (saving) return idle ? (long ? 12 : 15) : 30;
    return idle ? (long ? 18 : 30) : 0;
  }

  // ==== The stepper =============================================================================
  // Pure: each function reads only its arguments and returns a new state, leaving the one it was
  // given as it was. `random` is where the chance in blinks, glances and variants comes from.

  function motionState() {
    return {
      spring: { pose: restPose(), vel: zeroPose(), lag: 0, lagVel: 0 },
      target: restPose(),
      state: "idle", start: 0, variants: {}, k: 0, side: 1, flair: 1,
      clock: 0, night: false,
      gaze: [0, 0], gazeAt: -Infinity, drag: [0, 0],
      nextBlink: 1.6, blink: -Infinity, second: null, nextGlance: 1, glance: [0, 0],
      rig: { sway: 0, swayVel: 0, lift: 0, liftVel: 0 },
    };
  }

  // A mood begins at the current clock: the lean wraps into one turn (the bend's lag with it) and
  // the mood takes its next variant, the first one at random.
  function enterMood(s, name, random) {
    const pose = { ...s.spring.pose };
    while (pose.r > 180) pose.r -= 360;
    while (pose.r < -180) pose.r += 360;
    const before = s.variants[name];
    const k = before === undefined ? Math.min(2, Math.floor(random() * 3)) : (before + 1) % 3;
    return {
      ...s, spring: { ...s.spring, pose, lag: pose.r }, state: name, start: s.clock,
      variants: { ...s.variants, [name]: k }, k, side: SIDES[k], flair: FLAIRS[k],
    };
  }

  // Accessories hang on a soft spring that trails the body's lean and vertical speed.
  function swing(rig, spring, dt) {
    const next = { ...rig };
    const n = Math.max(1, Math.ceil(120 * dt - 1e-9)), h = dt / n;
    const sway = clamp(spring.lag - spring.pose.r, -17, 17), lift = clamp(-0.02 * spring.vel.y, -1, 1);
    for (let i = 0; i < n; i++) {
      next.swayVel += h * (196 * (sway - next.sway) - 16 * next.swayVel);
      next.sway += h * next.swayVel;
      next.liftVel += h * (196 * (lift - next.lift) - 16 * next.liftVel);
      next.lift += h * next.liftVel;
    }
    return next;
  }

  // The state `dt` seconds on: the clock (slower for the slow look), blinks and glances when due,
  // the mood's target pose, the springs towards it, the drag's throw fading and the accessories.
  function stepMotion(s, dt, { random, low = false, slow = false }) {
    const u = s.clock + (slow ? RHYTHM.slowLook * dt : dt);
    let { nextBlink, blink, second, nextGlance, glance } = s;
    if (u >= nextBlink) {
      blink = u;
      nextBlink = u + RHYTHM.blinkEvery + RHYTHM.blinkSpread * random();
      if (random() < RHYTHM.twice) second = u + RHYTHM.twiceAfter;
    }
    if (u >= nextGlance) {
      glance = [random() * RHYTHM.glanceX - RHYTHM.glanceX / 2, random() * RHYTHM.glanceY - RHYTHM.glanceY / 2];
      nextGlance = u + RHYTHM.glanceEvery + RHYTHM.glanceSpread * random();
    }
    if (second !== null && u >= second) {
      blink = second;
      second = null;
    }
    const target = targetPose({
      mood: s.state, t: u - s.start, u, k: s.k, side: s.side, flair: s.flair,
      gaze: u - s.gazeAt < RHYTHM.gazeHold ? s.gaze : [0, 0], glance, night: s.night,
      blink, drag: s.drag, low,
    });
    const keep = Math.pow(RHYTHM.dragKeep, 60 * dt);
    const spring = integrate({ ...s.spring, pose: { ...s.spring.pose }, vel: { ...s.spring.vel } }, target, dt);
    return {
      ...s, clock: u, nextBlink, blink, second, nextGlance, glance, target, spring,
      drag: [s.drag[0] * keep, s.drag[1] * keep], rig: swing(s.rig, spring, dt),
    };
  }

  // The day's habits at a start: whether it is night, the record to store (null: leave it as it is)
  // and the greeting for a return after half an hour away. `text` is the stored record.
  function habitsAt({ ms, hour, text, mood, lab = false }) {
    const night = hour >= HABIT.nightFrom || hour < HABIT.nightTo;
    let record = null;
    try {
      record = JSON.parse(text);
    } catch {}
    const ok = record && typeof record === "object";
    const hours = ok && record.hours && typeof record.hours === "object" && !Array.isArray(record.hours) ? record.hours : {};
    const last = ok && Number.isFinite(record.last) ? record.last : null;
    if (last !== null && ms - last <= HABIT.apart) return { night, record: null, greet: null };
    const before = Number.isInteger(hours[hour]) && hours[hour] > 0 ? hours[hour] : 0;
    const next = { ...hours, [hour]: Math.min(HABIT.most, before + 1) };
    const greet = last !== null && mood === "idle" && !lab ? (next[hour] >= HABIT.eager ? "excited" : "happy") : null;
    return { night, record: { hours: next, last: ms }, greet };
  }

  // ==== The engine and its view ==================================================================

  // Path data as absolute segments {c, p: [[x, y]...], a: arc numbers}, so its points can be moved.
  function parsePath(d) {
    const tokens = String(d).match(/[a-df-zA-DF-Z]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g) || [];
    const out = [];
    let i = 0, cmd = "", x = 0, y = 0, sx = 0, sy = 0;
    const num = () => Number(tokens[i++]);
    const isCmd = (s) => /^[a-zA-Z]$/.test(s);
    while (i < tokens.length) {
      if (isCmd(tokens[i])) cmd = tokens[i++];
      else if (!cmd || /[zZ]/.test(cmd)) break;
      const rel = cmd !== cmd.toUpperCase();
      const C = cmd.toUpperCase();
      const pt = () => {
        const px = num(), py = num();
        return rel ? [x + px, y + py] : [px, py];
      };
      if (C === "Z") {
        out.push({ c: "Z", p: [] });
        x = sx;
        y = sy;
        continue;
      }
      const need = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7 }[C];
      if (!need || i + need > tokens.length || tokens.slice(i, i + need).some(isCmd)) break;
      let seg;
      if (C === "H") seg = { c: "L", p: [[rel ? x + num() : num(), y]] };
      else if (C === "V") seg = { c: "L", p: [[x, rel ? y + num() : num()]] };
      else if (C === "A") {
        const a = [num(), num(), num(), num(), num()];
        seg = { c: "A", a, p: [pt()] };
      } else {
        const p = [];
        for (let n = 0; n < need / 2; n++) p.push(pt());
        seg = { c: C, p };
      }
      out.push(seg);
      [x, y] = seg.p[seg.p.length - 1];
      if (C === "M") {
        sx = x;
        sy = y;
        cmd = rel ? "l" : "L";
      }
    }
    return out;
  }

  const fix = (v) => {
    const s = v.toFixed(2);
    return s === "-0.00" ? "0.00" : s;
  };

  // Bends the tips sideways by `flex` while the centre (156, 155) stays put.
  function flexPath(segments, flex) {
    const move = ([px, py]) => {
      const dx = px - 156, dy = py - 155;
      const k = flex / 155 * (Math.hypot(dx, dy) / 158) ** 3;
      return fix(px - k * dy) + " " + fix(py + k * dx);
    };
    return segments.map((s) => s.c + (s.a ? s.a.join(" ") + " " : "") + s.p.map(move).join(" ")).join("");
  }

  const num = (v) => String(Math.round(v * 100) / 100);

  // How far each channel moves the drawing, in view-box units per unit of the channel: a turn or a
  // squash swings the tips, about 158 units out; an opacity counts as 40 units per full step.
  const REACH = { x: 1, y: 1, r: 2.76, s: 158, gx: 1, gy: 1, open: 20, wink: 20, bend: 21, mouth: 29,
    curve: 19, gap: 25, blush: 40, swirl: 0, brow: 20, tilt: 1, skew: 1, split: 1, lip: 29 };
  // A change of the drawing smaller than this part of a screen pixel is not handed to the page.
  const PIXEL_STEP = 0.25;
  // The channels that change the face's own shape.
  const FACE_SHAPE = ["open", "wink", "bend", "mouth", "curve", "gap", "blush", "brow", "tilt", "skew", "split", "lip"];
  // The standard deviation of a CSS drop shadow's Gaussian, as a part of its blur length.
  const SHADOW_DEVIATION = 1;

  function eyeShape(pose, side) {
    const cx = 176 + side * (21 + pose.split), cy = 158 + side * 0.87 * pose.split;
    const o = Math.max(0, pose.open - (side > 0 ? pose.wink : 0));
    const c = clamp(1 - o);
    const w = 12 + 5 * c, h = 4 + 20 * o, e = -21 * pose.bend * c;
    const top = num(e - 1.33 * h), low = num(e + 1.33 * h), W = num(w), nW = num(-w);
    return {
      d: `M${nW} 0C${nW} ${top} ${W} ${top} ${W} 0C${W} ${low} ${nW} ${low} ${nW} 0Z`,
      transform: `translate(${num(cx)} ${num(cy)}) rotate(${num(12 * o + side * pose.split)})`,
      cx,
    };
  }

  function browShape(pose, side, cx) {
    const H = 124 - 6 * pose.brow + side * pose.skew;
    return `M${num(cx - 11 * side)} ${num(H + pose.tilt)}Q${num(cx)} ${num(H - 8)} ${num(cx + 11 * side)} ${num(H - pose.tilt)}`;
  }

  function mouthShape(pose) {
    const m = clamp(pose.mouth), W = 29 * m, M = 19 * pose.curve, G = 25 * clamp(pose.gap), l = clamp(pose.lip);
    const up = num(198 + 0.68 * M - G * (0.35 + 0.46 * l)), down = num(198 + 0.68 * M + G + 6);
    const a = num(175 - W), b = num(175 + W), ia = num(175 - W * l), ib = num(175 + W * l);
    return {
      d: `M${a} 198C${ia} ${up} ${ib} ${up} ${b} 198C${ib} ${down} ${ia} ${down} ${a} 198Z`,
      width: num(5 * m), opacity: num(clamp(3 * m)),
      tongue: { cy: num(198 + 0.5 * M + 0.5 * G), rx: num(0.42 * W), ry: num(0.17 * G), opacity: num(clamp((G - 10) / 10) * (1 - l)) },
    };
  }

  // `name` or `name=...` as a word of the query or the fragment.
  const hasSwitch = (address, name) => new RegExp(`[?&#]${name}(?:[=&#]|$)`).test(address || "");

  function readSample(v) {
    return v && typeof v === "object" ? { x: +v.x, y: +v.y, t: +v.t } : null;
  }

  // What the engine needs from its page, as plain functions so tests can stand in for them.
  function pageEnv(win) {
    const doc = win.document;
    const media = win.matchMedia ? win.matchMedia("(prefers-reduced-motion: reduce)") : null;
    return {
      win, doc, media,
      address: String(win.location && win.location.href || ""),
      now: () => win.performance.now(),
      date: () => Date.now(),
      random: Math.random,
      raf: (fn) => win.requestAnimationFrame(fn),
      caf: (id) => win.cancelAnimationFrame(id),
      setTimer: (fn, ms) => win.setTimeout(fn, ms),
      clearTimer: (id) => win.clearTimeout(id),
      storage: () => win.localStorage,
      hidden: () => doc.hidden,
      lowMotion: () => !!(media && media.matches) || !!(doc.body && doc.body.classList.contains("quiet")),
      // The mascot page's state, read-only properties pet.js publishes; a page without pet.js reads resting values.
      page: {
        paused: () => (typeof paused !== "undefined" ? !!paused : false),
        look: () => (typeof lookData !== "undefined" ? lookData : null),
        last: () => (typeof last !== "undefined" ? last : null),
        armed: () => (typeof armed !== "undefined" ? !!armed : false),
        shadows: () => (typeof shadows !== "undefined" && Array.isArray(shadows) ? shadows : null),
      },
    };
  }

  class IrtaMotionEngine {
    constructor(env) {
      this.env = env || pageEnv(window);
      this.motion = motionState();   // what the stepper works on; its fields read as the engine's own
      this.since = 0;
      this.prev = null;
      this.rate = 0;
      this.due = 0;
      this.activeUntil = 0;
      this.saving = false;
      this.seen = true;
      this.halted = !!this.env.page.paused();
      this.frame = 0;
      this.timer = 0;
      this.frames = 0;
      this.ahead = null;   // steps worked out before they are due (see lookAhead)
      this.lab = hasSwitch(this.env.address, "lab");
      this.hero = hasSwitch(this.env.address, "hero62");

      this.view = new MotionView(this.env);
      this.wrap();
      this.view.mount();
      this.listen();
      const body = this.env.doc && this.env.doc.body;
      this.play((body && body.dataset.state) || "idle");
      this.draw(this.env.lowMotion());
      this.habits();
      this.schedule();
    }

    // The page's hooks keep their meaning; the engine adds its motion around them.
    wrap() {
      const win = this.env.win;
      if (!win) return;
      this.pageMood = win.mood;
      this.pagePause = win.pausePet;
      this.pageMoved = win.petMoved;
      win.mood = (name) => this.mood(name);
      win.pausePet = (flag) => this.pausePet(flag);
      win.petMoved = (...sample) => this.petMoved(...sample);
    }

    mood(name) {
      if (this.env.page.paused()) return;
      if ((this.state === "sleep" || this.state === "wake") && WAKERS.has(name)) name = "wake";
      if (name === this.state && name !== "idle" && this.clock - this.start < 0.55) return;
      if (typeof this.pageMood === "function") this.pageMood(name);
      this.play(name);
    }

    play(name) {
      this.motion = enterMood(this.motion, name, this.env.random);
      this.since = this.env.now();
      this.schedule();
    }

    pausePet(flag) {
      if (typeof this.pagePause === "function") this.pagePause(flag);
      this.halted = !!this.env.page.paused();
      this.schedule();
    }

    petMoved(x, y, t, scale, dx, dy) {
      const prev = readSample(this.env.page.last());
      if (prev && this.env.page.armed() && t > prev.t && t - prev.t < 130) {
        const k = scale > 0 ? scale : 1;
        const a = (x - prev.x) / k, b = (y - prev.y) / k;
        if (Number.isFinite(a) && Number.isFinite(b)) this.drag = [clamp(a, -20, 20), clamp(b, -20, 20)];
      }
      this.poke();
      if (typeof this.pageMoved === "function") this.pageMoved(x, y, t, scale, dx, dy);
    }

    // Pointer or drag activity: full speed for 800 ms, and at once if the engine was resting.
    poke() {
      const now = this.env.now();
      this.activeUntil = now + 800;
      if (!this.halted && this.rateAt(now) !== this.rate) this.schedule();
    }

    look(x, y) {
      this.gaze = [clamp(x, -1, 1), clamp(y, -1, 1)];
      this.gazeAt = this.clock;
    }

    rateAt(now) {
      return frameRate({
        low: this.env.lowMotion(), mood: this.state, saving: this.saving,
        active: now < this.activeUntil, restFor: now - Math.max(this.activeUntil, this.since),
      });
    }

    schedule() {
      const env = this.env;
      if (this.timer) env.clearTimer(this.timer);
      if (this.frame) env.caf(this.frame);
      this.timer = 0;
      this.frame = 0;
      this.due = 0;
      this.ahead = null;
      this.shown = null;
      if (!this.halted && this.seen && !env.hidden()) this.request();
    }

    request() {
      if (!this.frame) this.frame = this.env.raf(() => {
        this.frame = 0;
        this.tick();
      });
    }

    tick() {
      const env = this.env;
      const now = env.now();
      if (this.halted || !this.seen || env.hidden()) return;
      if (this.prev !== null && now < this.prev) {
        // The clock went back: the stored times move with it, or the engine would wait for them.
        const by = now - this.prev;
        this.since += by;
        this.activeUntil += by;
        this.due = 0;
        this.prev = now - 1000 / 60;
      }
      if (this.due && now < this.due - 1) return this.wait(this.due - now);
      const low = env.lowMotion();
      const look = env.page.look();
      const slow = Array.isArray(look) && look[3] === 1;
      const ahead = this.ahead;
      this.ahead = null;
      if (ahead && ahead.from === this.motion && ahead.low === low && ahead.slow === slow) {
        // The steps worked out at the last frame, up to the first one that draws.
        this.motion = ahead.state;
        this.frames += ahead.steps;
      } else {
        // The cap keeps a stall from jumping the motion; paced frames may be further apart than it.
        const cap = this.rate ? Math.max(0.075, 1 / this.rate + 0.02) : 0.075;
        const dt = this.prev === null ? 1 / 60 : clamp((now - this.prev) / 1000, 0, cap);
        this.motion = stepMotion(this.motion, dt, { random: env.random, low, slow });
        this.frames++;
      }
      this.prev = now;
      this.draw(low);
      if (low && isResting(this.state) && this.clock - this.start > 1) {
        this.rate = 8;
        this.due = 0;
        return;
      }
      this.pace(now);
    }

    // The next frame: at once at full speed, otherwise on a timer that wakes just before it is due.
    pace(now) {
      const rate = this.rateAt(now);
      if (!rate) {
        this.rate = 0;
        this.due = 0;
        return this.request();
      }
      const step = 1000 / rate;
      const from = rate === this.rate && this.due && now - this.due < step ? this.due : now;
      this.rate = rate;
      this.due = from + step * this.lookAhead(rate, now);
      this.wait(this.due - now);
    }

    // At a paced rate most steps move the drawing by less than can be seen: they are worked out now,
    // up to the first that draws (within a second, and not past the change to the longer rest's rate),
    // and the page sleeps until that one is due instead of waking for each. Anything that changes the
    // motion meanwhile (a mood, the pointer, the look) drops them. Answers how many steps ahead.
    lookAhead(rate, now) {
      const low = this.env.lowMotion();
      const look = this.env.page.look();
      const slow = Array.isArray(look) && look[3] === 1;
      const restFor = now - Math.max(this.activeUntil, this.since);
      const before = restFor <= 12000 ? Math.floor((12000 - restFor) * rate / 1000) : rate;
      const most = Math.max(1, Math.min(rate, before));
      const from = this.motion;
      let state = from, steps = 0;
      while (steps < most) {
        state = stepMotion(state, 1 / rate, { random: this.env.random, low, slow });
        steps++;
        if (this.view.moved(state.spring.pose, low, clamp(state.spring.lag - state.spring.pose.r, -17, 17))) break;
      }
      this.ahead = { from, state, steps, low, slow };
      return steps;
    }

    // A paced frame runs on the timer itself: a display frame asked for at rest makes WebKit render
    // (and the host composite) even when the step then draws nothing.
    wait(ms) {
      this.timer = this.env.setTimer(() => {
        this.timer = 0;
        this.tick();
      }, Math.max(0, ms));
    }

    // The day's habits, from the stored record; a start counts once per half hour.
    habits() {
      const env = this.env;
      const ms = env.date();
      let store = null, text = null;
      try {
        store = env.storage();
        text = store.getItem(HABIT.key);
      } catch {}
      const habit = habitsAt({ ms, hour: new Date(ms).getHours(), text, mood: this.state, lab: this.lab });
      this.night = habit.night;
      if (!store) return;
      if (habit.record) {
        try {
          store.setItem(HABIT.key, JSON.stringify(habit.record));
        } catch {}
      }
      if (habit.greet) this.mood(habit.greet);
    }

    // ---- the page's events ----

    listen() {
      const { win, doc, media } = this.env;
      if (!win || !doc) return;
      const again = () => this.schedule();
      const pet = doc.getElementById("pet");
      if (pet) {
        const point = (e) => {
          const box = pet.getBoundingClientRect();
          if (box.width && box.height) this.look((e.clientX - box.left) / box.width * 2 - 1, (e.clientY - box.top) / box.height * 2 - 1);
          this.poke();
        };
        pet.addEventListener("pointerenter", point);
        pet.addEventListener("pointermove", point);
        pet.addEventListener("pointerleave", () => this.look(0, 0));
        if (win.IntersectionObserver) {
          new win.IntersectionObserver((entries) => {
            const e = entries[entries.length - 1];
            if (e.isIntersecting === this.seen) return;
            this.seen = e.isIntersecting;
            again();
          }).observe(pet);
        }
      }
      doc.addEventListener("visibilitychange", again);
      win.addEventListener("pageshow", again);
      if (media) {
        if (media.addEventListener) media.addEventListener("change", again);
        else if (media.addListener) media.addListener(again);
      }
      win.addEventListener("storage", (e) => {
        if (e.key === keys.look) again();
      });
      // Moods the page enters on its own paths still reach the engine.
      if (doc.body && win.MutationObserver) {
        new win.MutationObserver(() => {
          const state = doc.body.dataset.state;
          if (state && state !== this.state && !this.halted) this.play(state);
        }).observe(doc.body, { attributes: true, attributeFilter: ["data-state"] });
      }
      this.embed();
      if (this.hero || this.lab) {
        const fit = () => {
          const z = this.hero ? Math.min(2.7, win.innerHeight / 98, win.innerWidth / 100)
            : Math.min(2.5, win.innerHeight / 99, win.innerWidth / 104);
          doc.documentElement.style.zoom = String(z);
        };
        fit();
        win.addEventListener("resize", fit);
      }
      if (this.lab) win.addEventListener("message", (e) => this.onMessage(e));
    }

    // Inside another page: that page's power-saving flag sets the resting rates.
    embed() {
      const win = this.env.win;
      let parent = null;
      try {
        if (win.parent && win.parent !== win && win.parent.location.origin === win.location.origin) parent = win.parent;
      } catch {}
      if (!parent) return;
      const read = () => {
        try {
          this.saving = !!parent.irtaSaver64;
        } catch {
          this.saving = false;
        }
        this.schedule();
      };
      const on = () => {
        try {
          parent.addEventListener("irta-power", read);
        } catch {}
        read();
      };
      on();
      win.addEventListener("pageshow", (e) => {
        if (e.persisted) on();
      });
      win.addEventListener("pagehide", () => {
        try {
          parent.removeEventListener("irta-power", read);
        } catch {}
      });
    }

    onMessage(e) {
      const win = this.env.win;
      if (win.parent === win || e.source !== win.parent) return;
      try {
        if (e.origin !== win.location.origin || win.parent.location.origin !== win.location.origin) return;
      } catch {
        return;
      }
      const data = e.data;
      if (!data || typeof data !== "object") return;
      if ("skin61" in data) {
        const skin = data.skin61, look = this.env.page.look();
        if (Number.isInteger(skin) && skin >= 0 && skin <= 5 && Array.isArray(look) && typeof win.applyLook === "function") {
          const next = look.slice();
          next[5] = skin;
          win.applyLook(next);
        }
      }
      if ("outfit61" in data) {
        const ids = data.outfit61;
        if (Array.isArray(ids) && ids.length <= 4 && ids.every((n) => Number.isInteger(n) && n >= 1 && n <= 18)) {
          const layer = this.env.doc.getElementById("accessory");
          if (layer) layer.replaceChildren();
        }
      }
      if ("demo" in data && DEMOS.has(data.demo)) this.mood(data.demo);
    }

    draw(low) {
      this.view.draw(this.motion, low);
    }
  }

  // The view: the drawing's layers, and each motion state applied to them. It writes an attribute
  // or a transform only when its value changes, and draws nothing for a step too small to see.
  class MotionView {
    constructor(env) {
      this.env = env;
      this.dom = null;
      this.written = new Map();
      this.body = "";
      this.shown = null;   // the pose last drawn, or null when the next frame must draw
      this.unit = 0;       // screen pixels per view-box unit, measured when a frame draws
      this.cast = null;    // the page's shadow list the shade layer was built for
      this.grid = null;    // view-box units to the layers' CSS pixels, once laid out
      this.faceShown = null;  // the pose the face's shape was last drawn for
      this.flex = 0;
      this.drawn = 0;      // frames whose drawing reached the page
      this.bendLag = 0;
    }

    mount() {
      const doc = this.env.doc;
      const star = doc && doc.getElementById("star");
      if (!star) return;
      const make = (tag, attrs, parent) => {
        const el = doc.createElementNS(SVG, tag);
        for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
        if (parent) parent.appendChild(el);
        return el;
      };
      const style = doc.createElement("style");
      style.id = "motion60";
      // Hidden parts keep no animation either: a running one still costs a tick per display frame.
      style.textContent = "#eyes,#surprise,#surprise *,#love,#smile,#spiral,#spiral *,#zzz,#dots{display:none!important;animation:none!important}" +
        "#star{animation:none!important;transition:none!important;transform-box:view-box!important;transform-origin:0 0!important}" +
        "#pet svg{transform:none!important;transition:none!important}" +
        "#pet>svg{filter:none!important;position:relative;will-change:transform}#pet>#shade60{z-index:-2}#pet>#ground60{z-index:-1}" +
        "#pet>#front60{z-index:1}#pet>#shade60,#pet>#ground60,#pet>#front60{pointer-events:none}" +
        "body:not([data-state=excited]) #ring{display:none!important}#ring .orbit{animation:none!important}" +
        "body[data-state=excited] #ring .orbit{display:grid!important}";
      doc.head.appendChild(style);

      // The drawing, its face, its ground shadow and its drop shadow are layers of their own, moved
      // by transforms: a new transform only composites the kept layer, while any change inside the
      // SVG repaints it. The face shape itself is redrawn only when it changes.
      const svg = star.ownerSVGElement;
      const layer = (id) => make("svg", { id, "aria-hidden": "true", focusable: "false", viewBox: svg.getAttribute("viewBox") || "" });
      const front = svg && svg.parentNode ? layer("front60") : null;
      const face = make("g", { class: "face60" }, front);
      const cheeks = [-1, 1].map((s) => make("ellipse", { cx: 174 + 48 * s, cy: 182, rx: 16, ry: 9, fill: "#ff7b99", opacity: 0 }, face));
      const eyes = [-1, 1].map(() => make("path", {}, face));
      const mouth = make("path", { "stroke-linejoin": "round", "stroke-linecap": "round" }, face);
      const tongue = make("ellipse", { cx: 175, cy: 198, rx: 0, ry: 0, fill: "#ff8399", opacity: 0 }, face);
      const brows = [-1, 1].map(() => make("path", { fill: "none", "stroke-width": 6, "stroke-linecap": "round", opacity: 0 }, face));
      const accessory = doc.getElementById("accessory");
      if (!front) star.insertBefore(face, accessory && accessory.parentNode === star ? accessory : null);
      const ground = front ? layer("ground60") : null;
      const shadow = make("ellipse", { class: "shadow60", cx: 156, cy: 309, rx: 76, ry: 8, fill: "#182953", opacity: front ? 0.16 : 0 }, ground);
      if (!ground) star.parentNode.insertBefore(shadow, star);

      // The drawing's drop shadow, worked out once in a layer under the drawing (and under the 3D
      // body, which keeps the drawing's outline): as a filter it would be redone on every frame.
      let shade = null, cast = null;
      if (front && star.querySelector("#outline")) {
        shade = layer("shade60");
        cast = make("filter", { id: "cast60", filterUnits: "userSpaceOnUse", "color-interpolation-filters": "sRGB" }, make("defs", {}, shade));
        const silhouette = make("g", { filter: "url(#cast60)" }, shade);
        make("use", { href: "#outline" }, silhouette);
        if (accessory && accessory.parentNode === star) make("use", { href: "#accessory" }, silhouette);
      }
      // After the drawing, so the page's first SVG in the button stays the drawing.
      if (front) svg.after(...[ground, front, shade].filter(Boolean));

      const outline = [...star.children].find((el) => el.localName === "path") || null;
      const d = outline && outline.getAttribute("d");
      this.dom = {
        style, star, face, cheeks, eyes, mouth, tongue, brows, shadow, outline, d, shade, cast, front, ground, accessory,
        segments: d ? parsePath(d) : null,
        svg, pet: doc.getElementById("pet"), ring: doc.getElementById("ring"),
        eyeColour: doc.getElementById("eyes"),
      };
    }

    set(el, name, value) {
      let seen = this.written.get(el);
      if (!seen) this.written.set(el, (seen = {}));
      if (seen[name] === value) return;
      seen[name] = value;
      el.setAttribute(name, value);
    }

    // Whether the pose moved the drawing by a visible step since the frame last drawn.
    moved(p, low, bendLag = this.bendLag) {
      const shown = this.shown;
      if (!shown || shown.low !== low || !this.unit) return true;
      const step = PIXEL_STEP / this.unit;
      for (const c in REACH) if (Math.abs(p[c] - shown.pose[c]) * REACH[c] >= step) return true;
      return Math.abs(bendLag - shown.lag) * 0.58 >= 0.5;
    }

    measure() {
      const svg = this.dom && this.dom.svg;
      const m = svg && svg.getScreenCTM && svg.getScreenCTM();
      const win = this.env.win;
      this.unit = m ? Math.hypot(m.a, m.b) * ((win && win.devicePixelRatio) || 1) : 0;
    }

    draw(motion, low) {
      const dom = this.dom;
      const { pose: p, vel, lag } = motion.spring;
      this.bendLag = clamp(lag - p.r, -17, 17);
      if (!this.moved(p, low)) return;
      const forced = !this.shown;
      if (forced) this.measure();
      this.shown = { pose: { ...p }, lag: this.bendLag, low };
      this.drawn++;
      const renderer = this.env.win && this.env.win.mesh61;
      if (typeof renderer === "function") {
        try {
          renderer(p, vel, this.bendLag, low, motion.clock);
        } catch {}
      }
      if (!dom) return;
      // After the renderer, which decides whether the drawing shows at all.
      const hidden = this.starHidden();
      this.veil(hidden);
      const inside = !hidden && this.faceInside();
      this.place(p, low, forced, hidden, inside);
      if (hidden) return;
      const flex = low ? 0 : Math.round((0.58 * this.bendLag + 3 * vel.s) * 2) / 2;
      if (flex !== this.flex && dom.segments) {
        this.flex = flex;
        dom.outline.setAttribute("d", flex === 0 ? dom.d : flexPath(dom.segments, flex));
      }
      const colour = (dom.eyeColour && (dom.eyeColour.style.fill || dom.eyeColour.getAttribute("fill"))) || "#fff";
      this.set(dom.face, "fill", colour);
      for (const el of [...dom.brows, dom.mouth]) this.set(el, "stroke", colour);
      if (!forced && !this.reshaped(p, inside)) return;
      this.faceShown = { ...p };
      this.set(dom.face, "transform", `${inside ? `translate(${num(p.gx)} ${num(p.gy)}) ` : ""}rotate(6 174 158)`);
      [-1, 1].forEach((side, i) => {
        const eye = eyeShape(p, side);
        this.set(dom.eyes[i], "d", eye.d);
        this.set(dom.eyes[i], "transform", eye.transform);
        this.set(dom.brows[i], "d", browShape(p, side, eye.cx));
        this.set(dom.brows[i], "opacity", num(clamp(p.brow)));
        this.set(dom.cheeks[i], "opacity", num(0.78 * clamp(p.blush)));
      });
      const mouth = mouthShape(p);
      this.set(dom.mouth, "d", mouth.d);
      this.set(dom.mouth, "stroke-width", mouth.width);
      this.set(dom.mouth, "opacity", mouth.opacity);
      this.set(dom.tongue, "cy", mouth.tongue.cy);
      this.set(dom.tongue, "rx", mouth.tongue.rx);
      this.set(dom.tongue, "ry", mouth.tongue.ry);
      this.set(dom.tongue, "opacity", mouth.tongue.opacity);
    }

    // Whether the face's own shape moved by a visible step since it was last drawn; the gaze moves
    // the face layer instead, unless the face is drawn inside the star.
    reshaped(p, inside) {
      const was = this.faceShown;
      if (!was || !this.unit) return true;
      const step = PIXEL_STEP / this.unit;
      for (const c of FACE_SHAPE) if (Math.abs(p[c] - was[c]) * REACH[c] >= step) return true;
      return inside && (Math.abs(p.gx - was.gx) >= step || Math.abs(p.gy - was.gy) >= step);
    }

    // Asleep the page fades the whole star, face and all, as one group: the face goes back into the
    // drawing then, or the body would show through the faded face.
    faceInside() {
      const { face, front, star, accessory } = this.dom;
      const body = this.env.doc.body;
      const inside = !front || !!(body && body.dataset.state === "sleep");
      const home = inside ? star : front;
      if (face.parentNode !== home) {
        if (inside) star.insertBefore(face, accessory && accessory.parentNode === star ? accessory : null);
        else front.appendChild(face);
        this.faceShown = null;
        this.faceBody = "";
      }
      return inside;
    }

    // The layers beside the drawing show only while the drawing does (not under the 3D body), and
    // hidden they are no layers of their own, which the compositor would still go through.
    veil(hidden) {
      const v = hidden ? "hidden" : "";
      if (v === this.veiled) return;
      this.veiled = v;
      const { svg, front, ground } = this.dom;
      for (const el of [front, ground]) if (el) el.style.visibility = v;
      for (const el of [svg, front, ground]) if (el) el.style.setProperty("will-change", hidden ? "auto" : "");
    }

    // The star's pose as transforms of the layers, in their CSS pixels about the star's centre.
    place(p, low, forced, hidden, inside) {
      const dom = this.dom;
      if (!dom.front) return;
      const grid = forced || !this.grid ? this.layout() : this.grid;
      if (!grid) return;
      const list = this.env.page.shadows();
      if (dom.shade && list !== this.cast) this.castShadow(list, grid.k);
      const k = grid.k, s = Math.max(0.7, p.s);
      const body = `translate(${num(k * p.x)}px,${num(k * p.y)}px) rotate(${num(p.r)}deg) scale(${num(1 / s ** 0.68)},${num(s)})`;
      // Under the 3D body only the shadow layer shows.
      if (dom.shade) this.restyle(dom.shade, "shadeBody", body);
      if (hidden) return;
      this.restyle(dom.svg, "body", body);
      this.restyle(dom.front, "faceBody", inside ? body : `${body} translate(${num(k * p.gx)}px,${num(k * p.gy)}px)`);
      // The ground shadow narrows as the star rises and fades with height.
      this.restyle(dom.ground, "groundBody", `scale(${(Math.max(22, 76 + p.y) / 76).toFixed(3)},1)`);
      const fade = low ? "0" : num(clamp((50 + p.y) / 50));
      if (fade !== this.groundFade) dom.ground.style.opacity = this.groundFade = fade;
    }

    restyle(el, key, transform) {
      if (transform === this[key]) return;
      this[key] = transform;
      el.style.setProperty("transform", transform, "important");
    }

    // Where the view box falls in the layers' CSS pixels; null until the drawing is laid out.
    layout() {
      const { svg, front, ground, shade } = this.dom;
      this.grid = null;
      const box = svg.viewBox && svg.viewBox.baseVal;
      const w = svg.clientWidth, h = svg.clientHeight;
      if (!box || !box.width || !box.height || !w || !h) return null;
      const k = Math.min(w / box.width, h / box.height);
      const at = (x, y) => `${num((w - k * box.width) / 2 + k * (x - box.x))}px ${num((h - k * box.height) / 2 + k * (y - box.y))}px`;
      const key = [w, h, k].join();
      if (key !== this.laid) {
        this.laid = key;
        this.body = this.shadeBody = this.faceBody = this.groundBody = "";
        for (const el of [svg, front, shade]) if (el) el.style.setProperty("transform-origin", at(156, 155), "important");
        ground.style.setProperty("transform-origin", at(156, 309), "important");
        for (const el of [front, ground, shade]) {
          if (!el) continue;
          el.setAttribute("width", w);
          el.setAttribute("height", h);
        }
        this.cast = null;
      }
      return (this.grid = { k });
    }

    // The page's drop shadows as one filter that gives the shadows without the drawing itself: each
    // shadow falls from the drawing with the shadows before it, as the page's filter list does.
    castShadow(list, k) {
      const { cast, svg } = this.dom;
      this.cast = list;
      const box = svg.viewBox.baseVal;
      const doc = this.env.doc;
      const parts = [];
      const add = (tag, attrs) => {
        const el = doc.createElementNS(SVG, tag);
        for (const [a, v] of Object.entries(attrs)) el.setAttribute(a, v);
        parts.push(el);
        return el;
      };
      let reach = 0, from = "SourceGraphic";
      const shadows = (Array.isArray(list) ? list : []).filter((c) => Array.isArray(c) && c.length === 4 && c.slice(0, 3).every(Number.isFinite));
      shadows.forEach(([x, y, blur, colour], i) => {
        reach = Math.max(reach, 3 * blur + Math.hypot(x, y));
        add("feGaussianBlur", { in: from, stdDeviation: num(SHADOW_DEVIATION * blur / k), result: `b${i}` });
        add("feOffset", { in: `b${i}`, dx: num(x / k), dy: num(y / k), result: `o${i}` });
        add("feFlood", { "flood-color": String(colour), result: `f${i}` });
        add("feComposite", { in: `f${i}`, in2: `o${i}`, operator: "in", result: `s${i}` });
        if (i < shadows.length - 1) {
          const merge = add("feMerge", { result: `c${i}` });
          for (const node of [`s${i}`, from]) merge.appendChild(doc.createElementNS(SVG, "feMergeNode")).setAttribute("in", node);
          from = `c${i}`;
        }
      });
      const all = add("feMerge", {});
      for (let i = shadows.length - 1; i >= 0; i--) all.appendChild(doc.createElementNS(SVG, "feMergeNode")).setAttribute("in", `s${i}`);
      const m = (reach + 2) / k;
      for (const [a, v] of [["x", box.x - m], ["y", box.y - m], ["width", box.width + 2 * m], ["height", box.height + 2 * m]]) cast.setAttribute(a, num(v));
      cast.replaceChildren(...parts);
    }

    // The 3D renderer hides the SVG star while it draws the body itself.
    starHidden() {
      const { svg, star } = this.dom;
      return [svg, star].some((el) => el && (el.hidden || el.style.display === "none" || el.style.visibility === "hidden"));
    }
  }

  // The motion state's fields read and write as the engine's own (the view and the tests use them).
  for (const name of Object.keys(motionState())) {
    Object.defineProperty(IrtaMotionEngine.prototype, name, {
      get() { return this.motion[name]; },
      set(value) { this.motion = { ...this.motion, [name]: value }; },
    });
  }
  for (const name of ["pose", "vel"]) {
    Object.defineProperty(IrtaMotionEngine.prototype, name, { get() { return this.motion.spring[name]; } });
  }
  // And the view's, for the tests and the benchmarks that look at what was drawn.
  for (const name of ["dom", "shown", "unit", "flex", "drawn", "bendLag"]) {
    Object.defineProperty(IrtaMotionEngine.prototype, name, {
      get() { return this.view[name]; },
      set(value) { this.view[name] = value; },
    });
  }

  // Under node (tests) the pieces are exported; in a page the engine starts at once.
  if (typeof module === "object" && module && module.exports) {
    module.exports = {
      IrtaMotionEngine, targetPose, integrate, parsePath, flexPath, restPose, CHANNELS,
      motionState, enterMood, stepMotion, habitsAt, frameRate, RHYTHM, HABIT,
    };
  }
  else {
    window.irtaMotion = new IrtaMotionEngine();
  }
})();
