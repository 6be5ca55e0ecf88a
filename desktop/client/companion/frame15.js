// Provides: —. Uses: —.
// The studio's copy inside the chat window's frame: its own closing asks the chat page, which
// holds the frame, to close it (the host's window command has no window to close here).
(() => {
  "use strict";
  if (window.parent === window) return;
  const ask = () => window.parent.postMessage("closeStudio", location.origin);
  document.addEventListener("click", (e) => {
    if (e.target instanceof Element && e.target.closest("#done, #close")) ask();
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && !document.querySelector("dialog[open]")) ask();
  });
})();
