// Provides: keys, row. Uses: —.
// Stand-in until the pages' one table of storage keys lands: the names the chat shell reads.
(() => {
  "use strict";
  const keys = Object.freeze({
    settings: "irtaSettings",
    macGlass: "macGlass15",
    cloud: "cloud18",
    retry: "retry15",
    workspace: (code) => "irta1:" + code,
    draft: (workspaceKey) => "draft:" + workspaceKey,
    handoff: (code, id) => "irta:handoff:" + code + ":" + id,
    expand: (code) => "irta:expand:" + code,
    quickSkill: (code) => "quickSkill:" + code,
    seenRelease: (workspaceKey) => "seenRelease78:" + workspaceKey,
  });
  const row = Object.freeze({ question: 0, answer: 1, author: 2, files: 3, flag: 4, project: 5, id: 6, facts: 7, star: 8, reasons: 9 });
  Object.assign(window, { keys, row });
})();
