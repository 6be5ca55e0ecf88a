// Provides: dressStar. Uses: —.
// Accessory functions of the mascot page: drawing the worn layers into the star's accessory group.
// This version offers no wardrobe (no catalogue, no wear pictures), so the worn list is always
// empty and the group is cleared; the layer list format itself lives in outfit.js.
(() => {
  "use strict";

  // Draws the worn layers (from wornLayers) into the accessory group.
  function dressStar(group, worn) {
    group?.replaceChildren();
  }

  Object.assign(window, { dressStar });
})();
