// Provides: —. Uses: —.
(() => {
  "use strict";
})();
