// Provides: LAYER_MAX, validLayer, splitOutfit, loadLayers, wornLayers. Uses: keys.
// Accessory layers: the list format the studio sends (a look and five numbers per layer) and `outfit9`.
(() => {
  "use strict";

  // Inclusive ranges of a layer: accessory id, colour (16777216 = the accessory's own), size, x, y.
  const LAYER_RANGES = Object.freeze([[1, 18], [0, 16777216], [45, 175], [0, 200], [0, 200]]);
  const LAYER_MAX = 18;

  function validLayer(g) {
    return Array.isArray(g) && g.length === 5 &&
      g.every((n, i) => Number.isInteger(n) && n >= LAYER_RANGES[i][0] && n <= LAYER_RANGES[i][1]);
  }

  // Splits an `apply` list into { look, layers }, or null when its shape or any layer is invalid.
  // The look itself is checked by whoever applies it.
  function splitOutfit(list) {
    if (!Array.isArray(list) || list.length < 9 || (list.length - 9) % 5 !== 0) return null;
    const layers = [];
    for (let i = 9; i < list.length; i += 5) layers.push(list.slice(i, i + 5));
    if (layers.length > LAYER_MAX || !layers.every(validLayer)) return null;
    return { look: list.slice(0, 9), layers };
  }

  // The stored layer list; anything damaged reads as no layers.
  function loadLayers(store) {
    try {
      const list = JSON.parse((store || localStorage).getItem(keys.outfit));
      if (Array.isArray(list) && list.length <= LAYER_MAX && list.every(validLayer)) return list.map((g) => g.slice());
    } catch {}
    return [];
  }

  // What the companion wears from a valid layer list: this version offers no wardrobe.
  function wornLayers(list) {
    return [];
  }

  Object.assign(window, { LAYER_MAX, validLayer, splitOutfit, loadLayers, wornLayers });
})();
