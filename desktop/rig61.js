// Accessory functions of the mascot page: drawing the worn layers into the star's accessory group.
// This version offers no wardrobe (no catalogue, no wear pictures), so a worn list is always empty
// and the group is cleared; the layer list format itself lives in outfit.js and stays readable.

// Draws the worn layers (from wornLayers) into the accessory group.
function dressStar(group, worn) {
  if (!group) return;
  if (Array.isArray(worn) && worn.length) console.error("Ирта: украшения в этой версии не рисуются", worn);
  group.replaceChildren();
}
