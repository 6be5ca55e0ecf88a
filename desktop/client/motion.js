// Provides: entrance, cycleWords. Uses: gsap.
// Entrance and word-cycling animations over GSAP; none at all when reduced motion is asked for
// (or the kit failed to load), so every element simply stands where it belongs.
(() => {
  "use strict";
  const reduced = matchMedia("(prefers-reduced-motion: reduce)");
  const kit = () => (!reduced.matches && typeof gsap === "object" && gsap ? gsap : null);

  // Elements rise and fade in, one after another; the end state is the plain layout.
  function entrance(targets, { stagger = 0.035, y = 8 } = {}) {
    const list = [...(targets || [])].filter((t) => t instanceof Element);
    const g = kit();
    if (!g || !list.length) return;
    g.killTweensOf(list);
    g.fromTo(list, { opacity: 0, y }, { opacity: 1, y: 0, duration: 0.32, ease: "power2.out", stagger, clearProps: "opacity,transform" });
  }

  // One element shows each word in turn; with reduced motion it keeps the first.
  const cycles = new WeakMap();
  function cycleWords(element, words, every = 2600) {
    if (!(element instanceof Element) || !Array.isArray(words) || !words.length) return;
    clearInterval(cycles.get(element));
    element.textContent = String(words[0]);
    if (words.length < 2 || !kit()) return;
    let i = 0;
    const timer = setInterval(() => {
      const g = kit();
      if (!element.isConnected || !g) return clearInterval(timer);
      i = (i + 1) % words.length;
      g.to(element, { opacity: 0, y: -4, duration: 0.18, onComplete: () => {
        element.textContent = String(words[i]);
        g.fromTo(element, { opacity: 0, y: 4 }, { opacity: 1, y: 0, duration: 0.22, clearProps: "opacity,transform" });
      } });
    }, every);
    cycles.set(element, timer);
  }

  Object.assign(window, { entrance, cycleWords });
})();
